// What kind of storage a file sits on, as far as reading many files at once is concerned. A solid
// state disk answers several reads at once faster than one, while a rotating disk seeks between
// them and a network file system may queue them behind one another on the same link. What the
// kernel says is a hint only: a virtual machine's disk says it rotates and takes many reads at
// once. A list run therefore only starts from it, with fewer streams where more may lose, and
// finds by measuring how many pay (lists/StreamGovernor.h).

#pragma once

#include <string>

enum class StorageKind {
    Parallel, // a solid state disk, memory, or storage that tells nothing: read many files at once
    Rotating, // a rotating disk, as the kernel's block layer reports it
    Network,  // NFS, SMB/CIFS, 9p, AFS, Ceph and the like, and FUSE (see StorageOf)
};

// StorageOf looks at the storage under Name (a file or folder; symbolic links followed): its file
// system's type, and for a block device the disk's "rotational" flag, walking from a partition or
// a file system without a device of its own (btrfs, overlay) to the disk beneath. Parallel when
// nothing can be told.
StorageKind StorageOf(const std::string &Name);
