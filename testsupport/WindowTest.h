// What the tests of every window share: a wait for the window system's activation, a fixture with
// the command line and a folder for the test's files, and a test program's entry that uses the
// program's own application object and the window system that the test run asks for.

#pragma once

#include "gui/Application.h"
#include "platform/Platform.h"
#include "testsupport/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

// WaitUntilActive asks for Window to be the active window and waits until the application has
// taken it as such, so that focus and key presses land as they would for a user. The offscreen
// platform does what it is asked; a Wayland compositor activates a window on its own, when it
// maps it or when a box over it closes, and no program can ask it to. QTest's qWaitForWindowActive
// settles for an exposed window there, which can come before the activation.
inline bool WaitUntilActive(QWidget &Window)
{
    Window.activateWindow();
    return QTest::qWaitFor([&Window] { return QApplication::activeWindow() == &Window; });
}

// WindowSystemPlacesWindows tells whether the windows' places on the screen are the window
// system's alone: a Wayland compositor neither takes a position from a program nor tells one.
inline bool WindowSystemPlacesWindows()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// TestFolderFixture keeps the folder of the running test function's files and gives each test
// the command line it asks for. A test class's init calls one of the start functions, and its
// cleanup calls endTest.
class TestFolderFixture {
protected:
    // startTest gives the test what a program starts with and an earlier test may have changed:
    // the command line Parameters and the Swedish title, which a window made in English sets for
    // the whole process.
    void startTest(const QStringList &Parameters)
    {
        SetApplicationTitle(kSwedishApplicationTitle);
        platform::setCommandLineParameters(Parameters);
    }

    // startTestInFolder starts the test in English, with a new empty folder m_folder for its files.
    void startTestInFolder()
    {
        startTest(QStringList{QStringLiteral("/ENGLISH")});
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    // endTest removes the folder and gives the process its own command line.
    void endTest()
    {
        m_folder.reset();
        platform::setCommandLineParameters(std::nullopt);
    }

    std::unique_ptr<QTemporaryDir> m_folder;
};

// KVSHA1_WINDOW_TEST_MAIN is QTEST_MAIN with the program's TApplication, whose notify shows an
// escaping exception as the program does. The tests run on the offscreen platform that CTest sets
// for them, unless KVSHA1_TEST_PLATFORM names another (scripts/test-wayland: "wayland").
#define KVSHA1_WINDOW_TEST_MAIN(TestClass)                                                         \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        if (const QByteArray Platform = qgetenv("KVSHA1_TEST_PLATFORM"); !Platform.isEmpty())      \
            qputenv("QT_QPA_PLATFORM", Platform);                                                  \
        TApplication Application(argc, argv);                                                      \
        TestClass Test;                                                                            \
        return QTest::qExec(&Test, argc, argv);                                                    \
    }
