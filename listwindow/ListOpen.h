// The ways into the list window: the File menu's two commands, the command line's --check and
// --create, and files dropped on a list window. Each tests what it can see at once before a
// window opens (the list's name and type, the keyrings; the folder, the algorithm and the new
// list's place), so that such bad input gives an error box, names what is wrong, and opens
// nothing and writes nothing. The list's contents and the folder's files are read once the window
// is open (ListPreparation.h): a list found unreadable there, or to be no list, gives its box over
// the window, which then closes.
//
// A list is read whole, under the shared lock that every read of the program takes; what is not
// a regular file (a folder, a FIFO, a device) is refused by its type before anything is opened,
// and the open itself never waits on a FIFO that took the name meanwhile (fileio/FileAccess.h).

#pragma once

#include "digest/FileDigest.h"

#include <QByteArray>
#include <QList>
#include <optional>

class QWidget;
class TfrmList;

// kCheckSwitch and kCreateSwitch each take the next parameter: the list to check, the folder to
// list.
inline constexpr char kCheckSwitch[] = "--check";
inline constexpr char kCreateSwitch[] = "--create";
// kKeyringSwitch, repeatable, names a keyring file whose keys count for --check's list beside the
// keys stored in the program's keyring folder.
inline constexpr char kKeyringSwitch[] = "--keyring";

// OpenCheckWindow opens a window that reads the list ListName (bytes, relative to the working
// folder or absolute), verifies its signature against the stored keys and those of Keyrings, and
// checks it. Null, after an error box over Owner, when the list is missing, no regular file, or a
// keyring is no keyring.
TfrmList *OpenCheckWindow(QWidget *Owner, const QByteArray &ListName,
                          const QList<QByteArray> &Keyrings = {});

// OpenCreateWindow lists the folder Folder: it asks for the algorithm (unless Algorithm is given),
// then for the new list's name, by default SHA1SUMS or SHA256SUMS in the folder, asks before
// replacing a file of that name, and opens a window that walks the folder, digests its files and
// writes the list. Only, when given, keeps to these names below Folder (and the files below them):
// the files that were dropped. Null when the user gave up or the folder is none (after an error
// box); a folder without a file to list says so over the window, which then closes.
TfrmList *OpenCreateWindow(QWidget *Owner, const QByteArray &Folder,
                           std::optional<DigestAlgorithm> Algorithm = std::nullopt,
                           const QList<QByteArray> &Only = {});

// ChooseListToCheck and ChooseFolderToList are the File menu's commands: a file dialog for the
// list, a folder dialog for the folder, then the above.
void ChooseListToCheck(QWidget *Owner);
void ChooseFolderToList(QWidget *Owner);

// OpenDropped takes files dropped on a list window: one file that reads as a checksum list is
// checked; anything else (folders, several files, a file that is no list) is listed, in a list
// for the folder that holds them.
void OpenDropped(QWidget *Owner, const QList<QByteArray> &Names);

// RunListCommandLine looks for --check LIST or --create FOLDER among the program's parameters
// and, with one, opens that window or shows why it cannot. Without either nothing was Found, and
// the main window opens as always.
struct ListCommandLine {
    bool Found = false;  // --check or --create was given
    bool Opened = false; // and a list window is open
    TfrmList *Window = nullptr;
    int ExitCode = 0; // when none opened: 2 for a switch without its name, 1 otherwise
};
ListCommandLine RunListCommandLine();
