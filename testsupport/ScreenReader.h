// ListenAsScreenReader makes Qt behave as it does while a screen reader listens on the desktop's
// accessibility bus: QAccessible::isActive() turns true, so the widgets send their events (a
// table's model changes among them) and each reaches Handler, as it would the bus. A test run or
// the benchmark has no bus to arrange that, and the public QAccessible::setActive only tells the
// observers; the platform's own switch does it. False when the platform has no accessibility.
// Undone with StopListening.

#pragma once

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

inline bool ListenAsScreenReader(QAccessible::UpdateHandler Handler)
{
    QPlatformIntegration *Platform = QGuiApplicationPrivate::platformIntegration();
    QPlatformAccessibility *Accessibility = Platform ? Platform->accessibility() : nullptr;
    if (!Accessibility)
        return false;
    QAccessible::installUpdateHandler(Handler);
    Accessibility->setActive(true);
    return QAccessible::isActive();
}

inline void StopListening()
{
    if (QPlatformIntegration *Platform = QGuiApplicationPrivate::platformIntegration())
        if (QPlatformAccessibility *Accessibility = Platform->accessibility())
            Accessibility->setActive(false);
    QAccessible::installUpdateHandler(nullptr);
}
