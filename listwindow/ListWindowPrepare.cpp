// The list window's start: a job given whole starts its run at once; a job with a preparation
// (ListPreparation.h) shows the preparation's progress until its thread has read the list or
// walked the folder and started the run, then takes the rows over in one move.

#include "listwindow/ListWindow.h"

#include "gui/Application.h"
#include "gui/FileProgress.h"
#include "gui/Kitbox.h"
#include "gui/MessageBoxes.h"
#include "listwindow/ListPreparation.h"
#include "listwindow/SignaturePanel.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The rows that a table is given at first, and then in each slice: a view sets up a million rows
// in about 10 ms when it is given them with the model, but takes 10 to 20 ms for each 100,000
// added to it later; slices of that size leave room in a tick for the rows' own refresh.
constexpr std::size_t kRowsShownAtOnce = 1'000'000;
constexpr std::size_t kRowsShownMore = 100'000;

} // namespace

void TfrmList::StartPreparing()
{
    m_state = State::Preparing;
    m_job.Preparation->start(m_run, [this] {
        QMetaObject::invokeMethod(
            this, [this] { RunHandler([this] { Prepared(); }); }, Qt::QueuedConnection);
    });
    // A window closed while preparing waits for its thread, which may be starting its run, to
    // end; if the program ends meanwhile, it waits here instead, before anything is torn down.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_deleteWhenPrepared)
            delete this;
    });
    Refresh();
}

void TfrmList::StartAtOnce()
{
    std::vector<FolderProblem> Unreached;
    if (m_job.What == ListJob::Kind::Check) {
        m_run.startCheck(m_job.ListName.toStdString(), std::move(m_job.List));
    } else {
        Unreached = std::move(m_job.Listing.Problems);
        m_linksOut = m_job.Listing.LinksOut;
        m_run.startCreate(m_job.Folder.toStdString(), std::move(m_job.Listing), m_job.Algorithm);
    }
    Begin(std::make_unique<ListRowModel>(m_run, std::move(Unreached),
                                         m_job.What == ListJob::Kind::Create));
}

void TfrmList::Begin(std::unique_ptr<ListRowModel> Rows)
{
    m_rows = std::move(Rows);
    if (m_rows->allRows() > kRowsShownAtOnce) {
        m_rows->showFirst(kRowsShownAtOnce);
        ShowMoreRows();
    }
    tblRows->setModel(m_rows.get());
    // The header takes its sections' widths from the model it is given, so they are set after it.
    tblRows->setColumnWidth(ListRowModel::NameColumn, 320);
    tblRows->setColumnWidth(ListRowModel::SizeColumn, 80);
    if (m_job.Signature) {
        pnlSignature = new SignaturePanel(m_job.Signature, *m_rows, m_run.list(), this);
        static_cast<QVBoxLayout *>(layout())->insertWidget(1, pnlSignature);
    }
    prgBytes->setRange(0, kBarSteps);
    m_clock.start();
    if (m_state == State::Stopping)
        m_run.stop();
    else
        m_state = State::Running;
    // The end is shown as soon as it comes, not at the next tick: on a list that takes a second,
    // a tick late would be a tenth of the time.
    m_run.setOnFinished([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                RunHandler([this] {
                    if (m_state != State::Done)
                        Refresh();
                });
            },
            Qt::QueuedConnection);
    });
    Refresh();
}

void TfrmList::ShowMoreRows()
{
    // One slice each time the window's thread is free, so that its events come in between.
    QTimer::singleShot(0, this, [this] {
        if (m_rows && m_rows->showMore(kRowsShownMore))
            ShowMoreRows();
    });
}

void TfrmList::RefreshPreparation()
{
    if (!preparing())
        return;
    const bool Swedish = IsSwedish();
    const ListPreparation &Preparation = *m_job.Preparation;
    const ListPreparation::Step Step = Preparation.step();
    if (int(Step) != m_shownStep) {
        m_shownStep = int(Step);
        m_clock.start();
    }
    switch (Step) {
    case ListPreparation::Step::Walking: {
        const std::size_t Found = Preparation.filesFound();
        // A walk has no end known in advance: the bar only shows that it goes on.
        prgBytes->setRange(0, 0);
        lblSummary->setText(
            CountText(Found) + u' ' +
            (Found == 1
                 ? IIf(Swedish, QStringLiteral("fil hittad"), QStringLiteral("file found"))
                 : IIf(Swedish, QStringLiteral("filer hittade"), QStringLiteral("files found"))));
        return;
    }
    case ListPreparation::Step::Reading:
    case ListPreparation::Step::Parsing: {
        const std::uint64_t Total = Preparation.bytesTotal();
        const std::uint64_t Done = std::min(Preparation.bytesDone(), Total);
        prgBytes->setValue(Total == 0 ? 0 : int((long double)Done * kBarSteps / Total));
        prgBytes->setFormat(
            FileProgressText(Done, Total, std::chrono::milliseconds(m_clock.elapsed())));
        lblSummary->setText(Step == ListPreparation::Step::Reading
                                ? IIf(Swedish, QStringLiteral("Läser listan..."),
                                      QStringLiteral("Reading the list..."))
                                : IIf(Swedish, QStringLiteral("Läser listans rader..."),
                                      QStringLiteral("Reading the lines of the list...")));
        return;
    }
    case ListPreparation::Step::Starting:
        prgBytes->setRange(0, 0);
        lblSummary->setText(IIf(Swedish, QStringLiteral("Förbereder raderna..."),
                                QStringLiteral("Preparing the rows...")));
        return;
    }
}

void TfrmList::Prepared()
{
    m_job.Preparation->wait();
    ListPreparation::Outcome Outcome = m_job.Preparation->take();
    m_job.Preparation.reset();
    if (m_deleteWhenPrepared) {
        deleteLater();
        return;
    }
    m_job.Signature = std::move(Outcome.Signature);
    m_linksOut = Outcome.LinksOut;
    if (Outcome.Rows) {
        Begin(std::move(Outcome.Rows));
        return;
    }
    if (!Outcome.Failure.isEmpty()) {
        // As the error box before a window would have said; the window has nothing else to show.
        m_timer.stop();
        m_state = State::Done;
        ShowError(this, Outcome.Failure, QString());
        close();
        return;
    }
    FinishUnstarted();
}

void TfrmList::FinishUnstarted()
{
    const bool Swedish = IsSwedish();
    m_timer.stop();
    m_state = State::Done;
    prgBytes->setRange(0, kBarSteps);
    prgBytes->setValue(0);
    prgBytes->setFormat(
        IIf(Swedish, QStringLiteral("Inget lästes"), QStringLiteral("Nothing read")));
    btnStop->setText(IIf(Swedish, QStringLiteral("&Stäng"), QStringLiteral("&Close")));
    btnStop->setEnabled(true);
    QString Text = IIf(Swedish, QStringLiteral("Stoppad."), QStringLiteral("Stopped."));
    if (m_job.What == ListJob::Kind::Create)
        Text += u' ' + IIf(Swedish, QStringLiteral("Ingen lista skrevs."),
                           QStringLiteral("No list was written."));
    lblSummary->setText(Text);
    QAccessibleEvent Changed(lblSummary, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&Changed);
}
