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
// complete, and any failure leaves it as it was and no temporary file behind. The temporary name
// is short and fixed in length, so any name that the folder takes can be replaced.
//
// A symbolic link under Name is written through, as a shell's "> Name" writes: the chain of links
// is followed (a relative target from the link's own folder), the file at its end is replaced and
// the links stay as they were; a dangling link gets its target created. A chain of more than 40
// links fails with ELOOP; so does a loop. In a sticky folder that anyone may write, a link is
// followed only when it is the writer's own or the folder owner's (EACCES otherwise), as the
// kernel itself follows links there. Other hard links of the old file keep its old bytes.
//
// The new file gets Mode when one is given, with the writer as owner. Without Mode a file that
// replaces another keeps its permission bits, group and owner: the group where the writer is in
// it (or root), the owner where the writer is root. A group that cannot be kept gets no more
// rights than others, and set-user-ID or set-group-ID goes with an owner or group not kept. A new
// name gets the permissions of any newly created file (0666 less the umask). A file whose mode
// keeps its owner from writing it (0444) is replaced all the same: the folder's permission
// decides, as for any rename. Access control lists and extended attributes are not copied.
//
// Failed with the system's reason when a link cannot be followed, the folder refuses the new
// file, the disk refuses the bytes or the name cannot be replaced (a directory of that name, for
// one); a name that is empty or holds a NUL byte fails with ENOENT or EINVAL.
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
