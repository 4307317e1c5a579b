#include "fileio/ReplaceFile.h"

#include "fileio/Descriptor.h"

#include <cerrno>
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
    const Descriptor F =
        Descriptor::Open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (F.Valid())
        ::fsync(F.Get());
}

} // namespace

FileResult ReplaceFile(const std::string &Name, std::string_view Bytes, std::optional<mode_t> Mode)
{
    if (Name.empty())
        return FileResult::Fail(ENOENT);
    if (Name.find('\0') != std::string::npos)
        return FileResult::Fail(EINVAL);

    const std::size_t Slash = Name.rfind('/');
    const std::string Folder = Slash == std::string::npos ? "." : Name.substr(0, Slash + 1);
    const std::string Base = Slash == std::string::npos ? Name : Name.substr(Slash + 1);
    std::string Temporary =
        (Slash == std::string::npos ? std::string() : Folder) + "." + Base + ".XXXXXX";
    Descriptor New(::mkostemp(Temporary.data(), O_CLOEXEC));
    if (!New.Valid())
        return FileResult::Fail(errno);
    const auto Abandon = [&Temporary](int Error) {
        ::unlink(Temporary.c_str());
        return FileResult::Fail(Error);
    };

    const mode_t Permissions = Mode ? *Mode : mode_t(0666 & ~CreationMask());
    if (!WriteAll(New.Get(), Bytes.data(), Bytes.size()) || ::fchmod(New.Get(), Permissions) != 0 ||
        ::fsync(New.Get()) != 0)
        return Abandon(errno);
    if (New.Close() != 0)
        return Abandon(errno);
    if (::rename(Temporary.c_str(), Name.c_str()) != 0)
        return Abandon(errno);
    SyncFolder(Folder);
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
    if (Name.empty())
        return FileResult::Fail(ENOENT);
    if (Name.find('\0') != std::string::npos)
        return FileResult::Fail(EINVAL);
    const std::size_t Slash = Name.rfind('/');
    std::string Probe = (Slash == std::string::npos ? std::string() : Name.substr(0, Slash + 1)) +
                        ".kvsha1-probe.XXXXXX";
    Descriptor File(::mkostemp(Probe.data(), O_CLOEXEC));
    if (!File.Valid())
        return FileResult::Fail(errno);
    // A byte written and flushed, so that a full disk shows now and not only at the end.
    const bool Written = ::write(File.Get(), "", 1) == 1 && ::fsync(File.Get()) == 0;
    const int Error = errno;
    File.Close();
    ::unlink(Probe.c_str());
    return Written ? FileResult{} : FileResult::Fail(Error);
}
