// The digest of a stream that cannot be opened as a file: standard input, a pipe, a FIFO, a
// device. Such a stream has no size to keep and no name to stay under, so none of DigestFile's
// checks apply; it is read once to its end, on the calling thread, and the collision check runs
// over every block as it does for a file.

#pragma once

#include "digest/FileDigest.h"

// DigestStream reads the open descriptor Descriptor to its end and digests what it gave with
// Algorithm, every block (the padding's included) checked for a SHA-1 collision attack when
// CheckAttack is set and the algorithm is SHA-1. Outcome is Failed with errno when a read fails;
// Size is the number of bytes read. The descriptor stays open. Memory: a buffer of 256 KiB.
FileDigestResult DigestStream(int Descriptor, DigestAlgorithm Algorithm, bool CheckAttack);
