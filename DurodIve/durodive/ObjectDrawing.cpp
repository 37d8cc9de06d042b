// How durodive objects draw themselves into a durodive window's back buffer:
// the handles of every object, a token's picture, hit points and name, and a
// note's wrapped text. Window pixels come from the object's screen rectangle
// and every size is scaled by the window's zoom.
#include <algorithm>
#include <cmath>

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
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

// The index is not checked, so heading must be 0 to 7; DrawHandles returns for 8 and above before
// it asks. Angles run counter-clockwise from the right: heading 2 is straight up.
double ttObject::HeadingAngle(uint8_t heading)
{
    return kHeadingAngle[heading];
}

// Rounded to the nearest pixel, halves away from zero: a width of 50 at zoom 0.75 is 37.5 and
// becomes 38. An object without a window counts as zoom 1.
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
    // A generous box. For 100 by 60 the reach is 60, so it runs from -60 to 120 downwards, while
    // ring and dot stay within 58 of the centre at 30, that is from -28 to 88.
    const int reach = std::max(r.width, r.height) / 2 + 10;
    return Inflated(r, reach, reach);
}

// Whether bounds reach into the client area of the object's window: what
// lies wholly outside is not drawn, so that a redraw costs what is on the
// screen, not what the map holds.
bool OnScreen(const ttObject& object, const ttRect& bounds)
{
    // The object must have a window here; it is not tested. A box that ends exactly at 0, or
    // starts exactly at the client width, counts as outside.
    const ttSize& client = object.Window->View().Client;
    return bounds.x < client.width && bounds.y < client.height && bounds.x + bounds.width > 0 &&
           bounds.y + bounds.height > 0;
}

}  // namespace

ttRect ttObject::ScreenBounds() const
{
    return HandleBounds(GetRect(true));
}

void ttObject::Draw(wxDC& dc) const
{
    const ttRect r = GetRect(true);
    // The test takes the handles' box and not the bare rectangle, so an object that has just left
    // the window still shows the part of its ring that reaches back in.
    if (!OnScreen(*this, ScreenBounds()))
        return;
    const ttSize size = ZoomedSize();
    DrawImage(dc, ttPoint(r.x, r.y), size, Heading);
    DrawHandles(dc, ttPoint(r.x, r.y), size, Heading, EditState, HandleMode);
}

void ttObject::DrawImage(wxDC&, ttPoint, ttSize, uint8_t) const {}

// Draws the frame with corner squares for handle mode 1 or edit state 1, the facing ring for
// handle mode 2, and nothing otherwise. The frame wins: with edit state 1 the ring is left out
// even in handle mode 2. A dotted pen marks edit state 2 on the frame and 3 on the ring. The pen
// and brush of the dc are left changed.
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
        // The squares lie inside the frame, so at a width of 100 the right ones start at 92. Below
        // 16 pixels they overlap.
        dc.DrawRectangle(int(x + w - 8), int(y), 8, 8);
        dc.DrawRectangle(int(x + w - 8), int(y + h - 8), 8, 8);
        dc.DrawRectangle(int(x), int(y + h - 8), 8, 8);
        return;
    }
    if (handleMode != 2)
        return;
    dc.SetPen(editState == 3 ? wxPen(*wxBLACK, 1, wxPENSTYLE_DOT) : *wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // The radius comes from the width alone, so the ring is a circle even around an object that is
    // not square, and may reach past its top and bottom.
    const int r = int(w * 0.5f);
    const float cx = x + w * 0.5f;
    const float cy = y + h * 0.5f;
    dc.DrawEllipse(int(cx) - r, int(cy) - r, 2 * r, 2 * r);
    // A token without facing has no direction to mark.
    if (heading >= 8)
        return;
    const double a = HeadingAngle(heading);
    dc.SetBrush(*wxBLACK_BRUSH);
    // Screen y grows downwards, hence the minus before the sine. The 8 taken off centres the
    // 16-pixel dot on the ring: at width 100 and heading 2 it spans 58 to 42 pixels above the
    // centre.
    dc.DrawEllipse(int(cx + float(std::cos(a)) * w * 0.5f) - 8,
                   int(cy - float(std::sin(a)) * w * 0.5f) - 8, 16, 16);
}

// 0 is unhurt or without a maximum, then 1 to 3 from lightly to badly hurt. Of a maximum of 30, 20
// gives 1, 15 gives 2 and 9 gives 3; a negative current value gives 3 as well. Testing the maximum
// first keeps the division below from a zero divisor.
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
    // Modes 1 to 4 map to entries 0 to 3. The clamp keeps modes 0 and 5, which have no icon, from
    // reading outside the array.
    return ids[std::clamp(mode, 1, 4) - 1];
}

// Chooses a display option by who owns the token and turns it into a mode: 0 shows nothing, 1 to 4
// a health icon, 5 the bar with numbers.
int ObjectToken::GetHitPointMode() const
{
    if (!Window)
        return 0;
    const DurodIveHost& host = Window->Host();
    const DurodIveDisplayOptions& display = Window->Display();
    int v = 0;
    if (Owner == host.player.GetPlayerId()) {
        // Hidden hit points give mode 0 here for the player's own tokens alone. For the others the
        // mode stays as it is, and lookNow and IsOffScreen test the option themselves; a new
        // caller has to do so too.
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
            // This option tells hurt from unhurt and no more: the icon of mode 4 at any loss,
            // nothing at full hit points.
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
    // GetTokenImage gives the offset along with the picture, and it must be added to the corner
    // when drawing. A missing or unusable picture draws nothing.
    wxPoint offset(0, 0);
    const wxBitmap* picture = Window->Host().images.GetTokenImage(
        ResourceId, heading, wxSize(size.width, size.height), offset);
    if (picture && picture->IsOk())
        dc.DrawBitmap(*picture, topLeft.x + offset.x, topLeft.y + offset.y, false);
}

// Decides whether a kept sprite still fits. Whatever drawLook reads from a look must be compared
// here, or a change to it would leave the old sprite on the screen. Bitmaps are compared by their
// shared data and not by pixels, so the comparison stays cheap.
bool ObjectToken::Look::operator==(const Look& o) const
{
    return zoom == o.zoom && rect == o.rect && zoomed == o.zoomed && heading == o.heading &&
           editState == o.editState && handleMode == o.handleMode && mode == o.mode &&
           bar == o.bar && name == o.name && current == o.current && maximum == o.maximum &&
           label == o.label && picture.IsSameAs(o.picture) && pictureOffset == o.pictureOffset &&
           icon.IsSameAs(o.icon) && iconSize == o.iconSize && size == o.size &&
           conditionIcon == o.conditionIcon && conditions.size() == o.conditions.size() &&
           std::equal(conditions.begin(), conditions.end(), o.conditions.begin(),
                      [](const std::pair<wxBitmap, bool>& a, const std::pair<wxBitmap, bool>& b) {
                          return a.second == b.second && a.first.IsSameAs(b.first);
                      });
}

// Collects all that decides the token's appearance. The look is reused from call to call, so every
// field must be set or emptied here; one left alone would carry over from the time before.
void ObjectToken::lookNow(const ttRect& screen, ttSize conditionIcon, Look& look) const
{
    const DurodIveHost& host = Window->Host();
    const DurodIveDisplayOptions& display = Window->Display();
    look.zoom = Window->View().Zoom;
    look.rect = ttSize(screen.width, screen.height);
    // Two sizes are kept: rect places the bar, the texts and the conditions, zoomed sizes the
    // picture and the handles.
    look.zoomed = ZoomedSize();
    look.heading = Heading;
    look.editState = EditState;
    look.handleMode = HandleMode;
    look.mode = GetHitPointMode();
    // The positive maximum is what lets drawLook divide by it. IsOffScreen repeats this condition
    // and the next one, and must change with them.
    look.bar = !display.hideHitPoints && look.mode == 5 && HitPointsMaximum > 0;
    look.name = !display.hideNames && !Label.empty();
    look.current = HitPointsCurrent;
    look.maximum = HitPointsMaximum;
    // The label is taken over only while names are shown, so renaming a token with hidden names
    // does not cost a new sprite.
    look.label.clear();
    if (look.name)
        look.label = Label;
    look.picture = wxBitmap();
    look.pictureOffset = wxPoint();
    look.icon = wxBitmap();
    look.iconSize = 0;
    if (look.zoomed.width > 0) {
        wxPoint offset(0, 0);
        const wxBitmap* picture = host.images.GetTokenImage(
            ResourceId, Heading, wxSize(look.zoomed.width, look.zoomed.height), offset);
        if (picture && picture->IsOk()) {
            look.picture = *picture;
            look.pictureOffset = offset;
        }
    }
    if (!display.hideHitPoints && look.mode >= 1 && look.mode <= 4) {
        // A third of a cell, cut to whole pixels: cells of 50 give 16 at zoom 1. At zoom 0.2 that
        // would be 3, below the least size of 4, and no icon is shown.
        const int s = int(float(Window->GetCellSize().width) * 0.33f * look.zoom);
        if (s >= 4) {
            const wxBitmap* icon = host.images.GetConditionIcon(HealthIconId(look.mode), s, s);
            if (icon && icon->IsOk()) {
                look.icon = *icon;
                look.iconSize = s;
            }
        }
    }
    look.size = Size;
    look.conditionIcon = ttSize();
    look.conditions.clear();
    if (conditionIcon.width > 0 && conditionIcon.height > 0) {
        look.conditionIcon = conditionIcon;
        for (const TokenCondition& c : Conditions) {
            const wxBitmap* icon = host.images.GetConditionIcon(c.ConditionId, conditionIcon.width,
                                                                conditionIcon.height);
            // A condition without a usable icon is left out altogether, so it leaves no gap in the
            // column.
            if (icon && icon->IsOk())
                look.conditions.emplace_back(*icon, c.StackLeft);
        }
    }
}

// Gives one place for each entry of look.conditions, in the same order, which drawLook relies on
// when it pairs them by index. makeSprite calls it as well, to find how far the icons reach.
std::vector<wxPoint> ObjectToken::conditionPlaces(const Look& look, const wxRect& r) const
{
    // Down the right side and, for those stacked left, the left side; a
    // full column starts the next one inwards at the top.
    const int iw = look.conditionIcon.width;
    const int ih = look.conditionIcon.height;
    int xr = int(float(look.size.width) * look.zoom + float(r.x) - float(iw));
    int yr = r.y + ih / 2;
    int xl = r.x;
    // With icons 16 high the left column starts 8 below the top, or 16 when a health icon mode is
    // on, as that icon sits in the top left corner.
    int yl = r.y + ih / 2 + (look.mode >= 1 && look.mode <= 4 ? ih / 2 : 0);
    std::vector<wxPoint> places;
    places.reserve(look.conditions.size());
    for (const auto& c : look.conditions) {
        if (!c.second) {
            places.emplace_back(xr, yr);
            yr += ih;
            // Asks whether the next icon would still fit. With a height of 60 and icons of 16,
            // places go to 8, 24 and 40; the next at 56 would end at 72, so the column moves
            // inwards and starts at 0.
            if (r.y - 1 + r.height < yr + ih) {
                yr = r.y;
                xr -= iw;
            }
        } else {
            places.emplace_back(xl, yl);
            yl += ih;
            if (r.y - 1 + r.height < yl + ih) {
                yl = r.y;
                xl += iw;
            }
        }
    }
    return places;
}

// Paints a look with the token's corner at rect's. Later parts cover earlier ones: bar, picture,
// health icon, texts, handles, conditions. It needs makeSprite to have measured m_barHeight for
// the current font.
void ObjectToken::drawLook(wxDC& dc, const Look& look, const wxRect& rect) const
{
    const int font = 3;
    if (look.bar) {
        // A negative current value counts as 0. One above the maximum gives more than 1, which is
        // drawn as a full green bar, since the grey part is for hurt tokens alone.
        const float f = float(std::max(look.current, 0)) / float(std::max(look.maximum, 0));
        wxRect bar = rect;
        bar.x += 2;
        bar.width -= 4;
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
        if (look.current < look.maximum) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(wxColour(64, 64, 64)));
            // Grey covers the lost share and leaves the coloured edge free. On a token 60 wide at
            // x 0 with 10 of 20, the bar is 55 wide from 2, and the grey starts at 30 and is 25
            // wide.
            dc.DrawRectangle(int(float(bar.x + 1) + float(w) * f), bar.y + 1,
                             int(float(w) - float(w) * f - 2.0f), h - 2);
        }
    }
    if (look.picture.IsOk())
        dc.DrawBitmap(look.picture, rect.x + look.pictureOffset.x, rect.y + look.pictureOffset.y,
                      false);
    if (look.icon.IsOk())
        dc.DrawBitmap(look.icon, rect.x, rect.y, false);
    if (look.name)
        DrawLabel(dc, m_nameText, font, *wxWHITE, wxString::FromUTF8(look.label), rect,
                  wxALIGN_CENTRE_HORIZONTAL | wxALIGN_BOTTOM);
    if (look.bar)
        DrawLabel(dc, m_hitPointText, font, *wxWHITE,
                  wxString::Format("%d/%d", int(look.current), int(look.maximum)), rect,
                  wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
    DrawHandles(dc, ttPoint(rect.x, rect.y), look.zoomed, look.heading, look.editState,
                look.handleMode);
    const std::vector<wxPoint> places = conditionPlaces(look, rect);
    for (size_t i = 0; i < places.size(); ++i)
        dc.DrawBitmap(look.conditions[i].first, places[i].x, places[i].y, true);
}

namespace {

wxRect Union(const wxRect& a, const wxRect& b)
{
    if (b.width <= 0 || b.height <= 0)
        return a;
    return a.Union(b);
}

}  // namespace

// Renders the look once into a transparent bitmap just large enough for all its parts, some of
// which reach past the token. The passed dc serves to measure and prepare text; nothing is painted
// on it, though its font may change.
void ObjectToken::makeSprite(wxDC& dc, const Look& look, Sprite& sprite) const
{
    const wxRect rect(0, 0, look.rect.width, look.rect.height);
    wxRect bounds = rect;
    const wxFont& font = Window->ZoomedNoteFont(3);
    const int bottom = wxALIGN_CENTRE_HORIZONTAL | wxALIGN_BOTTOM;
    const int top = wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP;
    if (look.bar) {
        // The height is measured again only when the font changes. It has to be known before the
        // bounds are taken and before drawLook runs.
        if (!font.IsSameAs(m_barFont)) {
            m_barFont = font;
            dc.SetFont(font);
            m_barHeight = dc.GetTextExtent("^9y").y;
        }
        // The same box as in drawLook: 2 in from the left, and as wide as the token less 4 and
        // less 1.
        bounds = Union(bounds, wxRect(2, 0, rect.width - 5, m_barHeight));
        m_hitPointText.Prepare(dc, font, look.zoom, *wxWHITE,
                               wxString::Format("%d/%d", int(look.current), int(look.maximum)),
                               top);
        bounds = Union(
            bounds, wxRect(m_hitPointText.Origin(rect, top), m_hitPointText.GetBitmap().GetSize()));
    }
    if (look.name) {
        m_nameText.Prepare(dc, font, look.zoom, *wxWHITE, wxString::FromUTF8(look.label), bottom);
        bounds = Union(bounds,
                       wxRect(m_nameText.Origin(rect, bottom), m_nameText.GetBitmap().GetSize()));
    }
    if (look.picture.IsOk())
        bounds = Union(bounds, wxRect(look.pictureOffset, look.picture.GetSize()));
    if (look.icon.IsOk())
        bounds = Union(bounds, wxRect(0, 0, look.iconSize, look.iconSize));
    // Counted only when handles can show, as their box would make the bitmap of an ordinary token
    // several times larger.
    if (look.handleMode != 0 || look.editState != 0) {
        const ttRect handles = HandleBounds(ttRect(0, 0, look.zoomed.width, look.zoomed.height));
        bounds = Union(bounds, wxRect(handles.x, handles.y, handles.width, handles.height));
    }
    for (const wxPoint& at : conditionPlaces(look, rect))
        bounds =
            Union(bounds, wxRect(at, wxSize(look.conditionIcon.width, look.conditionIcon.height)));
    // Room for the pens' anti-aliased edges.
    bounds.Inflate(1, 1);

    wxImage clear(bounds.width, bounds.height);
    clear.InitAlpha();
    // Alpha 0 everywhere, so that whatever drawLook does not paint lets the map show through.
    std::fill_n(clear.GetAlpha(), size_t(bounds.width) * size_t(bounds.height), 0);
    sprite.bitmap = wxBitmap(clear, 32);
    {
        // The block ends the memory dc, which releases the bitmap before anyone else draws with
        // it.
        wxMemoryDC into(sprite.bitmap);
        // Shifted so that the leftmost and topmost parts land at 0. If the bounds start at -12,
        // the token is drawn at 12, and the origin of -12 kept below lets SpriteNow undo the
        // shift.
        drawLook(into, look, wxRect(-bounds.x, -bounds.y, rect.width, rect.height));
    }
    sprite.origin = bounds.GetTopLeft();
    sprite.look = look;
}

void ObjectToken::Draw(wxDC& dc) const
{
    drawSprite(dc, ttSize());
}

void ObjectToken::DrawWithConditions(wxDC& dc, ttSize icon) const
{
    drawSprite(dc, icon);
}

// Not a mere question: when the answer is yes, the token's kept sprites are dropped too. The
// answer is no while a text to be shown has yet to be measured, so such a token gets drawn once.
bool ObjectToken::IsOffScreen() const
{
    const float z = Window->View().Zoom;
    const bool hideHps = Window->Display().hideHitPoints;
    const ttRect screen = GetRect(true);
    const bool showBar = !hideHps && HitPointsMaximum > 0 && GetHitPointMode() == 5;
    const bool showName = !Window->Display().hideNames && !Label.empty();

    // The name and the hit points are centred over the token and may be
    // wider than it. A text not drawn before has no width yet, and is drawn;
    // one drawn at another zoom is about as much wider as the zoom is larger.
    auto reach = [z](const TextBitmap& text) {
        // Half the text's width at the present zoom, and 4 to spare: a text 80 wide made at zoom 1
        // reaches 84 at zoom 2. The division needs the check of both zooms below to come first.
        return int(float(text.GetExtent().x) * z / text.GetZoom()) / 2 + 4;
    };
    // (Made texts have a zoom: read from the text itself, not its bitmap.)
    const bool measured =
        (!showName || m_nameText.GetZoom() > 0) && (!showBar || m_hitPointText.GetZoom() > 0);
    if (!measured)
        return false;
    int wider = 0;
    if (showName)
        wider = std::max(wider, reach(m_nameText));
    if (showBar)
        wider = std::max(wider, reach(m_hitPointText));
    // The texts widen the box sideways only. A dropped sprite loses its look as well, so SpriteNow
    // makes it anew when the token comes back into view.
    if (OnScreen(*this, Inflated(HandleBounds(screen), wider, 0)))
        return false;
    // Kept bitmaps are for what is on the screen: a map of many tokens holds
    // as many as the window shows.
    for (Sprite& sprite : m_sprites)
        if (sprite.bitmap.IsOk())
            sprite = Sprite();
    return true;
}

// Hands out the token's sprite and the window position to draw it at, making it again only if the
// look has changed. Moving a token changes the position alone and keeps the sprite.
void ObjectToken::SpriteNow(wxDC& dc, ttSize icon, wxBitmap& sprite, wxPoint& at) const
{
    const ttRect screen = GetRect(true);
    // The look is found in storage kept for it, so that a token that looks
    // as before costs no allocation.
    Look& look = m_lookNow;
    lookNow(screen, icon, look);
    // One sprite with conditions and one without, so that drawing a token in one way does not
    // throw out the bitmap of the other.
    Sprite& kept = m_sprites[look.conditionIcon.width > 0 ? 1 : 0];
    // A sprite never made has no zoom in its look, unlike every look now.
    if (!(look == kept.look))
        makeSprite(dc, look, kept);
    // Shares the kept bitmap's data and copies no pixels, so a caller can tell by IsSameAs that a
    // token looks as before.
    sprite = kept.bitmap;
    at = wxPoint(screen.x + kept.origin.x, screen.y + kept.origin.y);
}

void ObjectToken::drawSprite(wxDC& dc, ttSize conditionIcon) const
{
    // Must come before SpriteNow, or a sprite would be made for a token nobody sees.
    if (IsOffScreen())
        return;
    wxBitmap sprite;
    wxPoint at;
    SpriteNow(dc, conditionIcon, sprite, at);
    dc.DrawBitmap(sprite, at, false);
}

// With 10 pixels a character and a width of 100, "Hello, big world" becomes "Hello, " and "big
// world", as "Hello, big " would measure 110. A piece wider than the width is not cut, and an
// empty text gives one empty line.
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

namespace {

// How far a note's text box reaches past its rectangle, left and right
// (m) and up and down (n), at zoom z.
float NoteMargin(float z)
{
    return 3.0f * z;
}

}  // namespace

ttRect ObjectAnnotation::ScreenBounds() const
{
    // The text's box, with a pixel for rounding; the handles when shown.
    const int margin = int(NoteMargin(Window->View().Zoom) + 1.0f) + 2;
    const ttRect r = GetRect(true);
    return Inflated(HandleMode != 0 || EditState != 0 ? HandleBounds(r) : r, margin, margin);
}

void ObjectAnnotation::Draw(wxDC& dc) const
{
    const float z = Window->View().Zoom;
    const float m = NoteMargin(z);
    const float n = m + 1.0f;
    if (!OnScreen(*this, ScreenBounds()))
        return;
    const DurodIvePointD at = Window->MapToScreen({double(Position.x), double(Position.y)});
    const float sx = float(at.x);
    const float sy = float(at.y);
    const float bw = float(Size.width) * z;
    // Set before wrapping, since WrapLines measures through this dc; with another font the lines
    // would break in the wrong places.
    dc.SetFont(Window->ZoomedNoteFont((Flags & FLAG_PRIVATE) ? 0 : 1));
    const std::vector<wxString> lines = WrapLines(
        wxString::FromUTF8(Note), bw, [&dc](const wxString& s) { return dc.GetTextExtent(s).x; });
    const int lineHeight = dc.GetTextExtent("!$^,'").y;
    // Five black passes around the text outline it; the sixth is the colour.
    const int passes[6][2] = {{1, 1}, {-1, 0}, {0, -1}, {1, 0}, {-1, 0}, {0, 0}};
    // Never thinner than one pixel: zoom 0.3 would round to 0, zoom 2.6 gives 3.
    const int penWidth = std::max(1, int(z + 0.5f));
    {
        // The clipping ends with this block, as the handles drawn after it reach outside the text
        // box.
        const wxDCClipper clip(dc, int(sx - m), int(sy - n), int(bw + 2 * m),
                               int(float(Size.height) * z + 2 * n));
        for (int p = 0; p < 6; ++p) {
            const wxColour colour = p < 5 ? *wxBLACK : Colour;
            const float dx = float(passes[p][0]);
            const float dy = float(passes[p][1]);
            dc.SetTextForeground(colour);
            dc.SetPen(wxPen(colour, penWidth));
            // The two strokes of the cross by the note's top left corner. At zoom 1 they run from
            // 4 pixels above that corner to 4 below, crossing about 2 to its right.
            dc.DrawLine(int(sx + 2 - m + dx), int(sy - n + dy), int(sx + 2 + n + dx),
                        int(sy + n + dy));
            dc.DrawLine(int(sx + 2 + m + dx), int(sy - n + dy), int(sx + 2 - n + dx),
                        int(sy + n + dy));
            for (size_t j = 0; j < lines.size(); ++j)
                dc.DrawText(lines[j], int(sx + 4 - m + dx),
                            int(sy - n + float(j) * float(lineHeight) + dy));
        }
    }
    const ttRect r = GetRect(true);
    DrawHandles(dc, ttPoint(r.x, r.y), ZoomedSize(), Heading, EditState, HandleMode);
}
