// Dropping a file on the window: one local file, dragged from a file manager, is named in the file
// panel and hashed at once, as a file named on the command line is.
//
// A file manager sends a file:// URL whose path holds the name's bytes percent-encoded; a name
// that is not UTF-8 arrives as, say, "%E9". QUrl::toLocalFile would decode it as UTF-8 and so
// name another file or none; the name is therefore taken from the encoded path, decoded to bytes.
// A "?" or "#" that a source did not encode belongs to the name too (LocalFileName).
//
// The line edits and the memo take drops of text themselves. A drag of file URLs goes to the
// window wherever it is over the window, so a file dropped on a box is hashed rather than pasted
// as its path; a drag of text, or of a link from a browser, is left to the box.
//
// The drop is always taken as a copy: a file manager that offered a move would otherwise delete
// the file once the drop is accepted.

#include "mainwindow/Main.h"

#include "gui/FileDrag.h"
#include "platform/Platform.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <algorithm>

void TfrmMain::AcceptFileDrops()
{
    setAcceptDrops(true);
    for (QWidget *Child : findChildren<QWidget *>())
        if (Child->acceptDrops())
            Child->installEventFilter(this);
}

std::optional<QByteArray> TfrmMain::DroppedFileName(const QMimeData *Data) const
{
    // The name cannot change under a running Calculate.
    if (calculating() || !Data || !Data->hasUrls())
        return std::nullopt;
    const QList<QUrl> Urls = Data->urls();
    if (Urls.size() != 1)
        return std::nullopt;
    const QUrl &Url = Urls.front();
    // Another machine's file (file://host/...) is not at that path here.
    if (!IsLocalUrl(Url))
        return std::nullopt;
    const QByteArray Name = LocalFileName(Url);
    // Folders, devices and names that lead nowhere are refused as the command line skips them.
    if (!platform::fileExists(Name))
        return std::nullopt;
    return Name;
}

void TfrmMain::dragEnterEvent(QDragEnterEvent *Event)
{
    dragMoveEvent(Event);
}

void TfrmMain::dragMoveEvent(QDragMoveEvent *Event)
{
    if (DroppedFileName(Event->mimeData()))
        AcceptAsCopy(Event);
    else
        Event->ignore();
}

void TfrmMain::dropEvent(QDropEvent *Event)
{
    const std::optional<QByteArray> Name = DroppedFileName(Event->mimeData());
    if (!Name) {
        Event->ignore();
        return;
    }
    if (!AcceptAsCopy(Event))
        return;
    // The file manager waits for the drop to end before it goes on; the hash and its report box
    // come after, from the event loop.
    QTimer::singleShot(0, this, [this, Bytes = *Name] {
        RunHandler([&] {
            if (calculating())
                return;
            SetFileNameBytes(Bytes);
            btnCalculate->click();
        });
    });
}

bool TfrmMain::FilterFileDrag(QEvent *Event)
{
    if (Event->type() != QEvent::DragEnter && Event->type() != QEvent::DragMove &&
        Event->type() != QEvent::Drop)
        return false;
    auto *Drag = static_cast<QDropEvent *>(Event);
    if (!IsFileDrag(Drag->mimeData()))
        return false;
    RunHandler([&] {
        if (Event->type() == QEvent::Drop)
            dropEvent(Drag);
        else
            dragMoveEvent(static_cast<QDragMoveEvent *>(Drag));
    });
    return true;
}
