// The collision detector's filter and batched check built with -mavx2, which only this file
// gets: one instruction per operation on eight lanes. Called only when the CPU has AVX2 and
// the system saves its registers.
//
// gnu::flatten pulls everything the two functions call into them, so that an optimised build
// leaves no wide code in a function of its own; CollisionLanes.inc says why the code they include
// is safe in a debug build too.

#include "digest/CollisionCheckLanes.inc"
#include "digest/CollisionFilterLanes.inc"

#include <immintrin.h>

namespace kvsha1::internal {
namespace {

// LoadEight reads eight blocks, each half of a block as a row of eight words, and transposes the
// eight rows of each half in the registers: the bytes of each word reversed, pairs of rows
// interleaved by words, then by pairs of words, then the 128-bit halves exchanged. Far fewer
// instructions than loading the 128 words one by one into memory and reading them back as vectors.
void LoadEight(const std::uint8_t *Data, Lanes<8> *W)
{
    const __m256i Reverse = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
                                             3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
#pragma GCC unroll 2
    for (int Half = 0; Half < 2; ++Half) {
        __m256i R[8], T[8];
#pragma GCC unroll 8
        for (int I = 0; I < 8; ++I) {
            R[I] = _mm256_shuffle_epi8(
                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Data + 64 * I + 32 * Half)),
                Reverse);
        }
        // T[4K+J] holds words J and J+4 of the half's rows 4K … 4K+3, one 128-bit half per word.
#pragma GCC unroll 2
        for (int K = 0; K < 2; ++K) {
            const __m256i Lo01 = _mm256_unpacklo_epi32(R[4 * K], R[4 * K + 1]);
            const __m256i Hi01 = _mm256_unpackhi_epi32(R[4 * K], R[4 * K + 1]);
            const __m256i Lo23 = _mm256_unpacklo_epi32(R[4 * K + 2], R[4 * K + 3]);
            const __m256i Hi23 = _mm256_unpackhi_epi32(R[4 * K + 2], R[4 * K + 3]);
            T[4 * K + 0] = _mm256_unpacklo_epi64(Lo01, Lo23);
            T[4 * K + 1] = _mm256_unpackhi_epi64(Lo01, Lo23);
            T[4 * K + 2] = _mm256_unpacklo_epi64(Hi01, Hi23);
            T[4 * K + 3] = _mm256_unpackhi_epi64(Hi01, Hi23);
        }
#pragma GCC unroll 4
        for (int J = 0; J < 4; ++J) {
            const __m256i Words[2] = {_mm256_permute2x128_si256(T[J], T[4 + J], 0x20),
                                      _mm256_permute2x128_si256(T[J], T[4 + J], 0x31)};
            std::memcpy(&W[8 * Half + J], &Words[0], sizeof Words[0]);
            std::memcpy(&W[8 * Half + 4 + J], &Words[1], sizeof Words[1]);
        }
    }
}

} // namespace

[[gnu::flatten]] std::size_t CollisionFilterBatches_Avx2(const std::uint8_t *Data,
                                                         std::size_t Blocks, std::uint32_t *Masks)
{
    return FilterBatches<8, LoadEight>(Data, Blocks, Masks);
}

[[gnu::flatten]] bool CollisionCheckJobs_Avx2(const CollisionCheckJob *Jobs, std::size_t Count)
{
    return CheckJobs<8>(Jobs, Count);
}

} // namespace kvsha1::internal
