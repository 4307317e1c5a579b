// Reading files the way the whole program reads them: the test for an existing file, and an open
// for reading that holds the file under an exclusive lock. The outcome type FileResult is shared by
// every routine that touches a file, so the window words all their failures in one place.
//
// Names are the bytes the kernel sees (the GUI converts with QFile::encodeName). Nothing here
// knows about Qt.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

enum class FileStatus {
    Done,     // the routine did all it was asked
    NotFound, // no regular file of that name
    Locked,   // another program holds the file's lock
    Failed,   // the system refused an open, read or write; FileResult::Error says why
    Changed,  // the file changed size or was replaced while it was read
};

// FileResult tells how a routine that touches a file ended. Error is the errno value that the
// system gave for Failed (and EWOULDBLOCK for Locked), 0 otherwise.
struct FileResult {
    FileStatus Status = FileStatus::Done;
    int Error = 0;

    bool Succeeded() const { return Status == FileStatus::Done; }
    static FileResult Fail(int Error) { return {FileStatus::Failed, Error}; }
};

// IsExistingFile tells whether Name exists and, after following symbolic links, is a regular file.
// Directories, FIFOs, sockets and devices do not count: reading them may never end. A name with a
// NUL byte names nothing the kernel could see.
bool IsExistingFile(const std::string &Name);

// ExclusiveReadFile holds one file open for reading under an exclusive flock, taken without
// waiting. Linux has no share modes: the lock keeps out only programs that lock too, so a reader
// must still watch the size. Closed when the object goes.
class ExclusiveReadFile {
public:
    ExclusiveReadFile() = default;
    ~ExclusiveReadFile();
    ExclusiveReadFile(const ExclusiveReadFile &) = delete;
    ExclusiveReadFile &operator=(const ExclusiveReadFile &) = delete;

    // Open opens Name and takes the lock. Locked when another holder has it; Failed with errno
    // when the open fails (no right to read, vanished since the caller's test); Changed when the
    // name no longer leads to a regular file.
    FileResult Open(const std::string &Name);

    // Size is the file's size when it was opened.
    std::uint64_t Size() const { return m_Size; }

    // CurrentSize asks the system for the size now; false with errno set when it cannot tell.
    bool CurrentSize(std::uint64_t &Size) const;

    // LooksUnchanged tells whether the file still has the size and modification time it had when
    // it was opened; false also when the system cannot tell. It sees every write after the open
    // that lands in another tick of the file system's clock.
    bool LooksUnchanged() const;

    // AdviseSequential tells the system that the file will be read once from start to end, so
    // that it reads further ahead from the disk. Only a hint: nothing fails without it.
    void AdviseSequential() const;

    // Read reads up to Count bytes at the current position: the number delivered, 0 at the end of
    // the file, -1 with errno set when the read fails. An interrupted read is retried.
    ssize_t Read(void *Buffer, std::size_t Count);

    // ReadAt is Read at Offset, leaving the current position alone. Several threads may call it at
    // once.
    ssize_t ReadAt(void *Buffer, std::size_t Count, std::uint64_t Offset) const;

    // Close releases the lock and the file; the destructor does the same.
    void Close();

private:
    int m_Descriptor = -1;
    std::uint64_t m_Size = 0;
    std::int64_t m_ModifiedSeconds = 0;
    long m_ModifiedNanoseconds = 0;
};
