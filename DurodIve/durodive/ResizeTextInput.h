// ResizeTextInput: a small frame of the durodive page's unit without a
// caption, which the user sizes by its border, holding one multi-line text
// control over its whole client area at first. GUI thread.
#pragma once

#include <wx/frame.h>

class wxTextCtrl;

class ResizeTextInput : public wxFrame
{
  public:
    enum
    {
        ID_TEXT = 1,
    };

    // A frame on parent with id, position and size, an empty title and only
    // a resize border; its text control ("text", id 1, multi-line, no
    // vertical scroll bar) sits at (0, 0) with the frame's size.
    ResizeTextInput(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    wxTextCtrl* GetText() const { return m_text; }

    // The first show comes at the frame's size at once (ShowAtItsSize).
    bool Show(bool show = true) override;

  private:
    wxTextCtrl* m_text = nullptr;
};
