#include "FileAccess.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool UsableName(const std::string &Name)
{
    return !Name.empty() && Name.find('\0') == std::string::npos;
}

} // namespace

bool IsExistingFile(const std::string &Name)
{
    if (!UsableName(Name))
        return false;
    struct stat Info {};
    return ::stat(Name.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

ExclusiveReadFile::~ExclusiveReadFile()
{
    Close();
}

void ExclusiveReadFile::Close()
{
    if (m_Descriptor >= 0)
        ::close(m_Descriptor);
    m_Descriptor = -1;
}

FileResult ExclusiveReadFile::Open(const std::string &Name)
{
    Close();
    if (!UsableName(Name))
        return FileResult::Fail(ENOENT);
    // O_NONBLOCK keeps the open itself from hanging when the name has become a FIFO since the
    // caller's test; it is cleared again once the descriptor is known to be a regular file.
    const int Descriptor = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (Descriptor < 0)
        return FileResult::Fail(errno);
    m_Descriptor = Descriptor;

    struct stat Info {};
    if (::fstat(Descriptor, &Info) != 0)
        return FileResult::Fail(errno);
    if (!S_ISREG(Info.st_mode))
        return {FileStatus::Changed, 0};
    const int Flags = ::fcntl(Descriptor, F_GETFL);
    if (Flags < 0 || ::fcntl(Descriptor, F_SETFL, Flags & ~O_NONBLOCK) != 0)
        return FileResult::Fail(errno);

    if (::flock(Descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return {FileStatus::Locked, EWOULDBLOCK};
        return FileResult::Fail(errno);
    }
    // The size counts from the moment the lock is held: a locking writer may have finished just
    // before.
    if (::fstat(Descriptor, &Info) != 0)
        return FileResult::Fail(errno);
    m_Size = std::uint64_t(Info.st_size);
    m_ModifiedSeconds = Info.st_mtim.tv_sec;
    m_ModifiedNanoseconds = Info.st_mtim.tv_nsec;
    return {};
}

bool ExclusiveReadFile::CurrentSize(std::uint64_t &Size) const
{
    struct stat Info {};
    if (::fstat(m_Descriptor, &Info) != 0)
        return false;
    Size = std::uint64_t(Info.st_size);
    return true;
}

bool ExclusiveReadFile::LooksUnchanged() const
{
    struct stat Info {};
    return ::fstat(m_Descriptor, &Info) == 0 && std::uint64_t(Info.st_size) == m_Size &&
           Info.st_mtim.tv_sec == m_ModifiedSeconds &&
           Info.st_mtim.tv_nsec == m_ModifiedNanoseconds;
}

void ExclusiveReadFile::AdviseSequential() const
{
    ::posix_fadvise(m_Descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
}

ssize_t ExclusiveReadFile::ReadAt(void *Buffer, std::size_t Count, std::uint64_t Offset) const
{
    for (;;) {
        const ssize_t Delivered = ::pread(m_Descriptor, Buffer, Count, off_t(Offset));
        if (Delivered >= 0 || errno != EINTR)
            return Delivered;
    }
}

ssize_t ExclusiveReadFile::Read(void *Buffer, std::size_t Count)
{
    for (;;) {
        const ssize_t Delivered = ::read(m_Descriptor, Buffer, Count);
        if (Delivered >= 0 || errno != EINTR)
            return Delivered;
    }
}
