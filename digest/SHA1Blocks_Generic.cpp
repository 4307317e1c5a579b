#include "internal/SHA1Blocks.h"

#include <cstring>
#include <string.h>

namespace kvsha1::internal {
namespace {

constexpr std::uint32_t RotateLeft(std::uint32_t X, int N)
{
    return (X << N) | (X >> (32 - N));
}

inline std::uint32_t LoadBigEndian(const std::uint8_t *P)
{
    return (std::uint32_t(P[0]) << 24) | (std::uint32_t(P[1]) << 16) | (std::uint32_t(P[2]) << 8) |
           std::uint32_t(P[3]);
}

} // namespace

void WipeBytes(void *Data, std::size_t Length)
{
    explicit_bzero(Data, Length);
}

void SHA1Blocks_Generic(std::uint32_t State[5], const std::uint8_t *Data, std::size_t Blocks)
{
    std::uint32_t W[80];
    for (; Blocks != 0; --Blocks, Data += 64) {
        for (int T = 0; T < 16; ++T)
            W[T] = LoadBigEndian(Data + 4 * T);
        for (int T = 16; T < 80; ++T)
            W[T] = RotateLeft(W[T - 3] ^ W[T - 8] ^ W[T - 14] ^ W[T - 16], 1);

        std::uint32_t A = State[0], B = State[1], C = State[2], D = State[3], E = State[4];
        auto Step = [&](std::uint32_t F, std::uint32_t K, std::uint32_t Wt) {
            const std::uint32_t T = RotateLeft(A, 5) + F + E + Wt + K;
            E = D;
            D = C;
            C = RotateLeft(B, 30);
            B = A;
            A = T;
        };
        for (int T = 0; T < 20; ++T)
            Step(D ^ (B & (C ^ D)), 0x5A827999u, W[T]);
        for (int T = 20; T < 40; ++T)
            Step(B ^ C ^ D, 0x6ED9EBA1u, W[T]);
        for (int T = 40; T < 60; ++T)
            Step((B & C) | ((B | C) & D), 0x8F1BBCDCu, W[T]);
        for (int T = 60; T < 80; ++T)
            Step(B ^ C ^ D, 0xCA62C1D6u, W[T]);

        State[0] += A;
        State[1] += B;
        State[2] += C;
        State[3] += D;
        State[4] += E;
    }
    WipeBytes(W, sizeof W);
}

void SHA1Blocks(std::uint32_t State[5], const std::uint8_t *Data, std::size_t Blocks)
{
    SHA1Blocks_Generic(State, Data, Blocks);
}

} // namespace kvsha1::internal
