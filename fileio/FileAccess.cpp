#include "fileio/FileAccess.h"

#include "fileio/Descriptor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

// cachestat(2) came with Linux 6.5, after the C library's headers that Debian 12 builds with. Its
// number is 451 on the architectures that share the common table of new system calls; elsewhere,
// without the headers, the cache is taken as not known.
#if !defined(__NR_cachestat) &&                                                                    \
    (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__) ||       \
     defined(__riscv) || defined(__powerpc__) || defined(__s390__) || defined(__loongarch__))
#define __NR_cachestat 451
#endif

namespace {

bool UsableName(const std::string &Name)
{
    return !Name.empty() && Name.find('\0') == std::string::npos;
}

bool SameTime(const timespec &A, const timespec &B)
{
    return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
}

// Lease breaks of the whole process so far, counted by the signal handler; the readers compare it
// with what they saw last instead of asking the system for every piece.
std::atomic<unsigned> g_LeaseBreaks{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "the signal handler counts with it");

// OnLeaseBreak gives up the lease of the descriptor that the signal names: the writer's open waits
// for that, and the reader may be busy for a while before it next looks. By then that descriptor
// may have been closed and its number given to another reader's file, whose lease is unbroken and
// stays: only a lease that is being broken is given up. fcntl is safe in a signal handler.
void OnLeaseBreak(int, siginfo_t *Info, void *)
{
    const int SavedErrno = errno;
    // A lease break says POLL_MSG; anything else (a kill from outside) names no descriptor.
    if (Info->si_code == POLL_MSG && ::fcntl(Info->si_fd, F_GETLEASE) == F_UNLCK)
        ::fcntl(Info->si_fd, F_SETLEASE, F_UNLCK);
    g_LeaseBreaks.fetch_add(1, std::memory_order_release);
    errno = SavedErrno;
}

// Handle installs OnLeaseBreak for Signal when nobody in the process handles it yet.
bool Handle(int Signal)
{
    struct sigaction Old {};
    if (::sigaction(Signal, nullptr, &Old) != 0 || (Old.sa_flags & SA_SIGINFO) != 0 ||
        Old.sa_handler != SIG_DFL)
        return false;
    struct sigaction Action {};
    Action.sa_sigaction = OnLeaseBreak;
    // Restarted, so that a read or wait that the signal interrupts (the writer's own open, when
    // the writer is this process) goes on as if nothing happened.
    Action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&Action.sa_mask);
    return ::sigaction(Signal, &Action, nullptr) == 0;
}

// LeaseSignal is the signal that announces lease breaks, set up on the first call: a real-time
// signal that nobody else in the process handles, since the default, SIGIO, would end the process
// (so would any signal left to its default action). 0 when every one is taken. When the queue of
// real-time signals is full, the system sends SIGIO after all, without naming the descriptor: then
// the handler only counts the break, and the reader gives the lease up when it sees it broken.
int LeaseSignal()
{
    static const int Signal = [] {
        for (int Candidate = SIGRTMAX; Candidate >= SIGRTMIN; --Candidate)
            if (Handle(Candidate)) {
                Handle(SIGIO);
                return Candidate;
            }
        return 0;
    }();
    return Signal;
}

// NoLeasesWithoutDelegation tells whether the file system of Fd refuses leases with EAGAIN for
// a reason other than a writer: the network file systems lend one only while the server has
// delegated the file to this machine.
bool NoLeasesWithoutDelegation(int Fd)
{
    // NFS, SMB 1, CIFS and SMB 2 or 3, as statfs names them.
    constexpr std::uint32_t kTypes[] = {0x6969, 0x517B, 0xFF534D42, 0xFE534D42};
    struct statfs Info {};
    if (::fstatfs(Fd, &Info) != 0)
        return true;
    const auto Type = std::uint32_t(Info.f_type);
    return std::find(std::begin(kTypes), std::end(kTypes), Type) != std::end(kTypes);
}

// ClearedNonBlocking follows a read of Fd that failed: when the read failed for the O_NONBLOCK
// that the open left, it clears the flag and tells the caller to read again; else it leaves errno
// as it was. Opened with O_NONBLOCK alone of the flags that F_SETFL changes.
bool ClearedNonBlocking(int Fd)
{
    if (errno != EAGAIN)
        return false;
    const int Flags = ::fcntl(Fd, F_GETFL);
    if (Flags < 0 || (Flags & O_NONBLOCK) == 0 || ::fcntl(Fd, F_SETFL, 0) != 0) {
        errno = EAGAIN;
        return false;
    }
    return true;
}

} // namespace

bool FileIdentity::operator==(const FileIdentity &Other) const
{
    return Device == Other.Device && Inode == Other.Inode && Size == Other.Size &&
           SameTime(Modified, Other.Modified) && SameTime(StatusChanged, Other.StatusChanged);
}

FileIdentity IdentityOf(const struct stat &Status)
{
    return {Status.st_dev, Status.st_ino, std::uint64_t(Status.st_size), Status.st_mtim,
            Status.st_ctim};
}

bool IsExistingFile(const std::string &Name)
{
    if (!UsableName(Name))
        return false;
    struct stat Info {};
    return ::stat(Name.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

LockedReadFile::~LockedReadFile()
{
    Close();
}

void LockedReadFile::Close()
{
    // Closing would end the lease as well, but not while a child process that has just been forked
    // still shares the descriptor.
    if (m_Leased)
        ::fcntl(m_File.Get(), F_SETLEASE, F_UNLCK);
    m_Leased = false;
    m_Uncached.Close();
    m_File.Close();
}

FileResult LockedReadFile::Open(const std::string &Name)
{
    Close();
    if (!UsableName(Name))
        return FileResult::Fail(ENOENT);
    // O_NONBLOCK keeps the open itself from hanging when the name has become a FIFO since the
    // caller's test. It stays: reads of a regular file ignore it, but on a file system that
    // honours it there (FUSE may), ReadAt clears it at the first read that it makes fail, which
    // spares every other file a system call.
    m_File = Descriptor::Open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (!m_File.Valid())
        return FileResult::Fail(errno);
    const int Fd = m_File.Get();

    // What the name leads to is asked only once the lock and the lease are held, in the one
    // status query the open needs: a list of many small files pays for every system call here.
    // Neither harms what is not a regular file (a FIFO gets no lease), which then ends the open.
    if (::flock(Fd, LOCK_SH | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return {FileStatus::Locked, EWOULDBLOCK};
        return FileResult::Fail(errno);
    }
    struct stat Info {};
    if (const FileResult Leased = takeLease(); !Leased.Succeeded()) {
        if (::fstat(Fd, &Info) == 0 && !S_ISREG(Info.st_mode))
            return {FileStatus::Changed, 0};
        return Leased;
    }
    // The file counts as it is once the lock and the lease are held: a writer may have finished
    // just before.
    if (::fstat(Fd, &Info) != 0)
        return FileResult::Fail(errno);
    if (!S_ISREG(Info.st_mode))
        return {FileStatus::Changed, 0};
    m_Identity = IdentityOf(Info);
    return {};
}

FileResult LockedReadFile::takeLease()
{
    const int Fd = m_File.Get();
    const int Signal = LeaseSignal();
    // Without a signal of its own the break would come as SIGIO.
    if (Signal == 0 || ::fcntl(Fd, F_SETSIG, Signal) != 0)
        return {};
    m_BreaksSeen = g_LeaseBreaks.load(std::memory_order_acquire);
    if (::fcntl(Fd, F_SETLEASE, F_RDLCK) == 0) {
        m_Leased = true;
        return {};
    }
    // EAGAIN: a program has the file open for writing, or is opening it so now. Any other error
    // means that this file gets no lease (EACCES: another user's; EINVAL: a file system without
    // leases), and the other checks are all there is.
    if (errno == EAGAIN && !NoLeasesWithoutDelegation(Fd))
        return {FileStatus::BeingWritten, 0};
    return {};
}

bool LockedReadFile::LeaseBreakAnnounced() const
{
    if (!m_Leased)
        return false;
    const unsigned Breaks = g_LeaseBreaks.load(std::memory_order_acquire);
    if (Breaks == m_BreaksSeen)
        return false;
    m_BreaksSeen = Breaks;
    return true;
}

FileResult LockedReadFile::CheckUnchanged(const std::string &Name) const
{
    struct stat Opened {};
    if (::fstat(m_File.Get(), &Opened) != 0)
        return FileResult::Fail(errno);
    if (!(IdentityOf(Opened) == m_Identity))
        return {FileStatus::Changed, 0};
    // A file renamed over the name, or the name taken away, leaves the open file as it was, but
    // the digest would no longer be of the file that the name gives.
    if (!UsableName(Name))
        return {FileStatus::Changed, 0};
    struct stat Named {};
    if (::stat(Name.c_str(), &Named) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {FileStatus::Changed, 0};
        return FileResult::Fail(errno);
    }
    if (Named.st_dev != Opened.st_dev || Named.st_ino != Opened.st_ino)
        return {FileStatus::Changed, 0};
    // Asked last, so that a writer whose work shows already is reported as the change it made.
    // A lease that is being broken, or was given up by the signal's handler, reads as F_UNLCK;
    // one that the handler could not give up is given up here, so that the writer goes on.
    if (m_Leased && ::fcntl(m_File.Get(), F_GETLEASE) != F_RDLCK) {
        ::fcntl(m_File.Get(), F_SETLEASE, F_UNLCK);
        return {FileStatus::BeingWritten, 0};
    }
    return {};
}

void LockedReadFile::AdviseSequential() const
{
    ::posix_fadvise(m_File.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

void LockedReadFile::AdviseWillNeed(std::uint64_t Offset, std::uint64_t Length) const
{
    ::posix_fadvise(m_File.Get(), off_t(Offset), off_t(Length), POSIX_FADV_WILLNEED);
}

ssize_t LockedReadFile::ReadAt(void *Buffer, std::size_t Count, std::uint64_t Offset) const
{
    for (;;) {
        const ssize_t Delivered = ::pread(m_File.Get(), Buffer, Count, off_t(Offset));
        if (Delivered >= 0 || (errno != EINTR && !ClearedNonBlocking(m_File.Get())))
            return Delivered;
    }
}

LockedReadFile::Residence LockedReadFile::InCache(std::uint64_t Offset, std::uint64_t Length) const
{
    if (Length == 0)
        return Residence::Cached;
#ifdef __NR_cachestat
    // Only the part within the size the file had when it was opened: pages that a writer added
    // since must not stand in for missing ones.
    const std::uint64_t End = std::min(Offset + Length, m_Identity.Size);
    if (End <= Offset)
        return Residence::Cached;
    struct {
        std::uint64_t Offset, Length;
    } Range{Offset, End - Offset};
    struct {
        std::uint64_t Cached, Dirty, Writeback, Evicted, RecentlyEvicted;
    } Pages{};
    if (::syscall(__NR_cachestat, m_File.Get(), &Range, &Pages, 0) != 0)
        return Residence::Unknown;
    // Whole pages only: the range's first and last page may lie partly outside it.
    const std::uint64_t PageSize = std::uint64_t(::sysconf(_SC_PAGESIZE));
    const std::uint64_t Wanted = (End + PageSize - 1) / PageSize - Offset / PageSize;
    return Pages.Cached >= Wanted ? Residence::Cached : Residence::NotCached;
#else
    static_cast<void>(Offset);
    return Residence::Unknown;
#endif
}

bool LockedReadFile::OpenUncached()
{
    if (m_Uncached.Valid())
        return true;
    // The open file itself, not its name, which may lead elsewhere by now.
    char Path[40];
    std::snprintf(Path, sizeof Path, "/proc/self/fd/%d", m_File.Get());
    Descriptor Uncached = Descriptor::Open(Path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_DIRECT);
    struct stat Opened {
    }, Again{};
    if (!Uncached.Valid() || ::fstat(m_File.Get(), &Opened) != 0 ||
        ::fstat(Uncached.Get(), &Again) != 0 || Again.st_dev != Opened.st_dev ||
        Again.st_ino != Opened.st_ino)
        return false;
    m_Uncached = std::move(Uncached);
    return true;
}

ssize_t LockedReadFile::ReadUncachedAt(void *Buffer, std::size_t Count, std::uint64_t Offset) const
{
    for (;;) {
        const ssize_t Delivered = ::pread(m_Uncached.Get(), Buffer, Count, off_t(Offset));
        if (Delivered >= 0 || errno != EINTR)
            return Delivered;
    }
}

ssize_t LockedReadFile::Read(void *Buffer, std::size_t Count)
{
    for (;;) {
        const ssize_t Delivered = m_File.Read(Buffer, Count);
        if (Delivered >= 0 || !ClearedNonBlocking(m_File.Get()))
            return Delivered;
    }
}
