// The shared part of the benchmark (see BenchSupport.h).

#include "bench/BenchSupport.h"

#include "digest/SHA1File.h"
#include "digest/SHAKitbox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <openssl/evp.h>
#include <random>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace bench {

volatile std::uint32_t g_Sink;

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

double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    const std::size_t N = V.size();
    return N % 2 ? V[N / 2] : (V[N / 2 - 1] + V[N / 2]) / 2;
}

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

bool WritePseudoRandomFile(const std::string &Name, std::size_t Size, std::size_t Seed,
                           std::vector<std::uint8_t> &Chunk)
{
    const int Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Fd < 0)
        return false;
    bool Ok = true;
    for (std::size_t Done = 0; Ok && Done < Size; Done += Chunk.size()) {
        const std::size_t N = std::min(Chunk.size(), Size - Done);
        FillPseudoRandom(Chunk.data(), N, Seed * 1000003 + Done);
        Ok = ::write(Fd, Chunk.data(), N) == ssize_t(N);
    }
    return ::close(Fd) == 0 && Ok;
}

const char *Verdict(double Ratio, double Target)
{
    return std::round(Ratio * 100) >= std::round(Target * 100) ? "met" : "NOT MET";
}

void PrintStandings(const Standings &S, double OpensslTarget)
{
    std::printf("   %-28s %10s %10s %14s\n", "", "seconds", "MB/s", "its time/ours");
    for (std::size_t I = 0; I < S.Contestants.size(); ++I) {
        const double Ratio = S.faster(0, I);
        std::printf("   %-28s %10.3f %10.0f %13.2fx", S.Contestants[I].Name.c_str(),
                    Median(S.Times[I]), S.megabytesPerSecond(I), Ratio);
        if (S.Contestants[I].Name.starts_with("openssl"))
            std::printf("   target >= %.2fx: %s", OpensslTarget, Verdict(Ratio, OpensslTarget));
        std::printf("\n");
    }
}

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

std::function<double()> CommandRun(std::vector<std::string> Arguments, TimeKind Kind)
{
    return [Arguments = std::move(Arguments), Kind] {
        const auto Result = RunCommand(Arguments);
        if (!Result)
            return -1.0;
        return Kind == TimeKind::Wall ? Result->WallSeconds : Result->CpuSeconds;
    };
}

std::optional<std::string> SpawnForOutput(char *Program, char *const Argv[], char *const Envp[],
                                          int OutputFd, timespec *Started)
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

std::optional<ProbeTimes> StartWithProbe(const std::vector<std::string> &Arguments,
                                         const std::vector<std::string> &Settings, ProbeStage Stage,
                                         std::vector<std::string> *Files)
{
    std::vector<std::string> Environment{
        std::string("LD_PRELOAD=") + KVSHA1_STARTUP_PROBE, "KVSHA1_STARTUP_PROBE_FD=3",
        std::string("KVSHA1_STARTUP_PROBE_UNTIL=") + (Stage == ProbeStage::FirstBox ? "box" : "")};
    Environment.insert(Environment.end(), Settings.begin(), Settings.end());
    const auto Replaced = [&Environment](const std::string &Variable) {
        for (const std::string &E : Environment)
            if (Variable.substr(0, Variable.find('=') + 1) == E.substr(0, E.find('=') + 1))
                return true;
        return false;
    };
    for (char **E = environ; *E; ++E)
        if (!Replaced(*E))
            Environment.push_back(*E);
    std::vector<char *> Envp;
    for (auto &E : Environment)
        Envp.push_back(E.data());
    Envp.push_back(nullptr);

    char Program[] = KVSHA1_PROGRAM;
    std::vector<std::string> Args = Arguments;
    std::vector<char *> Argv{Program};
    for (std::string &A : Args)
        Argv.push_back(A.data());
    Argv.push_back(nullptr);
    timespec Start{};
    const auto Output = SpawnForOutput(Program, Argv.data(), Envp.data(), 3, &Start);
    if (!Output)
        return std::nullopt;
    std::istringstream In(*Output);
    long long Loaded = 0, Ready = 0, Reached = 0;
    if (!(In >> Loaded >> Ready >> Reached))
        return std::nullopt;
    const double Exec = double(Start.tv_sec) * 1e9 + double(Start.tv_nsec);
    if (Files) {
        Files->clear();
        for (std::string Line; std::getline(In, Line);)
            if (!Line.empty())
                Files->push_back(Line);
    }
    return ProbeTimes{double(Loaded) - Exec, double(Ready) - Exec, double(Reached) - Exec};
}

BusyCore::BusyCore()
{
    cpu_set_t Allowed;
    CPU_ZERO(&Allowed);
    if (sched_getaffinity(0, sizeof Allowed, &Allowed) != 0 || CPU_COUNT(&Allowed) < 2)
        return;
    for (int C = 0; C < CPU_SETSIZE; ++C)
        if (CPU_ISSET(C, &Allowed))
            m_processor = C;
    cpu_set_t One;
    CPU_ZERO(&One);
    CPU_SET(m_processor, &One);
    const pid_t Parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        // Only system calls from here on: the benchmark may have threads, whose locks a forked
        // child must not touch. The child ends with the benchmark, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != Parent)
            _exit(0);
        sched_setaffinity(0, sizeof One, &One);
        for (;;)
            g_Sink = g_Sink + 1;
    }
}

BusyCore::~BusyCore()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

long StatusKiB(const std::string &Field)
{
    std::ifstream In("/proc/self/status");
    std::string Line;
    while (std::getline(In, Line))
        if (Line.starts_with(Field))
            return std::atol(Line.c_str() + Field.size());
    return -1;
}

ScratchFile::ScratchFile(const std::string &Dir, std::size_t Size) : m_size(Size)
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

ScratchFile::~ScratchFile()
{
    if (!m_path.empty())
        unlink(m_path.c_str());
}

std::vector<std::uint8_t> MakeBuffer()
{
    std::vector<std::uint8_t> Buffer(kBuffer);
    FillPseudoRandom(Buffer.data(), Buffer.size(), 1);
    return Buffer;
}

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

std::function<double()> OpenSslRun(const std::vector<std::uint8_t> &Buffer, const EVP_MD *Md,
                                   int Passes)
{
    return [&Buffer, Md, Passes] {
        return Seconds([&] {
            EVP_MD_CTX *C = EVP_MD_CTX_new();
            EVP_DigestInit_ex(C, Md, nullptr);
            for (int P = 0; P < Passes; ++P)
                EVP_DigestUpdate(C, Buffer.data(), kBuffer);
            unsigned char D[EVP_MAX_MD_SIZE];
            EVP_DigestFinal_ex(C, D, nullptr);
            EVP_MD_CTX_free(C);
            g_Sink = D[0];
        });
    };
}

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

namespace {

// QuietWindow takes the reports as the window would, without a window: the file digest then does
// all it does for the GUI (percentages, pauses) and nothing else.
class QuietWindow final : public HashProgressReceiver {
public:
    void PostProgress(int Percent) override { g_Sink = std::uint32_t(Percent); }
    void ProcessPendingMessages() override {}
};

} // namespace

bool DigestFile(const std::string &Path, bool Detect)
{
    QuietWindow Window;
    TSHA1Digest D;
    bool Attacked = false;
    if (!SHA1File(&Window, Path, D, Detect ? &Attacked : nullptr).Succeeded() || Attacked)
        return false;
    g_Sink = D[0];
    return true;
}

std::function<double()> FileDigestRun(const std::string &Path, bool Detect)
{
    return [Path, Detect] {
        bool Ok = true;
        const double T = WallSeconds([&] { Ok = DigestFile(Path, Detect); });
        return Ok ? T : -1.0;
    };
}

} // namespace bench
