// LobbyRowList: what the lobby's owner-drawn lists share: a list box that
// repaints every second (their relative times age), raises list events
// (wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_ACTIVATED with the row) for a
// selection and a double click, repaints as the pointer moves over it or
// leaves it, and paints the selected row's background light blue and the
// others white. The games and friends lists derive from it. GUI thread.
#pragma once

#include <wx/listctrl.h>
#include <wx/timer.h>
#include <wx/vlbox.h>

class LobbyRowList : public wxVListBox
{
  public:
    // Binds the selection, double-click, pointer and timer handlers and
    // starts the 1000 ms repaint.
    LobbyRowList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                 long style, const wxString& name);
    ~LobbyRowList() override;

  protected:
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;

    virtual void OnDoubleClick(wxCommandEvent& event);
    virtual void OnSelect(wxCommandEvent& event);
    virtual void OnMouseMove(wxMouseEvent& event);
    virtual void OnMouseLeave(wxMouseEvent& event);
    virtual void OnTimer(wxTimerEvent& event);

    // Queues a list event of type for the row to this list.
    void QueueListEvent(wxEventType type, int row);

  private:
    wxTimer m_timer;
};
