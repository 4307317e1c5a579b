// The SHA-1 compression function, the one place that turns 64-byte blocks into chaining words.
// Everything above it (padding, counting, buffering) is shared; an implementation only has to
// compress whole blocks. SHA1Blocks is the name the engine calls.

#pragma once

#include <cstddef>
#include <cstdint>

namespace kvsha1::internal {

// SHA1Blocks compresses Blocks consecutive 64-byte blocks of Data into State (H0 … H4). Data
// needs no alignment. The message schedule is wiped before it returns.
void SHA1Blocks(std::uint32_t State[5], const std::uint8_t *Data, std::size_t Blocks);

// The portable implementation, always present.
void SHA1Blocks_Generic(std::uint32_t State[5], const std::uint8_t *Data, std::size_t Blocks);

// WipeBytes overwrites memory with zeros in a way the compiler may not drop as a dead store.
void WipeBytes(void *Data, std::size_t Length);

} // namespace kvsha1::internal
