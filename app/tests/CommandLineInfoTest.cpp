// --help and --version, run as the program itself with no display to open a window on: the text
// on standard output in the language that the switches and the locale choose, and exit code 0.

#include "testsupport/Titles.h"

#include <QProcess>
#include <QTest>
#include <functional>
#include <unistd.h>

namespace {

struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

// RunProgram starts the built program with Arguments under the locale Locale, with every way to
// reach a display taken away. Prepare, when given, sets up the process before it starts.
Run RunProgram(const QStringList &Arguments, const QString &Locale,
               const std::function<void(QProcess &)> &Prepare = {})
{
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    for (const char *Name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM",
                             "LC_NUMERIC", "LANG"})
        Environment.remove(QString::fromLatin1(Name));
    Environment.insert(u"LC_ALL"_qs, Locale);
    QProcess Program;
    Program.setProcessEnvironment(Environment);
    if (Prepare)
        Prepare(Program);
    Program.start(QStringLiteral(KVSHA1_PROGRAM), Arguments);
    Run Result;
    if (!Program.waitForFinished(30000)) {
        Program.kill();
        Program.waitForFinished();
        return Result;
    }
    Result.exitCode = Program.exitCode();
    Result.status = Program.exitStatus();
    Result.out = QString::fromUtf8(Program.readAllStandardOutput());
    Result.err = QString::fromUtf8(Program.readAllStandardError());
    return Result;
}

} // namespace

class CommandLineInfoTest : public QObject {
    Q_OBJECT
private slots:
    void answers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("start"); // what the output begins with
        QTest::addColumn<bool>("whole");    // start is the whole output
        const QString English = u"Usage: kvsha1 [/SWEDISH | /ENGLISH] [FILE]\n"_qs;
        const QString Swedish = u"Användning: kvsha1 [/SWEDISH | /ENGLISH] [FIL]\n"_qs;
        QTest::newRow("help") << QStringList{u"--help"_qs} << u"C"_qs << English << false;
        QTest::newRow("help, Swedish locale")
            << QStringList{u"--help"_qs} << u"sv_SE.UTF-8"_qs << Swedish << false;
        QTest::newRow("help, /SWEDISH")
            << QStringList{u"/swedish"_qs, u"--help"_qs} << u"C"_qs << Swedish << false;
        QTest::newRow("help, /ENGLISH on a Swedish locale")
            << QStringList{u"--help"_qs, u"/ENGLISH"_qs} << u"sv_SE.UTF-8"_qs << English << false;
        QTest::newRow("help with a file")
            << QStringList{u"/etc/hostname"_qs, u"--help"_qs} << u"C"_qs << English << false;
        QTest::newRow("version") << QStringList{u"--version"_qs} << u"C"_qs << kEnglishTitle + u'\n'
                                 << true;
        QTest::newRow("version, Swedish") << QStringList{u"--version"_qs, u"/SWEDISH"_qs} << u"C"_qs
                                          << kSwedishTitle + u'\n' << true;
        QTest::newRow("version, Swedish locale")
            << QStringList{u"--version"_qs} << u"sv_SE.UTF-8"_qs << kSwedishTitle + u'\n' << true;
        QTest::newRow("the first of both decides") << QStringList{u"--version"_qs, u"--help"_qs}
                                                   << u"C"_qs << kEnglishTitle + u'\n' << true;
    }
    void answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, locale);
        QFETCH(QString, start);
        QFETCH(bool, whole);
        const Run Result = RunProgram(arguments, locale);
        QCOMPARE(Result.status, QProcess::NormalExit);
        QCOMPARE(Result.exitCode, 0);
        if (whole)
            QCOMPARE(Result.out, start);
        else
            QVERIFY2(Result.out.startsWith(start), qPrintable(Result.out));
        QCOMPARE(Result.err, QString());
    }

    // The help names the switches and what the window and the File menu do.
    void helpContents()
    {
        const Run Result = RunProgram({u"--help"_qs}, u"C"_qs);
        for (const QString &Part :
             {u"/SWEDISH"_qs, u"/ENGLISH"_qs, u"--help"_qs, u"--version"_qs, u"FILE"_qs, u"F5"_qs,
              u"SHA1SUMS"_qs, u"context menu"_qs, u"kio/servicemenus"_qs, u"nautilus/scripts"_qs,
              u"nemo/actions"_qs, u"file-manager/actions"_qs, u"Thunar/uca.xml"_qs,
              u"caja/scripts"_qs})
            QVERIFY2(Result.out.contains(Part), qPrintable(Part));
    }

    // An answer that cannot be written is a failure that says what failed, in the language of
    // the moment, on standard error: to a full device, and to a standard output that is closed
    // (where nothing else of the program's may have taken its place).
    void writeError_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("closed"); // standard output closed, else /dev/full
        QTest::addColumn<QString>("message");
        QTest::newRow("help, full") << QStringList{u"--help"_qs} << false
                                    << u"kvsha1: write error: no space left on the device\n"_qs;
        QTest::newRow("version, full, Swedish")
            << QStringList{u"--version"_qs, u"/SWEDISH"_qs} << false
            << u"kvsha1: skrivfel: inget utrymme kvar på enheten\n"_qs;
        QTest::newRow("help, closed") << QStringList{u"--help"_qs} << true
                                      << u"kvsha1: write error: bad file descriptor\n"_qs;
        QTest::newRow("version, closed") << QStringList{u"--version"_qs} << true
                                         << u"kvsha1: write error: bad file descriptor\n"_qs;
    }
    void writeError()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, closed);
        QFETCH(QString, message);
        const Run Result = RunProgram(arguments, u"C"_qs, [closed](QProcess &Program) {
            if (closed)
                Program.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
            else
                Program.setStandardOutputFile(u"/dev/full"_qs);
        });
        QCOMPARE(Result.status, QProcess::NormalExit);
        QCOMPARE(Result.exitCode, 1);
        QCOMPARE(Result.err, message);
    }

    // Arguments that only resemble the switches keep their meaning: the program goes on to open
    // its window, which it cannot do here, and prints nothing of the help.
    void otherArgumentsStartTheWindow_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("-help") << u"-help"_qs;
        QTest::newRow("--HELP") << u"--HELP"_qs;
        QTest::newRow("--versions") << u"--versions"_qs;
    }
    void otherArgumentsStartTheWindow()
    {
        QFETCH(QString, argument);
        const Run Result = RunProgram({argument}, u"C"_qs);
        QVERIFY(Result.status != QProcess::NormalExit || Result.exitCode != 0);
        QCOMPARE(Result.out, QString());
    }
};

QTEST_GUILESS_MAIN(CommandLineInfoTest)
#include "CommandLineInfoTest.moc"
