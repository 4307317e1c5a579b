// How the windows show a file's name or path: as the user can read it, never as a way back to the
// file. A name is bytes; a shown name that was not UTF-8 holds replacement characters and would
// name another file or none if it were encoded again.

#pragma once

#include <QByteArray>
#include <QString>

// VisiblePath shows a path's control characters as escapes: a line break inside a path would
// otherwise split the line that names it, and the user could not tell what is wrong with it.
QString VisiblePath(const QString &Path);

// ShownPath is a path as the user can read it: bytes that are not UTF-8 show as replacement
// characters, control characters as escapes. It is only ever shown, never used to name a file.
QString ShownPath(const QByteArray &Path);
