// A whole file in memory: for the files that are taken in at once rather than streamed through a
// digest, such as signature files, checksum lists and Thunar's list of actions. Each caller sets
// its own limit, as each knows how large its files can reasonably be, and words the outcome itself.

#pragma once

#include "fileio/FileAccess.h"

#include <atomic>
#include <cstdint>
#include <string>

// WholeFile is what ReadWholeFile read.
struct WholeFile {
    // Done with the whole file in Bytes; TooLarge (Error EFBIG) for a file over the limit; Failed
    // with errno for a read that the system refused.
    FileResult Result;
    std::string Bytes; // empty unless Done
};

// ReadWholeFile reads File, just opened with LockedReadFile::Open and not read from yet, from its
// start to its end, never more than MaximumSize bytes. A file whose size at the open is over the
// limit is TooLarge without a byte read; one that grows past it while it is read is TooLarge as
// soon as one byte past the limit has come, so a huge file costs no more than one at the limit.
//
// The reads go on to the end of the file whatever its size said at the open: a file that grew or
// shrank since, or one that the system makes up as it is read (in /proc, of size 0), comes whole
// as it was read. A caller that wants the file as it was opened asks File.CheckUnchanged and
// compares the size afterwards. Cost: one allocation of the size at the open and a byte, and
// doublings only for a file that grows or has no size of its own.
//
// Watch, for a file large enough to take seconds, has the bytes read so far added to Done as they
// come and ends the read with Cancelled soon after Stop turns true: the reads are then of 8 MiB at
// most, a tenth of a second even from a slow disk.
struct WholeFileWatch {
    std::atomic<std::uint64_t> *Done = nullptr;
    const std::atomic<bool> *Stop = nullptr;
};
WholeFile ReadWholeFile(LockedReadFile &File, std::uint64_t MaximumSize,
                        const WholeFileWatch &Watch = {});

// ReadWholeStream reads Descriptor (a pipe, a terminal, standard input or any open file) from where
// it stands to its end, never more than MaximumSize bytes, as ReadWholeFile does but without a size
// to start from and without the checks of a locked file.
WholeFile ReadWholeStream(int Descriptor, std::uint64_t MaximumSize);
