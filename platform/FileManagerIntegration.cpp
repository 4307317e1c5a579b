#include "platform/FileManagerIntegration.h"

#include "fileio/Descriptor.h"
#include "fileio/ReplaceFile.h"
#include "platform/ThunarActions.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// In the user's data folder.
const QByteArray kServiceMenu = QByteArrayLiteral("kio/servicemenus/kvsha1.desktop");
const QByteArray kScriptFolder = QByteArrayLiteral("nautilus/scripts");
const QByteArray kNemoAction = QByteArrayLiteral("nemo/actions/kvsha1.nemo_action");
const QByteArray kFileManagerAction = QByteArrayLiteral("file-manager/actions/kvsha1.desktop");
// In the user's configuration folder, and Thunar's list in the system's too.
const QByteArray kThunarList = QByteArrayLiteral("Thunar/uca.xml");
const QByteArray kCajaScriptFolder = QByteArrayLiteral("caja/scripts");

// kOwnerMarker is the line by which the program knows its own entry files; every version has
// written it, so entries from older versions are recognised too. It is a comment in every format
// that it goes into.
const QByteArray kOwnerMarker = QByteArrayLiteral(
    "# KV-SHA1's context-menu entry: its remove-integration command deletes this file.");

// kLargestEntry bounds what is read to look for the marker: the program's entries are far smaller,
// so a larger file is someone else's whatever it holds further on.
constexpr qsizetype kLargestEntry = 64 * 1024;

// kLargestList bounds Thunar's list: hand-made actions take a few hundred bytes each, so a larger
// file is refused (EFBIG) rather than read whole.
constexpr qsizetype kLargestList = 4 * 1024 * 1024;

using Problem = IntegrationProblem;

Problem systemProblem(Problem::Kind Kind, const QByteArray &Path, int Error)
{
    return {Kind, Path, Error};
}

// plainMenuText drops the access-key mark: "&&" is a literal "&", "&x" marks x.
QString plainMenuText(const QString &Text)
{
    QString Result;
    for (qsizetype I = 0; I < Text.size(); ++I) {
        if (Text[I] == u'&' && I + 1 < Text.size())
            ++I;
        Result += Text[I];
    }
    return Result;
}

// gtkMenuText turns the access-key mark into GTK's: "_" before the key, "__" for a literal "_".
QString gtkMenuText(const QString &Text)
{
    QString Result;
    for (qsizetype I = 0; I < Text.size(); ++I) {
        if (Text[I] == u'&' && I + 1 < Text.size()) {
            ++I;
            if (Text[I] == u'&') {
                Result += u'&';
                continue;
            }
            Result += u'_';
        }
        Result += Text[I] == u'_' ? QStringLiteral("__") : QString(Text[I]);
    }
    return Result;
}

// The script's name is the verb text, which the program holds as text: its file name is UTF-8.
QByteArray scriptName(const QString &VerbText)
{
    return plainMenuText(VerbText).toUtf8();
}

// description is the tooltip of the entries that have one, in the language of VerbText.
QString description(const QString &VerbText)
{
    return VerbText == kSwedishVerbText
               ? QStringLiteral("Beräkna och kontrollera filens SHA-1-kontrollsumma")
               : QStringLiteral("Compute and check the file's SHA-1 checksum");
}

// utf8Text returns Bytes as text when they are valid UTF-8 and come back unchanged from the text,
// so that the text names exactly the same file.
std::optional<QString> utf8Text(const QByteArray &Bytes)
{
    const QString Text = QString::fromUtf8(Bytes);
    if (Text.toUtf8() != Bytes)
        return std::nullopt;
    return Text;
}

// keyFileValue escapes a string value of a desktop entry or a GLib key file. The readers undo
// this before anything else looks at the value, Exec's own quoting included.
QString keyFileValue(const QString &Value)
{
    QString Result;
    for (qsizetype I = 0; I < Value.size(); ++I) {
        const QChar C = Value[I];
        if (C == u'\\')
            Result += QStringLiteral("\\\\");
        else if (C == u'\n')
            Result += QStringLiteral("\\n");
        else if (C == u'\t')
            Result += QStringLiteral("\\t");
        else if (C == u'\r')
            Result += QStringLiteral("\\r");
        else if (C == u' ' && I == 0)
            Result += QStringLiteral("\\s"); // a leading blank would be trimmed
        else
            Result += C;
    }
    return Result;
}

// execArgument quotes one argument of an Exec command line: inside double quotes, a backslash
// goes before ", `, $ and \, and % is doubled so that no field code can come out of the path.
// KIO (KDE) and Nemo both turn %% back into % after their quote-aware pass and then split the line
// as GLib's and KDE's shell-like parsers do, so one quoting serves both.
QString execArgument(const QString &Argument)
{
    QString Result = QStringLiteral("\"");
    for (const QChar C : Argument) {
        if (C == u'"' || C == u'`' || C == u'$' || C == u'\\')
            Result += u'\\';
        else if (C == u'%')
            Result += u'%';
        Result += C;
    }
    return Result + u'"';
}

// shellArgument quotes bytes for /bin/sh: inside single quotes every byte stands for itself, so
// only the quote itself needs care.
QByteArray shellArgument(const QByteArray &Argument)
{
    QByteArray Quoted = Argument;
    Quoted.replace('\'', "'\\''");
    return '\'' + Quoted + '\'';
}

// A relative path would be looked up from whatever folder the file manager runs in. Control
// characters are refused because desktop entries may not hold them, escaped or not, and readers
// differ on what a line break inside a quoted Exec argument means.
bool canCarry(const QByteArray &ExecutablePath)
{
    if (!ExecutablePath.startsWith('/'))
        return false;
    for (const char C : ExecutablePath) {
        if (uchar(C) < 0x20 || uchar(C) == 0x7f)
            return false;
    }
    return true;
}

// fileText joins Lines, each ended by a line break, in UTF-8.
QByteArray fileText(const QStringList &Lines)
{
    return (Lines.join(u'\n') + u'\n').toUtf8();
}

QString ownerComment()
{
    return QString::fromLatin1(kOwnerMarker);
}

QByteArray serviceMenu(const QString &VerbText, const QString &ExecutablePath)
{
    // KDE shows Name with "&" as its access-key mark, like the verb text itself.
    return fileText({
        ownerComment(),
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Service"),
        QStringLiteral("MimeType=all/allfiles;"),
        QStringLiteral("Actions=SHA1;"),
        QString(),
        QStringLiteral("[Desktop Action SHA1]"),
        QStringLiteral("Name=") + keyFileValue(VerbText),
        QStringLiteral("Exec=") +
            keyFileValue(execArgument(ExecutablePath) + QStringLiteral(" %f")),
    });
}

QByteArray nautilusScript(const QByteArray &ExecutablePath)
{
    // GNOME Files runs scripts in the folder it shows and passes the chosen files by their names
    // relative to it; the program is given the full path, as from any other file manager. The
    // shell reads bytes, so the path goes in as the kernel knows it, UTF-8 or not.
    const QByteArray Program = shellArgument(ExecutablePath);
    const QList<QByteArray> Lines{
        "#!/bin/sh",
        kOwnerMarker,
        "case $1 in",
        "'') exec " + Program + " ;;",
        "/*) exec " + Program + " \"$1\" ;;",
        "*) exec " + Program + " \"$PWD/$1\" ;;",
        "esac",
    };
    return Lines.join('\n') + '\n';
}

QByteArray nemoAction(const QString &VerbText, const QString &ExecutablePath)
{
    // Nemo's menus are GTK's, with "_" as the access-key mark, and it expands its % tokens in Name
    // too. %F is the chosen file's path (%f would be its display name); Quote=double puts it in
    // double quotes with " and \ escaped, so blanks in file names survive Nemo's splitting.
    QString Name = gtkMenuText(VerbText);
    Name.replace(u'%', QStringLiteral("%%"));
    return fileText({
        ownerComment(),
        QStringLiteral("[Nemo Action]"),
        QStringLiteral("Name=") + keyFileValue(Name),
        QStringLiteral("Exec=") +
            keyFileValue(execArgument(ExecutablePath) + QStringLiteral(" %F")),
        QStringLiteral("Selection=s"),
        QStringLiteral("Extensions=any;"),
        QStringLiteral("Quote=double"),
    });
}

QByteArray fileManagerAction(const QString &VerbText, const QString &ExecutablePath)
{
    // PCManFM-Qt puts the value of each % code, quoted for the shell, in place of the code, %%
    // becoming %, and then splits the line as GLib's shell-like parser does: the quoting of the
    // desktop entries serves here too. It expands the codes in Name and Tooltip as well. Name
    // carries no access key: a Qt reader would take "&" for the mark, and a GTK reader show it.
    QString Name = plainMenuText(VerbText);
    Name.replace(u'%', QStringLiteral("%%"));
    QString Tooltip = description(VerbText);
    Tooltip.replace(u'%', QStringLiteral("%%"));
    return fileText({
        ownerComment(),
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Action"),
        QStringLiteral("Name=") + keyFileValue(Name),
        QStringLiteral("Tooltip=") + keyFileValue(Tooltip),
        QStringLiteral("Icon=kvsha1"),
        QStringLiteral("Profiles=file;"),
        QString(),
        QStringLiteral("[X-Action-Profile file]"),
        QStringLiteral("Exec=") +
            keyFileValue(execArgument(ExecutablePath) + QStringLiteral(" %f")),
        QStringLiteral("MimeTypes=all/allfiles;"),
        // "=1": exactly one chosen file. With several, the program would be started once for each.
        QStringLiteral("SelectionCount==1"),
    });
}

// thunarCommand is the shell command of the Thunar action. Thunar expands every % code of the
// command, inside quotes or not, so a % of the program's path is doubled.
QString thunarCommand(const QString &ExecutablePath)
{
    QString Program = QString::fromUtf8(shellArgument(ExecutablePath.toUtf8()));
    Program.replace(u'%', QStringLiteral("%%"));
    return Program + QStringLiteral(" %f");
}

// makeFolders creates the missing folders of Folder, each private to the user as the XDG base
// directory rules ask.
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

// removeEntry deletes Path when it is the program's; nothing there is no problem.
std::optional<Problem> removeEntry(const QByteArray &Path)
{
    if (auto Refused = mayTouch(Path, Problem::Kind::CannotRemove))
        return Refused;
    if (::unlink(Path.constData()) == 0 || errno == ENOENT || errno == ENOTDIR)
        return std::nullopt;
    return systemProblem(Problem::Kind::CannotRemove, Path, errno);
}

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

// addThunarAction puts the action that starts ExecutablePath, offered as VerbText, into the list.
std::optional<Problem> addThunarAction(const QByteArray &Path, const QString &VerbText,
                                       const QString &ExecutablePath)
{
    const std::optional<QByteArray> Action =
        thunarAction(gtkMenuText(VerbText), description(VerbText), thunarCommand(ExecutablePath));
    if (!Action)
        return Problem{Problem::Kind::CannotCarryPath, Path, 0};
    return editList(Path, Problem::Kind::CannotWrite,
                    [&](const QByteArray &List) { return withThunarAction(List, *Action); });
}

// userFolder returns the folder that the environment variable Variable names when it is set to an
// absolute path, else Fallback below the home folder. Path components are dropped only where that
// cannot change the folder named: empty ones and ".". A ".." stays for the kernel to resolve,
// since a symbolic link before it decides where it leads.
QByteArray userFolder(const char *Variable, const QByteArray &Fallback)
{
    auto Clean = [](const QByteArray &Path) {
        QList<QByteArray> Kept;
        for (const QByteArray &Part : Path.split('/')) {
            if (!Part.isEmpty() && Part != ".")
                Kept << Part;
        }
        return '/' + Kept.join('/');
    };
    const QByteArray Configured = qgetenv(Variable);
    if (Configured.startsWith('/'))
        return Clean(Configured);
    QByteArray Home = qgetenv("HOME");
    if (!Home.startsWith('/')) {
        const passwd *User = ::getpwuid(::getuid());
        Home = User && User->pw_dir ? QByteArray(User->pw_dir) : QByteArray("/");
    }
    return Clean(Home + '/' + Fallback);
}

// EntryFiles are the files of one file manager's entry that the program may own.
struct EntryFiles {
    FileManager manager;
    QList<QByteArray> paths;
};

// entryFiles lists them in the order of the entries, the scripts of both verb texts included.
// Thunar's entry is an action in a list that is never the program's, so it has none.
QList<EntryFiles> entryFiles()
{
    const QByteArray Data = userDataFolder() + '/';
    const QByteArray Config = userConfigFolder() + '/';
    auto Scripts = [](const QByteArray &Folder) {
        QList<QByteArray> Paths;
        for (const QString &Verb : kIntegrationVerbTexts)
            Paths << Folder + '/' + scriptName(Verb);
        return Paths;
    };
    return {
        {FileManager::Dolphin, {Data + kServiceMenu}},
        {FileManager::GnomeFiles, Scripts(Data + kScriptFolder)},
        {FileManager::Nemo, {Data + kNemoAction}},
        {FileManager::Thunar, {}},
        {FileManager::Caja, Scripts(Config + kCajaScriptFolder)},
        {FileManager::PcManFmQt, {Data + kFileManagerAction}},
    };
}

} // namespace

QByteArray userDataFolder()
{
    return userFolder("XDG_DATA_HOME", ".local/share");
}

QByteArray userConfigFolder()
{
    return userFolder("XDG_CONFIG_HOME", ".config");
}

QList<QByteArray> fileManagerEntryPaths()
{
    QList<QByteArray> Paths;
    for (const EntryFiles &Entry : entryFiles())
        Paths << Entry.paths;
    return Paths;
}

IntegrationOutcome addFileManagerIntegration(const QString &VerbText,
                                             const QByteArray &ExecutablePath)
{
    Q_ASSERT(kIntegrationVerbTexts.contains(VerbText));
    if (!canCarry(ExecutablePath))
        return {{}, {{Problem::Kind::UnsafeExecutablePath, ExecutablePath, {}}}};

    const QByteArray Data = userDataFolder() + '/';
    const QByteArray Config = userConfigFolder() + '/';
    // Desktop entries, actions and Thunar's list are UTF-8 text; the scripts are bytes.
    const std::optional<QString> Program = utf8Text(ExecutablePath);
    IntegrationOutcome Outcome;
    auto Reach = [&Outcome](FileManager Manager, std::optional<Problem> Failed) {
        if (Failed)
            Outcome.problems << *Failed;
        else
            Outcome.reached << Manager;
    };
    // TextEntry writes the entry under Path that Write makes of the program's path as text.
    auto TextEntry = [&Program](const QByteArray &Path, auto Write) -> std::optional<Problem> {
        if (!Program)
            return Problem{Problem::Kind::CannotCarryPath, Path, 0};
        return Write(Path, *Program);
    };
    // Scripts writes the script of VerbText into Folder and deletes the other verb text's, which
    // does not decide whether the file manager is reached.
    auto Scripts = [&](FileManager Manager, const QByteArray &Folder) {
        Reach(Manager, writeEntry(Folder + '/' + scriptName(VerbText),
                                  nautilusScript(ExecutablePath), 0755));
        for (const QString &Other : kIntegrationVerbTexts) {
            if (scriptName(Other) == scriptName(VerbText))
                continue;
            if (auto Failed = removeEntry(Folder + '/' + scriptName(Other)))
                Outcome.problems << *Failed;
        }
    };

    Reach(FileManager::Dolphin,
          TextEntry(Data + kServiceMenu, [&](const QByteArray &Path, const QString &Text) {
              return writeEntry(Path, serviceMenu(VerbText, Text), 0755);
          }));
    Scripts(FileManager::GnomeFiles, Data + kScriptFolder);
    Reach(FileManager::Nemo,
          TextEntry(Data + kNemoAction, [&](const QByteArray &Path, const QString &Text) {
              return writeEntry(Path, nemoAction(VerbText, Text), 0644);
          }));
    Reach(FileManager::Thunar,
          TextEntry(Config + kThunarList, [&](const QByteArray &Path, const QString &Text) {
              return addThunarAction(Path, VerbText, Text);
          }));
    Scripts(FileManager::Caja, Config + kCajaScriptFolder);
    Reach(FileManager::PcManFmQt,
          TextEntry(Data + kFileManagerAction, [&](const QByteArray &Path, const QString &Text) {
              return writeEntry(Path, fileManagerAction(VerbText, Text), 0644);
          }));
    return Outcome;
}

IntegrationOutcome removeFileManagerIntegration()
{
    IntegrationOutcome Outcome;
    for (const EntryFiles &Entry : entryFiles()) {
        QList<std::optional<Problem>> Steps;
        for (const QByteArray &Path : Entry.paths)
            Steps << removeEntry(Path);
        if (Entry.manager == FileManager::Thunar)
            Steps << editList(userConfigFolder() + '/' + kThunarList, Problem::Kind::CannotRemove,
                              withoutThunarAction);
        // Someone else's file or action left in place does not keep a file manager from being
        // reached: none of the program's is left there. A list that could not be read may still
        // hold the program's action.
        bool Gone = true;
        for (const std::optional<Problem> &Step : Steps) {
            if (!Step)
                continue;
            Outcome.problems << *Step;
            Gone = Gone && !Step->isFailure() && Step->kind != Problem::Kind::NotWellFormed;
        }
        if (Gone)
            Outcome.reached << Entry.manager;
    }
    return Outcome;
}

} // namespace platform
