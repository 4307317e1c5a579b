// The compression function on the x86 SHA extensions (sha1rnds4, sha1nexte, sha1msg1, sha1msg2)
// with SSSE3/SSE4.1 for the byte shuffle. This is the only file built with -msse4.1 -msha; it is
// called only when the CPU has both.
//
// The chaining value stays in two vector registers across all the blocks of one call: ABCD with
// A in the highest lane, and E in the highest lane of a second register. Each group of four steps
// takes four message words in one register, W[t] in the highest lane, which is why every load is
// byte-reversed as a whole.
//
// The message schedule never touches memory in an optimised build: it lives in four registers
// that roll through the 20 groups. Before returning, every vector register is cleared, so no
// message word outlives the call in a register either. (An unoptimised build may spill any of
// these values to the stack, as it does for every local; the wiping promise is for the optimised
// product.)

#include "digest/internal/SHA1Blocks.h"
#include "digest/internal/WipeVectors.h"

#include <immintrin.h>

namespace kvsha1::internal {
namespace {

// One group of four steps. E holds the E input of the group (with the message words already
// added), Func selects the step function and constant (0 to 3 for steps 0-19 … 60-79).
template <int Func> inline __m128i FourSteps(__m128i &Abcd, __m128i E)
{
    const __m128i Before = Abcd;
    Abcd = _mm_sha1rnds4_epu32(Abcd, E, Func);
    return Before;
}

// The next four schedule words from the last sixteen: W[t-16..t-13] in M0 … W[t-4..t-1] in M3.
inline __m128i NextWords(__m128i M0, __m128i M1, __m128i M2, __m128i M3)
{
    return _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(M0, M1), M2), M3);
}

// Compress is SHA1Blocks_ShaNi, and with Chains also SHA1BlocksNoting_ShaNi: the stores of each
// block's output stay off the chain of sha1rnds4, which is what bounds the speed.
[[gnu::always_inline]] inline void Compress(std::uint32_t State[5], const std::uint8_t *Data,
                                            std::size_t Blocks, std::uint32_t (*Chains)[5])
{
    const __m128i ReverseBytes = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);

    __m128i Abcd = _mm_loadu_si128(reinterpret_cast<const __m128i *>(State));
    Abcd = _mm_shuffle_epi32(Abcd, 0x1B); // H0 into the highest lane
    __m128i E = _mm_set_epi32(int(State[4]), 0, 0, 0);

    for (; Blocks != 0; --Blocks, Data += 64) {
        const __m128i AbcdSaved = Abcd;
        const __m128i ESaved = E;
        const auto *P = reinterpret_cast<const __m128i *>(Data);
        __m128i M0 = _mm_shuffle_epi8(_mm_loadu_si128(P + 0), ReverseBytes);
        __m128i M1 = _mm_shuffle_epi8(_mm_loadu_si128(P + 1), ReverseBytes);
        __m128i M2 = _mm_shuffle_epi8(_mm_loadu_si128(P + 2), ReverseBytes);
        __m128i M3 = _mm_shuffle_epi8(_mm_loadu_si128(P + 3), ReverseBytes);

        // The first group adds E itself; every later group gets its E from the A of four steps
        // before, rotated by 30, which sha1nexte forms while adding the message words.
        __m128i Prev = FourSteps<0>(Abcd, _mm_add_epi32(E, M0));
        Prev = FourSteps<0>(Abcd, _mm_sha1nexte_epu32(Prev, M1));
        Prev = FourSteps<0>(Abcd, _mm_sha1nexte_epu32(Prev, M2));
        Prev = FourSteps<0>(Abcd, _mm_sha1nexte_epu32(Prev, M3));

        // Groups 4 to 19: the schedule register that held the oldest words receives the newest.
#define KVSHA1_GROUP(Func, Oldest, Older, Old, Newest)                                             \
    Oldest = NextWords(Oldest, Older, Old, Newest);                                                \
    Prev = FourSteps<Func>(Abcd, _mm_sha1nexte_epu32(Prev, Oldest));

        KVSHA1_GROUP(0, M0, M1, M2, M3) // steps 16-19
        KVSHA1_GROUP(1, M1, M2, M3, M0) // 20-23
        KVSHA1_GROUP(1, M2, M3, M0, M1)
        KVSHA1_GROUP(1, M3, M0, M1, M2)
        KVSHA1_GROUP(1, M0, M1, M2, M3)
        KVSHA1_GROUP(1, M1, M2, M3, M0) // 36-39
        KVSHA1_GROUP(2, M2, M3, M0, M1) // 40-43
        KVSHA1_GROUP(2, M3, M0, M1, M2)
        KVSHA1_GROUP(2, M0, M1, M2, M3)
        KVSHA1_GROUP(2, M1, M2, M3, M0)
        KVSHA1_GROUP(2, M2, M3, M0, M1) // 56-59
        KVSHA1_GROUP(3, M3, M0, M1, M2) // 60-63
        KVSHA1_GROUP(3, M0, M1, M2, M3)
        KVSHA1_GROUP(3, M1, M2, M3, M0)
        KVSHA1_GROUP(3, M2, M3, M0, M1)
        KVSHA1_GROUP(3, M3, M0, M1, M2) // 76-79
#undef KVSHA1_GROUP

        // The new E is the A of four steps before the end, rotated, plus the saved E.
        E = _mm_sha1nexte_epu32(Prev, ESaved);
        Abcd = _mm_add_epi32(Abcd, AbcdSaved);
        if (Chains) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(*Chains), _mm_shuffle_epi32(Abcd, 0x1B));
            (*Chains++)[4] = std::uint32_t(_mm_extract_epi32(E, 3));
        }
    }

    Abcd = _mm_shuffle_epi32(Abcd, 0x1B);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(State), Abcd);
    State[4] = std::uint32_t(_mm_extract_epi32(E, 3));

    WipeVectorRegisters();
}

} // namespace

void SHA1Blocks_ShaNi(std::uint32_t State[5], const std::uint8_t *Data, std::size_t Blocks)
{
    Compress(State, Data, Blocks, nullptr);
}

void SHA1BlocksNoting_ShaNi(std::uint32_t State[5], const std::uint8_t *Data, std::size_t Blocks,
                            std::uint32_t (*Chains)[5])
{
    Compress(State, Data, Blocks, Chains);
}
} // namespace kvsha1::internal
