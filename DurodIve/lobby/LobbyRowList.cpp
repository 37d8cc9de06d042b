// LobbyRowList: the event plumbing and row background of the lobby's lists.
#include "DurodIve/lobby/LobbyRowList.h"

#include <wx/dc.h>

namespace {

constexpr int kRepaintMs = 1000;
const wxColour kSelectedRow(224, 224, 255);

}  // namespace

// The list box's own command events are caught here and sent again as list events, so users of the
// list can handle it like a wxListCtrl.
LobbyRowList::LobbyRowList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style, const wxString& name)
    : wxVListBox(parent, id, pos, size, style, name), m_timer(this)
{
    Bind(wxEVT_LISTBOX_DCLICK, &LobbyRowList::OnDoubleClick, this);
    Bind(wxEVT_LISTBOX, &LobbyRowList::OnSelect, this);
    Bind(wxEVT_MOTION, &LobbyRowList::OnMouseMove, this);
    Bind(wxEVT_LEAVE_WINDOW, &LobbyRowList::OnMouseLeave, this);
    // Bound by the timer's id, so ticks of another timer owned by this window do not come here.
    Bind(wxEVT_TIMER, &LobbyRowList::OnTimer, this, m_timer.GetId());
    m_timer.Start(kRepaintMs);
}

LobbyRowList::~LobbyRowList()
{
    m_timer.Stop();
}

void LobbyRowList::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    // GetSelection gives -1 when nothing is selected, which no row number equals, so all rows are
    // then white.
    dc.SetBrush(static_cast<int>(n) == GetSelection() ? wxBrush(kSelectedRow) : *wxWHITE_BRUSH);
    dc.DrawRectangle(rect);
}

void LobbyRowList::QueueListEvent(wxEventType type, int row)
{
    auto* event = new wxListEvent(type, GetId());
    event->SetEventObject(this);
    event->m_itemIndex = row;
    // wxQueueEvent takes ownership of the event and delivers it on a later turn of the event loop,
    // after the list box has finished its own click handling. The row is the one known at queuing
    // time.
    wxQueueEvent(this, event);
}

void LobbyRowList::OnDoubleClick(wxCommandEvent& event)
{
    QueueListEvent(wxEVT_LIST_ITEM_ACTIVATED, event.GetInt());
}

void LobbyRowList::OnSelect(wxCommandEvent& event)
{
    QueueListEvent(wxEVT_LIST_ITEM_SELECTED, event.GetInt());
}

void LobbyRowList::OnMouseMove(wxMouseEvent& event)
{
    Refresh();
    // Skipping lets the list box's own pointer handling run too.
    event.Skip();
}

void LobbyRowList::OnMouseLeave(wxMouseEvent& event)
{
    Refresh();
    event.Skip();
}

void LobbyRowList::OnTimer(wxTimerEvent&)
{
    Refresh();
}
