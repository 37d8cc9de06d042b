// AppDurodIveWake: the queued events served at the main loop's next turn.
#include "DurodIve/app/AppDurodIveWake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include <wx/app.h>
#include <wx/evtloop.h>

AppDurodIveWake::AppDurodIveWake() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (m_fd >= 0)
        m_source.reset(wxEventLoopBase::AddSourceForFD(m_fd, this, wxEVENT_SOURCE_INPUT));
}

AppDurodIveWake::~AppDurodIveWake()
{
    m_source.reset();  // no longer watched before the descriptor closes
    if (m_fd >= 0)
        ::close(m_fd);
}

void AppDurodIveWake::Wake()
{
    if (!m_source || m_woken.exchange(true))
        return;
    const uint64_t one = 1;
    // A full counter still wakes the loop; nothing is lost.
    (void)!::write(m_fd, &one, sizeof one);
}

void AppDurodIveWake::OnReadWaiting()
{
    uint64_t count = 0;
    (void)!::read(m_fd, &count, sizeof count);
    // Cleared before serving: an event queued from here on wakes the loop
    // again, one queued before is served now.
    m_woken = false;
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
}
