// Checksum lists as the tools that write them lay them out, read whole for the list window and
// written for a folder. Names are bytes throughout: a list names a file by the bytes its writer's
// kernel saw, whatever the encoding, and this code never converts them.
//
// Read (ParseChecksumList), one line at a time, each ending in LF, CR LF or the end of the list:
//
//   <hex>  <name>             GNU sha1sum / sha256sum, text mode
//   <hex> *<name>             GNU, binary mode
//   <hex> <name>              one blank, as `md5 -r` writes
//   SHA1 (<name>) = <hex>     BSD, and GNU's --tag; "SHA256 (…)", "SHA512 (…)", "MD5 (…)" alike,
//                             also "SHA1(<name>)= <hex>" as OpenSSL writes it
//
// with blanks before the line, upper- or lower-case hex, and a leading backslash that says the
// name holds GNU's escapes \\, \n and \r (any other escape makes the line malformed). As in GNU,
// one CR before the LF belongs to the line end and a CR before that to the name, the blank after
// the digest may be a tab, a name of one character is never taken for the mode, and the first GNU
// digest line of each length (one that the next paragraph accepts) decides whether the list's lines
// give the mode character: in a list with it a line of one blank is malformed, in a list without it
// a second blank is the name's, so a name that starts with a blank reads the same in every line.
//
// The digest's length tells the algorithm (40 digits SHA-1, 64 SHA-256; 128 SHA-512, 96 SHA-384,
// 56 SHA-224, 32 MD5); a BSD line's tag must agree with it, and a tag we do not know names its
// algorithm. Other lengths are digests of an algorithm we cannot name when they are an even number
// of at least 8 digits, and malformed lines otherwise. Blank lines and lines starting with '#' are
// no rows. A list signed inline with OpenPGP is read from "-----BEGIN PGP SIGNED MESSAGE-----"
// (and its "Key: value" header lines, up to the first blank line or other line) up to
// "-----BEGIN PGP SIGNATURE-----", with the dash-escapes ("- ") undone; the signature up to its
// end line is skipped and not checked. Every other line is a row too, never dropped silently: a
// digest of another algorithm or length, or a line that is no checksum line at all. A UTF-8 byte
// order mark before the first line is skipped.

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
    // For Digest: bit I is set when the digest's digit I was written as an upper-case letter, so
    // that the digest can be given back as written.
    std::uint64_t UpperCaseDigits = 0;
    // The file's name with the escapes undone (Digest, OtherAlgorithm); for Malformed, the line
    // without its line end (and its dash-escape, in a signed list). Never holds a NUL byte.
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
    // A NUL byte anywhere, or no checksum line and control characters that text has not (beyond
    // tab, line ends, form feed and escape): a binary file, not a list. Lines is then empty.
    NotText,
    // Text, but not one line gives a digest of any algorithm (Lines holds the malformed ones).
    NoChecksumLines,
};

// ParseChecksumList reads the whole of Bytes into List, replacing what List held. A list of a
// million lines takes well under a second, and about 100 bytes per line beside each name's own.
ListProblem ParseChecksumList(std::string_view Bytes, ParsedChecksumList &List);

// ListFileName is the name GNU's tools give a list of Algorithm: "SHA1SUMS" or "SHA256SUMS".
const char *ListFileName(DigestAlgorithm Algorithm);

// FormatListLine gives the GNU text-mode line for Name (relative, '/'-separated bytes, no NUL)
// with the Digest's DigestLength(Algorithm) bytes in lower-case hex, as sha1sum and sha256sum
// write it, LF at its end included: a name holding a backslash, LF or CR is escaped, with the
// backslash before the line.
std::string FormatListLine(DigestAlgorithm Algorithm, const std::uint8_t *Digest,
                           std::string_view Name);
