// Placeholder entry point: the window does not exist yet. It only says so, so that nobody takes
// this build for the program.

#include <cstdio>

int main()
{
    std::fputs("kvsha1: the main window is not built yet.\n", stderr);
    return 1;
}
