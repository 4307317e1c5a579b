// The progress that the task bar shows on the program's button, through the launcher-entry signal
// that KDE Plasma's task manager and the GNOME docks (Dash to Dock, Ubuntu Dock) read from the
// session bus: com.canonical.Unity.LauncherEntry.Update, with the URI of the program's desktop
// entry and the properties that change, "progress" (0 to 1) and "progress-visible". A signal
// needs no listener, so the program never waits for one; without a session bus nothing is sent
// and nothing is said.

#pragma once

#include <QString>
#include <QVariantMap>

namespace platform {

// kLauncherEntryInterface and kLauncherEntrySignal name the signal that LauncherEntry sends.
inline constexpr char kLauncherEntryInterface[] = "com.canonical.Unity.LauncherEntry";
inline constexpr char kLauncherEntrySignal[] = "Update";

// LauncherEntry is the program's button on the task bar, named by the desktop entry's file name
// without ".desktop" (QGuiApplication::desktopFileName()). The signals come from an object path
// made of that name, /io/github/kvsha1/KVSHA1 for io.github.kvsha1.KVSHA1: listeners take the
// program from the URI, not from the path, which only has to be the program's own.
class LauncherEntry {
public:
    explicit LauncherEntry(const QString &DesktopFileName);

    // uri is what every signal names: application://<desktop file name>.desktop.
    QString uri() const { return m_uri; }
    QString objectPath() const { return m_path; }

    // setProgress shows Fraction, clamped to 0 to 1, on the button.
    void setProgress(double Fraction);
    // hideProgress takes the progress off the button; it sends nothing when none is shown.
    void hideProgress();
    bool progressShown() const { return m_shown; }

private:
    void send(const QVariantMap &Properties);

    QString m_uri;
    QString m_path;
    bool m_shown = false;
};

} // namespace platform
