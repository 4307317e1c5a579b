// The SHA-1 engine (FIPS 180-1): an incremental digest over byte pieces, the one-shot forms for a
// buffer and for an ANSI byte string, and the 40-character text form of a digest.
//
// The engine does no I/O, allocates nothing and cannot fail: every input, the empty one included,
// yields a digest. Nothing here knows about Qt, so the engine can be tested and benchmarked alone.

#pragma once

#include <array>
#include <cstdint>
#include <string>

// TSHA1Digest is the 20-byte result: H0 most significant byte first, then H1 … H4.
using TSHA1Digest = std::array<std::uint8_t, 20>;

// An ANSI byte string: one byte per character, its length its number of bytes. No code page is
// ever applied to it.
using AnsiString = std::string;

// TSHA1Context is the running state, a plain record owned by the caller.
//
// Invariant between calls: every byte of Block at or after BlockIndex is zero. SHA1Final relies on
// it to build the padding without writing zeros of its own.
struct TSHA1Context {
    std::uint32_t BitCountHigh; // message bits fed so far, high word
    std::uint32_t BitCountLow;  // … and low word; both wrap modulo 2^32
    std::uint32_t BlockIndex;   // bytes waiting in Block; 0 to 63 between calls
    std::uint32_t H0;
    std::uint32_t H1;
    std::uint32_t H2;
    std::uint32_t H3;
    std::uint32_t H4;
    std::uint8_t Block[64];
};

// SHA1Init clears the whole context and loads the initial hash value.
void SHA1Init(TSHA1Context &Context);

// SHA1Update feeds Length bytes. A length of 0 changes nothing. Data may be unaligned.
void SHA1Update(TSHA1Context &Context, const void *Data, std::uint32_t Length);

// SHA1Final pads, compresses what is left and writes the digest. The context is spent afterwards
// (its chaining words are in output byte order) and needs SHA1Init before it is fed again.
void SHA1Final(TSHA1Context &Context, TSHA1Digest &Digest);

// SHA1Buffer is SHA1Init, SHA1Update and SHA1Final on a context of its own.
void SHA1Buffer(const void *Data, std::uint32_t Length, TSHA1Digest &Digest);

// SHA1String digests the bytes of S exactly as stored, with no character conversion.
void SHA1String(const AnsiString &S, TSHA1Digest &Digest);

// SHA1DigestToText renders a digest as 40 uppercase hexadecimal digits, byte 0 first, high nibble
// first.
AnsiString SHA1DigestToText(TSHA1Digest Digest);
