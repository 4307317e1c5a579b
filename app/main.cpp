// The program's entry: the application object, the title, the one main window, the event loop.

#include "Main.h"
#include "Application.h"

int main(int argc, char *argv[])
{
    TApplication Application(argc, argv);
    SetApplicationTitle(kSwedishApplicationTitle);
    TfrmMain Form;
    Form.show();
    return Application.exec();
}
