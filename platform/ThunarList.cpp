#include "platform/internal/ThunarList.h"

#include "fileio/FileAccess.h"
#include "fileio/ReplaceFile.h"
#include "fileio/WholeFile.h"
#include "platform/ThunarActions.h"
#include "platform/internal/EntryOwnership.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::internal {
namespace {

// kLargestList bounds Thunar's list: hand-made actions take a few hundred bytes each, so a larger
// file is refused (EFBIG) rather than read whole.
constexpr std::uint64_t kLargestList = 4 * 1024 * 1024;

using Problem = IntegrationProblem;

// SharedList is Thunar's list as it was read.
struct SharedList {
    // The file itself: a symbolic link is followed, so that a list kept elsewhere (with the rest
    // of the user's settings, say) is edited where it lives and the link stays.
    QByteArray path;
    bool exists = false;
    QByteArray bytes;
    mode_t mode = 0;
};

// readList reads the list under Path into List. Nothing there is no problem (exists stays false),
// nor is a link that leads nowhere when only removing; anything else that cannot be read is a
// Failure with the system's reason, and a file that is not a regular one cannot be a list.
std::optional<Problem> readList(const QByteArray &Path, Problem::Kind Failure, SharedList &List)
{
    List = SharedList{Path, false, {}, 0};
    struct stat Info {};
    if (::lstat(Path.constData(), &Info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        return systemProblem(Failure, Path, errno);
    }
    if (S_ISLNK(Info.st_mode)) {
        char *Target = ::realpath(Path.constData(), nullptr);
        if (Target == nullptr) {
            if (errno == ENOENT && Failure == Problem::Kind::CannotRemove)
                return std::nullopt;
            return systemProblem(Failure, Path, errno);
        }
        List.path = Target;
        std::free(Target);
    }
    // The type and the mode are asked of the name, and the open then holds the file as every
    // reader of the program does: a name given to a pipe or a folder since is refused there.
    if (::stat(List.path.constData(), &Info) != 0)
        return systemProblem(Failure, Path, errno);
    if (S_ISDIR(Info.st_mode))
        return systemProblem(Failure, Path, EISDIR);
    if (!S_ISREG(Info.st_mode))
        return Problem{Problem::Kind::NotWellFormed, Path, 0};
    LockedReadFile File;
    FileResult Read = File.Open(List.path.toStdString());
    WholeFile Whole;
    if (Read.Succeeded()) {
        Whole = ReadWholeFile(File, kLargestList);
        Read = Whole.Result;
    }
    switch (Read.Status) {
    case FileStatus::Done:
        break;
    case FileStatus::Changed:
        return Problem{Problem::Kind::NotWellFormed, Path, 0};
    case FileStatus::BeingWritten:
        // The system refused the read lease, as it does while a program has the file open for
        // writing.
        return systemProblem(Failure, Path, EAGAIN);
    default:
        // Locked and TooLarge carry EWOULDBLOCK and EFBIG.
        return systemProblem(Failure, Path, Read.Error);
    }
    List.bytes = QByteArray::fromStdString(Whole.Bytes);
    List.exists = true;
    List.mode = Info.st_mode & 07777;
    return std::nullopt;
}

// systemList is the list that Thunar reads while the user has none: the first one in the system's
// configuration folders. The empty list when there is none that could be edited.
QByteArray systemList()
{
    QByteArray Folders = qgetenv("XDG_CONFIG_DIRS");
    if (Folders.isEmpty())
        Folders = "/etc/xdg";
    for (const QByteArray &Folder : Folders.split(':')) {
        if (!Folder.startsWith('/'))
            continue;
        SharedList List;
        if (readList(Folder + '/' + kThunarList, Problem::Kind::CannotWrite, List) || !List.exists)
            continue;
        return withoutThunarAction(List.bytes).wellFormed ? List.bytes : kEmptyThunarActions;
    }
    return kEmptyThunarActions;
}

// kListAttempts is how often a list that changes while it is edited is read anew.
constexpr int kListAttempts = 3;

// Thunar writes the list whenever the user edits an action in its dialog, so the list is read
// again just before it is replaced or deleted, and one that changed meanwhile is edited anew
// rather than overwritten; only the moment between that second read and the rename stays open.
// stillAsRead makes that second read: Same tells whether the list under Path is still List.
std::optional<Problem> stillAsRead(const QByteArray &Path, Problem::Kind Failure,
                                   const SharedList &List, bool &Same)
{
    SharedList Again;
    if (auto Failed = readList(Path, Failure, Again))
        return Failed;
    Same = Again.exists == List.exists && Again.path == List.path && Again.bytes == List.bytes;
    return std::nullopt;
}

// replaceList writes Text in place of List through the one atomic writer, with List's permissions.
std::optional<Problem> replaceList(const QByteArray &Path, Problem::Kind Failure,
                                   const SharedList &List, const QByteArray &Text)
{
    const FileResult Written = ReplaceFile(
        List.path.toStdString(), std::string_view(Text.constData(), size_t(Text.size())),
        List.exists ? std::optional<mode_t>(List.mode) : std::nullopt);
    if (!Written.Succeeded())
        return systemProblem(Failure, Path, Written.Error);
    return std::nullopt;
}

std::optional<Problem> foreignOf(const ThunarEdit &Edited, const QByteArray &Path)
{
    if (Edited.foreign)
        return Problem{Problem::Kind::ForeignAction, Path, 0};
    return std::nullopt;
}

} // namespace

// A list begun now says so in the program's action, with the count of the folders made for it,
// which is known only once they are made: the edit is made again with that count.
std::optional<IntegrationProblem> addToThunarList(const QByteArray &Path, const QByteArray &Action)
{
    const Problem::Kind Failure = Problem::Kind::CannotWrite;
    int Made = 0;
    for (int Attempt = 0; Attempt < kListAttempts; ++Attempt) {
        SharedList List;
        if (auto Failed = readList(Path, Failure, List))
            return Failed;
        const QByteArray Base = List.exists ? List.bytes : systemList();
        const auto Began = [&]() {
            return List.exists ? std::nullopt : std::optional<int>(Made);
        };
        ThunarEdit Edited = withThunarAction(Base, Action, Began());
        if (!Edited.wellFormed)
            return Problem{Problem::Kind::NotWellFormed, Path, 0};
        if (!Edited.text)
            return foreignOf(Edited, Path);
        if (!List.exists) {
            int Now = 0;
            if (auto Failed = makeFolders(Path.left(Path.lastIndexOf('/')), &Now))
                return Failed;
            Made = std::max(Made, Now);
            Edited = withThunarAction(Base, Action, Began());
        }
        bool Same = false;
        if (auto Failed = stillAsRead(Path, Failure, List, Same))
            return Failed;
        if (!Same)
            continue;
        if (auto Failed = replaceList(Path, Failure, List, *Edited.text))
            return Failed;
        return foreignOf(Edited, Path);
    }
    return systemProblem(Failure, Path, EBUSY);
}

// A list that the program began goes again, with the folders made for it, when what is left is
// what it began from: the system's list as it is now, or the empty list, as the program wrote it
// or as Thunar wrote it back (which it does at its first start with Debian's list). Anything
// else, the user's own actions or an action changed in Thunar's dialog, keeps it; so does a list
// that is now reached through a link, which the user made.
std::optional<IntegrationProblem> removeFromThunarList(const QByteArray &Path,
                                                       QList<QByteArray> &Made)
{
    const Problem::Kind Failure = Problem::Kind::CannotRemove;
    for (int Attempt = 0; Attempt < kListAttempts; ++Attempt) {
        SharedList List;
        if (auto Failed = readList(Path, Failure, List))
            return Failed;
        if (!List.exists)
            return std::nullopt;
        const ThunarEdit Edited = withoutThunarAction(List.bytes);
        if (!Edited.wellFormed)
            return Problem{Problem::Kind::NotWellFormed, Path, 0};
        if (!Edited.text)
            return foreignOf(Edited, Path);
        const QByteArray System = systemList();
        const bool Drop = Edited.began && List.path == Path &&
                          (sameThunarActions(*Edited.text, System) ||
                           sameThunarActions(*Edited.text, kEmptyThunarActions));
        bool Same = false;
        if (auto Failed = stillAsRead(Path, Failure, List, Same))
            return Failed;
        if (!Same)
            continue;
        if (!Drop) {
            if (auto Failed = replaceList(Path, Failure, List, *Edited.text))
                return Failed;
        } else if (::unlink(Path.constData()) == 0 || errno == ENOENT) {
            Made << foldersAbove(Path, *Edited.began);
        } else {
            return systemProblem(Failure, Path, errno);
        }
        return foreignOf(Edited, Path);
    }
    return systemProblem(Failure, Path, EBUSY);
}

} // namespace platform::internal
