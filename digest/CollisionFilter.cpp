// The collision filter's entry points: one block on its own, bulk data through the lane width
// that the dispatcher chose, and the list of blocks that pass. See internal/CollisionDetect.h for
// the method.

#include "digest/CollisionFilterLanes.inc"
#include "digest/internal/CollisionDetect.h"
#include "digest/internal/SHA1Blocks.h"

#include <algorithm>

namespace kvsha1::internal {

void ExpandBlock(const std::uint8_t *Block, std::uint32_t W[80])
{
    for (int T = 0; T < 16; ++T)
        W[T] = LoadBigEndian(Block + 4 * T);
    for (int T = 16; T < 80; ++T) {
        const std::uint32_t X = W[T - 3] ^ W[T - 8] ^ W[T - 14] ^ W[T - 16];
        W[T] = (X << 1) | (X >> 31);
    }
}

std::uint32_t CollisionFilter(const std::uint32_t W[80])
{
    std::uint32_t Op[kOperandCount];
    std::uint32_t Mask;
    FilterWords(W, Op, Mask);
    WipeBytes(Op, sizeof Op);
    return Mask;
}

void CollisionFilterBlocks(const std::uint8_t *Data, std::size_t Blocks, std::uint32_t *Masks)
{
    static const FilterBatchesFunction Batches = CollisionChosenWidth().FilterBatches;
    std::uint32_t W[80];
    for (std::size_t I = Batches(Data, Blocks, Masks); I < Blocks; ++I) {
        ExpandBlock(Data + 64 * I, W);
        Masks[I] = CollisionFilter(W);
    }
    WipeBytes(W, sizeof W);
}

void FindCollisionCandidates(const std::uint8_t *Data, std::size_t Blocks,
                             std::vector<CollisionCandidate> &Out)
{
    // Masks go through a small buffer so that bulk data never needs a mask array of its size.
    constexpr std::size_t kStride = 4096;
    std::uint32_t Masks[kStride];
    // A random block passes about once in twenty, at random, so a branch on each mask would be
    // mispredicted about as often as it is taken, which cost a fifth of the filter's time. So
    // every block's number is written and only a passing one moves the count on.
    std::uint16_t Passed[kStride];
    static_assert(kStride <= 0x10000);
    for (std::size_t First = 0; First < Blocks; First += kStride) {
        const std::size_t Count = std::min(kStride, Blocks - First);
        CollisionFilterBlocks(Data + 64 * First, Count, Masks);
        std::size_t Found = 0;
        for (std::size_t I = 0; I < Count; ++I) {
            Passed[Found] = std::uint16_t(I);
            Found += Masks[I] != 0;
        }
        for (std::size_t K = 0; K < Found; ++K)
            Out.push_back({First + Passed[K], Masks[Passed[K]]});
    }
}

} // namespace kvsha1::internal
