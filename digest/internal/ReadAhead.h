// The file digest's read-ahead and the sizes of its ring. It reads through a ByteSource, so that
// its tests can drive every path with a scripted source, whatever the kernel can tell of its cache.

#pragma once

#include "digest/internal/AttackWatch.h"
#include "digest/internal/ByteSource.h"
#include "digest/internal/CollisionDetect.h"
#include "digest/internal/Piece.h"
#include "digest/internal/RingMemory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kvsha1::internal {

using Clock = std::chrono::steady_clock;

// The read-ahead ring. The reader's copy out of the page cache, or the disk's transfer, lands in
// the ring, and the digest reads it from there on the other core, so the whole ring is kept small
// enough (2 MiB) to stay in the processors' caches instead of going out to memory and back. Each
// slot is still large enough that a read costs little next to digesting it, and there are enough
// of them that the reader stays ahead. The slot size is a whole number of pieces, so pieces never
// straddle slots.
inline constexpr std::size_t kSlots = 8;
inline constexpr std::size_t kSlotSize = std::size_t(256) << 10;
inline constexpr std::size_t kRingSize = kSlots * kSlotSize;
static_assert(kSlotSize % kPieceSize == 0);

// A read past the cache fills this many slots at once (1 MiB): a disk, a virtual one above all,
// serves one request of 1 MiB much faster than four of 256 KiB, one after the other. The slots
// of one read lie side by side in the ring, and half the ring is free whenever the reader goes on.
inline constexpr std::size_t kSlotsPerRead = 4;
static_assert(kSlots % kSlotsPerRead == 0);

// A file smaller than this, digested without a window, is read on the calling thread. Below two
// slots the reader could run at most one slot ahead of the digest, and what that overlap saves,
// copying at most a slot out of the page cache, is about what starting and joining a thread and
// touching a fresh ring cost; a caller that hashes many small files at once keeps every core busy
// with digests instead. With a window the read-ahead always runs, as only it lets the window pause
// while a slow disk delivers.
inline constexpr std::uint64_t kReadAheadFrom = 2 * kSlotSize;

// Once the ring is full, the reader waits until this many slots are free again. Each time the
// caller wakes the reader costs it a system call, and waking it for every slot given back would
// take a few percent of the digest.
inline constexpr std::size_t kRefillSlots = kSlots / 2;
static_assert(kRefillSlots >= kSlotsPerRead);

// The ring is aligned to, and as large as, one huge page (on x86-64), so that the system may back
// it with one where it allows that: then a single entry of the address cache covers the whole
// ring, which matters most under a hypervisor, where a miss there costs twice the walk.
inline constexpr std::size_t kRingAlignment = std::size_t(2) << 20;

// The parts of a file that the system has not cached are read past its cache, straight into the
// ring (ByteSource::ReadUncachedAt): that spares the system filling its cache and the copy out
// of it, which on a fast disk cost more than the disk itself. Where the system cannot read so, or
// cannot tell what it has cached, or the filter runs and the start of the file is cached (the
// reader would then wait for the disk instead of filtering), a cold part comes from the disk in the
// kernel's readahead, which is only as deep as the ring lets the reader get ahead of the digest,
// and each request of a virtual or USB disk takes long. So the reader then also asks for the part
// of the file kAdviseAhead beyond where it reads, in steps of kAdviseStep, and the disk always has
// several MiB of requests in hand. It costs page cache, not the process's memory; a step that the
// cache holds whole is not asked for, as the advice looks up each of its pages.
inline constexpr std::uint64_t kAdviseAhead = std::uint64_t(32) << 20;
inline constexpr std::uint64_t kAdviseStep = std::uint64_t(8) << 20;

// Whether a file is cold is judged by its first kColdProbe bytes: the system answers that without
// walking the cache of the whole of a large file.
inline constexpr std::uint64_t kColdProbe = std::uint64_t(64) << 20;

// ReadAhead reads the file from its start on a thread of its own into a ring of slots, while the
// calling thread takes the bytes out in pieces and digests them. For a regular file the pieces are
// the very ones that reads of kPieceSize bytes would deliver: full pieces, a short one at the end,
// then an empty one; a failed read shows where it happened.
//
// The handoff: m_Fetched counts the slots the reader has read, m_Filled those it has completed and
// m_Released those the caller has given back; all only grow and are guarded by m_Mutex. The reader
// fills slot m_Fetched % kSlots (and those after it that one read fills) only once
// m_Fetched - m_Released leaves room for them, that is once the caller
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
    // the pieces. The thread that completes the slots runs Spare's offered work, when given,
    // after each slot. Source and Spare must outlive the object.
    ReadAhead(ByteSource &Source, bool Filter, SpareWork *Spare = nullptr);
    ~ReadAhead() { stop(); }
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    bool running() const { return m_Reader.joinable(); }

    // readers tells how many threads read the file until it ends or stop is called: 0 when the
    // read-ahead could not start, 1, or 2 for a fetcher and a filterer.
    int readers() const { return int(m_Reader.joinable()) + int(m_Fetcher.joinable()); }

    // kNotYet is what next gives when Until passed before the reader delivered the slot.
    static constexpr ssize_t kNotYet = -2;

    // next gives the next piece: its length, 0 at the end of the file, -1 with errno set when the
    // read there failed (and again on every later call). Out points into the ring and stays
    // valid until the following call of next, or the destruction; stop leaves it alone. With
    // Until, next waits for the reader no longer than that and gives kNotYet when it has to
    // wait longer; a later call carries on where it left off. Out's candidates are the piece's
    // blocks that passed the filter (none without Filter). Called only while running() is true.
    // Inline, as the digest loop calls it for every piece; only taking a slot and giving one back
    // wait or wake a reader.
    ssize_t next(Piece &Out, const Clock::time_point *Until)
    {
        for (;;) {
            if (!m_Holding && !take(Until))
                return kNotYet;
            const Slot &S = m_Slots[m_Current % kSlots];
            if (m_Offset < S.Length)
                return handOut(S, Out);
            if (S.Error != 0) {
                errno = S.Error;
                return -1;
            }
            if (S.End)
                return 0;
            release();
        }
    }

    // stop makes the reader return after the read under way, if any, and waits for it. On a slow
    // disk that is one read of at most kSlotsPerRead slots (1 MiB); they are read in several reads
    // only when the system delivers less than asked, and the reader gives up between them.
    void stop();

private:
    struct Slot {
        std::uint8_t *Data = nullptr; // kSlotSize bytes of m_Ring
        std::size_t Length = 0;
        bool End = false;       // the end of the file follows the bytes
        int Error = 0;          // errno of the read that failed after the bytes, 0 when none did
        bool PastCache = false; // some of the bytes came straight from the disk
        std::vector<CollisionCandidate> Candidates; // numbered from the slot's first block
    };

    // take waits, until Until when given, for the reader to fill slot m_Current, and then holds
    // it; false when Until passed first.
    bool take(const Clock::time_point *Until);

    // handOut gives the piece of the held slot S that starts at m_Offset.
    ssize_t handOut(const Slot &S, Piece &Out)
    {
        const std::size_t Length = std::min(kPieceSize, S.Length - m_Offset);
        Out.Data = S.Data + m_Offset;
        Out.FetchEnd = S.Data + S.Length;
        Out.Candidates = TakeCandidates(S.Candidates, m_NextCandidate, m_Offset, Length);
        m_Offset += Length;
        return ssize_t(Length);
    }

    // release gives the held slot, wholly handed out, back to the reader.
    void release();

    void readAll();
    void filterAll();
    static void filter(Slot &S);
    std::size_t fill(std::uint64_t Index, std::size_t Count);
    bool publish(Slot &S);
    ssize_t readAt(std::uint8_t *Buffer, std::size_t Count, std::uint64_t Offset, bool &PastCache);
    bool stopping() const { return m_Stop.load(std::memory_order_relaxed); }

    ByteSource &m_Source;
    const std::uint64_t m_Size; // the source's, which does not change
    RingMemory m_Ring;
    const bool m_Filter;
    SpareWork *const m_Spare;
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

} // namespace kvsha1::internal
