// The collision detector's full check: one block against the vectors it passed the filter for,
// a list of jobs through the lane width that the dispatcher chose, and the scan that compresses
// and checks a run of blocks. See internal/CollisionDetect.h for the method.

#include "digest/CollisionCheckLanes.inc"
#include "digest/internal/CollisionDetect.h"
#include "digest/internal/DisturbanceVectors.h"
#include "digest/internal/SHA1Blocks.h"

#include <algorithm>
#include <array>

namespace kvsha1::internal {
namespace {

using WorkingState = StateOf<std::uint32_t>;

constexpr auto kVectors = [] {
    std::array<DisturbanceVector, kDisturbanceVectorCount> All{};
    for (std::size_t I = 0; I < All.size(); ++I) {
        const VectorName &V = kVectorNames[I];
        All[I] = {V.Type, V.K, V.B, kVectorTable.TestStep[I], kVectorTable.Difference[I]};
    }
    return All;
}();

bool SameState(const WorkingState &X, const WorkingState &Y)
{
    return ((X.A ^ Y.A) | (X.B ^ Y.B) | (X.C ^ Y.C) | (X.D ^ Y.D) | (X.E ^ Y.E)) == 0;
}

WorkingState FeedForward(const WorkingState &Chain, const WorkingState &S)
{
    return {Chain.A + S.A, Chain.B + S.B, Chain.C + S.C, Chain.D + S.D, Chain.E + S.E};
}

// The blocks handed to the filter at a time by ScanForCollision: bounds the candidate list.
constexpr std::size_t kScanChunkBlocks = 4096;

} // namespace

std::span<const DisturbanceVector> DisturbanceVectors()
{
    return kVectors;
}

bool CheckCollisionJobs(std::span<const CollisionCheckJob> Jobs)
{
    static const CheckJobsFunction Check = CollisionChosenWidth().CheckJobs;
    return Check(Jobs.data(), Jobs.size());
}

bool IsCollisionBlock(const std::uint32_t ChainIn[5], const std::uint32_t W[80],
                      std::uint32_t Candidates)
{
    const WorkingState Chain = {ChainIn[0], ChainIn[1], ChainIn[2], ChainIn[3], ChainIn[4]};
    WorkingState S = Chain;
    RunForward(S, W, 0, 58);
    const WorkingState At58 = S;
    RunForward(S, W, 58, 65);
    const WorkingState At65 = S;
    RunForward(S, W, 65, 80);
    const WorkingState ChainOut = FeedForward(Chain, S);

    bool Found = false;
    std::uint32_t Sister[80];
    for (int I = 0; I < kDisturbanceVectorCount && !Found; ++I) {
        if ((Candidates >> I & 1) == 0)
            continue;
        const DisturbanceVector &V = kVectors[std::size_t(I)];
        for (int T = 0; T < 80; ++T)
            Sister[T] = W[T] ^ V.Difference[T];
        // Both blocks pass through the same state at the test step; the sister's chaining value
        // is what that state unwinds to under the sister's words.
        const WorkingState &Meet = V.TestStep == 58 ? At58 : At65;
        WorkingState SisterIn = Meet, SisterEnd = Meet;
        RunBackward(SisterIn, Sister, 0, V.TestStep);
        RunForward(SisterEnd, Sister, V.TestStep, 80);
        Found = SameState(FeedForward(SisterIn, SisterEnd), ChainOut);
    }
    WipeBytes(Sister, sizeof Sister);
    return Found;
}

bool ScanForCollision(std::uint32_t Chain[5], const std::uint8_t *Data, std::size_t Blocks)
{
    bool Found = false;
    std::vector<CollisionCandidate> Candidates;
    std::uint32_t W[80];
    for (std::size_t First = 0; First < Blocks; First += kScanChunkBlocks) {
        const std::size_t Count = std::min(kScanChunkBlocks, Blocks - First);
        const std::uint8_t *Chunk = Data + 64 * First;
        Candidates.clear();
        FindCollisionCandidates(Chunk, Count, Candidates);
        std::size_t Done = 0;
        for (const CollisionCandidate &C : Candidates) {
            SHA1Blocks(Chain, Chunk + 64 * Done, C.Block - Done);
            Done = C.Block;
            ExpandBlock(Chunk + 64 * Done, W);
            Found = IsCollisionBlock(Chain, W, C.Vectors) || Found;
        }
        SHA1Blocks(Chain, Chunk + 64 * Done, Count - Done);
    }
    WipeBytes(W, sizeof W);
    return Found;
}

} // namespace kvsha1::internal
