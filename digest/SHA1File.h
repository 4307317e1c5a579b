// The digest of a file's contents, with progress reports to the window while it is read.
//
// The digest, the reports and the pauses all happen on the caller's (GUI) thread. After each report
// the receiver lets the GUI handle what is pending, so the window repaints and shows the
// percentage while the caller is still inside SHA1File; the caller disables whatever could start
// another computation meanwhile. A percent of a large file, or of a file on a slow disk, can take
// far longer than a window may stay deaf, so the GUI is also let in whenever kPauseInterval has
// passed since it last was, whether the digest is busy or waiting for the disk. Only the reading
// runs ahead on a thread of SHA1File's own, which ends before SHA1File returns or throws.

#pragma once

#include "digest/SHAKitbox.h"
#include "fileio/FileAccess.h"

#include <chrono>
#include <string>

// The longest the GUI waits for its next pause while a file is digested, short of one read of the
// disk or one piece of digest: half of what a user notices as a window that does not answer.
inline constexpr std::chrono::milliseconds kPauseInterval{50};

// HashProgressReceiver is the window's side of the reports, seen from the engine. PostProgress
// queues a report of Percent (0 to 100) without waiting for it to be handled;
// ProcessPendingMessages then lets the GUI handle it and whatever else is pending.
// ProcessPendingMessagesBetweenReports does the same in the pauses that no report precedes; they
// are not part of the report sequence, so a receiver that counts pauses (a test) sees only those
// that follow a report. After every pause of either kind SHA1File asks StopRequested, and ends
// when it is true. All of them may run arbitrary GUI code, the caller's own handlers included.
class HashProgressReceiver {
public:
    virtual void PostProgress(int Percent) = 0;
    virtual void ProcessPendingMessages() = 0;
    virtual void ProcessPendingMessagesBetweenReports() {}
    virtual bool StopRequested() { return false; }

protected:
    ~HashProgressReceiver() = default;
};

// SHA1File digests the file FileName (the bytes the kernel sees) into Digest, reporting to Window
// unless it is nullptr.
//
// Reports: 0 once the file is known to exist, then each new rounded percentage after each piece
// of 4096 bytes is read (also after the last, empty read, and before the piece is digested), then
// 100 once more when the digest is complete. A file of 32768 bytes reports 0, 12, 25, 38, 50, 62,
// 75, 88, 100, 100; an empty one 0, 100. ProcessPendingMessages follows every report.
//
// Digest is written only on success. NotFound when there is no regular file of that name (nothing
// is reported); Locked when another program holds the file's exclusive lock (readers that share
// it, another copy of this program say, do not count) and Failed when it cannot be opened (after
// the report of 0, none follows) or a read fails. Changed when, between the open and the end of
// the read, the file's size, modification time or status-change time changes, or the name comes
// to lead to another file (or none): the digest would then be of no version of the file named,
// or of one it no longer holds. BeingWritten when the file is leased (see fileio/FileAccess.h) and
// another program had it open for writing at the open (after the report of 0) or opened it so
// before the end of the read, with nothing showing in the size or times yet: a write under way
// may already have changed bytes that were read. SizeUnknown when the reads give another number
// of bytes than the file's size though nothing changed it (a file in /proc or /sys), which
// nobody would call that file's digest. A change made in the pause after a report ends the read
// there, and so does a writer's open as soon as its signal has come. No report follows a
// failure. Cancelled when StopRequested was true after a pause, even the one
// after the last report: the reader is stopped, the file closed and nothing more reported.
//
// With AttackFound, every block that the digest compresses (the padding's included) is also
// checked for being the closing block of a SHA-1 collision attack, and on success *AttackFound
// says whether the file holds one: another file may then have the same digest. The digest itself
// is the standard one either way. Without it, nothing is checked, which spares the read-ahead
// thread the filter and this thread the checks.
//
// Memory stays the same whatever the file's size: a read-ahead ring of 2 MiB per call, and with
// the checks at most about 1 MiB more for the filter's findings. The receiver's exceptions pass
// through, with the file closed.
FileResult SHA1File(HashProgressReceiver *Window, const std::string &FileName, TSHA1Digest &Digest,
                    bool *AttackFound = nullptr);
