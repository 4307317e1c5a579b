// The stream count found by measuring: storage that takes more streams gets them up to the
// limit, storage that loses with them gets fewer, down to one for a disk that seeks, and noise
// moves nothing. Each case is a made-up storage: its speed at every count of streams.

#include "lists/StreamGovernor.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Storage = std::function<double(unsigned Streams, unsigned Sample)>;

// Drive feeds Governor Samples samples of 20 ms from Disk, each at the count then allowed, and
// gives the counts allowed after each.
std::vector<unsigned> Drive(StreamGovernor &Governor, const Storage &Disk, unsigned Samples,
                            unsigned First = 0)
{
    std::vector<unsigned> Allowed;
    for (unsigned Sample = First; Sample < First + Samples; ++Sample) {
        const double Seconds = 0.02;
        const double Rate = Disk(Governor.allowed(), Sample);
        Allowed.push_back(Governor.sample(std::uint64_t(Rate * Seconds), Seconds));
    }
    return Allowed;
}

// Noisy is a speed off by Share either way, up and down in turn: the worst that a steady noise
// does to a ratio of two samples.
double Noisy(double Rate, unsigned Sample, double Share)
{
    return Rate * (Sample % 2 == 0 ? 1 + Share : 1 - Share);
}

constexpr double kMB = 1e6;

struct Case {
    const char *Name;
    unsigned Most, Start;
    Storage Disk;
    // The count allowed most often from the 8th sample to the 48th (a step up tried now and then
    // aside), and the most it may be where fewer lose nothing.
    unsigned Settles, OrUpTo = 0;
};

TEST(StreamGovernorTest, SettlesWhereAnotherStepLoses)
{
    const std::vector<Case> Cases = {
        // Every stream a processor's worth more, as a disk faster than the hashing gives.
        {"processor-bound", 15, 4, [](unsigned N, unsigned) { return 500 * kMB * N; }, 15},
        {"processor-bound, noisy", 15, 2,
         [](unsigned N, unsigned S) { return Noisy(500 * kMB * N, S, 0.05); }, 15},
        // The first sample after the first step up hit a slow spell of the machine.
        {"processor-bound, a dip at the first step", 15, 2,
         [](unsigned N, unsigned S) { return 500 * kMB * N * (S == 1 ? 0.4 : 1); }, 15},
        // A virtual disk that says it rotates: fast alone, faster with company, full at 8.
        {"saturates", 15, 2, [](unsigned N, unsigned) { return 700 * kMB * std::min(N, 8U); }, 8},
        // A rotating disk: a second stream costs it seeks, and each more costs more.
        {"rotating from 2", 15, 2,
         [](unsigned N, unsigned) { return N == 1 ? 150 * kMB : 100 * kMB / N; }, 1},
        {"rotating from 4", 15, 4,
         [](unsigned N, unsigned) { return N == 1 ? 150 * kMB : 100 * kMB / N; }, 1},
        {"rotating, noisy", 15, 2,
         [](unsigned N, unsigned S) { return Noisy(N == 1 ? 150 * kMB : 90 * kMB, S, 0.05); }, 1},
        // Two processors (taskset): the start is the top, and one stream is not as fast.
        {"two processors", 2, 4, [](unsigned N, unsigned) { return 400 * kMB * N; }, 2},
        {"one processor", 1, 4, [](unsigned, unsigned) { return 400 * kMB; }, 1},
        // Flat: more streams bring nothing, and fewer may do as well.
        {"flat, noisy", 15, 4, [](unsigned, unsigned S) { return Noisy(300 * kMB, S, 0.05); }, 1,
         4},
    };
    for (const Case &C : Cases) {
        StreamGovernor Governor(C.Most, C.Start);
        const std::vector<unsigned> Allowed = Drive(Governor, C.Disk, 48);
        std::vector<unsigned> Times(C.Most + 1);
        for (std::size_t S = 8; S < Allowed.size(); ++S)
            ++Times[Allowed[S]];
        const auto Mostly = unsigned(std::max_element(Times.begin(), Times.end()) - Times.begin());
        EXPECT_GE(Mostly, C.Settles) << C.Name;
        EXPECT_LE(Mostly, std::max(C.Settles, C.OrUpTo)) << C.Name;
        for (const unsigned Count : Allowed)
            EXPECT_TRUE(Count >= 1 && Count <= C.Most) << C.Name;
    }
}

// The climb takes a sample per doubling: the start's, then one at each count on the way.
TEST(StreamGovernorTest, ClimbsBySamplePerDoubling)
{
    StreamGovernor Governor(15, 2);
    const std::vector<unsigned> Allowed = Drive(
        Governor, [](unsigned N, unsigned) { return 500 * kMB * N; }, 5);
    EXPECT_EQ(Allowed, (std::vector<unsigned>{4, 8, 15, 15, 15}));
}

// Settled, one odd sample is noise; a speed that stays low backs off, and a disk that loses with
// more streams then has fewer.
TEST(StreamGovernorTest, BacksOffWhenTheSpeedFallsForGood)
{
    StreamGovernor Governor(15, 4);
    bool Seeking = false; // from sample 20: a rotating disk's files, that lose with each stream
    unsigned Dip = ~0U;   // the one sample at a third of the speed
    const Storage Disk = [&](unsigned N, unsigned S) {
        if (S == Dip)
            return 500 * kMB * N / 3;
        return Seeking ? 600 * kMB / N : 500 * kMB * N;
    };
    ASSERT_EQ(Drive(Governor, Disk, 6).back(), 15U);
    Dip = 6;
    EXPECT_EQ(Drive(Governor, Disk, 4, 6), (std::vector<unsigned>{15, 15, 15, 15}));
    Seeking = true;
    const std::vector<unsigned> Allowed = Drive(Governor, Disk, 14, 20);
    EXPECT_EQ(Allowed[0], 15U) << "a single slow sample";
    EXPECT_LT(Allowed[1], 15U);
    EXPECT_NE(std::find(Allowed.begin(), Allowed.end(), 1U), Allowed.end());
}

// A step down must hold in two samples: one lucky sample with fewer streams, on a shared
// machine, would else halve the speed of processor-bound work.
TEST(StreamGovernorTest, AStepDownHoldsInTwoSamples)
{
    StreamGovernor Governor(2, 4);
    const std::vector<unsigned> Allowed = Drive(
        Governor,
        [](unsigned N, unsigned S) { return N == 1 && S == 1 ? 900 * kMB : 400 * kMB * N; }, 3);
    EXPECT_EQ(Allowed, (std::vector<unsigned>{1, 1, 2}));
}

// Settled below the top, a step up is tried now and then, at longer intervals while it fails; it
// stays when the storage has come to take more.
TEST(StreamGovernorTest, TriesAStepUpNowAndThen)
{
    StreamGovernor Governor(15, 2);
    bool Faster = false;
    const Storage Disk = [&](unsigned N, unsigned) {
        return N == 1 ? 150 * kMB : (Faster ? 200 * kMB * N : 100 * kMB);
    };
    ASSERT_EQ(Drive(Governor, Disk, 6).back(), 1U);
    std::vector<unsigned> Tries;
    const std::vector<unsigned> Allowed = Drive(Governor, Disk, 200, 6);
    for (std::size_t S = 1; S < Allowed.size(); ++S)
        if (Allowed[S] > Allowed[S - 1])
            Tries.push_back(unsigned(S));
    ASSERT_GE(Tries.size(), 3U);
    for (std::size_t T = 2; T < Tries.size(); ++T)
        EXPECT_GT(Tries[T] - Tries[T - 1], Tries[T - 1] - Tries[T - 2]) << "the interval grows";
    EXPECT_EQ(Allowed.back(), 1U);
    Faster = true;
    EXPECT_EQ(Drive(Governor, Disk, 300, 206).back(), 15U);
}

// A sample without bytes or time, as between two files, decides nothing.
TEST(StreamGovernorTest, EmptySamplesCountForNothing)
{
    StreamGovernor Governor(15, 4);
    EXPECT_EQ(Governor.sample(0, 0.02), 4U);
    EXPECT_EQ(Governor.sample(1000, 0), 4U);
    EXPECT_EQ(Governor.sample(1000, 0.02), 8U);
}

} // namespace
