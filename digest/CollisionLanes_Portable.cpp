// The collision detector's filter and batched check on four lanes of 32 bits: vectors of 16 bytes,
// which every x86-64 CPU runs (SSE2) and other targets lower to what they have. The width every
// CPU can run, and the one the others are tested against.

#include "digest/CollisionCheckLanes.inc"
#include "digest/CollisionFilterLanes.inc"

namespace kvsha1::internal {

std::size_t CollisionFilterBatches_Portable(const std::uint8_t *Data, std::size_t Blocks,
                                            std::uint32_t *Masks)
{
    return FilterBatches<4>(Data, Blocks, Masks);
}

bool CollisionCheckJobs_Portable(const CollisionCheckJob *Jobs, std::size_t Count)
{
    return CheckJobs<4>(Jobs, Count);
}

} // namespace kvsha1::internal
