// The algorithms that kvsha1sum computes, one row each, as the command line sees the table of
// algorithms (digest/Algorithms.h): the name that -a takes (as GNU's `cksum -a` spells it), the
// word of its BSD lines and of GNU's messages, and the engine's own name for it. Another algorithm
// of the table is one here too.

#pragma once

#include "digest/FileDigest.h"

#include <span>
#include <string_view>

struct CliAlgorithm {
    const char *Name; // for -a: "sha1"
    const char *Tag;  // BSD's "SHA1 (name) = ..." and GNU's "improperly formatted SHA1 ..."
    DigestAlgorithm Algorithm;
};

// CliAlgorithms lists every row, in the table's order; the first (SHA-1) is the default.
std::span<const CliAlgorithm> CliAlgorithms();

// FindCliAlgorithm is the row that -a NAME means, or nullptr.
const CliAlgorithm *FindCliAlgorithm(std::string_view Name);

// CliAlgorithmOf is the row of an algorithm of the engine's; every one has a row.
const CliAlgorithm &CliAlgorithmOf(DigestAlgorithm Algorithm);
