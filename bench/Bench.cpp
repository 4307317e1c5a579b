// kvsha1_bench: how fast the SHA-1 engine is against its peers on this machine, in one run.
//
// Every figure is the median of several runs, and every comparison is printed as a ratio measured
// in the same run, so that a busy machine disturbs both sides alike. Contestants are interleaved
// run by run for the same reason, and times are processor time (of the hashing thread, or of the
// other program), which a shared machine disturbs far less than wall time, except where reading
// overlaps hashing. Sections:
//   1. in memory: each compression variant, the whole engine, and OpenSSL's SHA-1 (EVP);
//   2. the portable variants against coreutils sha1sum hashing a cached file;
//   3. one change of the text panel on a 1 MiB memo text against the engine alone;
//   4. the file digest on a cached file, with and without the collision check, against the
//      engine in memory, openssl dgst and sha1sum (wall time), and its peak memory;
//   5. the file digest on a file dropped from the page cache against the disk, the engine and
//      openssl dgst (wall time);
//   6. Calculate in the real window (offscreen) against the file digest alone (wall time);
//   7. the program's start-up, from exec to the window shown, warm and cold;
//   8. the window under long and large work, offscreen: how long it goes without handling its
//      events while a file is hashed (cached, and read at 30 MB/s), how soon Quit and Esc end the
//      hash, and the memo's paste and keystroke times and memory with large texts (wall time);
//   9. the collision detector alone: the filter's throughput and the cost of a full check;
//  10. (only when asked for with --only 10, it takes minutes) false alarms: pseudo-random data and
//      every readable regular file under /usr through the detector.
//
// Usage: kvsha1_bench [--runs N] [--dir DIR] [--file-mib N] [--only N] [--random-gib N]
//   --runs N        runs per measurement, the median is shown (default 7)
//   --dir DIR       where the scratch files go (default $TMPDIR, else /tmp); deleted at exit
//   --file-mib N    size of the scratch file for the sha1sum comparison (default 256)
//   --only N        run section N alone
//   --random-gib N  pseudo-random data for section 10 (default 64)

#include "app/Application.h"
#include "app/Main.h"
#include "digest/SHA1File.h"
#include "digest/SHAKitbox.h"
#include "digest/internal/CollisionDetect.h"
#include "digest/internal/SHA1Blocks.h"
#include "platform/Platform.h"
#include "util/Kitbox.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <openssl/evp.h>
#include <optional>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using kvsha1::internal::SHA1Variant;
using kvsha1::internal::SHA1Variants;

// Results go here so that the compiler cannot drop a hash whose digest nobody reads.
volatile std::uint32_t g_Sink;

struct Options {
    int Runs = 7;
    std::string Dir;
    std::size_t FileMiB = 256;
    int Only = 0; // the one section to run, 0 for all
    std::size_t RandomGiB = 64;
};

double ThreadCpuSeconds()
{
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

double ProcessCpuSeconds()
{
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// Seconds measures the processor time that Work takes on this thread. The machines this runs on
// are often shared, and wall time would also count the time the thread waits for a core.
template <class Work> double Seconds(Work &&W)
{
    const double T0 = ThreadCpuSeconds();
    W();
    return ThreadCpuSeconds() - T0;
}

// WallSeconds measures the wall time that Work takes: where reading overlaps hashing on another
// thread, or another program runs, processor time would not tell how long a user waits.
template <class Work> double WallSeconds(Work &&W)
{
    const auto T0 = Clock::now();
    W();
    return std::chrono::duration<double>(Clock::now() - T0).count();
}

double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    const std::size_t N = V.size();
    return N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2;
}

// A Contestant does one timed piece of work over Bytes bytes and returns the seconds it took
// (see Seconds), or a negative number when it could not run.
struct Contestant {
    std::string Name;
    double Bytes;
    std::function<double()> Run;
};

// Standings holds every contestant's time in every round of a contest.
struct Standings {
    std::vector<Contestant> Contestants;
    std::vector<std::vector<double>> Times; // [contestant][round]
    bool Ok = true;

    double megabytesPerSecond(std::size_t I) const
    {
        return Contestants[I].Bytes / Median(Times[I]) / 1e6;
    }
    // faster is how many times the throughput of I is that of J, the median over the rounds of
    // the ratio within each round: a slow spell of the machine then hits both sides of a ratio.
    double faster(std::size_t I, std::size_t J) const
    {
        std::vector<double> Ratios;
        for (std::size_t R = 0; R < Times[I].size(); ++R)
            Ratios.push_back(Contestants[I].Bytes / Times[I][R] /
                             (Contestants[J].Bytes / Times[J][R]));
        return Median(Ratios);
    }
};

// Contest runs every contestant once per round, for Runs rounds after one round of warming up
// (caches, page faults, clock frequency). The rounds interleave the contestants so that a
// disturbance hits them all.
Standings Contest(std::vector<Contestant> Contestants, int Runs)
{
    Standings S{std::move(Contestants), {}};
    S.Times.resize(S.Contestants.size());
    for (int R = -1; R < Runs && S.Ok; ++R) {
        for (std::size_t I = 0; I < S.Contestants.size(); ++I) {
            const double T = S.Contestants[I].Run();
            S.Ok = S.Ok && T > 0;
            if (R >= 0)
                S.Times[I].push_back(T);
        }
    }
    return S;
}

void FillPseudoRandom(std::uint8_t *Data, std::size_t Length, std::uint64_t Seed)
{
    std::mt19937_64 Rng(Seed);
    for (std::size_t I = 0; I < Length; I += 8) {
        const std::uint64_t X = Rng();
        std::memcpy(Data + I, &X, std::min<std::size_t>(8, Length - I));
    }
}

// Verdict judges a ratio at the precision of the target and of the printed ratio, two decimals.
const char *Verdict(double Ratio, double Target)
{
    return std::round(Ratio * 100) >= std::round(Target * 100) ? "met" : "NOT MET";
}

// ---- Running other programs ---------------------------------------------------------------

struct CommandResult {
    double WallSeconds;
    double CpuSeconds; // user and system time of the child
    long PeakKiB;      // the child's peak resident set size
};

// RunCommand starts a program found on PATH with its output thrown away, and returns its wall
// and processor time and its peak memory, or nothing when it could not start or failed.
std::optional<CommandResult> RunCommand(const std::vector<std::string> &Arguments)
{
    std::vector<char *> Argv;
    for (const auto &A : Arguments)
        Argv.push_back(const_cast<char *>(A.c_str()));
    Argv.push_back(nullptr);

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t Pid = 0;
    const auto T0 = Clock::now();
    const int Error = posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Error != 0)
        return std::nullopt;
    int Status = 0;
    rusage Usage{};
    if (wait4(Pid, &Status, 0, &Usage) != Pid)
        return std::nullopt;
    const double Elapsed = std::chrono::duration<double>(Clock::now() - T0).count();
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        return std::nullopt;
    const auto ToSeconds = [](const timeval &T) {
        return double(T.tv_sec) + T.tv_usec * 1e-6;
    };
    return CommandResult{Elapsed, ToSeconds(Usage.ru_utime) + ToSeconds(Usage.ru_stime),
                         Usage.ru_maxrss};
}

enum class TimeKind { Processor, Wall };

// CommandRun makes a contestant's work out of running a command: its processor time (user and
// system, see Seconds) or its wall time.
std::function<double()> CommandRun(std::vector<std::string> Arguments, TimeKind Kind)
{
    return [Arguments = std::move(Arguments), Kind] {
        const auto Result = RunCommand(Arguments);
        if (!Result)
            return -1.0;
        return Kind == TimeKind::Wall ? Result->WallSeconds : Result->CpuSeconds;
    };
}

// ScratchFile is a file of pseudo-random bytes that exists for the lifetime of the object. It is
// read once after writing, so that every timed read finds it in the page cache.
class ScratchFile {
public:
    ScratchFile(const std::string &Dir, std::size_t Size) : m_size(Size)
    {
        // A relative folder gets "./" so that no command mistakes the path for an option.
        std::string Pattern = (Dir.starts_with('/') ? Dir : "./" + Dir) + "/kvsha1-bench-XXXXXX";
        const int Fd = mkstemp(Pattern.data());
        if (Fd < 0)
            return;
        m_path = Pattern;
        std::vector<std::uint8_t> Chunk(1 << 20);
        bool Ok = true;
        for (std::size_t Done = 0; Ok && Done < Size; Done += Chunk.size()) {
            const std::size_t N = std::min(Chunk.size(), Size - Done);
            FillPseudoRandom(Chunk.data(), N, Done);
            Ok = write(Fd, Chunk.data(), N) == ssize_t(N);
        }
        Ok = close(Fd) == 0 && Ok;
        if (!Ok) {
            unlink(m_path.c_str());
            m_path.clear();
            return;
        }
        std::ifstream In(m_path, std::ios::binary);
        while (In.read(reinterpret_cast<char *>(Chunk.data()), std::streamsize(Chunk.size())))
            ;
    }
    ~ScratchFile()
    {
        if (!m_path.empty())
            unlink(m_path.c_str());
    }
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    bool ok() const { return !m_path.empty(); }
    const std::string &path() const { return m_path; }
    std::size_t size() const { return m_size; }

private:
    std::string m_path;
    std::size_t m_size;
};

// ---- 1. In memory -------------------------------------------------------------------------

// A buffer that stays in the second-level cache, hashed over and over: the speed of the
// compression itself, as with a file that is read in small pieces.
constexpr std::size_t kBuffer = 256 * 1024;

std::vector<std::uint8_t> MakeBuffer()
{
    std::vector<std::uint8_t> Buffer(kBuffer);
    FillPseudoRandom(Buffer.data(), Buffer.size(), 1);
    return Buffer;
}

// VariantRun makes a contestant's work out of one compression variant hashing Passes times over
// Buffer.
std::function<double()> VariantRun(const std::vector<std::uint8_t> &Buffer,
                                   kvsha1::internal::SHA1BlocksFunction F, int Passes)
{
    return [&Buffer, F, Passes] {
        return Seconds([&] {
            std::uint32_t State[5] = {1, 2, 3, 4, 5};
            for (int P = 0; P < Passes; ++P)
                F(State, Buffer.data(), kBuffer / 64);
            g_Sink = State[0];
        });
    };
}

void MemorySection(const Options &O)
{
    const std::vector<std::uint8_t> Buffer = MakeBuffer();
    constexpr int kPasses = 128; // 32 MiB per run
    const double Bytes = double(kBuffer) * kPasses;

    std::vector<Contestant> Contestants;
    for (const SHA1Variant &V : SHA1Variants())
        if (V.usable())
            Contestants.push_back({V.Name, Bytes, VariantRun(Buffer, V.Function, kPasses)});
    Contestants.push_back(
        {std::string("SHA1Update (") + kvsha1::internal::SHA1ChosenVariant().Name + ")", Bytes,
         [&Buffer] {
             return Seconds([&] {
                 TSHA1Context C;
                 SHA1Init(C);
                 for (int P = 0; P < kPasses; ++P)
                     SHA1Update(C, Buffer.data(), kBuffer);
                 TSHA1Digest D;
                 SHA1Final(C, D);
                 g_Sink = D[0];
             });
         }});
    Contestants.push_back({"OpenSSL EVP SHA-1", Bytes, [&Buffer] {
                               return Seconds([&] {
                                   EVP_MD_CTX *C = EVP_MD_CTX_new();
                                   EVP_DigestInit_ex(C, EVP_sha1(), nullptr);
                                   for (int P = 0; P < kPasses; ++P)
                                       EVP_DigestUpdate(C, Buffer.data(), kBuffer);
                                   unsigned char D[EVP_MAX_MD_SIZE];
                                   EVP_DigestFinal_ex(C, D, nullptr);
                                   EVP_MD_CTX_free(C);
                                   g_Sink = D[0];
                               });
                           }});

    const int Runs = 3 * O.Runs; // short runs, finely interleaved
    const Standings S = Contest(std::move(Contestants), Runs);
    const std::size_t OpenSsl = S.Contestants.size() - 1;
    std::printf("\n1. In memory (256 KiB buffer, %d runs of 32 MiB)\n", Runs);
    std::printf("   %-28s %10s %12s\n", "", "MB/s", "vs OpenSSL");
    for (std::size_t I = 0; I < S.Contestants.size(); ++I) {
        const double Ratio = S.faster(I, OpenSsl);
        std::printf("   %-28s %10.0f %11.2fx", S.Contestants[I].Name.c_str(),
                    S.megabytesPerSecond(I), Ratio);
        if (S.Contestants[I].Name == "ShaNi")
            std::printf("   target >= 1.00x: %s", Verdict(Ratio, 1.00));
        std::printf("\n");
    }
}

// ---- 2. Portable variants against sha1sum ---------------------------------------------------

// Both portable variants hash as many bytes in memory as sha1sum reads from the cached file, in
// the same rounds.
void Sha1sumSection(const Options &O)
{
    std::printf("\n2. Portable engine against coreutils sha1sum on a cached %zu MiB file\n",
                O.FileMiB);
    const ScratchFile File(O.Dir, O.FileMiB << 20);
    if (!File.ok()) {
        std::printf("   cannot write a scratch file in %s; skipped\n", O.Dir.c_str());
        return;
    }
    const std::vector<std::uint8_t> Buffer = MakeBuffer();
    const int Passes = int(File.size() / kBuffer);
    const double Bytes = double(Passes) * kBuffer;

    std::vector<Contestant> Contestants = {
        {"sha1sum", double(File.size()),
         CommandRun({"sha1sum", File.path()}, TimeKind::Processor)}};
    const std::pair<const char *, double> Targets[] = {{"Generic", 1.00}, {"Bmi2", 1.15}};
    for (const auto &[Name, Target] : Targets)
        for (const SHA1Variant &V : SHA1Variants())
            if (V.usable() && Name == std::string(V.Name))
                Contestants.push_back({V.Name, Bytes, VariantRun(Buffer, V.Function, Passes)});

    const Standings S = Contest(std::move(Contestants), O.Runs);
    if (!S.Ok) {
        std::printf("   sha1sum did not run; skipped\n");
        return;
    }
    std::printf("   %-28s %10s %12s\n", "", "MB/s", "vs sha1sum");
    for (std::size_t I = 0; I < S.Contestants.size(); ++I) {
        const double Ratio = S.faster(I, 0);
        std::printf("   %-28s %10.0f %11.2fx", S.Contestants[I].Name.c_str(),
                    S.megabytesPerSecond(I), Ratio);
        for (const auto &[Name, Target] : Targets)
            if (S.Contestants[I].Name == Name)
                std::printf("   target >= %.2fx: %s", Target, Verdict(Ratio, Target));
        std::printf("\n");
    }
}

// ---- 3. One change of the text panel ------------------------------------------------------

// MemoText makes a memo text of Length code units: lines of Swedish-looking words with LF line
// breaks, as the memo widget gives its text.
QString MemoText(qsizetype Length)
{
    static const char16_t *const Words[] = {u"kontrollsumma", u"fil",  u"å",    u"är",  u"över",
                                            u"värde",         u"SHA1", u"text", u"och", u"för"};
    std::mt19937 Rng(3);
    QString Text;
    Text.reserve(Length + 16);
    qsizetype LineStart = 0;
    while (Text.size() < Length) {
        Text += QString::fromUtf16(Words[Rng() % 10]);
        if (Text.size() - LineStart > 70) {
            Text += u'\n';
            LineStart = Text.size();
        } else {
            Text += u' ';
        }
    }
    Text.truncate(Length);
    return Text;
}

void TextPanelSection(const Options &O)
{
    const QString Memo = MemoText(1 << 20);
    const AnsiString Bytes = WideToAnsi(QString(Memo).replace(u'\n', QStringLiteral("\r\n")));
    QString Shown;
    // What the panel does on a change: its text with CR LF line breaks, the ANSI bytes, the check
    // that they give the text back, the digest and its text.
    const auto PanelChange = [&] {
        QString Text = Memo;
        Text.replace(u'\n', QStringLiteral("\r\n"));
        const AnsiString B = WideToAnsi(Text);
        if (AnsiToWide(B) != Text)
            std::abort();
        TSHA1Digest D;
        SHA1String(B, D);
        Shown = AnsiToWide(SHA1DigestToText(D));
    };
    const auto EngineAlone = [&] {
        TSHA1Digest D;
        SHA1Buffer(Bytes.data(), std::uint32_t(Bytes.size()), D);
        g_Sink = D[0];
    };
    const double Length = double(Bytes.size());
    const Standings S = Contest({{"whole change", Length,
                                  [&] {
                                      return Seconds(PanelChange);
                                  }},
                                 {"engine alone", Length,
                                  [&] {
                                      return Seconds(EngineAlone);
                                  }}},
                                3 * O.Runs);
    std::printf("\n3. One text-panel change on a 1 MiB memo text (%zu bytes digested)\n",
                Bytes.size());
    for (std::size_t I = 0; I < 2; ++I)
        std::printf("   %-28s %10.2f ms\n", S.Contestants[I].Name.c_str(),
                    Median(S.Times[I]) * 1e3);
    std::printf("   %-28s %10.2fx the time of the engine alone\n", "the change takes",
                S.faster(1, 0));
}

// ---- 4. File digest -----------------------------------------------------------------------

// QuietWindow takes the reports as the window would, without a window: the file digest then does
// all it does for the GUI (percentages, pauses) and nothing else.
class QuietWindow final : public HashProgressReceiver {
public:
    void PostProgress(int Percent) override { g_Sink = std::uint32_t(Percent); }
    void ProcessPendingMessages() override {}
};

// DigestFile runs SHA1File as the window does, with the collision check when Detect is set.
bool DigestFile(const std::string &Path, bool Detect = true)
{
    QuietWindow Window;
    TSHA1Digest D;
    bool Attacked = false;
    if (!SHA1File(&Window, Path, D, Detect ? &Attacked : nullptr).Succeeded() || Attacked)
        return false;
    g_Sink = D[0];
    return true;
}

// StatusKiB reads a memory figure of this process, such as "VmHWM:", from /proc/self/status.
long StatusKiB(const std::string &Field)
{
    std::ifstream In("/proc/self/status");
    std::string Line;
    while (std::getline(In, Line))
        if (Line.starts_with(Field))
            return std::atol(Line.c_str() + Field.size());
    return -1;
}

// DigestFileMemory runs in a fresh process of this program: it digests Path and prints the
// resident memory at rest just before, and the peak during the digest, in KiB. A fresh process
// finds no memory that earlier sections freed but kept, which would hide what the digest takes.
int DigestFileMemory(const char *Path)
{
    // Writing 5 resets the peak to what is resident now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long Rest = StatusKiB("VmRSS:");
    if (!DigestFile(Path))
        return 1;
    std::printf("%ld %ld\n", Rest, StatusKiB("VmHWM:"));
    return 0;
}

// SpawnForOutput runs Program with Argv and Envp in a fresh process whose descriptor OutputFd
// writes into a pipe (standard output goes to /dev/null unless it is that one), and gives what
// came through the pipe once the process has exited with 0, or nothing. Started gets the
// monotonic time just before the start.
std::optional<std::string> SpawnForOutput(char *Program, char *const Argv[], char *const Envp[],
                                          int OutputFd, timespec *Started = nullptr)
{
    int Pipe[2];
    if (pipe2(Pipe, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], OutputFd);
    if (OutputFd != STDOUT_FILENO)
        posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (Started)
        clock_gettime(CLOCK_MONOTONIC, Started);
    pid_t Pid = 0;
    const int Error = posix_spawn(&Pid, Program, &Actions, nullptr, Argv, Envp);
    posix_spawn_file_actions_destroy(&Actions);
    close(Pipe[1]);
    std::string Output;
    char Chunk[4096];
    for (ssize_t N; Error == 0 && (N = read(Pipe[0], Chunk, sizeof Chunk)) > 0;)
        Output.append(Chunk, std::size_t(N));
    close(Pipe[0]);
    int Status = 0;
    if (Error != 0 || waitpid(Pid, &Status, 0) != Pid || !WIFEXITED(Status) ||
        WEXITSTATUS(Status) != 0)
        return std::nullopt;
    return Output;
}

// RunSelf runs this program again with Arguments, in a fresh process, and gives what it printed,
// or nothing when it failed.
std::optional<std::string> RunSelf(std::vector<std::string> Arguments)
{
    char Self[4096];
    const ssize_t Length = readlink("/proc/self/exe", Self, sizeof Self - 1);
    if (Length <= 0)
        return std::nullopt;
    Self[Length] = '\0';
    std::vector<char *> Argv{Self};
    for (std::string &A : Arguments)
        Argv.push_back(A.data());
    Argv.push_back(nullptr);
    return SpawnForOutput(Self, Argv.data(), environ, STDOUT_FILENO);
}

// MeasureDigestMemory runs DigestFileMemory in a fresh process and reads what it printed.
bool MeasureDigestMemory(const std::string &Path, long &RestKiB, long &PeakKiB)
{
    const auto Output = RunSelf({"--digest-file-memory", Path});
    return Output && std::sscanf(Output->c_str(), "%ld %ld", &RestKiB, &PeakKiB) == 2;
}

// EngineRun makes a contestant's work out of SHA1Update hashing Bytes bytes in memory at its best:
// the same 256 KiB buffer over and over, which stays in the second-level cache. Wall time, to be
// set beside the file digest's.
std::function<double()> EngineRun(const std::vector<std::uint8_t> &Buffer, std::size_t Bytes)
{
    return [&Buffer, Bytes] {
        return WallSeconds([&] {
            TSHA1Context C;
            SHA1Init(C);
            for (std::size_t Done = 0; Done < Bytes; Done += kBuffer)
                SHA1Update(C, Buffer.data(), kBuffer);
            TSHA1Digest D;
            SHA1Final(C, D);
            g_Sink = D[0];
        });
    };
}

// FileDigestRun times SHA1File on Path by the wall clock, with the collision check as the window
// runs it unless Detect is false.
std::function<double()> FileDigestRun(const std::string &Path, bool Detect = true)
{
    return [Path, Detect] {
        bool Ok = true;
        const double T = WallSeconds([&] { Ok = DigestFile(Path, Detect); });
        return Ok ? T : -1.0;
    };
}

// PrintStandings prints each contestant's time and speed and the first one's lead over it, with
// the target against openssl dgst.
void PrintStandings(const Standings &S)
{
    std::printf("   %-28s %10s %10s %14s\n", "", "seconds", "MB/s", "its time/ours");
    for (std::size_t I = 0; I < S.Contestants.size(); ++I) {
        const double Ratio = S.faster(0, I);
        std::printf("   %-28s %10.3f %10.0f %13.2fx", S.Contestants[I].Name.c_str(),
                    Median(S.Times[I]), S.megabytesPerSecond(I), Ratio);
        if (S.Contestants[I].Name.starts_with("openssl"))
            std::printf("   target >= 1.20x: %s", Verdict(Ratio, 1.20));
        std::printf("\n");
    }
}

constexpr std::size_t kLargeFileMiB = 1024;

// Wall time throughout: the file digest overlaps reading with hashing on a second thread, which
// processor time would count twice, and the other programs are timed from start to exit.
void FileSection(const Options &O)
{
    std::printf("\n4. File digest on a cached %zu MiB file, wall time\n", kLargeFileMiB);
    const ScratchFile File(O.Dir, kLargeFileMiB << 20);
    if (!File.ok()) {
        std::printf("   cannot write a scratch file in %s; skipped\n", O.Dir.c_str());
        return;
    }
    const std::vector<std::uint8_t> Buffer = MakeBuffer();
    const double Bytes = double(File.size());
    const Standings S =
        Contest({{"SHA1File, collision check", Bytes, FileDigestRun(File.path())},
                 {"SHA1File, no check", Bytes, FileDigestRun(File.path(), false)},
                 {"SHA1Update in memory", Bytes, EngineRun(Buffer, File.size())},
                 {"openssl dgst -sha1", Bytes,
                  CommandRun({"openssl", "dgst", "-sha1", File.path()}, TimeKind::Wall)},
                 {"sha1sum", Bytes, CommandRun({"sha1sum", File.path()}, TimeKind::Wall)}},
                O.Runs);
    if (!S.Ok) {
        std::printf("   a contestant failed (is openssl installed?); skipped\n");
        return;
    }
    PrintStandings(S);
    // Against the engine the file digest is measured without the check: that ratio is what the
    // reading costs, and the next one what the check costs on top of it.
    const double AgainstEngine = S.faster(1, 2);
    std::printf("   %-28s %10.2fx of the engine's speed   target >= 0.95x: %s\n",
                "SHA1File without the check", AgainstEngine, Verdict(AgainstEngine, 0.95));
    const double Kept = S.faster(0, 1);
    std::printf("   %-28s %10.2fx of the speed without   target >= 0.90x: %s\n",
                "the collision check keeps", Kept, Verdict(Kept, 0.90));

    // Where the processor time goes: this thread digests, the rest of the process is SHA1File's
    // reader. On a machine where each has a core of its own the wall time cannot be below the
    // larger of the two; on a busy one it follows their sum.
    std::printf("   %-28s %10s %10s\n", "processor seconds", "digesting", "reader");
    for (const bool Detect : {true, false}) {
        std::vector<double> Own, Reader;
        for (int R = 0; R < O.Runs; ++R) {
            const double Process0 = ProcessCpuSeconds(), Own0 = ThreadCpuSeconds();
            if (!DigestFile(File.path(), Detect))
                return;
            const double OwnTime = ThreadCpuSeconds() - Own0;
            Own.push_back(OwnTime);
            Reader.push_back(ProcessCpuSeconds() - Process0 - OwnTime);
        }
        std::printf("   %-28s %10.3f %10.3f\n", Detect ? "  with the collision check" : "  without",
                    Median(Own), Median(Reader));
    }

    long Rest = 0, Peak = 0;
    if (!MeasureDigestMemory(File.path(), Rest, Peak) || Rest < 0 || Peak < 0) {
        std::printf("   peak memory: could not be measured\n");
        return;
    }
    const double AboveMiB = double(Peak - Rest) / 1024;
    std::printf("   %-28s %10.1f MiB\n", "resident at rest", double(Rest) / 1024);
    std::printf("   %-28s %10.1f MiB   target <= 16 MiB: %s\n", "SHA1File's peak above that",
                AboveMiB, AboveMiB <= 16 ? "met" : "NOT MET");
}

// ---- 5. File digest on a cold file ----------------------------------------------------------

// DropFromCache writes the file's pages out and asks the system to drop them from the page cache,
// then tells whether it did: whether no more than a few of them are still resident. Only this
// file is dropped, so the other work on the machine keeps its cache.
bool DropFromCache(const std::string &Path)
{
    const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    const off_t Size = lseek(Fd, 0, SEEK_END);
    bool Dropped =
        Size > 0 && fdatasync(Fd) == 0 && posix_fadvise(Fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    if (Dropped) {
        void *const Map = mmap(nullptr, std::size_t(Size), PROT_READ, MAP_SHARED, Fd, 0);
        const std::size_t Page = std::size_t(sysconf(_SC_PAGESIZE));
        std::vector<unsigned char> Resident((std::size_t(Size) + Page - 1) / Page);
        Dropped = Map != MAP_FAILED && mincore(Map, std::size_t(Size), Resident.data()) == 0 &&
                  std::count_if(Resident.begin(), Resident.end(), [](unsigned char R) {
                      return R & 1;
                  }) <= std::ptrdiff_t(Resident.size() / 100);
        if (Map != MAP_FAILED)
            munmap(Map, std::size_t(Size));
    }
    close(Fd);
    return Dropped;
}

// ColdRun runs Work on the file just dropped from the page cache; the drop is not timed.
std::function<double()> ColdRun(const std::string &Path, std::function<double()> Work)
{
    return [Path, Work = std::move(Work)] {
        if (!DropFromCache(Path))
            return -1.0;
        return Work();
    };
}

// ReadRun reads the file from start to end in blocks of BlockSize bytes: through the page cache in
// 4 MiB blocks, as dd bs=4M does, or in 1 MiB blocks past it (O_DIRECT), as dd iflag=direct does.
// The faster of the two is how fast the device delivers the file.
std::function<double()> ReadRun(const std::string &Path, std::size_t BlockSize, bool PastCache)
{
    return [Path, BlockSize, PastCache] {
        const std::unique_ptr<std::uint8_t, decltype(&std::free)> Block(
            static_cast<std::uint8_t *>(std::aligned_alloc(4096, BlockSize)), &std::free);
        bool Ok = Block != nullptr;
        const double T = WallSeconds([&] {
            const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | (PastCache ? O_DIRECT : 0));
            Ok = Ok && Fd >= 0;
            ssize_t N = 0;
            while (Ok && (N = read(Fd, Block.get(), BlockSize)) > 0)
                g_Sink = Block.get()[0];
            Ok = Ok && N == 0;
            if (Fd >= 0)
                close(Fd);
        });
        return Ok ? T : -1.0;
    };
}

void ColdSection(const Options &O)
{
    std::printf("\n5. File digest on a %zu MiB file dropped from the page cache, wall time\n",
                kLargeFileMiB);
    const ScratchFile File(O.Dir, kLargeFileMiB << 20);
    if (!File.ok()) {
        std::printf("   cannot write a scratch file in %s; skipped\n", O.Dir.c_str());
        return;
    }
    if (!DropFromCache(File.path())) {
        std::printf("   the system keeps the file in its cache here; skipped\n");
        return;
    }
    const std::vector<std::uint8_t> Buffer = MakeBuffer();
    const double Bytes = double(File.size());
    const std::string &P = File.path();
    // As in the cached section, the targets are the digest's own, without the check, which
    // follows it.
    const Standings S = Contest(
        {{"SHA1File, no check", Bytes, ColdRun(P, FileDigestRun(P, false))},
         {"SHA1File, collision check", Bytes, ColdRun(P, FileDigestRun(P))},
         {"read, 4 MiB blocks", Bytes, ColdRun(P, ReadRun(P, std::size_t(4) << 20, false))},
         {"read past the cache, 1 MiB", Bytes, ColdRun(P, ReadRun(P, std::size_t(1) << 20, true))},
         {"SHA1Update in memory", Bytes, EngineRun(Buffer, File.size())},
         {"openssl dgst -sha1", Bytes,
          ColdRun(P, CommandRun({"openssl", "dgst", "-sha1", P}, TimeKind::Wall))}},
        O.Runs);
    if (!S.Ok) {
        std::printf("   a contestant failed (is openssl installed? O_DIRECT allowed in %s?); "
                    "skipped\n",
                    O.Dir.c_str());
        return;
    }
    PrintStandings(S);
    // The limit is the slower of the disk (the faster of its two reads) and the engine, round by
    // round.
    std::vector<double> Ratios;
    for (std::size_t R = 0; R < S.Times[0].size(); ++R)
        Ratios.push_back(std::max(std::min(S.Times[2][R], S.Times[3][R]), S.Times[4][R]) /
                         S.Times[0][R]);
    const double Ratio = Median(Ratios);
    std::printf("   %-28s %10s %10s %13.2fx   target >= 0.95x: %s\n", "slower of disk and engine",
                "", "", Ratio, Verdict(Ratio, 0.95));
    const double Kept = S.faster(1, 0);
    std::printf("   %-28s %10.2fx of the speed without\n", "the collision check keeps", Kept);
}

// ---- 6. Calculate in the window -----------------------------------------------------------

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
}

// ---- 7. Start-up --------------------------------------------------------------------------

// One start of the program: nanoseconds from the exec to each stage, as the probe saw them.
struct StartTimes {
    double Loaded = 0; // the libraries loaded and set up, just before main
    double Ready = 0;  // the application object made
    double Shown = 0;  // the window's first painting done
};

// StartProgram runs the program once with the probe preloaded (see StartupProbe.cpp) and reads
// what the probe wrote; Files gets the files the process had mapped, for a cold start to drop.
std::optional<StartTimes> StartProgram(std::vector<std::string> *Files)
{
    std::vector<std::string> Environment;
    for (char **E = environ; *E; ++E)
        if (!std::string(*E).starts_with("QT_QPA_PLATFORM=") &&
            !std::string(*E).starts_with("LD_PRELOAD="))
            Environment.push_back(*E);
    Environment.push_back("QT_QPA_PLATFORM=offscreen");
    Environment.push_back(std::string("LD_PRELOAD=") + KVSHA1_STARTUP_PROBE);
    Environment.push_back("KVSHA1_STARTUP_PROBE_FD=3");
    std::vector<char *> Envp;
    for (auto &E : Environment)
        Envp.push_back(E.data());
    Envp.push_back(nullptr);

    char Program[] = KVSHA1_PROGRAM;
    char *Argv[] = {Program, nullptr};
    timespec Start{};
    const auto Output = SpawnForOutput(Program, Argv, Envp.data(), 3, &Start);
    if (!Output)
        return std::nullopt;
    std::istringstream In(*Output);
    long long Loaded = 0, Ready = 0, Shown = 0;
    if (!(In >> Loaded >> Ready >> Shown))
        return std::nullopt;
    const double Exec = double(Start.tv_sec) * 1e9 + double(Start.tv_nsec);
    if (Files) {
        Files->clear();
        for (std::string Line; std::getline(In, Line);)
            if (!Line.empty())
                Files->push_back(Line);
    }
    return StartTimes{double(Loaded) - Exec, double(Ready) - Exec, double(Shown) - Exec};
}

void StartupSection(const Options &O)
{
    std::printf("\n7. Start-up of kvsha1 (offscreen), from exec to the window shown\n");
    std::vector<std::string> Files;
    if (!StartProgram(&Files)) {
        std::printf("   the program did not start with the probe; skipped\n");
        return;
    }
    // A cold start finds none of the program's files cached, as after a reboot; only files that
    // no other process has mapped leave the cache (libc stays, say).
    const auto DropAll = [&Files] {
        for (const std::string &F : Files)
            if (const int Fd = open(F.c_str(), O_RDONLY | O_CLOEXEC); Fd >= 0) {
                posix_fadvise(Fd, 0, 0, POSIX_FADV_DONTNEED);
                close(Fd);
            }
    };
    std::vector<StartTimes> Warm, Cold;
    bool Ok = true;
    for (int R = 0; R < O.Runs && Ok; ++R) {
        const auto W = StartProgram(nullptr);
        DropAll();
        const auto C = StartProgram(nullptr);
        Ok = W && C;
        if (Ok) {
            Warm.push_back(*W);
            Cold.push_back(*C);
        }
    }
    if (!Ok) {
        std::printf("   a start failed; skipped\n");
        return;
    }
    std::printf("   %-28s %10s %10s\n", "milliseconds", "warm", "cold");
    const auto Row = [&](const char *Name, double StartTimes::*To, double StartTimes::*From) {
        const auto Stage = [&](const std::vector<StartTimes> &Runs) {
            std::vector<double> V;
            for (const StartTimes &T : Runs)
                V.push_back((T.*To - (From ? T.*From : 0)) / 1e6);
            return Median(V);
        };
        std::printf("   %-28s %10.1f %10.1f\n", Name, Stage(Warm), Stage(Cold));
    };
    Row("libraries loaded", &StartTimes::Loaded, nullptr);
    Row("+ application object", &StartTimes::Ready, &StartTimes::Loaded);
    Row("+ window made and shown", &StartTimes::Shown, &StartTimes::Ready);
    Row("exec to window shown", &StartTimes::Shown, nullptr);
    std::vector<double> Share, WarmTotal;
    for (const StartTimes &T : Warm) {
        Share.push_back((T.Shown - T.Ready) / T.Shown);
        WarmTotal.push_back(T.Shown / 1e6);
    }
    std::printf("   %-28s %9.0f %%   warm target < 150 ms: %s\n", "program's own share (warm)",
                Median(Share) * 100, Median(WarmTotal) < 150 ? "met" : "NOT MET");
}

// ---- 8. The window under long and large work --------------------------------------------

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

// MemoMemory runs in a fresh process of this program, so that no memory freed earlier hides what
// the memo takes: it pastes MiB mebibytes into the window's memo, or a bare QPlainTextEdit of the
// same size and font, types, and prints the resident memory before and after in KiB.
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
        g_SHA1FileReadDelay = [](std::size_t Bytes) {
            std::this_thread::sleep_for(std::chrono::duration<double>(double(Bytes) / 30e6));
        };
        PrintHashRun("read at 30 MB/s, Esc after 4 s",
                     HashThroughWindow(Form, Path, StopKey::Escape, std::chrono::seconds(4)),
                     StopKey::Escape);
        PrintHashRun("read at 30 MB/s, Quit after 4 s",
                     HashThroughWindow(Form, Path, StopKey::Quit, std::chrono::seconds(4)),
                     StopKey::Quit);
        g_SHA1FileReadDelay = nullptr;
        unlink(Path.c_str());
    }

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

    // Memory: what the window's memo holds beyond what a bare QPlainTextEdit holds for the same
    // text, each in a fresh process.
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

// ---- 9. The collision detector alone ----------------------------------------------------------

using kvsha1::internal::CollisionCandidate;
using kvsha1::internal::CollisionCheckJob;

// JobsOf compresses Blocks blocks of Data from Chain and makes the full checks of those that pass
// the filter, as the file digest does.
void AddJobs(std::uint32_t Chain[5], const std::uint8_t *Data, std::size_t Blocks,
             std::vector<CollisionCandidate> &Candidates, std::vector<CollisionCheckJob> &Jobs)
{
    Candidates.clear();
    kvsha1::internal::FindCollisionCandidates(Data, Blocks, Candidates);
    std::size_t Done = 0;
    for (const CollisionCandidate &C : Candidates) {
        kvsha1::internal::SHA1Blocks(Chain, Data + 64 * Done, C.Block - Done);
        CollisionCheckJob &Job = Jobs.emplace_back();
        std::memcpy(Job.ChainIn, Chain, sizeof Job.ChainIn);
        kvsha1::internal::SHA1Blocks(Chain, Data + 64 * C.Block, 1);
        std::memcpy(Job.ChainOut, Chain, sizeof Job.ChainOut);
        Job.Vectors = C.Vectors;
        std::memcpy(Job.Block, Data + 64 * C.Block, 64);
        Done = C.Block + 1;
    }
    kvsha1::internal::SHA1Blocks(Chain, Data + 64 * Done, Blocks - Done);
}

void DetectorSection(const Options &O)
{
    const std::vector<std::uint8_t> Buffer = MakeBuffer();
    constexpr int kPasses = 64; // 16 MiB per run
    constexpr std::size_t kBlocks = kBuffer / 64;
    const double Bytes = double(kBuffer) * kPasses;
    std::vector<std::uint32_t> Masks(kBlocks);

    std::vector<Contestant> Contestants;
    for (const auto &V : kvsha1::internal::CollisionWidths())
        if (V.usable())
            Contestants.push_back(
                {std::string("filter ") + V.Name, Bytes, [&, F = V.FilterBatches] {
                     return Seconds([&] {
                         for (int P = 0; P < kPasses; ++P)
                             F(Buffer.data(), kBlocks, Masks.data());
                         g_Sink = Masks[0];
                     });
                 }});

    // The checks of the buffer's candidates, over and over: their number stands in for bytes.
    std::uint32_t Chain[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    std::vector<CollisionCandidate> Candidates;
    std::vector<CollisionCheckJob> Jobs;
    AddJobs(Chain, Buffer.data(), kBlocks, Candidates, Jobs);
    std::size_t Checks = 0;
    for (const CollisionCheckJob &Job : Jobs)
        Checks += std::size_t(std::popcount(Job.Vectors));
    constexpr int kCheckPasses = 16;
    const std::size_t FirstCheck = Contestants.size();
    for (const auto &V : kvsha1::internal::CollisionWidths())
        if (V.usable())
            Contestants.push_back({std::string("full checks, ") + V.Name + " batches",
                                   double(Checks) * kCheckPasses, [&, F = V.CheckJobs] {
                                       return Seconds([&] {
                                           for (int P = 0; P < kCheckPasses; ++P)
                                               g_Sink = F(Jobs.data(), Jobs.size());
                                       });
                                   }});
    Contestants.push_back({"full checks, one by one", double(Checks) * kCheckPasses, [&] {
                               return Seconds([&] {
                                   std::uint32_t W[80];
                                   for (int P = 0; P < kCheckPasses; ++P)
                                       for (const CollisionCheckJob &Job : Jobs) {
                                           kvsha1::internal::ExpandBlock(Job.Block, W);
                                           g_Sink = kvsha1::internal::IsCollisionBlock(
                                               Job.ChainIn, W, Job.Vectors);
                                       }
                               });
                           }});

    const int Runs = 3 * O.Runs;
    const Standings S = Contest(std::move(Contestants), Runs);
    std::printf("\n9. The collision detector alone (256 KiB buffer, %d runs)\n", Runs);
    std::printf("   %zu of %zu random blocks pass the filter (1 in %.1f), for %zu vectors\n",
                Jobs.size(), kBlocks, double(kBlocks) / double(Jobs.size()), Checks);
    for (std::size_t I = 0; I < FirstCheck; ++I)
        std::printf("   %-34s %10.0f MB/s\n", S.Contestants[I].Name.c_str(),
                    S.megabytesPerSecond(I));
    for (std::size_t I = FirstCheck; I < S.Contestants.size(); ++I) {
        const double PerCheck = Median(S.Times[I]) / S.Contestants[I].Bytes;
        std::printf("   %-34s %10.0f ns per check, %5.1f ns per block of data\n",
                    S.Contestants[I].Name.c_str(), PerCheck * 1e9,
                    PerCheck * 1e9 * double(Checks) / double(kBlocks));
    }
}

// ---- 10. False alarms
// ----------------------------------------------------------------------------

// DetectorCount runs messages through the detector as the file digest does, from the initial
// chaining value, and counts blocks: all, those that passed the filter, those found to close a
// collision. Each message is fed in runs of whole blocks, and ended with its last bytes, which
// get the padding.
class DetectorCount {
public:
    std::uint64_t Blocks = 0, Passed = 0, Flagged = 0;

    void begin()
    {
        const std::uint32_t Initial[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u,
                                          0xC3D2E1F0u};
        std::memcpy(m_Chain, Initial, sizeof m_Chain);
        m_Length = 0;
    }
    void feed(const std::uint8_t *Data, std::size_t WholeBlocks)
    {
        m_Jobs.clear();
        AddJobs(m_Chain, Data, WholeBlocks, m_Candidates, m_Jobs);
        count(WholeBlocks);
        m_Length += 64 * std::uint64_t(WholeBlocks);
    }
    void end(const std::uint8_t *Rest, std::size_t Length)
    {
        std::uint8_t Tail[128] = {};
        if (Length != 0)
            std::memcpy(Tail, Rest, Length);
        Tail[Length] = 0x80;
        const std::size_t TailBlocks = Length < 56 ? 1 : 2;
        const std::uint64_t Bits = (m_Length + Length) * 8;
        for (int I = 0; I < 8; ++I)
            Tail[64 * TailBlocks - 1 - std::size_t(I)] = std::uint8_t(Bits >> (8 * I));
        m_Jobs.clear();
        AddJobs(m_Chain, Tail, TailBlocks, m_Candidates, m_Jobs);
        count(TailBlocks);
    }

private:
    void count(std::size_t NewBlocks)
    {
        Blocks += NewBlocks;
        Passed += m_Jobs.size();
        if (kvsha1::internal::CheckCollisionJobs(m_Jobs))
            for (const CollisionCheckJob &Job : m_Jobs)
                Flagged += kvsha1::internal::CheckCollisionJobs({&Job, 1});
    }

    std::uint32_t m_Chain[5];
    std::uint64_t m_Length = 0;
    std::vector<CollisionCandidate> m_Candidates;
    std::vector<CollisionCheckJob> m_Jobs;
};

// Xoshiro256 is xoshiro256**: fast, and good enough that its output looks like any other random
// data to the filter.
class Xoshiro256 {
public:
    explicit Xoshiro256(std::uint64_t Seed)
    {
        for (auto &Word : m_State) // seeded through splitmix64
        {
            Seed += 0x9E3779B97F4A7C15u;
            std::uint64_t Z = Seed;
            Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9u;
            Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBu;
            Word = Z ^ (Z >> 31);
        }
    }
    std::uint64_t operator()()
    {
        const std::uint64_t Result = std::rotl(m_State[1] * 5, 7) * 9;
        const std::uint64_t T = m_State[1] << 17;
        m_State[2] ^= m_State[0];
        m_State[3] ^= m_State[1];
        m_State[1] ^= m_State[2];
        m_State[0] ^= m_State[3];
        m_State[2] ^= T;
        m_State[3] = std::rotl(m_State[3], 45);
        return Result;
    }

private:
    std::uint64_t m_State[4];
};

void PrintCount(const char *What, const DetectorCount &C, double Seconds)
{
    std::printf(
        "   %-30s %14llu blocks %12llu passed the filter (1 in %.1f) %4llu flagged   "
        "%.0f s   target 0 flagged: %s\n",
        What, static_cast<unsigned long long>(C.Blocks), static_cast<unsigned long long>(C.Passed),
        C.Passed ? double(C.Blocks) / double(C.Passed) : 0.0,
        static_cast<unsigned long long>(C.Flagged), Seconds, C.Flagged == 0 ? "met" : "NOT MET");
}

void FalseAlarmSection(const Options &O)
{
    std::printf("\n10. False alarms: %zu GiB of pseudo-random data and the files under /usr\n",
                O.RandomGiB);
    std::fflush(stdout);
    {
        const auto T0 = Clock::now();
        DetectorCount Count;
        Count.begin();
        Xoshiro256 Rng(16);
        std::vector<std::uint8_t> Chunk(1 << 20);
        for (std::size_t Done = 0; Done < (O.RandomGiB << 10); ++Done) {
            for (std::size_t I = 0; I < Chunk.size(); I += 8) {
                const std::uint64_t X = Rng();
                std::memcpy(Chunk.data() + I, &X, 8);
            }
            Count.feed(Chunk.data(), Chunk.size() / 64);
        }
        Count.end(nullptr, 0);
        PrintCount("pseudo-random (xoshiro256**)", Count,
                   std::chrono::duration<double>(Clock::now() - T0).count());
        std::fflush(stdout);
    }

    // Every regular file that this user may read, symbolic links not followed, each a message of
    // its own as the program would digest it.
    const auto T0 = Clock::now();
    DetectorCount Count;
    std::uint64_t Files = 0, Skipped = 0;
    std::vector<std::uint8_t> Chunk(1 << 20);
    namespace fs = std::filesystem;
    std::error_code Error;
    for (fs::recursive_directory_iterator
             It("/usr", fs::directory_options::skip_permission_denied, Error),
         End;
         !Error && It != End; It.increment(Error)) {
        if (!It->is_regular_file(Error) || It->is_symlink(Error))
            continue;
        const int Fd = open(It->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (Fd < 0) {
            ++Skipped;
            continue;
        }
        Count.begin();
        std::size_t Held = 0; // bytes in Chunk not yet fed
        bool Ok = true;
        for (;;) {
            const ssize_t N = read(Fd, Chunk.data() + Held, Chunk.size() - Held);
            if (N < 0) {
                Ok = false;
                break;
            }
            if (N == 0)
                break;
            Held += std::size_t(N);
            if (Held == Chunk.size()) {
                Count.feed(Chunk.data(), Held / 64);
                Held = 0;
            }
        }
        close(Fd);
        if (!Ok) {
            ++Skipped;
            continue;
        }
        Count.feed(Chunk.data(), Held / 64);
        Count.end(Chunk.data() + Held / 64 * 64, Held % 64);
        ++Files;
    }
    char What[64];
    std::snprintf(What, sizeof What, "/usr, %llu files", static_cast<unsigned long long>(Files));
    PrintCount(What, Count, std::chrono::duration<double>(Clock::now() - T0).count());
    if (Skipped != 0)
        std::printf("   (%llu files under /usr could not be read)\n",
                    static_cast<unsigned long long>(Skipped));
}

// ---- Start --------------------------------------------------------------------------------

std::string CpuModel()
{
    std::ifstream In("/proc/cpuinfo");
    std::string Line, Model = "unknown CPU", Flags;
    while (std::getline(In, Line)) {
        if (Line.rfind("model name", 0) == 0 && Model == "unknown CPU")
            Model = Line.substr(Line.find(':') + 2);
        if (Line.rfind("flags", 0) == 0 && Flags.empty())
            Flags = Line + " ";
    }
    for (const char *F : {"sha_ni", "bmi2"})
        if (Flags.find(std::string(" ") + F + " ") != std::string::npos)
            Model += std::string(", ") + F;
    return Model;
}

bool ParseOptions(int Argc, char **Argv, Options &O)
{
    const char *Tmp = std::getenv("TMPDIR");
    O.Dir = Tmp && *Tmp ? Tmp : "/tmp";
    for (int I = 1; I < Argc; ++I) {
        const std::string A = Argv[I];
        const bool HasValue = I + 1 < Argc;
        if (A == "--runs" && HasValue)
            O.Runs = std::max(1, std::atoi(Argv[++I]));
        else if (A == "--dir" && HasValue)
            O.Dir = Argv[++I];
        else if (A == "--file-mib" && HasValue)
            O.FileMiB = std::size_t(std::max(1, std::atoi(Argv[++I])));
        else if (A == "--only" && HasValue)
            O.Only = std::atoi(Argv[++I]);
        else if (A == "--random-gib" && HasValue)
            O.RandomGiB = std::size_t(std::max(1, std::atoi(Argv[++I])));
        else
            return false;
    }
    return true;
}

} // namespace

int main(int Argc, char **Argv)
{
    // How the file section runs this program again to see the digest's peak memory.
    if (Argc == 3 && Argv[1] == std::string("--digest-file-memory"))
        return DigestFileMemory(Argv[2]);
    if (Argc == 4 && Argv[1] == std::string("--memo-memory"))
        return MemoMemory(Argv[2], Argv[3]);

    // Each line as it comes, also into a file or a pipe: some sections run for minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options O;
    if (!ParseOptions(Argc, Argv, O)) {
        std::fprintf(
            stderr, "usage: %s [--runs N] [--dir DIR] [--file-mib N] [--only N] [--random-gib N]\n",
            Argv[0]);
        return 2;
    }
    std::printf("kvsha1_bench: %s; medians of %d runs\n", CpuModel().c_str(), O.Runs);
    std::printf("variants:");
    for (const SHA1Variant &V : SHA1Variants())
        std::printf(" %s (%s)", V.Name,
                    !V.Function  ? "not built"
                    : V.CpuHasIt ? "yes"
                                 : "CPU lacks it");
    std::printf("; SHA1Update uses %s\n", kvsha1::internal::SHA1ChosenVariant().Name);

    // The last section takes many minutes, so it runs only when asked for by number.
    void (*const Sections[])(const Options &) = {
        MemorySection, Sha1sumSection, TextPanelSection, FileSection,     ColdSection,
        WindowSection, StartupSection, LongWorkSection,  DetectorSection, FalseAlarmSection};
    constexpr int kCount = int(std::size(Sections));
    for (int I = 0; I < kCount; ++I)
        if (O.Only == I + 1 || (O.Only == 0 && I + 1 < kCount))
            Sections[I](O);
    return 0;
}
