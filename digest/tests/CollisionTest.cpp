// The collision detector against the two public SHA-1 collisions (cut to the blocks that matter),
// against random data, and each lane width of its filter and batched check against the one-block
// forms. A width or compression variant that this build or this CPU lacks is skipped with the
// reason.

#include "digest/internal/CollisionDetect.h"
#include "digest/internal/SHA1Blocks.h"
#include "digest/tests/CollisionFixtures.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace kvsha1::internal;
using collision_fixtures::Fixture;
using collision_fixtures::kFixtures;
using kvsha1::internal::SHA1BlocksFunction;

namespace kvsha1::internal {
// Names the width in test messages instead of dumping its bytes.
void PrintTo(const CollisionWidth &W, std::ostream *Out)
{
    *Out << W.Name;
}
} // namespace kvsha1::internal

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kInitialChain[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u,
                                            0xC3D2E1F0u};

Bytes RandomBytes(std::size_t Length, std::uint32_t Seed)
{
    Bytes Data(Length);
    std::mt19937 Rng(Seed);
    for (std::size_t I = 0; I < Length; I += 4) {
        const std::uint32_t X = Rng();
        std::memcpy(&Data[I], &X, std::min<std::size_t>(4, Length - I));
    }
    return Data;
}

int VectorIndex(int Type, int K, int B)
{
    const auto Vectors = DisturbanceVectors();
    for (std::size_t I = 0; I < Vectors.size(); ++I)
        if (Vectors[I].Type == Type && Vectors[I].K == K && Vectors[I].B == B)
            return int(I);
    return -1;
}

// ScanBlocks runs the detector over the first Blocks blocks from the initial chaining value,
// handing them over in pieces of the sizes in Pieces (repeated), and checks that the chaining
// value comes out as plain compression leaves it.
bool ScanBlocks(const Bytes &Data, std::size_t Blocks, const std::vector<std::size_t> &Pieces)
{
    std::uint32_t Chain[5], Plain[5];
    std::memcpy(Chain, kInitialChain, sizeof Chain);
    std::memcpy(Plain, kInitialChain, sizeof Plain);
    bool Found = false;
    for (std::size_t Done = 0, I = 0; Done < Blocks; ++I) {
        const std::size_t Count = std::min(Pieces[I % Pieces.size()], Blocks - Done);
        Found = ScanForCollision(Chain, Data.data() + 64 * Done, Count) || Found;
        Done += Count;
    }
    SHA1Blocks(Plain, Data.data(), Blocks);
    EXPECT_EQ(std::memcmp(Chain, Plain, sizeof Chain), 0) << "chaining value differs";
    return Found;
}

} // namespace

// The message differences are built from each vector's definition; these words of the published
// tables pin down the first and last of every row, and a full row each of type I and type II
// follows from the shift property checked below.
TEST(CollisionDetect, DifferencesMatchThePublishedTables)
{
    const struct {
        int Type, K, B;
        std::uint32_t First, Last;
    } Rows[] = {
        {1, 43, 0, 0x08000000, 0x80000599}, {1, 44, 0, 0xb4000008, 0x80000161},
        {1, 45, 0, 0xf4000014, 0x00000803}, {1, 46, 0, 0x2c000010, 0x8000004c},
        {1, 46, 2, 0xb0000040, 0x00000132}, {1, 47, 0, 0xc8000010, 0x800000e6},
        {1, 47, 2, 0x20000043, 0x0000039a}, {1, 48, 0, 0xb800000a, 0x00000408},
        {1, 48, 2, 0xe000002a, 0x00001020}, {1, 49, 0, 0x18000000, 0x00000164},
        {1, 49, 2, 0x60000000, 0x00000590}, {1, 50, 0, 0x0800000c, 0x00000018},
        {1, 50, 2, 0x20000030, 0x00000060}, {1, 51, 0, 0xe8000000, 0x80000202},
        {1, 51, 2, 0xa0000003, 0x0000080a}, {1, 52, 0, 0x04000010, 0x80000012},
        {2, 45, 0, 0xec000014, 0x00000967}, {2, 46, 0, 0x2400001c, 0x80000054},
        {2, 46, 2, 0x90000070, 0x00000152}, {2, 47, 0, 0x20000010, 0x000002e4},
        {2, 48, 0, 0xbc00001a, 0x8000041a}, {2, 49, 0, 0x3c000004, 0x8000016d},
        {2, 49, 2, 0xf0000010, 0x000005b6}, {2, 50, 0, 0xb400001c, 0x0000011b},
        {2, 50, 2, 0xd0000072, 0x0000046c}, {2, 51, 0, 0xc0000010, 0x8000024b},
        {2, 51, 2, 0x00000043, 0x0000092e}, {2, 52, 0, 0x0c000002, 0x00000014},
        {2, 53, 0, 0xcc000014, 0x00000089}, {2, 54, 0, 0x0400001c, 0x80000107},
        {2, 55, 0, 0x00000010, 0x4000004b},
    };
    const auto Vectors = DisturbanceVectors();
    ASSERT_EQ(Vectors.size(), std::size_t(kDisturbanceVectorCount));
    for (const auto &Row : Rows) {
        const int I = VectorIndex(Row.Type, Row.K, Row.B);
        ASSERT_GE(I, 0) << Row.Type << " " << Row.K << " " << Row.B;
        EXPECT_EQ(Vectors[I].Difference[0], Row.First) << "vector " << I;
        EXPECT_EQ(Vectors[I].Difference[79], Row.Last) << "vector " << I;
        EXPECT_EQ(Vectors[I].TestStep, Row.K <= 49 ? 58 : 65) << "vector " << I;
    }
    // One step later in K is the same difference one word later; B rotates every word.
    for (const auto &V : Vectors) {
        const int Later = VectorIndex(V.Type, V.K + 1, V.B);
        if (Later >= 0) {
            for (int T = 1; T < 80; ++T)
                ASSERT_EQ(Vectors[Later].Difference[T], V.Difference[T - 1]) << V.K << " " << T;
        }
        const int Plain = VectorIndex(V.Type, V.K, 0);
        if (V.B != 0 && Plain >= 0) {
            for (int T = 0; T < 80; ++T)
                ASSERT_EQ(V.Difference[T], std::rotl(Vectors[Plain].Difference[T], V.B));
        }
    }
}

// The twin files of each pair differ, block by block, by exactly one vector's difference; that
// checks the differences against real attacks, independently of the detector.
TEST(CollisionDetect, TwinBlocksDifferByTheVectorDifference)
{
    const int Vector = VectorIndex(2, 52, 0);
    for (int Pair = 0; Pair < 4; Pair += 2) {
        const Bytes A = Fixture(kFixtures[Pair].File), B = Fixture(kFixtures[Pair + 1].File);
        for (std::size_t Block = kFixtures[Pair].FirstAttackBlock; Block < kFixtures[Pair].Blocks;
             ++Block) {
            std::uint32_t WA[80], WB[80];
            ExpandBlock(A.data() + 64 * Block, WA);
            ExpandBlock(B.data() + 64 * Block, WB);
            for (int T = 0; T < 80; ++T)
                ASSERT_EQ(WA[T] ^ WB[T], DisturbanceVectors()[Vector].Difference[T])
                    << kFixtures[Pair].File << " block " << Block << " word " << T;
            EXPECT_NE(CollisionFilter(WA) >> Vector & 1, 0u);
            EXPECT_NE(CollisionFilter(WB) >> Vector & 1, 0u);
        }
    }
}

// Each file is flagged once its closing block is in, in any split; cut before the attack, or
// before the closing block, it is not.
TEST(CollisionDetect, PublicCollisionsAreFlaggedOnlyWhole)
{
    const std::vector<std::vector<std::size_t>> Splits = {{1}, {2}, {3, 1}, {1, 4}, {64}};
    for (const auto &Case : kFixtures) {
        const Bytes Data = Fixture(Case.File);
        ASSERT_EQ(Data.size(), 64 * Case.Blocks);
        for (const auto &Split : Splits) {
            EXPECT_TRUE(ScanBlocks(Data, Case.Blocks, Split)) << Case.File;
            EXPECT_FALSE(ScanBlocks(Data, Case.FirstAttackBlock, Split)) << Case.File;
            EXPECT_FALSE(ScanBlocks(Data, Case.Blocks - 1, Split)) << Case.File;
        }
    }
}

// The full check on its own: the closing block passes for its own vector and for no other.
TEST(CollisionDetect, FullCheckNeedsTheRightVectorAndChain)
{
    const int Vector = VectorIndex(2, 52, 0);
    for (const auto &Case : kFixtures) {
        const Bytes Data = Fixture(Case.File);
        std::uint32_t Chain[5];
        std::memcpy(Chain, kInitialChain, sizeof Chain);
        SHA1Blocks(Chain, Data.data(), Case.Blocks - 1);
        std::uint32_t W[80];
        ExpandBlock(Data.data() + 64 * (Case.Blocks - 1), W);
        EXPECT_TRUE(IsCollisionBlock(Chain, W, 1u << Vector)) << Case.File;
        EXPECT_FALSE(IsCollisionBlock(Chain, W, ~(1u << Vector))) << Case.File;
        Chain[2] ^= 1;
        EXPECT_FALSE(IsCollisionBlock(Chain, W, 1u << Vector)) << Case.File;
    }
}

namespace {

// WhyUnusable says why this build or this CPU cannot run Width, or nothing when it can.
std::string WhyUnusable(const CollisionWidth &Width)
{
    if (Width.FilterBatches == nullptr)
        return std::string(Width.Name) + " is not part of this build (KVSHA1_FAST_ENGINES off, or "
                                         "the compiler lacks the flags)";
    if (!Width.CpuHasIt)
        return std::string(Width.Name) + " needs " + Width.Needs + ", which this CPU lacks";
    return {};
}

// FilterCase is random data with the blocks of an attack among them, and the one-block filter's
// mask for each block.
struct FilterCase {
    Bytes Data;
    std::size_t Blocks;
    std::vector<std::uint32_t> Expected;
    std::size_t Passed = 0;
};

const FilterCase &FilterData()
{
    static const FilterCase Case = [] {
        FilterCase C;
        C.Data = RandomBytes(64 * 4099, 11);
        const Bytes Attack = Fixture("sha-mbles-1.bin");
        std::memcpy(C.Data.data() + 64 * 17, Attack.data(), Attack.size());
        C.Blocks = C.Data.size() / 64;
        C.Expected.resize(C.Blocks);
        for (std::size_t I = 0; I < C.Blocks; ++I) {
            std::uint32_t W[80];
            ExpandBlock(C.Data.data() + 64 * I, W);
            C.Expected[I] = CollisionFilter(W);
            C.Passed += C.Expected[I] != 0;
        }
        return C;
    }();
    return Case;
}

class CollisionWidthTest : public ::testing::TestWithParam<CollisionWidth> {
protected:
    void SetUp() override
    {
        if (const std::string Why = WhyUnusable(GetParam()); !Why.empty())
            GTEST_SKIP() << Why;
    }
};

} // namespace

// The bulk entry points give the one-block filter's mask for every block, whatever width the
// dispatcher chose.
TEST(CollisionDetect, BulkFilterAgreesWithTheOneBlockFilter)
{
    const FilterCase &Case = FilterData();
    // Random blocks do pass for the vectors with few relations; these tests need some that do.
    EXPECT_GT(Case.Passed, 100u);

    std::vector<std::uint32_t> Masks(Case.Blocks);
    CollisionFilterBlocks(Case.Data.data(), Case.Blocks, Masks.data());
    EXPECT_EQ(Masks, Case.Expected);

    std::vector<CollisionCandidate> Candidates = {{999999, 1}};
    FindCollisionCandidates(Case.Data.data(), Case.Blocks, Candidates);
    ASSERT_EQ(Candidates.size(), Case.Passed + 1);
    EXPECT_EQ(Candidates[0].Block, 999999u);
    for (std::size_t I = 1; I < Candidates.size(); ++I)
        EXPECT_EQ(Candidates[I].Vectors, Case.Expected[Candidates[I].Block]);
}

// Each width gives the one-block filter's mask for every block it does, at every count (sliced
// batches of 32 word batches, word batches and a rest, alone and together), from the start of a
// buffer and from an odd address: the wide widths load whole rows of words with vector loads.
TEST_P(CollisionWidthTest, FilterAgreesWithTheOneBlockFilter)
{
    const FilterCase &Case = FilterData();
    Bytes Shifted(Case.Data.size() + 1);
    std::memcpy(Shifted.data() + 1, Case.Data.data(), Case.Data.size());
    const std::uint8_t *const Odd = Shifted.data() + 1;
    for (const std::uint8_t *Data : {Case.Data.data(), Odd})
        for (std::size_t Count : {Case.Blocks, std::size_t(1), std::size_t(23), std::size_t(600)}) {
            std::vector<std::uint32_t> Masks(Count, 0xDEADBEEF);
            const std::size_t Done = GetParam().FilterBatches(Data, Count, Masks.data());
            ASSERT_LE(Done, Count);
            // Every width does all whole batches of 16: one that left them to the caller would be
            // tested on nothing here.
            EXPECT_GE(Done, Count - Count % 16);
            for (std::size_t I = 0; I < Done; ++I)
                ASSERT_EQ(Masks[I], Case.Expected[I]) << "block " << I;
        }
}

INSTANTIATE_TEST_SUITE_P(AllWidths, CollisionWidthTest, ::testing::ValuesIn(CollisionWidths()),
                         [](const ::testing::TestParamInfo<CollisionWidth> &Info) {
                             return std::string(Info.param.Name);
                         });

// Ordinary data: many blocks pass the filter, none passes the full check.
TEST(CollisionDetect, RandomDataIsNotFlagged)
{
    const Bytes Data = RandomBytes(4 << 20, 2024);
    const std::size_t Blocks = Data.size() / 64;
    std::vector<CollisionCandidate> Candidates;
    FindCollisionCandidates(Data.data(), Blocks, Candidates);
    EXPECT_GT(Candidates.size(), Blocks / 100);
    EXPECT_FALSE(ScanBlocks(Data, Blocks, {Blocks}));
}

namespace {

// JobsOf makes the full checks as the file digest queues them: each of the first Blocks blocks
// that passes the filter, with the chaining values around it as Compress gives them.
std::vector<CollisionCheckJob> JobsOf(const Bytes &Data, std::size_t Blocks,
                                      SHA1BlocksFunction Compress)
{
    std::vector<CollisionCandidate> Candidates;
    FindCollisionCandidates(Data.data(), Blocks, Candidates);
    std::vector<CollisionCheckJob> Jobs;
    std::uint32_t Chain[5];
    std::memcpy(Chain, kInitialChain, sizeof Chain);
    std::size_t Done = 0;
    for (const CollisionCandidate &C : Candidates) {
        Compress(Chain, Data.data() + 64 * Done, C.Block - Done);
        CollisionCheckJob Job{};
        std::memcpy(Job.ChainIn, Chain, sizeof Chain);
        Compress(Chain, Data.data() + 64 * C.Block, 1);
        std::memcpy(Job.ChainOut, Chain, sizeof Chain);
        Job.Vectors = C.Vectors;
        std::memcpy(Job.Block, Data.data() + 64 * C.Block, 64);
        Jobs.push_back(Job);
        Done = C.Block + 1;
    }
    return Jobs;
}

} // namespace

namespace {

// BatchSetup is one pairing of a compression variant, which makes the chaining values, with a
// width of the batched check.
struct BatchSetup {
    SHA1Variant Compression;
    CollisionWidth Width;
};

void PrintTo(const BatchSetup &Setup, std::ostream *Out)
{
    *Out << Setup.Compression.Name << " " << Setup.Width.Name;
}

std::vector<BatchSetup> AllBatchSetups()
{
    std::vector<BatchSetup> All;
    for (const SHA1Variant &Compression : SHA1Variants())
        for (const CollisionWidth &Width : CollisionWidths())
            All.push_back({Compression, Width});
    return All;
}

class CollisionBatchTest : public ::testing::TestWithParam<BatchSetup> {
protected:
    void SetUp() override
    {
        const SHA1Variant &Compression = GetParam().Compression;
        if (!Compression.usable())
            GTEST_SKIP() << Compression.Name << " is not part of this build or needs "
                         << Compression.Needs << ", which this CPU lacks";
        if (const std::string Why = WhyUnusable(GetParam().Width); !Why.empty())
            GTEST_SKIP() << Why;
    }
};

} // namespace

// The batched check, in every width this CPU runs, on chaining values from every compression
// variant: the closing block of each public collision is found wherever it sits among hundreds of
// ordinary candidates (both test steps, so both kinds of batch), and nothing else is.
TEST_P(CollisionBatchTest, FindsTheClosingBlockAnywhere)
{
    constexpr std::size_t kRandomBlocks = 6000;
    const Bytes Random = RandomBytes(64 * kRandomBlocks, 5);
    const SHA1BlocksFunction Compress = GetParam().Compression.Function;
    const CheckJobsFunction Check = GetParam().Width.CheckJobs;
    auto Checks = [Check](const std::vector<CollisionCheckJob> &Jobs) {
        return Check(Jobs.data(), Jobs.size());
    };
    const auto RandomJobs = JobsOf(Random, kRandomBlocks, Compress);
    ASSERT_GT(RandomJobs.size(), 200u);
    EXPECT_FALSE(Checks(RandomJobs));
    for (const auto &Case : kFixtures) {
        SCOPED_TRACE(Case.File);
        const Bytes Data = Fixture(Case.File);
        const auto Jobs = JobsOf(Data, Case.Blocks, Compress);
        ASSERT_FALSE(Jobs.empty());
        EXPECT_TRUE(Checks(Jobs));
        EXPECT_FALSE(Checks(JobsOf(Data, Case.Blocks - 1, Compress)));

        const CollisionCheckJob Closing = Jobs.back();
        for (std::size_t At : {std::size_t(0), RandomJobs.size() / 2, RandomJobs.size()}) {
            auto Mixed = RandomJobs;
            Mixed.insert(Mixed.begin() + std::ptrdiff_t(At), Closing);
            EXPECT_TRUE(Checks(Mixed)) << "at " << At;
        }
        CollisionCheckJob Every = Closing;
        Every.Vectors = ~0u;
        EXPECT_TRUE(Check(&Every, 1));
        CollisionCheckJob WrongIn = Closing, WrongOut = Closing;
        WrongIn.ChainIn[3] ^= 0x100;
        WrongOut.ChainOut[0] ^= 1;
        EXPECT_FALSE(Check(&WrongIn, 1));
        EXPECT_FALSE(Check(&WrongOut, 1));
    }
    EXPECT_FALSE(Check(nullptr, 0));
}

INSTANTIATE_TEST_SUITE_P(AllPairings, CollisionBatchTest, ::testing::ValuesIn(AllBatchSetups()),
                         [](const ::testing::TestParamInfo<BatchSetup> &Info) {
                             return std::string(Info.param.Compression.Name) + "_" +
                                    Info.param.Width.Name;
                         });

// The entry point goes through the chosen width, and no jobs close no collision.
TEST(CollisionDetect, NoJobsCloseNoCollision)
{
    EXPECT_FALSE(CheckCollisionJobs({}));
}

// CI runs the engine's tests once per width with KVSHA1_FILTER_WIDTH set: the dispatcher must then
// use that width, so that every run really covers the one it names. A misspelt name fails; a
// width this build or CPU lacks is skipped.
TEST(CollisionDispatch, TakesTheWidthTheEnvironmentNames)
{
    const char *Forced = std::getenv("KVSHA1_FILTER_WIDTH");
    if (Forced == nullptr)
        GTEST_SKIP() << "KVSHA1_FILTER_WIDTH is not set";
    const CollisionWidth *Named = nullptr;
    for (const CollisionWidth &Width : CollisionWidths())
        if (std::string(Width.Name) == Forced)
            Named = &Width;
    ASSERT_NE(Named, nullptr) << "no width is called " << Forced;
    if (const std::string Why = WhyUnusable(*Named); !Why.empty())
        GTEST_SKIP() << Why;
    EXPECT_STREQ(CollisionChosenWidth().Name, Forced);
}
