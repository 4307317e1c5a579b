#include "platform/internal/ThunarList.h"

#include "fileio/Descriptor.h"
#include "fileio/ReplaceFile.h"
#include "platform/ThunarActions.h"
#include "platform/internal/EntryOwnership.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform::internal {
namespace {

// kLargestList bounds Thunar's list: hand-made actions take a few hundred bytes each, so a larger
// file is refused (EFBIG) rather than read whole.
constexpr qsizetype kLargestList = 4 * 1024 * 1024;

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
    // O_NONBLOCK: the name may have been given to a pipe since.
    const Descriptor File =
        Descriptor::Open(List.path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (!File.Valid() || ::fstat(File.Get(), &Info) != 0)
        return systemProblem(Failure, Path, errno);
    if (S_ISDIR(Info.st_mode))
        return systemProblem(Failure, Path, EISDIR);
    if (!S_ISREG(Info.st_mode))
        return Problem{Problem::Kind::NotWellFormed, Path, 0};
    if (Info.st_size > kLargestList)
        return systemProblem(Failure, Path, EFBIG);
    // One byte more than the bound, to see a file that grew since.
    List.bytes.resize(kLargestList + 1);
    qsizetype Filled = 0;
    for (ssize_t Got; Filled < List.bytes.size(); Filled += Got) {
        Got = File.Read(List.bytes.data() + Filled, size_t(List.bytes.size() - Filled));
        if (Got < 0)
            return systemProblem(Failure, Path, errno);
        if (Got == 0)
            break;
    }
    if (Filled > kLargestList)
        return systemProblem(Failure, Path, EFBIG);
    List.bytes.truncate(Filled);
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
