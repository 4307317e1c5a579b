#include "app/Program.h"

#include "app/ListOpen.h"
#include "app/Main.h"

int RunMainWindow()
{
    // --check and --create open a list window in place of the main window.
    if (const ListCommandLine List = RunListCommandLine(); List.Found)
        return List.Opened ? QApplication::exec() : List.ExitCode;
    TfrmMain Form;
    if (Form.closedWhileCreated())
        return 0;
    Form.show();
    return QApplication::exec();
}
