// The application object and the application title.
//
// TApplication catches every exception that an event handler lets escape: the message goes into
// an error box captioned with the application title, and the event loop carries on with the next
// event. Qt's own code is not written for exceptions, so an exception that crosses it may leave a
// little memory behind; handlers that expect failures should report them themselves.
//
// The application title is the program's own value, not QGuiApplication's display name, which Qt
// would append to every window title on X11. The window builds its caption from it.

#pragma once

#include <QApplication>
#include <QString>

inline const QString kSwedishApplicationTitle = QStringLiteral("SHA1 1.20");
inline const QString kEnglishApplicationTitle = QStringLiteral("KV-SHA1 1.20");

class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *Receiver, QEvent *Event) override;
};

// ApplicationTitle is "SHA1 1.20" until SetApplicationTitle changes it.
QString ApplicationTitle();
void SetApplicationTitle(const QString &Title);

// ShowEscapedException shows Message in the error box for an exception that escaped a handler,
// over the main window when there is one.
void ShowEscapedException(const QString &Message);
