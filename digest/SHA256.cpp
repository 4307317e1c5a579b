#include "digest/SHA256.h"

#include "digest/internal/SHA1Blocks.h"
#include "digest/internal/SHA256Blocks.h"

#include <cstring>

using kvsha1::internal::kSHA256Initial;
using kvsha1::internal::SHA256Blocks;
using kvsha1::internal::WipeBytes;

namespace {

void StoreBigEndian(std::uint8_t *P, std::uint32_t X)
{
    P[0] = std::uint8_t(X >> 24);
    P[1] = std::uint8_t(X >> 16);
    P[2] = std::uint8_t(X >> 8);
    P[3] = std::uint8_t(X);
}

// Transform compresses the full Block and wipes it, so that no message bytes stay in the context
// longer than they wait for a block to fill.
void Transform(TSHA256Context &Context)
{
    Context.BlockIndex = 0;
    SHA256Blocks(Context.H, Context.Block, 1);
    WipeBytes(Context.Block, sizeof Context.Block);
}

} // namespace

void SHA256Init(TSHA256Context &Context)
{
    std::memset(&Context, 0, sizeof Context);
    std::memcpy(Context.H, kSHA256Initial, sizeof Context.H);
}

void SHA256Update(TSHA256Context &Context, const void *Data, std::size_t Length)
{
    if (Length == 0)
        return; // also keeps a null Data pointer away from memcpy
    Context.ByteCount += Length;
    const auto *Bytes = static_cast<const std::uint8_t *>(Data);

    if (Context.BlockIndex != 0) {
        const std::size_t Room = 64 - Context.BlockIndex;
        if (Room > Length) {
            std::memcpy(Context.Block + Context.BlockIndex, Bytes, Length);
            Context.BlockIndex += std::uint32_t(Length);
            return;
        }
        std::memcpy(Context.Block + Context.BlockIndex, Bytes, Room);
        Bytes += Room;
        Length -= Room;
        Transform(Context);
    }

    // Whole blocks are compressed straight from the caller's data; only a tail shorter than a
    // block is copied.
    if (Length >= 64) {
        SHA256Blocks(Context.H, Bytes, Length / 64);
        Bytes += Length / 64 * 64;
        Length %= 64;
    }
    if (Length != 0) {
        std::memcpy(Context.Block, Bytes, Length);
        Context.BlockIndex = std::uint32_t(Length);
    }
}

void SHA256Final(TSHA256Context &Context, TSHA256Digest &Digest)
{
    // Block is zero past BlockIndex: Transform wipes it, and Init clears it.
    Context.Block[Context.BlockIndex] = 0x80;
    // With the 0x80 at byte 56 or later the 8-byte count no longer fits: that block goes out as
    // it is and the count gets a block of its own.
    if (Context.BlockIndex > 55)
        Transform(Context);
    const std::uint64_t Bits = Context.ByteCount * 8;
    StoreBigEndian(Context.Block + 56, std::uint32_t(Bits >> 32));
    StoreBigEndian(Context.Block + 60, std::uint32_t(Bits));
    Transform(Context);

    for (int I = 0; I < 8; ++I)
        StoreBigEndian(Digest.data() + 4 * I, Context.H[I]);
    WipeBytes(&Context, sizeof Context);
}

void SHA256Buffer(const void *Data, std::size_t Length, TSHA256Digest &Digest)
{
    TSHA256Context Context;
    SHA256Init(Context);
    SHA256Update(Context, Data, Length);
    SHA256Final(Context, Digest);
}
