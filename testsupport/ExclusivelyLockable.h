// ExclusivelyLockable tells whether a writer could take the file's exclusive lock now, as it can
// only once whatever read the file has released it: tests ask it after a digest, however the
// digest ended, to see that nothing is left holding or reading the file.

#pragma once

#include "fileio/Descriptor.h"

#include <fcntl.h>
#include <string>
#include <sys/file.h>

inline bool ExclusivelyLockable(const std::string &Name)
{
    const Descriptor File = Descriptor::Open(Name.c_str(), O_RDONLY | O_CLOEXEC);
    return File.Valid() && ::flock(File.Get(), LOCK_EX | LOCK_NB) == 0;
}
