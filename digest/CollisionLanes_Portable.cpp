// The collision detector's filter and batched check on four lanes of 32 bits: vectors of 16 bytes,
// which every x86-64 CPU runs (SSE2) and other targets lower to what they have. The width every
// CPU can run, and the one the others are tested against.

#include "digest/CollisionCheckLanes.inc"
#include "digest/CollisionFilterLanes.inc"

#include <bit>

namespace kvsha1::internal {
namespace {

// FromBigEndian gives the values of four big-endian words loaded as they lie in memory. Shifts
// only: a byte shuffle would need more than SSE2.
[[gnu::always_inline]] inline void FromBigEndian(Lanes<4> &X)
{
    if constexpr (std::endian::native == std::endian::little) {
        X = ((X << 8) & 0xFF00FF00u) | ((X >> 8) & 0x00FF00FFu);
        X = (X << 16) | (X >> 16);
    }
}

// LoadFour reads four blocks, a quarter of each block at a time as a row of four words, and
// transposes the four rows in the registers: interleaved by words, then by pairs of words.
void LoadFour(const std::uint8_t *Data, Lanes<4> *W)
{
#pragma GCC unroll 4
    for (int Quarter = 0; Quarter < 4; ++Quarter) {
        Lanes<4> R[4];
#pragma GCC unroll 4
        for (int I = 0; I < 4; ++I) {
            std::memcpy(&R[I], Data + 64 * I + 16 * Quarter, sizeof R[I]);
            FromBigEndian(R[I]);
        }
        const Lanes<4> Lo01 = __builtin_shufflevector(R[0], R[1], 0, 4, 1, 5);
        const Lanes<4> Hi01 = __builtin_shufflevector(R[0], R[1], 2, 6, 3, 7);
        const Lanes<4> Lo23 = __builtin_shufflevector(R[2], R[3], 0, 4, 1, 5);
        const Lanes<4> Hi23 = __builtin_shufflevector(R[2], R[3], 2, 6, 3, 7);
        W[4 * Quarter + 0] = __builtin_shufflevector(Lo01, Lo23, 0, 1, 4, 5);
        W[4 * Quarter + 1] = __builtin_shufflevector(Lo01, Lo23, 2, 3, 6, 7);
        W[4 * Quarter + 2] = __builtin_shufflevector(Hi01, Hi23, 0, 1, 4, 5);
        W[4 * Quarter + 3] = __builtin_shufflevector(Hi01, Hi23, 2, 3, 6, 7);
    }
}

} // namespace

std::size_t CollisionFilterBatches_Portable(const std::uint8_t *Data, std::size_t Blocks,
                                            std::uint32_t *Masks)
{
    return FilterBatches<4, LoadFour>(Data, Blocks, Masks);
}

bool CollisionCheckJobs_Portable(const CollisionCheckJob *Jobs, std::size_t Count)
{
    return CheckJobs<4>(Jobs, Count);
}

} // namespace kvsha1::internal
