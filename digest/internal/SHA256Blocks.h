// The SHA-256 compression function, as digest/internal/SHA1Blocks.h is SHA-1's: SHA256Blocks is
// the name the engine calls, and it forwards to the fastest variant that both this build and the
// running CPU have, chosen once by the one dispatcher (digest/CpuDispatch.cpp).
//
// Every variant leaves no message words behind in memory it owns: the portable one wipes its
// schedule array, and the one that keeps its schedule in vector registers clears those registers.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kvsha1::internal {

// SHA256Blocks compresses Blocks consecutive 64-byte blocks of Data into State (H0 … H7). Data
// needs no alignment. The message schedule is wiped before it returns.
void SHA256Blocks(std::uint32_t State[8], const std::uint8_t *Data, std::size_t Blocks);

using SHA256BlocksFunction = void (*)(std::uint32_t State[8], const std::uint8_t *Data,
                                      std::size_t Blocks);

// The variants, each with the SHA256Blocks contract. SHA256Blocks_Generic is portable C++ and
// always present; SHA256Blocks_ShaNi uses the SHA extensions, exists only when the build includes
// it (see SHA256Variants) and may be called only on a CPU that has them.
void SHA256Blocks_Generic(std::uint32_t State[8], const std::uint8_t *Data, std::size_t Blocks);
void SHA256Blocks_ShaNi(std::uint32_t State[8], const std::uint8_t *Data, std::size_t Blocks);

// SHA256Variant describes one variant for the dispatcher, the tests and the benchmark.
struct SHA256Variant {
    const char *Name;              // "ShaNi", "Generic"
    const char *Needs;             // the CPU features it needs, for messages
    SHA256BlocksFunction Function; // nullptr when this build leaves the variant out
    bool CpuHasIt;                 // the running CPU has every feature it needs

    bool usable() const { return Function != nullptr && CpuHasIt; }
};

// SHA256Variants lists every variant, fastest first; the last one is the portable one, which is
// always usable.
std::span<const SHA256Variant> SHA256Variants();

// SHA256ChosenVariant is the variant that SHA256Blocks uses: the first usable one of
// SHA256Variants, or the usable one that the environment variable KVSHA1_SHA256_VARIANT names.
const SHA256Variant &SHA256ChosenVariant();

namespace sha256_constants {

// The published constants are the first 32 bits of the fractional parts of the square roots (the
// initial hash value) and cube roots (the round constants) of the first primes. FractionBits
// works them out again from that definition, so that the tables below are checked entry by entry
// where they are written: a wrong digit fails the build.
constexpr std::uint32_t FractionBits(unsigned Prime, int Root)
{
    // The largest X with X^Root <= Prime × 2^(32 × Root); its low 32 bits are the fraction's.
    using Wide = unsigned __int128;
    const Wide Target = Wide(Prime) << (32 * Root);
    std::uint64_t Low = 0, High = std::uint64_t(1) << 36;
    while (High - Low > 1) {
        const std::uint64_t Mid = Low + (High - Low) / 2;
        Wide Power = 1;
        for (int I = 0; I < Root; ++I)
            Power *= Mid;
        (Power <= Target ? Low : High) = Mid;
    }
    return std::uint32_t(Low);
}

inline constexpr unsigned kPrimes[64] = {
    2,   3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,
    59,  61,  67,  71,  73,  79,  83,  89,  97,  101, 103, 107, 109, 113, 127, 131,
    137, 139, 149, 151, 157, 163, 167, 173, 179, 181, 191, 193, 197, 199, 211, 223,
    227, 229, 233, 239, 241, 251, 257, 263, 269, 271, 277, 281, 283, 293, 307, 311};

constexpr bool IsPrime(unsigned N)
{
    for (unsigned D = 2; D * D <= N; ++D)
        if (N % D == 0)
            return false;
    return N >= 2;
}

constexpr bool PrimesAreTheFirst64()
{
    unsigned Next = 2;
    for (unsigned P : kPrimes) {
        while (!IsPrime(Next))
            ++Next;
        if (P != Next++)
            return false;
    }
    return true;
}
static_assert(PrimesAreTheFirst64());

} // namespace sha256_constants

inline constexpr std::uint32_t kSHA256Initial[8] = {0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u,
                                                    0xA54FF53Au, 0x510E527Fu, 0x9B05688Cu,
                                                    0x1F83D9ABu, 0x5BE0CD19u};

inline constexpr std::uint32_t kSHA256Rounds[64] = {
    0x428A2F98u, 0x71374491u, 0xB5C0FBCFu, 0xE9B5DBA5u, 0x3956C25Bu, 0x59F111F1u, 0x923F82A4u,
    0xAB1C5ED5u, 0xD807AA98u, 0x12835B01u, 0x243185BEu, 0x550C7DC3u, 0x72BE5D74u, 0x80DEB1FEu,
    0x9BDC06A7u, 0xC19BF174u, 0xE49B69C1u, 0xEFBE4786u, 0x0FC19DC6u, 0x240CA1CCu, 0x2DE92C6Fu,
    0x4A7484AAu, 0x5CB0A9DCu, 0x76F988DAu, 0x983E5152u, 0xA831C66Du, 0xB00327C8u, 0xBF597FC7u,
    0xC6E00BF3u, 0xD5A79147u, 0x06CA6351u, 0x14292967u, 0x27B70A85u, 0x2E1B2138u, 0x4D2C6DFCu,
    0x53380D13u, 0x650A7354u, 0x766A0ABBu, 0x81C2C92Eu, 0x92722C85u, 0xA2BFE8A1u, 0xA81A664Bu,
    0xC24B8B70u, 0xC76C51A3u, 0xD192E819u, 0xD6990624u, 0xF40E3585u, 0x106AA070u, 0x19A4C116u,
    0x1E376C08u, 0x2748774Cu, 0x34B0BCB5u, 0x391C0CB3u, 0x4ED8AA4Au, 0x5B9CCA4Fu, 0x682E6FF3u,
    0x748F82EEu, 0x78A5636Fu, 0x84C87814u, 0x8CC70208u, 0x90BEFFFAu, 0xA4506CEBu, 0xBEF9A3F7u,
    0xC67178F2u};

namespace sha256_constants {
constexpr bool TablesMatchTheirDefinition()
{
    for (int I = 0; I < 8; ++I)
        if (kSHA256Initial[I] != FractionBits(kPrimes[I], 2))
            return false;
    for (int I = 0; I < 64; ++I)
        if (kSHA256Rounds[I] != FractionBits(kPrimes[I], 3))
            return false;
    return true;
}
static_assert(TablesMatchTheirDefinition());
} // namespace sha256_constants

} // namespace kvsha1::internal
