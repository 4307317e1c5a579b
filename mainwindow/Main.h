// TfrmMain, the program's main window (the list window, TfrmList, lives in listwindow/). How it
// is built:
//
// - Main.ui holds the layout with its Swedish texts: every control at its absolute position in the
//   client area (the central widget frmMainClient, below the menu bar mnuMain) and the tab order.
//   TfrmMain inherits Ui::TfrmMain, so every control is a public member under its own name
//   (txtFileName, mnuMainFileQuit, ...).
// - The constructor adds what Designer cannot store and what has its one home elsewhere: the
//   caption with the build's version (gui/Application.h), the client area's fixed size
//   (kClientAreaSize), pixel-sized fonts, the read-only result boxes' grey (FontColor.h), the
//   glyphs, the input limit of the digest boxes and no maximise button. It centres the window and
//   then runs FormCreate, which sets the English captions when the language is not Swedish.
// - FormPaint draws the etched separator lines on the client area at every paint, through an
//   event filter on frmMainClient.
// - Each handler is a method named after its control and event, defined in the file of the panel
//   or command it belongs to, and connected in the constructor with connectHandler, so that an
//   exception it throws is shown without unwinding through Qt (Application.h). Handlers that run
//   from eventFilter are guarded the same way.
// - A file is hashed on the GUI thread, which handles its pending events at every progress report
//   and at least every 50 ms between them (MainFilePanel.cpp). Any handler can therefore run in
//   the middle of Calculate, Quit among them: a close asked for then stops the hash, and happens
//   as soon as Calculate has returned. Esc stops the hash and keeps the window. Meanwhile the
//   caption shows the percentage, and after half a second the result box the amount done, the
//   time left and the speed, and the task bar the progress (FileProgress.h).
//
// The digest boxes (txtSHA1Value, txtTextSHA1Value, txtTextSHA1ValueCompare) take at most
// kDigestTextLength characters from the user but keep whatever text the program puts in them;
// UserInputLimit (InputLimit.h) reads a box's limit back. The file panel's compare box takes a
// digest of any algorithm, kExpectedDigestLength digits once cleaned of what is pasted around it
// (ExpectedDigest.h), and judges one of another length than SHA-1's against the file's digests in
// its candidates, which the window computes when they are not known yet (MainComparison.cpp).

#pragma once

#include "digest/Algorithms.h"
#include "digest/FileDigest.h"
#include "digest/internal/SourceWrapper.h"
#include "gui/Application.h"
#include "gui/FileProgress.h"
#include "gui/HashProgress.h"
#include "gui/OpenDialog.h"
#include "mainwindow/MemoDigest.h"
#include "platform/LauncherEntry.h"
#include "ui_Main.h"

#include <QByteArray>
#include <QMainWindow>
#include <QSize>
#include <QTimer>
#include <optional>
#include <type_traits>
#include <utility>

class QMimeData;

// The length of a digest text, and so the most a digest box takes from the user.
inline constexpr int kDigestTextLength = 40;

// How long the compare box's value stays as it is before the file is read for its candidates.
inline constexpr int kCandidateReadDelay = 400; // ms

// The size of the client area below the menu bar, fixed; the layout's positions are measured in it.
inline constexpr QSize kClientAreaSize{753, 289};

// SignatureFileName gives the name of FileName's signature file: its bytes with ".SHA1" appended
// (MainSignature.cpp).
QByteArray SignatureFileName(const QByteArray &FileName);

// HasExpectedDigest tells whether F5 in the compare box would find a digest for FileName: a
// signature file, or a line in a checksum list beside it (MainSignature.cpp).
bool HasExpectedDigest(const QByteArray &FileName);

class TfrmMain : public QMainWindow, public Ui::TfrmMain {
public:
    explicit TfrmMain(QWidget *Parent = nullptr);
    ~TfrmMain() override;

    // The open dialog holds its title, filter and file name; execute() shows it (OpenDialog.h).
    TOpenDialog *odOpenDialog;

    // FormCreate runs once, at the end of construction, with every control in place.
    void FormCreate();
    // FormPaint draws the separator lines; it runs inside every paint of frmMainClient.
    void FormPaint();

    // The menu commands outside the two panels (MainCommands.cpp). The two for checksum lists
    // open a list window of their own (ListWindow.h).
    void mnuMainFileCheckListClick();
    void mnuMainFileCreateListClick();
    void mnuMainFileAddUpdateIntegrationClick();
    void mnuMainFileRemoveIntegrationClick();
    void mnuMainHelpAboutClick();

    // The file panel and Quit (MainFilePanel.cpp). txtFileNameEdit runs only for the user's edits
    // of the name, txtFileNameChange for every change. CalculateEscape runs for Esc pressed while
    // a file is hashed.
    void txtFileNameEdit();
    void txtFileNameChange();
    void btnBrowseClick();
    void btnCalculateClick();
    void CalculateEscape();
    void WMHashProgress(const HashProgressEvent &Message);
    void mnuMainFileQuitClick();
    // setFileSourceWrapper has every later Calculate of this window read its file through the
    // source that Wrap makes of the file's own (digest/internal/SourceWrapper.h); for the tests
    // and the benchmark, to play a slow disk under the window.
    void setFileSourceWrapper(kvsha1::internal::FileSourceWrapper Wrap)
    {
        m_fileSourceWrapper = std::move(Wrap);
    }
    // closedWhileCreated tells whether the window was closed before its constructor returned: by
    // Quit during the hash of the file named on the command line. No event loop would ever see
    // that close, so the program should end instead of starting one.
    bool closedWhileCreated() const { return m_creation == Creation::Closed; }

    // The form's own fonts: FormFont for the labels and buttons, TextFont for the edit boxes, the
    // memo and the two status labels.
    static QFont FormFont();
    static QFont TextFont();

    // The comparison of each panel's digest with the expected one (MainComparison.cpp).
    void txtSHA1ValueCompareChange();
    void txtTextSHA1ValueCompareChange();
    // The text panel (MainTextPanel.cpp).
    void txtTextChange();
    // Key-down handlers get the key (Qt::Key) and which of Shift, Ctrl and Alt are held; they run
    // before the control's own handling of the key, which follows in any case.
    void txtTextKeyDown(int Key, Qt::KeyboardModifiers Shift);
    // The signature files (MainSignature.cpp).
    void txtSHA1ValueKeyDown(int Key, Qt::KeyboardModifiers Shift);
    void txtSHA1ValueCompareKeyDown(int Key, Qt::KeyboardModifiers Shift);

    // connectHandler connects Signal of Sender to Handler, a method of the form or any callable
    // without arguments, through RunHandler.
    template <typename Sender, typename Signal, typename Handler>
    void connectHandler(Sender *From, Signal Which, Handler Run)
    {
        connect(From, Which, this, [this, Run] {
            RunHandler([&] {
                if constexpr (std::is_member_function_pointer_v<Handler>)
                    (this->*Run)();
                else
                    Run();
            });
        });
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dragMoveEvent(QDragMoveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
    void customEvent(QEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    // The constructor's three steps, in this order.
    void SetUpControls();
    void PlaceWindow();
    void ConnectHandlers();
    void FormCreateCaptions();
    void FormCreateCommandLine();
    // ResetFileResult empties the result box, the compare box and the verdict; ClearFileResult
    // all but the compare box, whose value Calculate keeps and judges when it ends.
    void ResetFileResult();
    void ClearFileResult();
    // CalculateFile is Calculate: it digests the file in SHA-1 and in the candidates of the
    // compare box's value (ExpectedDigest.h), in one read, and judges that value at the end. Report
    // says whether the user is told the time it took and the focus moves on, as Calculate does; the
    // read that only adds the compare box's candidates (ReadCandidates) tells nothing but a
    // collision attack, and gives the focus back to the compare box.
    void CalculateFile(bool Report);
    // ReadCandidates runs that read when the compare box's value still needs it: the result box
    // filled, the value's candidates not all in m_fileDigests, and no Calculate running.
    void ReadCandidates();
    // DigestNamedFile is the read of CalculateFile, with its progress and Stop (Esc).
    FileDigestResult DigestNamedFile(const QByteArray &Name, DigestSet Algorithms);
    // ReportCalculated tells the user that the file Name was digested in Elapsed seconds, warns
    // when AttackFound, and puts the focus where the next step begins.
    void ReportCalculated(const QByteArray &Name, const QString &Elapsed, bool AttackFound);
    // ReportAttack warns that the file shows signs of a SHA-1 collision attack.
    void ReportAttack();
    // FileNameBytes is the name of the file the panel works on, as the kernel sees it: the bytes
    // of the command line's name while the box still shows it, else the box's text encoded.
    QByteArray FileNameBytes() const;
    void SetFileNameBytes(const QByteArray &Name);
    void LoadExpectedDigest(const QString &Digest);
    void LoadListedDigest(const QByteArray &FileName);
    // Dropping one local file on the window names it and calculates at once, as the command line
    // does (MainDrop.cpp). AcceptFileDrops sets that up, once, in the constructor.
    void AcceptFileDrops();
    // DroppedFileName is the file that a drag would bring, if the window takes it now.
    std::optional<QByteArray> DroppedFileName(const QMimeData *Data) const;
    // FilterFileDrag lets a file dragged over a box that takes drops reach the window's own
    // handling; true when it did.
    bool FilterFileDrag(QEvent *Event);

    // The name from the command line, as given. The box shows it decoded, and a decoded name that
    // was not UTF-8 names another file or none, so the bytes are used as long as the box shows
    // that decoded form and the user has not edited it.
    std::optional<QByteArray> m_fileNameBytes;

    void TakeBackMemoEdit();

    // Where Calculate is. It nests no further: its button is disabled while it hashes, and its
    // boxes are modal. Esc stops the hash and keeps the window; a close asked for while Calculate
    // runs stops the hash too, and is held back until Calculate returns.
    enum class CalculateState {
        Idle,     // no Calculate runs
        Hashing,  // Calculate checks the name, hashes the file or reports the result
        Stopping, // Esc was pressed: the hash stops at its next pause
        Closing,  // a close was asked for: the hash stops, the window closes when Calculate returns
    };
    CalculateState m_calculateState = CalculateState::Idle;
    bool calculating() const { return m_calculateState != CalculateState::Idle; }
    // The program's button on the task bar, and what the result box and the button show of the
    // hash that Calculate runs, while it runs (FileProgress.h).
    platform::LauncherEntry m_taskBarEntry;
    std::optional<FileProgress> m_fileProgress;
    // The file's digests that the last Calculate computed (SHA-1 and the compare box's candidates),
    // for the result box's file; empty while the result box is.
    DigestValues m_fileDigests;
    // Starts ReadCandidates once the compare box has held a value that needs it for
    // kCandidateReadDelay: a digest typed key by key passes through shorter lengths (32 digits on
    // the way to 40 is MD5's), and reading the file for each would take the box from the user.
    QTimer m_candidateRead;
    // Empty but in the tests and the benchmark (setFileSourceWrapper).
    kvsha1::internal::FileSourceWrapper m_fileSourceWrapper;

    // How far the constructor is, and whether the window was closed before it returned.
    enum class Creation { Underway, Closed, Done };
    Creation m_creation = Creation::Underway;
    // The memo's text after the last change that was accepted, which a refused edit goes back to,
    // with its digest; and whether a refused edit is being dealt with (its box open, or the return
    // under way), when the memo's changes are not handled as the user's.
    MemoDigest m_memoDigest;
    bool m_takingBackMemoEdit = false;
};

// frmMain is the one main window while it exists, else null.
extern TfrmMain *frmMain;
