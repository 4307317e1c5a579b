#include "fileio/WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <unistd.h>

namespace {

// The least that a buffer grows by when a file delivers more than its size said.
constexpr std::uint64_t kSmallestGrowth = 4096;
// The longest read of a watched file (WholeFileWatch).
constexpr std::size_t kWatchedRead = std::size_t(8) << 20;

WholeFile TooLarge()
{
    return {{FileStatus::TooLarge, EFBIG}, {}};
}

// ReadToEnd reads with Read (which returns what read(2) returns) until it gives 0, starting with
// room for Expected bytes, as ReadWholeFile promises.
template <typename Reader>
WholeFile ReadToEnd(Reader &&Read, std::uint64_t Expected, std::uint64_t MaximumSize,
                    const WholeFileWatch &Watch = {})
{
    const bool Watched = Watch.Done || Watch.Stop;
    // One byte past the limit tells a file that has grown too long from one that just fits.
    const std::uint64_t Bound =
        MaximumSize == std::numeric_limits<std::uint64_t>::max() ? MaximumSize : MaximumSize + 1;
    WholeFile Whole;
    std::string &Bytes = Whole.Bytes;
    // The byte after the size at the open spares a second allocation for a file that has not
    // changed: the read that returns 0 needs room to ask for.
    Bytes.resize(std::size_t(std::min(Expected + 1, Bound)));
    std::uint64_t Got = 0;
    for (;;) {
        if (Got == Bytes.size()) {
            if (Got >= Bound)
                return TooLarge();
            Bytes.resize(std::size_t(std::min(Bound, Got + std::max(Got, kSmallestGrowth))));
        }
        if (Watch.Stop && Watch.Stop->load(std::memory_order_relaxed))
            return {{FileStatus::Cancelled, 0}, {}};
        std::size_t Room = Bytes.size() - std::size_t(Got);
        if (Watched)
            Room = std::min(Room, kWatchedRead);
        const ssize_t Count = Read(Bytes.data() + Got, Room);
        if (Count < 0)
            return {FileResult::Fail(errno), {}};
        if (Count == 0)
            break;
        Got += std::uint64_t(Count);
        if (Watch.Done)
            Watch.Done->fetch_add(std::uint64_t(Count), std::memory_order_relaxed);
    }
    Bytes.resize(std::size_t(Got));
    return Whole;
}

} // namespace

WholeFile ReadWholeFile(LockedReadFile &File, std::uint64_t MaximumSize,
                        const WholeFileWatch &Watch)
{
    if (File.Size() > MaximumSize)
        return TooLarge();
    return ReadToEnd([&File](char *Buffer, std::size_t Count) { return File.Read(Buffer, Count); },
                     File.Size(), MaximumSize, Watch);
}

WholeFile ReadWholeStream(int Descriptor, std::uint64_t MaximumSize)
{
    return ReadToEnd(
        [Descriptor](char *Buffer, std::size_t Count) {
            ssize_t Delivered;
            do
                Delivered = ::read(Descriptor, Buffer, Count);
            while (Delivered < 0 && errno == EINTR);
            return Delivered;
        },
        0, MaximumSize);
}
