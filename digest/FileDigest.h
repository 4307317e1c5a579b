// The digest of a file's contents in any algorithm of the table (digest/Algorithms.h), or several
// in one read, for callers that hash many files at once (the list window) as well as for the main
// window, whose SHA1File is this with SHA-1.
//
// Everything SHA1File promises holds here for every algorithm: the file is read under its shared
// lock and lease, the outcome is Changed, BeingWritten or SizeUnknown whenever the bytes read may
// be of no version of the file, Stop and the progress work alike, and nothing is kept beyond the
// call. The collision check runs for SHA-1 only, and only when asked.

#pragma once

#include "digest/Algorithms.h"
#include "digest/SHA1File.h"

#include <atomic>
#include <cstdint>
#include <string>

// FileDigestRequest says how DigestFile reads. Every field has the value a caller without a
// window wants.
struct FileDigestRequest {
    // What to digest; several algorithms are digested in one read, each piece handed to every
    // engine while it is in the cache. Empty means SHA-1.
    DigestSet Algorithms{DigestAlgorithm::SHA1};
    // Check every block for a SHA-1 collision attack (ignored without SHA-1).
    bool CheckAttack = false;
    // Reports and pauses as SHA1File gives them; nullptr for none.
    HashProgressReceiver *Window = nullptr;
    // When set, raised by the bytes digested as the read goes on (relaxed; once per 64 KiB and at
    // the end), so that a caller hashing many files can show progress over all bytes without a
    // receiver. Whatever the outcome, the bytes digested are all added: the file's size when it
    // succeeded.
    std::atomic<std::uint64_t> *BytesDone = nullptr;
    // When set and true, the read ends with Cancelled within a few milliseconds, also while it
    // waits for a slow disk (a read already under way still ends first; it is one read of at
    // most 1 MiB).
    const std::atomic<bool> *Stop = nullptr;
    // Without a Window: whether a file large enough to gain from it (512 KiB up) may be read on a
    // thread of its own while this one digests. A caller that has every processor busy with a
    // file of its own says false: the second thread would only wait for a processor, and the
    // calling thread then reads for itself, whatever the size.
    bool ReadAhead = true;
    // Set by a caller that has just found FileName to be a regular file with a status query of its
    // own (a list run learning the sizes, a folder's walk): the digest then spares its own. A name
    // that has become something else since is opened all the same, without waiting (a FIFO too),
    // and ends as Changed, or Failed with the open's errno (ENOENT when it is gone).
    bool FoundRegular = false;
};

// FileDigestResult is what DigestFile found. Digests holds one digest per algorithm asked for;
// it and AttackFound are meaningful only when Outcome succeeded. Size is the file's size at the
// open (0 when it was not opened), and Identity the file's identity then: when Outcome succeeded,
// the digests are of every name that leads to a file of that identity at the end.
struct FileDigestResult {
    FileResult Outcome;
    DigestValues Digests;
    std::uint64_t Size = 0;
    FileIdentity Identity;
    bool AttackFound = false;

    // digest is the first digest, the only one when one algorithm was asked for; Outcome must
    // have succeeded.
    const DigestValue &digest() const { return Digests.all().front(); }
};

// DigestFile digests the file FileName (the bytes the kernel sees). Without a Window, a file too
// small to gain from reading ahead (below 512 KiB) is read on the calling thread, so hashing many
// small files starts no thread per file; with one, the read-ahead always runs, so that the window
// can pause while the disk is slow. A small file costs about a dozen system calls: the status
// query (unless FoundRegular), the open, the lock, two for the lease, a status query under them,
// one read (a read that ends short at the size of the open is the end), two status queries and
// one for the lease at the end, the lease given back and the close.
FileDigestResult DigestFile(const std::string &FileName, const FileDigestRequest &Request);
