// The program's entry in the context menu of every file, for the file managers of a Linux
// desktop. Each file manager reads its own kind of file, from the user's data folder
// ($XDG_DATA_HOME, by default ~/.local/share) or configuration folder ($XDG_CONFIG_HOME, by
// default ~/.config):
//
//   KDE Dolphin  data/kio/servicemenus/kvsha1.desktop      a service menu (executable: KDE
//                                                          ignores a user's service menu without
//                                                          the run bit)
//   GNOME Files  data/nautilus/scripts/<verb>              an executable /bin/sh script named
//                                                          after the verb text without its
//                                                          access-key mark
//   Nemo         data/nemo/actions/kvsha1.nemo_action      an action
//   Thunar       config/Thunar/uca.xml                     one action in the list of custom
//                                                          actions, which the user's own share
//                                                          (ThunarActions.h)
//   Caja         config/caja/scripts/<verb>                the same script as for GNOME Files
//   PCManFM-Qt   data/file-manager/actions/kvsha1.desktop  a file-manager action, which other
//                                                          file managers read too
//
// Each entry starts the program with the chosen file's full path as its single argument and no
// language switch. The entries are offered for one chosen file only where the format can say so
// (all but the scripts, which tell the program through kChosenFilesVariable instead). The
// executable's path is quoted by the rules of the format that carries it, and a path that a format
// cannot carry unchanged is refused rather than written.
//
// Paths are the bytes that the kernel sees, from /proc/self/exe and the environment: a name that
// is not valid UTF-8 would turn into another name in a QString. Only the display decodes them.
//
// The program owns an entry only when the file carries the program's marker line. A file of the
// same name without it is the user's own: it is neither overwritten nor deleted. In Thunar's list,
// which is the user's, the same holds for an action: only the program's own is added, replaced or
// removed, and every other byte of the file stays as it was. Only a list that the program began
// for a user who had none may go again, and only as long as nothing but its action was added.
// The folders that adding made for the entries are the program's too: removing deletes them when
// they are empty, and never a folder that was there before.

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// kIntegrationVerbTexts are the menu texts the program offers, with "&" before the access key:
// the Swedish one and the English one. Removing the integration looks for the entries of both.
inline const QString kSwedishVerbText = QStringLiteral("&SHA1!");
inline const QString kEnglishVerbText = QStringLiteral("KV-&SHA1!");
inline const QStringList kIntegrationVerbTexts = {kSwedishVerbText, kEnglishVerbText};

// IntegrationProblem is one thing that adding or removing the integration could not do.
struct IntegrationProblem {
    enum class Kind {
        // The executable's path is not absolute, or holds a control character (a line break, a
        // tab, ...) that the desktop-entry formats cannot carry; nothing was written.
        UnsafeExecutablePath,
        // An entry whose format holds only UTF-8 text (a desktop entry, a Nemo action, Thunar's
        // list) was not written, because the executable's path is not valid UTF-8.
        CannotCarryPath,
        // An entry, or a folder on the way to it, could not be written; for Thunar's list, also
        // one that another program kept changing while it was edited (EBUSY).
        CannotWrite,
        // An entry could not be removed.
        CannotRemove,
        // A file under an entry's name lacks the program's marker line: it is someone else's, and
        // was neither overwritten nor deleted. Not a failure: everything else was done.
        NotOurs,
        // Thunar's list holds an action under the program's id that lacks the program's marker:
        // someone else's, neither replaced nor removed. Not a failure.
        ForeignAction,
        // Thunar's list is not a well-formed list of actions (ThunarEdit::wellFormed), so it
        // was left as it was. Not a failure either: the program does not repair a file that is
        // not its own, and everything else was done.
        NotWellFormed,
    };
    Kind kind;
    // The entry or folder concerned; the executable's path for UnsafeExecutablePath.
    QByteArray path;
    // The system's error number (errno); 0 for the kinds that are not the system's. The window
    // words it.
    int error = 0;

    bool isFailure() const
    {
        return kind != Kind::NotOurs && kind != Kind::ForeignAction && kind != Kind::NotWellFormed;
    }
};

// FileManager names the file managers that the entries reach, in the order of the entries.
enum class FileManager {
    Dolphin,
    GnomeFiles,
    Nemo,
    Thunar,
    Caja,
    PcManFmQt, // and every other reader of the file-manager actions
};

// IntegrationOutcome is what adding or removing the integration did.
struct IntegrationOutcome {
    // The file managers whose entry is now in place (after adding) or gone (after removing).
    QList<FileManager> reached;
    // What could not be done, in the order of the entries; empty when everything was done.
    QList<IntegrationProblem> problems;
    // Of those reached, the file managers that read their entries only when they start and whose
    // program is installed (thunar, pcmanfm-qt on $PATH): one that runs now shows the change only
    // once it is started again.
    QList<FileManager> toRestart;
};

// kChosenFilesVariable names the variable through which the GNOME Files and Caja scripts, which
// are handed every chosen file, tell the program that several were chosen. They pass none of the
// files then: the window takes one file, and which of them was meant cannot be told.
inline constexpr char kChosenFilesVariable[] = "KVSHA1_CHOSEN_FILES";

// filesChosenInFileManager returns the number of files that a script said were chosen, read from
// kChosenFilesVariable afresh at every call; 0 when it holds no number above 1.
int filesChosenInFileManager();

// userDataFolder returns $XDG_DATA_HOME when it is set to an absolute path, else
// $HOME/.local/share, read afresh at every call, as bytes.
QByteArray userDataFolder();

// userConfigFolder returns $XDG_CONFIG_HOME when it is set to an absolute path, else
// $HOME/.config, in the same way.
QByteArray userConfigFolder();

// fileManagerEntryPaths returns the full path of every entry file that the program may own, the
// scripts of both verb texts included: all that removeFileManagerIntegration may delete. Thunar's
// list is not among them: the program edits it and never deletes it.
QList<QByteArray> fileManagerEntryPaths();

// addFileManagerIntegration writes the entry of every file manager, offering VerbText (one of
// kIntegrationVerbTexts) to start ExecutablePath, and deletes the scripts that another verb text
// left behind. The program's own entries are replaced whole (a program that moved is repaired);
// someone else's file under an entry's name is left alone. Thunar's list gets the program's
// action; when the user has no list yet, the new one starts from the system's (the first
// Thunar/uca.xml in $XDG_CONFIG_DIRS, by default /etc/xdg), whose actions Thunar would otherwise
// stop showing. Each entry records the folders that were made for it. Every entry is attempted,
// and one that fails or is refused leaves the others as written. A file manager is reached when
// its entry was written.
IntegrationOutcome addFileManagerIntegration(const QString &VerbText,
                                             const QByteArray &ExecutablePath);

// removeFileManagerIntegration deletes every entry of fileManagerEntryPaths that exists and is the
// program's, and the program's action from Thunar's list, and nothing else: neither other files,
// other actions nor folders that the entries found in place. Thunar's list goes too when adding
// began it and what is left is the list it began from (the system's as it is now, or the empty
// list), so that Thunar shows the system's actions again; the folders that adding made go when
// they are empty. Nothing to remove is a success. A file manager is reached when none of the
// program's entries is left in it.
IntegrationOutcome removeFileManagerIntegration();

} // namespace platform
