// WxSessionTimer: the toolkit's timer behind a session part.
#include "DurodIve/session/SessionTimer.h"

#include <wx/timer.h>

bool WxSessionTimer::IsRunning() const
{
    return m_timer.IsRunning();
}

void WxSessionTimer::StartOnce(int delayMs)
{
    m_timer.StartOnce(delayMs);
}

void WxSessionTimer::Start(int periodMs)
{
    m_timer.Start(periodMs, wxTIMER_CONTINUOUS);
}

void WxSessionTimer::Stop()
{
    m_timer.Stop();
}
