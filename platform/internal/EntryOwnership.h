// Whose file lies under an entry's name, and the only way the file-manager entries and the folders
// made for them are written or removed. The program owns a file only when it carries the marker
// line; a file without it, a symbolic link, a pipe or a device is someone else's, and one that
// cannot be read cannot be told to be the program's, so each of them is left alone.
//
// A folder is the program's only when an entry of its own says that the program made it: the
// entry's record line (kFolderRecord) counts the folders at the end of its path that did not exist
// before the entry was first written. Removing the entry deletes those folders again when they
// are empty, and never any other: a folder that was there before stays even when it is empty.

#pragma once

#include "platform/FileManagerIntegration.h"

#include <QByteArray>
#include <QList>
#include <optional>
#include <sys/types.h>

namespace platform::internal {

// kOwnerMarker is the line by which the program knows its own entry files; every version has
// written it, so entries from older versions are recognised too. It is a comment in every format
// that it goes into.
inline const QByteArray kOwnerMarker = QByteArrayLiteral(
    "# KV-SHA1's context-menu entry: its remove-integration command deletes this file.");

// kFolderRecord starts the line, after the marker line, that gives how many folders at the end of
// the entry's path were made for it: 1 its own folder, 2 that one and the one above, and so on.
inline const QByteArray kFolderRecord = QByteArrayLiteral(
    "# Folders made for this file (its own and those above it), deleted with it when empty: ");

// systemProblem is the problem of kind Kind with Path, whose reason is the system's error number
// Error.
inline IntegrationProblem systemProblem(IntegrationProblem::Kind Kind, const QByteArray &Path,
                                        int Error)
{
    return {Kind, Path, Error};
}

// makeFolders creates the missing folders of Folder, each private to the user as the XDG base
// directory rules ask. Made, when given, is set to how many folders at the end of Folder it
// created; a failure leaves what it made in place.
std::optional<IntegrationProblem> makeFolders(const QByteArray &Folder, int *Made = nullptr);

// foldersAbove returns the Count folders at the end of the folder that holds Path, the deepest
// first.
QList<QByteArray> foldersAbove(const QByteArray &Path, int Count);

// foldersMadeFor returns the count that the program's entry under Path records, 0 when it records
// none or the file is not the program's.
int foldersMadeFor(const QByteArray &Path);

// writeEntry replaces the entry under Path whole with Content and the permissions Mode, unless the
// file there is someone else's, creating the folders on the way. Content holds the marker line;
// the record line goes after it, counting the folders made now, or those that the entry replaced
// or Inherited (another entry's, which this one takes the place of) recorded.
std::optional<IntegrationProblem> writeEntry(const QByteArray &Path, const QByteArray &Content,
                                             mode_t Mode, int Inherited = 0);

// removeEntry deletes Path when it is the program's; nothing there is no problem. The folders that
// the entry recorded are added to Made, for removeEmptyFolders once every entry is gone.
std::optional<IntegrationProblem> removeEntry(const QByteArray &Path,
                                              QList<QByteArray> *Made = nullptr);

// removeEmptyFolders deletes each of Folders that is empty, a folder before the folder above it.
// One that is not empty or no longer there stays without a word; any other failure is a problem.
QList<IntegrationProblem> removeEmptyFolders(QList<QByteArray> Folders);

} // namespace platform::internal
