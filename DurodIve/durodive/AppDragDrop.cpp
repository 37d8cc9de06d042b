#include "DurodIve/durodive/AppDragDrop.h"

#include <wx/event.h>
#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "DurodIve/durodive/TokenDragData.h"

AppDragDrop::AppDragDrop(wxWindow* dropWindow) : m_window(dropWindow) {}

AppDragDrop::~AppDragDrop()
{
    CancelDrag();
}

bool AppDragDrop::OnDragStart(TokenDragData&)
{
    return false;
}

bool AppDragDrop::OnDragMove(int, int, TokenDragData&)
{
    return false;
}

bool AppDragDrop::OnDragEnd(int, int, bool, TokenDragData&)
{
    return false;
}

bool AppDragDrop::OnDragEnter(int, int, TokenDragData&)
{
    return false;
}

bool AppDragDrop::OnDragLeave(int, int, TokenDragData&)
{
    return false;
}

bool AppDragDrop::OnDragExtra()
{
    return false;
}

void AppDragDrop::setCursor(const wxCursor& cursor)
{
    wxSetCursor(cursor);
    // A frame that is going keeps its cursor: a drag may end as it destroys
    // the drop window.
    wxWindow* top = wxGetTopLevelParent(m_window);
    if (top && !top->IsBeingDeleted())
        top->SetCursor(cursor);
}

void AppDragDrop::StartDrag(const wxImage& picture, std::unique_ptr<TokenDragData> payload)
{
    if (!payload || !m_window)
        return;
    CancelDrag();
    m_cursor = picture.IsOk() ? wxCursor(picture) : wxCursor(wxCURSOR_HAND);
    m_cursorHidden = false;
    setCursor(m_cursor);
    if (!m_window->HasCapture())
        m_window->CaptureMouse();
    m_payload = std::move(payload);
    m_entered = false;
    // Taking the capture may have put the window's own cursor back.
    setCursor(m_cursor);
    bindHandlers(true);
    OnDragStart(*m_payload);
}

void AppDragDrop::CancelDrag()
{
    if (!m_payload)
        return;
    if (m_window && m_window->HasCapture())
        m_window->ReleaseMouse();
    finish(0, 0, true);
}

void AppDragDrop::bindHandlers(bool bind)
{
    if (bind == m_bound)
        return;
    m_bound = bind;
    if (bind) {
        m_window->Bind(wxEVT_MOTION, &AppDragDrop::onMotion, this);
        m_window->Bind(wxEVT_LEFT_UP, &AppDragDrop::onLeftUp, this);
        m_window->Bind(wxEVT_ENTER_WINDOW, &AppDragDrop::onEnter, this);
        m_window->Bind(wxEVT_LEAVE_WINDOW, &AppDragDrop::onLeave, this);
        m_window->Bind(wxEVT_MOUSE_CAPTURE_LOST, &AppDragDrop::onCaptureLost, this);
    } else {
        m_window->Unbind(wxEVT_MOTION, &AppDragDrop::onMotion, this);
        m_window->Unbind(wxEVT_LEFT_UP, &AppDragDrop::onLeftUp, this);
        m_window->Unbind(wxEVT_ENTER_WINDOW, &AppDragDrop::onEnter, this);
        m_window->Unbind(wxEVT_LEAVE_WINDOW, &AppDragDrop::onLeave, this);
        m_window->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &AppDragDrop::onCaptureLost, this);
    }
}

void AppDragDrop::follow(int x, int y)
{
    if (!m_payload)
        return;
    const bool inside = wxRect(m_window->GetClientSize()).Contains(x, y);
    if (inside == m_entered)
        return;
    m_entered = inside;
    if (inside)
        OnDragEnter(x, y, *m_payload);
    else
        OnDragLeave(x, y, *m_payload);
}

// The drag takes the mouse events it handles: the drop window's own mouse
// tools see none of them while it runs.
void AppDragDrop::onMotion(wxMouseEvent& event)
{
    follow(event.GetX(), event.GetY());
    if (m_payload)
        OnDragMove(event.GetX(), event.GetY(), *m_payload);
}

void AppDragDrop::onEnter(wxMouseEvent& event)
{
    follow(event.GetX(), event.GetY());
}

void AppDragDrop::onLeave(wxMouseEvent& event)
{
    follow(event.GetX(), event.GetY());
}

void AppDragDrop::onLeftUp(wxMouseEvent& event)
{
    if (!m_payload)
        return;
    // The release is the pointer's last position: it decides the crossing
    // too, as a motion there would have.
    follow(event.GetX(), event.GetY());
    if (m_window->HasCapture())
        m_window->ReleaseMouse();
    finish(event.GetX(), event.GetY(), !m_entered);
}

void AppDragDrop::onCaptureLost(wxMouseCaptureLostEvent&)
{
    finish(0, 0, true);
}

void AppDragDrop::finish(int x, int y, bool cancelled)
{
    // Taken out first, so that whatever the hook causes cannot end the drag
    // a second time.
    std::unique_ptr<TokenDragData> payload = std::move(m_payload);
    if (!payload)
        return;
    OnDragEnd(x, y, cancelled, *payload);
    payload.reset();
    m_entered = false;
    m_cursorHidden = false;
    setCursor(wxNullCursor);
    bindHandlers(false);
}

void AppDragDrop::HideDragCursor()
{
    if (m_cursorHidden || !m_payload)
        return;
    m_cursorHidden = true;
    setCursor(wxCursor(wxCURSOR_BLANK));
}

void AppDragDrop::ShowDragCursor()
{
    if (!m_cursorHidden)
        return;
    m_cursorHidden = false;
    // At the end of a drag the cursor goes back to the default anyway.
    setCursor(m_payload ? m_cursor : wxNullCursor);
}
