// The file digest read through a source of the caller's: a slower disk played on a machine whose
// files are all cached, or a disk whose reads do something of their own at a chosen moment. For
// the tests and the benchmark, and for the runs and windows they drive, which take a wrapper and
// hand it down to the digest of each of their files; the program itself never makes one.

#pragma once

#include "digest/FileDigest.h"
#include "digest/SHA1File.h"
#include "digest/internal/ByteSource.h"

#include <functional>
#include <memory>
#include <string>

namespace kvsha1::internal {

// FileSourceWrapper makes, of the source of a file that the digest has opened (File, which
// outlives what it makes), the source that the digest reads in its place. It is called once per
// file, on the digest's calling thread, once the file is open; a run hands one wrapper to the
// digests of all its threads, so a wrapper given to a run must bear calls from several threads
// at once. An empty wrapper leaves the file's own source.
using FileSourceWrapper = std::function<std::unique_ptr<ByteSource>(ByteSource &File)>;

// DigestFile is ::DigestFile (digest/FileDigest.h) reading the file through the source that Wrap
// makes of the file's own.
FileDigestResult DigestFile(const std::string &FileName, const FileDigestRequest &Request,
                            const FileSourceWrapper &Wrap);

// SHA1File is ::SHA1File (digest/SHA1File.h) reading the file through the source that Wrap makes
// of the file's own.
FileResult SHA1File(HashProgressReceiver *Window, const std::string &FileName, TSHA1Digest &Digest,
                    bool *AttackFound, const FileSourceWrapper &Wrap);

} // namespace kvsha1::internal
