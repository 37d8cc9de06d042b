// TextBitmap: rasterising a shadowed text once and placing it as DrawLabel
// places text.
#include "DurodIve/durodive/TextBitmap.h"

#include <algorithm>
#include <cstdio>

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

// Where wxDC::DrawLabel puts the top-left of a text block of size extent in
// rect.
wxPoint LabelOrigin(const wxRect& rect, const wxSize& extent, int alignment)
{
    // This has to stay in step with wxDC::DrawLabel. GetRight is the last column inside the
    // rectangle, and the right case adds no 1 where the bottom case does: in a rectangle at x 10
    // and 100 wide, a text 30 wide starts at 79 when right-aligned and at 45 when centred.
    wxPoint at(rect.GetLeft(), rect.GetTop());
    if (alignment & wxALIGN_RIGHT)
        at.x = rect.GetRight() - extent.x;
    else if (alignment & wxALIGN_CENTRE_HORIZONTAL)
        at.x = (rect.GetLeft() + rect.GetRight() + 1 - extent.x) / 2;
    if (alignment & wxALIGN_BOTTOM)
        at.y = rect.GetBottom() + 1 - extent.y;
    else if (alignment & wxALIGN_CENTRE_VERTICAL)
        at.y = (rect.GetTop() + rect.GetBottom() + 1 - extent.y) / 2;
    return at;
}

}  // namespace

void TextBitmap::Draw(wxDC& dc, const wxFont& font, float zoom, const wxColour& colour,
                      const wxString& text, const wxRect& rect, int alignment)
{
    if (text.empty())
        return;
    Prepare(dc, font, zoom, colour, text, alignment);
    const wxPoint at = Origin(rect, alignment);
    dc.DrawBitmap(m_bitmap, at.x, at.y, false);
}

void TextBitmap::Prepare(wxDC& dc, const wxFont& font, float zoom, const wxColour& colour,
                         const wxString& text, int alignment)
{
    if (text.empty())
        return;
    // The lines of a block line up by the horizontal alignment: drawn so in
    // the bitmap, only the block moves with the rectangle.
    const int horizontal = alignment & (wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL);
    // IsSameAs compares the shared font data, not the attributes, so an equal font created anew
    // makes the bitmap anew. Holding m_font keeps that data alive for the comparison. The vertical
    // alignment is left out, as it only affects Origin.
    if (!m_bitmap.IsOk() || zoom != m_zoom || colour != m_colour || horizontal != m_horizontal ||
        text != m_text || !font.IsSameAs(m_font)) {
        // The members are set before make, which reads the text, font, colour and alignment from
        // them.
        m_text = text;
        m_font = font;
        m_zoom = zoom;
        m_colour = colour;
        m_horizontal = horizontal;
        make(dc);
    }
}

// The second term takes out where the block already lies inside the bitmap, which is -1 when
// right-aligned; the last point makes room for the coloured text, one pixel up and left of its
// shadow. With the text 30 wide right-aligned in columns 10 to 109, x is 79 - (-1) - 1 = 79.
wxPoint TextBitmap::Origin(const wxRect& rect, int alignment) const
{
    return LabelOrigin(rect, m_extent, alignment) -
           LabelOrigin(wxRect(m_extent), m_extent, m_horizontal) - wxPoint(1, 1);
}

void TextBitmap::make(wxDC& dc)
{
    wxCoord width = 0;
    wxCoord height = 0;
    dc.SetFont(m_font);
    dc.GetMultiLineTextExtent(m_text, &width, &height);
    // A bitmap needs at least one pixel each way, even where the text measures nothing.
    m_extent = wxSize(std::max(width, 1), std::max(height, 1));
    const int w = m_extent.x + 1;
    const int h = m_extent.y + 1;

    // The coverage of the text: white on black, the block where DrawLabel
    // puts it in a rectangle of its own size.
    wxBitmap coverage(w, h, 24);
    {
        wxMemoryDC cdc(coverage);
        cdc.SetBackground(*wxBLACK_BRUSH);
        cdc.Clear();
        cdc.SetFont(m_font);
        cdc.SetTextForeground(*wxWHITE);
        cdc.DrawLabel(m_text, wxNullBitmap, wxRect(m_extent), m_horizontal);
    }
    // The memory DC went out of scope above, so the bitmap is no longer selected into it when its
    // pixels are read.
    const wxImage glyphs = coverage.ConvertToImage();
    const unsigned char* g = glyphs.GetData();
    // Smoothing may give the three channels different values, so the strongest counts as the
    // coverage. Only the shadow's lookup one pixel back can leave the bitmap, hence no check at
    // the far edges.
    auto cover = [&](int x, int y) -> float {
        if (x < 0 || y < 0)
            return 0.0f;
        const unsigned char* p = g + 3 * (y * w + x);
        return float(std::max({p[0], p[1], p[2]})) / 255.0f;
    };

    // The colour pass over the shadow pass one pixel down and to the right,
    // as the two would blend onto any background.
    wxImage out(w, h);
    // GetAlpha gives null until the alpha channel exists.
    out.InitAlpha();
    unsigned char* rgb = out.GetData();
    unsigned char* alpha = out.GetAlpha();
    const float r = m_colour.Red();
    const float gr = m_colour.Green();
    const float b = m_colour.Blue();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, rgb += 3, ++alpha) {
            const float text = cover(x, y);
            const float shadow = cover(x - 1, y - 1);
            // The shadow is black, so only the text adds colour, and k is its share of the
            // combined opacity. With both coverages at 0.5, a is 0.75 and k is 2/3: a colour
            // channel of 255 is stored as 170 with alpha 191. Where both are 0, the test avoids a
            // division by zero.
            const float a = 1.0f - (1.0f - shadow) * (1.0f - text);
            const float k = a > 0.0f ? text / a : 0.0f;
            rgb[0] = static_cast<unsigned char>(r * k + 0.5f);
            rgb[1] = static_cast<unsigned char>(gr * k + 0.5f);
            rgb[2] = static_cast<unsigned char>(b * k + 0.5f);
            *alpha = static_cast<unsigned char>(a * 255.0f + 0.5f);
        }
    m_bitmap = wxBitmap(out);
}

int TextOnBackground::Draw(wxDC& dc, const wxFont& font, const wxColour& text,
                           const wxColour& background, const wxString& line, int x, int y)
{
    if (line.empty())
        return 0;
    // The position is not compared, so the same line can be drawn elsewhere from the same bitmap.
    // The font of dc is changed only when the bitmap is made again.
    if (!m_bitmap.IsOk() || line != m_line || text != m_text || background != m_background ||
        !font.IsSameAs(m_font)) {
        m_line = line;
        m_font = font;
        m_text = text;
        m_background = background;
        dc.SetFont(font);
        const wxSize extent = dc.GetTextExtent(line);
        m_bitmap = wxBitmap(std::max(extent.x, 1), std::max(extent.y, 1), 24);
        wxMemoryDC into(m_bitmap);
        into.SetFont(font);
        into.SetTextForeground(text);
        into.SetTextBackground(background);
        // In solid mode DrawText fills the text's whole extent, which is the whole bitmap, so no
        // clearing is needed first.
        into.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
        into.DrawText(line, 0, 0);
    }
    dc.DrawBitmap(m_bitmap, x, y, false);
    return m_bitmap.GetWidth();
}

// Each character is placed by the width the previous one returned. A count of 110 draws the bitmap
// of 1 twice and that of 0 once; -5 starts with the minus.
void CountOnBackground::Draw(wxDC& dc, const wxFont& font, const wxColour& text,
                             const wxColour& background, long long count, const wxString& after,
                             int x, int y)
{
    // The longest value, -9223372036854775808, takes 20 characters and the terminator.
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lld", count);
    for (int i = 0; i < n; ++i) {
        const char c = digits[i];
        TextOnBackground& piece = c == '-' ? m_minus : m_digits[c - '0'];
        x += piece.Draw(dc, font, text, background, wxString(c), x, y);
    }
    // By now x stands just past the last digit, so the text moves along when the count gains or
    // loses one.
    m_after.Draw(dc, font, text, background, after, x, y);
}
