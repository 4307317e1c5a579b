// Thunar's list of custom actions as a file: read where it lives (a symbolic link is followed),
// edited by ThunarActions.h's text editor and written back through the one atomic writer, or left
// alone when it is not a list the program may edit. The list is never the program's, so it is
// neither written anew nor deleted.

#pragma once

#include "platform/FileManagerIntegration.h"

#include <QByteArray>
#include <optional>

namespace platform::internal {

// kThunarList is where Thunar's list lies in the user's configuration folder, and in each of the
// system's.
inline const QByteArray kThunarList = QByteArrayLiteral("Thunar/uca.xml");

// addToThunarList puts Action (an element from thunarAction) into the list under Path. When the
// user has no list yet, the new one starts from the system's (the first in $XDG_CONFIG_DIRS, by
// default /etc/xdg), or else from the empty list.
std::optional<IntegrationProblem> addToThunarList(const QByteArray &Path, const QByteArray &Action);

// removeFromThunarList takes the program's action out of the list under Path; no list there, or a
// link that leads nowhere, is no problem.
std::optional<IntegrationProblem> removeFromThunarList(const QByteArray &Path);

} // namespace platform::internal
