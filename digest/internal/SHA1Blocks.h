// The SHA-1 compression function, the one place that turns 64-byte blocks into chaining words.
// Everything above it (padding, counting, buffering) is shared; an implementation only has to
// compress whole blocks. SHA1Blocks is the name the engine calls; it forwards to the fastest
// variant that both this build and the running CPU have, chosen on the first call and kept.
//
// Every variant leaves no message words behind in memory it owns: a schedule array on the stack
// is wiped before return, and the variant that keeps its schedule in vector registers clears
// those registers.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kvsha1::internal {

// SHA1Blocks compresses Blocks consecutive 64-byte blocks of Data into State (H0 … H4). Data
// needs no alignment. The message schedule is wiped before it returns.
void SHA1Blocks(std::uint32_t State[5], const std::uint8_t *Data, std::size_t Blocks);

using SHA1BlocksFunction = void (*)(std::uint32_t State[5], const std::uint8_t *Data,
                                    std::size_t Blocks);

// The variants, each with the SHA1Blocks contract. SHA1Blocks_Generic is portable C++ and always
// present. SHA1Blocks_Bmi2 is the same code compiled for BMI1/BMI2 (rotates and and-not without
// flag dependencies); SHA1Blocks_ShaNi uses the SHA extensions. The last two exist only when the
// build includes them (see SHA1Variants) and may be called only on a CPU that has them.
void SHA1Blocks_Generic(std::uint32_t State[5], const std::uint8_t *Data, std::size_t Blocks);
void SHA1Blocks_Bmi2(std::uint32_t State[5], const std::uint8_t *Data, std::size_t Blocks);
void SHA1Blocks_ShaNi(std::uint32_t State[5], const std::uint8_t *Data, std::size_t Blocks);

// SHA1BlocksNoting is SHA1Blocks that also writes the chaining value after each block into
// Chains (after block I into Chains[I]), for the collision check, which needs the values around
// the blocks that passed its filter. SHA1NotingFunction gives it for the chosen variant, or
// nullptr when that variant cannot note them on its way: calling it block by block would cost
// more than stopping only around the blocks that need it.
using SHA1NotingFunction = void (*)(std::uint32_t State[5], const std::uint8_t *Data,
                                    std::size_t Blocks, std::uint32_t (*Chains)[5]);
SHA1NotingFunction SHA1ChosenNoting();
void SHA1BlocksNoting_ShaNi(std::uint32_t State[5], const std::uint8_t *Data, std::size_t Blocks,
                            std::uint32_t (*Chains)[5]);

// SHA1Variant describes one variant for the dispatcher, the tests and the benchmark.
struct SHA1Variant {
    const char *Name;            // "ShaNi", "Bmi2", "Generic"
    const char *Needs;           // the CPU features it needs, for messages
    SHA1BlocksFunction Function; // nullptr when this build leaves the variant out
    bool CpuHasIt;               // the running CPU has every feature it needs

    bool usable() const { return Function != nullptr && CpuHasIt; }
};

// SHA1Variants lists every variant, fastest first; the last one is the portable one, which is
// always usable.
std::span<const SHA1Variant> SHA1Variants();

// SHA1ChosenVariant is the variant that SHA1Blocks uses: the first usable one of SHA1Variants, or
// the usable one that the environment variable KVSHA1_SHA1_VARIANT names.
const SHA1Variant &SHA1ChosenVariant();

// WipeBytes overwrites memory with zeros in a way the compiler may not drop as a dead store.
void WipeBytes(void *Data, std::size_t Length);

} // namespace kvsha1::internal
