#include "lists/ListRun.h"

#include "lists/Processors.h"
#include "lists/Storage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <span>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace {

std::string JoinName(const std::string &Folder, std::string_view Name)
{
    if (Folder.empty())
        return std::string(Name);
    std::string Joined = Folder;
    if (Joined.empty() || Joined.back() != '/')
        Joined += '/';
    Joined += Name;
    return Joined;
}

// WhyNotFound tells what stands under a name that gave no regular file to read: nothing (the row
// is Missing, reported as NotFound) or something else, which is Unreadable with the reason.
FileResult WhyNotFound(const std::string &Name)
{
    struct stat Status {};
    // A name with a NUL byte names nothing the kernel could see, and stat would read a shorter one.
    if (Name.find('\0') != std::string::npos)
        return {FileStatus::NotFound, ENOENT};
    if (::stat(Name.c_str(), &Status) != 0) {
        const int Error = errno;
        if (Error == ENOENT || Error == ENOTDIR)
            return {FileStatus::NotFound, Error};
        return FileResult::Fail(Error);
    }
    if (S_ISDIR(Status.st_mode))
        return FileResult::Fail(EISDIR);
    // A regular file that came since the digest looked for it counts as missing at the read.
    if (S_ISREG(Status.st_mode))
        return {FileStatus::NotFound, ENOENT};
    return FileResult::Fail(ENODEV);
}

// Where the disk takes one stream at a time, files from kStreamBytes up take turns. A smaller file
// is a request or two: the disk seeks to it whichever reader asks, and orders the requests that
// wait, so reading several at once loses nothing. Two long files read side by side, on the other
// hand, send the head back and forth between them at every stretch of read-ahead.
constexpr std::uint64_t kStreamBytes = 1 << 20;

// WhollyCached tells whether the page cache holds every byte of Name, so that reading it costs the
// disk nothing.
bool WhollyCached(const std::string &Name)
{
    LockedReadFile File;
    if (!File.Open(Name).Succeeded())
        return false;
    return File.InCache(0, File.Size()) == LockedReadFile::Residence::Cached;
}

} // namespace

std::string ResolveListedName(std::string_view ListFileName, std::string_view Name)
{
    const std::size_t Slash = ListFileName.rfind('/');
    if (Name.starts_with('/') || Slash == std::string_view::npos)
        return std::string(Name);
    std::string Resolved(ListFileName.substr(0, Slash + 1));
    Resolved += Name;
    return Resolved;
}

ListRun::ListRun() = default;

ListRun::ListRun(kvsha1::internal::FileSourceWrapper Wrap) : m_Wrap(std::move(Wrap)) {}

ListRun::~ListRun()
{
    stop();
    for (std::thread &Thread : m_Threads)
        Thread.join();
}

void ListRun::startCheck(std::string ListFileName, ParsedChecksumList List)
{
    m_Mode = Mode::Check;
    m_Base = std::move(ListFileName);
    m_List = std::move(List);
    m_Rows = std::vector<Row>(m_List.Lines.size());
    m_Counts[std::size_t(ListVerdict::Pending)] = m_Rows.size();
    for (std::size_t Index = 0; Index < m_Rows.size(); ++Index)
        if (m_List.Lines[Index].Kind != ListLineKind::Digest)
            settle(Index, ListVerdict::NotChecked);
    launch(true);
}

void ListRun::startCreate(std::string Folder, FolderListing Listing, DigestAlgorithm Algorithm)
{
    m_Mode = Mode::Create;
    m_Base = std::move(Folder);
    m_Listing = std::move(Listing);
    m_Algorithm = Algorithm;
    m_Rows = std::vector<Row>(m_Listing.Files.size());
    m_Digests.resize(m_Rows.size());
    m_Counts[std::size_t(ListVerdict::Pending)] = m_Rows.size();
    // The walk has the sizes already; a file that changed since is read at its new size.
    std::uint64_t Total = 0;
    for (std::size_t Index = 0; Index < m_Rows.size(); ++Index) {
        m_Rows[Index].Size.store(m_Listing.Files[Index].Size, std::memory_order_relaxed);
        Total += m_Listing.Files[Index].Size;
    }
    m_BytesTotal.store(Total, std::memory_order_relaxed);
    m_SizesKnown.store(true, std::memory_order_release);
    launch(false);
}

void ListRun::launch(bool LearnSizes)
{
    // A thread of its own costs a small list more than the file it would read.
    m_ThreadCount = std::max<std::size_t>(
        1, std::min<std::size_t>(m_ThreadsWanted != 0 ? m_ThreadsWanted : UsableProcessors(),
                                 m_Rows.size()));
    const unsigned Readers = m_ThreadCount;
    m_Working.store(Readers + (LearnSizes ? 1 : 0), std::memory_order_relaxed);
    unsigned Started = 0;
    try {
        m_Threads.reserve(Readers + 1);
        if (LearnSizes) {
            m_Threads.emplace_back([this] { learnSizes(); });
            ++Started;
        }
        for (unsigned Reader = 0; Reader < Readers; ++Reader) {
            m_Threads.emplace_back([this] { work(); });
            ++Started;
        }
    } catch (...) {
        // Fewer threads do the same work, only slower; with none at all the run cannot start.
        const unsigned Missing = Readers + (LearnSizes ? 1 : 0) - Started;
        for (unsigned Count = 0; Count < Missing; ++Count)
            workerDone();
        if (Started == 0 || (LearnSizes && Started == 1))
            throw;
    }
}

void ListRun::stop()
{
    m_Stop.store(true, std::memory_order_relaxed);
    // Under the lock, so that a reader between its test of m_Stop and its wait still hears it.
    {
        const std::lock_guard Lock(m_TurnLock);
    }
    m_TurnFree.notify_all();
}

void ListRun::wait()
{
    if (m_Mode == Mode::None)
        return;
    std::unique_lock Lock(m_DoneLock);
    m_DoneSignal.wait(Lock, [this] { return m_Done.load(std::memory_order_acquire); });
}

bool ListRun::finished() const
{
    return m_Done.load(std::memory_order_acquire);
}

std::vector<std::size_t> ListRun::takeFinished()
{
    std::vector<std::size_t> Taken;
    const std::lock_guard Lock(m_FinishedLock);
    Taken.swap(m_Finished);
    return Taken;
}

ListRow ListRun::row(std::size_t Index) const
{
    const Row &Source = m_Rows[Index];
    ListRow Copy;
    Copy.Verdict = Source.Verdict.load(std::memory_order_acquire);
    if (Copy.Verdict != ListVerdict::Pending) {
        Copy.Reason = Source.Reason;
        Copy.Matched = Source.Matched;
    }
    const std::uint64_t Size = Source.Size.load(std::memory_order_relaxed);
    Copy.SizeKnown = Size != kSizeUnknown;
    Copy.Size = Copy.SizeKnown ? Size : 0;
    return Copy;
}

ListRow ListRun::waitRow(std::size_t Index) const
{
    std::unique_lock Lock(m_FinishedLock);
    m_Settled.wait(Lock, [&] {
        return m_Rows[Index].Verdict.load(std::memory_order_acquire) != ListVerdict::Pending;
    });
    Lock.unlock();
    return row(Index);
}

std::string ListRun::fileName(std::size_t Index) const
{
    if (m_Mode == Mode::Create)
        return JoinName(m_Base, m_Listing.Files[Index].Name);
    const ListLine &Line = m_List.Lines[Index];
    return Line.Kind == ListLineKind::Digest ? ResolveListedName(m_Base, Line.Name) : std::string();
}

const DigestValue &ListRun::digest(std::size_t Index) const
{
    return m_Digests[Index];
}

ListCounts ListRun::counts() const
{
    ListCounts Counts;
    Counts.Rows = m_Rows.size();
    const std::lock_guard Lock(m_FinishedLock);
    Counts.ByVerdict = m_Counts;
    return Counts;
}

std::string ListRun::createdList(std::size_t *LeftOut, std::string_view NamePrefix) const
{
    std::string Bytes;
    std::size_t Left = 0;
    std::string Name(NamePrefix);
    for (std::size_t Index = 0; Index < m_Digests.size(); ++Index) {
        const ListVerdict Verdict = m_Rows[Index].Verdict.load(std::memory_order_acquire);
        if (Verdict != ListVerdict::OK && Verdict != ListVerdict::AttackFound) {
            ++Left;
            continue;
        }
        Name.resize(NamePrefix.size());
        Name += m_Listing.Files[Index].Name;
        Bytes += FormatListLine(m_Algorithm, m_Digests[Index].bytes().data(), Name);
    }
    if (LeftOut)
        *LeftOut = Left;
    return Bytes;
}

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
    m_OneStream = StorageOf(Sample) != StorageKind::Parallel;
    m_Readers.store(m_OneStream ? 1 : m_ThreadCount, std::memory_order_release);
}

void ListRun::work()
{
    std::call_once(m_Decided, [this] { decideReaders(); });
    while (!m_Stop.load(std::memory_order_relaxed)) {
        const std::size_t Index = m_Next.fetch_add(1, std::memory_order_relaxed);
        if (Index >= m_Rows.size())
            break;
        if (m_Rows[Index].Verdict.load(std::memory_order_acquire) != ListVerdict::Pending)
            continue;
        try {
            readRow(Index);
        } catch (const std::system_error &Error) {
            // A thread of the read-ahead that could not start, or memory that ran out: this file
            // stays unread, the others may fare better.
            settle(Index, ListVerdict::Unreadable,
                   FileResult::Fail(Error.code().category() == std::generic_category()
                                        ? Error.code().value()
                                        : EAGAIN));
        } catch (const std::bad_alloc &) {
            settle(Index, ListVerdict::Unreadable, FileResult::Fail(ENOMEM));
        }
    }
    workerDone();
}

void ListRun::readRow(std::size_t Index)
{
    const std::string Name = fileName(Index);
    FileDigestRequest Request;
    // A row whose algorithm is not certain is digested in every candidate, in the one read.
    Request.Algorithms =
        m_Mode == Mode::Check ? m_List.Lines[Index].Candidates : DigestSet{m_Algorithm};
    Request.CheckAttack = Request.Algorithms.contains(DigestAlgorithm::SHA1);
    Request.BytesDone = &m_BytesDone;
    Request.Stop = &m_Stop;

    const bool Turn = m_OneStream && needsDiskTurn(Index, Name);
    if (Turn && !takeDiskTurn()) {
        settle(Index, ListVerdict::Stopped);
        return;
    }
    const FileDigestResult Result = kvsha1::internal::DigestFile(Name, Request, m_Wrap);
    if (Turn)
        giveDiskTurn();

    switch (Result.Outcome.Status) {
    case FileStatus::Done:
        break;
    case FileStatus::NotFound: {
        const FileResult Why = WhyNotFound(Name);
        if (Why.Status == FileStatus::NotFound)
            settle(Index, ListVerdict::Missing);
        else
            settle(Index, ListVerdict::Unreadable, Why);
        return;
    }
    case FileStatus::Failed:
        // Gone between the digest's test and its open.
        if (Result.Outcome.Error == ENOENT) {
            settle(Index, ListVerdict::Missing);
            return;
        }
        [[fallthrough]];
    case FileStatus::Locked:
    case FileStatus::SizeUnknown:
    case FileStatus::TooLarge:
        settle(Index, ListVerdict::Unreadable, Result.Outcome);
        return;
    case FileStatus::Changed:
    case FileStatus::BeingWritten:
        settle(Index, ListVerdict::Changed, Result.Outcome);
        return;
    case FileStatus::Cancelled:
        settle(Index, ListVerdict::Stopped);
        return;
    }

    learnSize(Index, Result.Size);
    if (m_Mode == Mode::Create) {
        m_Digests[Index] = Result.digest();
        settle(Index, Result.AttackFound ? ListVerdict::AttackFound : ListVerdict::OK);
        return;
    }
    const ListLine &Line = m_List.Lines[Index];
    const std::span<const std::uint8_t> Expected(Line.Expected.data(),
                                                 DigestLength(Line.Algorithm));
    for (const DigestValue &Digest : Result.Digests.all())
        if (Digest.sameBytes(Expected)) {
            m_Rows[Index].Matched = Digest.algorithm();
            settle(Index, Result.AttackFound ? ListVerdict::AttackFound : ListVerdict::OK);
            return;
        }
    if (Result.AttackFound)
        settle(Index, ListVerdict::AttackFound);
    else
        settle(Index, Line.Certain ? ListVerdict::Failed : ListVerdict::Unmatched);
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

void ListRun::learnSizes()
{
    // Ahead of the readers, so that the total is near complete long before they are done; a row
    // that a reader has finished already needs no stat.
    for (std::size_t Index = 0; Index < m_Rows.size(); ++Index) {
        if (m_Stop.load(std::memory_order_relaxed))
            break;
        if (m_Rows[Index].Verdict.load(std::memory_order_relaxed) != ListVerdict::Pending ||
            m_Rows[Index].Size.load(std::memory_order_relaxed) != kSizeUnknown)
            continue;
        const std::string Name = fileName(Index);
        struct stat Status {};
        if (Name.find('\0') == std::string::npos && ::stat(Name.c_str(), &Status) == 0 &&
            S_ISREG(Status.st_mode))
            learnSize(Index, std::uint64_t(Status.st_size));
    }
    m_SizesKnown.store(true, std::memory_order_release);
    workerDone();
}

void ListRun::learnSize(std::size_t Index, std::uint64_t Size)
{
    // Whoever learns a row's size first adds it to the total; the later one leaves both alone.
    std::uint64_t Unknown = kSizeUnknown;
    if (m_Rows[Index].Size.compare_exchange_strong(Unknown, Size, std::memory_order_relaxed))
        m_BytesTotal.fetch_add(Size, std::memory_order_relaxed);
}

void ListRun::settle(std::size_t Index, ListVerdict Verdict, FileResult Reason)
{
    Row &Target = m_Rows[Index];
    Target.Reason = Reason;
    Target.Verdict.store(Verdict, std::memory_order_release);
    {
        const std::lock_guard Lock(m_FinishedLock);
        m_Finished.push_back(Index);
        --m_Counts[std::size_t(ListVerdict::Pending)];
        ++m_Counts[std::size_t(Verdict)];
    }
    // Costs nothing while nobody waits, as the window never does.
    m_Settled.notify_all();
}

bool ListRun::takeDiskTurn()
{
    std::unique_lock Lock(m_TurnLock);
    m_TurnFree.wait(Lock,
                    [this] { return !m_TurnTaken || m_Stop.load(std::memory_order_relaxed); });
    if (m_Stop.load(std::memory_order_relaxed))
        return false;
    m_TurnTaken = true;
    return true;
}

void ListRun::giveDiskTurn()
{
    {
        const std::lock_guard Lock(m_TurnLock);
        m_TurnTaken = false;
    }
    m_TurnFree.notify_one();
}

void ListRun::workerDone()
{
    if (m_Working.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The last thread out: no reader holds a row any more, so what is still Pending was never
    // reached.
    for (std::size_t Index = 0; Index < m_Rows.size(); ++Index)
        if (m_Rows[Index].Verdict.load(std::memory_order_relaxed) == ListVerdict::Pending)
            settle(Index, ListVerdict::Stopped);
    {
        const std::lock_guard Lock(m_DoneLock);
        m_Done.store(true, std::memory_order_release);
        if (m_OnFinished)
            m_OnFinished();
    }
    m_DoneSignal.notify_all();
}

void ListRun::setOnFinished(std::function<void()> OnFinished)
{
    const std::lock_guard Lock(m_DoneLock);
    m_OnFinished = std::move(OnFinished);
    if (m_OnFinished && m_Done.load(std::memory_order_acquire))
        m_OnFinished();
}
