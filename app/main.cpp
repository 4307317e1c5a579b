// The program's entry: the application object, the title, then the main window and its event loop.

#include "Application.h"
#include "Program.h"

int main(int argc, char *argv[])
{
    TApplication Application(argc, argv);
    SetApplicationTitle(kSwedishApplicationTitle);
    return RunMainWindow();
}
