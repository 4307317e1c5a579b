// Section 9 of the benchmark: the collision detector alone on the in-memory buffer: how many
// blocks pass the filter, the filter's throughput in each width this CPU runs, and the cost of
// the full check, in batches of each width and one by one.

#include "bench/Sections.h"
#include "digest/internal/CollisionDetect.h"
#include "digest/internal/SHA1Blocks.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using kvsha1::internal::CollisionCandidate;
using kvsha1::internal::CollisionCheckJob;

// Turns a run of 64-byte blocks into collision check jobs, then times the detector's two stages on
// them. The filter names the candidate blocks, and AddJobs hashes through the data to capture the
// chaining values on either side of each one. Chain is updated in place, so a message may be split
// over several calls, provided they come in order. Candidates is scratch space cleared on each
// call, while Jobs is only appended to, so the caller empties it. DetectorSection builds its jobs
// once, before the contest, so the check timings include neither filtering nor this hashing.
void AddJobs(std::uint32_t Chain[5], const std::uint8_t *Data, std::size_t Blocks,
             std::vector<CollisionCandidate> &Candidates, std::vector<CollisionCheckJob> &Jobs)
{
    Candidates.clear();
    kvsha1::internal::FindCollisionCandidates(Data, Blocks, Candidates);
    std::size_t Done = 0;
    // Candidates must come in ascending block order, since C.Block - Done is unsigned and would
    // wrap. With candidates 3 and 7, the loop hashes blocks 0 to 2, then 3 alone, then 4 to 6,
    // then 7, and leaves Done at 8.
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
    // Hashes what follows the last candidate, or the whole run when there is none, so that Chain
    // is right for the next call.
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
    // F is a copy because the contestant runs inside Contest, after this loop and its V are gone.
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
    // A job counts once for each bit set in its Vectors: masks 0b101 and 0b1 make two jobs but
    // three checks.
    std::size_t Checks = 0;
    for (const CollisionCheckJob &Job : Jobs)
        Checks += std::size_t(std::popcount(Job.Vectors));
    constexpr int kCheckPasses = 16;
    // Contestants before this index are filters and the rest are full checks; the report below
    // relies on that order.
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
                                           // The block is expanded once per job, however many
                                           // vectors are then checked against it.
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
        // Bytes holds a number of checks here, so the quotient is seconds per check.
        const double PerCheck = Median(S.Times[I]) / S.Contestants[I].Bytes;
        // The second figure spreads all checks over the whole buffer: 100 ns per check and 512
        // checks in 4096 blocks would give 12.5 ns per block.
        std::printf("   %-34s %10.0f ns per check, %5.1f ns per block of data\n",
                    S.Contestants[I].Name.c_str(), PerCheck * 1e9,
                    PerCheck * 1e9 * double(Checks) / double(kBlocks));
    }
}

} // namespace bench
