// The program's run through the real window: the event loop, the file named on the command line,
// and Quit, both in the loop and during the first hash.

#include "app/Program.h"
#include "listwindow/tests/ListWindowProbe.h"
#include "mainwindow/tests/MainWindowFixture.h"
#include "testsupport/FileLock.h"
#include "testsupport/ModalAnswerer.h"

#include <QThread>
#include <QTimer>

class ProgramTest : public QObject, public WindowFixture {
    Q_OBJECT
private slots:
    void init() { startTestInFolder(); }
    void cleanup() { endTest(); }

    // The program's run: the event loop runs until the window closes; Quit during the hash of the
    // file named on the command line stops the hash and ends the program, without a loop.
    void run_data()
    {
        QTest::addColumn<bool>("fileNamed");
        QTest::addColumn<QuitBy>("how");
        QTest::newRow("no file, Quit in the loop") << false << QuitBy::CtrlQ;
        QTest::newRow("no file, close button in the loop") << false << QuitBy::CloseButton;
        QTest::newRow("Quit during the first hash") << true << QuitBy::Menu;
        QTest::newRow("close button during the first hash") << true << QuitBy::CloseButton;
    }
    void run()
    {
        QFETCH(bool, fileNamed);
        QFETCH(QuitBy, how);
        const QString Name = m_folder->filePath("a.bin");
        QVERIFY(WriteFile(Name, Contents(32768)));
        platform::setCommandLineParameters(fileNamed ? QStringList{Name} : QStringList{});

        Watcher Watch;
        Watch.onReport = [&](TfrmMain &Form, int Percent) {
            if (Percent == 50)
                Quit(Form, how);
        };
        ModalAnswerer Answerer({QMessageBox::Ok});
        // Once the window has closed, nothing may handle events any more: the program is over.
        // A timer due at once sees whether an event loop still runs.
        QTimer AfterClose;
        AfterClose.setSingleShot(true);
        bool EventsAfterClose = false;
        connect(&AfterClose, &QTimer::timeout, [&] {
            EventsAfterClose = true;
            QCoreApplication::exit(1);
        });
        if (fileNamed)
            Watch.onWindowHidden = [&] {
                AfterClose.start(0);
            };
        // Without a file the window opens into the event loop and is closed from there.
        bool QuitInLoop = false;
        int LoopTicks = 0;
        QTimer Probe;
        Probe.setInterval(20);
        connect(&Probe, &QTimer::timeout, [&] {
            if (QThread::currentThread()->loopLevel() == 0)
                return;
            if (!QuitInLoop && frmMain && frmMain->isActiveWindow()) {
                QuitInLoop = true;
                Quit(*frmMain, how);
            }
            if (++LoopTicks == 1500)       // 30 s, room for a slow sanitizer run
                QCoreApplication::exit(2); // the window did not close, or its close left a loop
        });
        if (!fileNamed)
            Probe.start();
        const int ExitCode = RunMainWindow();

        QCOMPARE(ExitCode, 0);
        QVERIFY(!frmMain);
        if (fileNamed) {
            QVERIFY(!EventsAfterClose);
            QCOMPARE(Watch.percents, (QList<int>{0, 12, 25, 38, 50}));
            QCOMPARE(Answerer.count(), 0);
            QVERIFY(ExclusivelyLockable(Name));
        } else {
            QVERIFY(QuitInLoop);
            QCOMPARE(Answerer.count(), 0);
        }
    }

    // kvsha1 --check LIST ends with 0 when the list window closes with every row OK, and with 1
    // when a row is not, so that a script can wrap the window as it would a checker.
    void listExitStatus_data()
    {
        QTest::addColumn<QByteArray>("listed");
        QTest::addColumn<int>("status");
        QTest::newRow("every file OK") << QByteArray("a") << 0;
        QTest::newRow("a file with another digest") << QByteArray("not a") << 1;
    }
    void listExitStatus()
    {
        QFETCH(QByteArray, listed);
        QFETCH(int, status);
        QVERIFY(WriteFile(m_folder->filePath("a"), "a"));
        const QString List = m_folder->filePath("SHA1SUMS");
        QVERIFY(WriteFile(List, Sha1(listed) + "  a\n"));
        platform::setCommandLineParameters(QStringList{u"/ENGLISH"_qs, u"--check"_qs, List});

        // The user reads the outcome and closes the window with Esc.
        QTimer Probe;
        Probe.setInterval(20);
        int Ticks = 0;
        connect(&Probe, &QTimer::timeout, [&] {
            for (TfrmList *Window : ListWindows())
                if (ShowsOutcome(*Window))
                    QTest::keyClick(Window, Qt::Key_Escape);
            if (++Ticks == 1500)
                QCoreApplication::exit(2);
        });
        Probe.start();
        QCOMPARE(RunMainWindow(), status);
    }
};

KVSHA1_WINDOW_TEST_MAIN(ProgramTest)

#include "ProgramTest.moc"
