// The HTML text of sheet items.
#include "DurodIve/charsheet/ttHtmlText.h"

// Routes the first text through the same SetText as later ones, after the fonts are set, so each
// text is coloured for the parent's background at the time of the call.
ttHtmlText::ttHtmlText(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos,
                       const wxSize& size, const wxString& name)
    : ttHtmlView(parent, id, pos, size, wxHW_SCROLLBAR_NEVER, name)
{
    static const int sizes[7] = {6, 8, 9, 10, 11, 12, 18};
    SetFonts("Arial", "Courier New", sizes);
    SetText(text);
}

bool ttHtmlText::SetText(const wxString& text)
{
    const wxColour background = GetParent()->GetBackgroundColour();
    // A grey of 64 sums to 192 and keeps the text; 63 gives 189 and turns it white.
    const int sum = background.Red() + background.Green() + background.Blue();
    m_page = sum >= 192 ? text : "<font color=\"white\">" + text + "</font>";
    const bool set = SetPage(m_page);
    if (set)
        SetBackgroundColour(background);
    return set;
}
