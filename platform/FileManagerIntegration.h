// The program's entry in the context menu of every file, for the file managers of a Linux
// desktop. Each file manager reads its own kind of file from the user's data folder
// ($XDG_DATA_HOME, by default ~/.local/share):
//
//   KDE Dolphin   kio/servicemenus/kvsha1.desktop   a service menu (executable: KDE ignores a
//                                                   user's service menu without the run bit)
//   GNOME Files   nautilus/scripts/<verb>           an executable /bin/sh script named after the
//                                                   verb text without its access-key mark
//   Nemo          nemo/actions/kvsha1.nemo_action   an action
//
// Each entry starts the program with the chosen file's full path as its single argument and no
// language switch. The executable's path is quoted by the rules of the format that carries it,
// and a path that a format cannot carry unchanged is refused rather than written.

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// kIntegrationVerbTexts are the menu texts the program offers, with "&" before the access key:
// the Swedish one and the English one. Removing the integration looks for the entries of both.
inline const QStringList kIntegrationVerbTexts = {QStringLiteral("&SHA1!"),
                                                  QStringLiteral("KV-&SHA1!")};

// IntegrationProblem is one thing that adding or removing the integration could not do.
struct IntegrationProblem {
    enum class Kind {
        // The executable's path is not absolute, or holds a control character (a line break, a
        // tab, ...) that the desktop-entry formats cannot carry; nothing was written.
        UnsafeExecutablePath,
        // An entry, or a folder on the way to it, could not be written.
        CannotWrite,
        // An entry could not be removed.
        CannotRemove,
    };
    Kind kind;
    // The entry or folder that failed; the executable's path for UnsafeExecutablePath.
    QString path;
    // The system's description of the error; empty for UnsafeExecutablePath.
    QString reason;
};

// userDataFolder returns $XDG_DATA_HOME when it is set to an absolute path, else
// $HOME/.local/share, read afresh at every call.
QString userDataFolder();

// fileManagerEntryPaths returns the full path of every entry that the program may own, the
// scripts of both verb texts included: all that removeFileManagerIntegration deletes.
QStringList fileManagerEntryPaths();

// addFileManagerIntegration writes the entry of every file manager, offering VerbText (one of
// kIntegrationVerbTexts) to start ExecutablePath, and deletes the script that another verb text
// left behind. Existing entries are replaced whole (a program that moved is repaired). Every entry
// is attempted, and one that fails leaves the others as written. Returns the problems; empty
// means that everything was written.
QList<IntegrationProblem> addFileManagerIntegration(const QString &VerbText,
                                                    const QString &ExecutablePath);

// removeFileManagerIntegration deletes every entry of fileManagerEntryPaths that exists, and
// nothing else: neither other files nor the folders. Nothing to remove is a success. Returns the
// problems; empty means that no entry is left.
QList<IntegrationProblem> removeFileManagerIntegration();

} // namespace platform
