// Checksum lists as the tools that write them lay them out, read whole for the list window and
// written for a folder. Names are bytes throughout: a list names a file by the bytes its writer's
// kernel saw, whatever the encoding, and this code never converts them.
//
// Read (ParseChecksumList), one line at a time, each ending in LF, CR LF or the end of the list:
//
//   <hex>  <name>             GNU sha1sum / sha256sum, text mode (one space is taken as well)
//   <hex> *<name>             GNU, binary mode
//   SHA1 (<name>) = <hex>     BSD, and GNU's --tag; "SHA256 (…)", "SHA512 (…)", "MD5 (…)" alike
//
// with blanks before the line, upper- or lower-case hex, and a leading backslash that says the
// name holds GNU's escapes \\, \n and \r. The digest's length tells the algorithm (40 digits
// SHA-1, 64 SHA-256); a BSD line's tag must agree with it. Blank lines and lines starting with '#'
// are no rows. A list signed inline with OpenPGP is read between "-----BEGIN PGP SIGNED
// MESSAGE-----" (and its header lines) and "-----BEGIN PGP SIGNATURE-----", with the dash-escapes
// ("- ") undone; the signature itself is not checked. Every other line is a row too, never dropped
// silently: a digest of another algorithm or length, or a line that is no checksum line at all.

#pragma once

#include "digest/FileDigest.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ListLineKind : std::uint8_t {
    Digest,         // a SHA-1 or SHA-256 digest for a file: a row to check
    OtherAlgorithm, // a digest line of another algorithm or length: shown, not checked
    Malformed,      // no checksum line, no comment, not blank: shown, not checked
};

// ListLine is one row of a list.
struct ListLine {
    std::uint32_t LineNumber = 0; // in the list's file, from 1
    ListLineKind Kind = ListLineKind::Malformed;
    DigestAlgorithm Algorithm = DigestAlgorithm::SHA1; // for Digest
    std::array<std::uint8_t, 32> Expected{};           // for Digest: DigestLength bytes
    // The file's name with the escapes undone (Digest, OtherAlgorithm); for Malformed, the line.
    std::string Name;
    // For OtherAlgorithm: "SHA-512", "SHA-384", "SHA-224", "MD5", a BSD line's own tag, or empty
    // when the length tells nothing certain.
    std::string AlgorithmName;
};

struct ParsedChecksumList {
    std::vector<ListLine> Lines;
    bool Signed = false; // read between OpenPGP armour lines; the signature was not checked
};

enum class ListProblem : std::uint8_t {
    None,
    NotText,         // NUL bytes, or no line of it reads as text: a binary file, not a list
    NoChecksumLines, // text, but not one line gives a digest of any algorithm
};

// ParseChecksumList reads the whole of Bytes into List. A list of a million lines takes well under
// a second and a few hundred bytes per line.
ListProblem ParseChecksumList(std::string_view Bytes, ParsedChecksumList &List);

// ListFileName is the name GNU's tools give a list of Algorithm: "SHA1SUMS" or "SHA256SUMS".
const char *ListFileName(DigestAlgorithm Algorithm);

// FormatListLine gives the GNU text-mode line for Name (relative, '/'-separated bytes) with the
// Digest's DigestLength(Algorithm) bytes in lower-case hex, as sha1sum and sha256sum write it: a
// name holding a backslash, LF or CR is escaped, with the backslash before the line.
std::string FormatListLine(DigestAlgorithm Algorithm, const std::uint8_t *Digest,
                           std::string_view Name);
