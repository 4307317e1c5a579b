#include "fileio/ReplaceFile.h"

#include "fileio/Descriptor.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int File, const char *Data, std::size_t Size)
{
    while (Size > 0) {
        const ssize_t Written = ::write(File, Data, Size);
        if (Written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        Data += Written;
        Size -= std::size_t(Written);
    }
    return true;
}

// CreationMask is the process's umask. mkostemp makes its file private whatever the umask says, so
// the file is given afterwards what open(2) would have given it. The kernel shows the mask in
// /proc (Linux 4.7 on); reading it there leaves it alone, where umask(2) would have to change it
// for a moment under the feet of other threads.
mode_t CreationMask()
{
    mode_t Mask = 022;
    if (std::FILE *Status = std::fopen("/proc/self/status", "re")) {
        char Line[256];
        while (std::fgets(Line, sizeof Line, Status)) {
            unsigned Value = 0;
            if (std::sscanf(Line, "Umask: %o", &Value) == 1) {
                Mask = mode_t(Value);
                break;
            }
        }
        std::fclose(Status);
    }
    return Mask;
}

// SyncFolder makes the rename durable. It is only a flush: the new file is already in place, so a
// failure here does not undo the write.
void SyncFolder(const std::string &Folder)
{
    const Descriptor F = Descriptor::Open(Folder.empty() ? "." : Folder.c_str(),
                                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (F.Valid())
        ::fsync(F.Get());
}

// FolderOf is the part of Name up to and with its last slash, empty for a name in the current
// folder: the folder that a relative link target and the temporary file are put in.
std::string FolderOf(const std::string &Name)
{
    const std::size_t Slash = Name.rfind('/');
    return Slash == std::string::npos ? std::string() : Name.substr(0, Slash + 1);
}

// kLinkLimit is the kernel's own limit on the links followed in one lookup (MAXSYMLINKS), so a
// chain fails here where an open would fail.
constexpr int kLinkLimit = 40;

// MayFollow is the kernel's rule for links in a sticky folder that anyone may write (/tmp, with
// fs.protected_symlinks on): only a link of the follower's own or of the folder's owner is
// followed. Following by hand bypasses the kernel's check, so it is made here, whatever the
// system's setting: another user's link in /tmp must not choose which file is replaced.
bool MayFollow(const std::string &Link, const struct stat &Info)
{
    struct stat Folder {};
    const std::string Name = FolderOf(Link);
    if (::stat(Name.empty() ? "." : Name.c_str(), &Folder) != 0)
        return false;
    const bool Shared = (Folder.st_mode & S_ISVTX) && (Folder.st_mode & S_IWOTH);
    return !Shared || Info.st_uid == ::geteuid() || Info.st_uid == Folder.st_uid;
}

// FollowLinks turns Name into the file that a write to Name reaches, as open(2) would follow it,
// and gives in Old what is there: Exists is false when nothing is (a dangling link's target is
// created, as the shell's redirection creates it).
FileResult FollowLinks(std::string &Name, struct stat &Old, bool &Exists)
{
    for (int Followed = 0;; ++Followed) {
        Exists = ::lstat(Name.c_str(), &Old) == 0;
        if (!Exists)
            return errno == ENOENT ? FileResult{} : FileResult::Fail(errno);
        if (!S_ISLNK(Old.st_mode))
            return {};
        if (Followed == kLinkLimit)
            return FileResult::Fail(ELOOP);
        if (!MayFollow(Name, Old))
            return FileResult::Fail(EACCES);
        std::string Target(PATH_MAX, '\0');
        const ssize_t Size = ::readlink(Name.c_str(), Target.data(), Target.size());
        if (Size < 0)
            return FileResult::Fail(errno);
        if (std::size_t(Size) == Target.size())
            return FileResult::Fail(ENAMETOOLONG);
        Target.resize(std::size_t(Size));
        Name = Target.front() == '/' ? Target : FolderOf(Name) + Target;
    }
}

// KeepOwnership gives the new file the old one's owner and group where the process may (root, or
// a member of the group), and says which mode it may keep. A group that cannot be kept gets no
// more rights than others have, so a file shared with one group is not shared with the writer's
// instead; set-user-ID and set-group-ID go with an owner or group that was not kept.
mode_t KeepOwnership(int File, const struct stat &Old)
{
    if (::fchown(File, Old.st_uid, Old.st_gid) != 0)
        ::fchown(File, uid_t(-1), Old.st_gid);
    struct stat Now {};
    const bool Known = ::fstat(File, &Now) == 0;
    mode_t Mode = Old.st_mode & 07777;
    if (!Known || Now.st_uid != Old.st_uid)
        Mode &= ~mode_t(S_ISUID);
    if (!Known || Now.st_gid != Old.st_gid)
        Mode &= ~(mode_t(S_ISGID) | (070 & ~((Mode & 07) << 3)));
    return Mode;
}

// ReplacedFile is what a write to Name reaches: the file at the end of its links (Target), what
// is there now (Old, when Exists), and a new temporary file beside it (Temporary, its name), with
// a short name of its own, so that one fits beside a name of NAME_MAX bytes.
struct ReplacedFile {
    std::string Target;
    struct stat Old {};
    bool Exists = false;
    std::string Temporary;
    Descriptor New;
};

FileResult StartReplacing(const std::string &Name, ReplacedFile &Replaced)
{
    if (Name.empty())
        return FileResult::Fail(ENOENT);
    if (Name.find('\0') != std::string::npos)
        return FileResult::Fail(EINVAL);
    Replaced.Target = Name;
    if (const FileResult Followed = FollowLinks(Replaced.Target, Replaced.Old, Replaced.Exists);
        !Followed.Succeeded())
        return Followed;
    Replaced.Temporary = FolderOf(Replaced.Target) + ".kvsha1-XXXXXX";
    Replaced.New = Descriptor(::mkostemp(Replaced.Temporary.data(), O_CLOEXEC));
    if (!Replaced.New.Valid())
        return FileResult::Fail(errno);
    return {};
}

} // namespace

FileResult ReplaceFile(const std::string &Name, std::string_view Bytes, std::optional<mode_t> Mode)
{
    ReplacedFile Replaced;
    if (const FileResult Started = StartReplacing(Name, Replaced); !Started.Succeeded())
        return Started;
    const std::string &Temporary = Replaced.Temporary;
    Descriptor &New = Replaced.New;
    const auto Abandon = [&Temporary](int Error) {
        ::unlink(Temporary.c_str());
        return FileResult::Fail(Error);
    };

    // The ownership comes before the mode: a change of owner clears set-user-ID.
    const mode_t Permissions = Mode              ? *Mode
                               : Replaced.Exists ? KeepOwnership(New.Get(), Replaced.Old)
                                                 : mode_t(0666 & ~CreationMask());
    if (!WriteAll(New.Get(), Bytes.data(), Bytes.size()) || ::fchmod(New.Get(), Permissions) != 0 ||
        ::fsync(New.Get()) != 0)
        return Abandon(errno);
    if (New.Close() != 0)
        return Abandon(errno);
    if (::rename(Temporary.c_str(), Replaced.Target.c_str()) != 0)
        return Abandon(errno);
    SyncFolder(FolderOf(Replaced.Target));
    return {};
}

FileResult LockForReplacing(const std::string &Name, Descriptor &Held)
{
    // A name that ReplaceFile refuses has nothing to lock; a NUL byte would cut it short here.
    if (Name.empty() || Name.find('\0') != std::string::npos) {
        Held.Close();
        return {};
    }
    Held = Descriptor::Open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat Info {};
    if (Held.Valid() && ::fstat(Held.Get(), &Info) == 0 && S_ISREG(Info.st_mode) &&
        ::flock(Held.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return {FileStatus::Locked, EWOULDBLOCK};
    return {};
}

FileResult ProbeReplace(const std::string &Name)
{
    // Where ReplaceFile will put its temporary file: beside the file that the links lead to.
    ReplacedFile Probe;
    if (const FileResult Started = StartReplacing(Name, Probe); !Started.Succeeded())
        return Started;
    // A byte written and flushed, so that a full disk shows now and not only at the end.
    const bool Written = ::write(Probe.New.Get(), "", 1) == 1 && ::fsync(Probe.New.Get()) == 0;
    const int Error = errno;
    Probe.New.Close();
    ::unlink(Probe.Temporary.c_str());
    return Written ? FileResult{} : FileResult::Fail(Error);
}
