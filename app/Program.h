// The program's run once the application object exists: the main window (or, for --check and
// --create, a list window) and the event loop.

#pragma once

// RunMainWindow creates the main window, which hashes a file named on the command line before its
// constructor returns, shows it and runs the event loop until the window is closed. The result is
// the program's exit code. A window closed already while it was created (Quit during that first
// hash) ends the program at once: the event loop would never see that close, and would wait on
// behind a hidden window.
int RunMainWindow();
