#include "digest/SHA1File.h"

#include "digest/ScaledRatio.h"
#include "digest/internal/CollisionDetect.h"
#include "digest/internal/SHA1Blocks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <vector>

void (*g_SHA1FileReadDelay)(std::size_t Bytes) = nullptr;

namespace {

using Clock = std::chrono::steady_clock;
using kvsha1::internal::CollisionCandidate;

// The engine is fed, and the percentage worked out, once per piece of this size. The percentages
// a file reports depend on it, so it does not change with the size of the reads.
constexpr std::size_t kPieceSize = 4096;

// The read-ahead ring. The reader's copy out of the page cache, or the disk's transfer, lands in
// the ring, and the digest reads it from there on the other core, so the whole ring is kept small
// enough (2 MiB) to stay in the processors' caches instead of going out to memory and back
// (1 MiB slots, tried for the reads past the cache, gained nothing measurable). Each slot is still
// large enough that a read costs little next to digesting it, and there are enough of them that the
// reader stays ahead. The slot size is a whole number of pieces, so pieces never straddle slots.
constexpr std::size_t kSlots = 8;
constexpr std::size_t kSlotSize = std::size_t(256) << 10;
constexpr std::size_t kRingSize = kSlots * kSlotSize;
static_assert(kSlotSize % kPieceSize == 0);

// Once the ring is full, the reader waits until this many slots are free again. Each time the
// caller wakes the reader costs it a system call, and waking it for every slot given back would
// take a few percent of the digest.
constexpr std::size_t kRefillSlots = kSlots / 2;

// The ring is aligned to, and as large as, one huge page (on x86-64), so that the system may back
// it with one where it allows that: then a single entry of the address cache covers the whole
// ring, which matters most under a hypervisor, where a miss there costs twice the walk.
constexpr std::size_t kRingAlignment = std::size_t(2) << 20;

// The parts of a file that the system has not cached are read past its cache, straight into the
// ring (LockedReadFile::ReadUncachedAt): that spares the system filling its cache and the copy out
// of it, which on a fast disk cost more than the disk itself. Where the system cannot read so, or
// cannot tell what it has cached, or the filter runs and the start of the file is cached (the
// reader would then wait for the disk instead of filtering), a cold part comes from the disk in the
// kernel's readahead, which is only as deep as the ring lets the reader get ahead of the digest,
// and each request of a virtual or USB disk takes long. So the reader then also asks for the part
// of the file kAdviseAhead beyond where it reads, in steps of kAdviseStep, and the disk always has
// several MiB of requests in hand. It costs page cache, not the process's memory, and a file that
// is cached already only costs a lookup.
constexpr std::uint64_t kAdviseAhead = std::uint64_t(32) << 20;
constexpr std::uint64_t kAdviseStep = std::uint64_t(8) << 20;

// Whether a file is cold is judged by its first kColdProbe bytes: the system answers that without
// walking the cache of the whole of a large file.
constexpr std::uint64_t kColdProbe = std::uint64_t(64) << 20;

// RingMemory maps the ring as anonymous memory aligned to kRingAlignment and gives it back when
// the object goes. data() is nullptr when the system had no memory to give.
class RingMemory {
public:
    RingMemory()
    {
        // Mapped with the alignment to spare, and the spare unmapped again.
        const std::size_t Mapped = kRingSize + kRingAlignment;
        void *const Start =
            ::mmap(nullptr, Mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (Start == MAP_FAILED)
            return;
        const auto Base = reinterpret_cast<std::uintptr_t>(Start);
        const std::uintptr_t Aligned = (Base + kRingAlignment - 1) & ~(kRingAlignment - 1);
        if (Aligned > Base)
            ::munmap(Start, Aligned - Base);
        if (const std::size_t Tail = Base + Mapped - (Aligned + kRingSize); Tail > 0)
            ::munmap(reinterpret_cast<void *>(Aligned + kRingSize), Tail);
        m_Data = reinterpret_cast<std::uint8_t *>(Aligned);
        // Only a hint: without it the ring works the same, in small pages.
        ::madvise(m_Data, kRingSize, MADV_HUGEPAGE);
    }
    ~RingMemory()
    {
        if (m_Data)
            ::munmap(m_Data, kRingSize);
    }
    RingMemory(const RingMemory &) = delete;
    RingMemory &operator=(const RingMemory &) = delete;

    std::uint8_t *data() const { return m_Data; }

private:
    std::uint8_t *m_Data = nullptr;
};

// The loop looks at the clock of the pauses once per this many pieces (64 KiB, a few dozen
// microseconds of digest), and whenever it has waited for the reader.
constexpr unsigned kPiecesPerClockLook = 16;

// What the disk put into the ring lies in memory only, not in any processor's cache, and the
// digest reads it a good deal slower from there. BringIntoCache reads one byte of every cache line
// on the reader's thread, which has time to spare, so that the digest finds the lines in a cache.
// The collision filter reads every byte anyway and does the same.
void BringIntoCache(const std::uint8_t *Data, std::size_t Length)
{
    for (std::size_t I = 0; I < Length; I += 64)
        static_cast<void>(*static_cast<const volatile std::uint8_t *>(Data + I));
}

// Report posts a report and pauses after it; PauseBetweenReports only pauses. Each tells whether
// the digest is to go on, and restarts the clock of the pauses.
bool Report(HashProgressReceiver &Window, int Percent, Clock::time_point &LastPause)
{
    Window.PostProgress(Percent);
    Window.ProcessPendingMessages();
    LastPause = Clock::now();
    return !Window.StopRequested();
}

bool PauseBetweenReports(HashProgressReceiver &Window, Clock::time_point &LastPause)
{
    Window.ProcessPendingMessagesBetweenReports();
    LastPause = Clock::now();
    return !Window.StopRequested();
}

const FileResult kCancelled{FileStatus::Cancelled, 0};

// PieceCandidates are the blocks of one piece that passed the collision filter: List holds them
// with their block numbers counted from block FirstBlock of the piece's slot, in order.
struct PieceCandidates {
    std::span<const CollisionCandidate> List;
    std::size_t FirstBlock = 0;
};

// Piece is one piece of the file as the loop digests it.
struct Piece {
    const std::uint8_t *Data = nullptr;
    // The file's next bytes follow the piece in memory up to here, and may be asked for ahead.
    const std::uint8_t *FetchEnd = nullptr;
    PieceCandidates Candidates;
};

// The reader's copy leaves the bytes in the other core's cache, and the processor's own prefetcher
// stops at every 4 KiB page, so the digest asks for the bytes kFetchAhead beyond where it works. It
// asks a little at a time, kFetchStep bytes for every kFetchStep digested: a whole piece asked for
// at once fills the processor's queue of outstanding misses, and the digest stalls until it drains.
constexpr std::uint32_t kFetchStep = 1024;
constexpr std::size_t kFetchAhead = 4096;

// UpdateFetchingAhead is SHA1Update on Length bytes at Data, asking for the bytes ahead of them up
// to FetchEnd meanwhile.
void UpdateFetchingAhead(TSHA1Context &Context, const std::uint8_t *Data, std::uint32_t Length,
                         const std::uint8_t *FetchEnd)
{
    for (std::uint32_t Done = 0; Done < Length;) {
        const std::uint32_t Step = std::min(kFetchStep, Length - Done);
        const std::uint8_t *const At = Data + Done;
        if (FetchEnd > At && std::size_t(FetchEnd - At) > kFetchAhead) {
            const std::uint8_t *const Ahead = At + kFetchAhead;
            const std::size_t Fetch = std::min(std::size_t(Step), std::size_t(FetchEnd - Ahead));
            for (std::size_t Line = 0; Line < Fetch; Line += 64)
                __builtin_prefetch(Ahead + Line);
        }
        SHA1Update(Context, At, Step);
        Done += Step;
    }
}

// AttackWatch digests pieces as SHA1Update does and checks the blocks that passed the filter in
// full. It stops the compression before and after each such block, which gives the chaining
// values that the check needs, and queues the check; the queue is worked off in batches, whose
// checks run side by side, and before the answer is given. Every piece but the last is a whole
// number of blocks, so a piece always starts on a block of its own.
class AttackWatch {
public:
    ~AttackWatch() { kvsha1::internal::WipeBytes(m_Jobs, sizeof m_Jobs); }

    void update(TSHA1Context &Context, const Piece &P, std::uint32_t Length)
    {
        const std::uint8_t *const Data = P.Data;
        std::uint32_t Done = 0;
        for (const CollisionCandidate &C : P.Candidates.List) {
            const std::uint32_t At = std::uint32_t(C.Block - P.Candidates.FirstBlock) * 64;
            UpdateFetchingAhead(Context, Data + Done, At - Done, P.FetchEnd);
            const std::uint32_t In[5] = {Context.H0, Context.H1, Context.H2, Context.H3,
                                         Context.H4};
            SHA1Update(Context, Data + At, 64);
            const std::uint32_t Out[5] = {Context.H0, Context.H1, Context.H2, Context.H3,
                                          Context.H4};
            queue(In, Out, Data + At, C.Vectors);
            Done = At + 64;
        }
        UpdateFetchingAhead(Context, Data + Done, Length - Done, P.FetchEnd);
    }

    // finish also checks the last one or two blocks, which the padding completes, and says
    // whether any block of the message closes a collision. Context is left as it was.
    bool finish(const TSHA1Context &Context)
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
        kvsha1::internal::CollisionFilterBlocks(Tail, Blocks, Masks);
        std::uint32_t Chain[5] = {Context.H0, Context.H1, Context.H2, Context.H3, Context.H4};
        for (std::size_t B = 0; B < Blocks; ++B) {
            std::uint32_t In[5];
            std::memcpy(In, Chain, sizeof Chain);
            kvsha1::internal::SHA1Blocks(Chain, Tail + 64 * B, 1);
            if (Masks[B] != 0)
                queue(In, Chain, Tail + 64 * B, Masks[B]);
        }
        kvsha1::internal::WipeBytes(Tail, sizeof Tail);
        flush();
        return m_Found;
    }

private:
    // queue notes the check of a block that compressed chaining value In into Out.
    void queue(const std::uint32_t In[5], const std::uint32_t Out[5], const std::uint8_t *Block,
               std::uint32_t Vectors)
    {
        if (m_Count == kQueue)
            flush();
        kvsha1::internal::CollisionCheckJob &Job = m_Jobs[m_Count++];
        std::memcpy(Job.ChainIn, In, sizeof Job.ChainIn);
        std::memcpy(Job.ChainOut, Out, sizeof Job.ChainOut);
        Job.Vectors = Vectors;
        std::memcpy(Job.Block, Block, 64);
    }

    void flush()
    {
        m_Found = kvsha1::internal::CheckCollisionJobs({m_Jobs, m_Count}) || m_Found;
        m_Count = 0;
    }

    // Enough checks that the batches of the widest lanes are nearly always full.
    static constexpr std::size_t kQueue = 256;
    kvsha1::internal::CollisionCheckJob m_Jobs[kQueue];
    std::size_t m_Count = 0;
    bool m_Found = false;
};

// ReadAhead reads the file from its start on a thread of its own into a ring of slots, while the
// calling thread takes the bytes out in pieces and digests them. For a regular file the pieces are
// the very ones that reads of kPieceSize bytes would deliver: full pieces, a short one at the end,
// then an empty one; a failed read shows where it happened.
//
// The handoff: m_Fetched counts the slots the reader has read, m_Filled those it has completed and
// m_Released those the caller has given back; all only grow and are guarded by m_Mutex. The reader
// fills slot m_Fetched % kSlots only once m_Fetched - m_Released < kSlots, that is once the caller
// has given it back, and writes its bytes and outcome without holding the mutex; it then publishes
// the slot by raising m_Fetched and m_Filled under the mutex. The caller touches slot k only after
// it has seen m_Filled > k under the mutex, and no more once it has raised m_Released past k. So
// every slot belongs to one thread at a time, and the mutex orders each handover. After its last
// slot (the end of the file or a failure) the reader returns by itself.
//
// A file that is not in the cache, digested with the collision filter, has two readers: the
// fetcher reads past the cache and raises m_Fetched, and the filterer runs the filter over slot k
// once m_Fetched > k and then raises m_Filled. The disk then works while the filter runs, instead
// of one after the other.
//
// The readers are stopped and joined in stop(), which the destructor calls, so that no path out
// of the caller, exceptions from the receiver included, leaves one running or reading the file.
class ReadAhead {
public:
    // The readers start at once. When they cannot (no memory, no thread), running() is false and
    // the caller reads for itself. With Filter, the collision filter runs over each slot that has
    // been read, while its bytes are still in the cache, and next hands out the candidates with
    // the pieces.
    ReadAhead(LockedReadFile &File, bool Filter) : m_File(File), m_Filter(Filter)
    {
        static_assert(kSlotSize % LockedReadFile::kUncachedAlignment == 0 &&
                      kRingAlignment % LockedReadFile::kUncachedAlignment == 0);
        // Without the filter, whatever the system has not cached is read past the cache. With it,
        // a file whose start the system lacks is read past the cache and gets a filterer; one whose
        // start it holds is read through the cache by the one reader, which filters as it goes.
        using Residence = LockedReadFile::Residence;
        const Residence Start = File.InCache(0, std::min(File.Size(), kColdProbe));
        m_Uncached = Start != Residence::Unknown && (!Filter || Start == Residence::NotCached) &&
                     File.OpenUncached();
        m_Split = Filter && m_Uncached;
        if (!m_Ring.data())
            return;
        for (std::size_t I = 0; I < kSlots; ++I)
            m_Slots[I].Data = m_Ring.data() + I * kSlotSize;
        try {
            // Room for every block of a slot, so the reader never allocates.
            if (Filter)
                for (Slot &S : m_Slots)
                    S.Candidates.reserve(kSlotSize / 64);
            if (m_Split) {
                m_Fetcher = std::thread(&ReadAhead::readAll, this);
                m_Reader = std::thread(&ReadAhead::filterAll, this);
            } else {
                m_Reader = std::thread(&ReadAhead::readAll, this);
            }
        } catch (const std::bad_alloc &) {
            stop();
        } catch (const std::system_error &) {
            stop();
        }
    }
    ~ReadAhead() { stop(); }
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    bool running() const { return m_Reader.joinable(); }

    // kNotYet is what next gives when Until passed before the reader delivered the slot.
    static constexpr ssize_t kNotYet = -2;

    // next gives the next piece: its length, 0 at the end of the file, -1 with errno set when the
    // read there failed (and again on every later call). Out points into the ring and stays
    // valid until the following call of next, or the destruction; stop leaves it alone. With
    // Until, next waits for the reader no longer than that and gives kNotYet when it has to
    // wait longer; a later call carries on where it left off. Out's candidates are the piece's
    // blocks that passed the filter (none without Filter).
    ssize_t next(Piece &Out, const Clock::time_point *Until)
    {
        const auto Filled = [this] {
            return m_Filled > m_Current;
        };
        for (;;) {
            if (!m_Holding) {
                std::unique_lock Lock(m_Mutex);
                if (!Until)
                    m_SlotFilled.wait(Lock, Filled);
                else if (!m_SlotFilled.wait_until(Lock, *Until, Filled))
                    return kNotYet;
                m_Holding = true;
                m_Offset = 0;
                m_NextCandidate = 0;
            }
            const Slot &S = m_Slots[m_Current % kSlots];
            if (m_Offset < S.Length) {
                const std::size_t Length = std::min(kPieceSize, S.Length - m_Offset);
                Out.Data = S.Data + m_Offset;
                Out.FetchEnd = S.Data + S.Length;
                const std::size_t First = m_NextCandidate, End = (m_Offset + Length) / 64;
                while (m_NextCandidate < S.Candidates.size() &&
                       S.Candidates[m_NextCandidate].Block < End)
                    ++m_NextCandidate;
                Out.Candidates = {{S.Candidates.data() + First, m_NextCandidate - First},
                                  m_Offset / 64};
                m_Offset += Length;
                return ssize_t(Length);
            }
            if (S.Error != 0) {
                errno = S.Error;
                return -1;
            }
            if (S.End)
                return 0;
            bool Refilled;
            {
                const std::lock_guard Lock(m_Mutex);
                ++m_Released;
                Refilled = m_Fetched - m_Released == kSlots - kRefillSlots;
            }
            // The reader (the fetcher) waits only in a full ring, and then the slots it has read
            // and the caller not yet given back come down one at a time while it waits, so they
            // pass this mark before it could want to go on. Counted by m_Fetched, not m_Filled:
            // with a filterer the two differ.
            if (Refilled)
                m_SlotReleased.notify_one();
            ++m_Current;
            m_Holding = false;
        }
    }

    // stop makes the reader return after the read under way, if any, and waits for it. On a slow
    // disk that is one read of at most a slot; a slot is read in several reads only when the
    // system delivers less than asked, and the reader gives up between them.
    void stop()
    {
        if (!m_Reader.joinable() && !m_Fetcher.joinable())
            return;
        {
            const std::lock_guard Lock(m_Mutex);
            m_Stop.store(true, std::memory_order_relaxed);
        }
        m_SlotReleased.notify_one();
        m_SlotFetched.notify_one();
        if (m_Fetcher.joinable())
            m_Fetcher.join();
        if (m_Reader.joinable())
            m_Reader.join();
    }

private:
    struct Slot {
        std::uint8_t *Data = nullptr; // kSlotSize bytes of m_Ring
        std::size_t Length = 0;
        bool End = false;       // the end of the file follows the bytes
        int Error = 0;          // errno of the read that failed after the bytes, 0 when none did
        bool PastCache = false; // some of the bytes came straight from the disk
        std::vector<CollisionCandidate> Candidates; // numbered from the slot's first block
    };

    void readAll()
    {
        std::uint64_t Advised = 0; // the file is asked for up to here
        for (std::uint64_t Index = 0;; ++Index) {
            {
                std::unique_lock Lock(m_Mutex);
                if (m_Fetched - m_Released == kSlots)
                    m_SlotReleased.wait(Lock, [this] {
                        return stopping() || m_Fetched - m_Released <= kSlots - kRefillSlots;
                    });
                if (stopping())
                    return;
            }
            const std::uint64_t Offset = Index * kSlotSize;
            // Reads past the cache ask for nothing; should they stop, the asking starts here.
            Advised = std::max(Advised, Offset);
            for (; !m_Uncached && Advised < Offset + kSlotSize + kAdviseAhead &&
                   Advised < m_File.Size();
                 Advised += kAdviseStep)
                m_File.AdviseWillNeed(Advised, kAdviseStep);
            Slot &S = m_Slots[Index % kSlots];
            fill(S, Offset);
            // With a filterer the filter is its part.
            if (m_Filter && !m_Split)
                filter(S);
            else if (!m_Filter && S.PastCache)
                BringIntoCache(S.Data, S.Length);
            const bool Last = S.End || S.Error != 0;
            {
                const std::lock_guard Lock(m_Mutex);
                ++m_Fetched;
                if (!m_Split)
                    ++m_Filled;
            }
            (m_Split ? m_SlotFetched : m_SlotFilled).notify_one();
            if (Last)
                return;
        }
    }

    // filterAll is the filterer's loop, when there is one.
    void filterAll()
    {
        for (std::uint64_t Index = 0;; ++Index) {
            {
                std::unique_lock Lock(m_Mutex);
                m_SlotFetched.wait(Lock, [&] { return stopping() || m_Fetched > Index; });
                if (stopping())
                    return;
            }
            Slot &S = m_Slots[Index % kSlots];
            filter(S);
            const bool Last = S.End || S.Error != 0;
            {
                const std::lock_guard Lock(m_Mutex);
                ++m_Filled;
            }
            m_SlotFilled.notify_one();
            if (Last)
                return;
        }
    }

    static void filter(Slot &S)
    {
        S.Candidates.clear();
        kvsha1::internal::FindCollisionCandidates(S.Data, S.Length / 64, S.Candidates);
    }

    // fill reads the slot full from Offset, or up to the end of the file or a failure. A regular
    // file delivers a short read only at its end, which the next read then confirms.
    void fill(Slot &S, std::uint64_t Offset)
    {
        S.Length = 0;
        S.End = false;
        S.Error = 0;
        S.PastCache = false;
        while (S.Length < kSlotSize && !stopping()) {
            const ssize_t Delivered =
                readAt(S.Data + S.Length, kSlotSize - S.Length, Offset + S.Length, S.PastCache);
            if (Delivered < 0) {
                S.Error = errno;
                return;
            }
            if (g_SHA1FileReadDelay)
                g_SHA1FileReadDelay(std::size_t(Delivered));
            if (Delivered == 0) {
                S.End = true;
                return;
            }
            S.Length += std::size_t(Delivered);
        }
    }

    // readAt reads what the system has cached out of its cache, and the rest past it, which it
    // notes in PastCache.
    ssize_t readAt(std::uint8_t *Buffer, std::size_t Count, std::uint64_t Offset, bool &PastCache)
    {
        if (m_Uncached && Offset % LockedReadFile::kUncachedAlignment == 0 &&
            m_File.InCache(Offset, Count) == LockedReadFile::Residence::NotCached) {
            const ssize_t Delivered = m_File.ReadUncachedAt(Buffer, Count, Offset);
            // A file system may take the open and still refuse the read.
            if (Delivered >= 0 || errno != EINVAL) {
                PastCache = PastCache || Delivered > 0;
                return Delivered;
            }
            m_Uncached = false;
        }
        return m_File.ReadAt(Buffer, Count, Offset);
    }

    bool stopping() const { return m_Stop.load(std::memory_order_relaxed); }

    const LockedReadFile &m_File;
    RingMemory m_Ring;
    const bool m_Filter;
    bool m_Split = false;    // a fetcher and a filterer
    bool m_Uncached = false; // the reader's own once it runs: uncached reads are to be tried
    Slot m_Slots[kSlots];

    std::mutex m_Mutex;
    std::condition_variable m_SlotFilled;   // the caller waits here for m_Filled to grow
    std::condition_variable m_SlotReleased; // the reader waits here for m_Released or m_Stop
    std::condition_variable m_SlotFetched;  // the filterer waits here for m_Fetched or m_Stop
    std::uint64_t m_Fetched = 0;            // guarded by m_Mutex
    std::uint64_t m_Filled = 0;             // guarded by m_Mutex
    std::uint64_t m_Released = 0;           // guarded by m_Mutex
    // Written under m_Mutex, so that the reader's wait cannot miss it, but read without it
    // between the reads that fill a slot.
    std::atomic<bool> m_Stop = false;

    // The caller's own: the slot it takes pieces from, whether it has seen that slot filled, and
    // where the next piece starts in it.
    std::uint64_t m_Current = 0;
    bool m_Holding = false;
    std::size_t m_Offset = 0;
    std::size_t m_NextCandidate = 0; // the first of the slot's candidates not yet handed out

    // Last, so that the threads start on a complete object. m_Reader is the thread that completes
    // the slots: the only reader, or the filterer.
    std::thread m_Fetcher;
    std::thread m_Reader;
};

} // namespace

FileResult SHA1File(HashProgressReceiver *Window, const std::string &FileName, TSHA1Digest &Digest,
                    bool *AttackFound)
{
    if (!IsExistingFile(FileName))
        return {FileStatus::NotFound, 0};

    std::int64_t LastPercent = 0;
    Clock::time_point LastPause;
    if (Window && !Report(*Window, 0, LastPause))
        return kCancelled;

    TSHA1Context Context;
    SHA1Init(Context);

    LockedReadFile File;
    if (const FileResult Opened = File.Open(FileName); !Opened.Succeeded())
        return Opened;
    File.AdviseSequential();

    // The lock is only advisory, so another program may still write the file, and a digest is
    // only worth showing when it is of the file as it was opened and still is under its name. The
    // size at the open is the one the file must keep: a read past it or one that ends short of it
    // is a change already. As any other size is a failure, the percentages are taken against this
    // one, which spares a size query per piece.
    const std::uint64_t Size = File.Size();

    const auto Watch = AttackFound ? std::make_unique<AttackWatch>() : nullptr;
    ReadAhead Ahead(File, Watch != nullptr);
    const auto Buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kPieceSize);
    // The candidates of a piece that this thread reads itself, when the reader could not start.
    std::vector<CollisionCandidate> OwnCandidates;
    if (Watch && !Ahead.running())
        OwnCandidates.reserve(kPieceSize / 64);
    std::uint64_t Position = 0;
    // A look at the clock costs as much as digesting a hundred bytes or so, too much for every
    // piece, and a pause a few dozen microseconds late makes no difference to anyone.
    unsigned PiecesSinceClock = 0;
    bool LookAtClock = true;
    for (;;) {
        if (Window && (LookAtClock || ++PiecesSinceClock == kPiecesPerClockLook)) {
            PiecesSinceClock = 0;
            LookAtClock = false;
            if (Clock::now() - LastPause >= kPauseInterval &&
                !PauseBetweenReports(*Window, LastPause))
                return kCancelled;
        }

        Piece P;
        ssize_t Delivered;
        if (Ahead.running()) {
            const Clock::time_point Until = LastPause + kPauseInterval;
            Delivered = Ahead.next(P, Window ? &Until : nullptr);
            // The disk is slower than the window may wait: the loop pauses and asks again.
            if (Delivered == ReadAhead::kNotYet) {
                LookAtClock = true;
                continue;
            }
        } else {
            Delivered = File.ReadAt(Buffer.get(), kPieceSize, Position);
            P.Data = Buffer.get();
            P.FetchEnd = P.Data + std::max<ssize_t>(Delivered, 0);
            if (Watch && Delivered > 0) {
                OwnCandidates.clear();
                kvsha1::internal::FindCollisionCandidates(P.Data, std::size_t(Delivered) / 64,
                                                          OwnCandidates);
                P.Candidates.List = OwnCandidates;
            }
        }
        if (Delivered < 0)
            return FileResult::Fail(errno);
        Position += std::uint64_t(Delivered);
        if (Position > Size || (Delivered == 0 && Position != Size))
            return {FileStatus::Changed, 0};

        if (Window) {
            const std::int64_t Percent =
                ScaledRatio(std::int64_t(Position), std::int64_t(Size), 100);
            if (Percent != LastPercent) {
                LastPercent = Percent;
                if (!Report(*Window, int(Percent), LastPause))
                    return kCancelled;
                // The pause ran GUI code, which may have changed the file or its name. The
                // outcome can then only be Changed, so the rest of a large file is not read for
                // nothing.
                if (const FileResult Checked = File.CheckUnchanged(FileName); !Checked.Succeeded())
                    return Checked;
            }
        }
        if (Delivered == 0)
            break;
        if (Watch)
            Watch->update(Context, P, std::uint32_t(Delivered));
        else
            UpdateFetchingAhead(Context, P.Data, std::uint32_t(Delivered), P.FetchEnd);
    }
    Ahead.stop();

    // Writes that keep the size, a touch of the times, and a file renamed over the name, made
    // where no pause was, show only here.
    if (const FileResult Checked = File.CheckUnchanged(FileName); !Checked.Succeeded())
        return Checked;
    // The window handles the last report without the file held.
    File.Close();

    // Into the caller's digest only once no stop can come any more.
    const bool Attacked = Watch && Watch->finish(Context);
    TSHA1Digest Result;
    SHA1Final(Context, Result);
    if (Window && !Report(*Window, 100, LastPause))
        return kCancelled;
    Digest = Result;
    if (AttackFound)
        *AttackFound = Attacked;
    return {};
}
