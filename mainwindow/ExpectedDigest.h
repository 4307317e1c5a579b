// What a user pastes into the file panel's compare box, cleaned to the digest it holds, and the
// algorithms a digest of that length is tried with. Free of widgets, so that its rules are tested
// on their own; the box applies CleanExpectedDigest to what the user types, pastes or drops
// (InputLimit.h), never to the text that F5 loads.

#pragma once

#include "digest/Algorithms.h"

#include <QString>

// The most the compare box takes from the user once cleaned: the longest digest of the table.
inline constexpr int kExpectedDigestLength = int(2 * kMaxDigestLength);

// CleanExpectedDigest gives the digest in Text, one line as people copy it from a download page
// or a list: without the blanks and line breaks around it, a "sha256:"-style prefix (a word of
// letters, digits and dashes, then ':'), or the name of a whole "<hex>  <name>", "<hex> *<name>"
// or "<TAG> (<name>) = <hex>" line. Any other text, several lines among them (which of their
// digests would be meant?), comes back with only the blanks around it dropped. Cost: linear in
// Text.
QString CleanExpectedDigest(const QString &Text);

// DigestCandidates is every algorithm whose digest Hex may be: those of the table of its length
// that downloads publish (AlgorithmInfo::Published), so SHA-1 alone for 40 digits as the window
// has always judged them; empty for text that is not an even number of hex digits (any case) or
// that no algorithm's digest is as long as.
DigestSet DigestCandidates(const QString &Hex);
