// The file digest's side of the collision check: the digest of the pieces, stopped around each
// block that the read-ahead's filter let through, so that the full check of that block learns the
// chaining values it needs.

#pragma once

#include "digest/SHAKitbox.h"
#include "digest/internal/CollisionDetect.h"
#include "digest/internal/Piece.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kvsha1::internal {

// AttackWatch digests pieces as SHA1Update does and checks the blocks that passed the filter in
// full. It stops the compression before and after each such block, which gives the chaining
// values that the check needs, and queues the check; the queue is worked off in batches, whose
// checks run side by side, and before the answer is given. Every piece but the last is a whole
// number of blocks, so a piece always starts on a block of its own.
class AttackWatch {
public:
    AttackWatch() = default;
    ~AttackWatch();
    AttackWatch(const AttackWatch &) = delete;
    AttackWatch &operator=(const AttackWatch &) = delete;

    // update digests the first Length bytes of P into Context. Inline, as the digest loop calls
    // it for every piece.
    void update(TSHA1Context &Context, const Piece &P, std::uint32_t Length)
    {
        const std::uint8_t *const Data = P.Data;
        std::uint32_t Done = 0;
        for (const CollisionCandidate &C : P.Candidates.List) {
            const std::uint32_t At = std::uint32_t(C.Block - P.Candidates.FirstBlock) * 64;
            UpdateFetchingAhead(Context, Data + Done, At - Done, P.FetchEnd);
            const std::uint32_t In[5] = {Context.H0, Context.H1, Context.H2, Context.H3,
                                         Context.H4};
            SHA1Update(Context, Data + At, 64);
            const std::uint32_t Out[5] = {Context.H0, Context.H1, Context.H2, Context.H3,
                                          Context.H4};
            queue(In, Out, Data + At, C.Vectors);
            Done = At + 64;
        }
        UpdateFetchingAhead(Context, Data + Done, Length - Done, P.FetchEnd);
    }

    // finish also checks the last one or two blocks, which the padding completes, and says
    // whether any block of the message closes a collision. Context is left as it was.
    bool finish(const TSHA1Context &Context);

private:
    // queue notes the check of a block that compressed chaining value In into Out.
    void queue(const std::uint32_t In[5], const std::uint32_t Out[5], const std::uint8_t *Block,
               std::uint32_t Vectors)
    {
        if (m_Count == kQueue)
            flush();
        CollisionCheckJob &Job = m_Jobs[m_Count++];
        m_Filled = std::max(m_Filled, m_Count);
        std::memcpy(Job.ChainIn, In, sizeof Job.ChainIn);
        std::memcpy(Job.ChainOut, Out, sizeof Job.ChainOut);
        Job.Vectors = Vectors;
        std::memcpy(Job.Block, Block, 64);
    }

    void flush();

    // Enough checks that the batches of the widest lanes are nearly always full.
    static constexpr std::size_t kQueue = 256;
    CollisionCheckJob m_Jobs[kQueue];
    std::size_t m_Count = 0;
    std::size_t m_Filled = 0; // the most jobs the queue has held
    bool m_Found = false;
};

} // namespace kvsha1::internal
