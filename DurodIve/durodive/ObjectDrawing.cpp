// How durodive objects draw themselves into a durodive window's back buffer:
// the handles of every object, a token's picture, hit points and name, and a
// note's wrapped text. Window pixels come from the object's screen rectangle
// and every size is scaled by the window's zoom.
#include <algorithm>
#include <cmath>

#include <wx/dc.h>
#include <wx/tokenzr.h>

#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveState.h"
#include "DurodIve/durodive/ObjectAnnotation.h"
#include "DurodIve/durodive/ObjectToken.h"

namespace {

// The direction of each heading, k * pi / 4, held at single precision.
const double kHeadingAngle[8] = {float(0 * M_PI / 4), float(1 * M_PI / 4), float(2 * M_PI / 4),
                                 float(3 * M_PI / 4), float(4 * M_PI / 4), float(5 * M_PI / 4),
                                 float(6 * M_PI / 4), float(7 * M_PI / 4)};

}  // namespace

double ttObject::HeadingAngle(uint8_t heading)
{
    return kHeadingAngle[heading];
}

ttSize ttObject::ZoomedSize() const
{
    const float z = Window ? Window->View().Zoom : 1.0f;
    return ttSize(int32_t(std::lround(Size.width * z)), int32_t(std::lround(Size.height * z)));
}

namespace {

// r grown by dx to the left and right and dy above and below.
ttRect Inflated(const ttRect& r, int dx, int dy)
{
    return ttRect(r.x - dx, r.y - dy, r.width + 2 * dx, r.height + 2 * dy);
}

// The handles: the facing ring of half the width around the centre, its
// 16-pixel dot on the ring, the 8-pixel corner squares inside.
ttRect HandleBounds(const ttRect& r)
{
    const int reach = std::max(r.width, r.height) / 2 + 10;
    return Inflated(r, reach, reach);
}

// Whether bounds reach into the client area of the object's window: what
// lies wholly outside is not drawn, so that a redraw costs what is on the
// screen, not what the map holds.
bool OnScreen(const ttObject& object, const ttRect& bounds)
{
    const ttSize& client = object.Window->View().Client;
    return bounds.x < client.width && bounds.y < client.height && bounds.x + bounds.width > 0 &&
           bounds.y + bounds.height > 0;
}

}  // namespace

void ttObject::Draw(wxDC& dc) const
{
    const ttRect r = GetRect(true);
    if (!OnScreen(*this, HandleBounds(r)))
        return;
    const ttSize size = ZoomedSize();
    DrawImage(dc, ttPoint(r.x, r.y), size, Heading);
    DrawHandles(dc, ttPoint(r.x, r.y), size, Heading, EditState, HandleMode);
}

void ttObject::DrawImage(wxDC&, ttPoint, ttSize, uint8_t) const {}

void ttObject::DrawHandles(wxDC& dc, ttPoint topLeft, ttSize size, uint8_t heading,
                           int32_t editState, int32_t handleMode)
{
    const float x = float(topLeft.x);
    const float y = float(topLeft.y);
    const float w = float(size.width);
    const float h = float(size.height);
    if (handleMode == 1 || editState == 1) {
        dc.SetPen(editState == 2 ? wxPen(*wxBLACK, 1, wxPENSTYLE_DOT) : *wxBLACK_PEN);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(int(x), int(y), int(w), int(h));
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.DrawRectangle(int(x), int(y), 8, 8);
        dc.DrawRectangle(int(x + w - 8), int(y), 8, 8);
        dc.DrawRectangle(int(x + w - 8), int(y + h - 8), 8, 8);
        dc.DrawRectangle(int(x), int(y + h - 8), 8, 8);
        return;
    }
    if (handleMode != 2)
        return;
    dc.SetPen(editState == 3 ? wxPen(*wxBLACK, 1, wxPENSTYLE_DOT) : *wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const int r = int(w * 0.5f);
    const float cx = x + w * 0.5f;
    const float cy = y + h * 0.5f;
    dc.DrawEllipse(int(cx) - r, int(cy) - r, 2 * r, 2 * r);
    // A token without facing has no direction to mark.
    if (heading >= 8)
        return;
    const double a = HeadingAngle(heading);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawEllipse(int(cx + float(std::cos(a)) * w * 0.5f) - 8,
                   int(cy - float(std::sin(a)) * w * 0.5f) - 8, 16, 16);
}

int ObjectToken::HitPointClass(int32_t current, int32_t maximum)
{
    if (current >= maximum || maximum <= 0)
        return 0;
    const float f = float(current) / float(maximum);
    if (f > 0.66f)
        return 1;
    if (f < 0.33f)
        return 3;
    return 2;
}

const TTID& ObjectToken::HealthIconId(int mode)
{
    static const TTID ids[4] = {TTID("DTQ4DoIlPeKSKfqgmXj4"), TTID("dwUIFqyjbZK4lje5jJfy"),
                                TTID("DxsLk2WhOCOSUm9yLUlP"), TTID("la0Dts8BPNcNHCpKL02N")};
    return ids[std::clamp(mode, 1, 4) - 1];
}

int ObjectToken::GetHitPointMode() const
{
    if (!Window)
        return 0;
    const DurodIveHost& host = Window->Host();
    const DurodIveDisplayOptions& display = Window->Display();
    int v = 0;
    if (Owner == host.player.GetPlayerId()) {
        if (display.hideHitPoints)
            return 0;
        v = display.ownTokenHitPointMode;
    } else if (!Owner.IsEmpty() && Owner == host.player.GetRefereeId()) {
        v = display.refereeNpcHitPointMode;
    } else {
        v = display.refereePcHitPointMode;
    }
    switch (v) {
        case 3:
            return 5;
        case 2:
            return HitPointsCurrent < HitPointsMaximum ? 4 : 0;
        case 1:
            return HitPointClass(HitPointsCurrent, HitPointsMaximum);
        default:
            return 0;
    }
}

bool ObjectToken::HasHealthIcon() const
{
    const int m = GetHitPointMode();
    return m >= 1 && m <= 4;
}

void ObjectToken::DrawLabel(wxDC& dc, TextBitmap& cache, int font, const wxColour& colour,
                            const wxString& text, const wxRect& rect, int alignment) const
{
    cache.Draw(dc, Window->ZoomedNoteFont(font), Window->View().Zoom, colour, text, rect,
               alignment);
}

void ObjectToken::DrawImage(wxDC& dc, ttPoint topLeft, ttSize size, uint8_t heading) const
{
    if (size.width <= 0 || !Window)
        return;
    wxPoint offset(0, 0);
    const wxBitmap* picture = Window->Host().images.GetTokenImage(
        ResourceId, heading, wxSize(size.width, size.height), offset);
    if (picture && picture->IsOk())
        dc.DrawBitmap(*picture, topLeft.x + offset.x, topLeft.y + offset.y, false);
}

void ObjectToken::Draw(wxDC& dc) const
{
    const DurodIveHost& host = Window->Host();
    const float z = Window->View().Zoom;
    const bool hideHps = Window->Display().hideHitPoints;
    const int m = GetHitPointMode();
    const ttRect screen = GetRect(true);
    const wxRect rect(screen.x, screen.y, screen.width, screen.height);
    const bool showBar = !hideHps && m == 5 && HitPointsMaximum > 0;
    const bool showName = !Window->Display().hideNames && !Label.empty();
    const int font = 3;

    // The name and the hit points are centred over the token and may be
    // wider than it; a text not drawn before has no width yet, and is drawn.
    const bool measured = (!showName || m_nameText.GetBitmap().IsOk()) &&
                          (!showBar || m_hitPointText.GetBitmap().IsOk());
    if (measured) {
        int wider = 0;
        if (showName)
            wider = std::max(wider, m_nameText.GetExtent().x / 2 + 2);
        if (showBar)
            wider = std::max(wider, m_hitPointText.GetExtent().x / 2 + 2);
        if (!OnScreen(*this, Inflated(HandleBounds(screen), wider, 0)))
            return;
    }

    if (showBar) {
        const float f = float(std::max(HitPointsCurrent, 0)) / float(std::max(HitPointsMaximum, 0));
        wxRect bar = rect;
        bar.x += 2;
        bar.width -= 4;
        const wxFont& barFont = Window->ZoomedNoteFont(3);
        if (!barFont.IsSameAs(m_barFont)) {
            m_barFont = barFont;
            dc.SetFont(barFont);
            m_barHeight = dc.GetTextExtent("^9y").y;
        }
        const int h = m_barHeight;
        if (f > 0.66f) {
            dc.SetBrush(wxBrush(wxColour(32, 128, 32)));
            dc.SetPen(wxPen(wxColour(32, 160, 32), 1));
        } else if (f < 0.33f) {
            dc.SetBrush(wxBrush(wxColour(128, 0, 0)));
            dc.SetPen(wxPen(wxColour(160, 32, 32), 1));
        } else {
            dc.SetBrush(wxBrush(wxColour(160, 160, 0)));
            dc.SetPen(wxPen(wxColour(224, 224, 64), 1));
        }
        const int w = bar.width - 1;
        dc.DrawRectangle(bar.x, bar.y, w, h);
        if (HitPointsCurrent < HitPointsMaximum) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(wxColour(64, 64, 64)));
            dc.DrawRectangle(int(float(bar.x + 1) + float(w) * f), bar.y + 1,
                             int(float(w) - float(w) * f - 2.0f), h - 2);
        }
    }

    const ttSize size = ZoomedSize();
    DrawImage(dc, ttPoint(screen.x, screen.y), size, Heading);

    if (!hideHps && m >= 1 && m <= 4) {
        const int s = int(float(Window->GetCellSize().width) * 0.33f * z);
        if (s >= 4) {
            const wxBitmap* icon = host.images.GetConditionIcon(HealthIconId(m), s, s);
            if (icon && icon->IsOk())
                dc.DrawBitmap(*icon, screen.x, screen.y, false);
        }
    }
    if (showName)
        DrawLabel(dc, m_nameText, font, *wxWHITE, wxString::FromUTF8(Label), rect,
                  wxALIGN_CENTRE_HORIZONTAL | wxALIGN_BOTTOM);
    if (showBar)
        DrawLabel(dc, m_hitPointText, font, *wxWHITE,
                  wxString::Format("%d/%d", int(HitPointsCurrent), int(HitPointsMaximum)), rect,
                  wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
    DrawHandles(dc, ttPoint(screen.x, screen.y), size, Heading, EditState, HandleMode);
}

std::vector<wxString> ObjectAnnotation::WrapLines(
    const wxString& text, double width, const std::function<int(const wxString&)>& measure)
{
    std::vector<wxString> lines(1);
    wxStringTokenizer pieces(text, " .,|\\-:;?!", wxTOKEN_RET_DELIMS);
    while (pieces.HasMoreTokens()) {
        const wxString piece = pieces.GetNextToken();
        if (measure(lines.back() + piece) < width)
            lines.back() += piece;
        else
            lines.push_back(piece);
    }
    return lines;
}

void ObjectAnnotation::Draw(wxDC& dc) const
{
    const float z = Window->View().Zoom;
    const float m = 3.0f * z;
    const float n = m + 1.0f;
    // The text's box reaches m and n past the note's rectangle.
    const int margin = int(n) + 1;
    if (!OnScreen(*this, Inflated(HandleBounds(GetRect(true)), margin, margin)))
        return;
    const DurodIvePointD at = Window->MapToScreen({double(Position.x), double(Position.y)});
    const float sx = float(at.x);
    const float sy = float(at.y);
    const float bw = float(Size.width) * z;
    dc.SetFont(Window->ZoomedNoteFont((Flags & FLAG_PRIVATE) ? 0 : 1));
    const std::vector<wxString> lines = WrapLines(
        wxString::FromUTF8(Note), bw, [&dc](const wxString& s) { return dc.GetTextExtent(s).x; });
    const int lineHeight = dc.GetTextExtent("!$^,'").y;
    dc.SetClippingRegion(int(sx - m), int(sy - n), int(bw + 2 * m),
                         int(float(Size.height) * z + 2 * n));
    // Five black passes around the text outline it; the sixth is the colour.
    const int passes[6][2] = {{1, 1}, {-1, 0}, {0, -1}, {1, 0}, {-1, 0}, {0, 0}};
    const int penWidth = std::max(1, int(z + 0.5f));
    for (int p = 0; p < 6; ++p) {
        const wxColour colour = p < 5 ? *wxBLACK : Colour;
        const float dx = float(passes[p][0]);
        const float dy = float(passes[p][1]);
        dc.SetTextForeground(colour);
        dc.SetPen(wxPen(colour, penWidth));
        dc.DrawLine(int(sx + 2 - m + dx), int(sy - n + dy), int(sx + 2 + n + dx), int(sy + n + dy));
        dc.DrawLine(int(sx + 2 + m + dx), int(sy - n + dy), int(sx + 2 - n + dx), int(sy + n + dy));
        for (size_t j = 0; j < lines.size(); ++j)
            dc.DrawText(lines[j], int(sx + 4 - m + dx),
                        int(sy - n + float(j) * float(lineHeight) + dy));
    }
    dc.DestroyClippingRegion();
    const ttRect r = GetRect(true);
    DrawHandles(dc, ttPoint(r.x, r.y), ZoomedSize(), Heading, EditState, HandleMode);
}
