#include "platform/internal/ThunarList.h"

#include "fileio/FileAccess.h"
#include "fileio/ReplaceFile.h"
#include "fileio/WholeFile.h"
#include "platform/ThunarActions.h"
#include "platform/internal/EntryOwnership.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>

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

// editList makes Change, withThunarAction or withoutThunarAction, of the list under Path and
// writes the result through the one atomic writer. Thunar writes the list whenever the user edits
// an action in its dialog, so the list is read again just before it is replaced, and one that
// changed meanwhile is edited anew rather than overwritten; only the moment between that second
// read and the rename stays open.
template <typename Edit>
std::optional<Problem> editList(const QByteArray &Path, Problem::Kind Failure, Edit &&Change)
{
    const bool Adding = Failure == Problem::Kind::CannotWrite;
    for (int Attempt = 0; Attempt < kListAttempts; ++Attempt) {
        SharedList List;
        if (auto Failed = readList(Path, Failure, List))
            return Failed;
        if (!List.exists && !Adding)
            return std::nullopt;
        const ThunarEdit Edited = Change(List.exists ? List.bytes : systemList());
        if (!Edited.wellFormed)
            return Problem{Problem::Kind::NotWellFormed, Path, 0};
        std::optional<Problem> Foreign;
        if (Edited.foreign)
            Foreign = Problem{Problem::Kind::ForeignAction, Path, 0};
        if (!Edited.text)
            return Foreign;
        if (!List.exists) {
            if (auto Failed = makeFolders(Path.left(Path.lastIndexOf('/'))))
                return Failed;
        }

        SharedList Again;
        if (auto Failed = readList(Path, Failure, Again))
            return Failed;
        if (Again.exists != List.exists || Again.path != List.path || Again.bytes != List.bytes)
            continue;
        const FileResult Written =
            ReplaceFile(List.path.toStdString(),
                        std::string_view(Edited.text->constData(), size_t(Edited.text->size())),
                        List.exists ? std::optional<mode_t>(List.mode) : std::nullopt);
        if (!Written.Succeeded())
            return systemProblem(Failure, Path, Written.Error);
        return Foreign;
    }
    return systemProblem(Failure, Path, EBUSY);
}

} // namespace

std::optional<IntegrationProblem> addToThunarList(const QByteArray &Path, const QByteArray &Action)
{
    return editList(Path, Problem::Kind::CannotWrite,
                    [&](const QByteArray &List) { return withThunarAction(List, Action); });
}

std::optional<IntegrationProblem> removeFromThunarList(const QByteArray &Path)
{
    return editList(Path, Problem::Kind::CannotRemove, withoutThunarAction);
}

} // namespace platform::internal
