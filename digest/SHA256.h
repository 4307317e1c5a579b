// The SHA-256 engine (FIPS 180-4): an incremental digest over byte pieces and the one-shot form
// for a buffer. The checksum lists that come with downloads today are mostly SHA-256, so the list
// window checks and writes them; the main window stays SHA-1.
//
// Like the SHA-1 engine it does no I/O, allocates nothing and cannot fail, and knows nothing of
// Qt. The compression runs the fastest variant that the build and the processor have, chosen once
// by the one dispatcher (KVSHA1_SHA256_VARIANT names another, for the tests).

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// TSHA256Digest is the 32-byte result: H0 most significant byte first, then H1 … H7.
using TSHA256Digest = std::array<std::uint8_t, 32>;

// TSHA256Context is the running state, a plain record owned by the caller.
//
// Invariant between calls: every byte of Block at or after BlockIndex is zero, so that SHA256Final
// builds the padding without writing zeros of its own, and no message bytes stay in Block once
// they are compressed. SHA256Final wipes the whole context.
struct TSHA256Context {
    std::uint64_t ByteCount;  // message bytes fed so far
    std::uint32_t BlockIndex; // bytes waiting in Block; 0 to 63 between calls
    std::uint32_t H[8];
    std::uint8_t Block[64];
};

// SHA256Init clears the context and loads the initial hash value.
void SHA256Init(TSHA256Context &Context);

// SHA256Update feeds Length bytes; 0 changes nothing. Data may be unaligned.
void SHA256Update(TSHA256Context &Context, const void *Data, std::size_t Length);

// SHA256Final pads, compresses what is left and writes the digest. The context is wiped and needs
// SHA256Init before it is fed again.
void SHA256Final(TSHA256Context &Context, TSHA256Digest &Digest);

// SHA256Buffer is SHA256Init, SHA256Update and SHA256Final on a context of its own.
void SHA256Buffer(const void *Data, std::size_t Length, TSHA256Digest &Digest);
