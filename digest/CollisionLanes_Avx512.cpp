// The collision detector's filter and batched check built with -mavx512f and -mavx512bw, which
// only this file gets: one instruction per operation on sixteen lanes. Called only when the CPU has
// AVX-512F and AVX-512BW and the system saves its registers.
//
// gnu::flatten pulls everything the two functions call into them, so that an optimised build
// leaves no wide code in a function of its own; CollisionLanes.inc says why the code they include
// is safe in a debug build too.

#include "digest/CollisionCheckLanes.inc"
#include "digest/CollisionFilterLanes.inc"

#include <cstddef>

// GCC 12's AVX-512 intrinsics pass an undefined register as the unused source of the masked
// instruction behind them, and once inlined it warns that the register may be used uninitialized.
// The warning's place is in the header, so silencing it there leaves it on for the code here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace kvsha1::internal {
namespace {

// SwapBytes turns the sixteen little-endian loads of big-endian words into their values: one byte
// shuffle (AVX-512BW), where AVX-512F alone takes two rotations and a three-input logic operation.
[[gnu::always_inline]] inline __m512i SwapBytes(__m512i X)
{
    const __m512i Reverse = _mm512_set4_epi32(0x0C0D0E0F, 0x08090A0B, 0x04050607, 0x00010203);
    return _mm512_shuffle_epi8(X, Reverse);
}

// TransposeSixteen turns sixteen rows of sixteen words around in the registers, so that W[J]
// holds word J of every row: pairs of rows interleave by words, then by pairs of words, then two
// rounds of moving 128-bit quarters put each word's sixteen copies in one register. Far fewer
// instructions than storing the 256 words one by one and reading them back as vectors.
[[gnu::always_inline]] inline void TransposeSixteen(const __m512i *R, Lanes<16> *W)
{
    __m512i T[16];
    // T[4K+J] holds words J, J+4, J+8, J+12 of rows 4K … 4K+3, one 128-bit quarter per word.
#pragma GCC unroll 4
    for (int K = 0; K < 4; ++K) {
        const __m512i Lo01 = _mm512_unpacklo_epi32(R[4 * K], R[4 * K + 1]);
        const __m512i Hi01 = _mm512_unpackhi_epi32(R[4 * K], R[4 * K + 1]);
        const __m512i Lo23 = _mm512_unpacklo_epi32(R[4 * K + 2], R[4 * K + 3]);
        const __m512i Hi23 = _mm512_unpackhi_epi32(R[4 * K + 2], R[4 * K + 3]);
        T[4 * K + 0] = _mm512_unpacklo_epi64(Lo01, Lo23);
        T[4 * K + 1] = _mm512_unpackhi_epi64(Lo01, Lo23);
        T[4 * K + 2] = _mm512_unpacklo_epi64(Hi01, Hi23);
        T[4 * K + 3] = _mm512_unpackhi_epi64(Hi01, Hi23);
    }
    // Quarters 0 and 2 (0x88) or 1 and 3 (0xDD) of each of two registers, twice over.
#pragma GCC unroll 4
    for (int J = 0; J < 4; ++J) {
        const __m512i Even01 = _mm512_shuffle_i32x4(T[J], T[4 + J], 0x88);
        const __m512i Odd01 = _mm512_shuffle_i32x4(T[J], T[4 + J], 0xDD);
        const __m512i Even23 = _mm512_shuffle_i32x4(T[8 + J], T[12 + J], 0x88);
        const __m512i Odd23 = _mm512_shuffle_i32x4(T[8 + J], T[12 + J], 0xDD);
        const __m512i Words[4] = {
            _mm512_shuffle_i32x4(Even01, Even23, 0x88), _mm512_shuffle_i32x4(Odd01, Odd23, 0x88),
            _mm512_shuffle_i32x4(Even01, Even23, 0xDD), _mm512_shuffle_i32x4(Odd01, Odd23, 0xDD)};
#pragma GCC unroll 4
        for (int Q = 0; Q < 4; ++Q)
            std::memcpy(&W[4 * Q + J], &Words[Q], sizeof Words[Q]);
    }
}

// LoadSixteen reads sixteen blocks as sixteen rows of sixteen words and transposes them.
void LoadSixteen(const std::uint8_t *Data, Lanes<16> *W)
{
    __m512i R[16];
#pragma GCC unroll 16
    for (int I = 0; I < 16; ++I)
        R[I] = SwapBytes(_mm512_loadu_si512(Data + 64 * I));
    TransposeSixteen(R, W);
}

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
