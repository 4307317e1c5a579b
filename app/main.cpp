// The program's entry: --help and --version answer without a window; otherwise the application
// object, the title, then the main window and its event loop.

#include "app/CommandLineInfo.h"
#include "app/Program.h"
#include "gui/Application.h"

int main(int argc, char *argv[])
{
    if (const std::optional<int> ExitCode = RunInformationSwitch(argc, argv))
        return *ExitCode;
    TApplication Application(argc, argv);
    SetApplicationTitle(kSwedishApplicationTitle);
    return RunMainWindow();
}
