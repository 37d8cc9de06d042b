// SendDragMouse: see DragMouse.h.
#include "DurodIve/app/tests/support/DragMouse.h"

#include <wx/window.h>

// Hands the window's event handler a hand-made mouse event and returns once it is processed; the
// real pointer stays put.
void SendDragMouse(wxWindow& window, wxEventType type, const wxPoint& at)
{
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.m_leftDown = type != wxEVT_LEFT_UP;
    event.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(event);
}
