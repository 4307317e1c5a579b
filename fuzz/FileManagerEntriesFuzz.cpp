// The file managers' entries for any executable path and any chosen file: each entry that is
// written, read back as its file manager reads it, starts exactly that program with exactly that
// file; a path that an entry's format cannot carry is refused, and then nothing of it is written.
//
// The readers are modelled on the file managers' own: the desktop entry's escapes are undone as
// GLib's key-file reader and KConfig do; KIO (Dolphin) then replaces its field codes, quoting the
// file for where it stands, and splits the line as KShell::splitArgs does, refusing a shell's
// special characters outside quotes; Nemo replaces its tokens from left to right, stopping at the
// first "%" it does not know, puts the file in double quotes (Quote=double) and splits the line
// as g_shell_parse_argv does. The GNOME Files script is run by /bin/sh itself, with its "exec"
// turned into a printf of the arguments.

#include "fuzz/FuzzInput.h"
#include "platform/FileManagerIntegration.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Words = std::vector<std::string>;

std::string ShowWords(const Words &List)
{
    std::string Shown = "[";
    for (const std::string &Word : List)
        Shown += " \"" + ShowBytes(Word) + "\"";
    return Shown + " ]";
}

// ExecValue is the value of the one Exec line of an entry, its key-file escapes undone; nothing
// when there is not exactly one or an escape is not one that both readers know.
std::optional<std::string> ExecValue(const QByteArray &Entry)
{
    std::optional<std::string> Found;
    for (const QByteArray &Line : Entry.split('\n')) {
        if (!Line.startsWith("Exec="))
            continue;
        if (Found)
            return std::nullopt;
        std::string Value;
        for (qsizetype I = 5; I < Line.size(); ++I) {
            if (Line[I] != '\\') {
                Value += Line[I];
                continue;
            }
            if (++I == Line.size())
                return std::nullopt;
            switch (Line[I]) {
            case 's':
                Value += ' ';
                break;
            case 'n':
                Value += '\n';
                break;
            case 't':
                Value += '\t';
                break;
            case 'r':
                Value += '\r';
                break;
            case '\\':
                Value += '\\';
                break;
            default:
                return std::nullopt;
            }
        }
        Found = Value;
    }
    return Found;
}

// Split reads Line as a shell reads the words of a simple command: blanks part words, single
// quotes keep everything, double quotes keep everything but a backslash before $ ` " \ or a line
// break, and elsewhere a backslash keeps the next character. With Strict (KShell's AbortOnMeta),
// a character that only a shell understands, outside quotes, makes it fail; otherwise (GLib) it is
// an ordinary character, and "#" at a word's start begins a comment.
std::optional<Words> Split(std::string_view Line, bool Strict)
{
    Words Result;
    std::string Word;
    bool InWord = false;
    for (std::size_t I = 0; I < Line.size(); ++I) {
        const char C = Line[I];
        if (C == ' ' || C == '\t' || C == '\n') {
            if (InWord)
                Result.push_back(Word);
            Word.clear();
            InWord = false;
        } else if (C == '\'') {
            const std::size_t End = Line.find('\'', I + 1);
            if (End == std::string_view::npos)
                return std::nullopt;
            Word += Line.substr(I + 1, End - I - 1);
            I = End;
            InWord = true;
        } else if (C == '"') {
            for (++I;; ++I) {
                if (I == Line.size())
                    return std::nullopt;
                if (Line[I] == '"')
                    break;
                if (Strict && (Line[I] == '$' || Line[I] == '`'))
                    return std::nullopt;
                if (Line[I] == '\\' && I + 1 < Line.size() &&
                    std::strchr("$`\"\\\n", Line[I + 1]) != nullptr) {
                    if (Line[++I] != '\n')
                        Word += Line[I];
                    continue;
                }
                Word += Line[I];
            }
            InWord = true;
        } else if (C == '\\') {
            if (++I == Line.size())
                return std::nullopt;
            if (Line[I] != '\n')
                Word += Line[I];
            InWord = true;
        } else if (Strict && std::strchr("$`|&;<>(){}[]*?~#", C) != nullptr) {
            return std::nullopt;
        } else if (!Strict && C == '#' && !InWord) {
            const std::size_t End = Line.find('\n', I);
            if (End == std::string_view::npos)
                break;
            I = End - 1;
        } else {
            Word += C;
            InWord = true;
        }
    }
    if (InWord)
        Result.push_back(Word);
    return Result;
}

std::string SingleQuoted(std::string_view Text)
{
    std::string Quoted = "'";
    for (const char C : Text)
        Quoted += C == '\'' ? std::string("'\\''") : std::string(1, C);
    return Quoted + "'";
}

std::string DoubleQuotedContent(std::string_view Text)
{
    std::string Quoted;
    for (const char C : Text) {
        if (std::strchr("$`\"\\", C) != nullptr)
            Quoted += '\\';
        Quoted += C;
    }
    return Quoted;
}

// KioLine is Exec with KIO's field codes replaced: %% by %, %f by the file, quoted for where it
// stands. Any other field code is a fault: the entry has none.
std::optional<std::string> KioLine(std::string_view Exec, const std::string &File)
{
    std::string Line;
    enum { Plain, Single, Double } Quote = Plain;
    for (std::size_t I = 0; I < Exec.size(); ++I) {
        const char C = Exec[I];
        if (Quote != Single && C == '%') {
            if (++I == Exec.size())
                return std::nullopt;
            if (Exec[I] == '%')
                Line += '%';
            else if (Exec[I] == 'f')
                Line += Quote == Plain ? SingleQuoted(File) : DoubleQuotedContent(File);
            else
                return std::nullopt;
            continue;
        }
        Line += C;
        if (Quote == Double && C == '\\' && I + 1 < Exec.size())
            Line += Exec[++I];
        else if (Quote == Plain && C == '\\' && I + 1 < Exec.size())
            Line += Exec[++I];
        else if (Quote == Plain && C == '\'')
            Quote = Single;
        else if (Quote == Single && C == '\'')
            Quote = Plain;
        else if (Quote == Plain && C == '"')
            Quote = Double;
        else if (Quote == Double && C == '"')
            Quote = Plain;
    }
    return Line;
}

// NemoLine is Exec with Nemo's tokens replaced from left to right: %% by %, %F by the file in
// double quotes. Nemo stops at a "%" that starts no token; a token that would bring anything
// else is a fault.
std::optional<std::string> NemoLine(std::string Exec, const std::string &File)
{
    for (std::size_t From = 0;;) {
        const std::size_t At = Exec.find('%', From);
        if (At == std::string::npos || At + 1 == Exec.size())
            return Exec;
        std::string Insertion;
        const char Token = Exec[At + 1];
        if (Token == '%')
            Insertion = "%";
        else if (Token == 'F')
            Insertion = '"' + DoubleQuotedContent(File) + '"';
        else if (std::strchr("UPRfpDeXN", Token) != nullptr)
            return std::nullopt;
        else
            return Exec;
        Exec.replace(At, 2, Insertion);
        From = At + Insertion.size();
    }
}

QByteArray ReadAll(const QByteArray &Path)
{
    QFile File(QFile::decodeName(Path));
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// RunScript runs Script with /bin/sh in Folder, with Argument as its one argument and Selection
// ("NAME=value", or empty) in its environment, and gives the arguments that its exec would have
// started the program with.
std::optional<Words> RunScript(const QByteArray &Script, const QByteArray &Folder,
                               const std::string &Argument, const QByteArray &Copy,
                               const std::string &Selection)
{
    // The case patterns stand before each exec, so the first "exec " of a line is the command.
    QList<QByteArray> Lines = Script.split('\n');
    for (QByteArray &Line : Lines) {
        const qsizetype At = Line.indexOf(") exec ");
        if (At >= 0)
            Line.replace(At, 7, ") printf '%s\\0' ");
    }
    QFile Out(QFile::decodeName(Copy));
    if (!Out.open(QIODevice::WriteOnly | QIODevice::Truncate) || Out.write(Lines.join('\n')) < 0)
        return std::nullopt;
    Out.close();

    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addchdir_np(&Actions, Folder.constData());
    const std::string Pwd = "PWD=" + Folder.toStdString();
    char *Environment[] = {
        const_cast<char *>(Pwd.c_str()), const_cast<char *>("PATH=/usr/bin:/bin"),
        Selection.empty() ? nullptr : const_cast<char *>(Selection.c_str()), nullptr};
    char *Arguments[] = {const_cast<char *>("sh"), const_cast<char *>(Copy.constData()),
                         const_cast<char *>(Argument.c_str()), nullptr};
    pid_t Child = 0;
    const int Spawned = posix_spawn(&Child, "/bin/sh", &Actions, nullptr, Arguments, Environment);
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Pipe[1]);
    std::string Output;
    char Buffer[4096];
    for (ssize_t Got; (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) != 0;) {
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            break;
        Output.append(Buffer, std::size_t(Got));
    }
    ::close(Pipe[0]);
    int Status = 0;
    if (Spawned != 0 || ::waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) ||
        WEXITSTATUS(Status) != 0)
        return std::nullopt;
    Words Result;
    for (std::size_t From = 0; From < Output.size();) {
        const std::size_t End = Output.find('\0', From);
        if (End == std::string::npos)
            return std::nullopt;
        Result.push_back(Output.substr(From, End - From));
        From = End + 1;
    }
    return Result;
}

struct Scene {
    QTemporaryDir Data;   // the user's data folder
    QTemporaryDir Config; // the user's configuration folder, and an empty system one below it
    QTemporaryDir Work;   // the folder the script runs in, and its copy
    QByteArray WorkPath;
};
Scene *TheScene = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // On a memory file system the entries' flushes to the disk cost nothing.
    const QString Base = QDir(u"/dev/shm"_qs).exists()
                             ? u"/dev/shm/kvsha1-fuzz-XXXXXX"_qs
                             : QDir::tempPath() + u"/kvsha1-fuzz-XXXXXX"_qs;
    TheScene = new Scene{QTemporaryDir(Base), QTemporaryDir(Base), QTemporaryDir(Base), {}};
    if (!TheScene->Data.isValid() || !TheScene->Config.isValid() || !TheScene->Work.isValid())
        std::abort();
    TheScene->WorkPath = QFile::encodeName(TheScene->Work.path());
    ::setenv("XDG_DATA_HOME", QFile::encodeName(TheScene->Data.path()).constData(), 1);
    // Thunar's list and Caja's scripts go to the scene too, never to the user's own folders, and
    // a new list starts from no system list.
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(TheScene->Config.path()).constData(), 1);
    ::setenv("XDG_CONFIG_DIRS",
             QFile::encodeName(TheScene->Config.filePath(u"system"_qs)).constData(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    using platform::IntegrationProblem;
    FuzzInput Input(Data, Size);
    const std::uint8_t Choices = Input.byte();
    const QString Verb = platform::kIntegrationVerbTexts[Choices & 1];
    std::string File(Input.bytes(Input.number(60)));
    for (char &C : File)
        if (C == '\0')
            C = '_';
    if (Choices & 2)
        File.insert(0, "/");
    // Mostly absolute, so that most runs get past the refusal of a relative path.
    const std::string PathBytes = ((Choices & 4) ? "" : "/") + std::string(Input.rest());
    const QByteArray Path(PathBytes.data(), qsizetype(PathBytes.size()));
    const std::string Context = "path: " + ShowBytes(PathBytes) + "\nfile: " + ShowBytes(File);

    FUZZ_CHECK(platform::removeFileManagerIntegration().problems.isEmpty(), Context);
    const QList<IntegrationProblem> Problems =
        platform::addFileManagerIntegration(Verb, Path).problems;
    const QList<QByteArray> Entries = platform::fileManagerEntryPaths();
    QByteArray ServiceMenu, NemoAction, Script;
    for (const QByteArray &Entry : Entries) {
        if (Entry.endsWith("/kio/servicemenus/kvsha1.desktop"))
            ServiceMenu = Entry;
        else if (Entry.endsWith(".nemo_action"))
            NemoAction = Entry;
        else if (Entry.contains("/nautilus/scripts/") &&
                 Entry.endsWith('/' + Verb.toUtf8().replace("&", "")))
            Script = Entry;
    }
    FUZZ_CHECK(ServiceMenu.endsWith(".desktop") && NemoAction.endsWith(".nemo_action") &&
                   !Script.isEmpty(),
               Context);

    bool Control = false;
    for (const char C : PathBytes)
        Control = Control || std::uint8_t(C) < 0x20 || C == 0x7f;
    if (!Path.startsWith('/') || Control) {
        FUZZ_CHECK(Problems.size() == 1 &&
                       Problems[0].kind == IntegrationProblem::Kind::UnsafeExecutablePath,
                   Context);
        for (const QByteArray &Entry : Entries)
            FUZZ_CHECK(!QFile::exists(QFile::decodeName(Entry)), Context);
        return 0;
    }
    const bool Utf8 = QString::fromUtf8(Path).toUtf8() == Path;
    for (const IntegrationProblem &Problem : Problems)
        FUZZ_CHECK(!Utf8 && Problem.kind == IntegrationProblem::Kind::CannotCarryPath, Context);
    // Without UTF-8 the KDE, Nemo, Thunar and freedesktop entries cannot name the program.
    FUZZ_CHECK(Problems.size() == (Utf8 ? 0 : 4), Context);

    const Words Wanted{PathBytes, File};
    if (Utf8) {
        const std::optional<std::string> Kde = ExecValue(ReadAll(ServiceMenu));
        FUZZ_CHECK(Kde.has_value(), Context);
        const std::optional<std::string> KdeLine = KioLine(*Kde, File);
        FUZZ_CHECK(KdeLine.has_value(), Context + "\nExec: " + ShowBytes(*Kde));
        const std::optional<Words> KdeWords = Split(*KdeLine, true);
        FUZZ_CHECK(KdeWords == Wanted,
                   Context + "\nKIO runs " + ShowWords(KdeWords.value_or(Words{})));

        const std::optional<std::string> Nemo = ExecValue(ReadAll(NemoAction));
        FUZZ_CHECK(Nemo.has_value(), Context);
        const std::optional<std::string> NemoCommand = NemoLine(*Nemo, File);
        FUZZ_CHECK(NemoCommand.has_value(), Context + "\nExec: " + ShowBytes(*Nemo));
        const std::optional<Words> NemoWords = Split(*NemoCommand, false);
        FUZZ_CHECK(NemoWords == Wanted,
                   Context + "\nNemo runs " + ShowWords(NemoWords.value_or(Words{})));
    } else {
        FUZZ_CHECK(!QFile::exists(QFile::decodeName(ServiceMenu)) &&
                       !QFile::exists(QFile::decodeName(NemoAction)),
                   Context);
    }

    // GNOME Files passes the name relative to the folder it shows; the script makes it whole. It
    // may also give the full path in its variable, followed by a line break, as GNOME Files does:
    // the script must come to the same file, whatever line breaks the name holds.
    const std::string Whole =
        File.empty() || File[0] == '/' ? File : TheScene->WorkPath.toStdString() + '/' + File;
    const std::string Selection =
        (Choices & 8) ? "NAUTILUS_SCRIPT_SELECTED_FILE_PATHS=" + Whole + '\n' : std::string();
    const Words FromScript = RunScript(ReadAll(Script), TheScene->WorkPath, File,
                                       TheScene->WorkPath + "/script", Selection)
                                 .value_or(Words{"(the script failed)"});
    Words ScriptWanted{PathBytes};
    if (!File.empty())
        ScriptWanted.push_back(Whole);
    FUZZ_CHECK(FromScript == ScriptWanted, Context + "\nthe script runs " + ShowWords(FromScript));
    return 0;
}
