// Thunar's list of custom actions as a file: read where it lives (a symbolic link is followed),
// edited by ThunarActions.h's text editor and written back through the one atomic writer, or left
// alone when it is not a list the program may edit. The list is the user's, so it is never written
// anew; only one that the program began for a user who had none is deleted again, when nothing but
// the program's action was ever added to it.

#pragma once

#include "platform/FileManagerIntegration.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace platform::internal {

// kThunarList is where Thunar's list lies in the user's configuration folder, and in each of the
// system's.
inline const QByteArray kThunarList = QByteArrayLiteral("Thunar/uca.xml");

// addToThunarList puts Action (an element from thunarAction) into the list under Path. When the
// user has no list yet, the new one starts from the system's (the first in $XDG_CONFIG_DIRS, by
// default /etc/xdg), or else from the empty list, and the action records that the program began
// it and which folders it made for it.
std::optional<IntegrationProblem> addToThunarList(const QByteArray &Path, const QByteArray &Action);

// removeFromThunarList takes the program's action out of the list under Path; no list there, or a
// link that leads nowhere, is no problem. A list that the program began, and that holds nothing
// else of anyone's, is deleted, and the folders made for it are added to Made for
// removeEmptyFolders.
std::optional<IntegrationProblem> removeFromThunarList(const QByteArray &Path,
                                                       QList<QByteArray> &Made);

} // namespace platform::internal
