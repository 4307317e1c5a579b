#include "platform/LauncherEntry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <algorithm>
#include <utility>

namespace platform {
namespace {

// ObjectPath turns a desktop file name into an object path of its own: each dot-separated part an
// element, any character that a path element may not hold (a hyphen, say) an underscore.
QString ObjectPath(const QString &DesktopFileName)
{
    QString Path;
    for (QString Element : DesktopFileName.split(u'.', Qt::SkipEmptyParts)) {
        for (QChar &C : Element)
            if (!(C.isLetterOrNumber() && C.unicode() < 0x80) && C != u'_')
                C = u'_';
        Path += u'/' + Element;
    }
    return Path.isEmpty() ? QStringLiteral("/") : Path;
}

} // namespace

LauncherEntry::LauncherEntry(const QString &DesktopFileName)
    : m_uri(QStringLiteral("application://") + DesktopFileName + QStringLiteral(".desktop")),
      m_path(ObjectPath(DesktopFileName))
{}

void LauncherEntry::setProgress(double Fraction)
{
    m_shown = true;
    send({{QStringLiteral("progress"), std::clamp(Fraction, 0.0, 1.0)},
          {QStringLiteral("progress-visible"), true}});
}

void LauncherEntry::hideProgress()
{
    if (!std::exchange(m_shown, false))
        return;
    send({{QStringLiteral("progress-visible"), false}});
}

void LauncherEntry::send(const QVariantMap &Properties)
{
    // Without a session bus Qt's connection is simply not connected, and says nothing about it.
    QDBusConnection Bus = QDBusConnection::sessionBus();
    if (!Bus.isConnected())
        return;
    QDBusMessage Signal = QDBusMessage::createSignal(m_path, QLatin1String(kLauncherEntryInterface),
                                                     QLatin1String(kLauncherEntrySignal));
    Signal << m_uri << Properties;
    // Queued for the bus's own thread: the window never waits for the bus.
    Bus.send(Signal);
}

} // namespace platform
