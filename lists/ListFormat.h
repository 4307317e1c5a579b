// Checksum lists as the tools that write them lay them out, read whole for the list window and
// written for a folder. Names are bytes throughout: a list names a file by the bytes its writer's
// kernel saw, whatever the encoding, and this code never converts them.
//
// Read (ParseChecksumList), one line at a time, each ending in LF, CR LF or the end of the list:
//
//   <hex>  <name>             GNU sha1sum / sha256sum, text mode
//   <hex> *<name>             GNU, binary mode
//   <hex> <name>              one blank, as `md5 -r` writes
//   SHA1 (<name>) = <hex>     BSD, and GNU's --tag; "SHA256 (…)", "BLAKE2b (…)", "MD5 (…)" alike,
//                             also "SHA1(<name>)= <hex>" as OpenSSL writes it
//   <name>: <HEX HEX …>       `gpg --print-md`: upper-case groups, continued on the next lines
//                             (Apache's .sha512 files)
//
// with blanks before the line, upper- or lower-case hex, and a leading backslash that says the
// name holds GNU's escapes \\, \n and \r (any other escape makes the line malformed). As in GNU,
// one CR before the LF belongs to the line end and a CR before that to the name, the blank after
// the digest may be a tab, a name of one character is never taken for the mode, and the first GNU
// digest line of each length (one that the next paragraph accepts) decides whether the list's lines
// give the mode character: in a list with it a line of one blank is malformed, in a list without it
// a second blank is the name's, so a name that starts with a blank reads the same in every line.
//
// A BSD line's tag names the algorithm (digest/Algorithms.h) and its length must agree; a tag we do
// not know names an algorithm of its own. Without a tag, the list's own name may name it (given to
// ParseChecksumList: "SHA512SUMS", "B2SUMS", "x.iso.sha256", "CHECKSUM.SHA256-…"), for the lines of
// its length; else every algorithm of the table of the digest's length is a candidate and none is
// certain (64 digits: SHA-256, SHA-512/256, SHA3-256, BLAKE2s-256). Other lengths are digests of
// an algorithm we cannot name when they are an even number of at least 8 digits, and malformed
// lines otherwise; so are the untagged lines of a list whose name names an algorithm outside the
// table ("B3SUMS", "*.b3": BLAKE3). Blank lines and lines starting with '#' are
// no rows. A list signed inline with OpenPGP is read from "-----BEGIN PGP SIGNED MESSAGE-----"
// (and its "Key: value" header lines, up to the first blank line or other line) up to
// "-----BEGIN PGP SIGNATURE-----", with the dash-escapes ("- ") undone; the signature up to its
// end line is skipped and not checked. Every other line is a row too, never dropped silently: a
// digest of another algorithm or length, or a line that is no checksum line at all. A UTF-8 byte
// order mark before the first line is skipped.

#pragma once

#include "digest/FileDigest.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ListLineKind : std::uint8_t {
    Digest,         // a digest of an algorithm of the table (or of one of several): a row to check
    OtherAlgorithm, // a digest line of another algorithm or length: shown, not checked
    Malformed,      // no checksum line, no comment, not blank: shown, not checked
};

// ListLine is one row of a list.
struct ListLine {
    std::uint32_t LineNumber = 0; // in the list's file, from 1
    ListLineKind Kind = ListLineKind::Malformed;
    // For Digest: the algorithms the line may be of, every one of the digest's length; one when
    // Certain, which a tag or the list's name makes it. Algorithm is the first of them in the
    // table's order (SHA-1, SHA-256, SHA-512 for their lengths).
    DigestSet Candidates;
    bool Certain = false;
    DigestAlgorithm Algorithm = DigestAlgorithm::SHA1;
    std::array<std::uint8_t, kMaxDigestLength> Expected{}; // for Digest: DigestLength bytes
    // For Digest: bit I is set when the digest's digit I was written as an upper-case letter, so
    // that the digest can be given back as written.
    std::bitset<2 * kMaxDigestLength> UpperCaseDigits;
    // The file's name with the escapes undone (Digest, OtherAlgorithm); for Malformed, the line
    // without its line end (and its dash-escape, in a signed list). Never holds a NUL byte.
    std::string Name;
    // For OtherAlgorithm: a BSD line's own tag, the algorithm the list's name names ("BLAKE3"),
    // or empty when nothing tells.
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
    // The parse was stopped (ListParseWatch::Stop) before its end; Lines is then empty.
    Stopped,
};

// ParseChecksumList reads the whole of Bytes into List, replacing what List held; ListName is the
// list file's name (a path or the name alone; empty when there is none), which may name the
// algorithm of its lines. A list of a million lines takes well under a second, and about 150
// bytes per line beside each name's own.
//
// Watch lets a window show how far the parse of a list of millions of lines has come and stop it:
// the bytes parsed so far are stored in Parsed every 64 KiB or so, and the parse ends with Stopped
// and no lines soon after Stop turns true. Either may be null.
struct ListParseWatch {
    std::atomic<std::uint64_t> *Parsed = nullptr;
    const std::atomic<bool> *Stop = nullptr;

    // stopAt stores At in Parsed and tells whether Stop asks to stop.
    bool stopAt(std::size_t At) const
    {
        if (Parsed)
            Parsed->store(At, std::memory_order_relaxed);
        return Stop && Stop->load(std::memory_order_relaxed);
    }
};
ListProblem ParseChecksumList(std::string_view Bytes, ParsedChecksumList &List,
                              std::string_view ListName = {}, const ListParseWatch &Watch = {});

// ListNameAlgorithm is what a list's or digest file's name (a path or the name alone) says of
// its algorithm: the algorithm of the table it names, or in Foreign the name of one outside the
// table ("BLAKE3"); neither when it names none ("CHECKSUM", "checksums.txt").
struct ListNameMeaning {
    std::optional<DigestAlgorithm> Algorithm;
    std::string_view Foreign;
};
ListNameMeaning ListNameAlgorithm(std::string_view ListName);

// LowerAscii is Text with its letters A to Z in lower case, and every other byte as it is: list
// names and digest files' extensions are matched without regard to case, and a name's bytes are
// no text in any one encoding.
std::string LowerAscii(std::string_view Text);

// ListFileName is the name GNU's tools give a list of Algorithm: "SHA256SUMS", "B2SUMS", ...
const char *ListFileName(DigestAlgorithm Algorithm);

// FormatListLine gives the GNU text-mode line for Name (relative, '/'-separated bytes, no NUL)
// with the Digest's DigestLength(Algorithm) bytes in lower-case hex, as sha1sum and sha256sum
// write it, LF at its end included: a name holding a backslash, LF or CR is escaped, with the
// backslash before the line.
std::string FormatListLine(DigestAlgorithm Algorithm, const std::uint8_t *Digest,
                           std::string_view Name);
