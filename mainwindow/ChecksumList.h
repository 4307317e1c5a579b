// Checksum lists: the files that come with downloads to check them by (<name>.sha256, SHA256SUMS,
// SHA512SUMS, B2SUMS, CHECKSUM, ...), in any algorithm of the table and the line forms that GNU's
// tools, the BSDs, OpenSSL and gpg write. The window falls back on them when a file has no
// signature file of its own.
//
// A list names its files relative to its own folder, so only lists in the file's folder are
// looked at, and a line matches by the file's own name. Names are bytes, compared as bytes: a
// list written on the same system names a file that is not UTF-8 by the same bytes as the kernel.

#pragma once

#include "digest/Algorithms.h"
#include "fileio/FileAccess.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Lists larger than this are not read: real lists of a few thousand files stay far below it, and
// a larger file under one of the list names is more likely something else than a list.
inline constexpr std::size_t kMaximumChecksumListSize = 16 * 1024 * 1024;

// ListedDigest is what a checksum list says about one file.
struct ListedDigest {
    // The digits of the line for the file in the strongest algorithm that lines for it give (of
    // several lines in that algorithm, the first), in the letter case written. Empty when no line
    // names the file, and when the lines that name it disagree.
    std::optional<std::string> Digest;
    // The algorithm of that line: the one its tag or the list's name gives, else the first of
    // its length in the table's order (SHA-256 for 64 digits); the compare box tries every
    // candidate of the length anyway.
    DigestAlgorithm Algorithm = DigestAlgorithm::SHA1;
    // Two lines name the file with different digests of one algorithm (letter case aside). Such
    // a list contradicts itself: whichever line is right, the other is not, so it gives no answer.
    bool Conflicting = false;
};

// ChecksumListDigest looks through List, the bytes of a checksum list, for the lines that give a
// digest of an algorithm of the table for the file whose own name (without folder) is Name.
// ListName, the list's own name, names the algorithm of its untagged lines ("SHA512SUMS",
// "x.iso.sha256"). The list is read as the list window reads it (ParseChecksumList in
// lists/ListFormat.h: GNU's and BSD's forms, OpenSSL's, `gpg --print-md`, a byte order mark,
// blanks before a line and around a BSD line's '=', escaped names, a list signed inline), except
// that a line holding a NUL byte is passed over rather than making the whole list binary data. A
// name matches with or without a leading "./". Comments, lines of algorithms outside the table and
// anything malformed are skipped. Nothing is found for an empty Name.
//
// OwnFile says that the list is the file's own digest file ("<file>.sha256"), which speaks for the
// file whatever it names: when no line names the file, a list of one digest line for another name
// (openSUSE's "-Current" aliases name the release they point to) or of one bare digest, as long
// as one of the algorithm that ListName names, is taken for it. The whole list is read, since a
// later line may contradict the first: the cost is that of ParseChecksumList.
ListedDigest ChecksumListDigest(std::string_view List, std::string_view Name,
                                std::string_view ListName = {}, bool OwnFile = false);

// ChecksumListNames gives the names of the files beside FileName (the bytes the kernel sees) that
// may hold its digest, in the order in which they are consulted: its own digest files
// "<file>.sha256", ".sha512", ".sha1", ".md5" and ".b2" (any case), then the lists of its folder:
// those that the table's list names name (SHA256SUMS, B2SUMS, SHASUMS256.txt…, also with ".txt"
// after them, any case) and every name that holds "checksum" (checksums.txt, Fedora's
// "…-CHECKSUM", FreeBSD's "CHECKSUM.SHA256-…"); first those whose name names an algorithm, each
// group in byte order. A detached signature (".asc", ".sig", ".gpg") is none of them.
QList<QByteArray> ChecksumListNames(const QByteArray &FileName);

// IsOwnDigestFile tells whether List, one of ChecksumListNames(FileName), is the file's own digest
// file rather than a list of its folder.
bool IsOwnDigestFile(const QByteArray &List, const QByteArray &FileName);

// ChecksumListSearch is the outcome of FindListedDigest.
struct ChecksumListSearch {
    // The digest text that the files beside FileName give in the strongest algorithm, from the
    // first of them that gives one in it.
    std::optional<QString> Digest;
    // The first list with lines for the file that disagree (ListedDigest::Conflicting): the
    // search stops there with no digest, since a verdict from any list would then be a guess.
    QByteArray ConflictingList;
    // When nothing matched: the first list that exists but could not be read whole, and why
    // (Failed with EFBIG for one larger than kMaximumChecksumListSize). Empty when every list that
    // exists was read.
    QByteArray FailedList;
    FileResult Failure;
};

// FindListedDigest reads every list of ChecksumListNames and keeps the digest of the strongest
// algorithm (AlgorithmInfo::Strength) found for FileName, of the first list that has one in it. A
// list that cannot be read is passed over, so that another can still answer; it is reported only
// when none does, since its line might have been the one.
ChecksumListSearch FindListedDigest(const QByteArray &FileName);
