// Every compression variant against the standard vectors, against OpenSSL and against the
// portable variant, over every length up to 4096 bytes from unaligned addresses, with the blocks
// of one message handed over in random runs so the chaining value crosses calls at any point.
// A variant that this build or this CPU lacks is skipped with the reason.

#include "digest/SHAKitbox.h"
#include "digest/internal/SHA1Blocks.h"
#include "digest/tests/StandardVectors.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/sha.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace kvsha1::internal {
// Names the variant in test messages instead of dumping its bytes.
void PrintTo(const SHA1Variant &V, std::ostream *Out)
{
    *Out << V.Name;
}
} // namespace kvsha1::internal

using kvsha1::internal::SHA1BlocksFunction;
using kvsha1::internal::SHA1Variant;
using kvsha1::internal::SHA1Variants;

namespace {

// Digest pads the message itself and gives its whole blocks to Compress straight from Message,
// in runs whose lengths in blocks come from Runs (cycled; a run of 0 blocks is a valid call).
std::string Digest(SHA1BlocksFunction Compress, const std::uint8_t *Message, std::size_t Length,
                   const std::vector<std::size_t> &Runs = {SIZE_MAX})
{
    std::uint32_t State[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    const std::size_t WholeBlocks = Length / 64;
    std::size_t Done = 0;
    for (std::size_t I = 0; Done < WholeBlocks; ++I) {
        const std::size_t N = std::min(Runs[I % Runs.size()], WholeBlocks - Done);
        Compress(State, Message + 64 * Done, N);
        Done += N;
    }

    std::uint8_t Tail[128] = {};
    const std::size_t Rest = Length % 64;
    if (Rest != 0)
        std::memcpy(Tail, Message + 64 * WholeBlocks, Rest);
    Tail[Rest] = 0x80;
    const std::size_t TailBlocks = Rest < 56 ? 1 : 2;
    const std::uint64_t Bits = std::uint64_t(Length) * 8;
    for (int I = 0; I < 8; ++I)
        Tail[64 * TailBlocks - 1 - I] = std::uint8_t(Bits >> (8 * I));
    Compress(State, Tail, TailBlocks);

    TSHA1Digest D;
    for (int I = 0; I < 20; ++I)
        D[I] = std::uint8_t(State[I / 4] >> (24 - 8 * (I % 4)));
    return SHA1DigestToText(D);
}

std::string Reference(const std::uint8_t *Message, std::size_t Length)
{
    TSHA1Digest D;
    ::SHA1(Message, Length, D.data());
    return SHA1DigestToText(D);
}

class SHA1VariantTest : public ::testing::TestWithParam<SHA1Variant> {
protected:
    void SetUp() override
    {
        const SHA1Variant &V = GetParam();
        if (V.Function == nullptr)
            GTEST_SKIP() << V.Name << " is not part of this build (KVSHA1_FAST_ENGINES off, or the "
                         << "compiler lacks the flags)";
        if (!V.CpuHasIt)
            GTEST_SKIP() << V.Name << " needs " << V.Needs << ", which this CPU lacks";
    }
};

} // namespace

TEST_P(SHA1VariantTest, StandardVectors)
{
    for (const auto &Case : standard_vectors::kStandardVectors) {
        const auto *Bytes = reinterpret_cast<const std::uint8_t *>(Case.Message.data());
        EXPECT_EQ(Digest(GetParam().Function, Bytes, Case.Message.size()), Case.Digest)
            << "length " << Case.Message.size();
    }
}

TEST_P(SHA1VariantTest, EveryLengthUnalignedInRandomRuns)
{
    std::mt19937 Rng(7);
    std::vector<std::uint8_t> Data(4096 + 16);
    for (auto &B : Data)
        B = std::uint8_t(Rng());

    for (std::size_t Length = 0; Length <= 4096; ++Length) {
        const std::uint8_t *Message = Data.data() + Length % 16;
        const std::string Expected = Reference(Message, Length);
        ASSERT_EQ(Digest(kvsha1::internal::SHA1Blocks_Generic, Message, Length), Expected)
            << "portable, length " << Length;

        std::vector<std::size_t> Runs(5);
        for (auto &N : Runs)
            N = std::uniform_int_distribution<std::size_t>(0, 9)(Rng);
        Runs.push_back(1);
        ASSERT_EQ(Digest(GetParam().Function, Message, Length), Expected) << "length " << Length;
        ASSERT_EQ(Digest(GetParam().Function, Message, Length, Runs), Expected)
            << "length " << Length << " in runs";
    }
}

INSTANTIATE_TEST_SUITE_P(AllVariants, SHA1VariantTest, ::testing::ValuesIn(SHA1Variants()),
                         [](const ::testing::TestParamInfo<SHA1Variant> &Info) {
                             return std::string(Info.param.Name);
                         });

// CI runs these tests once per variant with KVSHA1_SHA1_VARIANT set: the dispatcher must then use
// that variant, so that every run really covers the one it names. A misspelt name fails; a variant
// this build or CPU lacks is skipped.
TEST(SHA1Dispatch, TakesTheVariantTheEnvironmentNames)
{
    const char *Forced = std::getenv("KVSHA1_SHA1_VARIANT");
    if (Forced == nullptr)
        GTEST_SKIP() << "KVSHA1_SHA1_VARIANT is not set";
    const auto Variants = SHA1Variants();
    const auto Named = std::find_if(Variants.begin(), Variants.end(), [&](const SHA1Variant &V) {
        return std::string(V.Name) == Forced;
    });
    ASSERT_NE(Named, Variants.end()) << "no variant is called " << Forced;
    if (!Named->usable())
        GTEST_SKIP() << Forced << " needs " << Named->Needs << ", which this build or CPU lacks";
    EXPECT_STREQ(kvsha1::internal::SHA1ChosenVariant().Name, Forced);
}

// The compression that notes each block's output (for the collision check) compresses as its
// variant does and notes what compressing block by block gives; only the chosen variant offers
// one, and only one that notes on its way.
TEST(SHA1Dispatch, NotedChainsAreTheBlockByBlockOutputs)
{
    const kvsha1::internal::SHA1NotingFunction Noting = kvsha1::internal::SHA1ChosenNoting();
    if (Noting == nullptr)
        GTEST_SKIP() << kvsha1::internal::SHA1ChosenVariant().Name << " notes no chains";
    std::mt19937 Rng(11);
    std::vector<std::uint8_t> Data(64 * 67 + 3);
    for (auto &B : Data)
        B = std::uint8_t(Rng());
    const std::uint8_t *const Message = Data.data() + 3; // unaligned
    for (const std::size_t Blocks : {std::size_t(0), std::size_t(1), std::size_t(67)}) {
        SCOPED_TRACE(Blocks);
        std::uint32_t State[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
        std::uint32_t Expected[5];
        std::memcpy(Expected, State, sizeof State);
        // One more than the blocks, which must stay as it is.
        const auto Chains = std::make_unique<std::uint32_t[][5]>(Blocks + 1);
        Noting(State, Message, Blocks, Chains.get());
        for (std::size_t I = 0; I < Blocks; ++I) {
            kvsha1::internal::SHA1Blocks_Generic(Expected, Message + 64 * I, 1);
            EXPECT_EQ(std::memcmp(Chains[I], Expected, sizeof Expected), 0) << "block " << I;
        }
        EXPECT_EQ(std::memcmp(State, Expected, sizeof State), 0);
        const std::uint32_t Untouched[5] = {};
        EXPECT_EQ(std::memcmp(Chains[Blocks], Untouched, sizeof Untouched), 0);
    }
}
