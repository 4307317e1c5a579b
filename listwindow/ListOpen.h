// The ways into the list window: the File menu's two commands, the command line's --check and
// --create, and files dropped on a list window. Each reads and tests what it was given before a
// window opens, so that bad input gives an error box, names what is wrong, and opens nothing and
// writes nothing.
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

// OpenCheckWindow reads the list ListName (bytes, relative to the working folder or absolute),
// verifies its signature against the stored keys and those of Keyrings, and opens a window that
// checks it. Null, after an error box over Owner, when the list cannot be read or holds no
// checksum line, or a keyring is no keyring.
TfrmList *OpenCheckWindow(QWidget *Owner, const QByteArray &ListName,
                          const QList<QByteArray> &Keyrings = {});

// OpenCreateWindow lists the folder Folder: it asks for the algorithm (unless Algorithm is given),
// then for the new list's name, by default SHA1SUMS or SHA256SUMS in the folder, asks before
// replacing a file of that name, and opens a window that digests the files and writes the list.
// Only, when given, keeps to these names below Folder (and the files below them): the files that
// were dropped. Null when the user gave up or the folder cannot be read (after an error box).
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
