#include "digest/internal/AttackWatch.h"

#include "digest/internal/SHA1Blocks.h"

#include <new>
#include <thread>

namespace kvsha1::internal {

AttackWatch::~AttackWatch()
{
    // Only the jobs ever filled hold message bytes; the rest of a queue was never written, and
    // wiping it whole would cost a small file more than its digest.
    for (Queue *Q : {&m_Own, m_Second.get()})
        if (Q)
            WipeBytes(Q->Jobs, Q->Filled * sizeof Q->Jobs[0]);
}

void AttackWatch::updateNoting(TSHA1Context &Context, const Piece &P, std::uint32_t Length)
{
    // Chains[I] goes into block I of the piece, and comes out of block I-1.
    std::uint32_t Chains[kPieceSize / 64 + 1][5] = {
        {Context.H0, Context.H1, Context.H2, Context.H3, Context.H4}};
    std::uint32_t State[5];
    std::memcpy(State, Chains[0], sizeof State);
    const std::uint32_t Whole = Length / 64 * 64;
    FeedFetchingAhead(P.Data, Whole, P.FetchEnd, [&](const std::uint8_t *At, std::uint32_t Step) {
        m_Noting(State, At, Step / 64, Chains + (At - P.Data) / 64 + 1);
    });
    Context.H0 = State[0];
    Context.H1 = State[1];
    Context.H2 = State[2];
    Context.H3 = State[3];
    Context.H4 = State[4];
    // As SHA1Update counts: the low word with a carry into the high one (Whole is far below 2^29).
    const std::uint32_t Bits = Whole << 3;
    Context.BitCountLow += Bits;
    if (Context.BitCountLow < Bits)
        ++Context.BitCountHigh;
    SHA1Update(Context, P.Data + Whole, Length - Whole);
    for (const CollisionCandidate &C : P.Candidates.List) {
        const std::size_t At = C.Block - P.Candidates.FirstBlock;
        queue(Chains[At], Chains[At + 1], P.Data + 64 * At, C.Vectors);
    }
}

void AttackWatch::acceptHelp()
{
    if (!m_Second)
        m_Second.reset(new (std::nothrow) Queue);
}

void AttackWatch::runOffered()
{
    int Expected = kOffered;
    if (!m_Offer.compare_exchange_strong(Expected, kTaken, std::memory_order_acquire))
        return;
    if (CheckCollisionJobs({m_Offered->Jobs, m_Offered->Count}))
        m_HelperFound.store(true, std::memory_order_relaxed);
    m_Offer.store(kFree, std::memory_order_release);
}

bool AttackWatch::takeBack()
{
    int Expected = kOffered;
    if (m_Offer.compare_exchange_strong(Expected, kFree, std::memory_order_acquire))
        check(*m_Offered);
    return Expected != kTaken;
}

void AttackWatch::check(Queue &Q)
{
    m_Found = CheckCollisionJobs({Q.Jobs, Q.Count}) || m_Found;
    Q.Count = 0;
}

void AttackWatch::flush()
{
    if (!m_Second || !takeBack()) {
        check(*m_Filling);
        return;
    }
    // Nothing is on offer now: the full queue goes, and the other one is filled meanwhile.
    Queue *const Full = m_Filling;
    m_Filling = Full == &m_Own ? m_Second.get() : &m_Own;
    m_Filling->Count = 0;
    m_Offered = Full;
    m_Offer.store(kOffered, std::memory_order_release);
}

bool AttackWatch::finish(const TSHA1Context &Context)
{
    std::uint8_t Tail[128] = {};
    std::memcpy(Tail, Context.Block, Context.BlockIndex);
    Tail[Context.BlockIndex] = 0x80;
    const std::size_t Blocks = Context.BlockIndex > 55 ? 2 : 1;
    for (int I = 0; I < 4; ++I) {
        Tail[64 * Blocks - 8 + I] = std::uint8_t(Context.BitCountHigh >> (24 - 8 * I));
        Tail[64 * Blocks - 4 + I] = std::uint8_t(Context.BitCountLow >> (24 - 8 * I));
    }
    std::uint32_t Masks[2];
    CollisionFilterBlocks(Tail, Blocks, Masks);
    std::uint32_t Chain[5] = {Context.H0, Context.H1, Context.H2, Context.H3, Context.H4};
    for (std::size_t B = 0; B < Blocks; ++B) {
        std::uint32_t In[5];
        std::memcpy(In, Chain, sizeof Chain);
        SHA1Blocks(Chain, Tail + 64 * B, 1);
        if (Masks[B] != 0)
            queue(In, Chain, Tail + 64 * B, Masks[B]);
    }
    WipeBytes(Tail, sizeof Tail);
    // The helping thread has been joined by now, so a queue it took is checked already; waiting
    // for it only covers a caller that lets it run on.
    while (!takeBack())
        std::this_thread::yield();
    check(*m_Filling);
    return m_Found || m_HelperFound.load(std::memory_order_acquire);
}

} // namespace kvsha1::internal
