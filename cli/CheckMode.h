// kvsha1sum --check: every LIST (standard input without one) read whole by the list format's one
// reader, its files checked by a list run on every processor the process may use, and the
// verdicts written in the list's order as GNU's tools word them, each as soon as it and every one
// before it are known. Lines of any algorithm the program computes are checked (a mixed list is
// fine); with -a, those of that algorithm only. Names are opened as the list gives them, relative
// to the working folder, as GNU's tools open them.
//
// Beyond GNU: a SHA-1 file that holds a collision attack FAILS, whatever its digest; a file that
// changed while it was read fails to be read, with the reason; lines of an algorithm that is not
// checked are counted apart from the improperly formatted ones.

#pragma once

#include "cli/Options.h"

class Output;

// CheckLists checks every list of Options.Files and gives the exit status: 0 when every list had
// a line to check and every file it names matched (and, with --strict, no line was left
// unchecked), 1 otherwise.
int CheckLists(const CliOptions &Options, Output &Out);
