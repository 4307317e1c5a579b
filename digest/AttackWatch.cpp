#include "digest/internal/AttackWatch.h"

#include "digest/internal/SHA1Blocks.h"

namespace kvsha1::internal {

AttackWatch::~AttackWatch()
{
    // Only the jobs ever filled hold message bytes; the rest of the queue was never written, and
    // wiping it whole would cost a small file more than its digest.
    WipeBytes(m_Jobs, m_Filled * sizeof m_Jobs[0]);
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
    flush();
    return m_Found;
}

void AttackWatch::flush()
{
    m_Found = CheckCollisionJobs({m_Jobs, m_Count}) || m_Found;
    m_Count = 0;
}

} // namespace kvsha1::internal
