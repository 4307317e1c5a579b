// A whole file as a text and back, one byte per character: the signature files beside hashed
// files are read and written this way. No byte-order mark, no line-end translation, no terminator;
// a NUL byte is a character like any other. File names are the bytes the kernel sees: a name that
// is not valid UTF-8 is still the name of its file.

#pragma once

#include "fileio/FileAccess.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <limits>

// ReadTextFile reads the whole file FileName into Text, each byte b becoming the code unit b
// (AnsiToWide), through ReadWholeFile. When there is no regular file of that name, Text gets
// DefaultText and the read counts as done; an existing empty file gives an empty text.
//
// The file is held under its lock while it is read. A file that exists but cannot be read whole
// (Locked by another program, BeingWritten by one as the open finds it where the file is leased,
// no right to read, a failing read) gives the failure and leaves Text as it was, never a part of
// the file. A file longer than MaximumSize bytes gives Failed with
// EFBIG: the read stops one byte past the limit, so a huge file costs no more than a small one.
FileResult ReadTextFile(const QByteArray &FileName, const QString &DefaultText, QString &Text,
                        std::size_t MaximumSize = std::numeric_limits<std::size_t>::max());

// WriteTextFile replaces the file FileName by one that holds Text, each code unit as its low eight
// bits (WideToAnsi). The bytes go to a new file in the same folder, which is flushed to the disk
// and then renamed over the old name, so the old file stays whole until the new one is complete
// and any failure leaves it as it was. Callers therefore must not delete the old file first.
//
// Locked, and nothing written, while another program holds the old file's lock; Failed with the
// system's reason when the folder refuses the new file, the disk refuses the bytes or the name
// cannot be replaced (a directory of that name, for one). As ReplaceFile does, the new file keeps
// the old one's permissions and group, and a symbolic link is written through to its target; the
// user has said yes to replacing the file, so a read-only one (0444) is replaced and stays
// read-only.
FileResult WriteTextFile(const QByteArray &FileName, const QString &Text);
