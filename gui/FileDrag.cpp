/*
 * Turns dropped URLs into the kernel's file names and decides whether a drag can be taken, judging
 * by its URLs and offered actions alone.
 */
#include "gui/FileDrag.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

QByteArray LocalFileName(const QUrl &Url)
{
    QString Encoded = Url.path(QUrl::FullyEncoded);
    if (Url.hasQuery())
        Encoded += u'?' + Url.query(QUrl::FullyEncoded);
    // The query precedes the fragment, as in the URL: "a?b#c" arrives as path "a", query "b" and
    // fragment "c", and is joined again before decoding.
    if (Url.hasFragment())
        Encoded += u'#' + Url.fragment(QUrl::FullyEncoded);
    return QByteArray::fromPercentEncoding(Encoded.toLatin1());
}

bool IsFileDrag(const QMimeData *Data)
{
    if (!Data || !Data->hasUrls())
        return false;
    const QList<QUrl> Urls = Data->urls();
    return !Urls.isEmpty() &&
           std::all_of(Urls.begin(), Urls.end(), [](const QUrl &Url) { return Url.isLocalFile(); });
}

bool IsLocalUrl(const QUrl &Url)
{
    return Url.isLocalFile() && (Url.host().isEmpty() || Url.host() == u"localhost");
}

bool AcceptAsCopy(QDropEvent *Event)
{
    if (!(Event->possibleActions() & Qt::CopyAction)) {
        Event->ignore();
        return false;
    }
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
    return true;
}
