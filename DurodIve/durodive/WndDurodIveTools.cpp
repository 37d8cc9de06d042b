// The mouse tools of a durodive window: selecting, moving and turning
// tokens, doodles, fog and layout rubber bands, notes and marker tokens,
// panning, and the hover lookup.
#include <algorithm>
#include <cmath>

#include <wx/cursor.h>
#include <wx/log.h>

#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueue.h"
#include "TtGameLib/AttributeMap.h"
#include "TtGameLib/TTIDGenerator.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttRandom.h"

namespace {

// Milliseconds between doodle batches while a stroke is drawn, and the delay before the remainder
// goes out once the button is released.
constexpr int kDoodleMs = 250;

ttPoint Rounded(DurodIvePointD p)
{
    return ttPoint(wxRound(p.x), wxRound(p.y));
}

}  // namespace

// Expects dy to grow upwards, the reverse of screen y, so callers must flip it. The result is the
// first of the eight headings whose angle plus half a 45-degree step (0.3927 radians) reaches the
// vector's angle. An angle beyond the last heading's half step falls through to 0, so the sliver
// just under a full turn joins the one just above zero.
uint8_t HeadingFromVector(int dx, int dy)
{
    float a = float(std::atan2(double(dy), double(dx)));
    // atan2 answers between minus pi and pi; the lower half is moved up a full turn to compare
    // with the heading angles. Straight down, (0, -1), goes from -1.571 to 4.712.
    if (a < 0)
        a += 6.2831855f;
    for (uint8_t k = 0; k < 8; ++k)
        if (double(a) <= ttObject::HeadingAngle(k) + 0.39269909262657166)
            return k;
    return 0;
}

void WndDurodIve::SetToolMode(int mode)
{
    ToolMode = mode;
    switch (mode) {
        case 1:
            SetCursor(wxCursor(wxCURSOR_PENCIL));
            break;
        case 2:
        case 3:
            SetCursor(wxCursor(wxCURSOR_SPRAYCAN));
            break;
        case 4:
        case 5:
            SetCursor(wxCursor(wxCURSOR_IBEAM));
            break;
        case 9:
            SetCursor(wxCursor(wxCURSOR_CROSS));
            break;
        default:
            // A mode above 9 leaves the cursor as it was.
            if (mode <= 9)
                SetCursor(wxNullCursor);
            break;
    }
}

void WndDurodIve::OnToolMode(wxCommandEvent& event)
{
    SetToolMode(event.GetInt());
    event.Skip();
}

ttPoint WndDurodIve::snapped(ttPoint p) const
{
    return Rounded(SnapToHalfCell(p, ttPoint(0, 0)));
}

// The rubber band's moving corner in map points. On each axis where the pointer is level with or
// past the press, it is pushed out by one cell, so a click without a drag still spans a cell: with
// 50-point cells, press and release at x 100 give 100 to 150 before snapping.
ttPoint WndDurodIve::farCorner(ttPoint screen) const
{
    ttPoint p = Rounded(ScreenToMap({double(screen.x), double(screen.y)}));
    if (p.x >= m_pressMapPoint.x)
        p.x += GetCellSize().width;
    if (p.y >= m_pressMapPoint.y)
        p.y += GetCellSize().height;
    return p;
}

// Where a dragged object goes for a pointer position. With exact set, as when Alt is held in a
// mouse drag, it is the rounded map point; otherwise it is snapped to the half-cell grid.
ttPoint WndDurodIve::moveTarget(ttPoint screen, bool exact) const
{
    const DurodIvePointD map = ScreenToMap({double(screen.x), double(screen.y)});
    if (exact)
        return Rounded(map);
    return snapped(Rounded(map));
}

// Works in screen pixels: the object's size is a map size and needs the zoom, while the rectangle
// is already on screen. With the rectangle at (100, 100), size 50 and zoom 2, the centre is (150,
// 150); a pointer at (150, 90) gives the vector (0, 60), straight up.
uint8_t WndDurodIve::headingTowards(const ttObject& object, ttPoint screen) const
{
    const float z = View().Zoom;
    const ttRect r = object.GetRect(true);
    const float cx = float(r.x) + float(object.Size.width) * z * 0.5f;
    const float cy = float(r.y) + float(object.Size.height) * z * 0.5f;
    return HeadingFromVector(int(float(screen.x) - cx), int(cy - float(screen.y)));
}

ttObject* WndDurodIve::HoverObject(ttPoint p) const
{
    for (const auto& entry : Objects()) {
        ttObject& object = *entry.second;
        if (!object.CanAccess() || !object.HitTest(p))
            continue;
        // Tokens answer to everyone with access; other objects only to their owner or a referee.
        if (object.Type == ttObject::TYPE_TOKEN || object.Owner == Host().player.GetPlayerId() ||
            Host().player.IsReferee())
            return &object;
    }
    return nullptr;
}

// The hover is cleared before the lookup, so leaving an object needs no case of its own. The id
// from before is kept to repaint only when the hovered object changes, not on each mouse move.
// White stands in when the owner has no member colour.
bool WndDurodIve::UpdateHover(ttPoint p)
{
    const TTID before = Host().selection.GetHoverId();
    Host().selection.SetHover(TTID(), *wxWHITE);
    const ttObject* object = HoverObject(p);
    if (object) {
        wxColour colour = *wxWHITE;
        wxColour owner;
        if (Host().player.GetMemberColour(object->Owner, owner))
            colour = owner;
        Host().selection.SetHover(object->Id, colour);
    }
    if (Host().selection.GetHoverId() != before)
        Refresh(false);
    return object != nullptr;
}

void WndDurodIve::OnButtonDown(wxMouseEvent& event)
{
    event.Skip();
    if (!event.LeftIsDown() && !event.LeftDown())
        return;
    SetFocus();
    // Besides the position, this marks a press in progress: moving and releasing do nothing more
    // while it is UnsetPoint.
    m_pressPoint = ttPoint(event.GetX(), event.GetY());
    m_pressMapPoint = Rounded(ScreenToMap({double(event.GetX()), double(event.GetY())}));
    switch (ToolMode) {
        case 0: {
            for (const auto& entry : Objects()) {
                ttObject& object = *entry.second;
                if (!object.CanAccess() || !object.HitTest(m_pressPoint))
                    continue;
                // Pressing a different object puts away the turning handles of all objects, even
                // if the player turns out not to control the one pressed.
                if (GetSelection() && GetSelection() != &object)
                    for (const auto& other : Objects())
                        other.second->HandleMode = 0;
                // Passed over rather than ending the search, so a controllable object at the same
                // spot can still be picked.
                if (!Host().player.CanControl(object.Owner))
                    continue;
                SetSelection(&object);
                if (event.AltDown())
                    Host().selection.SetCurrentTokenId(object.Id);
                // Edit state 1 means the object is being dragged; the handle test below may turn
                // it into 3, being turned. The saved position and heading let the release put the
                // object back before it queues the change.
                object.SetEditState(1);
                m_savedPosition = object.Position;
                m_savedHeading = object.Heading;
                const ttRect r = object.GetRect(true);
                const ttSize size = object.ZoomedSize();
                // The turning handle is a 16-pixel square centred on a circle of half the object's
                // width, in the direction it faces. For a rectangle at (100, 100), 80 by 80, and
                // angle 0, the centre is (140, 140), so the square starts at (172, 132).
                if (object.HandleMode == 2 && object.Heading < 8) {
                    const double a = ttObject::HeadingAngle(object.Heading);
                    const int hx = int(float(r.x) + float(size.width) * 0.5f +
                                       float(std::cos(a)) * float(size.width) * 0.5f) -
                                   8;
                    const int hy = int(float(r.y) + float(size.height) * 0.5f -
                                       float(std::sin(a)) * float(size.width) * 0.5f) -
                                   8;
                    if (m_pressPoint.x >= hx && m_pressPoint.x < hx + 16 && m_pressPoint.y >= hy &&
                        m_pressPoint.y < hy + 16)
                        object.SetEditState(3);
                }
                // Here the field holds the screen offset from the pointer to the object's corner,
                // not a map point. The mouse code that reads it as a map point runs when nothing
                // is selected.
                m_pressMapPoint = ttPoint(r.x - m_pressPoint.x, r.y - m_pressPoint.y);
                return;
            }
            // No controllable object was hit: the selection goes, which leaves the drag free to
            // pan the map.
            if (GetSelection()) {
                for (const auto& other : Objects())
                    other.second->HandleMode = 0;
                SetSelection(nullptr);
            }
            break;
        }
        case 1: {
            const DoodlePoint point{m_pressMapPoint, wxColour(), NowMs()};
            // Each point goes into two lists: the player's own doodle, and the points still to be
            // sent.
            OwnDoodle.push_back(point);
            UnsentDoodle.push_back(point);
            m_doodle.Start(kDoodleMs, wxTIMER_CONTINUOUS);
            break;
        }
        case 2:
        case 3:
            // Shift is read afresh at every press and the mode stays changed, so the release still
            // knows which of the two fog actions to queue.
            ToolMode = event.ShiftDown() ? 3 : 2;
            break;
        case 4:
        case 5:
            placeNote(ToolMode == 4);
            break;
        case 7:
            placeMarker();
            break;
        default:
            break;
    }
}

void WndDurodIve::placeNote(bool isPublic)
{
    wxString text;
    wxSize size;
    const wxPoint at = ClientToScreen(wxPoint(m_pressPoint.x, m_pressPoint.y));
    if (!Host().notes.EnterNoteText(at, m_noteFonts[isPublic ? 1 : 0], text, size) || !Queue)
        return;
    Queue->Add(Queue->NewAnnotate(ttRect(m_pressMapPoint.x, m_pressMapPoint.y, size.x, size.y),
                                  text, isPublic));
    NotifyChanged();
}

void WndDurodIve::placeMarker()
{
    const TTID assetId = Host().assets.GetCurrentAssetId();
    if (assetId.IsEmpty() || !Queue)
        return;
    if (!Host().assets.HasAsset(assetId)) {
        TT_LOG(wxLOG_Trace, 0, "Cannot load asset %s", assetId.str().c_str());
        return;
    }
    wxString value;
    TTID imageId;
    // An asset with an image count has one of its images picked at random: a count of 3 gives an
    // index from 0 to 2. A count that is unreadable or not positive leaves the image id empty, and
    // the single image below is not tried.
    if (Host().assets.GetAssetAttribute(assetId, AttributeMap::CountKey("image_id"), value)) {
        long count = -1;
        if (!value.ToLong(&count))
            count = -1;
        if (count > 0) {
            const int i = int(ttRand() % unsigned(count));
            if (Host().assets.GetAssetAttribute(
                    assetId, AttributeMap::IndexedKey("image_id", "image_id", i), value))
                imageId = TTID(value.utf8_str().data());
        }
    } else if (Host().assets.GetAssetAttribute(assetId, "image_id", value)) {
        imageId = TTID(value.utf8_str().data());
    }
    shareMissingImage(imageId);
    double scale = 1.0;
    // ToCDouble reads a decimal point whatever the locale. A missing or unreadable scale counts as
    // 1; with 70-point cells, 1.5 gives a token 105 wide.
    if (!Host().assets.GetAssetAttribute(assetId, "scale", value) || !value.ToCDouble(&scale))
        scale = 1.0;
    const ttSize size(int(float(GetCellSize().width) * float(scale)),
                      int(float(GetCellSize().height) * float(scale)));
    TTID id;
    GenerateTTID(id);
    const ObjectToken token(id, this, imageId, snapped(m_pressMapPoint), size, assetId, 0);
    // True places the token; the Delete key queues the same kind of item with false.
    Queue->Add(Queue->NewTokenPlacement(token, true));
    NotifyChanged();
}

void WndDurodIve::OnMouseMove(wxMouseEvent& event)
{
    const ttPoint pointer(event.GetX(), event.GetY());
    m_lastPointer = pointer;
    if (!GetSelection())
        UpdateHover(pointer);
    if (!event.LeftIsDown() || m_pressPoint == UnsetPoint) {
        event.Skip();
        return;
    }
    if (ttObject* object = GetSelection()) {
        // Only the object on screen changes during the drag. The work item is made on release.
        if (object->EditState == 1)
            object->SetPosition(moveTarget(pointer, event.AltDown()));
        else if (object->EditState == 3)
            object->Heading = headingTowards(*object, pointer);
        return;
    }
    switch (ToolMode) {
        case 0: {
            const float z = View().Zoom;
            // The centre moves against the pointer, so the map follows the hand: at zoom 2,
            // dragging 20 pixels right takes 10 from Centre.x. The press point then moves up to
            // the pointer, so the next event adds only its own step.
            View().Centre.x += double(float(m_pressPoint.x - pointer.x) / z);
            View().Centre.y += double(float(m_pressPoint.y - pointer.y) / z);
            m_pressPoint = pointer;
            break;
        }
        case 1: {
            const DurodIvePointD map = ScreenToMap({double(pointer.x), double(pointer.y)});
            const ttPoint p(int(map.x), int(map.y));
            // A pointer still on the same map point adds nothing.
            if (OwnDoodle.empty() || OwnDoodle.back().Point != p) {
                const DoodlePoint point{p, wxColour(), NowMs()};
                OwnDoodle.push_back(point);
                UnsentDoodle.push_back(point);
            }
            break;
        }
        default:
            m_rubberBandEnd = farCorner(pointer);
            break;
    }
}

void WndDurodIve::OnButtonUp(wxMouseEvent& event)
{
    event.Skip();
    if (m_pressPoint == UnsetPoint)
        return;
    const ttPoint release(event.GetX(), event.GetY());
    // Less than two pixels on both axes counts as a click, not a drag.
    const bool moved =
        std::abs(release.x - m_pressPoint.x) >= 2 || std::abs(release.y - m_pressPoint.y) >= 2;
    ttObject* object = GetSelection();
    if (!object) {
        if (ToolMode == 1) {
            // An unset point marks the pen being lifted, so that this stroke does not join the
            // next one.
            const DoodlePoint lift{UnsetPoint, wxColour(), NowMs()};
            OwnDoodle.push_back(lift);
            UnsentDoodle.push_back(lift);
            m_doodle.Stop();
            m_doodle.StartOnce(kDoodleMs);
        } else {
            const ttPoint a = snapped(m_pressMapPoint);
            const ttPoint b = snapped(farCorner(release));
            const ttSize map =
                IsImageReady() ? ttSize(m_image->GetWidth(), m_image->GetHeight()) : ttSize(0, 0);
            // The corners are sorted, as the drag may run in any direction, and held to the map
            // image. Corners at x 200 and -30 on a map 1000 wide give left 0 and right 200.
            const int left = std::max(std::min(a.x, b.x), 0);
            const int top = std::max(std::min(a.y, b.y), 0);
            const int right = std::min(std::max(a.x, b.x), map.width);
            const int bottom = std::min(std::max(a.y, b.y), map.height);
            const int w = right - left;
            const int h = bottom - top;
            if (w != 0 && h != 0 && Queue) {
                if (ToolMode == 2 || ToolMode == 3)
                    Queue->Add(Queue->NewRevealRect(left, top, w, h, ToolMode == 2));
                else if (ToolMode == 9)
                    Queue->Add(Queue->NewDungeonLayout(left, top, w, h));
            }
        }
    } else if (moved || object->EditState == 3) {
        // Turning gets here even when the pointer hardly moved; dragging needs a real move.
        if (object->EditState == 1) {
            const ttPoint target = moveTarget(release, event.AltDown());
            if (IsHidden(target) && !Host().player.IsReferee()) {
                TT_LOG(wxLOG_Message, 0xFE09103A, "Cannot move to area without visibility!");
                object->SetPosition(m_savedPosition);
                Host().frame.Bell();
            } else if (Queue) {
                // The drag moved the object already; the item moves it from
                // where it was, so that undoing puts it back there.
                object->SetPosition(m_savedPosition);
                Queue->Add(Queue->NewTokenMove(*object, target));
                NotifyChanged();
            }
        } else if (object->EditState == 3) {
            if (Queue) {
                const uint8_t heading = headingTowards(*object, release);
                // As with a move, the old heading goes back first, so the item starts from the
                // state before the drag.
                object->Heading = m_savedHeading;
                Queue->Add(Queue->NewTokenHeading(*object, heading));
                NotifyChanged();
            }
        }
    } else {
        // A click shows the turning handle, or hides it if it was showing.
        object->HandleMode = object->HandleMode == 2 ? 0 : 2;
    }
    // The work items may have replaced the object: look it up again.
    if (ttObject* still = GetSelection()) {
        still->SetEditState(0);
        // An object stays selected only while its handle shows, so a second click, or a drag
        // without the handle, ends by deselecting it.
        if (still->HandleMode == 0)
            SetSelection(nullptr);
    }
    m_pressPoint = UnsetPoint;
    m_rubberBandEnd = UnsetPoint;
    m_savedPosition = UnsetPoint;
}

void WndDurodIve::OnDoodleTimer(wxTimerEvent&)
{
    SendDoodlePoints();
}

void WndDurodIve::SendDoodlePoints()
{
    if (UnsentDoodle.empty())
        return;
    std::vector<ttPoint> points;
    // One more than the points waiting, for the unset point that closes the batch.
    points.reserve(UnsentDoodle.size() + 1);
    for (const DoodlePoint& p : UnsentDoodle)
        points.push_back(p.Point);
    points.push_back(UnsetPoint);
    // Copied, not referenced, because the list is cleared before the point is used again.
    const DoodlePoint last = UnsentDoodle.back();
    UnsentDoodle.clear();
    // A stroke still being drawn goes on from its last point in the next batch.
    if (ToolMode == 1)
        UnsentDoodle.push_back({last.Point, wxColour(), last.Millis});
    m_doodle.Stop();
    Host().sends.SendDoodle(GetDurodIveId(), points);
}
