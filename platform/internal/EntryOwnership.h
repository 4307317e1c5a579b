// Whose file lies under an entry's name, and the only way the file-manager entries are written or
// removed. The program owns a file only when it carries the marker line; a file without it, a
// symbolic link, a pipe or a device is someone else's, and one that cannot be read cannot be told
// to be the program's, so each of them is left alone.

#pragma once

#include "platform/FileManagerIntegration.h"

#include <QByteArray>
#include <optional>
#include <sys/types.h>

namespace platform::internal {

// kOwnerMarker is the line by which the program knows its own entry files; every version has
// written it, so entries from older versions are recognised too. It is a comment in every format
// that it goes into.
inline const QByteArray kOwnerMarker = QByteArrayLiteral(
    "# KV-SHA1's context-menu entry: its remove-integration command deletes this file.");

// systemProblem is the problem of kind Kind with Path, whose reason is the system's error number
// Error.
inline IntegrationProblem systemProblem(IntegrationProblem::Kind Kind, const QByteArray &Path,
                                        int Error)
{
    return {Kind, Path, Error};
}

// makeFolders creates the missing folders of Folder, each private to the user as the XDG base
// directory rules ask.
std::optional<IntegrationProblem> makeFolders(const QByteArray &Folder);

// writeEntry replaces the entry under Path whole with Content and the permissions Mode, unless the
// file there is someone else's, creating the folders on the way.
std::optional<IntegrationProblem> writeEntry(const QByteArray &Path, const QByteArray &Content,
                                             mode_t Mode);

// removeEntry deletes Path when it is the program's; nothing there is no problem.
std::optional<IntegrationProblem> removeEntry(const QByteArray &Path);

} // namespace platform::internal
