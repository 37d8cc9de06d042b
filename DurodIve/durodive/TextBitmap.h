// TextBitmap: a text with a one-pixel black shadow down and to the right,
// drawn once into a bitmap with alpha and then copied wherever it is drawn
// again. A token's name and hit points are the same from one redraw of the
// map to the next, and laying out and rasterising text costs far more than
// blending its pixels. The bitmap is made again when the text, the font,
// the zoom, the colour or the horizontal alignment changes. A value type; GUI thread.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxDC;

class TextBitmap
{
  public:
    // Draws text as two wxDC::DrawLabel calls would: in black aligned in
    // rect, then in colour aligned in rect moved one pixel up and left.
    // font is the font at zoom (zoom only tells a changed font apart).
    // Nothing for an empty text.
    void Draw(wxDC& dc, const wxFont& font, float zoom, const wxColour& colour,
              const wxString& text, const wxRect& rect, int alignment);
    // Makes the bitmap as Draw would, measuring with dc, without drawing.
    void Prepare(wxDC& dc, const wxFont& font, float zoom, const wxColour& colour,
                 const wxString& text, int alignment);
    // Where Draw puts the bitmap's top-left in rect. REQUIRES: made.
    wxPoint Origin(const wxRect& rect, int alignment) const;

    // The text block's size (as GetMultiLineTextExtent measures it) and its
    // bitmap, one pixel larger each way for the shadow; null before the
    // first drawing.
    const wxSize& GetExtent() const { return m_extent; }
    const wxBitmap& GetBitmap() const { return m_bitmap; }
    // The zoom the bitmap was made at; 0 before the first.
    float GetZoom() const { return m_zoom; }

  private:
    void make(wxDC& dc);

    wxString m_text;
    wxFont m_font;
    float m_zoom = 0;
    wxColour m_colour;
    int m_horizontal = 0;  // the alignment's horizontal flags
    wxSize m_extent;
    wxBitmap m_bitmap;
};

// TextOnBackground: one line drawn as wxDC::DrawText draws it with the solid
// background mode (the text's extent filled with the text background, then
// the text), kept as a bitmap while the text, font and colours stay the
// same. A value type; GUI thread.
class TextOnBackground
{
  public:
    // The width of the line drawn (0 for an empty line).
    int Draw(wxDC& dc, const wxFont& font, const wxColour& text, const wxColour& background,
             const wxString& line, int x, int y);

  private:
    wxString m_line;
    wxFont m_font;
    wxColour m_text;
    wxColour m_background;
    wxBitmap m_bitmap;
};

// CountOnBackground: a count and a fixed text after it on one line, drawn as
// TextOnBackground draws the whole line but from a kept bitmap per digit and
// one for the text, so that a count that changes at every frame costs no
// text layout. A value type; GUI thread.
class CountOnBackground
{
  public:
    void Draw(wxDC& dc, const wxFont& font, const wxColour& text, const wxColour& background,
              long long count, const wxString& after, int x, int y);

  private:
    TextOnBackground m_digits[10];
    TextOnBackground m_minus;
    TextOnBackground m_after;
};
