// How a list run reads one file and gives its rows their verdicts: the file digest's request for
// the row, the turn that a long file takes to be read from the disk (ListRunStreams.cpp), and the
// verdict of each row that names the file (lists/ListRun.h).

#include "lists/ListRun.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <span>
#include <sys/stat.h>
#include <system_error>

namespace {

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

const FileResult kStopped{FileStatus::Cancelled, 0};

} // namespace

namespace {

// holdsAll tells whether Result has a digest in every algorithm of Candidates.
bool holdsAll(const FileDigestResult &Result, DigestSet Candidates)
{
    for (const DigestAlgorithm Algorithm : Candidates)
        if (!Result.Digests.find(Algorithm))
            return false;
    return true;
}

} // namespace

void ListRun::readFile(std::size_t Index)
{
    const FileDigestResult First = guardedDigest(Index);
    // The later names of the same file get its digest while they still lead to it as it was
    // read: a status query each instead of a read.
    for (std::size_t Same = m_Plan.Next[Index]; Same != RunPlan::kNoRow; Same = m_Plan.Next[Same]) {
        if (m_Stop.load(std::memory_order_relaxed))
            return;
        const std::string Name = fileName(Same);
        struct stat Status {};
        if (First.Outcome.Succeeded() &&
            (m_Mode == Mode::Create || matches(Same, First) ||
             holdsAll(First, m_List.Lines[Same].Candidates)) &&
            ::stat(Name.c_str(), &Status) == 0 && S_ISREG(Status.st_mode) &&
            IdentityOf(Status) == First.Identity) {
            m_BytesDone.fetch_add(First.Size, std::memory_order_relaxed);
            judge(Same, Name, First);
        } else {
            guardedDigest(Same);
        }
    }
}

FileDigestResult ListRun::guardedDigest(std::size_t Index)
{
    try {
        return digestRow(Index);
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
    FileDigestResult Failed;
    Failed.Outcome = FileResult::Fail(EAGAIN);
    return Failed;
}

FileDigestResult ListRun::digestRow(std::size_t Index)
{
    const std::string Name = fileName(Index);
    FileDigestRequest Request;
    const DigestSet All =
        m_Mode == Mode::Check ? m_List.Lines[Index].Candidates : DigestSet{m_Algorithm};
    // A row whose algorithm is not certain is read first in its likeliest candidate, the table's
    // first of that length (SHA-256 for 64 digits, SHA-512 for 128), which nearly every such list
    // uses; only when that does not match is the file read again in the rest. One read in every
    // candidate would cost an untagged SHA256SUMS-like list the slower algorithms' time (SHA3-256
    // runs at a third of SHA-256's speed) for every file.
    Request.Algorithms = All.size() > 1 ? DigestSet{All.first()} : All;
    Request.CheckAttack = Request.Algorithms.contains(DigestAlgorithm::SHA1);
    Request.BytesDone = &m_BytesDone;
    Request.Stop = &m_Stop;
    const std::uint64_t Size = m_Rows[Index].Size.load(std::memory_order_relaxed);
    Request.FoundRegular =
        m_Mode == Mode::Check ? m_Facts[Index].SizeKnown : m_Listing.Files[Index].Inode != 0;
    Request.ReadAhead = wantsReadAhead(Size);

    const bool Turn = needsDiskTurn(Index, Name);
    if (Turn && !takeDiskTurn()) {
        settle(Index, ListVerdict::Stopped);
        FileDigestResult Stopped;
        Stopped.Outcome = kStopped;
        return Stopped;
    }
    // The turn goes back however the read ends, a throw included (no thread for the read-ahead,
    // no memory), which the row survives as unreadable: a turn kept would leave the later long
    // files waiting for ever once as many were kept as the disk is allowed.
    struct TurnBack {
        ListRun *Run;
        ~TurnBack()
        {
            if (Run)
                Run->giveDiskTurn();
        }
    };
    FileDigestResult Result;
    {
        const TurnBack GiveBack{Turn ? this : nullptr};
        Result = kvsha1::internal::DigestFile(Name, Request, m_Wrap);
        if (Request.Algorithms != All && Result.Outcome.Succeeded() && !Result.AttackFound &&
            !matches(Index, Result))
            readTheRest(Index, Name, All, Request, Result);
    }
    judge(Index, Name, Result);
    return Result;
}

bool ListRun::matches(std::size_t Index, const FileDigestResult &Result) const
{
    const ListLine &Line = m_List.Lines[Index];
    const std::span<const std::uint8_t> Expected(Line.Expected.data(),
                                                 DigestLength(Line.Algorithm));
    for (const DigestValue &Digest : Result.Digests.all())
        if (Digest.sameBytes(Expected))
            return true;
    return false;
}

void ListRun::readTheRest(std::size_t Index, const std::string &Name, DigestSet All,
                          FileDigestRequest Request, FileDigestResult &Result)
{
    All.erase(Request.Algorithms.first());
    Request.Algorithms = All;
    Request.CheckAttack = All.contains(DigestAlgorithm::SHA1);
    Request.FoundRegular = true;
    // The second read is work the run did not count on: the bar's total grows with it.
    m_BytesTotal.fetch_add(Result.Size, std::memory_order_relaxed);
    FileDigestResult Rest = kvsha1::internal::DigestFile(Name, Request, m_Wrap);
    // The file must be the one read the first time; else its verdict comes from this read alone.
    if (!Rest.Outcome.Succeeded() || Rest.Identity != Result.Identity) {
        Result = Rest;
        return;
    }
    for (const DigestValue &Digest : Rest.Digests.all())
        Result.Digests.add(Digest);
    Result.AttackFound = Result.AttackFound || Rest.AttackFound;
    (void)Index;
}

bool ListRun::wantsReadAhead(std::uint64_t Size)
{
    const auto Known = std::int64_t(Size == kSizeUnknown ? 0 : Size);
    const std::int64_t Rest = m_BytesUnstarted.fetch_sub(Known, std::memory_order_relaxed) - Known;
    // A processor that no thread of the run will take a file to, or a file that the rest of the
    // run, spread over the processors, would finish before: then the run waits for this file, and
    // a second thread shortens it. The threads between two files count as busy: at the start,
    // when they all take their first at once, the first few would otherwise see idle processors
    // and start a reader each, threads that only take processors from the others' digests.
    return m_Taking.load(std::memory_order_relaxed) < m_Processors ||
           (Known != 0 && Known * std::int64_t(m_Processors) > Rest);
}

void ListRun::judge(std::size_t Index, const std::string &Name, const FileDigestResult &Result)
{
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
        // Gone between the digest's test, or the run's, and its open.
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
    // Every candidate of the row must have been read; a later name of a file read for another
    // row may lack some (readFile reads it for itself then).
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
