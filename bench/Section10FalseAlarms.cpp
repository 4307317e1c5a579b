// Section 10 of the benchmark, run only when asked for: false alarms of the collision detector on
// pseudo-random data and on every readable regular file under /usr, each a message of its own.

#include "bench/Sections.h"
#include "digest/internal/CollisionDetect.h"

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace bench {

namespace {

using kvsha1::internal::CollisionCandidate;
using kvsha1::internal::CollisionCheckJob;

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

} // namespace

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

} // namespace bench
