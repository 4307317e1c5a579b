/*
 * Carries one job, the check of a list or the making of a new one, through a window of its own to
 * the closing summary. A timer drives it: each tick calls Refresh, which follows the preparation
 * until the table has its rows, then takes over the run's verdicts and progress and calls Finish
 * once the run has ended. Finish completes a check in one call; for a new list it starts the
 * building in the background, is called again when that is ready, and lets WriteList settle where
 * the list goes. m_state ties these steps to the button and Esc, for which a stop is only a
 * request.
 */
#include "listwindow/ListWindow.h"

#include "fileio/ReplaceFile.h"
#include "gui/Application.h"
#include "gui/ErrorReason.h"
#include "gui/FileDrag.h"
#include "gui/FileFailure.h"
#include "gui/FileProgress.h"
#include "gui/Kitbox.h"
#include "gui/MessageBoxes.h"
#include "gui/Pictures.h"
#include "gui/ShownName.h"
#include "listwindow/ListOpen.h"
#include "listwindow/ListPlace.h"
#include "listwindow/ListPreparation.h"
#include "listwindow/ListTable.h"
#include "listwindow/SignaturePanel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// WindowAccessible makes a list window a window to screen readers, named by its title: a plain
// top-level widget would be a nameless filler to them, where the user expects a frame as every
// other window is.
QAccessibleInterface *WindowAccessible(const QString &ClassName, QObject *Object)
{
    // An installed factory is asked about objects of every class, so it answers for this one
    // alone; nullptr leaves the others to the remaining factories and to Qt.
    if (ClassName != QLatin1String("TfrmList") || !Object || !Object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(Object), QAccessible::Window);
}

} // namespace

TfrmList::TfrmList(ListJob Job) : TfrmList(std::move(Job), {}) {}

// m_run is a reference to the run that m_runOwned holds, so m_runOwned has to be declared, and
// with that initialised, before it. The job is moved into m_job here, and all that follows must
// read m_job, not the emptied Job.
TfrmList::TfrmList(ListJob Job, kvsha1::internal::FileSourceWrapper Wrap)
    : QWidget(nullptr, Qt::Window), m_job(std::move(Job)),
      m_runOwned(std::make_unique<ListRun>(std::move(Wrap))), m_run(*m_runOwned),
      m_taskBar(QGuiApplication::desktopFileName())
{
    // Closing deletes the window, so it has to be created with new, and no plain pointer to it may
    // be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ApplicationIcon());
    // A static's initialiser runs once, so the factory is installed with the first window and not
    // again with each later one.
    static const bool Accessible = [] {
        QAccessible::installFactory(WindowAccessible);
        return true;
    }();
    (void)Accessible;
    SetUpControls();
    m_timer.setInterval(kListRefreshEvery);
    connect(&m_timer, &QTimer::timeout, this, [this] { RunHandler([this] { Refresh(); }); });
    m_timer.start();
    m_clock.start();
    if (preparing())
        StartPreparing();
    else
        StartAtOnce();
}

// Builds the controls from m_job alone, before there are any rows. The title takes what follows
// the last slash: "/srv/iso" gives "iso". A name that ends in a slash, as "/" does, leaves nothing
// after it, and is then shown whole.
void TfrmList::SetUpControls()
{
    const bool Swedish = IsSwedish();
    const bool Creating = m_job.What == ListJob::Kind::Create;
    const QByteArray &Named = Creating ? m_job.Folder : m_job.ListName;
    const QByteArray BaseName = Named.mid(Named.lastIndexOf('/') + 1);
    setWindowTitle(ShownPath(BaseName.isEmpty() ? Named : BaseName) + QStringLiteral(" - ") +
                   ApplicationTitle());

    lblList = new QLabel(this);
    lblList->setObjectName(QStringLiteral("lblList"));
    // A file name may hold characters that look like markup; as plain text they are shown as they
    // are instead of being taken for formatting.
    lblList->setTextFormat(Qt::PlainText);
    lblList->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The texts are put in by one call of arg with several arguments, which replaces all the
    // places at once. Chained calls would take a "%2" inside a folder's name for a place to fill.
    lblList->setText(Creating
                         ? IIf(Swedish, QStringLiteral("Ny lista (%1) över mappen %2: %3"),
                               QStringLiteral("New list (%1) of the folder %2: %3"))
                               .arg(QString::fromUtf8(Info(m_job.Algorithm).Name),
                                    ShownPath(m_job.Folder), ShownPath(m_job.ListName))
                         : IIf(Swedish, QStringLiteral("Lista: %1"), QStringLiteral("List: %1"))
                               .arg(ShownPath(m_job.ListName)));

    SetUpTable();

    prgBytes = new QProgressBar(this);
    prgBytes->setObjectName(QStringLiteral("prgBytes"));
    // The bar counts steps of a fraction, not bytes: its range is an int, which a few gigabytes
    // would overflow.
    prgBytes->setRange(0, kBarSteps);
    prgBytes->setValue(0);
    prgBytes->setTextVisible(true);
    prgBytes->setAccessibleName(
        IIf(Swedish, QStringLiteral("Förlopp"), QStringLiteral("Progress")));

    btnStop =
        new QPushButton(IIf(Swedish, QStringLiteral("&Stoppa"), QStringLiteral("&Stop")), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    connect(btnStop, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnStopClick(); }); });

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setTextFormat(Qt::PlainText);
    lblSummary->setWordWrap(true);
    lblSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *Bar = new QHBoxLayout;
    Bar->addWidget(prgBytes, 1);
    Bar->addWidget(btnStop);
    auto *Layout = new QVBoxLayout(this);
    Layout->addWidget(lblList);
    Layout->addWidget(tblRows, 1);
    Layout->addLayout(Bar);
    Layout->addWidget(lblSummary);
    PlaceOnScreen();

    // A shortcut of the window sees Esc wherever the focus is.
    auto *Escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc does what the button does: it stops a job at work and closes the window of one that is
    // done. While a stop is under way it does nothing.
    connect(Escape, &QShortcut::activated, this, [this] {
        RunHandler([this] {
            if (m_state != State::Stopping)
                btnStopClick();
        });
    });
    setAcceptDrops(true);
    tblRows->setFocus();
}

void TfrmList::SetUpTable()
{
    const bool Swedish = IsSwedish();
    tblRows = new ListTableView(this);
    tblRows->setObjectName(QStringLiteral("tblRows"));
    tblRows->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblRows->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tblRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblRows->setWordWrap(false);
    tblRows->setAlternatingRowColors(true);
    // The hidden header and the fixed height below must be set before the table gets its model:
    // ListTableView::setModel looks at both at that moment to decide whether the header can be
    // spared its walk before each move of the rows.
    tblRows->verticalHeader()->hide();
    // Rows of one height need no measuring: a hundred thousand rows scroll as fast as ten.
    tblRows->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tblRows->verticalHeader()->setDefaultSectionSize(tblRows->fontMetrics().height() + 6);
    tblRows->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    tblRows->horizontalHeader()->setStretchLastSection(true);
    tblRows->setAccessibleName(IIf(Swedish, QStringLiteral("Filer"), QStringLiteral("Files")));
    // Tab leaves the table for the button, as in every dialog, instead of walking its cells.
    tblRows->setTabKeyNavigation(false);
    tblRows->installEventFilter(this);
}

void TfrmList::PlaceOnScreen()
{
    // 880 by 480 where the screen has room; on a small or scaled screen (880 logical pixels are
    // 1760 at 200 %) no more than the area that panels leave free, so that the buttons and the
    // title bar stay on it. Centred there under X11; a Wayland compositor places windows itself.
    const QRect Free = screen()->availableGeometry();
    // On a free area of 800 by 400 this gives 720 by 360, nine tenths of each side; on 1920 by
    // 1080 the full 880 by 480. The size comes before the move, which needs the new rect() to find
    // the centre.
    resize(std::min(880, Free.width() * 9 / 10), std::min(480, Free.height() * 9 / 10));
    move(Free.center() - rect().center());
}

void TfrmList::setOnClosed(std::function<void(bool Succeeded)> OnClosed)
{
    m_onClosed = std::move(OnClosed);
}

// True only for a finished job whose every shown row is OK. allRows also counts the files that the
// walk could not reach, which have no OK in the run, so one of them is enough for false. A new
// list must have been written as well. A job that ended without a table is no success.
bool TfrmList::succeeded() const
{
    if (m_state != State::Done || !m_rows)
        return false;
    const ListCounts Counts = m_run.counts();
    const bool EveryRowOK = Counts.of(ListVerdict::OK) == std::size_t(m_rows->allRows());
    return EveryRowOK && (m_job.What == ListJob::Kind::Check || m_written);
}

// Closes the window when the job is done, and otherwise asks it to stop, without waiting for that.
// A press while a stop is under way changes nothing.
void TfrmList::btnStopClick()
{
    if (m_state == State::Done) {
        close();
        return;
    }
    if (m_state == State::Running || m_state == State::Preparing) {
        // The state is set before anything is told to stop, so that Finish, whenever it comes,
        // knows the end was asked for.
        m_state = State::Stopping;
        if (preparing())
            m_job.Preparation->stop();
        // The run may have ended already, with the new list being built; that work has to be
        // stopped too.
        if (m_preparing)
            m_preparing->stop();
        m_run.stop();
        btnStop->setEnabled(false);
    }
}

// Gives a line such as "1,234 files: 1,232 OK, 2 failed". The OK count is there even when it is 0,
// the others only when they are not. It needs m_rows, so it must not be called before the table
// has its rows.
QString TfrmList::CountsText() const
{
    const bool Swedish = IsSwedish();
    const bool Creating = m_job.What == ListJob::Kind::Create;
    const ListCounts Counts = m_run.counts();
    // The rows beyond the run's are the files that the walk could not reach: 12 rows shown with 10
    // in the run make 2. They are added to the unreadable ones below, as the table shows them.
    const std::size_t Unreached = std::size_t(m_rows->allRows()) - Counts.Rows;
    const std::size_t Files = Counts.Rows + Unreached;
    QStringList Parts;
    // Swedish words that agree with their number take a form for one (SwedishOne).
    const auto Add = [&](std::size_t Number, const QString &SwedishWord, const QString &EnglishWord,
                         const QString &SwedishOne = {}) {
        const QString &Word = Number == 1 && !SwedishOne.isEmpty() ? SwedishOne : SwedishWord;
        if (Number != 0)
            Parts << CountText(Number) + u' ' + IIf(Swedish, Word, EnglishWord);
    };
    Parts << CountText(Counts.of(ListVerdict::OK)) + u' ' +
                 (Creating ? IIf(Swedish, QStringLiteral("med i listan"), QStringLiteral("listed"))
                           : QStringLiteral("OK"));
    Add(Counts.of(ListVerdict::Failed), QStringLiteral("fel"), QStringLiteral("failed"));
    Add(Counts.of(ListVerdict::Unmatched), QStringLiteral("utan matchande algoritm"),
        QStringLiteral("matching no algorithm tried"));
    Add(Counts.of(ListVerdict::Missing), QStringLiteral("saknas"), QStringLiteral("missing"));
    Add(Counts.of(ListVerdict::Unreadable) + Unreached, QStringLiteral("kan inte läsas"),
        QStringLiteral("not readable"));
    Add(Counts.of(ListVerdict::Changed), QStringLiteral("ändrades medan de lästes"),
        QStringLiteral("changed while read"), QStringLiteral("ändrades medan den lästes"));
    Add(Counts.of(ListVerdict::AttackFound), QStringLiteral("med en kollisionsattack"),
        QStringLiteral("with a collision attack"));
    Add(Counts.of(ListVerdict::NotChecked), QStringLiteral("inte kontrollerade"),
        QStringLiteral("not checked"), QStringLiteral("inte kontrollerad"));
    Add(Counts.of(ListVerdict::Stopped), QStringLiteral("stoppade"), QStringLiteral("stopped"),
        QStringLiteral("stoppad"));
    Add(Counts.of(ListVerdict::Pending), QStringLiteral("kvar"), QStringLiteral("left"));
    const QString Noun = Files == 1
                             ? IIf(Swedish, QStringLiteral("fil"), QStringLiteral("file"))
                             : IIf(Swedish, QStringLiteral("filer"), QStringLiteral("files"));
    return CountText(Files) + u' ' + Noun + QStringLiteral(": ") + Parts.join(QStringLiteral(", "));
}

// True when every row of the run is of the not checked kind and the walk left no problems; a list
// without any rows counts too, as 0 equals 0. The bar then stays empty and the text says so,
// instead of showing a rate for no work.
bool TfrmList::NothingRead() const
{
    const ListCounts Counts = m_run.counts();
    return Counts.Rows == Counts.of(ListVerdict::NotChecked) &&
           std::size_t(m_rows->allRows()) == Counts.Rows;
}

QString TfrmList::ProgressText() const
{
    const std::uint64_t Total = m_run.bytesTotal();
    // Held to the total, so that neither the text nor the bar goes past the end if more bytes were
    // read than were counted beforehand.
    const std::uint64_t Done = std::min(m_run.bytesDone(), Total);
    if (m_state != State::Done)
        return FileProgressText(Done, Total, std::chrono::milliseconds(m_clock.elapsed()));
    if (NothingRead())
        return IIf(IsSwedish(), QStringLiteral("Inget att läsa"),
                   QStringLiteral("Nothing to read"));
    // At least one millisecond, as the rate below divides by it. 5,000,000 bytes in 2,000 ms give
    // 2,500,000 a second.
    const qint64 Elapsed = std::max<qint64>(m_clock.elapsed(), 1);
    return IIf(IsSwedish(), QStringLiteral("%1 på %2 s (%3/s)"),
               QStringLiteral("%1 in %2 s (%3/s)"))
        .arg(FileSizeText(Done), FormatTwoDecimals((long double)Elapsed / 1000),
             FileSizeText(std::uint64_t((long double)Done * 1000 / Elapsed)));
}

void TfrmList::Refresh()
{
    // Until the preparation is over there is no table to refresh, and the tick serves the
    // preparation instead.
    if (!m_rows) {
        RefreshPreparation();
        return;
    }
    // Asked before the verdicts are taken, not after: a run that ends between the two is then seen
    // as ended at the next tick, which takes its last verdicts first. The other way round, Finish
    // could stop the timer with rows still shown as waiting.
    const bool Ended = m_run.finished();
    m_rows->refresh(m_run);
    const std::uint64_t Total = m_run.bytesTotal();
    const std::uint64_t Done = std::min(m_run.bytesDone(), Total);
    // Without bytes to read there is no fraction to form: the bar stays at 0 until the end, then
    // jumps to full, as for a list of empty files, unless nothing was read at all.
    const int Steps = Total == 0 ? (Ended && !NothingRead() ? kBarSteps : 0)
                                 : int((long double)Done * kBarSteps / (long double)Total);
    prgBytes->setValue(Steps);
    if (Ended) {
        Finish();
        return;
    }
    prgBytes->setFormat(ProgressText());
    lblSummary->setText(CountsText());
    // The task bar is told only when the step has changed, not at every tick.
    if (Steps != m_taskBarShown) {
        m_taskBarShown = Steps;
        m_taskBar.setProgress(double(Steps) / kBarSteps);
    }
}

// Sums up the job. For a new list it usually runs twice: the first call starts the building and
// returns, the second, from the builder's callback, finds the list ready and goes on. The test of
// m_preparing keeps the second call from building again.
void TfrmList::Finish()
{
    m_timer.stop();
    // Rows with a stopped verdict count as a stop even if the state does not say so, since a list
    // without them would not be whole.
    bool Stopped = m_state == State::Stopping || m_run.counts().of(ListVerdict::Stopped) != 0;
    // A new list is built and written on a thread of its own: seconds for a million files.
    if (m_job.What == ListJob::Kind::Create && !Stopped && !m_preparing)
        m_preparing = std::make_unique<PreparingList>(m_run, m_job.Folder, m_job.ListName, [this] {
            // Posted to the window's own thread, where alone its widgets may be touched. Being
            // queued, it runs after m_preparing has been assigned, however quickly the list is
            // built, and is dropped if the window is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    RunHandler([this] {
                        // A small list may be ready by the time the first call of Finish asks,
                        // which then completes the job itself; the callback that arrives later
                        // must not do so again.
                        if (m_state != State::Done)
                            Finish();
                    });
                },
                Qt::QueuedConnection);
        });
    if (m_preparing && !m_preparing->ready())
        return lblSummary->setText(CountsText()); // every row's verdict, while the list is built
    std::optional<PreparedList> Prepared;
    if (m_preparing)
        Prepared = m_preparing->take();
    // A Stop while the list was written, every file read, came too late to keep it unwritten.
    Stopped = Stopped && !(Prepared && Prepared->Written);
    // Set before WriteList, whose questions to the user let other events in: a callback that
    // arrives meanwhile finds the job done and leaves it alone.
    m_state = State::Done;
    m_taskBar.hideProgress();
    prgBytes->setFormat(ProgressText());
    btnStop->setText(IIf(IsSwedish(), QStringLiteral("&Stäng"), QStringLiteral("&Close")));
    btnStop->setEnabled(true);

    const bool Swedish = IsSwedish();
    QStringList Lines;
    if (Stopped)
        Lines << IIf(Swedish, QStringLiteral("Stoppad."), QStringLiteral("Stopped."));
    Lines << CountsText() + u'.';
    const ListCounts Counts = m_run.counts();
    if (m_job.What == ListJob::Kind::Check) {
        // Rows that could not be checked say nothing about whether their files exist, so they are
        // left out: of 12 rows with 2 not checked, 10 missing ones are all. The test for 0 keeps
        // an empty list from being reported as misplaced.
        const std::size_t Named = Counts.Rows - Counts.of(ListVerdict::NotChecked);
        if (Named != 0 && Counts.of(ListVerdict::Missing) == Named) {
            const QByteArray Folder = m_job.ListName.left(m_job.ListName.lastIndexOf('/') + 1);
            // Replaces the lines gathered so far, counts included, as the one cause explains them
            // all.
            Lines = QStringList{
                IIf(Swedish,
                    QStringLiteral("Ingen av de %1 filer som listan nämner finns i %2. En listas "
                                   "namn läses från mappen där listan ligger; den här listan "
                                   "skrevs kanske i en annan mapp och flyttades sedan."),
                    QStringLiteral("None of the %1 files that the list names is in %2. A list's "
                                   "names are read from the folder it is in; this list was "
                                   "perhaps written in another folder and moved since."))
                    .arg(CountText(Named), ShownPath(Folder))};
        }
        if (pnlSignature)
            Lines << pnlSignature->SummaryText();
        else if (m_run.list().Signed)
            Lines << IIf(Swedish,
                         QStringLiteral("Listan är signerad med OpenPGP; signaturen kontrollerades "
                                        "inte."),
                         QStringLiteral("The list is signed with OpenPGP; the signature was not "
                                        "checked."));
    } else {
        if (Stopped)
            m_notWritten = IIf(Swedish, QStringLiteral("Ingen lista skrevs."),
                               QStringLiteral("No list was written."));
        else
            WriteList(std::move(Prepared));
        if (m_written) {
            // Needs WriteList to have run, which sets m_leftOut. The files that the walk could not
            // reach are added: 3 left out in building and 2 not reached make 5.
            const std::size_t LeftOut = m_leftOut + (std::size_t(m_rows->allRows()) - Counts.Rows);
            Lines << WrittenListText(m_job.ListName, LeftOut, m_linksOut);
        } else {
            Lines << m_notWritten;
        }
    }
    lblSummary->setText(Lines.join(u' '));
    // Sent after the text is set, so that a screen reader that asks for the label's name gets the
    // final summary.
    QAccessibleEvent Changed(lblSummary, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&Changed);
}

// Tries one place after another until the list is written or the user gives up. It returns with
// m_written true and m_job.ListName naming the place, or with m_written false, and Finish then
// shows what m_notWritten holds.
void TfrmList::WriteList(std::optional<PreparedList> Prepared)
{
    // The digests are kept until the list is written somewhere or the user gives up: a full disk
    // or a folder gone read-only at the end is no reason to read every file again.
    QByteArray Name = m_job.ListName;
    for (;;) {
        // Built once at the end for the list's own place; another place needs its own names.
        PreparedList List = Prepared ? *std::exchange(Prepared, std::nullopt)
                                     : PrepareList(m_run, m_job.Folder, Name);
        m_leftOut = List.LeftOut;
        // No result yet means that the list is built but no write was tried, as for each place
        // chosen here; an old list there is then asked about before it is replaced. A result that
        // is there, good or bad, came with the list from the background and is judged below like
        // one from here.
        if (!List.Written) {
            if (!MayReplaceOldList(this, Name, List.Coverage, m_notWritten))
                return;
            List.Written = ReplaceFile(Name.toStdString(), List.Bytes);
        }
        const FileResult Result = *List.Written;
        if (Result.Succeeded()) {
            // The job takes the new name only once the list is there, so that the summary names
            // the file that was really written.
            m_job.ListName = Name;
            m_written = true;
            return;
        }
        m_notWritten = IIf(IsSwedish(), QStringLiteral("Listan \"%1\" kunde inte skrivas: %2."),
                           QStringLiteral("The list \"%1\" could not be written: %2."))
                           .arg(ShownPath(Name), FileFailureReason(Result));
        if (!AskConfirmation(this,
                             m_notWritten + u' ' +
                                 IIf(IsSwedish(),
                                     QStringLiteral("Vill du spara listan på ett annat ställe?"),
                                     QStringLiteral("Do you want to save the list elsewhere?")),
                             QString()))
            return;
        const qsizetype Slash = Name.lastIndexOf('/');
        // The folder to start choosing from: "/srv/SUMS" gives "/srv". "/SUMS" has its slash at 0,
        // and the minimum of 1 keeps "/" instead of nothing; a name without a slash stands for the
        // current folder.
        const QByteArray Folder =
            Slash < 0 ? QByteArray(".") : Name.left(std::max<qsizetype>(Slash, 1));
        const std::optional<QByteArray> Other = ChooseListName(this, Folder, m_job.Algorithm);
        // Cancelling, or refusing the chosen place, leaves the failure of the last attempt in
        // m_notWritten for the summary.
        if (!Other || !MayWriteList(this, *Other))
            return;
        Name = *Other;
    }
}

// Puts the selected rows on the clipboard as text, one line each. With no table yet, or nothing
// selected, the clipboard keeps what it had.
void TfrmList::CopySelectedRows()
{
    if (!m_rows)
        return;
    QModelIndexList Selected = tblRows->selectionModel()->selectedRows();
    if (Selected.isEmpty())
        return;
    // The selection hands out its rows by its ranges, in the order they were made; sorting gives
    // the order the user sees.
    std::sort(Selected.begin(), Selected.end(),
              [](const QModelIndex &A, const QModelIndex &B) { return A.row() < B.row(); });
    QString Text;
    for (const QModelIndex &Row : Selected)
        Text += m_rows->rowText(Row.row()) + u'\n';
    QGuiApplication::clipboard()->setText(Text);
}

bool TfrmList::eventFilter(QObject *Watched, QEvent *Event)
{
    // The table would copy only its current cell; the user wants the rows selected.
    if (Watched == tblRows &&
        (Event->type() == QEvent::ShortcutOverride || Event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent *>(Event)->matches(QKeySequence::Copy)) {
        // One press of the keys arrives as two events. Accepting the first, the override, claims
        // the keys from any shortcut so that they come on as a key press; copying only at that one
        // copies once.
        if (Event->type() == QEvent::KeyPress)
            RunHandler([this] { CopySelectedRows(); });
        Event->accept();
        // The event ends here, or the table would handle the key itself and overwrite the
        // clipboard with its current cell.
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TfrmList::dragEnterEvent(QDragEnterEvent *Event)
{
    if (IsFileDrag(Event->mimeData()))
        AcceptAsCopy(Event);
    else
        Event->ignore();
}

void TfrmList::dropEvent(QDropEvent *Event)
{
    if (!IsFileDrag(Event->mimeData()) || !AcceptAsCopy(Event))
        return;
    // The names are copied out now, as the event and its data do not outlast this call, while the
    // files are opened after it. Links that are not local files are passed over.
    QList<QByteArray> Names;
    for (const QUrl &Url : Event->mimeData()->urls())
        if (IsLocalUrl(Url))
            Names << LocalFileName(Url);
    // The file manager waits for the drop to end; the boxes and the new window come after.
    QTimer::singleShot(0, this, [this, Names] { RunHandler([&] { OpenDropped(this, Names); }); });
}
