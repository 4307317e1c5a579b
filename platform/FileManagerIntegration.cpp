#include "FileManagerIntegration.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

const QString kServiceMenu = QStringLiteral("kio/servicemenus/kvsha1.desktop");
const QString kScriptFolder = QStringLiteral("nautilus/scripts");
const QString kNemoAction = QStringLiteral("nemo/actions/kvsha1.nemo_action");

const QString kOwnerComment =
    QStringLiteral("# KV-SHA1's context-menu entry: its remove-integration command deletes this "
                   "file.");

using Problem = IntegrationProblem;

Problem systemProblem(Problem::Kind Kind, const QString &Path, int Error)
{
    return {Kind, Path, QString::fromLocal8Bit(std::strerror(Error))};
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

QString scriptName(const QString &VerbText)
{
    return plainMenuText(VerbText);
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

QString shellArgument(const QString &Argument)
{
    QString Quoted = Argument;
    Quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + Quoted + u'\'';
}

// A relative path would be looked up from whatever folder the file manager runs in. Control
// characters are refused because desktop entries may not hold them, escaped or not, and readers
// differ on what a line break inside a quoted Exec argument means.
bool canCarry(const QString &ExecutablePath)
{
    if (!ExecutablePath.startsWith(u'/'))
        return false;
    for (const QChar C : ExecutablePath) {
        if (C.unicode() < 0x20 || C.unicode() == 0x7f)
            return false;
    }
    return true;
}

// fileText joins Lines, each ended by a line break, in UTF-8.
QByteArray fileText(const QStringList &Lines)
{
    return (Lines.join(u'\n') + u'\n').toUtf8();
}

QByteArray serviceMenu(const QString &VerbText, const QString &ExecutablePath)
{
    // KDE shows Name with "&" as its access-key mark, like the verb text itself.
    return fileText({
        kOwnerComment,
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

QByteArray nautilusScript(const QString &ExecutablePath)
{
    // GNOME Files runs scripts in the folder it shows and passes the chosen files by their names
    // relative to it; the program is given the full path, as from any other file manager.
    const QString Program = shellArgument(ExecutablePath);
    return fileText({
        QStringLiteral("#!/bin/sh"),
        kOwnerComment,
        QStringLiteral("case $1 in"),
        QStringLiteral("'') exec ") + Program + QStringLiteral(" ;;"),
        QStringLiteral("/*) exec ") + Program + QStringLiteral(" \"$1\" ;;"),
        QStringLiteral("*) exec ") + Program + QStringLiteral(" \"$PWD/$1\" ;;"),
        QStringLiteral("esac"),
    });
}

QByteArray nemoAction(const QString &VerbText, const QString &ExecutablePath)
{
    // Nemo's menus are GTK's, with "_" as the access-key mark, and it expands its % tokens in Name
    // too. %F is the chosen file's path (%f would be its display name); Quote=double puts it in
    // double quotes with " and \ escaped, so blanks in file names survive Nemo's splitting.
    QString Name = gtkMenuText(VerbText);
    Name.replace(u'%', QStringLiteral("%%"));
    return fileText({
        kOwnerComment,
        QStringLiteral("[Nemo Action]"),
        QStringLiteral("Name=") + keyFileValue(Name),
        QStringLiteral("Exec=") +
            keyFileValue(execArgument(ExecutablePath) + QStringLiteral(" %F")),
        QStringLiteral("Selection=s"),
        QStringLiteral("Extensions=any;"),
        QStringLiteral("Quote=double"),
    });
}

// makeFolders creates the missing folders of Folder, each private to the user as the XDG base
// directory rules ask.
std::optional<Problem> makeFolders(const QString &Folder)
{
    const QStringList Parts = Folder.split(u'/', Qt::SkipEmptyParts);
    QString Path;
    for (const QString &Part : Parts) {
        Path += u'/' + Part;
        const QByteArray Name = QFile::encodeName(Path);
        struct stat Info {};
        if (::stat(Name.constData(), &Info) == 0) {
            if (!S_ISDIR(Info.st_mode))
                return systemProblem(Problem::Kind::CannotWrite, Path, ENOTDIR);
            continue;
        }
        if (errno != ENOENT)
            return systemProblem(Problem::Kind::CannotWrite, Path, errno);
        if (::mkdir(Name.constData(), 0700) != 0 && errno != EEXIST)
            return systemProblem(Problem::Kind::CannotWrite, Path, errno);
    }
    return std::nullopt;
}

bool writeAll(int Fd, const QByteArray &Content)
{
    const char *Data = Content.constData();
    qsizetype Left = Content.size();
    while (Left > 0) {
        const ssize_t Written = ::write(Fd, Data, size_t(Left));
        if (Written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        Data += Written;
        Left -= Written;
    }
    return true;
}

// writeEntry replaces Path whole: the content goes to a hidden temporary file beside it, which is
// flushed and then renamed over Path, so a failure never leaves half an entry behind. A directory
// in Path's place makes the rename fail instead of being written into.
std::optional<Problem> writeEntry(const QString &Path, const QByteArray &Content, mode_t Mode)
{
    const qsizetype Slash = Path.lastIndexOf(u'/');
    const QString Folder = Path.left(Slash);
    if (auto Failed = makeFolders(Folder))
        return Failed;

    QByteArray Temporary = QFile::encodeName(Folder + QStringLiteral("/.") + Path.mid(Slash + 1) +
                                             QStringLiteral(".XXXXXX"));
    const int Fd = ::mkostemp(Temporary.data(), O_CLOEXEC);
    if (Fd < 0)
        return systemProblem(Problem::Kind::CannotWrite, Path, errno);

    bool Written = writeAll(Fd, Content) && ::fchmod(Fd, Mode) == 0 && ::fsync(Fd) == 0;
    int Error = errno;
    if (::close(Fd) != 0 && Written) {
        Written = false;
        Error = errno;
    }
    if (Written && ::rename(Temporary.constData(), QFile::encodeName(Path).constData()) == 0)
        return std::nullopt;
    if (Written)
        Error = errno;
    ::unlink(Temporary.constData());
    return systemProblem(Problem::Kind::CannotWrite, Path, Error);
}

// removeEntry deletes Path unless nothing is there; a directory in its place is not ours.
std::optional<Problem> removeEntry(const QString &Path)
{
    if (::unlink(QFile::encodeName(Path).constData()) == 0 || errno == ENOENT || errno == ENOTDIR)
        return std::nullopt;
    return systemProblem(Problem::Kind::CannotRemove, Path, errno);
}

} // namespace

QString userDataFolder()
{
    const QString Configured = qEnvironmentVariable("XDG_DATA_HOME");
    if (Configured.startsWith(u'/'))
        return QDir::cleanPath(Configured);
    QString Home = qEnvironmentVariable("HOME");
    if (!Home.startsWith(u'/')) {
        const passwd *User = ::getpwuid(::getuid());
        Home = User && User->pw_dir ? QFile::decodeName(User->pw_dir) : QStringLiteral("/");
    }
    return QDir::cleanPath(Home + QStringLiteral("/.local/share"));
}

QStringList fileManagerEntryPaths()
{
    const QString Data = userDataFolder() + u'/';
    QStringList Paths{Data + kServiceMenu};
    for (const QString &Verb : kIntegrationVerbTexts)
        Paths << Data + kScriptFolder + u'/' + scriptName(Verb);
    Paths << Data + kNemoAction;
    return Paths;
}

QList<IntegrationProblem> addFileManagerIntegration(const QString &VerbText,
                                                    const QString &ExecutablePath)
{
    Q_ASSERT(kIntegrationVerbTexts.contains(VerbText));
    if (!canCarry(ExecutablePath))
        return {{Problem::Kind::UnsafeExecutablePath, ExecutablePath, {}}};

    const QString Data = userDataFolder() + u'/';
    QList<Problem> Problems;
    auto Note = [&Problems](std::optional<Problem> Failed) {
        if (Failed)
            Problems << *Failed;
    };
    Note(writeEntry(Data + kServiceMenu, serviceMenu(VerbText, ExecutablePath), 0755));
    Note(writeEntry(Data + kScriptFolder + u'/' + scriptName(VerbText),
                    nautilusScript(ExecutablePath), 0755));
    for (const QString &Other : kIntegrationVerbTexts) {
        if (scriptName(Other) != scriptName(VerbText))
            Note(removeEntry(Data + kScriptFolder + u'/' + scriptName(Other)));
    }
    Note(writeEntry(Data + kNemoAction, nemoAction(VerbText, ExecutablePath), 0644));
    return Problems;
}

QList<IntegrationProblem> removeFileManagerIntegration()
{
    QList<Problem> Problems;
    for (const QString &Path : fileManagerEntryPaths()) {
        if (auto Failed = removeEntry(Path))
            Problems << *Failed;
    }
    return Problems;
}

} // namespace platform
