#include "platform/internal/EntryOwnership.h"

#include "fileio/Descriptor.h"
#include "fileio/ReplaceFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::internal {
namespace {

// kLargestEntry bounds what is read to look for the marker: the program's entries are far smaller,
// so a larger file is someone else's whatever it holds further on.
constexpr qsizetype kLargestEntry = 64 * 1024;

using Problem = IntegrationProblem;

enum class Holder {
    Nobody,     // nothing under the name
    Program,    // a file with the marker line
    Other,      // a file without it, a symbolic link, a pipe, a device: someone else's
    Folder,     // a directory, which the write or the removal itself refuses with the reason
    Unreadable, // a file that could not be read, so cannot be told to be the program's
};

// readStart returns up to kLargestEntry bytes from the start of the open File, or sets Error.
QByteArray readStart(const Descriptor &File, int &Error)
{
    QByteArray Content(kLargestEntry, Qt::Uninitialized);
    qsizetype Filled = 0;
    while (Filled < Content.size()) {
        const ssize_t Got = File.Read(Content.data() + Filled, size_t(Content.size() - Filled));
        if (Got < 0)
            Error = errno;
        if (Got <= 0)
            break;
        Filled += Got;
    }
    Content.truncate(Filled);
    return Content;
}

// holderOf tells whose file is under Path, without following a symbolic link. Error is set for
// Unreadable.
Holder holderOf(const QByteArray &Path, int &Error)
{
    struct stat Info {};
    if (::lstat(Path.constData(), &Info) != 0) {
        Error = errno;
        return Error == ENOENT || Error == ENOTDIR ? Holder::Nobody : Holder::Unreadable;
    }
    if (S_ISDIR(Info.st_mode))
        return Holder::Folder;
    if (!S_ISREG(Info.st_mode))
        return Holder::Other;
    // O_NOFOLLOW and O_NONBLOCK: the name may have been given to a link or a pipe since.
    const Descriptor File =
        Descriptor::Open(Path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (!File.Valid()) {
        Error = errno;
        return Error == ELOOP ? Holder::Other : Holder::Unreadable;
    }
    Error = 0;
    const bool Regular = ::fstat(File.Get(), &Info) == 0 && S_ISREG(Info.st_mode);
    const QByteArray Start = Regular ? readStart(File, Error) : QByteArray();
    if (Error != 0)
        return Holder::Unreadable;
    return Regular && Start.split('\n').contains(kOwnerMarker) ? Holder::Program : Holder::Other;
}

// mayTouch returns nothing when Path may be written or removed, else the problem that says why
// not: someone else's file, or one that could not be read.
std::optional<Problem> mayTouch(const QByteArray &Path, Problem::Kind Failure)
{
    int Error = 0;
    switch (holderOf(Path, Error)) {
    case Holder::Other:
        return Problem{Problem::Kind::NotOurs, Path, 0};
    case Holder::Unreadable:
        return systemProblem(Failure, Path, Error);
    case Holder::Nobody:
    case Holder::Program:
    case Holder::Folder:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<Problem> makeFolders(const QByteArray &Folder)
{
    QByteArray Path;
    for (const QByteArray &Part : Folder.split('/')) {
        if (Part.isEmpty())
            continue;
        Path += '/' + Part;
        const char *Name = Path.constData();
        struct stat Info {};
        if (::stat(Name, &Info) == 0) {
            if (!S_ISDIR(Info.st_mode))
                return systemProblem(Problem::Kind::CannotWrite, Path, ENOTDIR);
            continue;
        }
        if (errno != ENOENT)
            return systemProblem(Problem::Kind::CannotWrite, Path, errno);
        if (::mkdir(Name, 0700) != 0 && errno != EEXIST)
            return systemProblem(Problem::Kind::CannotWrite, Path, errno);
    }
    return std::nullopt;
}

// writeEntry replaces Path whole, so a failure never leaves half an entry behind. A directory in
// Path's place makes the rename fail instead of being written into.
std::optional<Problem> writeEntry(const QByteArray &Path, const QByteArray &Content, mode_t Mode)
{
    if (auto Refused = mayTouch(Path, Problem::Kind::CannotWrite))
        return Refused;
    const qsizetype Slash = Path.lastIndexOf('/');
    const QByteArray Folder = Path.left(Slash);
    if (auto Failed = makeFolders(Folder))
        return Failed;

    const FileResult Written = ReplaceFile(
        Path.toStdString(), std::string_view(Content.constData(), Content.size()), Mode);
    if (Written.Succeeded())
        return std::nullopt;
    return systemProblem(Problem::Kind::CannotWrite, Path, Written.Error);
}

std::optional<Problem> removeEntry(const QByteArray &Path)
{
    if (auto Refused = mayTouch(Path, Problem::Kind::CannotRemove))
        return Refused;
    if (::unlink(Path.constData()) == 0 || errno == ENOENT || errno == ENOTDIR)
        return std::nullopt;
    return systemProblem(Problem::Kind::CannotRemove, Path, errno);
}

} // namespace platform::internal
