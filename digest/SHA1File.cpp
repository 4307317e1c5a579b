#include "digest/SHA1File.h"

#include "digest/ScaledRatio.h"
#include "digest/internal/AttackWatch.h"
#include "digest/internal/ByteSource.h"
#include "digest/internal/CollisionDetect.h"
#include "digest/internal/Piece.h"
#include "digest/internal/ReadAhead.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace kvsha1::internal;

// Set by the tests and the benchmark only, through SetFileSourceWrapper.
FileSourceWrapper g_SourceWrapper;

// The loop looks at the clock of the pauses once per this many pieces (64 KiB, a few dozen
// microseconds of digest), and whenever it has waited for the reader.
constexpr unsigned kPiecesPerClockLook = 16;

const FileResult kCancelled{FileStatus::Cancelled, 0};

// Progress is the window's side of the digest: the reports, the pauses between them and the clock
// of the pauses. Without a window it reports nothing, never pauses and never asks to stop. Each
// call that may pause tells whether the digest is to go on.
class Progress {
public:
    explicit Progress(HashProgressReceiver *Window) : m_Window(Window) {}

    // report posts Percent and pauses after it, which restarts the clock of the pauses.
    bool report(int Percent)
    {
        if (!m_Window)
            return true;
        m_Window->PostProgress(Percent);
        m_Window->ProcessPendingMessages();
        m_LastPause = Clock::now();
        return !m_Window->StopRequested();
    }

    // newPercent tells whether the percentage that Position makes of Size differs from the last
    // one, which it then takes as the one to report; never without a window.
    bool newPercent(std::uint64_t Position, std::uint64_t Size)
    {
        if (!m_Window)
            return false;
        const std::int64_t Percent = ScaledRatio(std::int64_t(Position), std::int64_t(Size), 100);
        if (Percent == m_Percent)
            return false;
        m_Percent = Percent;
        return true;
    }
    int percent() const { return int(m_Percent); }

    // pauseIfDue pauses when kPauseInterval has passed since the last pause. A look at the clock
    // costs as much as digesting a hundred bytes or so, too much for every piece, and a pause a
    // few dozen microseconds late makes no difference to anyone: so the clock is looked at once
    // per kPiecesPerClockLook calls, and at the next call after lookAtClock.
    bool pauseIfDue()
    {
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

    void lookAtClock() { m_LookAtClock = true; }

    // until is how long a wait for the reader may last before the next pause is due; nullptr
    // without a window, which waits as long as it takes.
    const Clock::time_point *until()
    {
        m_Until = m_LastPause + kPauseInterval;
        return m_Window ? &m_Until : nullptr;
    }

private:
    HashProgressReceiver *const m_Window;
    Clock::time_point m_LastPause;
    Clock::time_point m_Until;
    std::int64_t m_Percent = 0;
    unsigned m_PiecesSinceClock = 0;
    bool m_LookAtClock = true;
};

// PieceReader gives the file's pieces as ReadAhead::next does, from the read-ahead, or read on
// this thread when the read-ahead could not start.
class PieceReader {
public:
    PieceReader(ByteSource &Source, bool Filter)
        : m_Ahead(Source, Filter), m_Source(Source), m_Filter(Filter),
          m_Buffer(std::make_unique_for_overwrite<std::uint8_t[]>(kPieceSize))
    {
        if (Filter && !m_Ahead.running())
            m_Candidates.reserve(kPieceSize / 64);
    }

    ssize_t next(Piece &P, const Clock::time_point *Until)
    {
        if (m_Ahead.running())
            return m_Ahead.next(P, Until);
        const ssize_t Delivered = m_Source.ReadAt(m_Buffer.get(), kPieceSize, m_Position);
        m_Position += std::uint64_t(std::max<ssize_t>(Delivered, 0));
        P.Data = m_Buffer.get();
        P.FetchEnd = P.Data + std::max<ssize_t>(Delivered, 0);
        if (m_Filter && Delivered > 0) {
            m_Candidates.clear();
            FindCollisionCandidates(P.Data, std::size_t(Delivered) / 64, m_Candidates);
            P.Candidates.List = m_Candidates;
        }
        return Delivered;
    }

private:
    ReadAhead m_Ahead;
    ByteSource &m_Source;
    const bool m_Filter;
    const std::unique_ptr<std::uint8_t[]> m_Buffer;
    // The candidates of a piece that this thread reads itself.
    std::vector<CollisionCandidate> m_Candidates;
    std::uint64_t m_Position = 0;
};

// DigestPieces digests the pieces of File, read through Source, into Context up to the end of the
// file, checked with Watch unless it is nullptr, and reports and pauses in Shown. Done when the
// end came at the size the file was opened with; how it ended otherwise. The reader is stopped
// whichever way it ends.
FileResult DigestPieces(Progress &Shown, const LockedReadFile &File, const std::string &FileName,
                        ByteSource &Source, AttackWatch *Watch, TSHA1Context &Context)
{
    // The lock is only advisory, so another program may still write the file, and a digest is
    // only worth showing when it is of the file as it was opened and still is under its name, and
    // no program opened it for writing meanwhile where the lease can tell. The size at the open is
    // the one the file must keep: a read past it or one that ends short of it is a failure
    // already, a change or a file whose size is not known in advance. As any other size is a
    // failure, the percentages are taken against this one, which spares a size query per piece.
    const std::uint64_t Size = File.Size();
    PieceReader Reader(Source, Watch != nullptr);
    std::uint64_t Position = 0;
    for (;;) {
        if (!Shown.pauseIfDue())
            return kCancelled;
        Piece P;
        const ssize_t Delivered = Reader.next(P, Shown.until());
        // The disk is slower than the window may wait: the loop pauses and asks again.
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
        if (Watch)
            Watch->update(Context, P, std::uint32_t(Delivered));
        else
            UpdateFetchingAhead(Context, P.Data, std::uint32_t(Delivered), P.FetchEnd);
    }
}

} // namespace

void kvsha1::internal::SetFileSourceWrapper(FileSourceWrapper Wrapper)
{
    g_SourceWrapper = std::move(Wrapper);
}

FileResult SHA1File(HashProgressReceiver *Window, const std::string &FileName, TSHA1Digest &Digest,
                    bool *AttackFound)
{
    if (!IsExistingFile(FileName))
        return {FileStatus::NotFound, 0};
    Progress Shown(Window);
    if (!Shown.report(0))
        return kCancelled;

    TSHA1Context Context;
    SHA1Init(Context);
    LockedReadFile File;
    if (const FileResult Opened = File.Open(FileName); !Opened.Succeeded())
        return Opened;
    File.AdviseSequential();
    // The tests and the benchmark may have the file read through a source of their own.
    FileSource Own(File);
    const std::unique_ptr<ByteSource> Wrapped = g_SourceWrapper ? g_SourceWrapper(Own) : nullptr;
    const auto Watch = AttackFound ? std::make_unique<AttackWatch>() : nullptr;
    if (const FileResult Read =
            DigestPieces(Shown, File, FileName, Wrapped ? *Wrapped : Own, Watch.get(), Context);
        !Read.Succeeded())
        return Read;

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
    if (!Shown.report(100))
        return kCancelled;
    Digest = Result;
    if (AttackFound)
        *AttackFound = Attacked;
    return {};
}
