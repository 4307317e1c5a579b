// The file panel: Browse, Calculate with its progress caption, the file named on the command line;
// and Quit, which stops a running Calculate first.
//
// Calculate hashes on the GUI thread and lets Qt handle pending events at every progress report
// and whenever 50 ms have passed without one, so the window repaints, shows the percentage in its
// caption (and, for a hash that takes longer than half a second, the amount done, the time left
// and the speed in the result box and the progress on the task bar: FileProgress.h) and answers
// its menu, its close button and Esc however large the file and slow the disk.
// Meanwhile the controls of both panels are disabled, so that nothing can start another
// computation or change the name being hashed; the menu stays usable. Whatever way Calculate ends,
// the window is left idle again: the controls enabled, the default cursor and the title as
// caption.
//
// A hash that the user gives up is stopped at the next pause, with no digest and no box: Esc keeps
// the window, Quit and the close button end the program. Waiting for the end of a hash of hundreds
// of gigabytes before quitting would be a hang to the user.

#include "mainwindow/Main.h"

#include "digest/FileDigest.h"
#include "digest/SHA1File.h"
#include "digest/internal/SourceWrapper.h"
#include "gui/Accessibility.h"
#include "gui/ErrorReason.h"
#include "gui/FileFailure.h"
#include "gui/FontColor.h"
#include "gui/FormKitbox.h"
#include "gui/Kitbox.h"
#include "gui/MessageBoxes.h"
#include "mainwindow/ExpectedDigest.h"
#include "platform/FileManagerIntegration.h"
#include "platform/Platform.h"

#include <QCloseEvent>
#include <QFile>
#include <QScopeGuard>
#include <QShortcut>
#include <array>
#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace {

// The busy-state controls, in the order in which they are switched: both panels without their
// labels.
std::array<QWidget *, 8> BusyStateControls(TfrmMain &Form)
{
    return {Form.txtFileName,  Form.btnBrowse, Form.txtSHA1Value,     Form.txtSHA1ValueCompare,
            Form.btnCalculate, Form.txtText,   Form.txtTextSHA1Value, Form.txtTextSHA1ValueCompare};
}

void EnableBusyStateControls(TfrmMain &Form, bool Enabled)
{
    for (QWidget *Control : BusyStateControls(Form))
        Control->setEnabled(Enabled);
}

// BusyWindow holds the window busy for as long as it lives: the controls of both panels disabled,
// the wait cursor shown. Leaving it restores the controls, the cursor and the title as caption,
// whatever way the scope ends; end() restores them earlier, before a box, and makes the destructor
// do nothing.
class BusyWindow {
public:
    explicit BusyWindow(TfrmMain &Form) : m_form(Form)
    {
        EnableBusyStateControls(m_form, false);
        ProcessPendingMessages();
        ShowBusyCursor();
    }
    BusyWindow(const BusyWindow &) = delete;
    BusyWindow &operator=(const BusyWindow &) = delete;
    ~BusyWindow() { end(); }

    void end()
    {
        if (!std::exchange(m_busy, false))
            return;
        ShowDefaultCursor();
        EnableBusyStateControls(m_form, true);
        m_form.setWindowTitle(ApplicationTitle());
    }

private:
    TfrmMain &m_form;
    bool m_busy = true;
};

// NotAFileReason gives the errno that says why Name, which is no existing file, cannot be hashed.
int NotAFileReason(const QByteArray &Name)
{
    struct stat Info {};
    if (::stat(Name.constData(), &Info) != 0)
        return errno;
    return S_ISDIR(Info.st_mode) ? EISDIR : ENODEV;
}

} // namespace

void TfrmMain::ResetFileResult()
{
    ClearFileResult();
    txtSHA1ValueCompare->setText(QString());
}

void TfrmMain::ClearFileResult()
{
    m_candidateRead.stop();
    txtSHA1Value->setText(QString());
    m_fileDigests = DigestValues();
    SetFontColor(txtSHA1ValueCompare, clBlack);
    SetFontColor(lblStatus, clBlack);
    SetAnnouncedText(lblStatus, QString());
    lblStatus->setToolTip(QString());
}

QByteArray TfrmMain::FileNameBytes() const
{
    return m_fileNameBytes ? *m_fileNameBytes : QFile::encodeName(txtFileName->text());
}

void TfrmMain::SetFileNameBytes(const QByteArray &Name)
{
    // Set before the text, so that the change handler finds the bytes and the text agreeing.
    m_fileNameBytes = Name;
    txtFileName->setText(QFile::decodeName(Name));
}

void TfrmMain::txtFileNameEdit()
{
    // The result and the verdict belong to the name they were computed for: kept under another
    // name, F5 would write them into that file's signature file.
    m_fileNameBytes.reset();
    ResetFileResult();
}

void TfrmMain::txtFileNameChange()
{
    if (m_fileNameBytes && txtFileName->text() != QFile::decodeName(*m_fileNameBytes))
        m_fileNameBytes.reset();
}

void TfrmMain::btnBrowseClick()
{
    if (!odOpenDialog->execute())
        return;
    // The dialog's name is valid text, so it encodes back to its file. The bytes of an earlier
    // name go even when the chosen one reads the same, which setText would not report as a change.
    m_fileNameBytes.reset();
    txtFileName->setText(odOpenDialog->fileName());
    ResetFileResult();
    btnCalculate->setFocus();
}

void TfrmMain::btnCalculateClick()
{
    CalculateFile(true);
}

void TfrmMain::CalculateFile(bool Report)
{
    // A close asked for while Calculate runs (Quit, Ctrl+Q, the close button) stops the hash,
    // then happens here, also when Calculate ends by an exception.
    m_calculateState = CalculateState::Hashing;
    const auto CloseWhenDone = qScopeGuard([this] {
        if (std::exchange(m_calculateState, CalculateState::Idle) == CalculateState::Closing)
            close();
    });

    if (txtFileName->text().isEmpty()) {
        ShowError(
            this,
            IIf(IsSwedish(), QStringLiteral("Ange en fil."), QStringLiteral("Specify a file.")),
            QString());
        return;
    }
    // Read once: the name cannot change while the file is hashed, the box being disabled.
    const QByteArray Name = FileNameBytes();
    if (!platform::fileExists(Name)) {
        ShowError(this,
                  IIf(IsSwedish(), QStringLiteral("Ange en existerande fil."),
                      QStringLiteral("Specify an existing file.")),
                  QString());
        return;
    }
    // A value in the compare box, pasted before Calculate, is kept and judged once the file is
    // digested, in every algorithm it may be of.
    ClearFileResult();
    DigestSet Algorithms = DigestCandidates(txtSHA1ValueCompare->text());
    Algorithms.insert(DigestAlgorithm::SHA1);

    BusyWindow Busy(*this);
    const std::uint32_t StartTicks = platform::tickCount();
    const FileDigestResult Digested = DigestNamedFile(Name, Algorithms);
    const FileResult &Result = Digested.Outcome;
    if (Result.Status == FileStatus::Cancelled) {
        Busy.end();
        txtFileName->setFocus();
        return;
    }
    if (!Result.Succeeded()) {
        Busy.end();
        txtFileName->setFocus();
        ShowError(this,
                  IIf(IsSwedish(), QStringLiteral("Filen \"%1\" kunde inte läsas: %2."),
                      QStringLiteral("The file \"%1\" could not be read: %2."))
                      .arg(txtFileName->text(), FileFailureReason(Result)),
                  QString());
        return;
    }
    TSHA1Digest Digest{};
    const std::span<const std::uint8_t> SHA1 = Digested.Digests.of(DigestAlgorithm::SHA1).bytes();
    std::copy(SHA1.begin(), SHA1.end(), Digest.begin());
    txtSHA1Value->setText(AnsiToWide(SHA1DigestToText(Digest)));
    m_fileDigests = Digested.Digests;
    const std::uint32_t EndTicks = platform::tickCount();
    Busy.end();
    txtSHA1ValueCompareChange();

    if (Report) {
        ReportCalculated(Name, ElapsedTimeText(StartTicks, EndTicks), Digested.AttackFound);
        return;
    }
    if (Digested.AttackFound)
        ReportAttack();
    txtSHA1ValueCompare->setFocus();
}

FileDigestResult TfrmMain::DigestNamedFile(const QByteArray &Name, DigestSet Algorithms)
{
    // Every control is disabled, so the focus may be anywhere or nowhere; a shortcut of the window
    // sees Esc all the same. It lives only as long as the hash.
    QShortcut Escape(QKeySequence(Qt::Key_Escape), this);
    connectHandler(&Escape, &QShortcut::activated, &TfrmMain::CalculateEscape);

    PostedHashProgress Progress(this,
                                [this] { return m_calculateState != CalculateState::Hashing; });
    // The result box and the task bar show the progress until the hash returns or throws; then
    // the box is empty again, for the digest or for nothing.
    m_fileProgress.emplace(*txtSHA1Value, m_taskBarEntry, platform::fileSize(Name).value_or(0));
    const auto Ended = qScopeGuard([this] { m_fileProgress.reset(); });
    FileDigestRequest Request;
    Request.Algorithms = Algorithms;
    Request.CheckAttack = true;
    Request.Window = &Progress;
    return kvsha1::internal::DigestFile(Name.toStdString(), Request, m_fileSourceWrapper);
}

void TfrmMain::ReportCalculated(const QByteArray &Name, const QString &Elapsed, bool AttackFound)
{
    ShowInformation(this,
                    IIf(IsSwedish(), QStringLiteral("Klart! Det tog %1 sekund(er).").arg(Elapsed),
                        QStringLiteral("Done! That took %1 second(s).").arg(Elapsed)),
                    QString());
    if (AttackFound)
        ReportAttack();

    // With a signature file beside the file, or a line for it in a checksum list, the next step is
    // to load it into the compare box; without one, to write it from the result box.
    QLineEdit *Next = HasExpectedDigest(Name) ? txtSHA1ValueCompare : txtSHA1Value;
    Next->setFocus();
    Next->setCursorPosition(int(Next->text().length()));
}

void TfrmMain::ReportAttack()
{
    ShowError(this,
              IIf(IsSwedish(),
                  QStringLiteral("Filen \"%1\" bär spår av en kollisionsattack mot SHA-1: en "
                                 "annan fil kan ha samma SHA1-värde. Lita inte på det."),
                  QStringLiteral("The file \"%1\" shows signs of a SHA-1 collision attack: "
                                 "another file may have the same SHA1 value. Do not trust it."))
                  .arg(txtFileName->text()),
              QString());
}

void TfrmMain::CalculateEscape()
{
    // A close already asked for stays asked for.
    if (m_calculateState == CalculateState::Hashing)
        m_calculateState = CalculateState::Stopping;
}

void TfrmMain::WMHashProgress(const HashProgressEvent &Message)
{
    if (Message.lParam() != 0)
        return;
    setWindowTitle(ApplicationTitle() + QStringLiteral(" - ") + IntToText(Message.wParam()) +
                   QStringLiteral(" %..."));
    if (m_fileProgress)
        m_fileProgress->report(Message.wParam());
    ProcessPendingMessages();
}

void TfrmMain::FormCreateCommandLine()
{
    // A file manager's script was handed several files and passed none: say so rather than
    // show an empty window.
    if (const int Chosen = platform::filesChosenInFileManager(); Chosen > 1) {
        show();
        ShowInformation(
            this,
            IIf(IsSwedish(),
                QStringLiteral("%1 filer valdes, men programmet kontrollerar en fil i taget. Välj "
                               "en enda fil, eller gör en lista med kontrollsummor över deras "
                               "mapp med Arkiv > Skapa lista med kontrollsummor."),
                QStringLiteral("%1 files were chosen, but the program checks one file at a time. "
                               "Choose a single file, or make a checksum list of their folder "
                               "with File > Create a checksum list."))
                .arg(Chosen),
            QString());
        return;
    }
    // The switches are compared as text; a file is named by the bytes as given.
    std::optional<QByteArray> Unusable;
    for (const QByteArray &Argument : platform::commandLineParameterBytes()) {
        if (IsLanguageSwitch(QFile::decodeName(Argument)))
            continue;
        if (platform::fileExists(Argument)) {
            show();
            SetFileNameBytes(Argument);
            btnCalculate->click();
            return;
        }
        if (!Unusable)
            Unusable = Argument;
    }
    // A file manager that hands over a name leading nowhere (one it mangled, a folder) would
    // otherwise leave the user before an empty window, not knowing why.
    if (Unusable) {
        show();
        SetFileNameBytes(*Unusable);
        ShowError(this,
                  IIf(IsSwedish(), QStringLiteral("Filen \"%1\" kunde inte läsas: %2."),
                      QStringLiteral("The file \"%1\" could not be read: %2."))
                      .arg(txtFileName->text(), ErrorReason(NotAFileReason(*Unusable))),
                  QString());
    }
}

void TfrmMain::mnuMainFileQuitClick()
{
    close();
}

void TfrmMain::customEvent(QEvent *Event)
{
    if (Event->type() == WM_HASHPROGRESS)
        RunHandler([&] { WMHashProgress(static_cast<HashProgressEvent &>(*Event)); });
    else
        QMainWindow::customEvent(Event);
}

void TfrmMain::closeEvent(QCloseEvent *Event)
{
    if (calculating()) {
        m_calculateState = CalculateState::Closing;
        Event->ignore();
        return;
    }
    if (m_creation == Creation::Underway)
        m_creation = Creation::Closed;
    QMainWindow::closeEvent(Event);
}
