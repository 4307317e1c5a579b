// A piece of the file as the file digest takes it, and the digest of one piece (SHA-1 or SHA-256)
// with the bytes ahead of it asked into the processor's cache meanwhile.

#pragma once

#include "digest/SHA256.h"
#include "digest/SHAKitbox.h"
#include "digest/internal/CollisionDetect.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kvsha1::internal {

// The engine is fed, and the percentage worked out, once per piece of this size. The percentages
// a file reports depend on it, so it does not change with the size of the reads.
inline constexpr std::size_t kPieceSize = 4096;

// PieceCandidates are the blocks of one piece that passed the collision filter: List holds them
// with their block numbers counted from block FirstBlock of the piece's slot, in order.
struct PieceCandidates {
    std::span<const CollisionCandidate> List;
    std::size_t FirstBlock = 0;
};

// TakeCandidates gives the candidates of the piece of Length bytes at Offset of a slot whose
// candidates are All, those before Next having gone to earlier pieces; Next moves past the piece's.
inline PieceCandidates TakeCandidates(std::span<const CollisionCandidate> All, std::size_t &Next,
                                      std::size_t Offset, std::size_t Length)
{
    const std::size_t First = Next, End = (Offset + Length) / 64;
    while (Next < All.size() && All[Next].Block < End)
        ++Next;
    return {All.subspan(First, Next - First), Offset / 64};
}

// Piece is one piece of the file as the digest loop takes it.
struct Piece {
    const std::uint8_t *Data = nullptr;
    // The file's next bytes follow the piece in memory up to here, and may be asked for ahead.
    const std::uint8_t *FetchEnd = nullptr;
    PieceCandidates Candidates;
};

// The reader's copy leaves the bytes in the other core's cache, and the processor's own prefetcher
// stops at every 4 KiB page, so the digest asks for the bytes kFetchAhead beyond where it works. It
// asks a little at a time, kFetchStep bytes for every kFetchStep digested: a whole piece asked for
// at once fills the processor's queue of outstanding misses, and the digest stalls until it drains.
inline constexpr std::uint32_t kFetchStep = 1024;
inline constexpr std::size_t kFetchAhead = 4096;

// FeedFetchingAhead hands Length bytes at Data to Feed(Data, Length) in steps of kFetchStep,
// asking for the bytes ahead of them up to FetchEnd meanwhile. Inline, as the digest loop calls it
// for every piece.
template <typename Feed>
inline void FeedFetchingAhead(const std::uint8_t *Data, std::uint32_t Length,
                              const std::uint8_t *FetchEnd, Feed &&Update)
{
    for (std::uint32_t Done = 0; Done < Length;) {
        const std::uint32_t Step = std::min(kFetchStep, Length - Done);
        const std::uint8_t *const At = Data + Done;
        if (FetchEnd > At && std::size_t(FetchEnd - At) > kFetchAhead) {
            const std::uint8_t *const Ahead = At + kFetchAhead;
            const std::size_t Fetch = std::min(std::size_t(Step), std::size_t(FetchEnd - Ahead));
            for (std::size_t Line = 0; Line < Fetch; Line += 64)
                __builtin_prefetch(Ahead + Line);
        }
        Update(At, Step);
        Done += Step;
    }
}

// UpdateFetchingAhead is SHA1Update on Length bytes at Data, asking for the bytes ahead of them up
// to FetchEnd meanwhile.
inline void UpdateFetchingAhead(TSHA1Context &Context, const std::uint8_t *Data,
                                std::uint32_t Length, const std::uint8_t *FetchEnd)
{
    FeedFetchingAhead(Data, Length, FetchEnd, [&](const std::uint8_t *At, std::uint32_t Step) {
        SHA1Update(Context, At, Step);
    });
}

// UpdateFetchingAhead is SHA256Update on Length bytes at Data, asking for the bytes ahead of them
// up to FetchEnd meanwhile.
inline void UpdateFetchingAhead(TSHA256Context &Context, const std::uint8_t *Data,
                                std::uint32_t Length, const std::uint8_t *FetchEnd)
{
    FeedFetchingAhead(Data, Length, FetchEnd, [&](const std::uint8_t *At, std::uint32_t Step) {
        SHA256Update(Context, At, Step);
    });
}

} // namespace kvsha1::internal
