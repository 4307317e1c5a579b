// How the window words the failure of a routine that touched a file, so that every error box of
// the program gives its reasons alike.

#pragma once

#include "fileio/FileAccess.h"

#include <QString>

// FileFailureReason says, in the language of the moment, why Result is a failure: the wording of
// its error number (ErrorReason.h), or the program's words for a file that another program holds
// locked or is writing to, that changed while it was read, or whose size is not known before it
// is read. It fits after the file's name and a colon.
QString FileFailureReason(const FileResult &Result);
