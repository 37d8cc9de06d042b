// The title button of sheet items.
#include "DurodIve/charsheet/ttTitleButton.h"

#include <wx/dcclient.h>

// Draws a text label that acts as a link while the public Active flag is set. The enter and leave
// handlers only switch m_hover and request a repaint, and Draw picks the font and colour from that
// flag each time. A left press changes no state here: it queues a command event carrying the
// window's id, for the owner to handle.
wxDEFINE_EVENT(ttEVT_TITLE_BUTTON_CLICK, wxCommandEvent);

ttTitleButton::ttTitleButton(wxWindow* parent, wxWindowID id, const wxString& label,
                             const wxPoint& pos, const wxSize& size, long style)
    : wxWindow(parent, id, pos, size, style, "panel"),
      m_label(label),
      m_alignment(static_cast<int>(
          style & (wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT)))
{
    Bind(wxEVT_PAINT, &ttTitleButton::OnPaint, this, GetId());
    Bind(wxEVT_ENTER_WINDOW, &ttTitleButton::OnMouseEnter, this, GetId());
    Bind(wxEVT_LEAVE_WINDOW, &ttTitleButton::OnMouseLeave, this, GetId());
    Bind(wxEVT_LEFT_DOWN, &ttTitleButton::OnLeftDown, this, GetId());
}

ttTitleButton::~ttTitleButton()
{
    // Each Unbind must repeat the event type, method, handler object and id of its Bind, or it
    // finds no match and removes nothing.
    Unbind(wxEVT_PAINT, &ttTitleButton::OnPaint, this, GetId());
    Unbind(wxEVT_ENTER_WINDOW, &ttTitleButton::OnMouseEnter, this, GetId());
    Unbind(wxEVT_LEAVE_WINDOW, &ttTitleButton::OnMouseLeave, this, GetId());
    Unbind(wxEVT_LEFT_DOWN, &ttTitleButton::OnLeftDown, this, GetId());
}

void ttTitleButton::OnMouseLeave(wxMouseEvent& event)
{
    if (Active) {
        m_hover = false;
        Refresh(true);
    }
    event.Skip();
}

void ttTitleButton::OnMouseEnter(wxMouseEvent& event)
{
    if (Active) {
        m_hover = true;
        Refresh(true);
    }
    event.Skip();
}

void ttTitleButton::OnLeftDown(wxMouseEvent&)
{
    // Queued, so the owner's handler runs after this mouse handler has returned; wxQueueEvent
    // takes ownership of the new event.
    if (Active)
        wxQueueEvent(this, new wxCommandEvent(ttEVT_TITLE_BUTTON_CLICK, GetId()));
}

void ttTitleButton::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Draw(dc);
}

void ttTitleButton::Draw(wxDC& dc) const
{
    if (m_hover) {
        dc.SetFont(GetFont().Underlined());
        dc.SetTextForeground(wxColour(0, 0, 255));
    } else {
        dc.SetFont(GetFont());
        dc.SetTextForeground(GetForegroundColour());
    }
    dc.DrawLabel(m_label, wxNullBitmap, wxRect(wxPoint(0, 0), GetClientSize()), m_alignment);
}
