// ttTitleButton: the caption of a sheet item that doubles as a button. It
// draws its label like a static text; once its owner has made it active it
// behaves like a link, blue and underlined under the pointer, and queues a
// ttEVT_TITLE_BUTTON_CLICK command event with its window id on a left click.
// GUI thread.
#pragma once

#include <wx/dc.h>
#include <wx/event.h>
#include <wx/window.h>

// A left click on an active title button; a plain command event.
wxDECLARE_EVENT(ttEVT_TITLE_BUTTON_CLICK, wxCommandEvent);

class ttTitleButton : public wxWindow
{
  public:
    // The window is named "panel". Of the style only wxALIGN_CENTER_HORIZONTAL,
    // wxALIGN_CENTER_VERTICAL and wxALIGN_RIGHT are kept to place the label
    // (none of them: left and top). Binds, for its own window id, paint,
    // pointer enter and leave and left-button-down to the handlers below
    // (called virtually).
    ttTitleButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                  const wxSize& size, long style);
    ~ttTitleButton() override;

    // When active: hover follows the pointer and the whole window is redrawn.
    // The pointer events always pass on.
    virtual void OnMouseLeave(wxMouseEvent& event);
    virtual void OnMouseEnter(wxMouseEvent& event);
    // When active: queues the click event. The pointer event stops here.
    virtual void OnLeftDown(wxMouseEvent& event);
    // Draws (Draw) on a paint context of the window.
    virtual void OnPaint(wxPaintEvent& event);

    // Draws the label into the rectangle of the client size at the context's
    // origin, with the stored alignment, in the window's font and colour, or
    // underlined and blue (0, 0, 255) while hovered.
    void Draw(wxDC& dc) const;

    bool IsHovered() const { return m_hover; }
    int GetAlignment() const { return m_alignment; }
    wxString GetLabel() const override { return m_label; }

    // Set by the owning item once it has an action; nothing clears it.
    bool Active = false;

  private:
    bool m_hover = false;
    wxString m_label;
    int m_alignment;
};
