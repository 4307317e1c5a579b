// The SHA-256 compression function on the x86 SHA extensions (sha256rnds2, sha256msg1,
// sha256msg2) with SSSE3/SSE4.1 for the shuffles. This is the only SHA-256 file built with
// -msse4.1 -msha; it is called only when the CPU has both.
//
// sha256rnds2 runs two rounds on the state split across two registers, ABEF and CDGH (A in the
// highest lane), which is why the state is rearranged on the way in and back on the way out.
// Each group of four rounds takes four message words in one register, W[t] in the lowest lane:
// the first two rounds use the low half, and the high half is moved down for the other two.
//
// The schedule never touches memory in an optimised build: it lives in four registers that roll
// through the 16 groups. Before returning, every vector register is cleared, so no message word
// outlives the call in a register either.

#include "digest/internal/SHA256Blocks.h"
#include "digest/internal/WipeVectors.h"

#include <immintrin.h>

namespace kvsha1::internal {
namespace {

inline __m128i RoundConstants(int Group)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(kSHA256Rounds + 4 * Group));
}

// FourRounds runs group Group on the state with the message words Words.
inline void FourRounds(__m128i &Abef, __m128i &Cdgh, __m128i Words, int Group)
{
    const __m128i Sum = _mm_add_epi32(Words, RoundConstants(Group));
    Cdgh = _mm_sha256rnds2_epu32(Cdgh, Abef, Sum);
    Abef = _mm_sha256rnds2_epu32(Abef, Cdgh, _mm_shuffle_epi32(Sum, 0x0E));
}

// NextWords completes the words of the group after Newest's: Started holds their sha256msg1
// part (W[t-16] + σ0(W[t-15]) for each), Older and Newest the words of the two groups before,
// which give W[t-7] and W[t-2].
inline __m128i NextWords(__m128i Started, __m128i Older, __m128i Newest)
{
    return _mm_sha256msg2_epu32(_mm_add_epi32(Started, _mm_alignr_epi8(Newest, Older, 4)), Newest);
}

} // namespace

void SHA256Blocks_ShaNi(std::uint32_t State[8], const std::uint8_t *Data, std::size_t Blocks)
{
    // Reverses the bytes of each word: the message is big-endian.
    const __m128i ReverseWords = _mm_set_epi64x(0x0C0D0E0F08090A0BLL, 0x0405060700010203LL);

    const __m128i Abcd = _mm_loadu_si128(reinterpret_cast<const __m128i *>(State));
    const __m128i Efgh = _mm_loadu_si128(reinterpret_cast<const __m128i *>(State + 4));
    const __m128i Cdab = _mm_shuffle_epi32(Abcd, 0xB1);
    const __m128i Hgfe = _mm_shuffle_epi32(Efgh, 0x1B);
    __m128i Abef = _mm_alignr_epi8(Cdab, Hgfe, 8);
    __m128i Cdgh = _mm_blend_epi16(Hgfe, Cdab, 0xF0);

    for (; Blocks != 0; --Blocks, Data += 64) {
        const __m128i AbefSaved = Abef;
        const __m128i CdghSaved = Cdgh;
        const auto *P = reinterpret_cast<const __m128i *>(Data);
        __m128i M0 = _mm_shuffle_epi8(_mm_loadu_si128(P + 0), ReverseWords);
        __m128i M1 = _mm_shuffle_epi8(_mm_loadu_si128(P + 1), ReverseWords);
        __m128i M2 = _mm_shuffle_epi8(_mm_loadu_si128(P + 2), ReverseWords);
        __m128i M3 = _mm_shuffle_epi8(_mm_loadu_si128(P + 3), ReverseWords);

        // Group g runs on the words in register g mod 4. Groups 3 to 14 complete the words of
        // the next group from what sha256msg1 started in its register three groups earlier, and
        // groups 1 to 12 then start the words of group g + 3 in the register of group g - 1,
        // whose own words the completion still needed.
        FourRounds(Abef, Cdgh, M0, 0);
        FourRounds(Abef, Cdgh, M1, 1);
        M0 = _mm_sha256msg1_epu32(M0, M1);
        FourRounds(Abef, Cdgh, M2, 2);
        M1 = _mm_sha256msg1_epu32(M1, M2);

#define KVSHA256_GROUP(Group, Current, Previous, Next)                                             \
    FourRounds(Abef, Cdgh, Current, Group);                                                        \
    Next = NextWords(Next, Previous, Current);                                                     \
    Previous = _mm_sha256msg1_epu32(Previous, Current);

        KVSHA256_GROUP(3, M3, M2, M0)
        KVSHA256_GROUP(4, M0, M3, M1)
        KVSHA256_GROUP(5, M1, M0, M2)
        KVSHA256_GROUP(6, M2, M1, M3)
        KVSHA256_GROUP(7, M3, M2, M0)
        KVSHA256_GROUP(8, M0, M3, M1)
        KVSHA256_GROUP(9, M1, M0, M2)
        KVSHA256_GROUP(10, M2, M1, M3)
        KVSHA256_GROUP(11, M3, M2, M0)
        KVSHA256_GROUP(12, M0, M3, M1)
#undef KVSHA256_GROUP
        // The last groups start no more words.
        FourRounds(Abef, Cdgh, M1, 13);
        M2 = NextWords(M2, M0, M1);
        FourRounds(Abef, Cdgh, M2, 14);
        M3 = NextWords(M3, M1, M2);
        FourRounds(Abef, Cdgh, M3, 15);

        Abef = _mm_add_epi32(Abef, AbefSaved);
        Cdgh = _mm_add_epi32(Cdgh, CdghSaved);
    }

    const __m128i Feba = _mm_shuffle_epi32(Abef, 0x1B);
    const __m128i Dchg = _mm_shuffle_epi32(Cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(State), _mm_blend_epi16(Feba, Dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(State + 4), _mm_alignr_epi8(Dchg, Feba, 8));

    WipeVectorRegisters();
}

} // namespace kvsha1::internal
