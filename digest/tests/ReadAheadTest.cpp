// The file digest's read-ahead, driven through a scripted byte source so that every path runs on
// every kernel, whatever it can tell of its page cache: one reader, a fetcher with a filterer,
// reads through the cache and past it, a file system that refuses reads past the cache half-way,
// short and failed reads, a reader later than the caller may wait, the ring's refill, and a stop
// at every point of the handover.

#include "digest/internal/ReadAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace kvsha1::internal;
using namespace std::chrono_literals;
using Residence = ByteSource::Residence;

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
constexpr std::size_t kPiecesPerSlot = kSlotSize / kPieceSize;
// Long enough for any thread of a loaded machine to get going; only a fault waits this long.
constexpr auto kPatience = 20s;

std::vector<std::uint8_t> RandomBytes(std::size_t Length)
{
    std::vector<std::uint8_t> Bytes(Length);
    std::mt19937 Rng(std::uint32_t(Length) + 11);
    for (auto &B : Bytes)
        B = std::uint8_t(Rng());
    return Bytes;
}

// ScriptedSource answers the read-ahead from bytes in memory as its script says, and records
// every read. The script is set before the read-ahead starts; everything else may be asked while
// the readers run.
class ScriptedSource final : public ByteSource {
public:
    struct Read {
        std::uint64_t Offset;
        std::size_t Count;
        ssize_t Delivered;
        bool PastCache;
        std::size_t AdviceBefore; // how much advice had been given when the read began
    };
    struct Advice {
        std::uint64_t Offset, Length;
    };

    explicit ScriptedSource(std::vector<std::uint8_t> Bytes) : m_Bytes(std::move(Bytes)) {}

    // The script.
    bool KnowsCache = true; // false: InCache answers Unknown, as a kernel before Linux 6.5 does
    std::uint64_t CachedFrom = 0, CachedTo = 0; // the page cache holds these bytes only
    bool Direct = true;                         // the file system allows reads past the cache
    std::uint64_t DirectRefusedFrom = kNever;   // ... but refuses those from here on (EINVAL)
    std::size_t MostPerRead = kAll;             // a read delivers no more than this
    std::uint64_t FailFrom = kNever; // reads stop short of here, and a read from here fails
    int FailError = EIO;
    std::uint64_t GateAt = kNever; // the first read from here on waits for openGate

    const std::vector<std::uint8_t> &bytes() const { return m_Bytes; }

    // Cached tells whether the script has the page cache hold Length bytes from Offset.
    bool cached(std::uint64_t Offset, std::uint64_t Length) const
    {
        return KnowsCache && CachedFrom <= Offset && Offset + Length <= CachedTo;
    }

    std::uint64_t Size() const override { return m_Bytes.size(); }

    Residence InCache(std::uint64_t Offset, std::uint64_t Length) override
    {
        if (!KnowsCache)
            return Residence::Unknown;
        const std::uint64_t End = std::min(Offset + Length, Size());
        if (End <= Offset)
            return Residence::Cached;
        return cached(Offset, End - Offset) ? Residence::Cached : Residence::NotCached;
    }

    void AdviseWillNeed(std::uint64_t Offset, std::uint64_t Length) override
    {
        const std::lock_guard Lock(m_Mutex);
        m_Advice.push_back({Offset, Length});
    }

    bool OpenUncached() override { return Direct; }

    ssize_t ReadAt(void *Buffer, std::size_t Count, std::uint64_t Offset) override
    {
        return read(Buffer, Count, Offset, false);
    }

    ssize_t ReadUncachedAt(void *Buffer, std::size_t Count, std::uint64_t Offset) override
    {
        constexpr std::size_t kAlign = kUncachedAlignment;
        if (reinterpret_cast<std::uintptr_t>(Buffer) % kAlign != 0 || Count % kAlign != 0 ||
            Offset % kAlign != 0)
            fault("a read past the cache that is not aligned, at " + std::to_string(Offset));
        if (!Direct)
            fault("a read past the cache that OpenUncached refused");
        if (Offset >= DirectRefusedFrom) {
            errno = EINVAL;
            return -1;
        }
        return read(Buffer, Count, Offset, true);
    }

    // reached waits until the reads have delivered the bytes up to Offset, or one is held at the
    // gate; false when that does not come.
    bool reached(std::uint64_t Offset)
    {
        std::unique_lock Lock(m_Mutex);
        return m_Changed.wait_for(Lock, kPatience,
                                  [&] { return m_ReadTo >= Offset || m_GateUsed; });
    }

    void openGate()
    {
        const std::lock_guard Lock(m_Mutex);
        m_GateOpen = true;
        m_Changed.notify_all();
    }

    // stopped marks the read-ahead as stopped: a read after it is a fault.
    void stopped()
    {
        const std::lock_guard Lock(m_Mutex);
        m_Stopped = true;
    }

    std::vector<Read> reads() const { return locked(m_Reads); }
    std::vector<Advice> advice() const { return locked(m_Advice); }
    std::vector<std::string> faults() const { return locked(m_Faults); }
    std::uint64_t readTo() const { return locked(m_ReadTo); }
    int inFlight() const { return locked(m_InFlight); }

private:
    template <typename T> T locked(const T &Value) const
    {
        const std::lock_guard Lock(m_Mutex);
        return Value;
    }

    void fault(std::string What)
    {
        const std::lock_guard Lock(m_Mutex);
        m_Faults.push_back(std::move(What));
    }

    ssize_t read(void *Buffer, std::size_t Count, std::uint64_t Offset, bool PastCache)
    {
        std::unique_lock Lock(m_Mutex);
        if (m_Stopped)
            m_Faults.push_back("a read after the stop, at " + std::to_string(Offset));
        if (m_InFlight != 0)
            m_Faults.push_back("two reads at once, at " + std::to_string(Offset));
        ++m_InFlight;
        const std::size_t AdviceBefore = m_Advice.size();
        if (!m_GateUsed && Offset >= GateAt) {
            m_GateUsed = true;
            m_Changed.notify_all();
            // Bounded, so that a test that fails before it opens the gate does not hang.
            if (!m_Changed.wait_for(Lock, kPatience, [this] { return m_GateOpen; }))
                m_Faults.push_back("the gate was never opened");
        }
        ssize_t Delivered = -1;
        if (Offset < FailFrom) {
            const std::uint64_t Rest = Offset < Size() ? Size() - Offset : 0;
            const std::size_t Length = std::size_t(std::min(
                {std::uint64_t(Count), std::uint64_t(MostPerRead), Rest, FailFrom - Offset}));
            std::copy_n(m_Bytes.begin() + std::ptrdiff_t(std::min(Offset, Size())), Length,
                        static_cast<std::uint8_t *>(Buffer));
            Delivered = ssize_t(Length);
            m_ReadTo = std::max(m_ReadTo, Offset + Length);
        }
        m_Reads.push_back({Offset, Count, Delivered, PastCache, AdviceBefore});
        --m_InFlight;
        m_Changed.notify_all();
        Lock.unlock();
        if (Delivered < 0)
            errno = FailError;
        return Delivered;
    }

    const std::vector<std::uint8_t> m_Bytes;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<Read> m_Reads;
    std::vector<Advice> m_Advice;
    std::vector<std::string> m_Faults;
    std::uint64_t m_ReadTo = 0;
    int m_InFlight = 0;
    bool m_GateUsed = false;
    bool m_GateOpen = false;
    bool m_Stopped = false;
};

// Taken is what the caller got from next: the pieces' bytes one after another, the answer of
// every call, the candidates numbered from the file's first block, errno after a failure, and
// where the last piece lies.
struct Taken {
    std::vector<std::uint8_t> Bytes;
    std::vector<ssize_t> Answers;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> Candidates;
    int Error = 0;
    const std::uint8_t *LastPiece = nullptr;
    std::size_t LastLength = 0;
};

// Take calls next without a time limit up to Count times, or until it gives the end or a failure.
void Take(ReadAhead &Ahead, Taken &Out, std::size_t Count = kAll)
{
    for (std::size_t I = 0; I < Count; ++I) {
        Piece P;
        const ssize_t Length = Ahead.next(P, nullptr);
        Out.Error = Length < 0 ? errno : 0;
        Out.Answers.push_back(Length);
        if (Length <= 0)
            return;
        const std::uint64_t FirstBlock = Out.Bytes.size() / 64;
        for (const CollisionCandidate &C : P.Candidates.List)
            Out.Candidates.emplace_back(FirstBlock + C.Block - P.Candidates.FirstBlock, C.Vectors);
        Out.Bytes.insert(Out.Bytes.end(), P.Data, P.Data + Length);
        Out.LastPiece = P.Data;
        Out.LastLength = std::size_t(Length);
    }
}

// Answers gives what next answers for a file whose reads deliver Length bytes and then End: the
// pieces that reads of kPieceSize bytes would give.
std::vector<ssize_t> Answers(std::uint64_t Length, ssize_t End)
{
    std::vector<ssize_t> Expected;
    for (std::uint64_t At = 0; At < Length; At += kPieceSize)
        Expected.push_back(ssize_t(std::min<std::uint64_t>(kPieceSize, Length - At)));
    Expected.push_back(End);
    return Expected;
}

// FilterFindings are the candidates that the collision filter finds in Bytes read at once.
std::vector<std::pair<std::uint64_t, std::uint32_t>>
FilterFindings(const std::vector<std::uint8_t> &Bytes)
{
    std::vector<CollisionCandidate> Found;
    FindCollisionCandidates(Bytes.data(), Bytes.size() / 64, Found);
    std::vector<std::pair<std::uint64_t, std::uint32_t>> Pairs;
    for (const CollisionCandidate &C : Found)
        Pairs.emplace_back(C.Block, C.Vectors);
    return Pairs;
}

// AdvisedUpTo tells how far from R's offset on the advice given before R asked for the file.
std::uint64_t AdvisedUpTo(const std::vector<ScriptedSource::Advice> &Advice,
                          const ScriptedSource::Read &R)
{
    std::uint64_t Covered = R.Offset;
    for (std::size_t A = 0; A < R.AdviceBefore; ++A)
        if (Advice[A].Offset <= Covered && Covered < Advice[A].Offset + Advice[A].Length)
            Covered = Advice[A].Offset + Advice[A].Length;
    return Covered;
}

// Scripts, each a file system and a state of its page cache.
void CacheUnknown(ScriptedSource &S)
{
    S.KnowsCache = false;
}
void CacheUnknownShortReads(ScriptedSource &S)
{
    S.KnowsCache = false;
    S.MostPerRead = 1000;
}
void Cached(ScriptedSource &S)
{
    S.CachedTo = kNever;
}
void Cold(ScriptedSource &) {}
void ColdShortReads(ScriptedSource &S)
{
    S.MostPerRead = 25 * kPieceSize;
}
void ColdOddShortReads(ScriptedSource &S)
{
    S.MostPerRead = 1000;
}
void ColdNoDirect(ScriptedSource &S)
{
    S.Direct = false;
}
void ColdRefusedFrom1MiB(ScriptedSource &S)
{
    S.DirectRefusedFrom = kMiB;
}
void CacheUnknownFailsAt1MiB(ScriptedSource &S)
{
    S.KnowsCache = false;
    S.FailFrom = kMiB;
}
void FirstMiBCached(ScriptedSource &S)
{
    S.CachedTo = kMiB;
}
void MiddleCached(ScriptedSource &S)
{
    S.CachedFrom = kMiB;
    S.CachedTo = kMiB + kMiB / 2;
}

// Over three times the ring, with a tail that fills no piece.
constexpr std::uint64_t kFileSize = 3 * kMiB + 123;

// Every path delivers the file's bytes in the pieces that reads of kPieceSize would give, and
// with the filter the candidates of a filter over the whole file. Each takes the readers and the
// kind of reads that its file calls for, and reads through the cache only what it asked for
// ahead, unless the cache held it already; reads past the cache are aligned (the source checks).
TEST(ReadAheadTest, EveryPathDeliversTheFile)
{
    const struct {
        const char *Name;
        void (*Script)(ScriptedSource &);
        bool Filter;
        int Readers;
        // The bytes below this that the cache lacks are read past it, and all others through it.
        std::uint64_t PastCacheBelow;
        // Reads through the cache from here on were asked for before; nothing before it was.
        std::uint64_t AdvisedFrom;
    } Cases[] = {
        {"cache unknown, as before Linux 6.5", CacheUnknown, false, 1, 0, 0},
        {"cache unknown, filtered", CacheUnknown, true, 1, 0, 0},
        {"cache unknown, short reads, filtered", CacheUnknownShortReads, true, 1, 0, 0},
        {"cached", Cached, false, 1, kNever, kNever},
        {"cached, filtered", Cached, true, 1, 0, 0},
        {"cold", Cold, false, 1, kNever, kNever},
        {"cold, filtered: a fetcher and a filterer", Cold, true, 2, kNever, kNever},
        {"cold, short reads, filtered", ColdShortReads, true, 2, kNever, kNever},
        {"cold, no reads past the cache here, filtered", ColdNoDirect, true, 1, 0, 0},
        {"cold, reads past the cache refused from 1 MiB", ColdRefusedFrom1MiB, false, 1, kMiB,
         kMiB + kSlotSize},
        {"cold, refused from 1 MiB, filtered", ColdRefusedFrom1MiB, true, 2, kMiB,
         kMiB + kSlotSize},
        {"the first MiB cached, the rest cold", FirstMiBCached, false, 1, kNever, kNever},
        // Whether the file is cold is judged by its start as a whole, here the whole file.
        {"the first MiB cached, filtered: cold all the same", FirstMiBCached, true, 2, kNever,
         kNever},
        {"cold with a cached middle, filtered", MiddleCached, true, 2, kNever, kNever},
    };
    const auto Bytes = RandomBytes(kFileSize);
    const auto Findings = FilterFindings(Bytes);
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        ScriptedSource Source(Bytes);
        Case.Script(Source);
        ReadAhead Ahead(Source, Case.Filter);
        EXPECT_EQ(Ahead.readers(), Case.Readers);
        Taken Got;
        Take(Ahead, Got);
        EXPECT_EQ(Got.Answers, Answers(kFileSize, 0));
        EXPECT_TRUE(Got.Bytes == Bytes);
        EXPECT_EQ(Got.Candidates, Case.Filter ? Findings : decltype(Findings){});
        Ahead.stop();

        const auto Advice = Source.advice();
        for (const ScriptedSource::Read &R : Source.reads()) {
            // An empty or failed read brings nothing, from the cache or past it.
            if (R.Delivered <= 0)
                continue;
            SCOPED_TRACE(R.Offset);
            const std::uint64_t End = R.Offset + std::uint64_t(R.Delivered);
            EXPECT_EQ(R.PastCache,
                      R.Offset < Case.PastCacheBelow && !Source.cached(R.Offset, End - R.Offset));
            const bool Due = !R.PastCache && R.Offset >= Case.AdvisedFrom &&
                             !Source.cached(R.Offset, End - R.Offset);
            EXPECT_TRUE(!Due || AdvisedUpTo(Advice, R) >= End);
        }
        // What the cache holds whole is not asked for: the advice would look up every page.
        for (const ScriptedSource::Advice &A : Advice) {
            EXPECT_GE(A.Offset, Case.AdvisedFrom);
            EXPECT_FALSE(Source.cached(A.Offset, std::min(A.Length, kFileSize - A.Offset)));
        }
        EXPECT_EQ(Source.faults(), std::vector<std::string>{});
    }
}

// Sizes around a piece, a slot and the ring, with one reader and with two, and short reads of a
// cold file that leave the reads out of the alignment that reads past the cache need.
TEST(ReadAheadTest, SizesAroundPiecesSlotsAndTheRing)
{
    const struct {
        const char *Name;
        void (*Script)(ScriptedSource &);
        bool Filter;
    } Plans[] = {
        {"one reader", CacheUnknown, false},
        {"a fetcher and a filterer", Cold, true},
        {"cold, short reads of 1000 bytes", ColdOddShortReads, false},
    };
    for (const std::uint64_t Size :
         {std::uint64_t(0), std::uint64_t(1), std::uint64_t(kPieceSize), kSlotSize - 1, kSlotSize,
          kRingSize, kRingSize + kSlotSize + 1}) {
        const auto Bytes = RandomBytes(Size);
        for (const auto &Plan : Plans) {
            SCOPED_TRACE(testing::Message() << Size << ", " << Plan.Name);
            ScriptedSource Source(Bytes);
            Plan.Script(Source);
            ReadAhead Ahead(Source, Plan.Filter);
            Taken Got;
            Take(Ahead, Got);
            EXPECT_EQ(Got.Answers, Answers(Size, 0));
            EXPECT_TRUE(Got.Bytes == Bytes);
            EXPECT_EQ(Got.Candidates,
                      Plan.Filter ? FilterFindings(Bytes) : decltype(Got.Candidates){});
            EXPECT_EQ(Source.faults(), std::vector<std::string>{});
        }
    }
}

// A failed read ends the pieces where it happened, with its errno, on every later call too; a
// read past the cache that fails for another reason than a refusal is such a failure as well.
// Nothing is read after it.
TEST(ReadAheadTest, FailedReadShowsWhereItHappened)
{
    const struct {
        const char *Name;
        void (*Script)(ScriptedSource &);
        bool Filter;
        std::uint64_t FailFrom;
        int Error;
    } Cases[] = {
        {"at the start", CacheUnknown, false, 0, EIO},
        {"inside a piece", CacheUnknown, false, 5 * kSlotSize + 10000, EIO},
        {"after short reads in the slot", CacheUnknownShortReads, true, 3 * kSlotSize + 7000,
         ENXIO},
        {"past the cache, one reader", Cold, false, 5 * kSlotSize + 10 * kPieceSize, EIO},
        {"past the cache, two readers", Cold, true, 5 * kSlotSize + 10 * kPieceSize, EIO},
        {"after short reads past the cache", ColdShortReads, true, 2 * kSlotSize + 50 * kPieceSize,
         EIO},
    };
    const auto Bytes = RandomBytes(kFileSize);
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        ScriptedSource Source(Bytes);
        Case.Script(Source);
        Source.FailFrom = Case.FailFrom;
        Source.FailError = Case.Error;
        ReadAhead Ahead(Source, Case.Filter);
        Taken Got;
        Take(Ahead, Got);
        EXPECT_EQ(Got.Answers, Answers(Case.FailFrom, -1));
        EXPECT_EQ(Got.Error, Case.Error);
        EXPECT_TRUE(std::equal(Got.Bytes.begin(), Got.Bytes.end(), Bytes.begin()));
        Piece P;
        const ssize_t Again = Ahead.next(P, nullptr);
        const int AgainError = errno;
        EXPECT_EQ(Again, -1);
        EXPECT_EQ(AgainError, Case.Error);
        Ahead.stop();
        const auto Reads = Source.reads();
        ASSERT_FALSE(Reads.empty());
        EXPECT_EQ(Reads.back().Offset, Case.FailFrom);
        EXPECT_EQ(Reads.back().Delivered, -1);
        EXPECT_EQ(Source.faults(), std::vector<std::string>{});
    }
}

// A caller that may wait only so long gets kNotYet while the reader is still in its read, and
// later carries on where it left off; at the first slot and at a later one, with each reader.
TEST(ReadAheadTest, LateReaderGivesNotYetAndTheCallerCarriesOn)
{
    const auto Bytes = RandomBytes(kFileSize);
    // Where a read starts past the cache (kSlotsPerRead slots at once) and through it.
    for (const std::uint64_t GateAt : {std::uint64_t(0), kSlotsPerRead * kSlotSize}) {
        for (const bool Filter : {false, true}) {
            SCOPED_TRACE(testing::Message() << GateAt << (Filter ? " two readers" : ""));
            ScriptedSource Source(Bytes);
            Source.GateAt = GateAt;
            ReadAhead Ahead(Source, Filter);
            Taken Got;
            Take(Ahead, Got, GateAt / kPieceSize);
            ASSERT_TRUE(Source.reached(kNever));
            Piece P;
            for (const auto Wait : {Clock::duration::zero(), Clock::duration(20ms)}) {
                const Clock::time_point Until = Clock::now() + Wait;
                EXPECT_EQ(Ahead.next(P, &Until), ReadAhead::kNotYet);
            }
            Source.openGate();
            Take(Ahead, Got);
            EXPECT_EQ(Got.Answers, Answers(kFileSize, 0));
            EXPECT_TRUE(Got.Bytes == Bytes);
        }
    }
}

// A full ring holds the reader until half of it is free again, and then it fills the ring again:
// each wake-up costs the caller a system call, so it comes once per four slots, not per slot. With
// one reader and with a fetcher, which the filterer does not hold up and which reads past the
// cache kSlotsPerRead slots at once, so it waits as soon as they do not fit. In the end a stop
// finds the reader waiting for slots that will not come back.
TEST(ReadAheadTest, FullRingRefillsOnceHalfOfItIsFree)
{
    const auto Bytes = RandomBytes(4 * kMiB + 1);
    for (const bool Cold : {false, true}) {
        SCOPED_TRACE(Cold ? "a fetcher and a filterer" : "one reader");
        ScriptedSource Source(Bytes);
        Source.KnowsCache = Cold;
        // The read that would fill the ring waits until three slots have come back, so that the
        // reader goes on without waiting and fills the ring with them, as far as they fit.
        const std::size_t PerRead = Cold ? kSlotsPerRead : 1;
        Source.GateAt = (kSlots - PerRead) * kSlotSize;
        ReadAhead Ahead(Source, Cold);
        ASSERT_TRUE(Source.reached(kNever));
        Taken Got;
        Take(Ahead, Got, (kRefillSlots - 1) * kPiecesPerSlot + 1);
        Source.openGate();
        const std::uint64_t Full =
            (kSlots + (Cold ? 0 : kRefillSlots - 1)) * std::uint64_t(kSlotSize);
        ASSERT_TRUE(Source.reached(Full));
        // Quiet is where the reads stand once the reader has had time to go further.
        const auto Quiet = [&] {
            std::this_thread::sleep_for(30ms);
            return Source.readTo();
        };
        EXPECT_EQ(Quiet(), Full);

        // Slots back up to one short of half the ring in use: the reader still waits.
        const std::size_t Held = Full / kSlotSize - (kRefillSlots - 1);
        const std::size_t Short = Held - 1 - kRefillSlots;
        Take(Ahead, Got, Short * kPiecesPerSlot + kPiecesPerSlot - 1);
        EXPECT_EQ(Quiet(), Full);
        // The next: it fills the four.
        Take(Ahead, Got, kPiecesPerSlot);
        ASSERT_TRUE(Source.reached(Full + kRefillSlots * kSlotSize));
        EXPECT_EQ(Quiet(), Full + kRefillSlots * kSlotSize);

        Ahead.stop();
        EXPECT_FALSE(Ahead.running());
        EXPECT_EQ(Source.readTo(), Full + kRefillSlots * kSlotSize);
        EXPECT_TRUE(std::equal(Got.Bytes.begin(), Got.Bytes.end(), Bytes.begin()));
        EXPECT_EQ(Source.faults(), std::vector<std::string>{});
    }
}

// Stop, or the destructor, at every point of the handover: the readers are gone when it returns,
// a read under way ends first and none follows, the reads end where they stood, and the piece
// handed out last is left intact.
TEST(ReadAheadTest, StopAtEveryPoint)
{
    const auto Stop = [](std::unique_ptr<ReadAhead> &Ahead) {
        Ahead->stop();
    };
    // Only with nothing taken, as the last piece goes with the ring.
    const auto Destroy = [](std::unique_ptr<ReadAhead> &Ahead) {
        Ahead.reset();
    };
    constexpr std::uint64_t kSlot = kSlotSize;
    const struct {
        const char *Name;
        void (*Script)(ScriptedSource &);
        bool Filter;
        std::uint64_t GateAt; // the first read from here on is held up when the stop comes
        // The stop comes once the reads have delivered the bytes up to here, or one is held up.
        std::uint64_t WaitUntil;
        std::size_t Take; // the pieces the caller takes before it
        void (*End)(std::unique_ptr<ReadAhead> &);
        std::uint64_t ReadsEndAt;
    } Cases[] = {
        {"in the first read", CacheUnknown, false, 0, kNever, 0, Stop, kSlot},
        {"in the first read, two readers", Cold, true, 0, kNever, 0, Stop, kSlotsPerRead * kSlot},
        {"between two short reads of a slot", CacheUnknownShortReads, false, 3000, kNever, 0, Stop,
         4000},
        {"between two short reads, two readers", ColdShortReads, true, 25 * kPieceSize, kNever, 0,
         Stop, 50 * kPieceSize},
        {"the reader waiting in a full ring", CacheUnknown, false, kNever, kRingSize, 0, Stop,
         kRingSize},
        {"the fetcher waiting in a full ring", Cold, true, kNever, kRingSize, 0, Stop, kRingSize},
        {"the caller inside a slot, the reader in a read", CacheUnknown, false, 5 * kSlot, kNever,
         10, Stop, 6 * kSlot},
        {"the filterer waiting for the fetcher", Cold, true, kSlotsPerRead * kSlot, kNever,
         kSlotsPerRead * kPiecesPerSlot, Stop, 2 * kSlotsPerRead * kSlot},
        {"after the end", CacheUnknown, false, kNever, 0, kAll, Stop, kFileSize},
        {"after the end, two readers", Cold, true, kNever, 0, kAll, Stop, kFileSize},
        {"after a failed read", CacheUnknownFailsAt1MiB, false, kNever, 0, kAll, Stop, kMiB},
        {"destroyed, the reader in a read", CacheUnknown, false, 2 * kSlot, kNever, 0, Destroy,
         3 * kSlot},
        {"destroyed, the fetcher in a read", Cold, true, kSlotsPerRead * kSlot, kNever, 0, Destroy,
         2 * kSlotsPerRead * kSlot},
    };
    const auto Bytes = RandomBytes(kFileSize);
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        ScriptedSource Source(Bytes);
        Case.Script(Source);
        Source.GateAt = Case.GateAt;
        auto Ahead = std::make_unique<ReadAhead>(Source, Case.Filter);
        ASSERT_TRUE(Source.reached(Case.WaitUntil));
        Taken Got;
        Take(*Ahead, Got, Case.Take);

        // The read held up ends a little after the stop is asked for, which waits for it.
        std::thread Opener([&] {
            std::this_thread::sleep_for(20ms);
            Source.openGate();
        });
        Case.End(Ahead);
        Source.stopped();
        EXPECT_EQ(Source.inFlight(), 0);
        Opener.join(); // time for a reader left running to show itself

        EXPECT_FALSE(Ahead && Ahead->running());
        EXPECT_EQ(Source.readTo(), Case.ReadsEndAt);
        EXPECT_TRUE(std::equal(Got.Bytes.begin(), Got.Bytes.end(), Bytes.begin()));
        const std::size_t LastAt = Got.Bytes.size() - Got.LastLength;
        EXPECT_TRUE(std::equal(Got.LastPiece, Got.LastPiece + Got.LastLength,
                               Bytes.begin() + std::ptrdiff_t(LastAt)));
        EXPECT_EQ(Source.faults(), std::vector<std::string>{});
    }
}

} // namespace
