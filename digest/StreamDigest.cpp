#include "digest/StreamDigest.h"

#include "digest/AnyDigest.h"
#include "digest/internal/CollisionDetect.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

using namespace kvsha1::internal;

constexpr std::size_t kStreamBuffer = 256 << 10;

// AnyStream digests the stream with one algorithm of the table, through its engine.
class AnyStream {
public:
    explicit AnyStream(DigestAlgorithm Algorithm) : m_Digest(Algorithm) {}
    void update(const std::uint8_t *Data, std::size_t Length) { m_Digest.update(Data, Length); }
    void finish(FileDigestResult &Result) { Result.Digests.add(m_Digest.finish()); }

private:
    AnyDigest m_Digest;
};

// The SHA-1 digest worked out block by block through the scan, which compresses and checks each
// block with the chaining value that goes into it; it pads as SHA1Final does, and the padding's
// blocks are scanned too, since an attack may close in them.
class CheckedSHA1Stream {
public:
    explicit CheckedSHA1Stream(DigestAlgorithm) {}
    void update(const std::uint8_t *Data, std::size_t Length)
    {
        m_Length += Length;
        if (m_Held != 0) {
            const std::size_t Taken = std::min(Length, 64 - m_Held);
            std::memcpy(m_Block + m_Held, Data, Taken);
            m_Held += Taken;
            Data += Taken;
            Length -= Taken;
            if (m_Held < 64)
                return;
            m_Found = ScanForCollision(m_Chain, m_Block, 1) || m_Found;
            m_Held = 0;
        }
        const std::size_t Blocks = Length / 64;
        m_Found = ScanForCollision(m_Chain, Data, Blocks) || m_Found;
        m_Held = Length - 64 * Blocks;
        std::memcpy(m_Block, Data + 64 * Blocks, m_Held);
    }
    void finish(FileDigestResult &Result)
    {
        std::uint8_t Tail[128] = {};
        std::memcpy(Tail, m_Block, m_Held);
        Tail[m_Held] = 0x80;
        const std::size_t TailLength = m_Held < 56 ? 64 : 128;
        const std::uint64_t Bits = m_Length * 8;
        for (int Byte = 0; Byte < 8; ++Byte)
            Tail[TailLength - 1 - Byte] = std::uint8_t(Bits >> (8 * Byte));
        m_Found = ScanForCollision(m_Chain, Tail, TailLength / 64) || m_Found;
        DigestValue Digest;
        Digest.setAlgorithm(DigestAlgorithm::SHA1);
        for (int Word = 0; Word < 5; ++Word)
            for (int Byte = 0; Byte < 4; ++Byte)
                Digest.data()[4 * Word + Byte] = std::uint8_t(m_Chain[Word] >> (24 - 8 * Byte));
        Result.Digests.add(Digest);
        Result.AttackFound = m_Found;
    }

private:
    std::uint32_t m_Chain[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::uint8_t m_Block[64] = {};
    std::size_t m_Held = 0;
    std::uint64_t m_Length = 0;
    bool m_Found = false;
};

template <typename Digester> FileDigestResult ReadStream(int Descriptor, DigestAlgorithm Algorithm)
{
    FileDigestResult Result;
    Digester Digest(Algorithm);
    const auto Buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kStreamBuffer);
    for (;;) {
        const ssize_t Delivered = ::read(Descriptor, Buffer.get(), kStreamBuffer);
        if (Delivered < 0 && errno == EINTR)
            continue;
        if (Delivered < 0) {
            Result.Outcome = FileResult::Fail(errno);
            return Result;
        }
        if (Delivered == 0)
            break;
        Digest.update(Buffer.get(), std::size_t(Delivered));
        Result.Size += std::uint64_t(Delivered);
    }
    Digest.finish(Result);
    return Result;
}

} // namespace

FileDigestResult DigestStream(int Descriptor, DigestAlgorithm Algorithm, bool CheckAttack)
{
    if (CheckAttack && Algorithm == DigestAlgorithm::SHA1)
        return ReadStream<CheckedSHA1Stream>(Descriptor, Algorithm);
    return ReadStream<AnyStream>(Descriptor, Algorithm);
}
