// What the windows that take dropped files share: the file's name as the kernel's bytes, the test
// for a drag that brings local files only, and the copy action that every drop is taken as.
//
// A file manager sends a file:// URL whose path holds the name's bytes percent-encoded; a name
// that is not UTF-8 arrives as, say, "%E9". QUrl::toLocalFile would decode it as UTF-8 and so
// name another file or none; the name is therefore taken from the encoded path, decoded to bytes.
//
// The drop is always taken as a copy: a file manager that offered a move would otherwise delete
// the file once the drop is accepted.

#pragma once

#include <QByteArray>

class QDropEvent;
class QMimeData;
class QUrl;

// LocalFileName gives the name of the local file that Url stands for, as the kernel's bytes. The
// kernel knows nothing of a query or a fragment, so a "?" or "#" that the drag's source left
// unencoded (as a terminal or a script may write a name) is part of the name: cut there, the name
// would lead to another file or none, and a drop of a name as it stands is what the user meant.
QByteArray LocalFileName(const QUrl &Url);

// IsFileDrag tells whether a drag brings file URLs only, as a file manager's does.
bool IsFileDrag(const QMimeData *Data);

// IsLocalUrl tells whether Url is a file of this machine: another machine's file
// (file://host/...) is not at that path here.
bool IsLocalUrl(const QUrl &Url);

// AcceptAsCopy accepts the drag with the copy action; false when the source does not offer one.
bool AcceptAsCopy(QDropEvent *Event);
