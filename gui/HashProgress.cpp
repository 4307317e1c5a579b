#include "gui/HashProgress.h"

#include <QCoreApplication>

void PostedHashProgress::PostProgress(int Percent)
{
    // The window may have gone during an earlier pause; a posted event needs a live receiver.
    if (m_Window)
        QCoreApplication::postEvent(m_Window, new HashProgressEvent(Percent, 0));
}

void PostedHashProgress::ProcessPendingMessages()
{
    QCoreApplication::processEvents();
}

void PostedHashProgress::ProcessPendingMessagesBetweenReports()
{
    QCoreApplication::processEvents();
}

bool PostedHashProgress::StopRequested()
{
    return m_Stop && m_Stop();
}
