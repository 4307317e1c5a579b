// TfrmList, the list window: it checks the files that a checksum list names, or digests the files
// of a folder and writes their list, with one row per file in a table. Several may be open at
// once, beside the main window; each is deleted when it closes. How it is built:
//
// - The run (lists/ListRun.h) hashes on threads of its own, as many as the machine has cores. The
//   window never waits for it: a timer (kListRefreshEvery) takes the verdicts that came, moves
//   their rows (ListRows.h), and shows the progress over all bytes with the text of the file
//   panel's progress (FileProgress.h), on the task bar too, and the counts so far. So the window
//   answers its keys and its table can be read, scrolled and copied while the files are read.
// - Stop, Esc and closing the window stop the run; the run ends every read within 100 ms and the
//   rows already done keep their verdicts. Closing does not wait for that: when the window is
//   deleted, a thread of its own joins the run's threads and frees the run (ListWindowClose.cpp).
//   Once the run has ended, the button closes the window, and so does Esc, as in a dialog; Tab goes
//   from the table to the button.
// - A new list is written only when every file was read or found unreadable, never after Stop,
//   through the one atomic writer (fileio/ReplaceFile.h), so an old list stays whole until the new
//   one is complete; a new list that would drop files of the old one is written only when the
//   user agrees, one that drops them all never (ListPlace.h). Its names lead from its own folder.
// - Ctrl+C copies the selected rows as text, a row a line, its columns separated by tabs.
// - Dropping one checksum list on the window checks it in a window of its own; dropping files
//   and folders lists them (ListOpen.cpp).
//
// - The window opens at once. What its run needs is made first on a thread of its own
//   (ListPreparation.h): the list read and parsed, or the folder walked, with the bytes read or
//   the files found shown meanwhile; Stop, Esc and closing end that too. A list that turns out
//   unreadable or to be no list gives its error box over the window, which then closes.
//
// The ways in are in ListOpen.h: they test the list's name and type and the keyrings, or ask for
// the algorithm and the new list's name, before a window opens, so bad input that shows at once
// gives an error box and no window.

#pragma once

#include "lists/ListRun.h"
#include "listwindow/ListPlace.h"
#include "listwindow/ListRows.h"
#include "platform/LauncherEntry.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ListPreparation;
class QLabel;
class SignaturePanel;
struct ListSignatureJob;
class QProgressBar;
class QPushButton;
class QTableView;

// How often the window takes the run's news: often enough to look live, rarely enough that even a
// hundred thousand rows cost it little.
inline constexpr std::chrono::milliseconds kListRefreshEvery{100};

// What a list window does.
struct ListJob {
    enum class Kind { Check, Create };
    Kind What = Kind::Check;
    // Check: the list's full name, and its lines as read. Create: the folder, the list's full name
    // to write, the algorithm and the folder's files.
    QByteArray ListName;
    ParsedChecksumList List;
    QByteArray Folder;
    DigestAlgorithm Algorithm = DigestAlgorithm::SHA1;
    FolderListing Listing;
    // Check: the list's OpenPGP signature as verified, when it has one or keyrings were named
    // (listwindow/SignaturePanel.h); the panel above the table shows it.
    std::shared_ptr<ListSignatureJob> Signature;
    // When set, the window gets List (and Signature) or Listing from it, on its own thread, and
    // starts the run only then; without it they are given here whole.
    std::shared_ptr<ListPreparation> Preparation;
};

class TfrmList : public QWidget {
    Q_OBJECT
public:
    // The window starts its job at once; show() it after.
    explicit TfrmList(ListJob Job);
    // A window for the tests and the benchmark, whose run reads every file through the source
    // that Wrap makes of the file's own (digest/internal/SourceWrapper.h).
    TfrmList(ListJob Job, kvsha1::internal::FileSourceWrapper Wrap);
    ~TfrmList() override;

    QLabel *lblList;
    QTableView *tblRows;
    QProgressBar *prgBytes;
    QLabel *lblSummary;
    QPushButton *btnStop;
    SignaturePanel *pnlSignature = nullptr; // only for a list with a signature to show

    // btnStopClick stops the run (Esc does the same); once the run has ended, the button closes
    // the window.
    void btnStopClick();

    // CopySelectedRows puts the selected rows on the clipboard, as Ctrl+C does.
    void CopySelectedRows();

    // setOnClosed has OnClosed called when the window closes, with whether the job was done in
    // full: every row OK (a check) or listed and the list written (a new list). The program's
    // exit status for --check and --create follows it, so that scripts can wrap the window.
    void setOnClosed(std::function<void(bool Succeeded)> OnClosed);

protected:
    void closeEvent(QCloseEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;

private:
    void SetUpControls();
    // StartPreparing starts the job's preparation, StartAtOnce the run of a job given whole;
    // Begin shows Rows, whose run has started.
    void StartPreparing();
    void StartAtOnce();
    void Begin(std::unique_ptr<ListRowModel> Rows);
    void ShowMoreRows();
    // The preparation (ListWindowPrepare.cpp): its progress, its end, and a window stopped or
    // closed before its run began.
    void RefreshPreparation();
    void Prepared();
    void FinishUnstarted();
    bool preparing() const { return m_job.Preparation != nullptr; }
    void SetUpTable();
    void PlaceOnScreen();
    bool succeeded() const;
    void Refresh();
    void Finish();
    void WriteList(std::optional<PreparedList> Prepared);
    QString CountsText() const;
    QString ProgressText() const;
    // NothingRead tells whether the job had no file to read: a list of no checkable line.
    bool NothingRead() const;

    // The bar counts in thousandths: finer than any screen shows it, coarse enough for an int.
    static constexpr int kBarSteps = 1000;

    enum class State {
        Preparing, // the list is read or the folder walked; no run yet
        Running,   // the run reads files
        Stopping,  // asked to stop; the run ends its reads
        Done,      // the run has ended and the outcome is shown
    };
    State m_state = State::Running;

    ListJob m_job;
    // The run, handed at the window's deletion to a thread that frees it (ListDisposal.h).
    std::unique_ptr<ListRun> m_runOwned;
    ListRun &m_run;
    std::unique_ptr<ListRowModel> m_rows;
    QTimer m_timer;
    QElapsedTimer m_clock;
    platform::LauncherEntry m_taskBar;
    int m_taskBarShown = -1; // the thousandths shown on the task bar
    bool m_written = false;
    std::size_t m_leftOut = 0;  // rows of a new list that were not listed
    std::size_t m_linksOut = 0; // links out of the folder, which a new list leaves out
    // Why a new list was not written, when it was not.
    QString m_notWritten;
    std::function<void(bool)> m_onClosed;
    // Closed while preparing: deleted once the preparation has ended, which it does soon.
    bool m_deleteWhenPrepared = false;
    int m_shownStep = -1; // the preparation's step that the progress shows
    // The new list being built off the window's thread from the run's rows: last, so that it is
    // waited for before the run goes.
    std::unique_ptr<PreparingList> m_preparing;
};
