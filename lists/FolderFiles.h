// The files below a folder that a checksum list for it names: every regular file, by its name
// relative to the folder, sorted as bytes (as `LC_ALL=C sort` does), so that the same folder
// always gives the same list.

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct FolderFile {
    std::string Name; // relative to the folder, '/'-separated, bytes
    std::uint64_t Size = 0;
    // The file the walk found, which a run reads once for all its names; Inode 0 in a listing
    // made by hand, whose names the run reads each for itself.
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
};

// A file or folder below that could not be read (its listing, or what it is): Error is errno. The
// name is empty for the folder itself.
struct FolderProblem {
    std::string Name;
    int Error = 0;
};

struct FolderListing {
    std::vector<FolderFile> Files;
    std::vector<FolderProblem> Problems;
    bool Stopped = false;
    // Symbolic links that lead out of the folder: left out, and counted so that the user learns
    // that the list holds less than the folder shows.
    std::size_t LinksOut = 0;
};

// FolderWalkOptions says how a walk runs and who watches it. The defaults walk on every usable
// processor (lists/Processors.h), unwatched and unstoppable.
struct FolderWalkOptions {
    // Stop, when set and true, ends the walk soon with Stopped, keeping what was found so far.
    const std::atomic<bool> *Stop = nullptr;
    // Found, when set, counts the files found so far, for a window to show while it waits.
    std::atomic<std::size_t> *Found = nullptr;
    // Threads walks that many folders at once; 0 means UsableProcessors().
    unsigned Threads = 0;
    // EachFolder, when set, is called on the walking thread before each folder is read: for the
    // tests that need a walk slow enough to watch.
    std::function<void()> EachFolder;
};

// ListFolderFiles walks Folder. A symbolic link is followed only to a file or folder inside
// Folder, and a folder reached twice (a link round in a circle, or to a folder listed already) is
// listed once; links that lead out of Folder are left out. Excluded, a relative name, is left out
// too: the list being written into the folder does not list itself. Devices, FIFOs and sockets
// are no files to list, and neither are links that lead nowhere. Files and Problems come sorted by
// name, the same whatever the number of threads.
//
// Real folders are walked before links to folders, so a folder that a link leads to is listed
// under its own name; the links to folders are then walked one at a time, the smallest name
// first, each with the folders below it. Several threads take folders from one stack, each folder
// opened from the top without following any link on the way (openat2's RESOLVE_NO_SYMLINKS, or
// one name at a time where the kernel lacks it), so a folder replaced by a link meanwhile is
// never followed out. Only the folders being read are open: a few descriptors per thread. A
// folder that the system shows at two places (a bind mount) is listed under the one reached first.
FolderListing ListFolderFiles(const std::string &Folder, std::string_view Excluded,
                              const FolderWalkOptions &Options);
FolderListing ListFolderFiles(const std::string &Folder, std::string_view Excluded,
                              const std::atomic<bool> *Stop = nullptr);
