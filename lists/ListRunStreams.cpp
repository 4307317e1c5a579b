// How many long files a list run reads from the disk at once: a turn for each long file that the
// page cache does not hold, as many turns at once as lists/StreamGovernor.h allows, and the
// samples of the run's speed that the governor decides by (lists/ListRun.h).

#include "lists/ListRun.h"

#include "lists/Storage.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;

// Files from kStreamBytes up take turns. A smaller file is a request or two: the disk seeks to it
// whichever reader asks, and orders the requests that wait, so reading several at once loses
// nothing. Long files read side by side, on the other hand, send a rotating disk's head back and
// forth between them at every stretch of read-ahead.
constexpr std::uint64_t kStreamBytes = 1 << 20;

// A sample lasts at least kSampleTime and kSampleBytes, so that the first reads of a file and the
// disk's own hiccups weigh little; a disk too slow for that is sampled every kLongestSample. A
// virtual disk's 60 files of 32 MiB take a third of a second on every core, which leaves room
// for the few samples that the climb to every core takes.
constexpr auto kSampleTime = std::chrono::milliseconds(25);
constexpr std::uint64_t kSampleBytes = std::uint64_t(16) << 20;
constexpr auto kLongestSample = std::chrono::seconds(1);
// How often a thread that waits for its turn looks at the run's speed: only the waiting threads
// do while every turn is taken, so that a sample ends on time however long the files are.
constexpr auto kLook = std::chrono::milliseconds(5);

// The streams that a run starts with: a few where more streams may lose (a rotating disk seeks, a
// network link queues), though many such disks are a virtual machine's and gain; more where the
// disk is a solid state one, which nearly always takes them. The governor finds the rest.
constexpr unsigned kStartParallel = 8;
constexpr unsigned kStartOneStream = 4;

// WhollyCached tells whether the page cache holds every byte of Name, so that reading it costs the
// disk nothing. A status query of the cache (cachestat) over the file: far less than a read.
bool WhollyCached(const std::string &Name)
{
    LockedReadFile File;
    if (!File.Open(Name).Succeeded())
        return false;
    return File.InCache(0, File.Size()) == LockedReadFile::Residence::Cached;
}

} // namespace

void ListRun::decideReaders()
{
    // The first file that is there tells where the list's files are; the list's own place when
    // none of the first few is.
    std::string Sample = m_Base;
    for (std::size_t Index = 0; Index < std::min<std::size_t>(m_Rows.size(), 16); ++Index) {
        const std::string Name = fileName(Index);
        struct stat Status {};
        if (!Name.empty() && ::stat(Name.c_str(), &Status) == 0) {
            Sample = Name;
            break;
        }
    }
    const bool OneStream = StorageOf(Sample) != StorageKind::Parallel;
    const std::lock_guard Lock(m_TurnLock);
    m_Governor = StreamGovernor(m_ThreadCount, OneStream ? kStartOneStream : kStartParallel);
    m_SampleStart = Clock::now();
    m_Readers.store(m_Governor.allowed(), std::memory_order_release);
}

bool ListRun::needsDiskTurn(std::size_t Index, const std::string &Name)
{
    std::uint64_t Size = m_Rows[Index].Size.load(std::memory_order_relaxed);
    if (Size == kSizeUnknown) {
        struct stat Status {};
        // Nothing there to read: the digest will tell.
        if (::stat(Name.c_str(), &Status) != 0 || !S_ISREG(Status.st_mode))
            return false;
        Size = std::uint64_t(Status.st_size);
    }
    return Size >= kStreamBytes && !WhollyCached(Name);
}

bool ListRun::takeDiskTurn()
{
    // The thread that waits here still counts as busy for the read-ahead's choice, made before:
    // with other threads waiting, a stream reads its file itself, through the page cache and the
    // system's own read-ahead, which a virtual disk served with many streams at twice the speed
    // of reads past the cache.
    std::unique_lock Lock(m_TurnLock);
    while (!m_Stop.load(std::memory_order_relaxed) && m_Streaming >= m_Governor.allowed()) {
        observeStreams();
        if (m_Streaming < m_Governor.allowed())
            break;
        m_TurnFree.wait_for(Lock, kLook);
    }
    if (m_Stop.load(std::memory_order_relaxed))
        return false;
    ++m_Streaming;
    observeStreams();
    return true;
}

void ListRun::giveDiskTurn()
{
    {
        const std::lock_guard Lock(m_TurnLock);
        // Before the count drops: the stretch up to here was read with every turn taken.
        observeStreams();
        --m_Streaming;
    }
    m_TurnFree.notify_one();
}

void ListRun::observeStreams()
{
    const Clock::time_point Now = Clock::now();
    const std::uint64_t Bytes = m_BytesDone.load(std::memory_order_relaxed);
    const unsigned Allowed = m_Governor.allowed();
    // Only a stretch with every allowed turn taken tells that count's speed: with fewer (the
    // last long files) it tells nothing, with more (those of a higher count finishing their
    // files after a step down) it tells another count's.
    const auto Elapsed = Now - m_SampleStart;
    const std::uint64_t Read = Bytes - m_SampleBytes;
    if (m_Streaming == Allowed && Elapsed < kSampleTime)
        return;
    if (m_Streaming == Allowed && Read < kSampleBytes && Elapsed < kLongestSample)
        return;
    if (m_Streaming == Allowed) {
        const unsigned Next =
            m_Governor.sample(Read, std::chrono::duration<double>(Elapsed).count());
        m_Readers.store(Next, std::memory_order_release);
        if (Next > Allowed)
            m_TurnFree.notify_all();
    }
    m_SampleStart = Now;
    m_SampleBytes = Bytes;
}
