// DrawHtmlText: draws one line of the chat's HTML (the markup chat lines are
// formatted in) onto a device context. It knows bold, italic, underline,
// "font" colours and sizes, fixed-pitch text and character references, and
// ignores every other tag: it never loads a file, an image or a URL, so text
// that other players wrote cannot make it read anything. GUI thread.
#pragma once

#include <vector>

#include <wx/colour.h>
#include <wx/string.h>

class wxDC;
class wxRect;

// A piece of text in one style.
struct HtmlTextRun
{
    wxString Text;
    wxColour Colour;  // invalid: the DC's text colour
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Fixed = false;  // "Courier New" in place of "Arial"
    int Points = 9;      // HTML font size 3; sizes 1 to 7 are 6, 8, 9, 10, 11, 12 and 18
};

// The runs of html in order; line breaks become blanks, tags it does not know
// and unknown references are dropped.
std::vector<HtmlTextRun> ParseHtmlText(const wxString& html);

// Draws the runs of html from the top left of rect, clipped to rect, in
// white unless a run names its colour.
void DrawHtmlText(wxDC& dc, const wxRect& rect, const wxString& html);
