// Section 6 of the benchmark: Calculate in the real window, from the click to the report box, on
// Qt's offscreen platform against the file digest alone; then the program started on a file as a
// user starts it, under a real X server (an Xvfb of the section's own), from the exec to the
// report box less the same for an empty file, against the engine in memory and openssl dgst (wall
// time throughout).

#include "bench/Sections.h"
#include "gui/Application.h"
#include "mainwindow/Main.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace bench {

namespace {

// ReportBoxWatch notes when the first message box is shown and closes it, as a user's OK would.
class ReportBoxWatch final : public QObject {
public:
    explicit ReportBoxWatch(Clock::time_point &Shown) : m_Shown(Shown) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::Show)
            if (auto *Box = qobject_cast<QMessageBox *>(Watched)) {
                m_Shown = Clock::now();
                QTimer::singleShot(0, Box, [Box] { Box->done(QMessageBox::Ok); });
            }
        return false;
    }

private:
    Clock::time_point &m_Shown;
};

// XServer is an Xvfb of the section's own for as long as it lives, on a display that no server
// had, which only clients with its cookie may use (as xvfb-run sets one up). ok() is false when
// Xvfb or xauth is missing or the server did not come up.
class XServer {
public:
    XServer()
    {
        char Dir[] = "/tmp/kvsha1-bench-x-XXXXXX";
        if (!mkdtemp(Dir))
            return;
        m_dir = Dir;
        const std::string Auth = m_dir + "/Xauthority";
        // Made here, readable by this user alone, so that xauth has a file to add to.
        const int AuthFd = open(Auth.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (AuthFd < 0)
            return;
        close(AuthFd);
        unsigned char Random[16];
        if (getrandom(Random, sizeof Random, 0) != ssize_t(sizeof Random))
            return;
        std::string Cookie;
        for (const unsigned char Byte : Random) {
            char Hex[3];
            std::snprintf(Hex, sizeof Hex, "%02x", Byte);
            Cookie += Hex;
        }
        // A display whose socket and lock are both absent; another program may still take it
        // first, when the server fails and the next number is tried.
        for (int Display = 90, Tries = 0; Display < 200 && Tries < 5; ++Display) {
            const std::string N = std::to_string(Display);
            struct stat Info;
            if (stat(("/tmp/.X11-unix/X" + N).c_str(), &Info) == 0 ||
                stat(("/tmp/.X" + N + "-lock").c_str(), &Info) == 0)
                continue;
            ++Tries;
            if (!RunCommand({"xauth", "-q", "-f", Auth, "add", ":" + N, ".", Cookie}))
                return;
            if (start(N, Auth)) {
                m_settings = {"DISPLAY=:" + N, "XAUTHORITY=" + Auth};
                return;
            }
        }
    }
    ~XServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (!m_dir.empty()) {
            unlink((m_dir + "/Xauthority").c_str());
            rmdir(m_dir.c_str());
        }
    }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    bool ok() const { return !m_settings.empty(); }
    // The environment that makes a client use this server.
    const std::vector<std::string> &settings() const { return m_settings; }
    // The processor seconds the server has used so far (it runs on one thread).
    double processorSeconds() const
    {
        std::ifstream In("/proc/" + std::to_string(m_pid) + "/schedstat");
        double Nanoseconds = 0;
        In >> Nanoseconds;
        return Nanoseconds / 1e9;
    }

private:
    // start runs Xvfb on display N and waits until it says that it is ready, by writing the
    // display's number to the descriptor that -displayfd names.
    bool start(const std::string &N, const std::string &Auth)
    {
        int Pipe[2];
        if (pipe2(Pipe, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 3);
        posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> Arguments = {"Xvfb",         ":" + N,      "-screen", "0",
                                              "1280x1024x24", "-nolisten",  "tcp",     "-auth",
                                              Auth,           "-displayfd", "3"};
        std::vector<char *> Argv;
        for (std::string &A : Arguments)
            Argv.push_back(A.data());
        Argv.push_back(nullptr);
        pid_t Pid = 0;
        const int Error = posix_spawnp(&Pid, "Xvfb", &Actions, nullptr, Argv.data(), environ);
        posix_spawn_file_actions_destroy(&Actions);
        close(Pipe[1]);
        std::string Said;
        pollfd Wait{Pipe[0], POLLIN, 0};
        char Chunk[16];
        for (ssize_t Got; Error == 0 && Said.find('\n') == std::string::npos &&
                          poll(&Wait, 1, 20000) == 1 &&
                          (Got = read(Pipe[0], Chunk, sizeof Chunk)) > 0;)
            Said.append(Chunk, std::size_t(Got));
        close(Pipe[0]);
        if (Error != 0)
            return false;
        if (Said != N + "\n") {
            kill(Pid, SIGTERM);
            waitpid(Pid, nullptr, 0);
            return false;
        }
        m_pid = Pid;
        return true;
    }

    pid_t m_pid = -1;
    std::string m_dir;
    std::vector<std::string> m_settings;
};

// StartOnFile times the program started on the file Path as a user starts it, from the exec to the
// report box, with Settings in its environment; the same for an empty file goes first and is
// taken off. Nothing when a start failed.
std::optional<double> StartOnFile(const std::string &Path, const std::string &Empty,
                                  const std::vector<std::string> &Settings)
{
    const auto Bare = StartWithProbe({Empty}, Settings, ProbeStage::FirstBox);
    const auto Full = StartWithProbe({Path}, Settings, ProbeStage::FirstBox);
    if (!Bare || !Full)
        return std::nullopt;
    return (Full->Reached - Bare->Reached) / 1e9;
}

// UnderXServer starts the program on File under an Xvfb of its own and on the offscreen platform,
// against the file digest alone, the engine in memory and openssl dgst.
void UnderXServer(const Options &O, const ScratchFile &File)
{
    std::printf(
        "   kvsha1 FILE under an X server (Xvfb), from the exec to the report box, less the "
        "same for an empty file\n");
    const XServer Server;
    const ScratchFile Empty(O.Dir, 0);
    if (!Server.ok() || !Empty.ok()) {
        std::printf("   no Xvfb of its own (are Xvfb and xauth installed? scripts/install-deps); "
                    "skipped\n");
        return;
    }
    std::vector<std::string> UnderX = Server.settings(), Offscreen = {"QT_QPA_PLATFORM=offscreen"};
    UnderX.push_back("QT_QPA_PLATFORM=xcb");
    const std::vector<std::uint8_t> Buffer = MakeBuffer();
    const double Bytes = double(File.size());
    std::vector<double> ServerSeconds;
    const auto Start = [&](const std::vector<std::string> &Settings, bool CountServer) {
        return [&, Settings, CountServer] {
            const double Server0 = Server.processorSeconds();
            const auto T = StartOnFile(File.path(), Empty.path(), Settings);
            if (CountServer)
                ServerSeconds.push_back(Server.processorSeconds() - Server0);
            return T ? *T : -1.0;
        };
    };
    const Standings S =
        Contest({{"kvsha1 FILE, Xvfb", Bytes, Start(UnderX, true)},
                 {"kvsha1 FILE, offscreen", Bytes, Start(Offscreen, false)},
                 {"SHA1File alone", Bytes, FileDigestRun(File.path())},
                 {"SHA1Update in memory", Bytes, EngineRun(Buffer, File.size())},
                 {"openssl dgst -sha1", Bytes,
                  CommandRun({"openssl", "dgst", "-sha1", File.path()}, TimeKind::Wall)}},
                O.Runs);
    if (!S.Ok) {
        std::printf("   a start showed no report box, or openssl failed; skipped\n");
        return;
    }
    PrintStandings(S, 1.25);
    const double AgainstEngine = S.faster(3, 0);
    std::printf("   %-28s %10.3fx the time of the engine in memory   target <= 1.15x: %s\n",
                "under X the window takes", AgainstEngine,
                std::round(AgainstEngine * 100) <= 115 ? "met" : "NOT MET");
    std::printf("   %-28s %10.3fx the time offscreen\n", "under X the window takes",
                S.faster(1, 0));
    std::printf("   %-28s %10.3f s per start on the file, the empty one's included\n",
                "Xvfb's processor time", Median(ServerSeconds));
}

} // namespace

// The time from the click on Calculate to the report box, in the real window on the offscreen
// platform, against the file digest alone with a receiver that does nothing.
void WindowSection(const Options &O)
{
    std::printf("\n6. Calculate in the window (offscreen) on a cached %zu MiB file, wall time\n",
                kLargeFileMiB);
    const ScratchFile File(O.Dir, kLargeFileMiB << 20);
    if (!File.ok()) {
        std::printf("   cannot write a scratch file in %s; skipped\n", O.Dir.c_str());
        return;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int Argc = 1;
    static char Name[] = "kvsha1_bench";
    static char *Argv[] = {Name, nullptr};
    TApplication Application(Argc, Argv);
    TfrmMain Form;
    Form.show();
    QApplication::processEvents();
    Form.txtFileName->setText(QString::fromStdString(File.path()));

    Clock::time_point Shown;
    ReportBoxWatch Watch(Shown);
    Application.installEventFilter(&Watch);
    const double Bytes = double(File.size());
    const Standings S = Contest({{"click to report box", Bytes,
                                  [&] {
                                      Shown = {};
                                      const auto T0 = Clock::now();
                                      Form.btnCalculate->click();
                                      if (Shown == Clock::time_point{})
                                          return -1.0;
                                      return std::chrono::duration<double>(Shown - T0).count();
                                  }},
                                 {"SHA1File alone", Bytes, FileDigestRun(File.path())}},
                                O.Runs);
    Application.removeEventFilter(&Watch);
    if (!S.Ok) {
        std::printf("   Calculate showed no report box; skipped\n");
        return;
    }
    std::printf("   %-28s %10s %10s\n", "", "seconds", "MB/s");
    for (std::size_t I = 0; I < S.Contestants.size(); ++I)
        std::printf("   %-28s %10.3f %10.0f\n", S.Contestants[I].Name.c_str(), Median(S.Times[I]),
                    S.megabytesPerSecond(I));
    const double Ratio = S.faster(1, 0);
    std::printf("   %-28s %10.3fx the time of SHA1File alone   target <= 1.03x: %s\n",
                "the window takes", Ratio, std::round(Ratio * 100) <= 103 ? "met" : "NOT MET");

    UnderXServer(O, File);
}

} // namespace bench
