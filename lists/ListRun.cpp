#include "lists/ListRun.h"

#include "lists/Processors.h"
#include "lists/RunPlan.h"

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

// RequestBits tells apart the rows that ask different things of the same file.
std::uint32_t RequestBits(DigestSet Algorithms)
{
    std::uint32_t Bits = 0;
    for (const DigestAlgorithm Algorithm : Algorithms)
        Bits |= 1U << unsigned(Algorithm);
    return Bits;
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
    m_Facts.resize(m_Rows.size());
    for (std::size_t Index = 0; Index < m_Rows.size(); ++Index) {
        const DigestSet Candidates = m_List.Lines[Index].Candidates;
        m_Facts[Index].Request = RequestBits(Candidates);
        // The first read asks for the likeliest candidate alone (ListRunRead.cpp).
        if (!Candidates.empty())
            m_Facts[Index].Cost = Info(Candidates.first()).Cost;
    }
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
    m_Facts.resize(m_Rows.size());
    for (std::size_t Index = 0; Index < m_Rows.size(); ++Index) {
        const FolderFile &File = m_Listing.Files[Index];
        m_Rows[Index].Size.store(File.Size, std::memory_order_relaxed);
        Total += File.Size;
        m_Facts[Index] = {
            .SizeKnown = true, .Size = File.Size, .Device = File.Device, .Inode = File.Inode};
    }
    m_BytesTotal.store(Total, std::memory_order_relaxed);
    m_SizesKnown.store(true, std::memory_order_release);
    launch(false);
}

void ListRun::launch(bool LearnSizes)
{
    m_LearnSizes = LearnSizes;
    m_Processors = UsableProcessors();
    // A thread of its own costs a small list more than the file it would read.
    m_ThreadCount = std::max<std::size_t>(
        1, std::min<std::size_t>(m_ThreadsWanted != 0 ? m_ThreadsWanted : m_Processors,
                                 m_Rows.size()));
    const unsigned Readers = m_ThreadCount;
    m_Working.store(Readers, std::memory_order_relaxed);
    m_Taking.store(Readers, std::memory_order_relaxed);
    m_ToPlan = Readers;
    unsigned Started = 0;
    try {
        m_Threads.reserve(Readers);
        for (unsigned Reader = 0; Reader < Readers; ++Reader) {
            m_Threads.emplace_back([this] { work(); });
            ++Started;
        }
    } catch (...) {
        // Fewer threads do the same work, only slower; with none at all the run cannot start.
        m_Taking.fetch_sub(Readers - Started, std::memory_order_relaxed);
        for (unsigned Count = Started; Count < Readers; ++Count) {
            arriveAtPlan();
            workerDone();
        }
        if (Started == 0)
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
    Copy.SlashName = Source.SlashName.load(std::memory_order_acquire);
    const std::uint64_t Size = Source.Size.load(std::memory_order_relaxed);
    Copy.SizeKnown = Size != kSizeUnknown;
    Copy.Size = Copy.SizeKnown ? Size : 0;
    return Copy;
}

ListRow ListRun::waitRow(std::size_t Index) const
{
    const auto Pending = [this](std::size_t Row) {
        return m_Rows[Row].Verdict.load(std::memory_order_acquire) == ListVerdict::Pending;
    };
    // A caller that hands the rows on in their order trails the threads closely: with the row
    // before settled and more to follow, a short pause lets the threads settle a few more, and
    // the caller wakes once for them all instead of once for every row. The first and the last
    // row wait for nothing but themselves.
    if (Pending(Index) && Index > 0 && Index + 1 < m_Rows.size() && !Pending(Index - 1))
        std::this_thread::sleep_for(kTrailingPause);
    std::unique_lock Lock(m_FinishedLock);
    // With two waiters or more, nobody keeps track of which rows they wait for.
    m_Awaited = m_Waiters++ == 0 ? Index : kEveryRow;
    m_Settled.wait(Lock, [&] { return !Pending(Index); });
    if (--m_Waiters != 0)
        m_Awaited = kEveryRow;
    Lock.unlock();
    return row(Index);
}

std::string ListRun::fileName(std::size_t Index) const
{
    if (m_Mode == Mode::Create)
        return JoinName(m_Base, m_Listing.Files[Index].Name);
    const ListLine &Line = m_List.Lines[Index];
    if (Line.Kind != ListLineKind::Digest)
        return {};
    if (!m_Rows[Index].SlashName.load(std::memory_order_acquire))
        return ResolveListedName(m_Base, Line.Name);
    std::string Slashed = Line.Name;
    std::replace(Slashed.begin(), Slashed.end(), '\\', '/');
    return ResolveListedName(m_Base, Slashed);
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

void ListRun::work()
{
    std::call_once(m_Decided, [this] { decideReaders(); });
    if (m_LearnSizes)
        learnSizes();
    arriveAtPlan();
    while (!m_Stop.load(std::memory_order_relaxed)) {
        const std::size_t Taken = m_Next.fetch_add(1, std::memory_order_relaxed);
        if (Taken >= m_Plan.Order.size())
            break;
        readFile(m_Plan.Order[Taken]);
    }
    m_Taking.fetch_sub(1, std::memory_order_relaxed);
    workerDone();
}

void ListRun::learnSizes()
{
    // Every thread takes the next few rows, so that a list of many small files has its sizes in a
    // fraction of the time its reads take.
    constexpr std::size_t kRowsAtOnce = 64;
    for (;;) {
        const std::size_t First = m_NextStat.fetch_add(kRowsAtOnce, std::memory_order_relaxed);
        if (First >= m_Rows.size())
            return;
        for (std::size_t Index = First; Index < std::min(First + kRowsAtOnce, m_Rows.size());
             ++Index) {
            if (m_Stop.load(std::memory_order_relaxed))
                return;
            if (m_Rows[Index].Verdict.load(std::memory_order_relaxed) != ListVerdict::Pending)
                continue;
            std::string Name = fileName(Index);
            struct stat Status {};
            if (Name.find('\0') != std::string::npos)
                continue;
            if (::stat(Name.c_str(), &Status) != 0 && !slashName(Index, Name, Status))
                continue;
            if (!S_ISREG(Status.st_mode))
                continue;
            m_Facts[Index].SizeKnown = true;
            m_Facts[Index].Size = std::uint64_t(Status.st_size);
            m_Facts[Index].Device = std::uint64_t(Status.st_dev);
            m_Facts[Index].Inode = std::uint64_t(Status.st_ino);
            learnSize(Index, std::uint64_t(Status.st_size));
        }
    }
}

bool ListRun::slashName(std::size_t Index, std::string &Name, struct stat &Status)
{
    // Only a name that leads nowhere as it is written: a file whose name holds a backslash is
    // read under that name, as sha1sum reads it.
    if (errno != ENOENT || !m_SlashNames || m_Mode != Mode::Check ||
        m_List.Lines[Index].Name.find('\\') == std::string::npos)
        return false;
    m_Rows[Index].SlashName.store(true, std::memory_order_release);
    Name = fileName(Index);
    if (::stat(Name.c_str(), &Status) == 0)
        return true;
    m_Rows[Index].SlashName.store(false, std::memory_order_release);
    Name = fileName(Index);
    return false;
}

void ListRun::arriveAtPlan()
{
    std::unique_lock Lock(m_PlanLock);
    if (--m_ToPlan != 0) {
        m_PlanReady.wait(Lock, [this] { return m_ToPlan == 0; });
        return;
    }
    // The last to arrive plans; every row's facts are in, and the others wait under the lock.
    for (std::size_t Index = 0; Index < m_Rows.size(); ++Index)
        m_Facts[Index].ToRead =
            m_Rows[Index].Verdict.load(std::memory_order_relaxed) == ListVerdict::Pending;
    m_Plan = PlanRun(m_Facts);
    std::uint64_t Unstarted = 0;
    for (const std::size_t Index : m_Plan.Order)
        Unstarted += m_Facts[Index].SizeKnown ? m_Facts[Index].Size : 0;
    m_BytesUnstarted.store(Unstarted, std::memory_order_relaxed);
    m_SizesKnown.store(true, std::memory_order_release);
    Lock.unlock();
    m_PlanReady.notify_all();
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
    bool Awaited = false;
    {
        const std::lock_guard Lock(m_FinishedLock);
        m_Finished.push_back(Index);
        --m_Counts[std::size_t(ListVerdict::Pending)];
        ++m_Counts[std::size_t(Verdict)];
        Awaited = m_Waiters != 0 && (m_Awaited == kEveryRow || m_Awaited == Index);
    }
    if (Awaited)
        m_Settled.notify_all();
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
