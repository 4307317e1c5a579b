#include "Application.h"

#include "Kitbox.h"
#include "Main.h"
#include "MessageBoxes.h"
#include "Pictures.h"

#include <exception>

namespace {
QString &TitleStorage()
{
    static QString Title = kSwedishApplicationTitle;
    return Title;
}
} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("kvsha1"));
    setDesktopFileName(QStringLiteral("kvsha1"));
    setWindowIcon(ApplicationIcon());
}

bool TApplication::notify(QObject *Receiver, QEvent *Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception &Error) {
        ShowEscapedException(QString::fromUtf8(Error.what()));
    } catch (...) {
        ShowEscapedException(IIf(IsSwedish(), QStringLiteral("Ett okänt fel inträffade."),
                                 QStringLiteral("An unknown error occurred.")));
    }
    return false;
}

QString ApplicationTitle()
{
    return TitleStorage();
}

void SetApplicationTitle(const QString &Title)
{
    TitleStorage() = Title;
}

void ShowEscapedException(const QString &Message)
{
    // Nothing may leave here: the caller is the last place that can stop an exception before it
    // unwinds through the event loop and ends the program.
    try {
        ShowError(frmMain, Message, ApplicationTitle());
    } catch (...) {
    }
}
