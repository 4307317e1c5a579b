// Checksum lists: the files that come with downloads to check them by (SHA1SUMS, sha1sums.txt,
// <name>.sha1, ...), in the line forms that GNU sha1sum and BSD shasum write. The window falls
// back on them when a file has no signature file of its own.
//
// A list names its files relative to its own folder, so only lists in the file's folder are
// looked at, and a line matches by the file's own name. Names are bytes, compared as bytes: a
// list written on the same system names a file that is not UTF-8 by the same bytes as the kernel.

#pragma once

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
    // The 40 hexadecimal digits of the first line for the file, in the letter case written. Empty
    // when no line names the file, and when the lines that name it disagree.
    std::optional<std::string> Digest;
    // Two lines name the file with different digests (letter case aside). Such a list contradicts
    // itself: whichever line is right, the other is not, so it gives no answer at all.
    bool Conflicting = false;
};

// ChecksumListDigest looks through List, the bytes of a checksum list, for the lines that give a
// SHA-1 digest for the file whose own name (without folder) is Name. The list is read as the list
// window reads it (ParseChecksumList in lists/ListFormat.h: GNU's and BSD's forms, OpenSSL's, a
// byte order mark, blanks before a line and around a BSD line's '=', escaped names, a list signed
// inline), except that a line holding a NUL byte is passed over rather than making the whole list
// binary data. A name matches with or without a leading "./". Lines of other algorithms, comments
// and anything malformed are skipped. Nothing is found for an empty Name. The whole list is read,
// since a later line may contradict the first: the cost is that of ParseChecksumList.
ListedDigest ChecksumListDigest(std::string_view List, std::string_view Name);

// ChecksumListNames gives the names of the lists that may hold a line for FileName (the bytes the
// kernel sees), in the order in which they are consulted: "<file>.sha1", then SHA1SUMS,
// SHA1SUMS.txt, sha1sums.txt, sha1sum.txt and CHECKSUMS in the file's folder.
QList<QByteArray> ChecksumListNames(const QByteArray &FileName);

// ChecksumListSearch is the outcome of FindListedDigest.
struct ChecksumListSearch {
    // The digest text of the first matching line, from the first list that has one.
    std::optional<QString> Digest;
    // The first list with lines for the file when those lines disagree (ListedDigest::Conflicting):
    // the search stops there with no digest, as that list is the one that answers for the file.
    QByteArray ConflictingList;
    // When nothing matched: the first list that exists but could not be read whole, and why
    // (Failed with EFBIG for one larger than kMaximumChecksumListSize). Empty when every list that
    // exists was read.
    QByteArray FailedList;
    FileResult Failure;
};

// FindListedDigest reads the lists of ChecksumListNames in order and stops at the first that has
// lines for FileName. A list that cannot be read is passed over, so that a later one can still
// answer; it is reported only when none does, since its line might have been the one.
ChecksumListSearch FindListedDigest(const QByteArray &FileName);
