#include "app/Program.h"

#include "listwindow/ListOpen.h"
#include "mainwindow/Main.h"

#include <QEvent>

namespace {
// RunEventLoop runs the event loop, then deletes the windows that closed at its end: the last list
// window to close ends the loop before its deletion comes round, and its run's threads must be
// joined before the program ends.
int RunEventLoop()
{
    const int ExitCode = QApplication::exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ExitCode;
}
} // namespace

int RunMainWindow()
{
    // --check and --create open a list window in place of the main window.
    if (const ListCommandLine List = RunListCommandLine(); List.Found)
        return List.Opened ? RunEventLoop() : List.ExitCode;
    TfrmMain Form;
    if (Form.closedWhileCreated())
        return 0;
    Form.show();
    return RunEventLoop();
}
