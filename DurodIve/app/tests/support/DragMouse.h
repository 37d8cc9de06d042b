// SendDragMouse: the mouse events of a token drag, made up by a test and
// sent to the drop window. GUI thread.
#pragma once

#include <wx/event.h>
#include <wx/gdicmn.h>

class wxWindow;

// A mouse event of type at the window's client point, sent to the window as
// the toolkit delivers it during a drag: the left button is down until the
// release (wxEVT_LEFT_UP).
void SendDragMouse(wxWindow& window, wxEventType type, const wxPoint& at);
