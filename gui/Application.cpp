#include "gui/Application.h"

#include "gui/Kitbox.h"
#include "gui/MessageBoxes.h"
#include "gui/Pictures.h"
#include "gui/QtTranslations.h"
#include "platform/Platform.h"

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
    // QApplication has taken its own options out of argc and argv by now.
    platform::rememberCommandLine(argc, argv);
    setApplicationName(QStringLiteral("kvsha1"));
    // The desktop entry, by which a Wayland compositor shows the program's own name and icon on
    // its windows and the task bar finds the button that shows the progress (LauncherEntry.h).
    setDesktopFileName(QLatin1String(kApplicationId));
    setWindowIcon(ApplicationIcon());
    // The language is settled by now: the switches are known, and the locale is the process's.
    InstallQtTranslations();
}

bool TApplication::notify(QObject *Receiver, QEvent *Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

QString ApplicationTitle()
{
    return TitleStorage();
}

void SetApplicationTitle(const QString &Title)
{
    TitleStorage() = Title;
}

void ShowCurrentException() noexcept
{
    // Nothing may leave here: the callers are the last places that can stop an exception before
    // it unwinds through the event loop.
    try {
        QString Message;
        try {
            throw;
        } catch (const std::exception &Error) {
            Message = QString::fromUtf8(Error.what());
        } catch (...) {
            Message = IIf(IsSwedish(), QStringLiteral("Ett okänt fel inträffade."),
                          QStringLiteral("An unknown error occurred."));
        }
        // Over the window that the user was working in (a list window, say), so that the box is
        // modal to it; with none active, the box stands alone.
        ShowError(QApplication::activeWindow(), Message, ApplicationTitle());
    } catch (...) {
    }
}
