// kvsha1_bench: how fast the SHA-1 engine is against its peers on this machine, in one run.
//
// Every figure is the median of several runs, and every comparison is printed as a ratio measured
// in the same run, so that a busy machine disturbs both sides alike. Contestants are interleaved
// run by run for the same reason, and times are processor time (of the hashing thread, or of the
// other program), which a shared machine disturbs far less than wall time. Sections:
//   1. in memory: each compression variant, the whole engine, and OpenSSL's SHA-1 (EVP);
//   2. the portable variants against coreutils sha1sum hashing a cached file;
//   3. one change of the text panel on a 1 MiB memo text against the engine alone;
//   4. the file digest against openssl dgst and sha1sum, with its peak memory (to come).
//
// Usage: kvsha1_bench [--runs N] [--dir DIR] [--file-mib N]
//   --runs N      runs per measurement, the median is shown (default 7)
//   --dir DIR     where the scratch file goes (default $TMPDIR, else /tmp); it is deleted at exit
//   --file-mib N  size of the scratch file for the sha1sum comparison (default 256)

#include "Kitbox.h"
#include "SHAKitbox.h"
#include "internal/SHA1Blocks.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <openssl/evp.h>
#include <optional>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
using kvsha1::internal::SHA1Variant;
using kvsha1::internal::SHA1Variants;

constexpr double kMiB = 1024.0 * 1024.0;

// Results go here so that the compiler cannot drop a hash whose digest nobody reads.
volatile std::uint32_t g_Sink;

struct Options {
    int Runs = 7;
    std::string Dir;
    std::size_t FileMiB = 256;
};

double ThreadCpuSeconds()
{
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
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

double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    const std::size_t N = V.size();
    return N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2;
}

// Contest runs every contestant once per round, for Runs rounds, and gives each one's median
// time. The rounds interleave the contestants so that a disturbance hits them all.
std::vector<double> Contest(const std::vector<std::function<void()>> &Contestants, int Runs)
{
    std::vector<std::vector<double>> Times(Contestants.size());
    for (const auto &C : Contestants)
        C(); // warm-up: caches, page faults, frequency
    for (int R = 0; R < Runs; ++R)
        for (std::size_t I = 0; I < Contestants.size(); ++I)
            Times[I].push_back(Seconds(Contestants[I]));
    std::vector<double> Medians;
    for (const auto &T : Times)
        Medians.push_back(Median(T));
    return Medians;
}

void FillPseudoRandom(std::uint8_t *Data, std::size_t Length, std::uint64_t Seed)
{
    std::mt19937_64 Rng(Seed);
    for (std::size_t I = 0; I < Length; I += 8) {
        const std::uint64_t X = Rng();
        std::memcpy(Data + I, &X, std::min<std::size_t>(8, Length - I));
    }
}

const char *Verdict(double Ratio, double Target)
{
    return Ratio >= Target ? "met" : "NOT MET";
}

// ---- Running other programs ---------------------------------------------------------------

struct CommandResult {
    double WallSeconds;
    double CpuSeconds; // user and system time of the child
    long PeakKiB;      // the child's peak resident set size
};

// RunCommand starts a program found on PATH with its output thrown away, and returns its wall
// time and peak memory, or nothing when it could not start or failed.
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

// TimeCommand runs a command Runs times after one untimed run and gives the median of its
// processor time (see Seconds) or of its wall time.
std::optional<double> TimeCommand(const std::vector<std::string> &Arguments, int Runs,
                                  TimeKind Kind = TimeKind::Processor)
{
    if (!RunCommand(Arguments))
        return std::nullopt;
    std::vector<double> Times;
    for (int R = 0; R < Runs; ++R) {
        const auto Result = RunCommand(Arguments);
        if (!Result)
            return std::nullopt;
        Times.push_back(Kind == TimeKind::Wall ? Result->WallSeconds : Result->CpuSeconds);
    }
    return Median(Times);
}

// ScratchFile is a file of pseudo-random bytes that exists for the lifetime of the object. It is
// read once after writing, so that every timed read finds it in the page cache.
class ScratchFile {
public:
    ScratchFile(const std::string &Dir, std::size_t Size) : m_size(Size)
    {
        std::string Pattern = Dir + "/kvsha1-bench-XXXXXX";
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

struct MemoryResults {
    double OpenSslMBps = 0;
    std::vector<std::pair<std::string, double>> VariantMBps; // usable variants only
};

MemoryResults MemorySection(const Options &O)
{
    // A buffer that stays in the second-level cache, hashed over and over: the speed of the
    // compression itself, as with a file that is read in small pieces.
    constexpr std::size_t kBuffer = 256 * 1024;
    constexpr int kPasses = 512; // 128 MiB per run
    std::vector<std::uint8_t> Buffer(kBuffer);
    FillPseudoRandom(Buffer.data(), Buffer.size(), 1);
    const double Bytes = double(kBuffer) * kPasses;

    std::vector<std::string> Names;
    std::vector<std::function<void()>> Contestants;
    for (const SHA1Variant &V : SHA1Variants()) {
        if (!V.usable())
            continue;
        Names.push_back(V.Name);
        Contestants.push_back([&Buffer, F = V.Function] {
            std::uint32_t State[5] = {1, 2, 3, 4, 5};
            for (int P = 0; P < kPasses; ++P)
                F(State, Buffer.data(), kBuffer / 64);
            g_Sink = State[0];
        });
    }
    Names.push_back(std::string("SHA1Update (") + kvsha1::internal::SHA1ChosenVariant().Name + ")");
    Contestants.push_back([&Buffer] {
        TSHA1Context C;
        SHA1Init(C);
        for (int P = 0; P < kPasses; ++P)
            SHA1Update(C, Buffer.data(), kBuffer);
        TSHA1Digest D;
        SHA1Final(C, D);
        g_Sink = D[0];
    });
    Names.push_back("OpenSSL EVP SHA-1");
    Contestants.push_back([&Buffer] {
        EVP_MD_CTX *C = EVP_MD_CTX_new();
        EVP_DigestInit_ex(C, EVP_sha1(), nullptr);
        for (int P = 0; P < kPasses; ++P)
            EVP_DigestUpdate(C, Buffer.data(), kBuffer);
        unsigned char D[EVP_MAX_MD_SIZE];
        EVP_DigestFinal_ex(C, D, nullptr);
        EVP_MD_CTX_free(C);
        g_Sink = D[0];
    });

    const std::vector<double> Times = Contest(Contestants, O.Runs);
    MemoryResults R;
    R.OpenSslMBps = Bytes / Times.back() / 1e6;
    std::printf("\n1. In memory (256 KiB buffer, 128 MiB per run)\n");
    std::printf("   %-28s %10s %12s\n", "", "MB/s", "vs OpenSSL");
    for (std::size_t I = 0; I < Times.size(); ++I) {
        const double MBps = Bytes / Times[I] / 1e6;
        std::printf("   %-28s %10.0f %11.2fx\n", Names[I].c_str(), MBps, MBps / R.OpenSslMBps);
        if (I + 2 < Times.size())
            R.VariantMBps.emplace_back(Names[I], MBps);
    }
    for (const auto &[Name, MBps] : R.VariantMBps)
        if (Name == "ShaNi")
            std::printf("   target ShaNi >= 1.00x OpenSSL: %.2fx, %s\n", MBps / R.OpenSslMBps,
                        Verdict(MBps / R.OpenSslMBps, 1.00));
    return R;
}

// ---- 2. Portable variants against sha1sum ---------------------------------------------------

void Sha1sumSection(const Options &O, const MemoryResults &Memory)
{
    std::printf("\n2. Portable engine against coreutils sha1sum on a cached %zu MiB file\n",
                O.FileMiB);
    const ScratchFile File(O.Dir, O.FileMiB << 20);
    if (!File.ok()) {
        std::printf("   cannot write a scratch file in %s; skipped\n", O.Dir.c_str());
        return;
    }
    const auto Time = TimeCommand({"sha1sum", File.path()}, O.Runs);
    if (!Time) {
        std::printf("   sha1sum did not run; skipped\n");
        return;
    }
    const double Sha1sumMBps = double(File.size()) / *Time / 1e6;
    std::printf("   %-28s %10.0f MB/s (%.3f s)\n", "sha1sum", Sha1sumMBps, *Time);
    for (const auto &[Name, MBps] : Memory.VariantMBps) {
        const double Target = Name == "Generic" ? 1.00 : Name == "Bmi2" ? 1.15 : 0;
        if (Target == 0)
            continue;
        const double Ratio = MBps / Sha1sumMBps;
        std::printf("   %-28s %10.2fx sha1sum   target >= %.2fx: %s\n", Name.c_str(), Ratio, Target,
                    Verdict(Ratio, Target));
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
    const std::vector<double> Times = Contest({PanelChange, EngineAlone}, std::max(3 * O.Runs, 11));
    std::printf("\n3. One text-panel change on a 1 MiB memo text (%zu bytes digested)\n",
                Bytes.size());
    std::printf("   %-28s %10.2f ms\n", "whole change", Times[0] * 1e3);
    std::printf("   %-28s %10.2f ms\n", "engine alone", Times[1] * 1e3);
    std::printf("   %-28s %10.2fx the engine\n", "change", Times[0] / Times[1]);
}

// ---- 4. File digest -----------------------------------------------------------------------
//
// Place for SHA1File once it exists: on a ScratchFile of 1 GiB (cached by its constructor), take
// the median wall time of SHA1File against TimeCommand({"openssl", "dgst", "-sha1", path}, Runs,
// TimeKind::Wall) and the same for sha1sum (wall time, because reading may overlap hashing on
// another thread, which processor time would count twice), print both ratios (their time / ours;
// target >= 1.20 against openssl), and the peak memory of SHA1File: run it in a forked child and
// compare the child's ru_maxrss (wait4, as in RunCommand) with that of a child that returns at once
// (target: at most 16 MiB more).
void FileSection(const Options &)
{
    std::printf("\n4. File digest on a cached 1 GiB file: not measured yet\n");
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
        else
            return false;
    }
    return true;
}

} // namespace

int main(int Argc, char **Argv)
{
    Options O;
    if (!ParseOptions(Argc, Argv, O)) {
        std::fprintf(stderr, "usage: %s [--runs N] [--dir DIR] [--file-mib N]\n", Argv[0]);
        return 2;
    }
    std::printf("kvsha1_bench: %s; medians of %d runs, processor time\n", CpuModel().c_str(),
                O.Runs);
    std::printf("variants:");
    for (const SHA1Variant &V : SHA1Variants())
        std::printf(" %s (%s)", V.Name,
                    !V.Function  ? "not built"
                    : V.CpuHasIt ? "yes"
                                 : "CPU lacks it");
    std::printf("; SHA1Update uses %s\n", kvsha1::internal::SHA1ChosenVariant().Name);

    const MemoryResults Memory = MemorySection(O);
    Sha1sumSection(O, Memory);
    TextPanelSection(O);
    FileSection(O);
    return 0;
}
