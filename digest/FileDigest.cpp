// The file digest for every algorithm: the caller's side (reports, pauses, stop and byte count),
// the pieces as the read-ahead or this thread reads them, and the one loop that digests them,
// written once over what digests a piece (digest/internal/Digesters.h).

#include "digest/FileDigest.h"

#include "digest/ScaledRatio.h"
#include "digest/internal/AttackWatch.h"
#include "digest/internal/ByteSource.h"
#include "digest/internal/CollisionDetect.h"
#include "digest/internal/Digesters.h"
#include "digest/internal/Piece.h"
#include "digest/internal/ReadAhead.h"
#include "digest/internal/SourceWrapper.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using namespace kvsha1::internal;

// The loop looks at the clock of the pauses once per this many pieces (64 KiB, a few dozen
// microseconds of digest), and whenever it has waited for the reader. The byte count is raised
// as often: a shared counter that every core raises for every piece would bounce between them.
constexpr unsigned kPiecesPerClockLook = 16;

// Without a window, a wait for the reader is cut into slices this long when a stop may come, so
// that the stop is seen this soon even while the disk delivers nothing.
constexpr std::chrono::milliseconds kStopSlice{5};

// What this thread reads at a time when it reads for itself: one system call per 16 pieces, and
// small enough to stay in the processor's cache until the digest takes it.
constexpr std::size_t kOwnReadSize = 16 * kPieceSize;

const FileResult kCancelled{FileStatus::Cancelled, 0};

// Progress is the caller's side of the digest: the window's reports, the pauses between them and
// their clock, the stop flag and the byte count. Without a window it reports nothing and never
// pauses. Each call that may pause or stop tells whether the digest is to go on.
class Progress {
public:
    explicit Progress(const FileDigestRequest &Request)
        : m_Window(Request.Window), m_Stop(Request.Stop), m_BytesDone(Request.BytesDone)
    {}
    ~Progress() { countBytes(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // stopped tells whether the caller's stop flag is up (a relaxed load, cheap enough for every
    // piece).
    bool stopped() const { return m_Stop && m_Stop->load(std::memory_order_relaxed); }

    // report posts Percent and pauses after it, which restarts the clock of the pauses.
    bool report(int Percent)
    {
        if (!m_Window)
            return !stopped();
        m_Window->PostProgress(Percent);
        m_Window->ProcessPendingMessages();
        m_LastPause = Clock::now();
        return !m_Window->StopRequested() && !stopped();
    }

    // newPercent tells whether the percentage that Position makes of Size differs from the last
    // one, which it then takes as the one to report; never without a window.
    bool newPercent(std::uint64_t Position, std::uint64_t Size)
    {
        if (!m_Window || Position < m_SamePercentBelow)
            return false;
        const std::int64_t Percent = ScaledRatio(std::int64_t(Position), std::int64_t(Size), 100);
        m_SamePercentBelow = SamePercentBelow(Percent, Size);
        if (Percent == m_Percent)
            return false;
        m_Percent = Percent;
        return true;
    }
    int percent() const { return int(m_Percent); }

    // digested counts the bytes of a piece digested, and passes them on to the caller's counter
    // once per kPiecesPerClockLook pieces (and at the end).
    void digested(std::uint64_t Bytes)
    {
        m_Uncounted += Bytes;
        if (++m_PiecesSinceCount == kPiecesPerClockLook)
            countBytes();
    }

    // pauseIfDue pauses when kPauseInterval has passed since the last pause. A look at the clock
    // costs as much as digesting a hundred bytes or so, too much for every piece, and a pause a
    // few dozen microseconds late makes no difference to anyone: so the clock is looked at once
    // per kPiecesPerClockLook calls, and at the next call after lookAtClock.
    bool pauseIfDue()
    {
        if (stopped())
            return false;
        if (!m_Window || (!m_LookAtClock && ++m_PiecesSinceClock != kPiecesPerClockLook))
            return true;
        m_PiecesSinceClock = 0;
        m_LookAtClock = false;
        if (Clock::now() - m_LastPause < kPauseInterval)
            return true;
        m_Window->ProcessPendingMessagesBetweenReports();
        m_LastPause = Clock::now();
        return !m_Window->StopRequested();
    }

    // lookAtClock follows a wait for the reader that timed out.
    void lookAtClock()
    {
        m_LookAtClock = true;
        m_SliceDue = true;
    }

    // until is how long a wait for the reader may last: until the next pause is due, and with a
    // stop flag no longer than a slice; nullptr with neither, which waits as long as it takes. The
    // slice's end is only worked out anew after a wait timed out (a look at the clock per piece
    // would cost more than the wait ever does): a stale one ends the next wait at once, which
    // then only costs one more pass of the loop.
    const Clock::time_point *until()
    {
        if (m_Stop && m_SliceDue) {
            m_SliceEnd = Clock::now() + kStopSlice;
            m_SliceDue = false;
        }
        if (m_Window) {
            m_Until = m_LastPause + kPauseInterval;
            if (m_Stop)
                m_Until = std::min(m_Until, m_SliceEnd);
            return &m_Until;
        }
        return m_Stop ? &m_SliceEnd : nullptr;
    }

private:
    // SamePercentBelow is a position below which the percentage stays Percent: the rounding rule
    // goes up once the ratio reaches Percent + ½, at Size × (2·Percent + 1) / 200 bytes. Worked out
    // once per percent, because the rule itself, in extended precision, costs more per 4 KiB
    // piece than the rest of the loop. A byte's share of the percentage (100 / Size) dwarfs the
    // rule's rounding error for any file below 2^56 bytes; the margin covers larger ones.
    static std::uint64_t SamePercentBelow(std::int64_t Percent, std::uint64_t Size)
    {
        if (Percent < 0 || Percent >= 100)
            return 0;
        const unsigned __int128 Threshold =
            static_cast<unsigned __int128>(Size) * std::uint64_t(2 * Percent + 1) / 200;
        const std::uint64_t Margin = 1 + (Size >> 50);
        return Threshold > Margin ? std::uint64_t(Threshold - Margin) : 0;
    }

    void countBytes()
    {
        if (m_BytesDone && m_Uncounted != 0)
            m_BytesDone->fetch_add(m_Uncounted, std::memory_order_relaxed);
        m_Uncounted = 0;
        m_PiecesSinceCount = 0;
    }

    HashProgressReceiver *const m_Window;
    const std::atomic<bool> *const m_Stop;
    std::atomic<std::uint64_t> *const m_BytesDone;
    Clock::time_point m_LastPause;
    Clock::time_point m_Until;
    Clock::time_point m_SliceEnd;
    std::int64_t m_Percent = 0;
    std::uint64_t m_SamePercentBelow = 0;
    std::uint64_t m_Uncounted = 0;
    unsigned m_PiecesSinceClock = 0;
    unsigned m_PiecesSinceCount = 0;
    bool m_LookAtClock = true;
    bool m_SliceDue = true;
};

// PieceReader gives the file's pieces as ReadAhead::next does: from the read-ahead, or read on
// this thread when the caller asks so or the read-ahead could not start.
class PieceReader {
public:
    PieceReader(ByteSource &Source, bool Filter, bool Ahead, SpareWork *Spare)
        : m_Source(Source), m_Filter(Filter)
    {
        // The read-ahead's thread starts in its constructor, so it is made only when wanted.
        if (Ahead)
            m_Ahead.emplace(Source, Filter, Spare);
        if (running())
            return;
        m_Buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kOwnReadSize);
        if (Filter)
            m_Candidates.reserve(kOwnReadSize / 64);
    }

    ssize_t next(Piece &P, const Clock::time_point *Until)
    {
        if (running())
            return m_Ahead->next(P, Until);
        if (m_Offset == m_Length) {
            // A regular file ends a read short only at its end. One that stopped at the size of
            // the open is taken as the end without the read that would confirm it: a file that
            // grew since, or one whose size says nothing, shows when that size moves or in the
            // first read past it (one whose size is 0, as in /proc). Small files, read here,
            // are where a system call per file counts.
            if (m_Ended)
                return 0;
            // A failed read shows again on every later call, as the read-ahead's does.
            const ssize_t Delivered = m_Source.ReadAt(m_Buffer.get(), kOwnReadSize, m_Position);
            if (Delivered < 0)
                return Delivered;
            m_Ended = std::size_t(Delivered) < kOwnReadSize && Delivered > 0 &&
                      m_Position + std::uint64_t(Delivered) == m_Source.Size();
            m_Position += std::uint64_t(Delivered);
            m_Offset = 0;
            m_Length = std::size_t(Delivered);
            // The whole read at once: the filter is fastest on many blocks together.
            if (m_Filter) {
                m_Candidates.clear();
                m_NextCandidate = 0;
                FindCollisionCandidates(m_Buffer.get(), m_Length / 64, m_Candidates);
            }
        }
        const std::size_t Length = std::min(kPieceSize, m_Length - m_Offset);
        P.Data = m_Buffer.get() + m_Offset;
        P.FetchEnd = m_Buffer.get() + m_Length;
        if (m_Filter)
            P.Candidates = TakeCandidates(m_Candidates, m_NextCandidate, m_Offset, Length);
        m_Offset += Length;
        return ssize_t(Length);
    }

    // readsAhead says whether another thread reads, which may then take on spare work.
    bool readsAhead() const { return running(); }

private:
    bool running() const { return m_Ahead && m_Ahead->running(); }

    std::optional<ReadAhead> m_Ahead;
    ByteSource &m_Source;
    const bool m_Filter;
    // The bytes that this thread reads itself, and where the next piece starts in them.
    std::unique_ptr<std::uint8_t[]> m_Buffer;
    std::size_t m_Offset = 0;
    std::size_t m_Length = 0;
    // The candidates of what this thread read last, and the first not yet handed out.
    std::vector<CollisionCandidate> m_Candidates;
    std::size_t m_NextCandidate = 0;
    std::uint64_t m_Position = 0;
    bool m_Ended = false; // a short read reached the size of the open
};

// DigestPieces digests the pieces of File, read through Source, with Digester up to the end of
// the file, and reports, pauses, stops and counts in Shown. Done when the end came at the size the
// file was opened with; how it ended otherwise. The reader is stopped whichever way it ends.
template <typename Digester>
FileResult DigestPieces(Progress &Shown, const LockedReadFile &File, const std::string &FileName,
                        ByteSource &Source, bool ReadAheadWanted, Digester &Digest)
{
    // The lock is only advisory, so another program may still write the file, and a digest is
    // only worth showing when it is of the file as it was opened and still is under its name, and
    // no program opened it for writing meanwhile where the lease can tell. The size at the open is
    // the one the file must keep: a read past it or one that ends short of it is a failure
    // already, a change or a file whose size is not known in advance. As any other size is a
    // failure, the percentages are taken against this one, which spares a size query per piece.
    const std::uint64_t Size = File.Size();
    SpareWork *const Spare = Digest.spareWork();
    PieceReader Reader(Source, Digester::kFilter, ReadAheadWanted, Spare);
    if (Spare && Reader.readsAhead())
        Spare->acceptHelp();
    std::uint64_t Position = 0;
    for (;;) {
        if (!Shown.pauseIfDue())
            return kCancelled;
        Piece P;
        const ssize_t Delivered = Reader.next(P, Shown.until());
        // The disk is slower than the window or a stop may wait: the loop pauses and asks again.
        if (Delivered == ReadAhead::kNotYet) {
            Shown.lookAtClock();
            continue;
        }
        if (Delivered < 0)
            return FileResult::Fail(errno);
        Position += std::uint64_t(Delivered);
        if (Position > Size || (Delivered == 0 && Position != Size)) {
            // A file that nothing changed and that still reads to another size is one that the
            // system makes up as it is read.
            if (const FileResult Checked = File.CheckUnchanged(FileName); !Checked.Succeeded())
                return Checked;
            return {FileStatus::SizeUnknown, 0};
        }
        // A program opened some leased file for writing: if it was this one, the rest of the file
        // is not read for nothing. The writer itself was let go by the signal's handler.
        if (File.LeaseBreakAnnounced())
            if (const FileResult Checked = File.CheckUnchanged(FileName); !Checked.Succeeded())
                return Checked;

        if (Shown.newPercent(Position, Size)) {
            if (!Shown.report(Shown.percent()))
                return kCancelled;
            // The pause ran GUI code, which may have changed the file or its name. The outcome
            // can then only be a failure, so the rest of a large file is not read for nothing.
            if (const FileResult Checked = File.CheckUnchanged(FileName); !Checked.Succeeded())
                return Checked;
        }
        if (Delivered == 0)
            return {};
        Digest.update(P, std::uint32_t(Delivered));
        Shown.digested(std::uint64_t(Delivered));
    }
}

template <typename Digester>
FileDigestResult DigestWith(const std::string &FileName, const FileDigestRequest &Request,
                            const FileSourceWrapper &Wrap)
{
    FileDigestResult Result;
    if (!Request.FoundRegular && !IsExistingFile(FileName)) {
        Result.Outcome = {FileStatus::NotFound, 0};
        return Result;
    }
    Progress Shown(Request);
    if (!Shown.report(0)) {
        Result.Outcome = kCancelled;
        return Result;
    }

    Digester Digest(Request.Algorithms);
    LockedReadFile File;
    if (Result.Outcome = File.Open(FileName); !Result.Outcome.Succeeded())
        return Result;
    Result.Size = File.Size();
    Result.Identity = File.Identity();
    const bool ReadAheadWanted =
        Request.Window || (Request.ReadAhead && Result.Size >= kReadAheadFrom);
    // The kernel's own read-ahead covers a small file whole already; the advice would only cost a
    // system call per file where a list has thousands.
    if (Result.Size >= kReadAheadFrom)
        File.AdviseSequential();
    // The tests and the benchmark may have the file read through a source of their own; the
    // program never does.
    FileSource Own(File);
    const std::unique_ptr<ByteSource> Wrapped = Wrap ? Wrap(Own) : nullptr;
    if (Result.Outcome =
            DigestPieces(Shown, File, FileName, Wrapped ? *Wrapped : Own, ReadAheadWanted, Digest);
        !Result.Outcome.Succeeded())
        return Result;

    // Writes that keep the size, a touch of the times, and a file renamed over the name, made
    // where no pause was, show only here.
    if (Result.Outcome = File.CheckUnchanged(FileName); !Result.Outcome.Succeeded())
        return Result;
    // The window handles the last report without the file held.
    File.Close();

    // Into the result only once no stop can come any more.
    FileDigestResult Done = Result;
    Digest.finish(Done);
    if (!Shown.report(100)) {
        Result.Outcome = kCancelled;
        return Result;
    }
    return Done;
}

} // namespace

FileDigestResult kvsha1::internal::DigestFile(const std::string &FileName,
                                              const FileDigestRequest &Request,
                                              const FileSourceWrapper &Wrap)
{
    // One own engine alone is digested without the set's loop over its members, which keeps the
    // two algorithms that matter most exactly as fast as they were alone.
    const DigestSet Set = Request.Algorithms;
    const bool Watched = Request.CheckAttack && Set.contains(DigestAlgorithm::SHA1);
    if (Set == DigestSet{DigestAlgorithm::SHA256})
        return DigestWith<SHA256Digester>(FileName, Request, Wrap);
    if (Set == DigestSet{DigestAlgorithm::SHA1} || Set.empty())
        return Watched ? DigestWith<WatchedSHA1Digester>(FileName, Request, Wrap)
                       : DigestWith<SHA1Digester>(FileName, Request, Wrap);
    if (Watched)
        return DigestWith<SetDigester<WatchedSHA1Digester>>(FileName, Request, Wrap);
    return DigestWith<SetDigester<SHA1Digester>>(FileName, Request, Wrap);
}

FileDigestResult DigestFile(const std::string &FileName, const FileDigestRequest &Request)
{
    return kvsha1::internal::DigestFile(FileName, Request, {});
}
