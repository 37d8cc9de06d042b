// The map view of a durodive window, layer by layer into its back buffer.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/region.h>

#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WndDurodIve.h"

namespace {

// The radii of a ping's 13 rings, one ring per drawn frame.
const int kPingRadius[13] = {2, 3, 4, 6, 9, 14, 21, 31, 45, 65, 93, 133, 189};
// Ages in milliseconds at which the points of the own and of received doodles are dropped; a point
// exactly that old goes too.
constexpr int64_t kOwnDoodleMs = 6000;
constexpr int64_t kReceivedDoodleMs = 16000;

// UnsetPoint stands for no point: a gesture not in progress, or a gap between two strokes in a
// list of doodle points.
bool IsUnset(ttPoint p)
{
    return p == UnsetPoint;
}

}  // namespace

// Rounds to the nearest pixel, so that layers drawing the same map point meet on the same pixel.
wxPoint WndDurodIve::screenOf(ttPoint map) const
{
    const DurodIvePointD s = MapToScreen({double(map.x), double(map.y)});
    return wxPoint(wxRound(s.x), wxRound(s.y));
}

void WndDurodIve::Draw()
{
    // Read before the layers, since the object layer and the overlay ask Display() what to show.
    ReadDisplayOptions();
    wxDC& dc = *m_bufferDC;
    const DurodIveView& v = View();
    const int cw = v.Client.width;
    const int ch = v.Client.height;
    const float z = v.Zoom;
    const bool referee = Host().player.IsReferee();
    ++m_frameCounter;
    // The client area measured in map pixels. At zoom 2 a client width of 1000 shows 500 map
    // pixels; with the centre at 600 the view starts at sx 350. sx and sy are negative when the
    // map's left or top edge lies inside the window.
    const float sw = float(cw) / z;
    const float sh = float(ch) / z;
    const int sx = int(v.Centre.x - sw * 0.5);
    const int sy = int(v.Centre.y - sh * 0.5);
    if (m_imageOpaque) {
        // What an opaque map covers needs no black under it: only the
        // strips beside it (reaching a pixel under its edges, which its
        // scaling may blend) are cleared.
        const float kx = float(cw) / float(std::max(int(sw), 1));
        // kx and ky are the scales the blit really uses, from sizes cut to whole map pixels, and
        // so differ a little from the zoom: 1000 pixels at zoom 3 show 333 map pixels, a scale of
        // 3.003. The lower bound of 1 keeps the divisor from being zero at a very high zoom.
        const float ky = float(ch) / float(std::max(int(sh), 1));
        // The map's left edge in the window, one pixel further in. With sx -10 and a scale of
        // 3.003 it is 31 + 1 = 32. A map that starts left of the window is clamped to 0 and needs
        // no strip.
        const int left = std::clamp(int(std::ceil(float(-sx) * kx)) + 1, 0, cw);
        // Clamped from left up, so the strips between the edges never get a negative width and
        // std::clamp has ordered bounds.
        const int right = std::clamp(int(float(m_image->GetWidth() - sx) * kx) - 1, left, cw);
        const int top = std::clamp(int(std::ceil(float(-sy) * ky)) + 1, 0, ch);
        const int bottom = std::clamp(int(float(m_image->GetHeight() - sy) * ky) - 1, top, ch);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        // The top and bottom strips take the full width; the side strips fill only the height
        // between them. Empty ones are passed over.
        for (const wxRect& strip :
             {wxRect(0, 0, cw, top), wxRect(0, bottom, cw, ch - bottom),
              wxRect(0, top, left, bottom - top), wxRect(right, top, cw - right, bottom - top)})
            if (strip.width > 0 && strip.height > 0)
                dc.DrawRectangle(strip);
    } else {
        // A picture with alpha or a mask lets the buffer show through, so the last frame has to be
        // wiped everywhere.
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
    }
    // Laid out once, before openToPlayers and drawFog, which both read this frame's layout.
    if (Fog().IsOn())
        m_fogLayout.Update(Fog().Grid(), v, referee);
    if (referee || !Fog().IsOn()) {
        dc.StretchBlit(0, 0, cw, ch, m_imageDC.get(), sx, sy, int(sw), int(sh), wxCOPY);
    } else {
        // Players see nothing under the fog, which is drawn black over
        // everything last: the map is scaled only where it is open.
        const wxRegion open = openToPlayers();
        // Under an opaque map the pixels outside the open region still hold the previous frame
        // here. The black fog drawn later has to cover them, so that pass cannot be left out.
        if (!open.IsEmpty()) {
            dc.SetDeviceClippingRegion(open);
            dc.StretchBlit(0, 0, cw, ch, m_imageDC.get(), sx, sy, int(sw), int(sh), wxCOPY);
            // Without this the layers that follow would be cut to the open region as well.
            dc.DestroyClippingRegion();
        }
    }
    // The referee's fog goes under the objects, which stay plain to see; the players' fog comes
    // after the objects, doodles and markers and covers them.
    if (referee)
        drawFog(dc, true);
    if (referee)
        drawAreas(dc);
    drawHover(dc);
    drawInitiativeRings(dc);
    drawObjects(dc);
    drawDragArrow(dc);
    drawDoodles(dc);
    drawPings(dc);
    drawRubberBand(dc);
    drawPointerMarkers(dc);
    if (!referee)
        drawFog(dc, false);
    // Drawn after the players' fog, so that the fog does not cover the overlay.
    if (Overlay && Display().chatOverBoard) {
        dc.SetFont(m_statusFont);
        Overlay(dc, wxRect(0, 0, cw, ch));
    }
    drawStatus(dc);
    drawUpload(dc);
}

void WndDurodIve::drawFog(wxDC& dc, bool referee)
{
    if (!Fog().IsOn())
        return;
    // The referee sees the map through a hatch; players see nothing under fog.
    dc.SetPen(referee ? *wxTRANSPARENT_PEN : *wxBLACK_PEN);
    dc.SetBrush(referee ? wxBrush(*wxLIGHT_GREY, wxBRUSHSTYLE_FDIAGONAL_HATCH) : *wxBLACK_BRUSH);
    for (const wxRect& r : m_fogLayout.Hidden())
        dc.DrawRectangle(r);
}

wxRegion WndDurodIve::openToPlayers() const
{
    const DurodIveView& v = View();
    // Starts empty; with nothing revealed and no map beyond the grid it stays so, and Draw leaves
    // out the map copy.
    wxRegion open;
    if (!m_fogLayout.Open().IsEmpty())
        open.Union(m_fogLayout.Open());
    // What of the map lies beyond the fog's grid is not under fog.
    const int right = m_fogLayout.GridEnd().x - 1;
    // Both strips start one pixel inside the grid's end and so overlap it. With a grid ending at
    // 800 in a window 1000 wide, a map reaching beyond 799 opens a strip of 201 pixels from 799
    // on.
    const int below = m_fogLayout.GridEnd().y - 1;
    const DurodIvePointD end =
        MapToScreen({double(m_image->GetWidth()), double(m_image->GetHeight())});
    if (end.x > right)
        open.Union(wxRect(right, 0, v.Client.width - right, v.Client.height));
    if (end.y > below)
        open.Union(wxRect(0, below, v.Client.width, v.Client.height - below));
    // Keeps the region within the buffer, as the revealed box may reach past the window.
    open.Intersect(wxRect(0, 0, v.Client.width, v.Client.height));
    return open;
}

void WndDurodIve::drawAreas(wxDC& dc)
{
    const DurodIveParameters* p = FindParameters();
    if (!p)
        return;
    const float z = View().Zoom;
    dc.SetFont(m_noteFonts[2]);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    for (const DurodIveArea& area : p->MapLayout) {
        // An area may have several rectangles; only its first carries the label.
        bool first = true;
        for (const ttRect& r : area.Rects) {
            // The current area is outlined in red, the others in blue.
            dc.SetPen(wxPen(area.AreaId == p->CurrentArea ? *wxRED : *wxBLUE, 2));
            const wxPoint at = screenOf(ttPoint(r.x, r.y));
            const wxRect box(at.x, at.y, int(float(r.width) * z), int(float(r.height) * z));
            dc.DrawRectangle(box);
            if (first) {
                dc.SetTextForeground(*wxBLACK);
                dc.DrawLabel(area.Label, wxNullBitmap,
                             wxRect(box.x + 1, box.y + 1, box.width, box.height), wxALIGN_CENTRE);
                dc.SetTextForeground(*wxLIGHT_GREY);
                dc.DrawLabel(area.Label, wxNullBitmap, box, wxALIGN_CENTRE);
                first = false;
            }
        }
    }
}

void WndDurodIve::drawHover(wxDC& dc)
{
    const TTID hovered = Host().selection.GetHoverId();
    // The hovered id is kept by the host's selection and not by this window, so it may name an
    // object that is not here; nothing is drawn then.
    const ttObject* object = hovered.IsEmpty() ? nullptr : FindObject(hovered);
    if (!object)
        return;
    const float z = View().Zoom;
    const ttRect r = object->GetRect(true);
    const wxColour colour = Host().selection.GetHoverColour();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // A lighter line first and one of half its width over it leave a light edge on both sides: 4
    // and 2 pixels at zoom 1, growing with the zoom.
    dc.SetPen(wxPen(colour.ChangeLightness(150), int(z * 4.0f)));
    dc.DrawRectangle(r.x, r.y, r.width, r.height);
    dc.SetPen(wxPen(colour, int(z + z)));
    dc.DrawRectangle(r.x, r.y, r.width, r.height);
}

void WndDurodIve::drawInitiativeRings(wxDC& dc)
{
    // Without an initiative list the order stays empty, and only the current token can still get a
    // ring.
    std::vector<TokenOrderEntry> order;
    if (Host().initiative)
        order = Host().initiative->GetTokenOrder();
    const TTID current = Host().selection.GetCurrentTokenId();
    if (!current.IsEmpty()) {
        // The current token is added when the list lacks it, so that it is marked outside of
        // initiative too. It needs a token on this durodive and a member colour for its owner;
        // listing it twice would draw its ring twice.
        const bool listed = std::any_of(order.begin(), order.end(), [&](const TokenOrderEntry& e) {
            return e.tokenId == current;
        });
        wxColour owner;
        if (const ttObject* token = FindObject(current))
            if (!listed && Host().player.GetMemberColour(token->Owner, owner))
                order.push_back({current, owner});
    }
    const float z = View().Zoom;
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    for (const TokenOrderEntry& entry : order) {
        const ttObject* object = FindObject(entry.tokenId);
        // Entries for tokens that are not here are passed over, and so are those the player has no
        // access to, whose ring would give them away. The referee sees them all.
        if (!object || (!object->CanAccess() && !Host().player.IsReferee()))
            continue;
        const ttRect r = object->GetRect(true);
        // The width serves for both axes, so the ring is a circle even around an object that is
        // not square.
        const int radius = int(float(r.width) * 0.5f);
        const int x = r.x + r.width / 2 - radius;
        const int y = r.y + r.height / 2 - radius;
        // The darker, wider ring lies under the coloured one and shows as its border.
        dc.SetPen(wxPen(entry.colour.ChangeLightness(50), int(z * 7.0f)));
        dc.DrawEllipse(x, y, 2 * radius, 2 * radius);
        dc.SetPen(wxPen(entry.colour, int(z * 5.0f)));
        dc.DrawEllipse(x, y, 2 * radius, 2 * radius);
        if (entry.tokenId != current)
            continue;
        // The current token's marker: twelve short arcs that turn a degree
        // per drawn frame.
        dc.SetPen(wxPen(entry.colour.ChangeLightness(150), int(z * 5.0f)));
        // Each arc spans two degrees, one every 30. With the frame counter at 5 the second arc
        // runs from 35 to 37 degrees; the remainder by 360 lets an arc pass from 358 to 0.
        for (int a = 0; a < 360; a += 30) {
            const double start = double((m_frameCounter + a) % 360);
            const double end = double((m_frameCounter + a + 2) % 360);
            dc.DrawEllipticArc(r.x, r.y, r.width, r.width, start, end);
        }
    }
}

void WndDurodIve::drawObjects(wxDC& dc)
{
    const DurodIveView& v = View();
    const float z = v.Zoom;
    // A condition icon is half a cell in size and is left out at 4 pixels or less: a half cell of
    // 32 gives icons of 8 at zoom 0.25 and none at 0.125. An empty size stands for no icons.
    const int iw = int(float(GetHalfCell().width) * z);
    const int ih = int(float(GetHalfCell().height) * z);
    const ttSize icons = iw > 4 && ih > 4 && !Display().hideConditions ? ttSize(iw, ih) : ttSize();
    const wxRect client(0, 0, v.Client.width, v.Client.height);
    // What lies outside the window is left out, before the fog is asked
    // about it; a token's conditions go with the token.
    std::vector<ObjectLayer::Item>& items = m_objectLayer.Begin();
    for (const auto& entry : Objects()) {
        const ttObject& object = *entry.second;
        // The type is checked before the static_cast, which does no check of its own.
        if (object.Type == ttObject::TYPE_TOKEN) {
            const auto& token = static_cast<const ObjectToken&>(object);
            if (token.IsOffScreen() || !token.CanAccess())
                continue;
            ObjectLayer::Item& item = items.emplace_back();
            item.id = object.Id;
            wxPoint at;
            // The token hands over a finished picture and its place. The bounds come from the
            // picture's size rather than the token's.
            token.SpriteNow(dc, icons, item.picture, at);
            item.bounds = wxRect(at, item.picture.GetSize());
            continue;
        }
        const ttRect b = object.ScreenBounds();
        const wxRect bounds(b.x, b.y, b.width, b.height);
        // The plain test against the window comes first, so access is asked only for objects that
        // could show.
        if (!bounds.Intersects(client) || !object.CanAccess())
            continue;
        ObjectLayer::Item& item = items.emplace_back();
        item.id = object.Id;
        item.bounds = bounds;
        item.object = &object;
    }
    // The layer is given the items in the order of Objects() and calls back for those that have no
    // picture of their own.
    m_objectLayer.Draw(dc, client.GetSize(), [](wxDC& into, const ttObject& o) { o.Draw(into); });
    // The selection is drawn once more on top, so that an object being moved does not slip under
    // its neighbours.
    if (GetSelection())
        GetSelection()->Draw(dc);
}

void WndDurodIve::drawDragArrow(wxDC& dc)
{
    ttObject* token = GetSelection();
    // The arrow belongs to a token moved with tool 0. Both the place it was taken from and the
    // press point have to be set.
    if (ToolMode != 0 || !token || token->Type != ttObject::TYPE_TOKEN ||
        IsUnset(m_savedPosition) || IsUnset(m_pressPoint))
        return;
    const wxPoint from = screenOf(m_savedPosition);
    const wxPoint to = screenOf(token->Position);
    if (from == to)
        return;
    const float z = View().Zoom;
    const ttSize cell = GetCellSize();
    // The cell size is a divisor below.
    if (cell.width < 1 || cell.height < 1)
        return;
    const float hw = float(token->Size.width) * z * 0.5f;
    const float hh = float(token->Size.height) * z * 0.5f;
    // Positions are top-left corners; half the token's size moves both ends to the token's middle.
    const wxPoint a(int(float(from.x) + hw), int(float(from.y) + hh));
    const wxPoint b(int(float(to.x) + hw), int(float(to.y) + hh));
    // Whole cells are counted by integer division, so a move within one cell counts as none.
    const int dx = m_savedPosition.x / cell.width - token->Position.x / cell.width;
    const int dy = m_savedPosition.y / cell.height - token->Position.y / cell.height;
    const double d = std::sqrt(double(dx * dx + dy * dy));
    // Five feet to a cell along the straight line: 3 cells across and 4 down are 5 cells, 25 feet.
    int feet = int(d * 2.5 + d * 2.5);
    const int rest = feet % 5;
    // Rounds to the nearest multiple of 5. One cell diagonally is 7 feet and becomes 5; two cells
    // diagonally are 14, with a rest of 4, and become (14 + 4) / 5 * 5 = 15.
    feet = rest >= 3 ? ((feet + rest) / 5) * 5 : (feet / 5) * 5;
    if (feet < 5)
        return;
    dc.SetPen(wxPen(*wxWHITE, 4));
    dc.SetFont(m_noteFonts[3]);
    const int k = int(float(cell.width) * 0.25f * z);
    dc.DrawLine(a, b);
    // The two barbs run back from the tip, 12 pixels long and 35 degrees either side of the line,
    // at any zoom.
    const float theta = std::atan2(float(b.y - a.y), float(b.x - a.x));
    for (const float turn : {0.6108649969100952f, -0.6108649969100952f})
        dc.DrawLine(b.x, b.y, int(float(b.x) - std::cos(theta + turn) * 12.0f),
                    int(float(b.y) - std::sin(theta + turn) * 12.0f));
    const int move = static_cast<const ObjectToken&>(*token).Move;
    wxColour text;
    // The first case that fits sets the label's colours. A hidden target comes before the token's
    // Move, and a Move below 1 counts as no limit to compare with. With a Move of 30, 30 feet show
    // green and 35 dark red.
    if (IsHidden(token->Position)) {
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.SetPen(wxPen(wxColour(160, 32, 32), 1));
        text = *wxRED;
    } else if (move < 1) {
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(*wxTRANSPARENT_PEN);
        text = *wxBLACK;
    } else if (feet <= move) {
        dc.SetBrush(wxBrush(wxColour(32, 128, 32)));
        dc.SetPen(wxPen(wxColour(32, 160, 32), 1));
        text = *wxWHITE;
    } else {
        dc.SetBrush(wxBrush(wxColour(128, 0, 0)));
        dc.SetPen(wxPen(wxColour(160, 32, 32), 1));
        text = *wxWHITE;
    }
    // Either part is negative when the token moves left or up; half of it added to the start still
    // gives the middle of the line.
    const wxPoint span = b - a;
    dc.DrawCircle(a.x + span.x / 2, a.y + span.y / 2, k);
    dc.SetTextForeground(text);
    dc.DrawLabel(wxString::Format("%d", feet), wxNullBitmap, wxRect(a.x, a.y, span.x, span.y),
                 wxALIGN_CENTRE);
}

void WndDurodIve::drawDoodles(wxDC& dc)
{
    const int64_t now = NowMs();
    // The own stroke fades from its oldest end but keeps its last point.
    size_t drop = 0;
    while (OwnDoodle.size() - drop >= 2 && now - OwnDoodle[drop].Millis >= kOwnDoodleMs)
        ++drop;
    // The loop above stops at the first young point, so only a run of old ones at the front goes.
    // The points have to be in order of time.
    OwnDoodle.erase(OwnDoodle.begin(), OwnDoodle.begin() + long(drop));
    if (!OwnDoodle.empty()) {
        dc.SetPen(wxPen(Host().player.GetPlayerColour(), 2));
        for (size_t i = 1; i < OwnDoodle.size(); ++i) {
            const ttPoint p = OwnDoodle[i].Point;
            const ttPoint q = OwnDoodle[i - 1].Point;
            // An unset point draws no line to either neighbour, which keeps separate strokes
            // apart.
            if (!IsUnset(p) && !IsUnset(q))
                dc.DrawLine(screenOf(p), screenOf(q));
        }
    }
    std::vector<DoodlePoint>& received = ReceivedDoodles();
    drop = 0;
    // Unlike the own stroke, received points may all go, the last one included.
    while (drop < received.size() && now - received[drop].Millis >= kReceivedDoodleMs)
        ++drop;
    received.erase(received.begin(), received.begin() + long(drop));
    for (size_t i = 1; i < received.size(); ++i) {
        const ttPoint p = received[i].Point;
        const ttPoint q = received[i - 1].Point;
        if (IsUnset(p) || IsUnset(q))
            continue;
        // Each line takes the colour of its later point, as the list may hold points of several
        // colours.
        dc.SetPen(wxPen(received[i].Colour, 2));
        dc.DrawLine(screenOf(p), screenOf(q));
    }
}

void WndDurodIve::drawPings(wxDC& dc)
{
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    std::vector<PingMark>& pings = Pings();
    for (auto it = pings.begin(); it != pings.end();) {
        const wxPoint at = screenOf(it->Point);
        // REQUIRES: Step 0 to 12. The step below keeps to it by going back to 0 or removing the
        // ping at 13.
        const int r = kPingRadius[it->Step];
        dc.SetPen(wxPen(it->Colour, 2));
        dc.DrawEllipse(at.x - 2, at.y - 2, 4, 4);
        // A black ring one pixel down and right lies under the coloured one as its shadow.
        dc.SetPen(wxPen(*wxBLACK, 2));
        dc.DrawEllipse(at.x - r + 1, at.y - r + 1, 2 * r, 2 * r);
        dc.SetPen(wxPen(it->Colour, 2));
        dc.DrawEllipse(at.x - r, at.y - r, 2 * r, 2 * r);
        // The ring just drawn is counted afterwards, so all 13 are seen. With a frame every 33 ms
        // one run takes about 0.43 seconds.
        if (++it->Step < 13) {
            ++it;
        } else if (it->Repeat) {
            it->Step = 0;
            ++it;
        } else {
            // erase returns the ping that follows, so the iterator is not moved on here.
            it = pings.erase(it);
        }
    }
}

void WndDurodIve::drawRubberBand(wxDC& dc)
{
    if (IsUnset(m_rubberBandEnd) || IsUnset(m_pressMapPoint))
        return;
    wxColour colour;
    switch (ToolMode) {
        case 2:
            colour = wxColour(192, 192, 224);
            break;
        case 3:
            colour = wxColour(64, 64, 80);
            break;
        case 6:
            colour = wxColour(128, 128, 255);
            break;
        case 9:
            colour = wxColour(192, 224, 128);
            break;
        default:
            return;  // no band for the other tools
    }
    dc.SetPen(wxPen(colour, 3, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Both corners are snapped, so the band may jump ahead of or lag behind the pointer.
    const wxPoint a = screenOf(snapped(m_pressMapPoint));
    const wxPoint b = screenOf(snapped(m_rubberBandEnd));
    dc.DrawRectangle(a.x, a.y, b.x - a.x, b.y - a.y);
}

void WndDurodIve::drawPointerMarkers(wxDC& dc)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    const DurodIvePointD under = ScreenToMap({double(m_lastPointer.x), double(m_lastPointer.y)});
    ttPoint pointer = snapped(ttPoint(wxRound(under.x), wxRound(under.y)));
    // Half of a half cell is added to the snapped point, 16 map pixels for a cell of 64, so the
    // red mark sits inside the grid square and not on its corner. The blue mark of the press point
    // stays on the snapped point.
    pointer.x += GetCellSize().width / 4;
    pointer.y += GetCellSize().height / 4;
    const wxPoint red = screenOf(pointer);
    dc.SetBrush(*wxRED_BRUSH);
    dc.DrawRectangle(red.x - 2, red.y - 2, 4, 4);
    if (!IsUnset(m_pressMapPoint)) {
        const wxPoint blue = screenOf(snapped(m_pressMapPoint));
        dc.SetBrush(*wxBLUE_BRUSH);
        dc.DrawRectangle(blue.x - 2, blue.y - 2, 4, 4);
    }
}

void WndDurodIve::drawStatus(wxDC& dc)
{
    ++m_frameTally;
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    // The clock's seconds fall into twelve buckets of five. When the bucket changes, the frames
    // tallied since the last change are divided by 5: 150 frames give 30.00. The first drawing
    // always changes it from -1 and so shows 0.20.
    const int bucket = local.tm_sec / 5;
    if (bucket != m_fpsBucket) {
        m_fps = float(m_frameTally) / 5.0f;
        m_frameTally = 0;
        m_fpsBucket = bucket;
    }
    dc.SetFont(m_statusFont);
    dc.SetTextForeground(*wxBLACK);
    dc.SetTextBackground(*wxYELLOW);
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    // The count of frames is copied digit by digit from kept bitmaps; the
    // figures and the pointer's cell change far less often than the frames
    // and are copied from bitmaps while they stay the same.
    m_frameText.Draw(dc, m_statusFont, *wxBLACK, *wxYELLOW, m_drawCounter++, " Frames", 5, 5);
    m_fpsText.Draw(dc, m_statusFont, *wxBLACK, *wxYELLOW,
                   wxString::Format("%5.2f FPS", double(m_fps)), 140, 5);
    const DurodIvePointD under = ScreenToMap({double(m_lastPointer.x), double(m_lastPointer.y)});
    const ttPoint cellPoint = snapped(ttPoint(wxRound(under.x), wxRound(under.y)));
    const ttSize cell = GetCellSize();
    // No position is shown without a cell size to divide by. A snapped x of 96 with cells of 64
    // reads 1.500.
    if (cell.width > 0 && cell.height > 0)
        m_pointerText.Draw(
            dc, m_statusFont, *wxBLACK, *wxYELLOW,
            wxString::Format("(%6.3f,%6.3f)", double(float(cellPoint.x) / cell.width),
                             double(float(cellPoint.y) / cell.height)),
            250, 5);
    // Put back so that the labels drawn next, and those of the next frame, get no yellow ground.
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

void WndDurodIve::drawUpload(wxDC& dc)
{
    int blocks = 0;
    int onServer = 0;
    // Once every block is on the server there is nothing left to show.
    if (!Host().images.GetUploadProgress(GetImageId(), blocks, onServer) || blocks <= 0 ||
        onServer >= blocks)
        return;
    const int cw = View().Client.width;
    const int m = int(float(cw) * 0.015625f);
    // Cut to whole percents: 199 of 200 blocks show 99%.
    const wxString text =
        wxString::Format("Uploading %d%% Complete", int(float(onServer) / float(blocks) * 100.0f));
    dc.SetFont(m_titleFont);
    // As wide as the row of squares below, so the text is centred over it. Ten blocks of 20 in a
    // width of 1280 give a box from 540 to 740.
    const wxRect box(cw / 2 - (blocks * m) / 2, 0, blocks * m, 80);
    dc.SetTextForeground(*wxBLACK);
    dc.DrawLabel(text, wxNullBitmap, wxRect(box.x + 2, box.y + 2, box.width, box.height),
                 wxALIGN_CENTRE);
    dc.SetTextForeground(*wxWHITE);
    dc.DrawLabel(text, wxNullBitmap, box, wxALIGN_CENTRE);
    for (int i = 0; i < blocks; ++i) {
        // Only the number of blocks on the server is known here, not which ones, so the bright
        // squares fill the row from the left.
        if (i < onServer) {
            dc.SetPen(wxPen(wxColour(128, 128, 255), 1));
            dc.SetBrush(wxBrush(wxColour(128, 128, 255)));
        } else {
            dc.SetPen(wxPen(wxColour(64, 64, 128), 1));
            dc.SetBrush(wxBrush(wxColour(32, 32, 96)));
        }
        dc.DrawRectangle(i * m - (blocks * m) / 2 + cw / 2, 100, m, m);
    }
}
