// The collision detector's filter on sixteen lanes with its bit transposes done by GFNI's 8×8 bit
// matrix instruction and VBMI's byte permutations: built with -mavx512f, -mavx512bw, -mavx512vbmi
// and -mgfni, which only this file gets, and called only when the CPU has all four and the system
// saves its registers. The rest of the filter and the load are the AVX-512 width's
// (CollisionAvx512Rows.inc); the full check stays with that width.
//
// gnu::flatten pulls everything the filter calls into it, so that an optimised build leaves no wide
// code in a function of its own; CollisionLanes.inc says why the code it includes is safe in a
// debug build too.

#include "digest/CollisionAvx512Rows.inc"
#include "digest/CollisionFilterLanes.inc"

#include <cstring>

namespace kvsha1::internal {
namespace {

// ---- The bit transpose with GFNI -------------------------------------------------------------

// TransposeBits needs five rounds of shifts and masks over all 32 variables. With GFNI one
// instruction turns every 8×8 block of bits (the eight bytes of a 64-bit element) around, and a
// byte permutation of two registers (VBMI) moves bytes between variables. A byte of the 32
// variables is addressed by the variable (5 bits) and its place in the register (6 bits); a round
// of permutations trades one bit of the one for one bit of the other, and the bits inside a byte
// come out through the 8×8 turn. Five rounds and the turn do what TransposeBits does, in about half
// the instructions, but leave the blocks of an element in another order; Untranspose takes the
// same steps backwards, each of which undoes itself.

// SwapIndices holds, for each place bit P, the byte permutations of a pair of variables that trade
// P for the bit of the variable number that tells the pair apart: Low[P] makes the variable with
// that bit 0, High[P] the one with it 1.
struct SwapIndices {
    alignas(64) std::uint8_t Low[6][64];
    alignas(64) std::uint8_t High[6][64];
};

consteval SwapIndices MakeSwapIndices()
{
    SwapIndices X{};
    for (int P = 0; P < 6; ++P)
        for (int At = 0; At < 64; ++At) {
            const int From = (At >> P & 1) != 0 ? 64 : 0; // the second of the pair
            X.Low[P][At] = std::uint8_t(From + (At & ~(1 << P)));
            X.High[P][At] = std::uint8_t(From + (At | 1 << P));
        }
    return X;
}

constexpr SwapIndices kSwapIndices = MakeSwapIndices();

// TradeBits trades bit Bit of the variable number for place bit Place.
template <int Bit, int Place> [[gnu::always_inline]] inline void TradeBits(__m512i *X)
{
    const __m512i Low = _mm512_load_si512(kSwapIndices.Low[Place]);
    const __m512i High = _mm512_load_si512(kSwapIndices.High[Place]);
#pragma GCC unroll 32
    for (int R = 0; R < 32; ++R)
        if ((R >> Bit & 1) == 0) {
            const __m512i A = X[R], B = X[R | 1 << Bit];
            X[R] = _mm512_permutex2var_epi8(A, Low, B);
            X[R | 1 << Bit] = _mm512_permutex2var_epi8(A, High, B);
        }
}

// TurnBytes turns every 8×8 block of bits around its other diagonal: bit j of byte i becomes bit
// 7-i of byte 7-j. The bytes of each 64-bit element are the matrix and the constant picks one of
// its columns per byte.
[[gnu::always_inline]] inline void TurnBytes(__m512i *X)
{
    const __m512i Columns = _mm512_set1_epi64(0x0102040810204080);
#pragma GCC unroll 32
    for (int R = 0; R < 32; ++R)
        X[R] = _mm512_gf2p8affine_epi64_epi8(Columns, X[R], 0);
}

// At first variable k's place c of each 32-bit element holds its bits 8c … 8c+7: the first two
// rounds trade k's top bits for c, the turn brings the bits of a byte out as places, and the last
// three rounds trade them for k's low bits. Bit i of the words then lies in variable i ^ 7.
[[gnu::always_inline]] inline void TransposeGfni(Lanes<16> *A)
{
    __m512i X[32];
#pragma GCC unroll 32
    for (int R = 0; R < 32; ++R)
        std::memcpy(&X[R], &A[R], sizeof X[R]);
    TradeBits<4, 1>(X);
    TradeBits<3, 0>(X);
    TurnBytes(X);
    TradeBits<2, 2>(X);
    TradeBits<1, 1>(X);
    TradeBits<0, 0>(X);
#pragma GCC unroll 32
    for (int R = 0; R < 32; ++R)
        std::memcpy(&A[R ^ 7], &X[R], sizeof X[R]);
}

[[gnu::always_inline]] inline void UntransposeGfni(Lanes<16> *A)
{
    __m512i X[32];
#pragma GCC unroll 32
    for (int R = 0; R < 32; ++R)
        std::memcpy(&X[R ^ 7], &A[R], sizeof X[R]);
    TradeBits<0, 0>(X);
    TradeBits<1, 1>(X);
    TradeBits<2, 2>(X);
    TurnBytes(X);
    TradeBits<3, 0>(X);
    TradeBits<4, 1>(X);
#pragma GCC unroll 32
    for (int R = 0; R < 32; ++R)
        std::memcpy(&A[R], &X[R], sizeof X[R]);
}

} // namespace

[[gnu::flatten]] std::size_t CollisionFilterBatches_Avx512Gfni(const std::uint8_t *Data,
                                                               std::size_t Blocks,
                                                               std::uint32_t *Masks)
{
    return FilterBatches<16, LoadSixteen, TransposeGfni, UntransposeGfni>(Data, Blocks, Masks);
}

} // namespace kvsha1::internal
