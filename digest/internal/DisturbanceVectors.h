// The disturbance vectors that the collision detector covers, and what follows from each one's
// definition: its message difference (the XOR between the 80 expanded words of a block and its
// sister block) and its test step. All of it is worked out by the compiler from the names alone.
//
// Nothing in this header is code that runs. The check reads kVectorTable, which is plain data, so
// the copies of the check built for wider registers read it without calling into a function that
// some other file compiled with other flags (see CollisionLanes.inc).

#pragma once

#include "digest/internal/CollisionDetect.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kvsha1::internal {

// VectorName is a vector as the literature writes it: Type I or II, K the first of the sixteen
// consecutive words that define it, B its rotation.
struct VectorName {
    int Type, K, B;
};

// The order fixes the bit of each vector in a mask.
inline constexpr VectorName kVectorNames[kDisturbanceVectorCount] = {
    {1, 43, 0}, {1, 44, 0}, {1, 45, 0}, {1, 46, 0}, {1, 46, 2}, {1, 47, 0}, {1, 47, 2}, {1, 48, 0},
    {1, 48, 2}, {1, 49, 0}, {1, 49, 2}, {1, 50, 0}, {1, 50, 2}, {1, 51, 0}, {1, 51, 2}, {1, 52, 0},
    {2, 45, 0}, {2, 46, 0}, {2, 46, 2}, {2, 47, 0}, {2, 48, 0}, {2, 49, 0}, {2, 49, 2}, {2, 50, 0},
    {2, 50, 2}, {2, 51, 0}, {2, 51, 2}, {2, 52, 0}, {2, 53, 0}, {2, 54, 0}, {2, 55, 0}, {2, 56, 0},
};

namespace vector_derivation {

consteval std::uint32_t RotateLeft(std::uint32_t X, int N)
{
    N &= 31;
    return N == 0 ? X : (X << N) | (X >> (32 - N));
}

// A vector is a sequence of 80 words that obeys the message expansion; a set bit at step t is a
// local collision started there. It is pinned down by sixteen consecutive words, K … K+15: type I
// has a single bit in the last of them, type II two more early in the window. B rotates it all.
// Words before step 0 are kept too (Disturbance[t + 5]) because the corrections of a local
// collision reach five steps ahead.
consteval std::array<std::uint32_t, 85> Disturbance(const VectorName &V)
{
    std::array<std::uint32_t, 85> D{};
    auto At = [&D](int T) -> std::uint32_t & {
        return D[std::size_t(T + 5)];
    };
    At(V.K + 15) = RotateLeft(1, V.B);
    if (V.Type == 2)
        At(V.K + 1) = At(V.K + 3) = RotateLeft(0x80000000u, V.B);
    for (int T = V.K + 16; T < 80; ++T)
        At(T) = RotateLeft(At(T - 3) ^ At(T - 8) ^ At(T - 14) ^ At(T - 16), 1);
    // The expansion run backwards: W[t-16] from W[t] and the three words between.
    for (int T = V.K + 15; T - 16 >= -5; --T)
        At(T - 16) = RotateLeft(At(T), 31) ^ At(T - 3) ^ At(T - 8) ^ At(T - 14);
    return D;
}

// A local collision that flips bit j of the new working word at step t is cancelled by the
// message flipping bit j+5 at t+1 (the word enters the next step rotated by 5), bit j at t+2
// (through the round function), and bit j+30 at t+3, t+4 and t+5 (after the rotation by 30).
// The message difference of a block pair is the XOR of all these over the vector.
consteval std::array<std::uint32_t, 80> MessageDifference(const VectorName &V)
{
    const auto D = Disturbance(V);
    auto At = [&D](int T) {
        return D[std::size_t(T + 5)];
    };
    std::array<std::uint32_t, 80> Dm{};
    for (int T = 0; T < 80; ++T)
        Dm[std::size_t(T)] = At(T) ^ RotateLeft(At(T - 1), 5) ^ At(T - 2) ^
                             RotateLeft(At(T - 3) ^ At(T - 4) ^ At(T - 5), 30);
    return Dm;
}

// The step from which the full check recomputes: the working states of the pair are equal there.
consteval int TestStep(const VectorName &V)
{
    return V.K <= 49 ? 58 : 65;
}

// A local collision started at step s leaves the states equal again from step s+6 on, so the
// states before the test step agree when no disturbance falls in the five steps before it, and
// the one at K+15 has not yet happened.
consteval bool TestStepIsQuiet(const VectorName &V)
{
    const auto D = Disturbance(V);
    const int Step = TestStep(V);
    for (int T = Step - 5; T < Step; ++T)
        if (D[std::size_t(T + 5)] != 0)
            return false;
    return Step <= V.K + 15;
}

consteval bool AllTestStepsQuiet()
{
    for (const auto &V : kVectorNames)
        if (!TestStepIsQuiet(V))
            return false;
    return true;
}
static_assert(AllTestStepsQuiet());

// Every vector meets its sister at step 58 or 65; the checks of a batch all share one.
consteval bool OnlyTwoTestSteps()
{
    for (const auto &V : kVectorNames)
        if (TestStep(V) != 58 && TestStep(V) != 65)
            return false;
    return true;
}
static_assert(OnlyTwoTestSteps());

// A message difference obeys the expansion, as the vector it comes from does, so the sister's
// words are the expansion of its first sixteen: a batch gathers sixteen words per check, not 80.
consteval bool DifferencesFollowTheExpansion()
{
    for (const auto &V : kVectorNames) {
        const auto D = MessageDifference(V);
        for (std::size_t T = 16; T < 80; ++T)
            if (D[T] != RotateLeft(D[T - 3] ^ D[T - 8] ^ D[T - 14] ^ D[T - 16], 1))
                return false;
    }
    return true;
}
static_assert(DifferencesFollowTheExpansion());

} // namespace vector_derivation

// VectorTable is what the check reads at run time, for vector v at index v.
struct VectorTable {
    int TestStep[kDisturbanceVectorCount];
    std::uint32_t Difference[kDisturbanceVectorCount][80];
};

namespace vector_derivation {
consteval VectorTable MakeVectorTable()
{
    VectorTable Table{};
    for (std::size_t I = 0; I < std::size_t(kDisturbanceVectorCount); ++I) {
        Table.TestStep[I] = vector_derivation::TestStep(kVectorNames[I]);
        const auto Difference = vector_derivation::MessageDifference(kVectorNames[I]);
        for (std::size_t T = 0; T < 80; ++T)
            Table.Difference[I][T] = Difference[T];
    }
    return Table;
}
} // namespace vector_derivation

inline constexpr VectorTable kVectorTable = vector_derivation::MakeVectorTable();

} // namespace kvsha1::internal
