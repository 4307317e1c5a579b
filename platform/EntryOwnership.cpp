#include "platform/internal/EntryOwnership.h"

#include "fileio/Descriptor.h"
#include "fileio/ReplaceFile.h"

#include <algorithm>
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
// Unreadable; Start, when given, gets the start of the program's file.
Holder holderOf(const QByteArray &Path, int &Error, QByteArray *Start = nullptr)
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
    const QByteArray Content = Regular ? readStart(File, Error) : QByteArray();
    if (Error != 0)
        return Holder::Unreadable;
    if (!Regular || !Content.split('\n').contains(kOwnerMarker))
        return Holder::Other;
    if (Start)
        *Start = Content;
    return Holder::Program;
}

// kMostFoldersMade bounds a record: no entry lies deeper below a folder that exists, so a larger
// count is not one that the program wrote.
constexpr int kMostFoldersMade = 64;

// recordIn returns the count of the record line in Start, the start of one of the program's
// entries; 0 when there is none.
int recordIn(const QByteArray &Start)
{
    for (const QByteArray &Line : Start.split('\n')) {
        if (!Line.startsWith(kFolderRecord))
            continue;
        const QByteArray Digits = Line.mid(kFolderRecord.size());
        bool Number = false;
        const int Count = Digits.toInt(&Number);
        const bool Plain = !Digits.isEmpty() && Digits[0] >= '1' && Digits[0] <= '9';
        return Number && Plain && Count <= kMostFoldersMade ? Count : 0;
    }
    return 0;
}

// withRecord returns Content with the record line of Count after its marker line, or Content as
// it is when Count is 0.
QByteArray withRecord(const QByteArray &Content, int Count)
{
    if (Count <= 0)
        return Content;
    const QByteArray Record = kFolderRecord + QByteArray::number(Count) + '\n';
    const qsizetype At = Content.startsWith(kOwnerMarker + '\n')
                             ? 0
                             : Content.indexOf('\n' + kOwnerMarker + '\n') + 1;
    Q_ASSERT(At >= 0 && (At > 0 || Content.startsWith(kOwnerMarker)));
    return QByteArray(Content).insert(At + kOwnerMarker.size() + 1, Record);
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

// Only the run of folders at the end of Folder that this call made counts: a folder that was there
// before, or that another program made meanwhile (EEXIST), starts the count anew below it.
std::optional<Problem> makeFolders(const QByteArray &Folder, int *Made)
{
    int Run = 0;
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
            Run = 0;
            continue;
        }
        if (errno != ENOENT)
            return systemProblem(Problem::Kind::CannotWrite, Path, errno);
        if (::mkdir(Name, 0700) == 0)
            ++Run;
        else if (errno == EEXIST)
            Run = 0;
        else
            return systemProblem(Problem::Kind::CannotWrite, Path, errno);
    }
    if (Made)
        *Made = Run;
    return std::nullopt;
}

QList<QByteArray> foldersAbove(const QByteArray &Path, int Count)
{
    QList<QByteArray> Folders;
    QByteArray Folder = Path.left(Path.lastIndexOf('/'));
    for (int I = 0; I < Count && !Folder.isEmpty(); ++I) {
        Folders << Folder;
        Folder.truncate(Folder.lastIndexOf('/'));
    }
    return Folders;
}

int foldersMadeFor(const QByteArray &Path)
{
    int Error = 0;
    QByteArray Start;
    return holderOf(Path, Error, &Start) == Holder::Program ? recordIn(Start) : 0;
}

// writeEntry replaces Path whole, so a failure never leaves half an entry behind. A directory in
// Path's place makes the rename fail instead of being written into.
std::optional<Problem> writeEntry(const QByteArray &Path, const QByteArray &Content, mode_t Mode,
                                  int Inherited)
{
    if (auto Refused = mayTouch(Path, Problem::Kind::CannotWrite))
        return Refused;
    const int Recorded = foldersMadeFor(Path);
    const qsizetype Slash = Path.lastIndexOf('/');
    const QByteArray Folder = Path.left(Slash);
    int Made = 0;
    if (auto Failed = makeFolders(Folder, &Made))
        return Failed;

    const QByteArray Written = withRecord(Content, std::max({Made, Recorded, Inherited}));
    const FileResult Result = ReplaceFile(
        Path.toStdString(), std::string_view(Written.constData(), size_t(Written.size())), Mode);
    if (Result.Succeeded())
        return std::nullopt;
    return systemProblem(Problem::Kind::CannotWrite, Path, Result.Error);
}

std::optional<Problem> removeEntry(const QByteArray &Path, QList<QByteArray> *Made)
{
    if (auto Refused = mayTouch(Path, Problem::Kind::CannotRemove))
        return Refused;
    const int Recorded = foldersMadeFor(Path);
    if (::unlink(Path.constData()) != 0 && errno != ENOENT && errno != ENOTDIR)
        return systemProblem(Problem::Kind::CannotRemove, Path, errno);
    if (Made)
        *Made << foldersAbove(Path, Recorded);
    return std::nullopt;
}

// A folder's path is longer than the path of any folder above it, so the longest go first. rmdir
// itself refuses a folder that is not empty, whatever came into it meanwhile.
QList<Problem> removeEmptyFolders(QList<QByteArray> Folders)
{
    std::sort(Folders.begin(), Folders.end(), [](const QByteArray &A, const QByteArray &B) {
        return A.size() != B.size() ? A.size() > B.size() : A < B;
    });
    Folders.erase(std::unique(Folders.begin(), Folders.end()), Folders.end());
    QList<Problem> Problems;
    for (const QByteArray &Folder : Folders) {
        if (::rmdir(Folder.constData()) == 0)
            continue;
        if (errno != ENOTEMPTY && errno != EEXIST && errno != ENOENT && errno != ENOTDIR)
            Problems << systemProblem(Problem::Kind::CannotRemove, Folder, errno);
    }
    return Problems;
}

} // namespace platform::internal
