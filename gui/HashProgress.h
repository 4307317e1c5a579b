// The window's side of the file digest's progress reports: a posted event of the program's own
// type that carries the percentage, and the receiver that posts it to a window and then lets Qt
// deliver what is pending.

#pragma once

#include "digest/SHA1File.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <functional>

// WM_HASHPROGRESS is the event type of a progress report.
inline constexpr QEvent::Type WM_HASHPROGRESS = QEvent::Type(QEvent::User + 10);

// HashProgressEvent carries a report: WParam the percentage 0 to 100, LParam a second value that is
// 0 in every report the program posts. A receiver ignores the event when LParam is not 0.
class HashProgressEvent : public QEvent {
public:
    HashProgressEvent(int WParam, int LParam)
        : QEvent(WM_HASHPROGRESS), m_WParam(WParam), m_LParam(LParam)
    {}
    int wParam() const { return m_WParam; }
    int lParam() const { return m_LParam; }

private:
    int m_WParam;
    int m_LParam;
};

// PostedHashProgress posts each report to Window with QCoreApplication::postEvent, never sending
// it, and lets Qt deliver pending events with QCoreApplication::processEvents, which nests, in the
// pauses after reports and between them alike. Once Window is destroyed, the reports go nowhere.
// The digest stops when Stop, if given, returns true after a pause.
class PostedHashProgress final : public HashProgressReceiver {
public:
    explicit PostedHashProgress(QObject *Window, std::function<bool()> Stop = {})
        : m_Window(Window), m_Stop(std::move(Stop))
    {}
    void PostProgress(int Percent) override;
    void ProcessPendingMessages() override;
    void ProcessPendingMessagesBetweenReports() override;
    bool StopRequested() override;

private:
    QPointer<QObject> m_Window;
    std::function<bool()> m_Stop;
};
