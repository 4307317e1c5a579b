// The collision check as the file digest runs it, with the full checks handed to another thread
// or not: whoever checks a batch, the answer and the digest are the same.

#include "digest/internal/AttackWatch.h"
#include "digest/SHAKitbox.h"
#include "digest/tests/CollisionFixtures.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <vector>

using namespace kvsha1;
using namespace kvsha1::internal;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Who takes the batches on offer.
enum class Helper {
    None,        // no help accepted: the digesting thread checks every batch
    AfterPiece,  // runOffered after every piece, on the digesting thread: every offer is taken
    Nobody,      // help accepted but never given: every offer is taken back
    OtherThread, // a thread that keeps asking, as the read-ahead's reader does
};

// Watch digests Data in pieces of 4 KiB as the file digest does and returns whether it found a
// collision; the digest must be the plain one.
bool Watch(const Bytes &Data, Helper Help)
{
    auto Watcher = std::make_unique<AttackWatch>();
    if (Help != Helper::None)
        Watcher->acceptHelp();
    std::atomic<bool> Done = false;
    std::thread Other;
    if (Help == Helper::OtherThread)
        Other = std::thread([&] {
            while (!Done.load())
                Watcher->runOffered();
        });

    TSHA1Context Context;
    SHA1Init(Context);
    std::vector<CollisionCandidate> Candidates;
    for (std::size_t At = 0; At < Data.size(); At += 4096) {
        const std::uint32_t Length = std::uint32_t(std::min<std::size_t>(4096, Data.size() - At));
        Candidates.clear();
        FindCollisionCandidates(Data.data() + At, Length / 64, Candidates);
        Piece P;
        P.Data = Data.data() + At;
        P.FetchEnd = Data.data() + Data.size();
        P.Candidates = {Candidates, 0};
        Watcher->update(Context, P, Length);
        if (Help == Helper::AfterPiece)
            Watcher->runOffered();
    }
    Done = true;
    if (Other.joinable())
        Other.join();
    const bool Found = Watcher->finish(Context);

    TSHA1Context Whole;
    SHA1Init(Whole);
    SHA1Update(Whole, Data.data(), std::uint32_t(Data.size()));
    TSHA1Digest Digest, Plain;
    SHA1Final(Context, Digest);
    SHA1Final(Whole, Plain);
    EXPECT_EQ(Digest, Plain);
    return Found;
}

Bytes RandomBytes(std::size_t Length, std::uint32_t Seed)
{
    Bytes Data(Length);
    std::mt19937 Rng(Seed);
    for (std::size_t I = 0; I < Length; I += 4) {
        const std::uint32_t X = Rng();
        std::memcpy(&Data[I], &X, 4);
    }
    return Data;
}

} // namespace

// The attack comes first, so its closing block sits in the first batch of checks; the random data
// after it (about 2800 blocks pass the filter) fills that batch and more, so that it is offered.
TEST(AttackWatch, EveryHelperGivesTheSameAnswer)
{
    const Bytes Random = RandomBytes(4 << 20, 7);
    for (const auto &Case : collision_fixtures::kFixtures) {
        Bytes Attacked = collision_fixtures::Fixture(Case.File);
        Attacked.insert(Attacked.end(), Random.begin(), Random.end());
        for (Helper Help :
             {Helper::None, Helper::AfterPiece, Helper::Nobody, Helper::OtherThread}) {
            EXPECT_TRUE(Watch(Attacked, Help)) << Case.File << ", helper " << int(Help);
            EXPECT_FALSE(Watch(Random, Help)) << "helper " << int(Help);
        }
    }
}
