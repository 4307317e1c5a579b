// runningExecutablePath seen from a copy of this test program: the copy, started as a child, asks
// for its path once (as the window does when it opens), then does to its own file what the row
// says, asks again and prints the answer.

#include "Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {
const char kProbe[] = "--probe";
const QString kNone = QStringLiteral("<none>");
// A folder name with every character that a command line treats specially.
const QString kOddFolder = QStringLiteral("a b'c\"$`\\%");

// probe runs in the child: Action is "stay", "move:<path>", "delete" or "replace".
int probe(const QString &Action)
{
    const std::optional<QString> Before = platform::runningExecutablePath();
    // Qt works out its own answer at the first call and keeps it.
    (void)QCoreApplication::applicationFilePath();
    if (!Before)
        return 2;
    bool Done = true;
    if (Action.startsWith(QStringLiteral("move:")))
        Done = QFile::rename(*Before, Action.mid(5));
    else if (Action == QStringLiteral("delete"))
        Done = QFile::remove(*Before);
    else if (Action == QStringLiteral("replace"))
        Done = QFile::remove(*Before) && QFile::copy(QStringLiteral("/bin/true"), *Before);
    if (!Done)
        return 3;
    const std::optional<QString> After = platform::runningExecutablePath();
    std::fputs(qPrintable(After.value_or(kNone)), stdout);
    return 0;
}
} // namespace

class ExecutablePathTest : public QObject {
    Q_OBJECT
private slots:
    void ownProgram()
    {
        const std::optional<QString> Path = platform::runningExecutablePath();
        QVERIFY(Path);
        QCOMPARE(*Path, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    }

    void followsTheFile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected"); // relative to the temporary folder
        QTest::newRow("left alone") << "stay"
                                    << "kvsha1";
        QTest::newRow("renamed") << "move:{}/kvsha1-new"
                                 << "kvsha1-new";
        QTest::newRow("moved to an odd folder")
            << "move:{}/" + kOddFolder + "/kvsha1" << kOddFolder + "/kvsha1";
        QTest::newRow("started through a link") << "stay via link"
                                                << "kvsha1";
        QTest::newRow("deleted") << "delete" << QString();
        QTest::newRow("replaced") << "replace" << QString();
    }
    void followsTheFile()
    {
        QFETCH(QString, action);
        QFETCH(QString, expected);
        QTemporaryDir Folder;
        QVERIFY(Folder.isValid());
        const QDir Root(QFileInfo(Folder.path()).canonicalFilePath());
        const QString Copy = Root.filePath("kvsha1");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), Copy));
        QVERIFY(Root.mkpath(kOddFolder));
        QString Started = Copy;
        if (action.endsWith(" via link")) {
            Started = Root.filePath("link");
            QVERIFY(QFile::link(Copy, Started));
            action.chop(9);
        }
        action.replace("{}", Root.path());

        QProcess Child;
        Child.start(Started, {kProbe, action});
        QVERIFY(Child.waitForFinished(30000));
        QCOMPARE(Child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(Child.exitCode(), 0);
        const QString Answer = QString::fromLocal8Bit(Child.readAllStandardOutput());
        QCOMPARE(Answer, expected.isNull() ? kNone : Root.filePath(expected));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication Application(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], kProbe) == 0)
        return probe(QString::fromLocal8Bit(argv[2]));
    ExecutablePathTest Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "ExecutablePathTest.moc"
