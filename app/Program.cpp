#include "app/Program.h"

#include "listwindow/ListDisposal.h"
#include "listwindow/ListOpen.h"
#include "listwindow/ListWindow.h"
#include "mainwindow/Main.h"

#include <QEvent>

namespace {
// RunEventLoop runs the event loop, then deletes the windows that closed at its end: the last list
// window to close ends the loop before its deletion comes round, and its run's threads must be
// joined, and its run freed, before the program ends.
int RunEventLoop()
{
    const int ExitCode = QApplication::exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    WaitForDisposals();
    return ExitCode;
}
} // namespace

int RunMainWindow()
{
    // --check and --create open a list window in place of the main window; the exit status says
    // whether its job was done in full when it closed, as a checker's does.
    if (const ListCommandLine List = RunListCommandLine(); List.Found) {
        if (!List.Opened)
            return List.ExitCode;
        bool Succeeded = false;
        List.Window->setOnClosed([&Succeeded](bool Done) { Succeeded = Done; });
        const int ExitCode = RunEventLoop();
        return ExitCode != 0 ? ExitCode : Succeeded ? 0 : 1;
    }
    TfrmMain Form;
    if (Form.closedWhileCreated())
        return 0;
    Form.show();
    return RunEventLoop();
}
