// The portable SHA-256 compression function, built for the baseline instruction set. It is the
// variant every CPU can run and the one the others are tested against.
//
// The eight working variables never move: each round renames them instead, so a group of eight
// rounds ends with them back in place. The schedule is a ring of 16 words, W[t mod 16], each word
// computed in the round that consumes it.

#include "digest/internal/SHA1Blocks.h" // WipeBytes
#include "digest/internal/SHA256Blocks.h"

namespace kvsha1::internal {
namespace {

inline std::uint32_t RotateRight(std::uint32_t X, int N)
{
    return (X >> N) | (X << (32 - N));
}

inline std::uint32_t LoadBigEndian(const std::uint8_t *P)
{
    return (std::uint32_t(P[0]) << 24) | (std::uint32_t(P[1]) << 16) | (std::uint32_t(P[2]) << 8) |
           std::uint32_t(P[3]);
}

inline std::uint32_t SmallSigma0(std::uint32_t X)
{
    return RotateRight(X, 7) ^ RotateRight(X, 18) ^ (X >> 3);
}

inline std::uint32_t SmallSigma1(std::uint32_t X)
{
    return RotateRight(X, 17) ^ RotateRight(X, 19) ^ (X >> 10);
}

// clang-format off
#define KVSHA256_LOAD(t) (W[(t) & 15] = LoadBigEndian(Data + 4 * ((t) & 15)))
#define KVSHA256_NEXT(t)                                                                           \
    (W[(t) & 15] += SmallSigma1(W[((t) + 14) & 15]) + W[((t) + 9) & 15] +                          \
                    SmallSigma0(W[((t) + 1) & 15]))
// The choice function as g ^ (e & (f ^ g)) and the majority as b ^ ((a ^ b) & (b ^ c)): one
// operation fewer each than their textbook forms.
#define KVSHA256_ROUND(a, b, c, d, e, f, g, h, t, w)                                               \
    {                                                                                              \
        const std::uint32_t T1 = h + (RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25)) \
                                 + (g ^ (e & (f ^ g))) + kSHA256Rounds[t] + (w);                   \
        const std::uint32_t T2 = (RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22)) +   \
                                 (b ^ ((a ^ b) & (b ^ c)));                                        \
        d += T1;                                                                                   \
        h = T1 + T2;                                                                               \
    }
#define KVSHA256_EIGHT(S, t)                                                                       \
    KVSHA256_ROUND(A, B, C, D, E, F, G, H, (t), S((t)));                                           \
    KVSHA256_ROUND(H, A, B, C, D, E, F, G, (t) + 1, S((t) + 1));                                   \
    KVSHA256_ROUND(G, H, A, B, C, D, E, F, (t) + 2, S((t) + 2));                                   \
    KVSHA256_ROUND(F, G, H, A, B, C, D, E, (t) + 3, S((t) + 3));                                   \
    KVSHA256_ROUND(E, F, G, H, A, B, C, D, (t) + 4, S((t) + 4));                                   \
    KVSHA256_ROUND(D, E, F, G, H, A, B, C, (t) + 5, S((t) + 5));                                   \
    KVSHA256_ROUND(C, D, E, F, G, H, A, B, (t) + 6, S((t) + 6));                                   \
    KVSHA256_ROUND(B, C, D, E, F, G, H, A, (t) + 7, S((t) + 7));
// clang-format on

} // namespace

void SHA256Blocks_Generic(std::uint32_t State[8], const std::uint8_t *Data, std::size_t Blocks)
{
    std::uint32_t W[16];
    std::uint32_t A = State[0], B = State[1], C = State[2], D = State[3];
    std::uint32_t E = State[4], F = State[5], G = State[6], H = State[7];
    for (; Blocks != 0; --Blocks, Data += 64) {
        KVSHA256_EIGHT(KVSHA256_LOAD, 0)
        KVSHA256_EIGHT(KVSHA256_LOAD, 8)
        for (int T = 16; T < 64; T += 16) {
            KVSHA256_EIGHT(KVSHA256_NEXT, T)
            KVSHA256_EIGHT(KVSHA256_NEXT, T + 8)
        }
        A = State[0] += A;
        B = State[1] += B;
        C = State[2] += C;
        D = State[3] += D;
        E = State[4] += E;
        F = State[5] += F;
        G = State[6] += G;
        H = State[7] += H;
    }
    WipeBytes(W, sizeof W);
}

#undef KVSHA256_LOAD
#undef KVSHA256_NEXT
#undef KVSHA256_ROUND
#undef KVSHA256_EIGHT

} // namespace kvsha1::internal
