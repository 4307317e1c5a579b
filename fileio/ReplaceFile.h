// Replacing a whole file at once, the one way the program writes a file.

#pragma once

#include "fileio/Descriptor.h"
#include "fileio/FileAccess.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// ReplaceFile puts a file holding Bytes under Name. The bytes go to a new hidden file in the same
// folder, which is flushed to the disk and then renamed over Name, and the folder is flushed after
// so that the rename itself survives a crash. The old file stays whole until the new one is
// complete, and any failure leaves it as it was and no temporary file behind.
//
// The new file gets Mode when one is given, else the permissions of any newly created file (0666
// less the umask). Failed with the system's reason when the folder refuses the new file, the disk
// refuses the bytes or the name cannot be replaced (a directory of that name, for one); a name
// that is empty or holds a NUL byte fails with ENOENT or EINVAL.
FileResult ReplaceFile(const std::string &Name, std::string_view Bytes,
                       std::optional<mode_t> Mode = std::nullopt);

// LockForReplacing takes the exclusive lock of the file now under Name, without waiting, and keeps
// it in Held, for a writer that is about to replace it. A program that holds the lock is reading or
// writing the file, and replacing it behind its back would pull the name from under it; with the
// lock held until the new file is in place, a careful program does not start on the old one
// meanwhile. Locked when another program holds the lock; Done otherwise, also when there is no
// regular file to lock.
FileResult LockForReplacing(const std::string &Name, Descriptor &Held);

// ProbeReplace tells whether Name's folder takes a new file now, by making a temporary file there
// and removing it again: what ReplaceFile needs before it can write, asked before the bytes exist
// (a list whose files take minutes to read). Failed with the system's reason (EROFS, EACCES,
// ENOSPC, ENOENT for a folder that is not there); the file of that name itself is not touched.
FileResult ProbeReplace(const std::string &Name);
