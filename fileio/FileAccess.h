// Reading files the way the whole program reads them: the test for an existing file, and an open
// for reading that holds the file under a shared lock and, where the system allows, a read lease.
// The outcome type FileResult is shared by every routine that touches a file, so the window words
// all their failures in one place.
//
// Names are the bytes the kernel sees (the GUI converts with QFile::encodeName). Nothing here
// knows about Qt.

#pragma once

#include "fileio/Descriptor.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

enum class FileStatus {
    Done,     // the routine did all it was asked
    NotFound, // no regular file of that name
    Locked,   // another program holds the file's lock
    Failed,   // the system refused an open, read or write; FileResult::Error says why
    Changed,  // the file was written, touched or replaced while it was read
    // Another program had the file open for writing when the read began, or opened it so during
    // the read, though nothing it did showed yet in the file's size or times (see LockedReadFile).
    BeingWritten,
    // Reads gave another number of bytes than the file's size, which nothing changed: a file that
    // the system makes up as it is read (in /proc and /sys), whose size is not known in advance.
    SizeUnknown,
    Cancelled, // the caller asked the routine to stop before it was done
    TooLarge,  // the file holds more than the caller's limit (ReadWholeFile); Error is EFBIG
};

// FileResult tells how a routine that touches a file ended. Error is the errno value that the
// system gave for Failed (EWOULDBLOCK for Locked, EFBIG for TooLarge), 0 otherwise.
struct FileResult {
    FileStatus Status = FileStatus::Done;
    int Error = 0;

    bool Succeeded() const { return Status == FileStatus::Done; }
    static FileResult Fail(int Error) { return {FileStatus::Failed, Error}; }
};

// FileIdentity tells one version of one file from another without reading it: the file (device
// and inode) and what every write or replacement moves (size, modification and status-change
// time). Two names with the same identity lead to the same bytes, as far as the system can tell.
struct FileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    std::uint64_t Size = 0;
    timespec Modified{};
    timespec StatusChanged{};

    bool operator==(const FileIdentity &Other) const;
};

// IdentityOf is the identity of the file that Status describes.
FileIdentity IdentityOf(const struct stat &Status);

// IsExistingFile tells whether Name exists and, after following symbolic links, is a regular file.
// Directories, FIFOs, sockets and devices do not count: reading them may never end. A name with a
// NUL byte names nothing the kernel could see.
bool IsExistingFile(const std::string &Name);

// LockedReadFile holds one file open for reading under a shared flock, taken without waiting.
// Readers that lock alike (another copy of this program) go on side by side, while a program that
// holds the exclusive lock, as a careful writer does, keeps the file from being opened. Linux has
// no share modes: the lock keeps out only programs that lock too, so a reader must still check
// that the file stayed as it was opened. Closed when the object goes.
//
// Size and times do not show every writer: a program that began one long write, or dirtied a
// shared writable mapping, before the open has had both stamped already, and goes on changing the
// bytes while they are read. So the open file also holds a read lease where the system gives one:
// for a file of the user's own (any file with CAP_LEASE) on a file system with leases. The system
// refuses the lease while any program has the file open for writing, shared writable mappings
// included, and breaks it when one opens the file for writing or truncates it. A break is
// announced by a signal, which the first lease sets up for the whole process; its handler gives
// the lease up at once, since the writer's open waits until it is (the system's lease-break-time,
// 45 seconds by default, at most), and the reader learns of the break from CheckUnchanged. Where
// no lease can be had (another user's file, a network file system, /proc), the reader has the
// checks of size, times and name alone.
class LockedReadFile {
public:
    LockedReadFile() = default;
    ~LockedReadFile();
    LockedReadFile(const LockedReadFile &) = delete;
    LockedReadFile &operator=(const LockedReadFile &) = delete;

    // Open opens Name and takes the lock and the lease. Locked when another program holds the
    // exclusive lock; BeingWritten when the lease is refused because a program has the file open
    // for writing; Failed with errno when the open fails (no right to read, vanished since the
    // caller's test); Changed when the name no longer leads to a regular file.
    FileResult Open(const std::string &Name);

    // Size is the file's size when it was opened.
    std::uint64_t Size() const { return m_Identity.Size; }
    // Identity is the file's identity when it was opened, which CheckUnchanged compares with.
    const FileIdentity &Identity() const { return m_Identity; }

    // CheckUnchanged tells whether the file is still as it was opened: Done when it has the size,
    // modification time and status-change time it had then, Name still leads to it (the same
    // device and inode) and the lease, if the open got one, is unbroken; Changed when the size,
    // times or identity differ (Name gone included); BeingWritten when only the lease tells that
    // a program opened the file for writing; Failed with errno when the system cannot tell.
    // Without a lease, a write that lands in the same tick of the file system's clock as the open
    // leaves the times alone and so is not seen.
    FileResult CheckUnchanged(const std::string &Name) const;

    // Leased tells whether the open got a lease.
    bool Leased() const { return m_Leased; }

    // LeaseBreakAnnounced is cheap enough to ask for every few KiB read: false while no lease of
    // the process has been broken since the open or the last call that gave true. True asks the
    // caller to learn from CheckUnchanged whether it was this file's. A break whose signal has
    // not come yet shows in CheckUnchanged alone.
    bool LeaseBreakAnnounced() const;

    // AdviseSequential tells the system that the file will be read once from start to end, so
    // that it reads further ahead from the disk. Only a hint: nothing fails without it.
    void AdviseSequential() const;

    // AdviseWillNeed asks the system to start reading Length bytes from Offset into its cache now,
    // without waiting for them, so that a later read finds them there. Only a hint as well.
    void AdviseWillNeed(std::uint64_t Offset, std::uint64_t Length) const;

    // Read reads up to Count bytes at the current position: the number delivered, 0 at the end of
    // the file, -1 with errno set when the read fails. An interrupted read is retried, and so is
    // one that the open's O_NONBLOCK made fail (see ReadAt).
    ssize_t Read(void *Buffer, std::size_t Count);

    // ReadAt is Read at Offset, leaving the current position alone. Several threads may call it at
    // once.
    ssize_t ReadAt(void *Buffer, std::size_t Count, std::uint64_t Offset) const;

    // Whether the system's page cache holds a range of the file.
    enum class Residence {
        Cached,    // every page of the range
        NotCached, // one page at least is missing
        Unknown,   // the system cannot say (a kernel older than 6.5)
    };
    // InCache asks without reading anything or starting a read.
    Residence InCache(std::uint64_t Offset, std::uint64_t Length) const;

    // A file that is not in the cache reads fastest straight from the disk into the caller's
    // memory: the system then neither fills its cache nor copies the bytes out of it, and one
    // large request keeps the disk as busy as its readahead would. OpenUncached opens the file a
    // second time for such reads and tells whether the system allows them here (not every file
    // system does); ReadUncachedAt then reads as ReadAt does. Its buffer, count and offset are
    // multiples of kUncachedAlignment; a read that ends at the end of the file delivers less. The
    // reads see every write, cached or not, just as ReadAt does.
    static constexpr std::size_t kUncachedAlignment = 4096;
    bool OpenUncached();
    ssize_t ReadUncachedAt(void *Buffer, std::size_t Count, std::uint64_t Offset) const;

    // Close releases the lease, the lock and the file; the destructor does the same.
    void Close();

private:
    FileResult takeLease();

    Descriptor m_File;
    Descriptor m_Uncached; // the same file opened with O_DIRECT, once asked for
    // What the file was when the lock was had.
    FileIdentity m_Identity;
    bool m_Leased = false;
    // The process's count of lease breaks when it was last looked at.
    mutable unsigned m_BreaksSeen = 0;
};
