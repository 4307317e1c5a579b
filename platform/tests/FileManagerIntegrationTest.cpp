// The file-manager entries are checked the way each file manager reads and runs them: the
// desktop entry's Exec line by the freedesktop rules (string escapes, then quoting, then field
// codes), Nemo's by its token expansion followed by GLib's shell-like splitting, PCManFM-Qt's
// file-manager action by its code expansion followed by the same splitting, Thunar's action by
// reading its list as Thunar does, putting the quoted path in place of %f and handing the line to
// /bin/sh, and the GNOME Files and Caja scripts by running them. A recording program stands in for
// the executable and says which arguments it was given.

#include "platform/FileManagerIntegration.h"
#include "platform/ThunarActions.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using platform::FileManager;
using platform::IntegrationOutcome;
using platform::IntegrationProblem;
using Kind = IntegrationProblem::Kind;

extern char **environ;

namespace {

using KeyFile = QMap<QString, QMap<QString, QString>>;

// readKeyFile returns the raw (still escaped) values of a desktop entry or key file by group.
KeyFile readKeyFile(const QString &Path)
{
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return {};
    KeyFile Result;
    QString Group;
    for (const QString &Line : QString::fromUtf8(File.readAll()).split(u'\n')) {
        if (Line.isEmpty() || Line.startsWith(u'#'))
            continue;
        if (Line.startsWith(u'[') && Line.endsWith(u']'))
            Group = Line.mid(1, Line.size() - 2);
        else
            Result[Group][Line.section(u'=', 0, 0)] = Line.section(u'=', 1);
    }
    return Result;
}

QString unescapeValue(const QString &Raw, QString &Error)
{
    QString Result;
    for (qsizetype I = 0; I < Raw.size(); ++I) {
        if (Raw[I] != u'\\') {
            Result += Raw[I];
            continue;
        }
        if (++I == Raw.size()) {
            Error = "escape at the end of a value";
            return {};
        }
        switch (Raw[I].unicode()) {
        case 's':
            Result += u' ';
            break;
        case 'n':
            Result += u'\n';
            break;
        case 't':
            Result += u'\t';
            break;
        case 'r':
            Result += u'\r';
            break;
        case '\\':
            Result += u'\\';
            break;
        default:
            Error = QStringLiteral("invalid escape \\") + Raw[I];
            return {};
        }
    }
    return Result;
}

// desktopEntryArguments splits an unescaped Exec value by the freedesktop quoting rules, strictly
// (an unquoted reserved character or an unescaped one inside quotes is an error), and expands
// the field codes: %f alone is File, %% is %, and any other code is an error.
QStringList desktopEntryArguments(const QString &Exec, const QString &File, QString &Error)
{
    const QString Reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList Arguments;
    qsizetype I = 0;
    while (I < Exec.size()) {
        if (Exec[I] == u' ') {
            ++I;
            continue;
        }
        QString Word;
        bool Quoted = false;
        if (Exec[I] == u'"') {
            Quoted = true;
            for (++I;; ++I) {
                if (I == Exec.size()) {
                    Error = "unterminated quote";
                    return {};
                }
                QChar C = Exec[I];
                if (C == u'"') {
                    ++I;
                    break;
                }
                if (C == u'\\') {
                    if (++I == Exec.size() || !QStringLiteral("\"`$\\").contains(Exec[I])) {
                        Error = "backslash before an ordinary character inside quotes";
                        return {};
                    }
                    C = Exec[I];
                } else if (C == u'`' || C == u'$') {
                    Error = "unescaped ` or $ inside quotes";
                    return {};
                }
                Word += C;
            }
            if (I < Exec.size() && Exec[I] != u' ') {
                Error = "a quoted argument runs on";
                return {};
            }
        } else {
            for (; I < Exec.size() && Exec[I] != u' '; ++I) {
                if (Reserved.contains(Exec[I])) {
                    Error = QStringLiteral("unquoted reserved character ") + Exec[I];
                    return {};
                }
                Word += Exec[I];
            }
        }
        if (!Quoted && Word == u"%f") {
            Arguments << File;
            continue;
        }
        QString Expanded;
        for (qsizetype J = 0; J < Word.size(); ++J) {
            if (Word[J] == u'%') {
                if (J + 1 < Word.size() && Word[J + 1] == u'%') {
                    Expanded += u'%';
                    ++J;
                    continue;
                }
                Error = QStringLiteral("field code inside the argument ") + Word;
                return {};
            }
            Expanded += Word[J];
        }
        Arguments << Expanded;
    }
    return Arguments;
}

// nemoCommandLine does what Nemo does to an unescaped Exec value: %F becomes the chosen file in
// double quotes with " and \ escaped (Quote=double), %% a %, other tokens their own values
// (marked here so that a test sees them); a % that starts no token ends the expansion.
QString nemoCommandLine(const QString &Exec, const QString &File)
{
    QString Line = Exec;
    qsizetype From = 0;
    for (;;) {
        const qsizetype At = Line.indexOf(u'%', From);
        if (At < 0 || At + 1 == Line.size())
            break;
        const QChar Token = Line[At + 1];
        QString Insertion;
        if (Token == u'F') {
            QString Escaped = File;
            Escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
            Insertion = u'"' + Escaped + u'"';
        } else if (Token == u'%') {
            Insertion = QStringLiteral("%");
        } else if (QStringLiteral("UPRfpNDeX").contains(Token)) {
            Insertion = QStringLiteral("<token ") + Token + u'>';
        } else {
            break;
        }
        Line.replace(At, 2, Insertion);
        From = At + Insertion.size();
    }
    return Line;
}

// glibShellArguments splits a command line as GLib's g_shell_parse_argv does: blanks separate,
// single quotes take everything literally, double quotes let a backslash escape only " \ ` $ and
// a line break, an unquoted backslash escapes any character, and # starts a comment at the
// beginning of a word. Nothing is expanded. GLib splits bytes, so names need not be UTF-8.
QList<QByteArray> glibShellArguments(const QByteArray &Line, QString &Error)
{
    QList<QByteArray> Arguments;
    QByteArray Word;
    bool InWord = false;
    for (qsizetype I = 0; I < Line.size(); ++I) {
        const char C = Line[I];
        if (C == ' ' || C == '\t' || C == '\n') {
            if (InWord)
                Arguments << Word;
            Word.clear();
            InWord = false;
        } else if (C == '#' && !InWord) {
            while (I + 1 < Line.size() && Line[I + 1] != '\n')
                ++I;
        } else if (C == '\'') {
            InWord = true;
            const qsizetype Close = Line.indexOf('\'', I + 1);
            if (Close < 0) {
                Error = "unterminated single quote";
                return {};
            }
            Word += Line.mid(I + 1, Close - I - 1);
            I = Close;
        } else if (C == '"') {
            InWord = true;
            for (++I;; ++I) {
                if (I == Line.size()) {
                    Error = "unterminated double quote";
                    return {};
                }
                if (Line[I] == '"')
                    break;
                if (Line[I] == '\\' && I + 1 < Line.size() &&
                    QByteArrayView("\"\\`$\n").contains(Line[I + 1])) {
                    ++I;
                    if (Line[I] != '\n')
                        Word += Line[I];
                    continue;
                }
                Word += Line[I];
            }
        } else if (C == '\\' && I + 1 < Line.size()) {
            InWord = true;
            ++I;
            if (Line[I] != '\n')
                Word += Line[I];
        } else {
            InWord = true;
            Word += C;
        }
    }
    if (InWord)
        Arguments << Word;
    return Arguments;
}

// shellQuoted quotes bytes as GLib's g_shell_quote does, which is how Thunar and PCManFM-Qt put a
// path into a command line: in single quotes, each single quote written '\''.
QByteArray shellQuoted(const QByteArray &Bytes)
{
    QByteArray Quoted = Bytes;
    return '\'' + Quoted.replace("'", "'\\''") + '\'';
}

// expandedCodes puts File in place of %f (quoted for the shell), % in place of %%, a mark in place
// of each code in Marked (so that a test sees it), and drops any other code with its %: what
// Thunar and PCManFM-Qt both do to a command, each with its own codes.
QByteArray expandedCodes(const QByteArray &Command, const QByteArray &File, const char *Marked)
{
    QByteArray Line;
    for (qsizetype I = 0; I < Command.size(); ++I) {
        if (Command[I] != '%' || I + 1 == Command.size()) {
            Line += Command[I];
            continue;
        }
        const char Code = Command[++I];
        if (Code == 'f')
            Line += shellQuoted(File);
        else if (Code == '%')
            Line += '%';
        else if (std::strchr(Marked, Code) != nullptr)
            Line += QByteArray("<code ") + Code + '>';
    }
    return Line;
}

// ThunarAction is what Thunar takes from an <action> of its list.
struct ThunarAction {
    QString icon, name, id, command, description, patterns;
    QStringList types; // the names of the file-type elements
};

// readThunarActions reads a uca.xml as Thunar does: an <actions> root, <action> elements, and in
// them only the elements that Thunar knows, or Error says what is wrong.
QList<ThunarAction> readThunarActions(const QByteArray &List, QString &Error)
{
    const QStringList Types{"directories", "audio-files", "image-files",
                            "other-files", "text-files",  "video-files"};
    // GLib's parser passes the declaration by, which Thunar writes in an order that XML forbids.
    QByteArray Body = List.startsWith("\xEF\xBB\xBF") ? List.mid(3) : List;
    if (Body.startsWith("<?xml "))
        Body = Body.mid(Body.indexOf("?>") + 2);
    QXmlStreamReader Reader(Body);
    QList<ThunarAction> Actions;
    if (!Reader.readNextStartElement() || Reader.name() != u"actions") {
        Error = "no <actions> root";
        return {};
    }
    while (Reader.readNextStartElement()) {
        if (Reader.name() != u"action") {
            Error = "unknown element " + Reader.name().toString();
            return {};
        }
        ThunarAction Action;
        while (Reader.readNextStartElement()) {
            const QString Name = Reader.name().toString();
            QString *Field = Name == u"icon"          ? &Action.icon
                             : Name == u"name"        ? &Action.name
                             : Name == u"unique-id"   ? &Action.id
                             : Name == u"command"     ? &Action.command
                             : Name == u"description" ? &Action.description
                             : Name == u"patterns"    ? &Action.patterns
                                                      : nullptr;
            if (Field) {
                *Field = Reader.readElementText();
            } else if (Types.contains(Name) || Name == u"startup-notify" || Name == u"range") {
                Action.types << Name;
                Reader.skipCurrentElement();
            } else {
                Error = "unknown element " + Name;
                return {};
            }
        }
        Actions << Action;
    }
    if (Reader.hasError())
        Error = Reader.errorString();
    return Actions;
}

mode_t modeOf(const QString &Path)
{
    struct stat Info {};
    if (::lstat(QFile::encodeName(Path).constData(), &Info) != 0)
        return 0;
    return Info.st_mode & 07777;
}

// filesUnder lists every file below Root (hidden ones too), relative to Root, sorted.
QStringList filesUnder(const QString &Root)
{
    QStringList Files;
    QDirIterator It(Root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (It.hasNext())
        Files << QDir(Root).relativeFilePath(It.next());
    Files.sort();
    return Files;
}

bool writeFile(const QString &Path, const QByteArray &Content)
{
    QDir().mkpath(QFileInfo(Path).path());
    return WriteFile(Path, Content);
}

// bytes is the name that the kernel sees for a path written as text here.
QByteArray bytes(const QString &Path)
{
    return QFile::encodeName(Path);
}

// writeBytes creates the file Path, and its folder, under names that need not be UTF-8.
bool writeBytes(const QByteArray &Path, const QByteArray &Content, mode_t Mode = 0644)
{
    ::mkdir(Path.left(Path.lastIndexOf('/')).constData(), 0700);
    return WriteNamed(Path, Content, Mode);
}

// removeTree deletes Root and everything below it by their bytes: Qt cannot name, and so cannot
// delete, a file whose name is not UTF-8.
void removeTree(const QByteArray &Root)
{
    ::nftw(
        Root.constData(),
        [](const char *Path, const struct stat *, int, FTW *) { return ::remove(Path), 0; }, 16,
        FTW_DEPTH | FTW_PHYS);
}

bool existsAt(const QByteArray &Path)
{
    struct stat Info {};
    return ::lstat(Path.constData(), &Info) == 0;
}

// snapshot describes what is under Path closely enough to tell any change: its kind, its
// permissions, and its bytes or the target of a link.
QByteArray snapshot(const QByteArray &Path)
{
    struct stat Info {};
    if (::lstat(Path.constData(), &Info) != 0)
        return "<nothing>";
    QByteArray Result = QByteArray::number(uint(Info.st_mode), 8) + ' ';
    if (S_ISLNK(Info.st_mode)) {
        char Target[4096];
        const ssize_t Length = ::readlink(Path.constData(), Target, sizeof Target);
        return Result + QByteArray(Target, Length < 0 ? 0 : qsizetype(Length));
    }
    if (S_ISREG(Info.st_mode) && (Info.st_mode & S_IRUSR)) {
        QFile File(QFile::decodeName(Path));
        return Result + (File.open(QIODevice::ReadOnly) ? File.readAll() : "<unreadable>");
    }
    return Result;
}

// spawn runs Argv (bytes; its first is the program's path) in Folder, with Settings ("NAME=value")
// added to the environment, and waits for it: QProcess would pass its arguments through text,
// which cannot hold a name that is not UTF-8.
void spawn(const QList<QByteArray> &Argv, const QByteArray &Folder,
           const QList<QByteArray> &Settings = {})
{
    std::vector<char *> Arguments;
    for (const QByteArray &Argument : Argv)
        Arguments.push_back(const_cast<char *>(Argument.constData()));
    Arguments.push_back(nullptr);
    std::vector<char *> Environment;
    for (char **Each = environ; *Each != nullptr; ++Each)
        Environment.push_back(*Each);
    for (const QByteArray &Setting : Settings)
        Environment.push_back(const_cast<char *>(Setting.constData()));
    Environment.push_back(nullptr);
    const pid_t Child = ::fork();
    if (Child == 0) {
        if (::chdir(Folder.constData()) == 0)
            ::execve(Arguments[0], Arguments.data(), Environment.data());
        ::_exit(127);
    }
    int Status = 0;
    if (Child > 0)
        ::waitpid(Child, &Status, 0);
}

QString describe(const QList<IntegrationProblem> &Problems)
{
    QStringList Lines;
    for (const IntegrationProblem &P : Problems)
        Lines << QStringLiteral("kind %1: %2: %3")
                     .arg(int(P.kind))
                     .arg(QString::fromUtf8(P.path), QString::fromLocal8Bit(strerror(P.error)));
    return Lines.join(u'\n');
}

// The line by which the program knows its own entries, as every version has written it.
const QByteArray kMarker =
    "# KV-SHA1's context-menu entry: its remove-integration command deletes this file.";

// ForeignSetup puts something that is not the program's under an entry's name.
using ForeignSetup = bool (*)(const QByteArray &Path);

// The stand-in for the program: it writes its arguments, each ended by a NUL byte, to the file
// named by KVSHA1_TEST_RECORD, and renames it into place only when complete.
// It records the number of chosen files that a script tells it ("chosen=N") before them.
const QByteArray kRecorder = "#!/bin/sh\n"
                             "{ [ -z \"${KVSHA1_CHOSEN_FILES+set}\" ] || "
                             "printf 'chosen=%s\\0' \"$KVSHA1_CHOSEN_FILES\"\n"
                             "for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > "
                             "\"$KVSHA1_TEST_RECORD.part\"\n"
                             "mv \"$KVSHA1_TEST_RECORD.part\" \"$KVSHA1_TEST_RECORD\"\n";

// Someone else's program that a path turned into text and back would name instead.
const QByteArray kDecoy = "#!/bin/sh\nprintf '<the decoy ran>\\0' > \"$KVSHA1_TEST_RECORD\"\n";

// writtenByThunar is a list as Thunar writes it back after the user edited an action in its
// dialog: every action anew, only the elements it knows, no comments.
QByteArray writtenByThunar(const QList<ThunarAction> &Actions)
{
    auto Escaped = [](const QString &Text) {
        return Text.toHtmlEscaped().toUtf8();
    };
    QByteArray List = "<?xml encoding=\"UTF-8\" version=\"1.0\"?>\n<actions>\n";
    for (const ThunarAction &Action : Actions) {
        List += "<action>\n";
        for (const auto &[Name, Value] :
             {std::pair{"icon", Action.icon}, std::pair{"name", Action.name},
              std::pair{"unique-id", Action.id}, std::pair{"command", Action.command},
              std::pair{"description", Action.description}, std::pair{"patterns", Action.patterns}})
            List += QByteArray("\t<") + Name + '>' + Escaped(Value) + "</" + Name + ">\n";
        for (const QString &Type : Action.types)
            List += "\t<" + Type.toUtf8() + "/>\n";
        List += "</action>\n";
    }
    return List + "</actions>\n";
}

// kUsersActions is a user's list as Thunar wrote it, with an action that copies the program's
// marker into a command of its own (its id is not the program's, so it is not the program's).
const QByteArray kUsersActions =
    "<?xml encoding=\"UTF-8\" version=\"1.0\"?>\n"
    "<actions>\n"
    "<action>\n"
    "\t<icon>utilities-terminal</icon>\n"
    "\t<name>Open Terminal Here</name>\n"
    "\t<unique-id>1521317528494802-1</unique-id>\n"
    "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
    "\t<description>Example for a custom action</description>\n"
    "\t<patterns>*</patterns>\n"
    "\t<startup-notify/>\n"
    "\t<directories/>\n"
    "</action>\n"
    "<action>\n"
    "\t<icon></icon>\n"
    "\t<name>Mine &amp; only mine</name>\n"
    "\t<unique-id>1671863021510925-2</unique-id>\n"
    "\t<command>my-sha1 %f # KV-SHA1&apos;s context-menu entry: its remove-integration command "
    "deletes this action.</command>\n"
    "\t<description></description>\n"
    "\t<patterns>*.iso</patterns>\n"
    "\t<other-files/>\n"
    "</action>\n"
    "</actions>\n";

// kDebianSystemList has the shape of Debian 12's /etc/xdg/Thunar/uca.xml: a document type
// declaration with an internal subset, two-blank indents, blank lines around the action, no
// <unique-id>, translations and no line break at the end.
const QByteArray kDebianSystemList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE actions [\n"
    "  <!ELEMENT actions (action)+>\n"
    "\n"
    "  <!ELEMENT action (icon|patterns|name|unique-id|command|description|directories)*>\n"
    "\n"
    "  <!ELEMENT name (#PCDATA)>\n"
    "  <!ATTLIST name xml:lang CDATA #IMPLIED>\n"
    "\n"
    "  <!ELEMENT startup-notify EMPTY>\n"
    "  <!ELEMENT directories EMPTY>\n"
    "]>\n"
    "<actions>\n"
    "\n"
    "  <action>\n"
    "    <icon>utilities-terminal</icon>\n"
    "    <patterns>*</patterns>\n"
    "    <range/>\n"
    "    <name>Open Terminal Here</name>\n"
    "    <name xml:lang=\"sv\">\xC3\x96ppna terminal h\xC3\xA4r</name>\n"
    "    <command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
    "    <description>Example for a custom action</description>\n"
    "    <startup-notify/>\n"
    "    <directories/>\n"
    "  </action>\n"
    "\n"
    "</actions>";

// kXubuntuSystemList has the shape of a list that Thunar wrote, as Xubuntu's (in a folder of its
// own before /etc/xdg in XDG_CONFIG_DIRS): Thunar's declaration, tabs, ids, no document type.
const QByteArray kXubuntuSystemList = "<?xml encoding=\"UTF-8\" version=\"1.0\"?>\n"
                                      "<actions>\n"
                                      "<action>\n"
                                      "\t<icon>utilities-terminal</icon>\n"
                                      "\t<name>Open Terminal Here</name>\n"
                                      "\t<unique-id>1290671223339013-1</unique-id>\n"
                                      "\t<command>exo-open --working-directory %f --launch "
                                      "TerminalEmulator</command>\n"
                                      "\t<description>Open a terminal here</description>\n"
                                      "\t<patterns>*</patterns>\n"
                                      "\t<startup-notify/>\n"
                                      "\t<directories/>\n"
                                      "</action>\n"
                                      "<action>\n"
                                      "\t<icon>edit-find</icon>\n"
                                      "\t<name>Search for Files</name>\n"
                                      "\t<unique-id>1290671223339014-2</unique-id>\n"
                                      "\t<command>catfish --path=%f</command>\n"
                                      "\t<description>Search this folder</description>\n"
                                      "\t<patterns>*</patterns>\n"
                                      "\t<startup-notify/>\n"
                                      "\t<directories/>\n"
                                      "</action>\n"
                                      "</actions>\n";

// kPlainSystemList is a hand-written list without a declaration of any kind.
const QByteArray kPlainSystemList = "<actions>\n"
                                    "  <action>\n"
                                    "    <name>Disk usage</name>\n"
                                    "    <command>du -sh %f</command>\n"
                                    "    <patterns>*</patterns>\n"
                                    "    <other-files/>\n"
                                    "  </action>\n"
                                    "</actions>\n";

// foldersUnder lists every folder below Root, relative to Root, sorted.
QStringList foldersUnder(const QString &Root)
{
    QStringList Folders;
    QDirIterator It(Root, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (It.hasNext())
        Folders << QDir(Root).relativeFilePath(It.next());
    Folders.sort();
    return Folders;
}

// withoutProgramsAction returns List without the program's element and the line break after it.
QByteArray withoutProgramsAction(const QByteArray &List)
{
    const qsizetype Start = List.indexOf("<action>\n\t<icon>kvsha1</icon>");
    const qsizetype End = List.indexOf("</action>", Start) + 9;
    if (Start < 0 || List.mid(End, 1) != "\n")
        return "<no action of the program's on a line of its own>";
    return List.left(Start) + List.mid(End + 1);
}

} // namespace

Q_DECLARE_METATYPE(ForeignSetup)

class FileManagerIntegrationTest : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> m_root;
    std::optional<EnvScope> m_dataHome, m_configHome, m_configFolders;
    QString m_record;

    QString data() const { return m_root->filePath("data"); }
    QString config() const { return m_root->filePath("config"); }
    // The system's configuration folder, empty unless a test puts something there.
    QString system() const { return m_root->filePath("system"); }
    QString serviceMenu() const { return data() + "/kio/servicemenus/kvsha1.desktop"; }
    QString script(const QString &Name) const { return data() + "/nautilus/scripts/" + Name; }
    QString nemoAction() const { return data() + "/nemo/actions/kvsha1.nemo_action"; }
    QString thunarList() const { return config() + "/Thunar/uca.xml"; }
    QString cajaScript(const QString &Name) const { return config() + "/caja/scripts/" + Name; }
    QString fileManagerAction() const { return data() + "/file-manager/actions/kvsha1.desktop"; }

    // recordedBytes runs Start, which starts a program, and returns the arguments that the
    // recorder received, or a note that it did not run within a few seconds.
    template <typename Launch> QList<QByteArray> recordedBytes(Launch &&Start)
    {
        QFile::remove(m_record);
        Start();
        if (!QTest::qWaitFor([&] { return QFile::exists(m_record); }, 10000))
            return {"<the recorder did not run>"};
        QList<QByteArray> Parts = ReadFile(m_record).split('\0');
        Parts.removeLast(); // after the last terminator
        return Parts;
    }
    template <typename Launch> QStringList recorded(Launch &&Start)
    {
        QStringList Arguments;
        for (const QByteArray &Part : recordedBytes(Start))
            Arguments << QString::fromUtf8(Part);
        return Arguments;
    }
    QList<QByteArray> spawned(const QList<QByteArray> &Argv, const QByteArray &Folder,
                              const QList<QByteArray> &Settings = {})
    {
        return recordedBytes([&] { spawn(Argv, Folder, Settings); });
    }

    // runThunarAction runs the program's action in Thunar's list as Thunar would for the file
    // Chosen: its codes expanded, the line handed to /bin/sh. Returns what the program received.
    QList<QByteArray> runThunarAction(const QByteArray &Chosen, const QByteArray &Folder)
    {
        for (const ThunarAction &Action : thunarActions()) {
            if (Action.id == platform::kThunarActionId)
                return spawned(
                    {"/bin/sh", "-c", expandedCodes(Action.command.toUtf8(), Chosen, "FuUdDnN")},
                    Folder);
        }
        return {"<no action of the program>"};
    }

    // runFileManagerAction runs the file-manager action as PCManFM-Qt would for Chosen: the
    // value's escapes undone, its codes expanded, the line split as GLib does and run directly.
    QList<QByteArray> runFileManagerAction(const QByteArray &Chosen, const QByteArray &Folder,
                                           const QByteArray &Program)
    {
        QString Error;
        const QString Exec =
            unescapeValue(readKeyFile(fileManagerAction())["X-Action-Profile file"]["Exec"], Error);
        const QList<QByteArray> Command =
            glibShellArguments(expandedCodes(Exec.toUtf8(), Chosen, "bBcdDFhmMnoOpsuUwWxX"), Error);
        if (!Error.isEmpty() || Command.isEmpty() || Command.first() != Program)
            return {"<a wrong command: " + Error.toUtf8() + ">"};
        return spawned(Command, Folder);
    }

    // thunarActions reads the user's list as Thunar does.
    QList<ThunarAction> thunarActions()
    {
        QString Error;
        const QList<ThunarAction> Actions = readThunarActions(ReadFile(thunarList()), Error);
        if (!Error.isEmpty())
            qWarning("%s: %s", qPrintable(thunarList()), qPrintable(Error));
        return Actions;
    }

    QStringList runDirectly(const QStringList &Command, const QString &Folder,
                            const QStringList &Environment = {})
    {
        return recorded([&] {
            QProcess Process;
            Process.setWorkingDirectory(Folder);
            QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
            for (const QString &Setting : Environment)
                Env.insert(Setting.section(u'=', 0, 0), Setting.section(u'=', 1));
            Process.setProcessEnvironment(Env);
            Process.start(Command.first(), Command.mid(1));
            Process.waitForFinished(10000);
        });
    }

private slots:
    void init()
    {
        m_root.emplace();
        QVERIFY(m_root->isValid());
        m_dataHome.emplace("XDG_DATA_HOME", QFile::encodeName(data()));
        m_configHome.emplace("XDG_CONFIG_HOME", QFile::encodeName(config()));
        m_configFolders.emplace("XDG_CONFIG_DIRS", QFile::encodeName(system()));
        m_record = m_root->filePath("record");
        qputenv("KVSHA1_TEST_RECORD", QFile::encodeName(m_record));
    }
    void cleanup()
    {
        // Give back the write permission that a test may have taken, so the folder can go.
        for (QDirIterator It(m_root->path(), QDir::Dirs | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             It.hasNext();)
            ::chmod(QFile::encodeName(It.next()).constData(), 0700);
        m_dataHome.reset();
        m_configHome.reset();
        m_configFolders.reset();
        removeTree(bytes(m_root->path()));
        m_root.reset();
        qunsetenv("KVSHA1_TEST_RECORD");
    }

    void addWritesEveryEntryInTheChosenLanguage()
    {
        // A stale, non-executable entry from an older version is replaced whole.
        QVERIFY(writeFile(serviceMenu(), kMarker + "\n[Desktop Entry]\nName=old\n"));
        QVERIFY(::chmod(QFile::encodeName(serviceMenu()).constData(), 0644) == 0);

        IntegrationOutcome Outcome =
            platform::addFileManagerIntegration("&SHA1!", "/opt/kv/bin/kvsha1");
        QVERIFY2(Outcome.problems.isEmpty(), qPrintable(describe(Outcome.problems)));
        const QList<FileManager> Every{FileManager::Dolphin, FileManager::GnomeFiles,
                                       FileManager::Nemo,    FileManager::Thunar,
                                       FileManager::Caja,    FileManager::PcManFmQt};
        QCOMPARE(Outcome.reached, Every);
        QCOMPARE(
            filesUnder(data()),
            (QStringList{"file-manager/actions/kvsha1.desktop", "kio/servicemenus/kvsha1.desktop",
                         "nautilus/scripts/SHA1!", "nemo/actions/kvsha1.nemo_action"}));
        QCOMPARE(filesUnder(config()), (QStringList{"Thunar/uca.xml", "caja/scripts/SHA1!"}));
        QCOMPARE(modeOf(serviceMenu()), mode_t(0755));
        QCOMPARE(modeOf(script("SHA1!")), mode_t(0755));
        QCOMPARE(modeOf(nemoAction()), mode_t(0644));
        QCOMPARE(modeOf(cajaScript("SHA1!")), mode_t(0755));
        QCOMPARE(modeOf(fileManagerAction()), mode_t(0644));
        // The same script but for where each file manager gives the chosen paths.
        QCOMPARE(ReadFile(cajaScript("SHA1!")),
                 ReadFile(script("SHA1!")).replace("NAUTILUS_SCRIPT_", "CAJA_SCRIPT_"));

        KeyFile Kde = readKeyFile(serviceMenu());
        QCOMPARE(Kde["Desktop Entry"]["Type"], "Service");
        QCOMPARE(Kde["Desktop Entry"]["MimeType"], "all/allfiles;");
        QCOMPARE(Kde["Desktop Entry"]["Actions"], "SHA1;");
        // For one chosen file only: KIO would start one program for each.
        QCOMPARE(Kde["Desktop Entry"]["X-KDE-MaxNumberOfUrls"], "1");
        QCOMPARE(Kde["Desktop Entry"].value("Name"), QString());
        // KIO would show an "&".
        QCOMPARE(Kde["Desktop Action SHA1"]["Name"], "SHA1!");
        QCOMPARE(Kde["Desktop Action SHA1"]["Icon"], "kvsha1");
        QCOMPARE(Kde["Desktop Action SHA1"]["Exec"], "\"/opt/kv/bin/kvsha1\" %f");
        KeyFile Nemo = readKeyFile(nemoAction());
        QCOMPARE(Nemo["Nemo Action"]["Name"], "_SHA1!");
        QCOMPARE(Nemo["Nemo Action"]["Icon-Name"], "kvsha1");
        QCOMPARE(Nemo["Nemo Action"]["Exec"], "\"/opt/kv/bin/kvsha1\" %F");
        QCOMPARE(Nemo["Nemo Action"]["Selection"], "s");
        // Every file but folders.
        QCOMPARE(Nemo["Nemo Action"]["Extensions"], "nodirs;");
        QCOMPARE(Nemo["Nemo Action"]["Quote"], "double");
        QVERIFY(ReadFile(script("SHA1!")).startsWith("#!/bin/sh\n"));
        QVERIFY(ReadFile(script("SHA1!")).contains("exec '/opt/kv/bin/kvsha1' \"$1\""));
        KeyFile Actions = readKeyFile(fileManagerAction());
        QCOMPARE(Actions["Desktop Entry"]["Type"], "Action");
        QCOMPARE(Actions["Desktop Entry"]["Name"], "SHA1!");
        QCOMPARE(Actions["Desktop Entry"]["Tooltip"],
                 u"Beräkna och kontrollera filens SHA-1-kontrollsumma"_qs);
        QCOMPARE(Actions["Desktop Entry"]["Profiles"], "file;");
        QCOMPARE(Actions["X-Action-Profile file"]["Exec"], "\"/opt/kv/bin/kvsha1\" %f");
        QCOMPARE(Actions["X-Action-Profile file"]["MimeTypes"], "all/allfiles;");
        QCOMPARE(Actions["X-Action-Profile file"]["SelectionCount"], "=1");
        // A new list of Thunar's holds the program's action alone, for files and not folders.
        QVERIFY(ReadFile(thunarList())
                    .startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n"));
        QList<ThunarAction> Thunar = thunarActions();
        QCOMPARE(Thunar.size(), 1);
        QCOMPARE(Thunar[0].name, "_SHA1!");
        QCOMPARE(Thunar[0].id, platform::kThunarActionId);
        QVERIFY2(Thunar[0].command.startsWith("'/opt/kv/bin/kvsha1' %f # "),
                 qPrintable(Thunar[0].command));
        QCOMPARE(Thunar[0].description, u"Beräkna och kontrollera filens SHA-1-kontrollsumma"_qs);
        QCOMPARE(Thunar[0].patterns, "*");
        QCOMPARE(Thunar[0].types, (QStringList{"audio-files", "image-files", "other-files",
                                               "text-files", "video-files"}));

        // Again in English, from a program that has moved: every entry follows, and the Swedish
        // scripts do not linger.
        Outcome = platform::addFileManagerIntegration("KV-&SHA1!", "/usr/local/bin/kvsha1");
        QVERIFY2(Outcome.problems.isEmpty(), qPrintable(describe(Outcome.problems)));
        QCOMPARE(Outcome.reached, Every);
        QCOMPARE(
            filesUnder(data()),
            (QStringList{"file-manager/actions/kvsha1.desktop", "kio/servicemenus/kvsha1.desktop",
                         "nautilus/scripts/KV-SHA1!", "nemo/actions/kvsha1.nemo_action"}));
        QCOMPARE(filesUnder(config()), (QStringList{"Thunar/uca.xml", "caja/scripts/KV-SHA1!"}));
        QCOMPARE(modeOf(script("KV-SHA1!")), mode_t(0755));
        QCOMPARE(modeOf(cajaScript("KV-SHA1!")), mode_t(0755));
        Actions = readKeyFile(fileManagerAction());
        QCOMPARE(Actions["Desktop Entry"]["Name"], "KV-SHA1!");
        QCOMPARE(Actions["Desktop Entry"]["Tooltip"],
                 "Compute and check the file's SHA-1 checksum");
        QCOMPARE(Actions["X-Action-Profile file"]["Exec"], "\"/usr/local/bin/kvsha1\" %f");
        Thunar = thunarActions();
        QCOMPARE(Thunar.size(), 1);
        QCOMPARE(Thunar[0].name, "KV-_SHA1!");
        QVERIFY(Thunar[0].command.startsWith("'/usr/local/bin/kvsha1' %f # "));
        QCOMPARE(Thunar[0].description, "Compute and check the file's SHA-1 checksum");
        Kde = readKeyFile(serviceMenu());
        QCOMPARE(Kde["Desktop Action SHA1"]["Name"], "KV-SHA1!");
        QCOMPARE(Kde["Desktop Action SHA1"]["Exec"], "\"/usr/local/bin/kvsha1\" %f");
        Nemo = readKeyFile(nemoAction());
        QCOMPARE(Nemo["Nemo Action"]["Name"], "KV-_SHA1!");
        QCOMPARE(Nemo["Nemo Action"]["Exec"], "\"/usr/local/bin/kvsha1\" %F");
        QVERIFY(ReadFile(script("KV-SHA1!")).contains("exec '/usr/local/bin/kvsha1' \"$1\""));
    }

    void entriesHandTheProgramExactlyTheChosenFile_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("blank") << "kv sha1";
        QTest::newRow("double quotes") << "say \"hi\"";
        QTest::newRow("single quotes") << "it's 'quoted'";
        QTest::newRow("dollar") << "$HOME ${HOME} $1 $";
        QTest::newRow("command substitution") << "$(touch pwned)";
        QTest::newRow("backticks") << "`touch pwned`";
        QTest::newRow("backslashes") << "back\\slash \\\" \\' \\$ \\\\ end\\";
        QTest::newRow("percent and field codes") << "100% %f %F %U %% %";
        QTest::newRow("shell operators") << "a;b & c | d <e> *?[x] #h ~t (p) {b}";
        QTest::newRow("leading dash and hash") << "-e #x";
        QTest::newRow("non-ASCII") << "Åäö ☃ \u00a0nbsp";
    }
    void entriesHandTheProgramExactlyTheChosenFile()
    {
        QFETCH(QString, folder);
        const QString Program = m_root->filePath(folder + "/kvsha1");
        QVERIFY(writeFile(Program, kRecorder));
        QVERIFY(::chmod(QFile::encodeName(Program).constData(), 0755) == 0);
        const QString ChosenFolder = m_root->filePath("chosen $dir");
        const QString Chosen = ChosenFolder + "/it's a \"file\" $x `y` \\z %f.txt";
        QVERIFY(writeFile(Chosen, "data"));

        const QList<IntegrationProblem> Problems =
            platform::addFileManagerIntegration("KV-&SHA1!", bytes(Program)).problems;
        QVERIFY2(Problems.isEmpty(), qPrintable(describe(Problems)));
        const QStringList Expected{Chosen};

        // KDE: the action's Exec line by the freedesktop rules, run without a shell.
        QString Error;
        const QString KdeExec =
            unescapeValue(readKeyFile(serviceMenu())["Desktop Action SHA1"]["Exec"], Error);
        const QStringList KdeCommand = desktopEntryArguments(KdeExec, Chosen, Error);
        QVERIFY2(Error.isEmpty(), qPrintable(Error));
        QCOMPARE(KdeCommand.first(), Program);
        QCOMPARE(runDirectly(KdeCommand, ChosenFolder), Expected);

        // Nemo: its tokens, then GLib's splitting.
        const QString NemoExec =
            unescapeValue(readKeyFile(nemoAction())["Nemo Action"]["Exec"], Error);
        QStringList NemoCommand;
        for (const QByteArray &Argument :
             glibShellArguments(nemoCommandLine(NemoExec, Chosen).toUtf8(), Error))
            NemoCommand << QString::fromUtf8(Argument);
        QVERIFY2(Error.isEmpty(), qPrintable(Error));
        QCOMPARE(NemoCommand.first(), Program);
        QCOMPARE(runDirectly(NemoCommand, ChosenFolder), Expected);

        const QList<QByteArray> ExpectedBytes{bytes(Chosen)};
        QCOMPARE(runThunarAction(bytes(Chosen), bytes(ChosenFolder)), ExpectedBytes);
        QCOMPARE(runFileManagerAction(bytes(Chosen), bytes(ChosenFolder), bytes(Program)),
                 ExpectedBytes);

        // GNOME Files and Caja run the script in the chosen file's folder, with the file's name
        // relative to it (its full path from a search view), and describe the selection in the
        // environment too.
        for (const auto &[Script, Variable] :
             {std::pair{script("KV-SHA1!"), QStringLiteral("NAUTILUS")},
              std::pair{cajaScript("KV-SHA1!"), QStringLiteral("CAJA")}}) {
            const QStringList Selection{Variable + "_SCRIPT_SELECTED_FILE_PATHS=" + Chosen + "\n"};
            QCOMPARE(runDirectly({Script, Chosen}, ChosenFolder, Selection), Expected);
            QCOMPARE(runDirectly({Script, QFileInfo(Chosen).fileName()}, ChosenFolder, Selection),
                     Expected);
            QCOMPARE(runDirectly({Script}, ChosenFolder), QStringList());
        }

        for (const QString &File : filesUnder(m_root->path()))
            QVERIFY2(QFileInfo(File).fileName() != u"pwned", "a path was run as a command");
    }

    // GNOME Files and Caja expand % codes in a script's arguments ("100%f %u.txt" arrives as
    // "100 .txt"), and give the chosen paths unchanged in a variable of their own, each followed by
    // a line break. The script takes the path from there when the variable holds one line per
    // argument, and else makes the argument whole. With several chosen it passes none of them and
    // tells the program how many there were, so that the window can say that it takes one.
    void scriptsTakeThePathFromTheFileManager_data()
    {
        QTest::addColumn<QString>("variable"); // "own", "other" (the other file manager's), ""
        QTest::addColumn<QString>("paths");    // the variable's value; {} stands for the folder
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected"); // what the program gets; {} as above
        const QString Codes = "100%f %u.txt";
        QTest::newRow("name with % codes") << "own"
                                           << "{}/" + Codes + "\n"
                                           << QStringList{"100 .txt"} << QStringList{"{}/" + Codes};
        QTest::newRow("two chosen") << "own"
                                    << "{}/" + Codes + "\n{}/b.txt\n"
                                    << QStringList{"100 .txt", "b.txt"} << QStringList{"chosen=2"};
        QTest::newRow("three chosen, from a remote folder")
            << ""
            << "" << QStringList{"a", "b", "c"} << QStringList{"chosen=3"};
        QTest::newRow("the other file manager's variable")
            << "other"
            << "{}/" + Codes + "\n"
            << QStringList{"plain.txt"} << QStringList{"{}/plain.txt"};
        QTest::newRow("no variable")
            << ""
            << "" << QStringList{"plain.txt"} << QStringList{"{}/plain.txt"};
        QTest::newRow("empty, as for a remote folder")
            << "own"
            << "" << QStringList{"plain.txt"} << QStringList{"{}/plain.txt"};
        // Two lines for one name: where the name ends cannot be told.
        QTest::newRow("name with a line break")
            << "own"
            << "{}/a\nb.txt\n"
            << QStringList{"a\nb.txt"} << QStringList{"{}/a\nb.txt"};
        QTest::newRow("no line break at the end")
            << "own"
            << "{}/" + Codes << QStringList{"100 .txt"} << QStringList{"{}/100 .txt"};
    }
    void scriptsTakeThePathFromTheFileManager()
    {
        QFETCH(QString, variable);
        QFETCH(QString, paths);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        const QString Program = m_root->filePath("kvsha1");
        QVERIFY(writeFile(Program, kRecorder));
        QVERIFY(::chmod(QFile::encodeName(Program).constData(), 0755) == 0);
        QVERIFY(platform::addFileManagerIntegration("&SHA1!", bytes(Program)).problems.isEmpty());
        const QString Folder = m_root->filePath("chosen");
        QVERIFY(QDir().mkpath(Folder));

        for (const auto &[Script, Own, Other] :
             {std::tuple{script("SHA1!"), "NAUTILUS", "CAJA"},
              std::tuple{cajaScript("SHA1!"), "CAJA", "NAUTILUS"}}) {
            QStringList Environment;
            if (!variable.isEmpty())
                Environment << QString(variable == u"own" ? Own : Other) +
                                   "_SCRIPT_SELECTED_FILE_PATHS=" +
                                   QString(paths).replace("{}", Folder);
            QCOMPARE(runDirectly(QStringList{Script} + arguments, Folder, Environment),
                     QStringList(expected).replaceInStrings("{}", Folder));
        }
    }

    // A chosen file whose name is not UTF-8 reaches the program under that very name from every
    // entry that passes names through a shell or GLib's splitting, which see bytes.
    void chosenNameThatIsNotUtf8()
    {
        const QByteArray Program = bytes(m_root->filePath("kvsha1"));
        QVERIFY(writeBytes(Program, kRecorder, 0755));
        const QByteArray Folder = bytes(m_root->path()) + "/caf\xe5 'x'";
        const QByteArray Name = "r\xe9sum\xe9 \"it's\" $x.txt";
        const QByteArray Chosen = Folder + '/' + Name;
        QVERIFY(writeBytes(Chosen, "data"));
        QVERIFY(QString::fromUtf8(Chosen).toUtf8() != Chosen);
        const QList<IntegrationProblem> Problems =
            platform::addFileManagerIntegration("&SHA1!", Program).problems;
        QVERIFY2(Problems.isEmpty(), qPrintable(describe(Problems)));

        const QList<QByteArray> Expected{Chosen};
        QCOMPARE(runThunarAction(Chosen, Folder), Expected);
        QCOMPARE(runFileManagerAction(Chosen, Folder, Program), Expected);
        for (const QString &Script : {script("SHA1!"), cajaScript("SHA1!")}) {
            QCOMPARE(spawned({bytes(Script), Chosen}, Folder), Expected);
            QCOMPARE(spawned({bytes(Script), Name}, Folder), Expected);
        }
    }

    // GLib's own launcher reads the Exec line of a desktop entry too: it must find the same
    // program. (GLib checks that the program exists before it undoes %%, so it is not asked about
    // paths with a %.)
    void glibLaunchesTheSameProgram()
    {
        const QString Gio = QStandardPaths::findExecutable("gio");
        if (Gio.isEmpty())
            QSKIP("gio (libglib2.0-bin) is not installed");
        const QString Program = m_root->filePath("a \"b\" 'c' $d `e` \\f\\ g;h/kvsha1");
        QVERIFY(writeFile(Program, kRecorder));
        QVERIFY(::chmod(QFile::encodeName(Program).constData(), 0755) == 0);
        const QString Chosen = m_root->filePath("chosen file.txt");
        QVERIFY(writeFile(Chosen, "data"));
        QVERIFY(platform::addFileManagerIntegration("&SHA1!", bytes(Program)).problems.isEmpty());

        const QString Launcher = m_root->filePath("launch.desktop");
        for (QString Exec : {readKeyFile(serviceMenu())["Desktop Action SHA1"]["Exec"],
                             readKeyFile(nemoAction())["Nemo Action"]["Exec"]}) {
            Exec.replace("%F", "%f");
            QVERIFY(writeFile(Launcher, "[Desktop Entry]\nType=Application\nName=launch\nExec=" +
                                            Exec.toUtf8() + "\n"));
            QCOMPARE(recorded([&] {
                         QProcess::execute(Gio, {"launch", Launcher, Chosen});
                     }),
                     QStringList{Chosen});
        }
    }

    void refusesPathsThatCannotBeCarried_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("line break") << "/opt/kv\n/bin/kvsha1";
        QTest::newRow("carriage return") << "/opt/kv\r/kvsha1";
        QTest::newRow("tab") << "/opt/kv\tsha1/kvsha1";
        QTest::newRow("other control character") << QStringLiteral("/opt/kv\x01/kvsha1");
        QTest::newRow("delete") << QStringLiteral("/opt/kv\x7f/kvsha1");
        QTest::newRow("relative") << "bin/kvsha1";
        QTest::newRow("bare name") << "kvsha1";
        QTest::newRow("empty") << "";
    }
    void refusesPathsThatCannotBeCarried()
    {
        QFETCH(QString, program);
        const IntegrationOutcome Outcome =
            platform::addFileManagerIntegration("&SHA1!", bytes(program));
        QCOMPARE(Outcome.problems.size(), 1);
        QCOMPARE(Outcome.problems[0].kind, Kind::UnsafeExecutablePath);
        QCOMPARE(Outcome.problems[0].path, bytes(program));
        QVERIFY(Outcome.reached.isEmpty());
        QVERIFY(!QFileInfo::exists(data()));
        QVERIFY(!QFileInfo::exists(config()));
    }

    void removeDeletesOurEntriesAndNothingElse()
    {
        QVERIFY(platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").problems.isEmpty());
        // The other language's scripts, as an older version could have left them.
        QVERIFY(writeFile(script("KV-SHA1!"), "#!/bin/sh\n" + kMarker + "\n"));
        QVERIFY(writeFile(cajaScript("KV-SHA1!"), "#!/bin/sh\n" + kMarker + "\n"));
        const QStringList Foreign{"data/kio/servicemenus/other.desktop",
                                  "data/kio/servicemenus/.kvsha1.desktop.bak",
                                  "data/nautilus/scripts/SHA1",
                                  "data/nautilus/scripts/Another script",
                                  "data/nemo/actions/other.nemo_action",
                                  "data/nemo/kvsha1.nemo_action",
                                  "data/file-manager/actions/other.desktop",
                                  "data/file-manager/kvsha1.desktop",
                                  "config/caja/scripts/SHA1",
                                  "config/Thunar/accels.scm"};
        for (const QString &Name : Foreign)
            QVERIFY(writeFile(m_root->filePath(Name), Name.toUtf8()));

        IntegrationOutcome Outcome = platform::removeFileManagerIntegration();
        QVERIFY2(Outcome.problems.isEmpty(), qPrintable(describe(Outcome.problems)));
        QCOMPARE(Outcome.reached.size(), 6);
        // Thunar's list, which the program began from the empty list, goes with the action; the
        // folders stay, with the files in them.
        QStringList Left = Foreign;
        Left.sort();
        QCOMPARE(filesUnder(m_root->path()), Left);
        for (const QString &Name : Foreign)
            QCOMPARE(ReadFile(m_root->filePath(Name)), Name.toUtf8());

        // Nothing left to remove is no error, and creates nothing.
        Outcome = platform::removeFileManagerIntegration();
        QVERIFY2(Outcome.problems.isEmpty(), qPrintable(describe(Outcome.problems)));
        QCOMPARE(filesUnder(m_root->path()), Left);
        QVERIFY(QDir(data()).removeRecursively());
        QVERIFY(QDir(config()).removeRecursively());
        Outcome = platform::removeFileManagerIntegration();
        QVERIFY(Outcome.problems.isEmpty());
        QCOMPARE(Outcome.reached.size(), 6);
        QVERIFY(!QFileInfo::exists(data()));
        QVERIFY(!QFileInfo::exists(config()));
    }

    // A name taken by a directory, or a folder on the way that is a file, fails with the system's
    // reason; the other entries are written, and removed, all the same.
    void failuresNameWhatAndWhy()
    {
        QVERIFY(QDir().mkpath(script("KV-SHA1!")));
        QVERIFY(writeFile(script("KV-SHA1!") + "/inside", "x"));
        QVERIFY(writeFile(data() + "/nemo", "a file where a folder belongs"));
        QVERIFY(QDir().mkpath(thunarList()));

        IntegrationOutcome Outcome =
            platform::addFileManagerIntegration("KV-&SHA1!", "/opt/kv/kvsha1");
        QCOMPARE(Outcome.problems.size(), 3);
        QCOMPARE(Outcome.problems[0].kind, Kind::CannotWrite);
        QCOMPARE(Outcome.problems[0].path, bytes(script("KV-SHA1!")));
        QCOMPARE(Outcome.problems[0].error, EISDIR);
        QCOMPARE(Outcome.problems[1].kind, Kind::CannotWrite);
        QCOMPARE(Outcome.problems[1].path, bytes(data() + "/nemo"));
        QCOMPARE(Outcome.problems[1].error, ENOTDIR);
        QCOMPARE(Outcome.problems[2].kind, Kind::CannotWrite);
        QCOMPARE(Outcome.problems[2].path, bytes(thunarList()));
        QCOMPARE(Outcome.problems[2].error, EISDIR);
        QCOMPARE(Outcome.reached, (QList<FileManager>{FileManager::Dolphin, FileManager::Caja,
                                                      FileManager::PcManFmQt}));
        QCOMPARE(readKeyFile(serviceMenu())["Desktop Action SHA1"]["Name"], "KV-SHA1!");
        QCOMPARE(filesUnder(data()), (QStringList{"file-manager/actions/kvsha1.desktop",
                                                  "kio/servicemenus/kvsha1.desktop",
                                                  "nautilus/scripts/KV-SHA1!/inside", "nemo"}));

        Outcome = platform::removeFileManagerIntegration();
        QCOMPARE(Outcome.problems.size(), 2);
        QCOMPARE(Outcome.problems[0].kind, Kind::CannotRemove);
        QCOMPARE(Outcome.problems[0].path, bytes(script("KV-SHA1!")));
        QVERIFY(Outcome.problems[0].error != 0);
        QCOMPARE(Outcome.problems[1].kind, Kind::CannotRemove);
        QCOMPARE(Outcome.problems[1].path, bytes(thunarList()));
        QCOMPARE(Outcome.problems[1].error, EISDIR);
        QCOMPARE(Outcome.reached, (QList<FileManager>{FileManager::Dolphin, FileManager::Nemo,
                                                      FileManager::Caja, FileManager::PcManFmQt}));
        QCOMPARE(filesUnder(data()), (QStringList{"nautilus/scripts/KV-SHA1!/inside", "nemo"}));
    }

    void unwritableFolderFails()
    {
        if (::geteuid() == 0)
            QSKIP("root may write into a folder without write permission");
        QVERIFY(platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").problems.isEmpty());
        const QString Folder = data() + "/kio/servicemenus";
        QVERIFY(::chmod(QFile::encodeName(Folder).constData(), 0555) == 0);

        QList<IntegrationProblem> Problems =
            platform::addFileManagerIntegration("KV-&SHA1!", "/opt/kv/kvsha1").problems;
        QCOMPARE(Problems.size(), 1);
        QCOMPARE(Problems[0].kind, Kind::CannotWrite);
        QCOMPARE(Problems[0].path, bytes(serviceMenu()));
        QCOMPARE(Problems[0].error, EACCES);
        // The old entry stays as it was; the others follow the new language.
        QCOMPARE(readKeyFile(serviceMenu())["Desktop Action SHA1"]["Name"], "SHA1!");
        QCOMPARE(readKeyFile(nemoAction())["Nemo Action"]["Name"], "KV-_SHA1!");

        Problems = platform::removeFileManagerIntegration().problems;
        QCOMPARE(Problems.size(), 1);
        QCOMPARE(Problems[0].kind, Kind::CannotRemove);
        QCOMPARE(Problems[0].path, bytes(serviceMenu()));
        QCOMPARE(filesUnder(data()), QStringList{"kio/servicemenus/kvsha1.desktop"});
    }

    void dataFolderDefaultsToHome()
    {
        const QString Home = m_root->filePath("home");
        EnvScope HomeScope("HOME", QFile::encodeName(Home));
        for (const std::optional<QByteArray> &Xdg :
             {std::optional<QByteArray>(), std::optional<QByteArray>(""),
              std::optional<QByteArray>("relative/data")}) {
            EnvScope DataScope("XDG_DATA_HOME", Xdg);
            EnvScope ConfigScope("XDG_CONFIG_HOME", Xdg);
            QCOMPARE(platform::userDataFolder(), bytes(Home + "/.local/share"));
            QCOMPARE(platform::userConfigFolder(), bytes(Home + "/.config"));
            QVERIFY(
                platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").problems.isEmpty());
            QVERIFY(QFileInfo::exists(Home + "/.local/share/kio/servicemenus/kvsha1.desktop"));
            QVERIFY(QFileInfo::exists(Home + "/.config/caja/scripts/SHA1!"));
            QVERIFY(QFileInfo::exists(Home + "/.config/Thunar/uca.xml"));
            QCOMPARE(platform::fileManagerEntryPaths().first(),
                     bytes(Home + "/.local/share/kio/servicemenus/kvsha1.desktop"));
            QCOMPARE(modeOf(Home + "/.local/share/kio"), mode_t(0700));
            QCOMPARE(modeOf(Home + "/.config/caja"), mode_t(0700));
            // Every folder down from the home folder was made for the entries, and goes again.
            QVERIFY(platform::removeFileManagerIntegration().problems.isEmpty());
            QVERIFY(!QFileInfo::exists(Home));
        }
        QVERIFY(!QFileInfo::exists(data()));
    }

    // A program in a folder whose name is not UTF-8: the desktop entries, the Nemo action and
    // Thunar's list, which hold only UTF-8, are refused by name, and the scripts, which hold bytes,
    // start that very program and not the one that the name with replacement characters leads to.
    void programPathThatIsNotUtf8()
    {
        const QByteArray Program = bytes(m_root->path()) + "/caf\xe5/kvsha1";
        const QByteArray Decoy = bytes(QString::fromUtf8(Program));
        QVERIFY(Decoy != Program);
        QVERIFY(writeBytes(Program, kRecorder, 0755));
        QVERIFY(writeBytes(Decoy, kDecoy, 0755));
        const QString Chosen = m_root->filePath("chosen.txt");
        QVERIFY(writeFile(Chosen, "data"));

        const IntegrationOutcome Outcome =
            platform::addFileManagerIntegration("KV-&SHA1!", Program);
        const QList<QString> Refused{serviceMenu(), nemoAction(), thunarList(),
                                     fileManagerAction()};
        QCOMPARE(Outcome.problems.size(), Refused.size());
        for (qsizetype I = 0; I < Refused.size(); ++I) {
            QCOMPARE(Outcome.problems[I].kind, Kind::CannotCarryPath);
            QCOMPARE(Outcome.problems[I].path, bytes(Refused[I]));
        }
        QCOMPARE(Outcome.reached, (QList<FileManager>{FileManager::GnomeFiles, FileManager::Caja}));
        QCOMPARE(filesUnder(data()), QStringList{"nautilus/scripts/KV-SHA1!"});
        QCOMPARE(filesUnder(config()), QStringList{"caja/scripts/KV-SHA1!"});
        QCOMPARE(runDirectly({script("KV-SHA1!"), Chosen}, m_root->path()), QStringList{Chosen});
        QCOMPARE(runDirectly({cajaScript("KV-SHA1!"), Chosen}, m_root->path()),
                 QStringList{Chosen});
    }

    // A character that XML cannot hold (U+FFFE here) is valid UTF-8 and fine in a desktop entry,
    // but would make Thunar's whole list unreadable: only the Thunar action is refused.
    void programPathThatXmlCannotHold()
    {
        const QByteArray Program = "/opt/kv\xef\xbf\xbe/kvsha1";
        const IntegrationOutcome Outcome = platform::addFileManagerIntegration("&SHA1!", Program);
        QCOMPARE(Outcome.problems.size(), 1);
        QCOMPARE(Outcome.problems[0].kind, Kind::CannotCarryPath);
        QCOMPARE(Outcome.problems[0].path, bytes(thunarList()));
        QVERIFY(!Outcome.reached.contains(FileManager::Thunar));
        QCOMPARE(Outcome.reached.size(), 5);
        QVERIFY(!QFileInfo::exists(thunarList()));
    }

    // Data and configuration folders whose names are not UTF-8 get the entries themselves, not
    // folders of similar names, and they are removed from there again.
    void foldersThatAreNotUtf8()
    {
        const QByteArray Data = bytes(m_root->path()) + "/d\xe5ta";
        const QByteArray Config = bytes(m_root->path()) + "/c\xf6nfig";
        EnvScope DataScope("XDG_DATA_HOME", Data);
        EnvScope ConfigScope("XDG_CONFIG_HOME", Config);
        QCOMPARE(platform::userDataFolder(), Data);
        QCOMPARE(platform::userConfigFolder(), Config);
        const QList<QByteArray> Entries{
            Data + "/kio/servicemenus/kvsha1.desktop", Data + "/nautilus/scripts/SHA1!",
            Data + "/nemo/actions/kvsha1.nemo_action", Config + "/caja/scripts/SHA1!",
            Data + "/file-manager/actions/kvsha1.desktop"};

        QList<IntegrationProblem> Problems =
            platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").problems;
        QVERIFY2(Problems.isEmpty(), qPrintable(describe(Problems)));
        for (const QByteArray &Entry : Entries)
            QVERIFY2(existsAt(Entry), Entry.constData());
        QVERIFY(ReadNamed(Config + "/Thunar/uca.xml").contains(platform::kThunarActionId.toUtf8()));
        QVERIFY(!existsAt(bytes(QString::fromUtf8(Data))));
        QVERIFY(!existsAt(bytes(QString::fromUtf8(Config))));

        Problems = platform::removeFileManagerIntegration().problems;
        QVERIFY2(Problems.isEmpty(), qPrintable(describe(Problems)));
        for (const QByteArray &Entry : Entries)
            QVERIFY2(!existsAt(Entry), Entry.constData());
        QVERIFY(!existsAt(Config + "/Thunar/uca.xml"));
        QVERIFY(!existsAt(Data));
        QVERIFY(!existsAt(Config));
    }

    // Only a regular file with the marker line among its first 64 KiB is the program's. Anything
    // else under an entry's name is named, and survives adding and removing as it was; the other
    // entries are written and removed all the same.
    void someoneElsesThingsAreLeftAlone_data()
    {
        QTest::addColumn<ForeignSetup>("setup");
        QTest::newRow("marker inside a longer line") << ForeignSetup([](const QByteArray &Path) {
            return writeBytes(Path, "[Nemo Action]\n#" + kMarker + " (copied)\n");
        });
        QTest::newRow("marker past the first 64 KiB") << ForeignSetup([](const QByteArray &Path) {
            return writeBytes(Path, QByteArray(64 * 1024, '#') + '\n' + kMarker + '\n');
        });
        QTest::newRow("link to a file with the marker") << ForeignSetup([](const QByteArray &Path) {
            const QByteArray Target = Path + ".mine";
            return writeBytes(Target, kMarker + '\n') &&
                   ::symlink(Target.constData(), Path.constData()) == 0;
        });
        QTest::newRow("dangling link") << ForeignSetup([](const QByteArray &Path) {
            ::mkdir(Path.left(Path.lastIndexOf('/')).constData(), 0700);
            return ::symlink("/nonexistent/kvsha1", Path.constData()) == 0;
        });
        QTest::newRow("named pipe") << ForeignSetup([](const QByteArray &Path) {
            ::mkdir(Path.left(Path.lastIndexOf('/')).constData(), 0700);
            return ::mkfifo(Path.constData(), 0600) == 0;
        });
    }
    void someoneElsesThingsAreLeftAlone()
    {
        QFETCH(ForeignSetup, setup);
        const QByteArray Foreign = bytes(nemoAction());
        QVERIFY(QDir().mkpath(data() + "/nemo/actions"));
        QVERIFY(setup(Foreign));
        const QByteArray Before = snapshot(Foreign);

        QList<IntegrationProblem> Problems =
            platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").problems;
        QCOMPARE(Problems.size(), 1);
        QCOMPARE(Problems[0].kind, Kind::NotOurs);
        QCOMPARE(Problems[0].path, Foreign);
        QVERIFY(!Problems[0].isFailure());
        QVERIFY(QFileInfo(serviceMenu()).isFile());
        QVERIFY(QFileInfo(script("SHA1!")).isFile());
        QCOMPARE(snapshot(Foreign), Before);

        Problems = platform::removeFileManagerIntegration().problems;
        QCOMPARE(Problems.size(), 1);
        QCOMPARE(Problems[0].kind, Kind::NotOurs);
        QCOMPARE(Problems[0].path, Foreign);
        QVERIFY(!QFileInfo::exists(serviceMenu()));
        QVERIFY(!QFileInfo::exists(script("SHA1!")));
        QCOMPARE(snapshot(Foreign), Before);
    }

    // A user's own file under the name of a new entry, in its own language, survives adding and
    // removing byte for byte; that file manager gets no entry, and the others do.
    void usersOwnFileUnderANewEntrysName_data()
    {
        QTest::addColumn<QString>("entry"); // below the temporary folder
        QTest::addColumn<QString>("verb");
        QTest::addColumn<FileManager>("manager");
        QTest::newRow("Caja, Swedish") << "config/caja/scripts/SHA1!"
                                       << "&SHA1!" << FileManager::Caja;
        QTest::newRow("Caja, English") << "config/caja/scripts/KV-SHA1!"
                                       << "KV-&SHA1!" << FileManager::Caja;
        QTest::newRow("file-manager action") << "data/file-manager/actions/kvsha1.desktop"
                                             << "&SHA1!" << FileManager::PcManFmQt;
    }
    void usersOwnFileUnderANewEntrysName()
    {
        QFETCH(QString, entry);
        QFETCH(QString, verb);
        QFETCH(FileManager, manager);
        const QByteArray Foreign = bytes(m_root->filePath(entry));
        QVERIFY(QDir().mkpath(QFileInfo(m_root->filePath(entry)).path()));
        QVERIFY(writeBytes(Foreign, "#!/bin/sh\n# mine\nexec true \"$@\"\n", 0700));
        const QByteArray Before = snapshot(Foreign);

        IntegrationOutcome Outcome = platform::addFileManagerIntegration(verb, "/opt/kv/kvsha1");
        QCOMPARE(Outcome.problems.size(), 1);
        QCOMPARE(Outcome.problems[0].kind, Kind::NotOurs);
        QCOMPARE(Outcome.problems[0].path, Foreign);
        QCOMPARE(Outcome.reached.size(), 5);
        QVERIFY(!Outcome.reached.contains(manager));
        QCOMPARE(snapshot(Foreign), Before);

        Outcome = platform::removeFileManagerIntegration();
        QCOMPARE(Outcome.problems.size(), 1);
        QCOMPARE(Outcome.problems[0].kind, Kind::NotOurs);
        QCOMPARE(Outcome.reached.size(), 6);
        QCOMPARE(snapshot(Foreign), Before);
    }

    // The user's list keeps every byte of its own: the program's action goes in as one piece and
    // comes out again without a trace, whatever the list looks like. (An empty root written
    // <actions/> has to open to take the action, and stays open.)
    void thunarListKeepsTheUsersActions_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QByteArray>("removed"); // the list after removing, when not list
        QTest::newRow("as Thunar writes it") << kUsersActions << QByteArray();
        QTest::newRow("one line")
            << QByteArray("<actions><action><name>Mine</name><unique-id>1-1</unique-id>"
                          "<command>true %f</command><patterns>*</patterns><other-files/>"
                          "</action></actions>")
            << QByteArray();
        QTest::newRow("indented, comments, CDATA, languages")
            << QByteArray("<?xml version='1.0' encoding='UTF-8'?>\n"
                          "<!-- mine, <actions> and all -->\n"
                          "<actions>\n"
                          "  <action>\n"
                          "    <name>Checksum</name>\n"
                          "    <name xml:lang=\"sv\">\xC3\x96ppna &#x263A;</name>\n"
                          "    <unique-id>2-2</unique-id>\n"
                          "    <command><![CDATA[echo \"a & <b>\" %f]]></command>\n"
                          "    <patterns>*</patterns>\n"
                          "    <text-files/>\n"
                          "  </action>\n"
                          "  <!-- the end -->\n"
                          "  </actions>\n")
            << QByteArray();
        QTest::newRow("Windows line breaks")
            << QByteArray(kUsersActions).replace("\n", "\r\n") << QByteArray();
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + kUsersActions << QByteArray();
        QTest::newRow("no line break at the end") << kUsersActions.chopped(1) << QByteArray();
        QTest::newRow("no action") << platform::kEmptyThunarActions << QByteArray();
        QTest::newRow("document type, as Debian's") << kDebianSystemList << QByteArray();
        QTest::newRow("empty root written <actions/>")
            << QByteArray("<?xml version=\"1.0\"?>\n<actions />\n")
            << QByteArray("<?xml version=\"1.0\"?>\n<actions >\n</actions>\n");
    }
    void thunarListKeepsTheUsersActions()
    {
        QFETCH(QByteArray, list);
        QFETCH(QByteArray, removed);
        QVERIFY(QDir().mkpath(config() + "/Thunar"));
        QVERIFY(writeBytes(bytes(thunarList()), list, 0600));
        QString Error;
        const QList<ThunarAction> Users = readThunarActions(list, Error);
        QVERIFY2(Error.isEmpty(), qPrintable(Error));

        for (const QString &Verb :
             {platform::kSwedishVerbText, platform::kEnglishVerbText, platform::kEnglishVerbText}) {
            IntegrationOutcome Outcome =
                platform::addFileManagerIntegration(Verb, "/opt/kv/kvsha1");
            QVERIFY2(Outcome.problems.isEmpty(), qPrintable(describe(Outcome.problems)));
            QVERIFY(Outcome.reached.contains(FileManager::Thunar));
            const QByteArray Added = ReadFile(thunarList());
            // The program's element and a line break were put in, and nothing else changed.
            const qsizetype Start = Added.indexOf("<action>\n\t<icon>kvsha1</icon>");
            const qsizetype End = Added.indexOf("</action>", Start) + 9;
            QVERIFY2(Start >= 0 && Added.mid(End, 1) == "\n", Added.constData());
            QCOMPARE(Added.left(Start) + Added.mid(End + 1), removed.isNull() ? list : removed);
            QList<ThunarAction> Actions = readThunarActions(Added, Error);
            QVERIFY2(Error.isEmpty(), qPrintable(Error));
            QCOMPARE(Actions.size(), Users.size() + 1);
            QCOMPARE(Actions.last().id, platform::kThunarActionId);
            QCOMPARE(Actions.last().name,
                     platform::kSwedishVerbText == Verb ? "_SHA1!" : "KV-_SHA1!");
            QCOMPARE(modeOf(thunarList()), mode_t(0600));
        }

        IntegrationOutcome Outcome = platform::removeFileManagerIntegration();
        QVERIFY2(Outcome.problems.isEmpty(), qPrintable(describe(Outcome.problems)));
        QCOMPARE(ReadFile(thunarList()), removed.isNull() ? list : removed);
        QCOMPARE(modeOf(thunarList()), mode_t(0600));
    }

    // Thunar writes its list anew whenever the user edits an action, dropping comments and the
    // layout: the program's action is still known by its id and marker, replaced where it stands
    // (its copies go) and removed, and the user's actions around it stay as Thunar wrote them.
    void thunarRewroteTheList()
    {
        QVERIFY(platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").problems.isEmpty());
        QList<ThunarAction> Actions = thunarActions();
        QCOMPARE(Actions.size(), 1);
        const ThunarAction Ours = Actions[0];
        QString Error;
        const QList<ThunarAction> Users = readThunarActions(kUsersActions, Error);
        const QByteArray Rewritten = writtenByThunar({Users[0], Ours, Users[1], Ours});
        QVERIFY(WriteFile(thunarList(), Rewritten));

        QVERIFY(
            platform::addFileManagerIntegration("KV-&SHA1!", "/usr/bin/kvsha1").problems.isEmpty());
        Actions = thunarActions();
        QCOMPARE(Actions.size(), 3);
        QCOMPARE(Actions[1].name, "KV-_SHA1!");
        QVERIFY(Actions[1].command.startsWith("'/usr/bin/kvsha1' %f # "));
        QVERIFY(ReadFile(thunarList()).startsWith(writtenByThunar({Users[0]}).chopped(11)));

        QVERIFY(platform::removeFileManagerIntegration().problems.isEmpty());
        QCOMPARE(ReadFile(thunarList()), writtenByThunar(Users));
    }

    // An action under the program's id whose command lacks the marker is someone else's: the list
    // is left as it was, by adding and by removing, and says so.
    void someoneElsesActionUnderTheProgramsId()
    {
        const QByteArray List =
            QByteArray(kUsersActions)
                .replace("1671863021510925-2", platform::kThunarActionId.toUtf8())
                .replace(" # KV-SHA1&apos;s", " ## KV-SHA1&apos;s");
        QVERIFY(writeFile(thunarList(), List));

        IntegrationOutcome Outcome =
            platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1");
        QCOMPARE(Outcome.problems.size(), 1);
        QCOMPARE(Outcome.problems[0].kind, Kind::ForeignAction);
        QCOMPARE(Outcome.problems[0].path, bytes(thunarList()));
        QVERIFY(!Outcome.problems[0].isFailure());
        QVERIFY(!Outcome.reached.contains(FileManager::Thunar));
        QCOMPARE(ReadFile(thunarList()), List);

        Outcome = platform::removeFileManagerIntegration();
        QCOMPARE(Outcome.problems.size(), 1);
        QCOMPARE(Outcome.problems[0].kind, Kind::ForeignAction);
        QCOMPARE(Outcome.reached.size(), 6);
        QCOMPARE(ReadFile(thunarList()), List);
    }

    // Thunar and PCManFM-Qt read their entries only when they start: adding and removing name
    // those of them that were reached and are installed, found on $PATH as a shell finds them.
    void fileManagersToRestart_data()
    {
        // In a folder on $PATH: a program, "name/" a folder, "name!" a file that cannot run.
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<bool>("malformedList"); // Thunar's list, which leaves Thunar unreached
        QTest::addColumn<QStringList>("restart");
        QTest::newRow("neither") << QStringList{"nautilus", "caja"} << false << QStringList{};
        QTest::newRow("both") << QStringList{"pcmanfm-qt", "thunar"} << false
                              << QStringList{"thunar", "pcmanfm-qt"};
        QTest::newRow("Thunar alone") << QStringList{"thunar"} << false << QStringList{"thunar"};
        QTest::newRow("a folder and a file that cannot run")
            << QStringList{"thunar/", "pcmanfm-qt!"} << false << QStringList{};
        QTest::newRow("Thunar's list left alone")
            << QStringList{"thunar", "pcmanfm-qt"} << true << QStringList{"pcmanfm-qt"};
    }
    void fileManagersToRestart()
    {
        QFETCH(QStringList, installed);
        QFETCH(bool, malformedList);
        QFETCH(QStringList, restart);
        const QString Bin = m_root->filePath("bin");
        QVERIFY(QDir().mkpath(Bin));
        for (const QString &Entry : installed) {
            const bool Plain = !Entry.endsWith(u'/') && !Entry.endsWith(u'!');
            const QString Path = Bin + '/' + (Plain ? Entry : Entry.chopped(1));
            if (Entry.endsWith(u'/')) {
                QVERIFY(QDir().mkpath(Path));
                continue;
            }
            QVERIFY(writeFile(Path, "#!/bin/sh\n"));
            const mode_t Mode = Plain ? 0755 : 0644;
            QVERIFY(::chmod(QFile::encodeName(Path).constData(), Mode) == 0);
        }
        if (malformedList)
            QVERIFY(writeFile(thunarList(), "<actions><action></actions>"));
        const EnvScope Path("PATH", QFile::encodeName(m_root->filePath("nowhere") + ':' + Bin));
        QList<FileManager> Expected;
        if (restart.contains("thunar"))
            Expected << FileManager::Thunar;
        if (restart.contains("pcmanfm-qt"))
            Expected << FileManager::PcManFmQt;
        QCOMPARE(platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").toRestart,
                 Expected);
        QCOMPARE(platform::removeFileManagerIntegration().toRestart, Expected);
    }

    // A list that is not well-formed is left alone byte for byte and named; everything else is
    // done. Thunar cannot read it either, and the program does not guess what it should say.
    void malformedThunarListIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::newRow("unclosed element") << QByteArray("<actions>\n<action>\n</actions>\n");
        QTest::newRow("not UTF-8")
            << QByteArray("<actions><action><name>caf\xe9</name></action></actions>");
        QTest::newRow("another root") << QByteArray("<custom-actions/>\n");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("text after the root") << QByteArray("<actions></actions>\nmore\n");
        QTest::newRow("unknown entity") << QByteArray("<actions>&nbsp;</actions>");
        QTest::newRow("document type with an entity")
            << QByteArray("<!DOCTYPE actions [<!ENTITY e \"x\">]>\n<actions>&e;</actions>\n");
        QTest::newRow("document type with a parameter entity")
            << QByteArray("<!DOCTYPE actions [<!ENTITY % p \"\">]>\n<actions/>\n");
        QTest::newRow("entity of an outside document type")
            << QByteArray("<!DOCTYPE actions SYSTEM \"actions.dtd\">\n<actions>&e;</actions>\n");
    }
    void malformedThunarListIsLeftAlone()
    {
        QFETCH(QByteArray, list);
        QVERIFY(QDir().mkpath(config() + "/Thunar"));
        QVERIFY(writeBytes(bytes(thunarList()), list));
        const QByteArray Before = snapshot(bytes(thunarList()));

        for (const bool Adding : {true, false}) {
            const IntegrationOutcome Outcome =
                Adding ? platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1")
                       : platform::removeFileManagerIntegration();
            QCOMPARE(Outcome.problems.size(), 1);
            QCOMPARE(Outcome.problems[0].kind, Kind::NotWellFormed);
            QCOMPARE(Outcome.problems[0].path, bytes(thunarList()));
            QVERIFY(!Outcome.problems[0].isFailure());
            QCOMPARE(Outcome.reached.size(), 5);
            QVERIFY(!Outcome.reached.contains(FileManager::Thunar));
            QCOMPARE(snapshot(bytes(thunarList())), Before);
            QCOMPARE(QFileInfo::exists(serviceMenu()), Adding);
        }
    }

    // Without a list of the user's, Thunar shows the system's (the first in XDG_CONFIG_DIRS): a
    // new list starts from it, so that its actions stay in the menu. Removing the program's action
    // leaves the user as before: no list, and none of the folders made for it.
    void firstThunarListStartsFromTheSystems_data()
    {
        QTest::addColumn<QByteArray>("first");  // in the first system folder
        QTest::addColumn<QByteArray>("second"); // in the second, which Thunar does not read then
        QTest::newRow("Debian, with a document type") << kDebianSystemList << QByteArray();
        QTest::newRow("Xubuntu, before Debian's") << kXubuntuSystemList << kDebianSystemList;
        QTest::newRow("no declaration") << kPlainSystemList << QByteArray();
        QTest::newRow("none in the first folder") << QByteArray() << kDebianSystemList;
        QTest::newRow("no system list") << QByteArray() << QByteArray();
    }
    void firstThunarListStartsFromTheSystems()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        const QString First = system() + "/xdg-xubuntu/Thunar/uca.xml";
        const QString Second = system() + "/Thunar/uca.xml";
        EnvScope Folders("XDG_CONFIG_DIRS", bytes(system() + "/xdg-xubuntu:" + system()));
        QVERIFY(first.isNull() || writeFile(First, first));
        QVERIFY(second.isNull() || writeFile(Second, second));
        const QByteArray Shown = !first.isNull()    ? first
                                 : !second.isNull() ? second
                                                    : platform::kEmptyThunarActions;
        QString Error;
        const qsizetype Actions = readThunarActions(Shown, Error).size();
        QVERIFY2(Error.isEmpty(), qPrintable(Error));

        for (const QString &Verb : {platform::kSwedishVerbText, platform::kEnglishVerbText}) {
            const IntegrationOutcome Outcome =
                platform::addFileManagerIntegration(Verb, "/opt/kv/kvsha1");
            QVERIFY2(Outcome.problems.isEmpty(), qPrintable(describe(Outcome.problems)));
            QCOMPARE(withoutProgramsAction(ReadFile(thunarList())), Shown);
            QCOMPARE(thunarActions().size(), Actions + 1);
            QCOMPARE(thunarActions().last().id, platform::kThunarActionId);
        }

        const IntegrationOutcome Outcome = platform::removeFileManagerIntegration();
        QVERIFY2(Outcome.problems.isEmpty(), qPrintable(describe(Outcome.problems)));
        QVERIFY(!QFileInfo::exists(config()));
        QCOMPARE(ReadFile(First), first.isNull() ? QByteArray("(none)") : first);
        QCOMPARE(ReadFile(Second), second.isNull() ? QByteArray("(none)") : second);
    }

    // Thunar writes the list anew at its first start when an action in it lacks an id, as
    // Debian's does: the system's action comes back with an id of Thunar's, its name and
    // description in Thunar's language alone, and an empty <submenu> and <range>. That is still
    // the list that the program began from, so removing leaves no list; a change made in Thunar's
    // dialog keeps it.
    void thunarListRewrittenAtItsFirstStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("gone");
        const QString Terminal = "exo-open --working-directory %f --launch TerminalEmulator";
        QTest::newRow("English") << "Open Terminal Here" << Terminal << true;
        QTest::newRow("Swedish") << QString::fromUtf8("\xC3\x96ppna terminal h\xC3\xA4r")
                                 << Terminal << true;
        QTest::newRow("renamed") << "Terminal" << Terminal << false;
        QTest::newRow("command changed") << "Open Terminal Here"
                                         << "xterm" << false;
    }
    void thunarListRewrittenAtItsFirstStart()
    {
        QFETCH(QString, name);
        QFETCH(QString, command);
        QFETCH(bool, gone);
        // Thunar 4.18's layout, as it rewrote Debian 12's list.
        const auto Rewritten = [](const QList<ThunarAction> &Actions) {
            return writtenByThunar(Actions)
                .replace("</name>\n", "</name>\n\t<submenu></submenu>\n")
                .replace("</description>\n", "</description>\n\t<range></range>\n");
        };
        QVERIFY(writeFile(system() + "/Thunar/uca.xml", kDebianSystemList));
        QVERIFY(platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").problems.isEmpty());
        const ThunarAction System{"utilities-terminal",
                                  name,
                                  "1798750096763251-1",
                                  command,
                                  "Example for a custom action",
                                  "*",
                                  {"startup-notify", "directories"}};
        QVERIFY(WriteFile(thunarList(), Rewritten({System, thunarActions().last()})));

        const IntegrationOutcome Outcome = platform::removeFileManagerIntegration();
        QVERIFY2(Outcome.problems.isEmpty(), qPrintable(describe(Outcome.problems)));
        if (gone)
            QVERIFY(!QFileInfo::exists(config()));
        else
            QCOMPARE(ReadFile(thunarList()), Rewritten({System}));
    }

    // The list that the program began stays whenever anything else came into it or its folder: an
    // action that the user added in Thunar's dialog (Thunar writes the list anew), or Thunar's own
    // settings. A list that the user had before, even one that is the system's to the byte, stays.
    // A system list that cannot be edited is not copied.
    void thunarListThatTheProgramBeganStaysWhenChanged()
    {
        const QString System = system() + "/Thunar/uca.xml";
        QVERIFY(writeFile(System, kXubuntuSystemList));
        QString Error;
        const QList<ThunarAction> Systems = readThunarActions(kXubuntuSystemList, Error);

        QVERIFY(platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").problems.isEmpty());
        QVERIFY(writeFile(config() + "/Thunar/accels.scm", "; Thunar's own"));
        QVERIFY(platform::removeFileManagerIntegration().problems.isEmpty());
        QCOMPARE(filesUnder(config()), QStringList{"Thunar/accels.scm"});

        QVERIFY(QFile::remove(config() + "/Thunar/accels.scm"));
        QVERIFY(platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").problems.isEmpty());
        QList<ThunarAction> Actions = thunarActions();
        ThunarAction Mine = Actions.first();
        Mine.name = "Mine";
        Mine.id = "1700000000000000-3";
        Actions << Mine;
        QVERIFY(WriteFile(thunarList(), writtenByThunar(Actions)));
        QVERIFY(platform::removeFileManagerIntegration().problems.isEmpty());
        QCOMPARE(ReadFile(thunarList()), writtenByThunar(Systems + QList<ThunarAction>{Mine}));

        QVERIFY(WriteFile(thunarList(), kXubuntuSystemList));
        QVERIFY(platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").problems.isEmpty());
        QVERIFY(platform::removeFileManagerIntegration().problems.isEmpty());
        QCOMPARE(ReadFile(thunarList()), kXubuntuSystemList);

        QVERIFY(QFile::remove(thunarList()));
        QVERIFY(writeFile(System, "<actions>"));
        QVERIFY(platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").problems.isEmpty());
        QCOMPARE(thunarActions().size(), 1);
    }

    // Removing deletes the folders that adding made, once they are empty, also after adding again
    // in the other language; a folder that was there before stays, even empty, and so does one
    // that something else came into.
    void removeDeletesTheFoldersThatAddMade()
    {
        QVERIFY(QDir().mkpath(data() + "/nautilus/scripts"));
        QVERIFY(QDir().mkpath(config() + "/caja"));
        QVERIFY(QDir().mkpath(data() + "/file-manager"));
        QVERIFY(platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").problems.isEmpty());
        QVERIFY(
            platform::addFileManagerIntegration("KV-&SHA1!", "/opt/kv/kvsha1").problems.isEmpty());
        QVERIFY(writeFile(data() + "/nemo/actions/mine.nemo_action", "[Nemo Action]\n"));

        const IntegrationOutcome Outcome = platform::removeFileManagerIntegration();
        QVERIFY2(Outcome.problems.isEmpty(), qPrintable(describe(Outcome.problems)));
        QCOMPARE(foldersUnder(data()), (QStringList{"file-manager", "nautilus", "nautilus/scripts",
                                                    "nemo", "nemo/actions"}));
        QCOMPARE(foldersUnder(config()), QStringList{"caja"});
    }

    // A list that is a link to a file elsewhere is edited there, and the link stays; a link that
    // leads nowhere is neither followed nor replaced.
    void thunarListBehindALink()
    {
        const QString Kept = m_root->filePath("dotfiles/uca.xml");
        QVERIFY(writeFile(Kept, kUsersActions));
        QVERIFY(QDir().mkpath(config() + "/Thunar"));
        QVERIFY(QFile::link(Kept, thunarList()));

        QVERIFY(platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").problems.isEmpty());
        QVERIFY(QFileInfo(thunarList()).isSymLink());
        QCOMPARE(thunarActions().size(), 3);
        QVERIFY(platform::removeFileManagerIntegration().problems.isEmpty());
        QVERIFY(QFileInfo(thunarList()).isSymLink());
        QCOMPARE(ReadFile(Kept), kUsersActions);

        QVERIFY(QFile::remove(Kept));
        const QByteArray Before = snapshot(bytes(thunarList()));
        const IntegrationOutcome Outcome =
            platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1");
        QCOMPARE(Outcome.problems.size(), 1);
        QCOMPARE(Outcome.problems[0].kind, Kind::CannotWrite);
        QCOMPARE(Outcome.problems[0].error, ENOENT);
        QVERIFY(platform::removeFileManagerIntegration().problems.isEmpty());
        QCOMPARE(snapshot(bytes(thunarList())), Before);
    }

    // A file that cannot be read cannot be told to be the program's: it is neither replaced nor
    // deleted, and that is a failure with the system's reason.
    void unreadableFileIsLeftAsItWas()
    {
        if (::geteuid() == 0)
            QSKIP("root reads a file without read permission");
        QVERIFY(platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").problems.isEmpty());
        const QByteArray Entry = bytes(serviceMenu());
        QVERIFY(::chmod(Entry.constData(), 0) == 0);

        QList<IntegrationProblem> Problems =
            platform::addFileManagerIntegration("&SHA1!", "/opt/kv/other").problems;
        QCOMPARE(Problems.size(), 1);
        QCOMPARE(Problems[0].kind, Kind::CannotWrite);
        QCOMPARE(Problems[0].path, Entry);
        QCOMPARE(Problems[0].error, EACCES);
        Problems = platform::removeFileManagerIntegration().problems;
        QCOMPARE(Problems.size(), 1);
        QCOMPARE(Problems[0].kind, Kind::CannotRemove);
        QCOMPARE(modeOf(serviceMenu()), mode_t(0));
        QVERIFY(::chmod(Entry.constData(), 0644) == 0);
        QVERIFY(ReadFile(serviceMenu()).contains("/opt/kv/kvsha1"));
    }
};

QTEST_GUILESS_MAIN(FileManagerIntegrationTest)
#include "FileManagerIntegrationTest.moc"
