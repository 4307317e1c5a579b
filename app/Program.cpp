#include "Program.h"

#include "Main.h"

int RunMainWindow()
{
    TfrmMain Form;
    if (Form.closedWhileCreated())
        return 0;
    Form.show();
    return QApplication::exec();
}
