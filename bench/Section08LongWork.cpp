// Section 8 of the benchmark: the real window on Qt's offscreen platform under long and large
// work: how long it goes without handling its events while a file is hashed (cached, and read at
// 30 MB/s), how soon Quit and Esc end the hash, and the memo's paste and keystroke times and
// memory with large texts (wall time).

#include "bench/Sections.h"
#include "digest/SHA1File.h"
#include "digest/SHAKitbox.h"
#include "gui/Application.h"
#include "gui/Kitbox.h"
#include "mainwindow/Main.h"
#include "platform/Platform.h"
#include "testsupport/SlowDisk.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench {

namespace {

double Milliseconds(Clock::duration D)
{
    return std::chrono::duration<double, std::milli>(D).count();
}

// WindowApplication creates, once, the application object that the window needs, on the
// offscreen platform so that no display is needed, and with a command line that names no file.
void WindowApplication()
{
    static int Argc = 1;
    static char Name[] = "kvsha1_bench";
    static char *Argv[] = {Name, nullptr};
    static const bool Created = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new TApplication(Argc, Argv);
        QApplication::setQuitOnLastWindowClosed(false);
        platform::setCommandLineParameters(QStringList{QStringLiteral("/ENGLISH")});
        return true;
    }();
    (void)Created;
}

enum class StopKey { None, Escape, Quit };

struct HashRun {
    double LongestGapMs = 0; // between two handlings of the window's events during the hash
    QString GapAt;           // the caption's percentage when it ended
    double StopMs = -1;      // from the key's arrival in the queue to the end of Calculate
    bool Digest = false;     // the hash ran to the end and showed its digest
};

// HashThroughWindow clicks Calculate for Path in the real window. A zero timer, which fires each
// time the window handles its events, measures the longest gap between two handlings while the
// caption shows a percentage, and answers the report box. With a stop key, a thread of its own
// posts the key to the window after StopAfter, as the window system would at any moment, not at
// a pause of the hash.
HashRun HashThroughWindow(TfrmMain &Form, const std::string &Path, StopKey Stop,
                          std::chrono::milliseconds StopAfter)
{
    HashRun Run;
    Form.show();
    Form.activateWindow();
    QCoreApplication::processEvents();
    Form.txtFileName->setText(QString::fromStdString(Path));

    Clock::time_point LastTick{};
    QTimer Tick;
    Tick.setInterval(0);
    QObject::connect(&Tick, &QTimer::timeout, [&] {
        if (auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            Box->accept();
            return;
        }
        const auto Now = Clock::now();
        const bool Hashing = Form.windowTitle().endsWith(QStringLiteral("%..."));
        if (Hashing && LastTick != Clock::time_point{} &&
            Milliseconds(Now - LastTick) > Run.LongestGapMs) {
            Run.LongestGapMs = Milliseconds(Now - LastTick);
            Run.GapAt = Form.windowTitle().section(QStringLiteral(" - "), -1);
        }
        LastTick = Hashing ? Now : Clock::time_point{};
    });

    Clock::time_point Sent{};
    std::thread Presser;
    if (Stop != StopKey::None) {
        // Made here: a key event made on another thread would create the keyboard device there.
        const int Key = Stop == StopKey::Escape ? Qt::Key_Escape : Qt::Key_Q;
        const Qt::KeyboardModifiers Held =
            Stop == StopKey::Escape ? Qt::NoModifier : Qt::ControlModifier;
        auto *Press = new QKeyEvent(QEvent::KeyPress, Key, Held);
        auto *Release = new QKeyEvent(QEvent::KeyRelease, Key, Held);
        Presser = std::thread([&, Press, Release] {
            std::this_thread::sleep_for(StopAfter);
            Sent = Clock::now();
            QCoreApplication::postEvent(&Form, Press);
            QCoreApplication::postEvent(&Form, Release);
        });
    }
    Tick.start();
    Form.btnCalculate->click();
    const auto End = Clock::now();
    if (Presser.joinable())
        Presser.join();
    // Whatever the hash left pending (a late key, the box's last events) goes before the next run.
    QCoreApplication::processEvents();
    Tick.stop();
    Run.Digest = !Form.txtSHA1Value->text().isEmpty();
    if (Stop != StopKey::None && !Run.Digest && End > Sent)
        Run.StopMs = Milliseconds(End - Sent);
    return Run;
}

void PrintHashRun(const char *What, const HashRun &Run, StopKey Stop)
{
    std::printf("   %-34s %9.1f ms  target <= 100 ms: %s (at %s)\n", What, Run.LongestGapMs,
                Run.LongestGapMs <= 100 ? "met" : "NOT MET", qPrintable(Run.GapAt));
    if (Stop == StopKey::None)
        return;
    const char *Key = Stop == StopKey::Escape ? "Esc" : "Quit (Ctrl+Q)";
    if (Run.StopMs < 0)
        std::printf("   %-34s the hash was not stopped: NOT MET\n", Key);
    else
        std::printf("   %-34s %9.1f ms  target <= 100 ms: %s\n",
                    (std::string("from ") + Key + " to the end of the hash").c_str(), Run.StopMs,
                    Run.StopMs <= 100 ? "met" : "NOT MET");
}

struct MemoRun {
    double PasteMs = 0;
    double KeyMedianMs = 0;
    double KeyMaxMs = 0;
    bool DigestRight = true; // the window only: the result box shows the digest of the text
    long RestKiB = 0;        // resident before the paste, the text on the clipboard already
    long AfterKiB = 0;       // resident after the paste and the keys
};

// MemoWork pastes a text of Length characters into Memo, as Ctrl+V does, then types Keys
// characters at its end, one key event each, timing each until the memo (and, for the window,
// its digest) has handled it. Result is the window's result box, or null for a bare memo.
MemoRun MemoWork(QPlainTextEdit *Memo, QLineEdit *Result, qsizetype Length, int Keys)
{
    MemoRun Run;
    QString Text = MemoText(Length);
    QApplication::clipboard()->setText(Text);
    Memo->setFocus();
    QCoreApplication::processEvents();
    Run.RestKiB = StatusKiB("VmRSS:");

    auto T0 = Clock::now();
    Memo->paste();
    Run.PasteMs = Milliseconds(Clock::now() - T0);
    Memo->moveCursor(QTextCursor::End);
    std::vector<double> Times;
    for (int I = 0; I < Keys; ++I) {
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QKeyEvent Release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        T0 = Clock::now();
        QCoreApplication::sendEvent(Memo, &Press);
        QCoreApplication::sendEvent(Memo, &Release);
        Times.push_back(Milliseconds(Clock::now() - T0));
    }
    QCoreApplication::processEvents();
    Run.AfterKiB = StatusKiB("VmRSS:");
    Run.KeyMedianMs = Median(Times);
    Run.KeyMaxMs = *std::max_element(Times.begin(), Times.end());
    if (Result) {
        Text += QString(Keys, u'x');
        Text.replace(u'\n', QStringLiteral("\r\n"));
        const AnsiString Bytes = WideToAnsi(Text);
        TSHA1Digest D;
        SHA1String(Bytes, D);
        Run.DigestRight = Result->text() == AnsiToWide(SHA1DigestToText(D));
    }
    return Run;
}

constexpr int kMemoKeys = 20;

// StopsAndGaps hashes a cached 4 GiB file in the window, whole and stopped with Quit and Esc, then
// read at 30 MB/s and stopped, and prints the longest gap between two handlings of its events.
void StopsAndGaps(const Options &O)
{
    // A sparse file is read from the page cache whatever its size, as a cached file would be.
    constexpr std::uint64_t kFileSize = std::uint64_t(4) << 30;
    std::string Path = (O.Dir.starts_with('/') ? O.Dir : "./" + O.Dir) + "/kvsha1-bench-XXXXXX";
    const int Fd = mkstemp(Path.data());
    const bool Made = Fd >= 0 && ftruncate(Fd, off_t(kFileSize)) == 0;
    if (Fd >= 0)
        close(Fd);
    if (!Made) {
        std::printf("   cannot make a sparse 4 GiB file in %s; hashing skipped\n", O.Dir.c_str());
    } else {
        TfrmMain Form;
        std::printf("   longest gap between two handlings of the window's events, and stops:\n");
        PrintHashRun("cached 4 GiB sparse file, whole",
                     HashThroughWindow(Form, Path, StopKey::None, {}), StopKey::None);
        PrintHashRun("cached, Quit after 1 s",
                     HashThroughWindow(Form, Path, StopKey::Quit, std::chrono::seconds(1)),
                     StopKey::Quit);
        PrintHashRun("cached, Esc after 1 s",
                     HashThroughWindow(Form, Path, StopKey::Escape, std::chrono::seconds(1)),
                     StopKey::Escape);
        // Every read of the hash's reader thread takes as long as 30 MB/s would: at that speed a
        // percent of the file takes 1.4 s. The runs end at the stop.
        Form.setFileSourceWrapper(SlowDisk(
            [](std::size_t Bytes) { return std::chrono::duration<double>(double(Bytes) / 30e6); }));
        PrintHashRun("read at 30 MB/s, Esc after 4 s",
                     HashThroughWindow(Form, Path, StopKey::Escape, std::chrono::seconds(4)),
                     StopKey::Escape);
        PrintHashRun("read at 30 MB/s, Quit after 4 s",
                     HashThroughWindow(Form, Path, StopKey::Quit, std::chrono::seconds(4)),
                     StopKey::Quit);
        unlink(Path.c_str());
    }
}

// MemoTimes pastes texts of 1, 10 and 100 MiB into the window's memo and a 100 MiB one into a bare
// QPlainTextEdit, and prints the paste time and the time per key typed at the end.
void MemoTimes()
{
    std::printf("   memo: paste, then %d keys at the end of the text (median, longest):\n",
                kMemoKeys);
    std::printf("   %-26s %10s %10s %10s %8s\n", "", "paste ms", "key ms", "max ms", "digest");
    for (const int MiB : {1, 10, 100}) {
        TfrmMain Form;
        Form.show();
        const MemoRun Run =
            MemoWork(Form.txtText, Form.txtTextSHA1Value, qsizetype(MiB) << 20, kMemoKeys);
        std::printf("   %-26s %10.1f %10.2f %10.2f %8s", (std::to_string(MiB) + " MiB").c_str(),
                    Run.PasteMs, Run.KeyMedianMs, Run.KeyMaxMs,
                    Run.DigestRight ? "right" : "WRONG");
        if (MiB == 10)
            std::printf("   key target <= 50 ms: %s", Run.KeyMedianMs <= 50 ? "met" : "NOT MET");
        if (MiB == 100)
            std::printf("   paste target <= 2000 ms: %s", Run.PasteMs <= 2000 ? "met" : "NOT MET");
        std::printf("\n");
    }
    {
        QPlainTextEdit Memo;
        Memo.setFont(TfrmMain::TextFont());
        Memo.resize(337, 105);
        Memo.show();
        const MemoRun Run = MemoWork(&Memo, nullptr, qsizetype(100) << 20, kMemoKeys);
        std::printf("   %-26s %10.1f %10.2f %10.2f\n", "100 MiB, bare QPlainTextEdit", Run.PasteMs,
                    Run.KeyMedianMs, Run.KeyMaxMs);
    }
}

// MemoMemoryGrowth prints what the window's memo holds beyond what a bare QPlainTextEdit holds for
// the same 100 MiB text, each in a fresh process.
void MemoMemoryGrowth()
{
    long Rest[2] = {0, 0}, After[2] = {0, 0};
    bool Measured = true;
    const char *Which[2] = {"bare", "window"};
    for (int I = 0; I < 2; ++I) {
        const auto Output = RunSelf({"--memo-memory", "100", Which[I]});
        Measured =
            Measured && Output && std::sscanf(Output->c_str(), "%ld %ld", &Rest[I], &After[I]) == 2;
    }
    if (!Measured) {
        std::printf("   memo memory: could not be measured\n");
        return;
    }
    const double BareMiB = double(After[0] - Rest[0]) / 1024;
    const double WindowMiB = double(After[1] - Rest[1]) / 1024;
    const double ExtraMiB = WindowMiB - BareMiB;
    std::printf("   100 MiB memo, resident growth: bare %.0f MiB, window %.0f MiB; the window's "
                "extra %.0f MiB   target <= 200 MiB: %s\n",
                BareMiB, WindowMiB, ExtraMiB, ExtraMiB <= 200 ? "met" : "NOT MET");
}

} // namespace

int MemoMemory(const char *MiB, const char *Which)
{
    WindowApplication();
    const qsizetype Length = qsizetype(std::atoll(MiB)) << 20;
    MemoRun Run;
    if (std::string(Which) == "window") {
        TfrmMain Form;
        Form.show();
        Run = MemoWork(Form.txtText, Form.txtTextSHA1Value, Length, kMemoKeys);
    } else {
        QPlainTextEdit Memo;
        Memo.setFont(TfrmMain::TextFont());
        Memo.resize(337, 105);
        Memo.show();
        Run = MemoWork(&Memo, nullptr, Length, kMemoKeys);
    }
    std::printf("%ld %ld\n", Run.RestKiB, Run.AfterKiB);
    return 0;
}

void LongWorkSection(const Options &O)
{
    std::printf("\n8. The window under long and large work (offscreen, wall time)\n");
    WindowApplication();
    StopsAndGaps(O);
    MemoTimes();
    MemoMemoryGrowth();
    ListWindowSection(O);
}

} // namespace bench
