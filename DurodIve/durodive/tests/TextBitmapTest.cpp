// Shadowed text kept as a bitmap: it lands on the pixels where drawing the
// shadow and the text directly puts them, for every alignment, for text
// wider than its rectangle, for several lines and at the rectangle's edges;
// it is made again only when the text, font, zoom, colour or horizontal
// alignment changes.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "DurodIve/durodive/TextBitmap.h"

namespace {

const wxColour kBackground(90, 110, 130);

wxImage Painted(const std::function<void(wxDC&)>& paint)
{
    wxBitmap bitmap(160, 80, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(kBackground));
        dc.Clear();
        paint(dc);
    }
    return bitmap.ConvertToImage();
}

// The largest channel difference of two shots and the count of pixels that
// differ by more than a blending round-off.
std::pair<int, int> Difference(const wxImage& a, const wxImage& b)
{
    int largest = 0;
    int count = 0;
    const unsigned char* p = a.GetData();
    const unsigned char* q = b.GetData();
    for (int i = 0; i < a.GetWidth() * a.GetHeight(); ++i, p += 3, q += 3) {
        const int d =
            std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
        largest = std::max(largest, d);
        count += d > 12 ? 1 : 0;
    }
    return {largest, count};
}

TEST(TextBitmap, LandsWhereTheShadowAndTheTextDrawnDirectlyLand)
{
    struct Case
    {
        const char* text;
        float zoom;
        wxRect rect;
        int alignment;
    };
    const int bottom = wxALIGN_CENTRE_HORIZONTAL | wxALIGN_BOTTOM;
    const int top = wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP;
    const Case cases[] = {
        {"Goblin 12", 1.0f, {30, 10, 80, 50}, bottom},
        {"Goblin 12", 1.0f, {30, 10, 81, 50}, bottom},  // odd width
        {"Goblin 12", 1.0f, {60, 10, 21, 50}, bottom},  // wider than the rectangle
        {"Goblin 12", 1.0f, {60, 10, 20, 50}, top},     // and even
        {"7/20", 2.0f, {10, 5, 90, 70}, top},
        {"Ogre", 0.5f, {30, 30, 31, 31}, bottom},               // small zoom
        {"Two\nlines longer", 1.0f, {20, 0, 120, 80}, bottom},  // each line centred
        {"Edge", 1.0f, {-6, -4, 10, 30}, top},                  // off the top-left
        {"Right", 1.0f, {10, 10, 100, 40}, wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL},
        {"Left", 1.0f, {10, 10, 100, 40}, wxALIGN_LEFT | wxALIGN_TOP},
        {"Right\nand longer", 1.0f, {10, 0, 140, 80}, wxALIGN_RIGHT | wxALIGN_BOTTOM},
        {"Left\nand longer", 1.0f, {10, 0, 140, 80}, wxALIGN_LEFT | wxALIGN_BOTTOM},
    };
    const wxFont base(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + wxString::Format(" at %d,%d %dx%d", c.rect.x, c.rect.y, c.rect.width,
                                               c.rect.height));
        const wxFont font = base.Scaled(c.zoom);
        const wxString text = wxString::FromUTF8(c.text);
        const wxImage direct = Painted([&](wxDC& dc) {
            dc.SetFont(font);
            dc.SetTextForeground(*wxBLACK);
            dc.DrawLabel(text, wxNullBitmap, c.rect, c.alignment);
            dc.SetTextForeground(*wxWHITE);
            dc.DrawLabel(text, wxNullBitmap,
                         wxRect(c.rect.x - 1, c.rect.y - 1, c.rect.width, c.rect.height),
                         c.alignment);
        });
        TextBitmap cached;
        const wxImage blitted = Painted(
            [&](wxDC& dc) { cached.Draw(dc, font, c.zoom, *wxWHITE, text, c.rect, c.alignment); });
        const auto [largest, count] = Difference(direct, blitted);
        // The text is there at all, and no glyph edge moved.
        EXPECT_GT(Difference(direct, Painted([](wxDC&) {})).second, 5);
        EXPECT_LE(largest, 40);
        EXPECT_LE(count, 4);
    }
}

// The line drawn at (7, 9) by DrawText in black on yellow, as the status
// line is.
wxImage StatusLine(const wxFont& font, const wxString& line)
{
    return Painted([&](wxDC& dc) {
        dc.SetFont(font);
        dc.SetTextForeground(*wxBLACK);
        dc.SetTextBackground(*wxYELLOW);
        dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
        dc.DrawText(line, 7, 9);
    });
}

// A status line kept as a bitmap lands as DrawText with the solid
// background draws it, also after its text changed.
TEST(TextOnBackground, LandsWhereDrawTextWithItsBackgroundLands)
{
    const wxFont font(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    TextOnBackground kept;
    for (const char* line : {"12.40 FPS", "12.40 FPS", "( 3.500, 1.000)"}) {
        SCOPED_TRACE(line);
        const wxImage direct = StatusLine(font, line);
        const wxImage copied =
            Painted([&](wxDC& dc) { kept.Draw(dc, font, *wxBLACK, *wxYELLOW, line, 7, 9); });
        const std::pair<int, int> d = Difference(direct, copied);
        EXPECT_EQ(d.second, 0) << "largest difference " << d.first;
    }
}

// The frame count, put together from a bitmap per digit, lands as the whole
// line drawn by DrawText does, for every digit and a sign.
TEST(CountOnBackground, LandsWhereDrawTextOfTheWholeLineLands)
{
    const wxFont font(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    CountOnBackground kept;
    for (const long long count : {0LL, 7LL, 1234567890LL, 1234567891LL, -45LL}) {
        SCOPED_TRACE(count);
        const wxImage direct = StatusLine(font, wxString::Format("%lld Frames", count));
        const wxImage copied = Painted(
            [&](wxDC& dc) { kept.Draw(dc, font, *wxBLACK, *wxYELLOW, count, " Frames", 7, 9); });
        const std::pair<int, int> d = Difference(direct, copied);
        EXPECT_EQ(d.second, 0) << "largest difference " << d.first;
    }
}

TEST(TextBitmap, IsMadeAgainOnlyWhenItsInputsChange)
{
    const wxFont font(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    const wxFont larger = font.Scaled(2.0f);
    wxBitmap target(100, 60, 24);
    wxMemoryDC dc(target);
    const wxRect rect(0, 0, 100, 60);
    TextBitmap text;
    text.Draw(dc, font, 1.0f, *wxWHITE, "", rect, 0);
    EXPECT_FALSE(text.GetBitmap().IsOk());  // nothing to draw

    text.Draw(dc, font, 1.0f, *wxWHITE, "Ogre", rect, 0);
    const wxBitmap first = text.GetBitmap();
    const wxSize extent = text.GetExtent();
    EXPECT_EQ(wxSize(extent.x + 1, extent.y + 1), first.GetSize());
    text.Draw(dc, font, 1.0f, *wxWHITE, "Ogre", wxRect(30, 20, 10, 10), wxALIGN_BOTTOM);
    EXPECT_TRUE(text.GetBitmap().IsSameAs(first)) << "a move draws the same bitmap";

    struct Change
    {
        const char* what;
        wxFont font;
        float zoom;
        wxColour colour;
        const char* text;
        int alignment;
    };
    const Change changes[] = {{"text", font, 1.0f, *wxWHITE, "Ogres", 0},
                              {"font", larger, 1.0f, *wxWHITE, "Ogre", 0},
                              {"zoom", font, 2.0f, *wxWHITE, "Ogre", 0},
                              {"colour", font, 1.0f, *wxRED, "Ogre", 0},
                              {"line alignment", font, 1.0f, *wxWHITE, "Ogre", wxALIGN_RIGHT}};
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        text.Draw(dc, font, 1.0f, *wxWHITE, "Ogre", rect, 0);
        const wxBitmap before = text.GetBitmap();
        text.Draw(dc, c.font, c.zoom, c.colour, c.text, rect, c.alignment);
        EXPECT_FALSE(text.GetBitmap().IsSameAs(before));
    }
    dc.SelectObject(wxNullBitmap);
}

}  // namespace
