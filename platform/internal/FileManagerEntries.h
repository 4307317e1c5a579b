// What each file manager's entry holds: the texts of the KDE service menu, the GNOME Files and
// Caja script, the Nemo action, the freedesktop file-manager action and the command of Thunar's
// action, and the quoting by which the executable's path goes into each of them unchanged. Making
// a text touches no file; where it goes, and whether it may, is for the callers.

#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform::internal {

// canCarry tells whether ExecutablePath may go into the entries at all: it must be absolute and
// hold no control character.
bool canCarry(const QByteArray &ExecutablePath);

// utf8Text returns Bytes as text when they are valid UTF-8 and come back unchanged from the text,
// so that the text names exactly the same file.
std::optional<QString> utf8Text(const QByteArray &Bytes);

// keyFileValue escapes a string value of a desktop entry or a GLib key file. The readers undo
// this before anything else looks at the value, Exec's own quoting included.
QString keyFileValue(const QString &Value);

// execArgument quotes one argument of an Exec command line, for the readers of desktop entries
// and Nemo's actions alike; keyFileValue then escapes the whole line.
QString execArgument(const QString &Argument);

// shellArgument quotes bytes as one word for /bin/sh.
QByteArray shellArgument(const QByteArray &Argument);

// scriptName is the file name of the GNOME Files and Caja script offered as VerbText.
QByteArray scriptName(const QString &VerbText);

// serviceMenu, nautilusScript, nemoAction and fileManagerAction return the whole file of each
// entry, offering VerbText (where the format carries a name) to start ExecutablePath with the
// chosen file's full path. The script takes that path from the environment variable Variable
// (NAUTILUS_SCRIPT_SELECTED_FILE_PATHS, CAJA_SCRIPT_SELECTED_FILE_PATHS) where it can.
QByteArray serviceMenu(const QString &VerbText, const QString &ExecutablePath);
QByteArray nautilusScript(const QByteArray &ExecutablePath, const QByteArray &Variable);
QByteArray nemoAction(const QString &VerbText, const QString &ExecutablePath);
QByteArray fileManagerAction(const QString &VerbText, const QString &ExecutablePath);

// thunarEntry returns the <action> element of Thunar's list that offers VerbText to start
// ExecutablePath; nothing when XML cannot hold its texts (thunarAction).
std::optional<QByteArray> thunarEntry(const QString &VerbText, const QString &ExecutablePath);

} // namespace platform::internal
