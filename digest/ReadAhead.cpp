#include "digest/internal/ReadAhead.h"

#include <new>
#include <system_error>

namespace kvsha1::internal {

namespace {

// What the disk put into the ring lies in memory only, not in any processor's cache, and the
// digest reads it a good deal slower from there. BringIntoCache reads one byte of every cache line
// on the reader's thread, which has time to spare, so that the digest finds the lines in a cache.
// The collision filter reads every byte anyway and does the same.
void BringIntoCache(const std::uint8_t *Data, std::size_t Length)
{
    for (std::size_t I = 0; I < Length; I += 64)
        static_cast<void>(*static_cast<const volatile std::uint8_t *>(Data + I));
}

} // namespace

ReadAhead::ReadAhead(ByteSource &Source, bool Filter, SpareWork *Spare)
    : m_Source(Source), m_Size(Source.Size()), m_Ring(kRingSize, kRingAlignment), m_Filter(Filter),
      m_Spare(Spare)
{
    static_assert(kSlotSize % ByteSource::kUncachedAlignment == 0 &&
                  kRingAlignment % ByteSource::kUncachedAlignment == 0);
    // Without the filter, whatever the system has not cached is read past the cache. With it,
    // a file whose start the system lacks is read past the cache and gets a filterer; one whose
    // start it holds is read through the cache by the one reader, which filters as it goes.
    using Residence = ByteSource::Residence;
    const Residence Start = Source.InCache(0, std::min(m_Size, kColdProbe));
    m_Uncached = Start != Residence::Unknown && (!Filter || Start == Residence::NotCached) &&
                 Source.OpenUncached();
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

bool ReadAhead::take(const Clock::time_point *Until)
{
    const auto Filled = [this] {
        return m_Filled > m_Current;
    };
    std::unique_lock Lock(m_Mutex);
    if (!Until)
        m_SlotFilled.wait(Lock, Filled);
    else if (!m_SlotFilled.wait_until(Lock, *Until, Filled))
        return false;
    m_Holding = true;
    m_Offset = 0;
    m_NextCandidate = 0;
    return true;
}

void ReadAhead::release()
{
    bool Refilled;
    {
        const std::lock_guard Lock(m_Mutex);
        ++m_Released;
        Refilled = m_Fetched - m_Released == kSlots - kRefillSlots;
    }
    // The reader (the fetcher) waits only in a full ring, and then the slots it has read and the
    // caller not yet given back come down one at a time while it waits, so they pass this mark
    // before it could want to go on. Counted by m_Fetched, not m_Filled: with a filterer the two
    // differ.
    if (Refilled)
        m_SlotReleased.notify_one();
    ++m_Current;
    m_Holding = false;
}

void ReadAhead::stop()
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

void ReadAhead::readAll()
{
    std::uint64_t Advised = 0; // the file is asked for up to here
    for (std::uint64_t Index = 0;;) {
        // Past the cache, one request fills the slots up to the next multiple of kSlotsPerRead,
        // which lie side by side in the ring; through the cache, one slot, which stays in the
        // processor's cache for the digest.
        const std::size_t Count = m_Uncached ? kSlotsPerRead - Index % kSlotsPerRead : 1;
        {
            std::unique_lock Lock(m_Mutex);
            if (m_Fetched - m_Released > kSlots - Count)
                m_SlotReleased.wait(Lock, [this] {
                    return stopping() || m_Fetched - m_Released <= kSlots - kRefillSlots;
                });
            if (stopping())
                return;
        }
        const std::uint64_t Offset = Index * kSlotSize;
        // Reads past the cache ask for nothing; should they stop, the asking starts here.
        Advised = std::max(Advised, Offset);
        // The advice looks up every page of its range one by one, which for a cached file cost
        // the reader a tenth of its time with the filter; the cache's count is one walk.
        for (; !m_Uncached && Advised < Offset + kSlotSize + kAdviseAhead && Advised < m_Size;
             Advised += kAdviseStep)
            if (m_Source.InCache(Advised, kAdviseStep) != ByteSource::Residence::Cached)
                m_Source.AdviseWillNeed(Advised, kAdviseStep);
        const std::size_t Filled = fill(Index, Count);
        for (std::size_t Nth = 0; Nth < Filled; ++Nth, ++Index)
            if (!publish(m_Slots[Index % kSlots]))
                return;
    }
}

// publish completes slot S as far as the reader does and hands it on: to the filterer, or to
// the caller. False after the last slot.
bool ReadAhead::publish(Slot &S)
{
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
        return false;
    if (m_Spare && !m_Split)
        m_Spare->runOffered();
    return true;
}

// filterAll is the filterer's loop, when there is one.
void ReadAhead::filterAll()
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
        if (m_Spare)
            m_Spare->runOffered();
    }
}

void ReadAhead::filter(Slot &S)
{
    S.Candidates.clear();
    FindCollisionCandidates(S.Data, S.Length / 64, S.Candidates);
}

// fill reads Count slots from slot Index on, which lie side by side in the ring, full, or up to
// the end of the file or a failure, and tells how many slots it filled (the last of them may be
// short, with the end or the failure). A regular file delivers a short read only at its end,
// which the next read then confirms.
std::size_t ReadAhead::fill(std::uint64_t Index, std::size_t Count)
{
    std::uint8_t *const Data = m_Slots[Index % kSlots].Data;
    const std::uint64_t Offset = Index * kSlotSize;
    const std::size_t Wanted = Count * kSlotSize;
    std::size_t Length = 0;
    bool End = false, PastCache = false;
    int Error = 0;
    while (Length < Wanted && !stopping()) {
        const ssize_t Delivered =
            readAt(Data + Length, Wanted - Length, Offset + Length, PastCache);
        if (Delivered < 0) {
            Error = errno;
            break;
        }
        if (Delivered == 0) {
            End = true;
            break;
        }
        Length += std::size_t(Delivered);
    }
    // The slots that the bytes fill, and the one where the read ended, even with no bytes in it.
    const std::size_t Filled = Length == Wanted ? Count : std::min(Count, Length / kSlotSize + 1);
    for (std::size_t Nth = 0; Nth < Filled; ++Nth) {
        Slot &S = m_Slots[(Index + Nth) % kSlots];
        S.Length = std::min(kSlotSize, Length - std::min(Length, Nth * kSlotSize));
        const bool Ends = Nth + 1 == Filled && Length < Wanted;
        S.End = Ends && End;
        S.Error = Ends ? Error : 0;
        S.PastCache = PastCache;
    }
    return Filled;
}

// readAt reads what the system has cached out of its cache, and the rest past it, which it notes
// in PastCache.
ssize_t ReadAhead::readAt(std::uint8_t *Buffer, std::size_t Count, std::uint64_t Offset,
                          bool &PastCache)
{
    if (m_Uncached && Offset % ByteSource::kUncachedAlignment == 0 &&
        m_Source.InCache(Offset, Count) == ByteSource::Residence::NotCached) {
        const ssize_t Delivered = m_Source.ReadUncachedAt(Buffer, Count, Offset);
        // A file system may take the open and still refuse the read.
        if (Delivered >= 0 || errno != EINVAL) {
            PastCache = PastCache || Delivered > 0;
            return Delivered;
        }
        m_Uncached = false;
    }
    return m_Source.ReadAt(Buffer, Count, Offset);
}

} // namespace kvsha1::internal
