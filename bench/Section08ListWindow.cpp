// Section 8, its list window's part: the longest gap between two handlings of the list window's
// events, on Qt's offscreen platform, while it checks a list of ten million lines with a screen
// reader reading its table, and while it lists a folder of 200,000 files and writes their list;
// the folder's walk against find(1) on the same tree (wall time).
//
// Each window runs in a fresh process of the benchmark, so that its peak memory is its own. The
// window is opened through the ways in that the File menu and the command line take
// (listwindow/ListOpen.h), so whatever they do before the window shows is measured too.

#include "bench/Sections.h"
#include "gui/Application.h"
#include "lists/FolderFiles.h"
#include "listwindow/ListOpen.h"
#include "listwindow/ListWindow.h"
#include "platform/Platform.h"
#include "testsupport/ScreenReader.h"

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace bench {

namespace {

constexpr std::size_t kCheckRows = 10'000'000;
constexpr std::size_t kTreeFiles = 200'000;
constexpr std::size_t kTreeFolders = 200;
// One line in this many names a file that is there; the rest name files in a folder that is not.
constexpr std::size_t kPresentEvery = 100'000;
// A window that has not shown its outcome after this long is stopped and reported.
constexpr auto kLongestRun = std::chrono::minutes(20);

double Milliseconds(Clock::duration D)
{
    return std::chrono::duration<double, std::milli>(D).count();
}

std::string Sha256Hex(const std::string &Bytes)
{
    unsigned char Digest[32];
    unsigned Length = 0;
    EVP_Digest(Bytes.data(), Bytes.size(), Digest, &Length, EVP_sha256(), nullptr);
    static const char Hex[] = "0123456789abcdef";
    std::string Text;
    for (unsigned I = 0; I < Length; ++I)
        Text += {Hex[Digest[I] >> 4], Hex[Digest[I] & 15]};
    return Text;
}

std::string MakeTempFolder(const Options &O, const char *Stem)
{
    std::string Pattern = (O.Dir.starts_with('/') ? O.Dir : "./" + O.Dir) + "/" + Stem + "-XXXXXX";
    return mkdtemp(Pattern.data()) ? Pattern : std::string();
}

// WriteCheckList writes Folder/SHA256SUMS of Rows lines: one in kPresentEvery names a small file
// of Folder/f that is there and matches, the rest files of a folder Folder/m that is not, which
// the run finds missing at the first step of their names, as fast as a name can be looked up.
bool WriteCheckList(const std::string &Folder, std::size_t Rows)
{
    std::error_code Ignored;
    std::filesystem::create_directory(Folder + "/f", Ignored);
    std::ofstream List(Folder + "/SHA256SUMS", std::ios::binary);
    const std::string Absent(64, '0');
    std::string Block;
    char Name[32];
    for (std::size_t Row = 0; Row < Rows && List; ++Row) {
        if (Row % kPresentEvery == 0) {
            std::snprintf(Name, sizeof Name, "f/%zu", Row);
            const std::string Content = "file " + std::to_string(Row) + '\n';
            std::ofstream(Folder + '/' + Name, std::ios::binary) << Content;
            Block += Sha256Hex(Content) + "  " + Name + '\n';
        } else {
            std::snprintf(Name, sizeof Name, "m/%08zu", Row);
            Block += Absent + "  " + Name + '\n';
        }
        if (Block.size() > (std::size_t(1) << 20)) {
            List << Block;
            Block.clear();
        }
    }
    List << Block;
    return bool(List);
}

// WriteTree writes Files small files into kTreeFolders folders of Folder.
bool WriteTree(const std::string &Folder, std::size_t Files)
{
    for (std::size_t File = 0; File < Files; ++File) {
        const std::string Sub = Folder + "/d" + std::to_string(File % kTreeFolders);
        if (File < kTreeFolders && mkdir(Sub.c_str(), 0755) != 0)
            return false;
        std::ofstream Out(Sub + "/file" + std::to_string(File), std::ios::binary);
        Out << "small file " << File << '\n';
        if (!Out)
            return false;
    }
    return true;
}

// The screen reader's side: every event Qt hands it, and its queries of the table.
long g_Events = 0;

void TakeEvent(QAccessibleEvent *Event)
{
    // As the desktop's bridge does with each: it finds the object that the event is about.
    ++g_Events;
    (void)Event->accessibleInterface();
}

struct ReaderFigures {
    long Queries = 0;
    double LongestQueryMs = 0;
    bool CellsRight = true; // every cell read was a cell of the table with the model's text
    long SelectedAt = -1;   // the look at which the user pressed Ctrl+A
    int SelectedRows = 0;   // the rows the reader was told were selected, at its last look
};

// ReadTable queries the table as a screen reader does on each look: the table's children, rows
// and columns, its focus and selection, then the role and text of every cell of the rows on the
// screen.
void ReadTable(QTableView *Table, ReaderFigures &Figures)
{
    const auto T0 = Clock::now();
    QAccessibleInterface *Face = QAccessible::queryAccessibleInterface(Table);
    QAccessibleTableInterface *Grid = Face ? Face->tableInterface() : nullptr;
    if (!Grid) {
        Figures.CellsRight = false;
        return;
    }
    (void)Face->childCount();
    (void)Face->focusChild();
    // What is selected, which a reader says as the selection changes: all of it, once the user
    // has pressed Ctrl+A to copy the rows, as soon as the table has them all (from the third look
    // on, so that the first looks see an empty selection).
    (void)Grid->selectedCellCount();
    Figures.SelectedRows = Grid->selectedRowCount();
    const int Rows = Grid->rowCount(), Columns = Grid->columnCount();
    if (Figures.SelectedAt < 0 && Figures.Queries >= 3 && std::size_t(Rows) == kCheckRows) {
        Table->selectAll();
        Figures.SelectedAt = Figures.Queries;
    }
    const int First = std::max(Table->rowAt(0), 0);
    int Last = Table->rowAt(Table->viewport()->height() - 1);
    Last = Last < 0 ? std::min(Rows - 1, First + 40) : Last;
    for (int Row = First; Row <= Last; ++Row)
        for (int Column = 0; Column < Columns; ++Column) {
            QAccessibleInterface *Cell = Grid->cellAt(Row, Column);
            Figures.CellsRight = Figures.CellsRight && Cell && Cell->role() == QAccessible::Cell &&
                                 Cell->text(QAccessible::Name) ==
                                     Table->model()->index(Row, Column).data().toString();
        }
    ++Figures.Queries;
    Figures.LongestQueryMs = std::max(Figures.LongestQueryMs, Milliseconds(Clock::now() - T0));
}

enum class Phase { Opening, Running, Ended, Closing };

struct WindowFigures {
    double LongestMs[4] = {0, 0, 0, 0}; // by the phase in which the gap began
    double OpenMs = 0;                  // from the start to the window open
    double TotalMs = 0;                 // from the start to the outcome shown
    bool Ended = false;
    QString Summary;
    ReaderFigures Reader;
};

// AnswerModal answers the questions of a new list as a user who takes what is offered.
bool AnswerModal()
{
    QWidget *Modal = QApplication::activeModalWidget();
    if (auto *Dialog = qobject_cast<QFileDialog *>(Modal))
        QMetaObject::invokeMethod(Dialog, "accept");
    else if (auto *Box = qobject_cast<QMessageBox *>(Modal))
        Box->button(QMessageBox::Yes) ? Box->button(QMessageBox::Yes)->click() : Box->accept();
    return Modal != nullptr;
}

// WatchWindow runs Open from the event loop, measures the longest gap between two handlings of
// the events from then until the window shows its outcome (and half a second after), with a
// screen reader reading its table every 100 ms when Reader is set; then closes the window, as its
// user would, and measures the gaps until half a second after it was deleted.
WindowFigures WatchWindow(const std::function<TfrmList *()> &Open, bool Reader)
{
    WindowFigures Figures;
    QPointer<TfrmList> Window;
    Phase Now = Phase::Opening;
    const auto Start = Clock::now();
    Clock::time_point Last = Start, EndedAt{}, GoneAt{};
    QEventLoop Loop;
    QTimer Tick;
    Tick.setInterval(0);
    QObject::connect(&Tick, &QTimer::timeout, [&] {
        const auto At = Clock::now();
        if (AnswerModal()) {
            Last = At; // the user's own time in a dialog is no gap of the window's
            return;
        }
        double &Longest = Figures.LongestMs[int(Now)];
        Longest = std::max(Longest, Milliseconds(At - Last));
        Last = At;
        if (Now == Phase::Running && Window &&
            Window->btnStop->text().remove(u'&') != QStringLiteral("Stop")) {
            Now = Phase::Ended;
            EndedAt = At;
            Figures.Ended = true;
            Figures.TotalMs = Milliseconds(At - Start);
            Figures.Summary = Window->lblSummary->text();
        }
        if ((Now == Phase::Ended && At - EndedAt > std::chrono::milliseconds(500)) ||
            (Now == Phase::Running && At - Start > kLongestRun)) {
            Now = Phase::Closing;
            if (Window)
                Window->close(); // deleted on close, from the event loop
        }
        if (Now == Phase::Closing && !Window && GoneAt == Clock::time_point{})
            GoneAt = At;
        if ((GoneAt != Clock::time_point{} && At - GoneAt > std::chrono::milliseconds(500)) ||
            (Now == Phase::Running && !Window))
            Loop.quit();
    });
    QTimer Look;
    Look.setInterval(100);
    QObject::connect(&Look, &QTimer::timeout, [&] {
        if (Window && !QApplication::activeModalWidget())
            ReadTable(Window->tblRows, Figures.Reader);
    });
    QTimer::singleShot(0, [&] {
        Window = Open();
        Figures.OpenMs = Milliseconds(Clock::now() - Start);
        // No tick ran since the last before the walk or the read (or the dialog's last).
        const auto Opened = Clock::now();
        Figures.LongestMs[int(Phase::Opening)] =
            std::max(Figures.LongestMs[int(Phase::Opening)], Milliseconds(Opened - Last));
        Last = Opened;
        Now = Phase::Running;
    });
    Tick.start();
    if (Reader)
        Look.start();
    Loop.exec();
    if (Window)
        Window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return Figures;
}

void PrintGap(const char *What, double Ms)
{
    std::printf("   %-44s %9.1f ms  target <= 100 ms: %s\n", What, Ms,
                Ms <= 100 ? "met" : "NOT MET");
}

void PrintWindow(const WindowFigures &F, bool Reader)
{
    PrintGap("longest gap, opening (list read, folder walked)", F.LongestMs[0]);
    PrintGap("longest gap, the run to the outcome shown", F.LongestMs[1]);
    PrintGap("longest gap, after the outcome (0.5 s)", F.LongestMs[2]);
    PrintGap("longest gap, closing the window (and 0.5 s)", F.LongestMs[3]);
    const double Longest =
        std::max({F.LongestMs[0], F.LongestMs[1], F.LongestMs[2], F.LongestMs[3]});
    PrintGap("longest gap of all", Longest);
    std::printf("   window open after %.0f ms, outcome shown after %.0f ms%s\n", F.OpenMs,
                F.TotalMs, F.Ended ? "" : " (NOT ENDED: stopped)");
    if (Reader) {
        std::printf("   screen reader: %ld looks, longest %.1f ms, %ld events from Qt, cells %s\n",
                    F.Reader.Queries, F.Reader.LongestQueryMs, g_Events,
                    F.Reader.CellsRight ? "right" : "WRONG");
        if (F.Reader.SelectedAt < 0)
            std::printf("   Ctrl+A: NOT PRESSED (the table never had all its rows)\n");
        else
            std::printf("   Ctrl+A at look %ld; %d rows selected at the last look\n",
                        F.Reader.SelectedAt, F.Reader.SelectedRows);
    }
    std::printf("   outcome: %s\n", qPrintable(F.Summary.left(160)));
}

// WalkAgainstFind times the folder's walk (ListFolderFiles, as the window's ways in walk it)
// against find -type f on the same cached tree.
void WalkAgainstFind(const Options &O, const std::string &Folder)
{
    const double Files = double(kTreeFiles);
    Standings S = Contest(
        {{"ListFolderFiles (the window's walk)", Files,
          [&] {
              return WallSeconds(
                  [&] { g_Sink = std::uint32_t(ListFolderFiles(Folder, "").Files.size()); });
          }},
         {"find DIR -type f", Files, CommandRun({"find", Folder, "-type", "f"}, TimeKind::Wall)}},
        O.Runs);
    if (!S.Ok) {
        std::printf("   the walk against find: could not be measured\n");
        return;
    }
    const double Ratio = S.faster(1, 0);
    std::printf("   walk of %zu files: %.0f ms, find -type f %.0f ms; walk/find %.2f  target <= "
                "1.20: %s\n",
                kTreeFiles, Median(S.Times[0]) * 1e3, Median(S.Times[1]) * 1e3, Ratio,
                Verdict(1.20, Ratio));
}

} // namespace

int ListWindowGaps(const char *What, const char *Path)
{
    static int Argc = 1;
    static char Name[] = "kvsha1_bench";
    static char *Argv[] = {Name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication App(Argc, Argv);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::setCommandLineParameters(QStringList{QStringLiteral("/ENGLISH")});
    const bool Check = std::string(What) == "check";
    const bool Listening = Check && ListenAsScreenReader(TakeEvent);
    const long RestKiB = StatusKiB("VmRSS:");
    const QByteArray Named(Path);
    const WindowFigures F = WatchWindow(
        [&]() -> TfrmList * {
            return Check ? OpenCheckWindow(nullptr, Named)
                         : OpenCreateWindow(nullptr, Named, DigestAlgorithm::SHA256);
        },
        Check);
    StopListening();
    PrintWindow(F, Check);
    std::printf("   resident before the window %.0f MiB, peak %.0f MiB\n", double(RestKiB) / 1024,
                double(StatusKiB("VmHWM:")) / 1024);
    if (Check && !Listening)
        std::printf("   (Qt did not turn accessibility on: no events reached the reader)\n");
    return 0;
}

void ListWindowSection(const Options &O)
{
    std::printf(
        "   list window, check of %zu lines (SHA256SUMS; one in %zu names a small file that "
        "is there, the rest files of a missing folder), a screen reader reading the "
        "table every 100 ms, all rows selected (Ctrl+A) once the table has them all:\n",
        kCheckRows, kPresentEvery);
    std::error_code Ignored;
    if (const std::string Folder = MakeTempFolder(O, "kvsha1-bench-check"); !Folder.empty()) {
        const auto Output = WriteCheckList(Folder, kCheckRows)
                                ? RunSelf({"--list-window", "check", Folder + "/SHA256SUMS"})
                                : std::nullopt;
        std::fputs(Output ? Output->c_str() : "   could not be measured\n", stdout);
        std::filesystem::remove_all(Folder, Ignored);
    }
    std::printf("   list window, new SHA-256 list of a folder of %zu small files in %zu folders:\n",
                kTreeFiles, kTreeFolders);
    if (const std::string Folder = MakeTempFolder(O, "kvsha1-bench-tree"); !Folder.empty()) {
        if (WriteTree(Folder, kTreeFiles)) {
            WalkAgainstFind(O, Folder);
            const auto Output = RunSelf({"--list-window", "create", Folder});
            std::fputs(Output ? Output->c_str() : "   could not be measured\n", stdout);
        } else {
            std::printf("   cannot write the tree in %s\n", O.Dir.c_str());
        }
        std::filesystem::remove_all(Folder, Ignored);
    }
}

} // namespace bench
