// The file-manager entries are checked the way each file manager reads and runs them: the
// desktop entry's Exec line by the freedesktop rules (string escapes, then quoting, then field
// codes), Nemo's by its token expansion followed by GLib's shell-like splitting, and the GNOME
// Files script by running it. A recording program stands in for the executable and says which
// arguments it was given.

#include "platform/FileManagerIntegration.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using platform::IntegrationProblem;
using Kind = IntegrationProblem::Kind;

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
// beginning of a word. Nothing is expanded.
QStringList glibShellArguments(const QString &Line, QString &Error)
{
    QStringList Arguments;
    QString Word;
    bool InWord = false;
    for (qsizetype I = 0; I < Line.size(); ++I) {
        const QChar C = Line[I];
        if (C == u' ' || C == u'\t' || C == u'\n') {
            if (InWord)
                Arguments << Word;
            Word.clear();
            InWord = false;
        } else if (C == u'#' && !InWord) {
            while (I + 1 < Line.size() && Line[I + 1] != u'\n')
                ++I;
        } else if (C == u'\'') {
            InWord = true;
            const qsizetype Close = Line.indexOf(u'\'', I + 1);
            if (Close < 0) {
                Error = "unterminated single quote";
                return {};
            }
            Word += Line.mid(I + 1, Close - I - 1);
            I = Close;
        } else if (C == u'"') {
            InWord = true;
            for (++I;; ++I) {
                if (I == Line.size()) {
                    Error = "unterminated double quote";
                    return {};
                }
                if (Line[I] == u'"')
                    break;
                if (Line[I] == u'\\' && I + 1 < Line.size() &&
                    QStringLiteral("\"\\`$\n").contains(Line[I + 1])) {
                    ++I;
                    if (Line[I] != u'\n')
                        Word += Line[I];
                    continue;
                }
                Word += Line[I];
            }
        } else if (C == u'\\' && I + 1 < Line.size()) {
            InWord = true;
            ++I;
            if (Line[I] != u'\n')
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
const QByteArray kRecorder = "#!/bin/sh\n"
                             "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > "
                             "\"$KVSHA1_TEST_RECORD.part\"\n"
                             "mv \"$KVSHA1_TEST_RECORD.part\" \"$KVSHA1_TEST_RECORD\"\n";

// Someone else's program that a path turned into text and back would name instead.
const QByteArray kDecoy = "#!/bin/sh\nprintf '<the decoy ran>\\0' > \"$KVSHA1_TEST_RECORD\"\n";

} // namespace

Q_DECLARE_METATYPE(ForeignSetup)

class FileManagerIntegrationTest : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> m_root;
    std::optional<EnvScope> m_dataHome;
    QString m_record;

    QString data() const { return m_root->filePath("data"); }
    QString serviceMenu() const { return data() + "/kio/servicemenus/kvsha1.desktop"; }
    QString script(const QString &Name) const { return data() + "/nautilus/scripts/" + Name; }
    QString nemoAction() const { return data() + "/nemo/actions/kvsha1.nemo_action"; }

    // recorded runs Start, which starts a program, and returns the arguments that the recorder
    // received, or a note that it did not run within a few seconds.
    template <typename Launch> QStringList recorded(Launch &&Start)
    {
        QFile::remove(m_record);
        Start();
        if (!QTest::qWaitFor([&] { return QFile::exists(m_record); }, 10000))
            return {"<the recorder did not run>"};
        QList<QByteArray> Parts = ReadFile(m_record).split('\0');
        Parts.removeLast(); // after the last terminator
        QStringList Arguments;
        for (const QByteArray &Part : Parts)
            Arguments << QString::fromUtf8(Part);
        return Arguments;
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
        removeTree(bytes(m_root->path()));
        m_root.reset();
        qunsetenv("KVSHA1_TEST_RECORD");
    }

    void addWritesEveryEntryInTheChosenLanguage()
    {
        // A stale, non-executable entry from an older version is replaced whole.
        QVERIFY(writeFile(serviceMenu(), kMarker + "\n[Desktop Entry]\nName=old\n"));
        QVERIFY(::chmod(QFile::encodeName(serviceMenu()).constData(), 0644) == 0);

        QList<IntegrationProblem> Problems =
            platform::addFileManagerIntegration("&SHA1!", "/opt/kv/bin/kvsha1");
        QVERIFY2(Problems.isEmpty(), qPrintable(describe(Problems)));
        QCOMPARE(filesUnder(data()),
                 (QStringList{"kio/servicemenus/kvsha1.desktop", "nautilus/scripts/SHA1!",
                              "nemo/actions/kvsha1.nemo_action"}));
        QCOMPARE(modeOf(serviceMenu()), mode_t(0755));
        QCOMPARE(modeOf(script("SHA1!")), mode_t(0755));
        QCOMPARE(modeOf(nemoAction()), mode_t(0644));

        KeyFile Kde = readKeyFile(serviceMenu());
        QCOMPARE(Kde["Desktop Entry"]["Type"], "Service");
        QCOMPARE(Kde["Desktop Entry"]["MimeType"], "all/allfiles;");
        QCOMPARE(Kde["Desktop Entry"]["Actions"], "SHA1;");
        QCOMPARE(Kde["Desktop Entry"].value("Name"), QString());
        QCOMPARE(Kde["Desktop Action SHA1"]["Name"], "&SHA1!");
        QCOMPARE(Kde["Desktop Action SHA1"]["Exec"], "\"/opt/kv/bin/kvsha1\" %f");
        KeyFile Nemo = readKeyFile(nemoAction());
        QCOMPARE(Nemo["Nemo Action"]["Name"], "_SHA1!");
        QCOMPARE(Nemo["Nemo Action"]["Exec"], "\"/opt/kv/bin/kvsha1\" %F");
        QCOMPARE(Nemo["Nemo Action"]["Selection"], "s");
        QCOMPARE(Nemo["Nemo Action"]["Extensions"], "any;");
        QCOMPARE(Nemo["Nemo Action"]["Quote"], "double");
        QVERIFY(ReadFile(script("SHA1!")).startsWith("#!/bin/sh\n"));
        QVERIFY(ReadFile(script("SHA1!")).contains("exec '/opt/kv/bin/kvsha1' \"$1\""));

        // Again in English, from a program that has moved: every entry follows, and the Swedish
        // script does not linger.
        Problems = platform::addFileManagerIntegration("KV-&SHA1!", "/usr/local/bin/kvsha1");
        QVERIFY2(Problems.isEmpty(), qPrintable(describe(Problems)));
        QCOMPARE(filesUnder(data()),
                 (QStringList{"kio/servicemenus/kvsha1.desktop", "nautilus/scripts/KV-SHA1!",
                              "nemo/actions/kvsha1.nemo_action"}));
        QCOMPARE(modeOf(script("KV-SHA1!")), mode_t(0755));
        Kde = readKeyFile(serviceMenu());
        QCOMPARE(Kde["Desktop Action SHA1"]["Name"], "KV-&SHA1!");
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
            platform::addFileManagerIntegration("KV-&SHA1!", bytes(Program));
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
        const QStringList NemoCommand =
            glibShellArguments(nemoCommandLine(NemoExec, Chosen), Error);
        QVERIFY2(Error.isEmpty(), qPrintable(Error));
        QCOMPARE(NemoCommand.first(), Program);
        QCOMPARE(runDirectly(NemoCommand, ChosenFolder), Expected);

        // GNOME Files runs the script in the chosen file's folder, with the file's name relative
        // to it (its full path from a search view), and describes the selection in the
        // environment too.
        const QStringList Selection{"NAUTILUS_SCRIPT_SELECTED_FILE_PATHS=" + Chosen + "\n"};
        QCOMPARE(runDirectly({script("KV-SHA1!"), Chosen}, ChosenFolder, Selection), Expected);
        QCOMPARE(runDirectly({script("KV-SHA1!"), QFileInfo(Chosen).fileName()}, ChosenFolder,
                             Selection),
                 Expected);
        QCOMPARE(runDirectly({script("KV-SHA1!")}, ChosenFolder), QStringList());

        for (const QString &File : filesUnder(m_root->path()))
            QVERIFY2(QFileInfo(File).fileName() != u"pwned", "a path was run as a command");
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
        QVERIFY(platform::addFileManagerIntegration("&SHA1!", bytes(Program)).isEmpty());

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
        const QList<IntegrationProblem> Problems =
            platform::addFileManagerIntegration("&SHA1!", bytes(program));
        QCOMPARE(Problems.size(), 1);
        QCOMPARE(Problems[0].kind, Kind::UnsafeExecutablePath);
        QCOMPARE(Problems[0].path, bytes(program));
        QVERIFY(!QFileInfo::exists(data()));
    }

    void removeDeletesOurEntriesAndNothingElse()
    {
        QVERIFY(platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").isEmpty());
        // The other language's script, as an older version could have left it.
        QVERIFY(writeFile(script("KV-SHA1!"), "#!/bin/sh\n" + kMarker + "\n"));
        const QStringList Foreign{
            "kio/servicemenus/other.desktop", "kio/servicemenus/.kvsha1.desktop.bak",
            "nautilus/scripts/SHA1",          "nautilus/scripts/Another script",
            "nemo/actions/other.nemo_action", "nemo/kvsha1.nemo_action"};
        for (const QString &Name : Foreign)
            QVERIFY(writeFile(data() + "/" + Name, Name.toUtf8()));

        QList<IntegrationProblem> Problems = platform::removeFileManagerIntegration();
        QVERIFY2(Problems.isEmpty(), qPrintable(describe(Problems)));
        QStringList Left = Foreign;
        Left.sort();
        QCOMPARE(filesUnder(data()), Left);
        for (const QString &Name : Foreign)
            QCOMPARE(ReadFile(data() + "/" + Name), Name.toUtf8());

        // Nothing left to remove is no error, and creates nothing.
        Problems = platform::removeFileManagerIntegration();
        QVERIFY2(Problems.isEmpty(), qPrintable(describe(Problems)));
        QCOMPARE(filesUnder(data()), Left);
        QVERIFY(QDir(data()).removeRecursively());
        QVERIFY(platform::removeFileManagerIntegration().isEmpty());
        QVERIFY(!QFileInfo::exists(data()));
    }

    // A name taken by a directory, or a folder on the way that is a file, fails with the system's
    // reason; the other entries are written, and removed, all the same.
    void failuresNameWhatAndWhy()
    {
        QVERIFY(QDir().mkpath(script("KV-SHA1!")));
        QVERIFY(writeFile(script("KV-SHA1!") + "/inside", "x"));
        QVERIFY(writeFile(data() + "/nemo", "a file where a folder belongs"));

        QList<IntegrationProblem> Problems =
            platform::addFileManagerIntegration("KV-&SHA1!", "/opt/kv/kvsha1");
        QCOMPARE(Problems.size(), 2);
        QCOMPARE(Problems[0].kind, Kind::CannotWrite);
        QCOMPARE(Problems[0].path, bytes(script("KV-SHA1!")));
        QCOMPARE(Problems[0].error, EISDIR);
        QCOMPARE(Problems[1].kind, Kind::CannotWrite);
        QCOMPARE(Problems[1].path, bytes(data() + "/nemo"));
        QCOMPARE(Problems[1].error, ENOTDIR);
        QCOMPARE(readKeyFile(serviceMenu())["Desktop Action SHA1"]["Name"], "KV-&SHA1!");
        QCOMPARE(filesUnder(data()), (QStringList{"kio/servicemenus/kvsha1.desktop",
                                                  "nautilus/scripts/KV-SHA1!/inside", "nemo"}));

        Problems = platform::removeFileManagerIntegration();
        QCOMPARE(Problems.size(), 1);
        QCOMPARE(Problems[0].kind, Kind::CannotRemove);
        QCOMPARE(Problems[0].path, bytes(script("KV-SHA1!")));
        QVERIFY(Problems[0].error != 0);
        QCOMPARE(filesUnder(data()), (QStringList{"nautilus/scripts/KV-SHA1!/inside", "nemo"}));
    }

    void unwritableFolderFails()
    {
        if (::geteuid() == 0)
            QSKIP("root may write into a folder without write permission");
        QVERIFY(platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").isEmpty());
        const QString Folder = data() + "/kio/servicemenus";
        QVERIFY(::chmod(QFile::encodeName(Folder).constData(), 0555) == 0);

        QList<IntegrationProblem> Problems =
            platform::addFileManagerIntegration("KV-&SHA1!", "/opt/kv/kvsha1");
        QCOMPARE(Problems.size(), 1);
        QCOMPARE(Problems[0].kind, Kind::CannotWrite);
        QCOMPARE(Problems[0].path, bytes(serviceMenu()));
        QCOMPARE(Problems[0].error, EACCES);
        // The old entry stays as it was; the others follow the new language.
        QCOMPARE(readKeyFile(serviceMenu())["Desktop Action SHA1"]["Name"], "&SHA1!");
        QCOMPARE(readKeyFile(nemoAction())["Nemo Action"]["Name"], "KV-_SHA1!");

        Problems = platform::removeFileManagerIntegration();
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
            EnvScope XdgScope("XDG_DATA_HOME", Xdg);
            QCOMPARE(platform::userDataFolder(), bytes(Home + "/.local/share"));
            QVERIFY(platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").isEmpty());
            QVERIFY(QFileInfo::exists(Home + "/.local/share/kio/servicemenus/kvsha1.desktop"));
            QCOMPARE(platform::fileManagerEntryPaths().first(),
                     bytes(Home + "/.local/share/kio/servicemenus/kvsha1.desktop"));
            QVERIFY(platform::removeFileManagerIntegration().isEmpty());
            QCOMPARE(filesUnder(Home), QStringList());
        }
        QCOMPARE(modeOf(Home + "/.local/share/kio"), mode_t(0700));
        QVERIFY(!QFileInfo::exists(data()));
    }

    // A program in a folder whose name is not UTF-8: the desktop entry and the Nemo action, which
    // hold only UTF-8, are refused by name, and the script, which holds bytes, starts that very
    // program and not the one that the name with replacement characters leads to.
    void programPathThatIsNotUtf8()
    {
        const QByteArray Program = bytes(m_root->path()) + "/caf\xe5/kvsha1";
        const QByteArray Decoy = bytes(QString::fromUtf8(Program));
        QVERIFY(Decoy != Program);
        QVERIFY(writeBytes(Program, kRecorder, 0755));
        QVERIFY(writeBytes(Decoy, kDecoy, 0755));
        const QString Chosen = m_root->filePath("chosen.txt");
        QVERIFY(writeFile(Chosen, "data"));

        const QList<IntegrationProblem> Problems =
            platform::addFileManagerIntegration("KV-&SHA1!", Program);
        QCOMPARE(Problems.size(), 2);
        QCOMPARE(Problems[0].kind, Kind::CannotCarryPath);
        QCOMPARE(Problems[0].path, bytes(serviceMenu()));
        QCOMPARE(Problems[1].kind, Kind::CannotCarryPath);
        QCOMPARE(Problems[1].path, bytes(nemoAction()));
        QCOMPARE(filesUnder(data()), QStringList{"nautilus/scripts/KV-SHA1!"});
        QCOMPARE(runDirectly({script("KV-SHA1!"), Chosen}, m_root->path()), QStringList{Chosen});
    }

    // A data folder whose name is not UTF-8 gets the entries itself, not a folder of a similar
    // name, and they are removed from there again.
    void dataFolderThatIsNotUtf8()
    {
        const QByteArray Data = bytes(m_root->path()) + "/d\xe5ta";
        EnvScope Scope("XDG_DATA_HOME", Data);
        QCOMPARE(platform::userDataFolder(), Data);
        const QList<QByteArray> Entries{Data + "/kio/servicemenus/kvsha1.desktop",
                                        Data + "/nautilus/scripts/SHA1!",
                                        Data + "/nemo/actions/kvsha1.nemo_action"};

        QList<IntegrationProblem> Problems =
            platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1");
        QVERIFY2(Problems.isEmpty(), qPrintable(describe(Problems)));
        for (const QByteArray &Entry : Entries)
            QVERIFY2(existsAt(Entry), Entry.constData());
        QVERIFY(!existsAt(bytes(QString::fromUtf8(Data))));

        Problems = platform::removeFileManagerIntegration();
        QVERIFY2(Problems.isEmpty(), qPrintable(describe(Problems)));
        for (const QByteArray &Entry : Entries)
            QVERIFY2(!existsAt(Entry), Entry.constData());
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
            platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1");
        QCOMPARE(Problems.size(), 1);
        QCOMPARE(Problems[0].kind, Kind::NotOurs);
        QCOMPARE(Problems[0].path, Foreign);
        QVERIFY(!Problems[0].isFailure());
        QVERIFY(QFileInfo(serviceMenu()).isFile());
        QVERIFY(QFileInfo(script("SHA1!")).isFile());
        QCOMPARE(snapshot(Foreign), Before);

        Problems = platform::removeFileManagerIntegration();
        QCOMPARE(Problems.size(), 1);
        QCOMPARE(Problems[0].kind, Kind::NotOurs);
        QCOMPARE(Problems[0].path, Foreign);
        QVERIFY(!QFileInfo::exists(serviceMenu()));
        QVERIFY(!QFileInfo::exists(script("SHA1!")));
        QCOMPARE(snapshot(Foreign), Before);
    }

    // A file that cannot be read cannot be told to be the program's: it is neither replaced nor
    // deleted, and that is a failure with the system's reason.
    void unreadableFileIsLeftAsItWas()
    {
        if (::geteuid() == 0)
            QSKIP("root reads a file without read permission");
        QVERIFY(platform::addFileManagerIntegration("&SHA1!", "/opt/kv/kvsha1").isEmpty());
        const QByteArray Entry = bytes(serviceMenu());
        QVERIFY(::chmod(Entry.constData(), 0) == 0);

        QList<IntegrationProblem> Problems =
            platform::addFileManagerIntegration("&SHA1!", "/opt/kv/other");
        QCOMPARE(Problems.size(), 1);
        QCOMPARE(Problems[0].kind, Kind::CannotWrite);
        QCOMPARE(Problems[0].path, Entry);
        QCOMPARE(Problems[0].error, EACCES);
        Problems = platform::removeFileManagerIntegration();
        QCOMPARE(Problems.size(), 1);
        QCOMPARE(Problems[0].kind, Kind::CannotRemove);
        QCOMPARE(modeOf(serviceMenu()), mode_t(0));
        QVERIFY(::chmod(Entry.constData(), 0644) == 0);
        QVERIFY(ReadFile(serviceMenu()).contains("/opt/kv/kvsha1"));
    }
};

QTEST_GUILESS_MAIN(FileManagerIntegrationTest)
#include "FileManagerIntegrationTest.moc"
