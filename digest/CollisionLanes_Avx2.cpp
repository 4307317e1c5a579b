// The collision detector's filter and batched check built with -mavx2, which only this file
// gets: one instruction per operation on eight lanes. Called only when the CPU has AVX2 and
// the system saves its registers.
//
// gnu::flatten pulls everything the two functions call into them, so that an optimised build
// leaves no wide code in a function of its own; CollisionLanes.inc says why the code they include
// is safe in a debug build too.

#include "digest/CollisionCheckLanes.inc"
#include "digest/CollisionFilterLanes.inc"

namespace kvsha1::internal {

[[gnu::flatten]] std::size_t CollisionFilterBatches_Avx2(const std::uint8_t *Data,
                                                         std::size_t Blocks, std::uint32_t *Masks)
{
    return FilterBatches<8>(Data, Blocks, Masks);
}

[[gnu::flatten]] bool CollisionCheckJobs_Avx2(const CollisionCheckJob *Jobs, std::size_t Count)
{
    return CheckJobs<8>(Jobs, Count);
}

} // namespace kvsha1::internal
