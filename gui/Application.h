// The application object and the application title.
//
// An exception that escapes a handler ends that handler only: its message goes into an error box
// captioned with the application title, and the event loop carries on with the next event.
// Handlers run through RunHandler (TfrmMain::connectHandler does that for its signals), which stops
// the exception before it reaches Qt's code: Qt is built without exception support, and unwinding
// through it skips its clean-ups (memory, a button left half pressed). TApplication::notify
// catches whatever gets past that, as a last resort.
//
// The application title is the program's own value, not QGuiApplication's display name, which Qt
// would append to every window title on X11. The window builds its caption from it.

#pragma once

#include "data/Version.h"

#include <QApplication>
#include <QString>

inline const QString kSwedishApplicationTitle = QStringLiteral("SHA1 ") + QLatin1String(kVersion);
inline const QString kEnglishApplicationTitle =
    QStringLiteral("KV-SHA1 ") + QLatin1String(kVersion);

class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *Receiver, QEvent *Event) override;
};

// ApplicationTitle is kSwedishApplicationTitle until SetApplicationTitle changes it.
QString ApplicationTitle();
void SetApplicationTitle(const QString &Title);

// ShowCurrentException shows the exception being handled in the error box, over the active window
// when there is one. Call it only inside a catch block.
void ShowCurrentException() noexcept;

// RunHandler runs Handler and shows any exception that it throws. False when it threw.
template <typename Handler> bool RunHandler(Handler &&Run) noexcept
{
    try {
        Run();
        return true;
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}
