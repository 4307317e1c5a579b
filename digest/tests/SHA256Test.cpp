// The SHA-256 engine and each of its compression variants against the published vectors and
// against OpenSSL: every length up to a few blocks from unaligned addresses, every way of cutting
// a message into two updates (and into three for one length), large messages and a count past
// 2^32 bits. A variant that this build or this CPU lacks is skipped with the reason.

#include "digest/SHA256.h"
#include "digest/HexText.h"
#include "digest/internal/SHA256Blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace kvsha1::internal {
// Names the variant in test messages instead of dumping its bytes.
void PrintTo(const SHA256Variant &V, std::ostream *Out)
{
    *Out << V.Name;
}
} // namespace kvsha1::internal

using kvsha1::internal::SHA256BlocksFunction;
using kvsha1::internal::SHA256Variant;
using kvsha1::internal::SHA256Variants;

namespace {

std::string Hex(const TSHA256Digest &D)
{
    return BytesToHex(std::string(reinterpret_cast<const char *>(D.data()), D.size()),
                      "0123456789abcdef", true);
}

std::string Reference(const std::uint8_t *Message, std::size_t Length)
{
    TSHA256Digest D;
    ::SHA256(Message, Length, D.data());
    return Hex(D);
}

std::vector<std::uint8_t> RandomBytes(std::size_t Length, std::uint32_t Seed)
{
    std::vector<std::uint8_t> V(Length);
    std::mt19937 Rng(Seed);
    for (auto &B : V)
        B = std::uint8_t(Rng());
    return V;
}

// Cut digests Message through the engine with an update at each of Cuts (ascending offsets).
std::string Cut(const std::uint8_t *Message, std::size_t Length,
                std::initializer_list<std::size_t> Cuts)
{
    TSHA256Context C;
    SHA256Init(C);
    std::size_t From = 0;
    for (std::size_t To : Cuts) {
        SHA256Update(C, Message + From, To - From);
        From = To;
    }
    SHA256Update(C, Message + From, Length - From);
    TSHA256Digest D;
    SHA256Final(C, D);
    return Hex(D);
}

// Digest pads the message itself and gives its whole blocks to Compress straight from Message,
// in runs whose lengths in blocks come from Runs (cycled; a run of 0 blocks is a valid call).
std::string Digest(SHA256BlocksFunction Compress, const std::uint8_t *Message, std::size_t Length,
                   const std::vector<std::size_t> &Runs = {SIZE_MAX})
{
    std::uint32_t State[8];
    std::copy(std::begin(kvsha1::internal::kSHA256Initial),
              std::end(kvsha1::internal::kSHA256Initial), State);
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

    TSHA256Digest D;
    for (int I = 0; I < 32; ++I)
        D[I] = std::uint8_t(State[I / 4] >> (24 - 8 * (I % 4)));
    return Hex(D);
}

struct Vector {
    std::string Message;
    const char *Digest;
};

// The published examples: one block, two blocks with the padding in the second, the 896-bit
// message, and a million a's.
const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnop"
     "q"
     "rsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

class SHA256VariantTest : public ::testing::TestWithParam<SHA256Variant> {
protected:
    void SetUp() override
    {
        const SHA256Variant &V = GetParam();
        if (V.Function == nullptr)
            GTEST_SKIP() << V.Name << " is not part of this build (KVSHA1_FAST_ENGINES off, or the "
                         << "compiler lacks the flags)";
        if (!V.CpuHasIt)
            GTEST_SKIP() << V.Name << " needs " << V.Needs << ", which this CPU lacks";
    }
};

} // namespace

TEST(SHA256Engine, PublishedVectors)
{
    for (const Vector &Case : kVectors) {
        TSHA256Digest D;
        SHA256Buffer(Case.Message.data(), Case.Message.size(), D);
        EXPECT_EQ(Hex(D), Case.Digest) << "length " << Case.Message.size();
        const auto *Bytes = reinterpret_cast<const std::uint8_t *>(Case.Message.data());
        EXPECT_EQ(Reference(Bytes, Case.Message.size()), Case.Digest) << "OpenSSL disagrees";
    }
}

// Every length up to past four blocks, cut at every point into two updates (updates of 0 bytes
// included), so each way that buffered and direct blocks meet at the padding is taken.
TEST(SHA256Engine, EveryLengthEverySplitInTwo)
{
    const auto Data = RandomBytes(300 + 3, 1);
    for (std::size_t Length = 0; Length <= 300; ++Length) {
        const std::uint8_t *Message = Data.data() + Length % 4;
        const std::string Expected = Reference(Message, Length);
        TSHA256Digest OneShot;
        SHA256Buffer(Message, Length, OneShot);
        ASSERT_EQ(Hex(OneShot), Expected) << "length " << Length;
        for (std::size_t At = 0; At <= Length; ++At)
            ASSERT_EQ(Cut(Message, Length, {At}), Expected) << "length " << Length << " cut " << At;
    }
}

TEST(SHA256Engine, EverySplitInThree)
{
    const auto Data = RandomBytes(200, 2);
    const std::string Expected = Reference(Data.data(), Data.size());
    for (std::size_t First = 0; First <= Data.size(); ++First)
        for (std::size_t Second = First; Second <= Data.size(); ++Second)
            ASSERT_EQ(Cut(Data.data(), Data.size(), {First, Second}), Expected)
                << "cuts " << First << ", " << Second;
}

// Large messages in random pieces, and more than 2^32 message bits, whose count fills both words
// of the padding's length field: 513 pieces of 1 MiB.
TEST(SHA256Engine, LargeMessagesAndLongCount)
{
    const auto Data = RandomBytes((std::size_t(4) << 20) + 13, 3);
    std::mt19937 Rng(4);
    TSHA256Context C;
    SHA256Init(C);
    for (std::size_t Done = 0; Done < Data.size();) {
        const std::size_t N =
            std::min(Data.size() - Done, std::uniform_int_distribution<std::size_t>(0, 70000)(Rng));
        SHA256Update(C, Data.data() + Done, N);
        Done += N;
    }
    TSHA256Digest D;
    SHA256Final(C, D);
    EXPECT_EQ(Hex(D), Reference(Data.data(), Data.size()));

    SHA256Init(C);
    EVP_MD_CTX *Ref = EVP_MD_CTX_new();
    ASSERT_EQ(EVP_DigestInit_ex(Ref, EVP_sha256(), nullptr), 1);
    for (int I = 0; I < 513; ++I) {
        SHA256Update(C, Data.data(), std::size_t(1) << 20);
        EVP_DigestUpdate(Ref, Data.data(), std::size_t(1) << 20);
    }
    TSHA256Digest Expected;
    SHA256Final(C, D);
    EVP_DigestFinal_ex(Ref, Expected.data(), nullptr);
    EVP_MD_CTX_free(Ref);
    EXPECT_EQ(Hex(D), Hex(Expected));
}

TEST_P(SHA256VariantTest, PublishedVectors)
{
    for (const Vector &Case : kVectors) {
        const auto *Bytes = reinterpret_cast<const std::uint8_t *>(Case.Message.data());
        EXPECT_EQ(Digest(GetParam().Function, Bytes, Case.Message.size()), Case.Digest)
            << "length " << Case.Message.size();
    }
}

TEST_P(SHA256VariantTest, EveryLengthUnalignedInRandomRunsAndLargeOnes)
{
    std::mt19937 Rng(7);
    const auto Data = RandomBytes((std::size_t(1) << 20) + 16, 5);
    std::vector<std::size_t> Lengths;
    for (std::size_t Length = 0; Length <= 320; ++Length)
        Lengths.push_back(Length);
    Lengths.insert(Lengths.end(), {4096, 65536 + 55, std::size_t(1) << 20});
    for (std::size_t Length : Lengths) {
        const std::uint8_t *Message = Data.data() + Length % 16;
        const std::string Expected = Reference(Message, Length);
        std::vector<std::size_t> Runs(5);
        for (auto &N : Runs)
            N = std::uniform_int_distribution<std::size_t>(0, 9)(Rng);
        Runs.push_back(1);
        ASSERT_EQ(Digest(GetParam().Function, Message, Length), Expected) << "length " << Length;
        ASSERT_EQ(Digest(GetParam().Function, Message, Length, Runs), Expected)
            << "length " << Length << " in runs";
    }
}

INSTANTIATE_TEST_SUITE_P(AllVariants, SHA256VariantTest, ::testing::ValuesIn(SHA256Variants()),
                         [](const ::testing::TestParamInfo<SHA256Variant> &Info) {
                             return std::string(Info.param.Name);
                         });

// CI runs these tests once per variant with KVSHA1_SHA256_VARIANT set: the dispatcher must then
// use that variant, so that every run really covers the one it names. A misspelt name fails; a
// variant this build or CPU lacks is skipped.
TEST(SHA256Dispatch, TakesTheVariantTheEnvironmentNames)
{
    const char *Forced = std::getenv("KVSHA1_SHA256_VARIANT");
    if (Forced == nullptr)
        GTEST_SKIP() << "KVSHA1_SHA256_VARIANT is not set";
    const auto Variants = SHA256Variants();
    const auto Named = std::find_if(Variants.begin(), Variants.end(), [&](const SHA256Variant &V) {
        return std::string(V.Name) == Forced;
    });
    ASSERT_NE(Named, Variants.end()) << "no variant is called " << Forced;
    if (!Named->usable())
        GTEST_SKIP() << Forced << " needs " << Named->Needs << ", which this build or CPU lacks";
    EXPECT_STREQ(kvsha1::internal::SHA256ChosenVariant().Name, Forced);
}
