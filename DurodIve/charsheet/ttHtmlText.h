// ttHtmlText: the small HTML text of a sheet item (a footnote's rule text):
// a passive HTML view without scroll bars in fixed fonts ("Arial" and
// "Courier New", sizes 6 to 18 points) that never takes the keyboard focus
// and writes white text over a dark parent. GUI thread.
#pragma once

#include "DurodIve/charsheet/ttHtmlView.h"

class ttHtmlText : public ttHtmlView
{
  public:
    ttHtmlText(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos,
               const wxSize& size, const wxString& name);

    // Shows the text as the page, wrapped in white font markup when the
    // parent's background channels add up to less than 192; on success the
    // window takes the parent's background colour. Whether the page was set.
    bool SetText(const wxString& text);
    // The page last given to the window (with its colour markup).
    const wxString& GetPageText() const { return m_page; }

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusRecursively() const override { return false; }

  private:
    wxString m_page;
};
