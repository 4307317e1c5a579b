// What the benchmark's sections share: the options, contests timed in interleaved rounds and the
// table of their standings, other programs run as contestants or as fresh copies of this one,
// scratch files and the in-memory buffer, and the file digest run as the window runs it.
//
// Every figure is the median of several runs, and every comparison is a ratio measured in the
// same run, so that a busy machine disturbs both sides alike.

#pragma once

#include "digest/internal/SHA1Blocks.h"

#include <openssl/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// Results go here so that the compiler cannot drop a hash whose digest nobody reads.
extern volatile std::uint32_t g_Sink;

struct Options {
    int Runs = 7;
    std::string Dir;
    std::size_t FileMiB = 256;
    int Only = 0; // the one section to run, 0 for all
    std::size_t RandomGiB = 64;
    std::string Output; // a file that gets a copy of everything printed, or empty
};

// ---- Timing ---------------------------------------------------------------------------------

double ThreadCpuSeconds();
double ProcessCpuSeconds();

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

double Median(std::vector<double> V);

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
Standings Contest(std::vector<Contestant> Contestants, int Runs);

// Verdict judges a ratio at the precision of the target and of the printed ratio, two decimals.
const char *Verdict(double Ratio, double Target);

// PrintStandings prints each contestant's time and speed and the first one's lead over it, with
// the target against openssl dgst: that it takes at least OpensslTarget times the first one's time.
void PrintStandings(const Standings &S, double OpensslTarget = 1.20);

// ---- Running other programs -----------------------------------------------------------------

struct CommandResult {
    double WallSeconds;
    double CpuSeconds; // user and system time of the child
    long PeakKiB;      // the child's peak resident set size
};

// RunCommand starts a program found on PATH with its output thrown away, and returns its wall
// and processor time and its peak memory, or nothing when it could not start or failed.
std::optional<CommandResult> RunCommand(const std::vector<std::string> &Arguments);

enum class TimeKind { Processor, Wall };

// CommandRun makes a contestant's work out of running a command: its processor time (user and
// system, see Seconds) or its wall time.
std::function<double()> CommandRun(std::vector<std::string> Arguments, TimeKind Kind);

// SpawnForOutput runs Program with Argv and Envp in a fresh process whose descriptor OutputFd
// writes into a pipe (standard output goes to /dev/null unless it is that one), and gives what
// came through the pipe once the process has exited with 0, or nothing. Started gets the
// monotonic time just before the start.
std::optional<std::string> SpawnForOutput(char *Program, char *const Argv[], char *const Envp[],
                                          int OutputFd, timespec *Started = nullptr);

// RunSelf runs this program again with Arguments, in a fresh process, and gives what it printed,
// or nothing when it failed.
std::optional<std::string> RunSelf(std::vector<std::string> Arguments);

// ProbeTimes is one start of the program (KVSHA1_PROGRAM) with the start-up probe preloaded (see
// StartupProbe.cpp): nanoseconds from just before the exec to each stage the probe saw.
struct ProbeTimes {
    double Loaded = 0;  // the libraries loaded and set up, just before main
    double Ready = 0;   // the application object made
    double Reached = 0; // the last stage: the window's first painting done, or the first box shown
};

enum class ProbeStage { FirstPaint, FirstBox };

// StartWithProbe starts the program once with Arguments and the probe preloaded, until Stage, with
// Settings ("NAME=VALUE") in its environment in place of any variables of those names, and reads
// what the probe wrote. Files, when given, gets the files the process had mapped.
std::optional<ProbeTimes> StartWithProbe(const std::vector<std::string> &Arguments,
                                         const std::vector<std::string> &Settings, ProbeStage Stage,
                                         std::vector<std::string> *Files = nullptr);

// BusyCore keeps one processor busy for as long as it lives, as another program would on a
// desktop: a child process that spins, pinned to the last processor this one may use. The
// benchmark's own threads stay free to run anywhere. ok() is false when there is only one
// processor to use, or the child could not start.
class BusyCore {
public:
    BusyCore();
    ~BusyCore();
    BusyCore(const BusyCore &) = delete;
    BusyCore &operator=(const BusyCore &) = delete;

    bool ok() const { return m_pid > 0; }
    int processor() const { return m_processor; }

private:
    int m_pid = -1;
    int m_processor = -1;
};

// StatusKiB reads a memory figure of this process, such as "VmHWM:", from /proc/self/status.
long StatusKiB(const std::string &Field);

// ---- Data -----------------------------------------------------------------------------------

void FillPseudoRandom(std::uint8_t *Data, std::size_t Length, std::uint64_t Seed);

// WritePseudoRandomFile writes Size pseudo-random bytes of Seed to a new file Name, through Chunk
// (its size is the size of each write); false when the file cannot be written whole.
bool WritePseudoRandomFile(const std::string &Name, std::size_t Size, std::size_t Seed,
                           std::vector<std::uint8_t> &Chunk);

// ScratchFile is a file of pseudo-random bytes that exists for the lifetime of the object. It is
// read once after writing, so that every timed read finds it in the page cache.
class ScratchFile {
public:
    ScratchFile(const std::string &Dir, std::size_t Size);
    ~ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    bool ok() const { return !m_path.empty(); }
    const std::string &path() const { return m_path; }
    std::size_t size() const { return m_size; }

private:
    std::string m_path;
    std::size_t m_size;
};

// A buffer that stays in the second-level cache, hashed over and over: the speed of the
// compression itself, as with a file that is read in small pieces.
constexpr std::size_t kBuffer = 256 * 1024;

std::vector<std::uint8_t> MakeBuffer();

// ---- Hashing as contestants -------------------------------------------------------------------

// VariantRun makes a contestant's work out of one compression variant hashing Passes times over
// Buffer.
std::function<double()> VariantRun(const std::vector<std::uint8_t> &Buffer,
                                   kvsha1::internal::SHA1BlocksFunction F, int Passes);

// OpenSslRun makes a contestant's work out of OpenSSL's digest Md (EVP_sha1, EVP_sha256) hashing
// Passes times over Buffer, processor time as VariantRun.
std::function<double()> OpenSslRun(const std::vector<std::uint8_t> &Buffer, const EVP_MD *Md,
                                   int Passes);

// EngineRun makes a contestant's work out of SHA1Update hashing Bytes bytes in memory at its best:
// the same 256 KiB buffer over and over, which stays in the second-level cache. Wall time, to be
// set beside the file digest's.
std::function<double()> EngineRun(const std::vector<std::uint8_t> &Buffer, std::size_t Bytes);

// The size of the file that the file digest's sections read.
constexpr std::size_t kLargeFileMiB = 1024;

// DigestFile runs SHA1File as the window does, with the collision check when Detect is set.
bool DigestFile(const std::string &Path, bool Detect = true);

// FileDigestRun times SHA1File on Path by the wall clock, with the collision check as the window
// runs it unless Detect is false.
std::function<double()> FileDigestRun(const std::string &Path, bool Detect = true);

} // namespace bench
