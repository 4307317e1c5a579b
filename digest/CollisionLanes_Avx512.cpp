// The collision detector's filter and batched check built with -mavx512f and -mavx512bw, which
// only this file gets: one instruction per operation on sixteen lanes. Called only when the CPU has
// AVX-512F and AVX-512BW and the system saves its registers.
//
// gnu::flatten pulls everything the two functions call into them, so that an optimised build
// leaves no wide code in a function of its own; CollisionLanes.inc says why the code they include
// is safe in a debug build too.

#include "digest/CollisionAvx512Rows.inc"
#include "digest/CollisionCheckLanes.inc"
#include "digest/CollisionFilterLanes.inc"

#include <cstddef>

namespace kvsha1::internal {
namespace {

// GatherSixteen is GatherLanes with a block and its sister's words as one row each, and both
// chaining values as the first ten words of a third: one load, one byte shuffle and one XOR per
// check and row instead of sixteen of each, then three transposes.
void GatherSixteen(const LaneCheck *Checks, CheckLanes<16> &L)
{
    static_assert(offsetof(CollisionCheckJob, ChainOut) ==
                  offsetof(CollisionCheckJob, ChainIn) + 20);
    static_assert(sizeof(CollisionCheckJob) >= offsetof(CollisionCheckJob, ChainIn) + 64);
    __m512i R[16], Sister[16], Chains[16];
#pragma GCC unroll 16
    for (int I = 0; I < 16; ++I) {
        const CollisionCheckJob &Job = *Checks[I].Job;
        R[I] = SwapBytes(_mm512_loadu_si512(Job.Block));
        Sister[I] =
            _mm512_xor_si512(R[I], _mm512_loadu_si512(kVectorTable.Difference[Checks[I].Vector]));
        Chains[I] = _mm512_loadu_si512(Job.ChainIn);
    }
    TransposeSixteen(R, L.W);
    TransposeSixteen(Sister, L.Sister);
    Lanes<16> Words[16];
    TransposeSixteen(Chains, Words);
    for (int I = 0; I < 5; ++I) {
        L.In[I] = Words[I];
        L.Out[I] = Words[5 + I];
    }
}

} // namespace

[[gnu::flatten]] std::size_t CollisionFilterBatches_Avx512(const std::uint8_t *Data,
                                                           std::size_t Blocks, std::uint32_t *Masks)
{
    return FilterBatches<16, LoadSixteen>(Data, Blocks, Masks);
}

[[gnu::flatten]] bool CollisionCheckJobs_Avx512(const CollisionCheckJob *Jobs, std::size_t Count)
{
    return CheckJobs<16, GatherSixteen>(Jobs, Count);
}

} // namespace kvsha1::internal
