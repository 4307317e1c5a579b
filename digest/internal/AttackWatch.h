// The file digest's side of the collision check: the digest of the pieces, with the chaining values
// around each block that the read-ahead's filter let through, which the full check of that block
// needs.

#pragma once

#include "digest/SHAKitbox.h"
#include "digest/internal/CollisionDetect.h"
#include "digest/internal/Piece.h"
#include "digest/internal/SHA1Blocks.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kvsha1::internal {

// SpareWork is work that the digesting thread offers to a thread with time to spare, the
// read-ahead's reader, which calls runOffered between its reads. Nothing is offered before
// acceptHelp says that such a thread runs; whatever it does not take, the digesting thread does
// itself.
class SpareWork {
public:
    virtual void acceptHelp() = 0;
    virtual void runOffered() = 0;

protected:
    ~SpareWork() = default;
};

// AttackWatch digests pieces as SHA1Update does and checks the blocks that passed the filter in
// full. The compression notes every block's output on its way where the chosen variant can (the
// SHA extensions), and is stopped before and after each such block elsewhere; either gives the
// chaining values that the check needs, and the check is queued; the queue is worked off in
// batches, whose checks run side by side, and before the answer is given. Every piece but the last
// is a whole number of blocks, so a piece always starts on a block of its own.
//
// The checks cost the digesting thread a twentieth of its time, and on a machine with a core to
// spare the reader waits for free slots most of the time. So once acceptHelp has been called, a
// full queue is offered to the reader (runOffered) while the digest fills a second one. When the
// second is full before the reader took the first, the digest takes it back and checks it itself;
// when the reader is checking the first, the digest checks the second itself: it never waits.
class AttackWatch final : public SpareWork {
public:
    AttackWatch() = default;
    ~AttackWatch();
    AttackWatch(const AttackWatch &) = delete;
    AttackWatch &operator=(const AttackWatch &) = delete;

    // update digests the first Length bytes of P into Context. Inline, as the digest loop calls
    // it for every piece.
    void update(TSHA1Context &Context, const Piece &P, std::uint32_t Length)
    {
        if (m_Noting && !P.Candidates.List.empty() && Context.BlockIndex == 0 &&
            Length <= kPieceSize) {
            updateNoting(Context, P, Length);
            return;
        }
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

    // acceptHelp lets full queues be offered to another thread from now on; without memory for a
    // second queue it changes nothing.
    void acceptHelp() override;

    // runOffered checks the queue on offer, if there is one. Called by the helping thread, at any
    // time until it is joined.
    void runOffered() override;

    // finish also checks the last one or two blocks, which the padding completes, and says
    // whether any block of the message closes a collision. Context is left as it was. Called once
    // no other thread can call runOffered any more.
    bool finish(const TSHA1Context &Context);

private:
    // Enough checks that the batches of the widest lanes are nearly always full, and that a queue
    // on offer takes the digest longer to follow with a full one (about 1.5 MiB of data) than the
    // reader needs to come back for it (it waits for a quarter of the read-ahead's ring, 1 MiB).
    static constexpr std::size_t kQueue = 1024;

    struct Queue {
        CollisionCheckJob Jobs[kQueue];
        std::size_t Count = 0;
        std::size_t Filled = 0; // the most jobs it has held
    };

    // The queue on offer: who has it. Free also when nothing was ever offered.
    enum Offer : int { kFree, kOffered, kTaken };

    // queue notes the check of a block that compressed chaining value In into Out.
    void queue(const std::uint32_t In[5], const std::uint32_t Out[5], const std::uint8_t *Block,
               std::uint32_t Vectors)
    {
        if (m_Filling->Count == kQueue)
            flush();
        Queue &Q = *m_Filling;
        CollisionCheckJob &Job = Q.Jobs[Q.Count++];
        Q.Filled = std::max(Q.Filled, Q.Count);
        std::memcpy(Job.ChainIn, In, sizeof Job.ChainIn);
        std::memcpy(Job.ChainOut, Out, sizeof Job.ChainOut);
        Job.Vectors = Vectors;
        std::memcpy(Job.Block, Block, 64);
    }

    // updateNoting is update through a compression that writes out every block's chaining value
    // on its way, which spares stopping it around each candidate: on a busy machine the stops
    // cost the digest as much as gathering the candidates costs the reader.
    void updateNoting(TSHA1Context &Context, const Piece &P, std::uint32_t Length);

    // flush empties the full queue being filled: onto offer, or checked here.
    void flush();
    void check(Queue &Q);
    // takeBack checks the queue on offer here if no other thread has taken it; false if one
    // has and is still checking it.
    bool takeBack();

    const SHA1NotingFunction m_Noting = SHA1ChosenNoting();
    Queue m_Own;
    std::unique_ptr<Queue> m_Second;
    Queue *m_Filling = &m_Own;
    Queue *m_Offered = nullptr; // written by this thread only while nothing is on offer
    std::atomic<int> m_Offer = kFree;
    std::atomic<bool> m_HelperFound = false;
    bool m_Found = false;
};

} // namespace kvsha1::internal
