/*
 * Holds the working state of one durodive: its view, fog, objects, selection, received doodles and
 * pings. LoadParameters copies the frame's record into it, sizes the fog and clones the record's
 * objects into a map keyed by id, so later edits act on the clones. The selection is a bare
 * pointer into that map and has to be cleared whenever its object goes. Methods that change
 * objects or fog do not call NotifyChanged themselves; it is a separate step that queues an event
 * to the frame's event target.
 */
#include "DurodIve/durodive/DurodIveState.h"

#include <chrono>

#include <wx/event.h>
#include <wx/font.h>
#include <wx/math.h>

#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "TtGameLib/TTIDGenerator.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttBounds.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttRandom.h"
#include "TtGameLib/ttText.h"

DurodIveState::DurodIveState(const DurodIveHost& host, const TTID& durodiveId)
    : m_host(host), m_display(host.display.GetDisplayOptions()), m_durodiveId(durodiveId)
{
    // Marks the centre as not yet set; LoadParameters replaces it with the record's image origin.
    m_view.Centre = {double(UnsetPoint.x), double(UnsetPoint.y)};
}

DurodIveState::~DurodIveState() = default;

// Looks the record up on each call instead of keeping the pointer, which is valid only while the
// frame keeps the record.
DurodIveParameters* DurodIveState::FindParameters() const
{
    return m_host.frame.FindDurodIveParameters(m_durodiveId);
}

// Only a missing record stops the load. A map beyond the bounds or a failed fog setup also returns
// false, but the objects are loaded all the same, so false does not mean that the state is empty.
bool DurodIveState::LoadParameters()
{
    DurodIveParameters* p = FindParameters();
    if (!p) {
        TT_LOG(wxLOG_Error, 0xFE0C0021, "Parameters not found in DurodIve list");
        return false;
    }
    m_imageId = p->ImageId;
    m_view.Centre = {double(p->ImageOrigin.x), double(p->ImageOrigin.y)};
    m_gridOffset = {double(p->GridOffset.x), double(p->GridOffset.y)};
    m_view.Cell = p->GridSize;
    // The cast cuts off the fraction: a cell 25 wide gets a half cell of 12.
    m_halfCell = ttSize(int(p->GridSize.width * 0.5f), int(p->GridSize.height * 0.5f));
    m_mapSize = p->MapSize;
    bool ok = true;
    if (!MapSizeAllowed(p->MapSize.width, p->MapSize.height)) {
        // A map beyond the bounds gets no cells here: no fog grid, no
        // random places, and with fog on every point is hidden.
        TT_LOG(wxLOG_Error, 0xFE0C0022,
               "Durodive %s: a map of %d x %d cells is beyond %d x %d cells (%d in all); it "
               "is shown without cells",
               ttFromUtf8(m_durodiveId.ToText()), p->MapSize.width, p->MapSize.height,
               int(kMaxMapSide), int(kMaxMapSide), int(kMaxMapCells));
        m_mapSize = ttSize(0, 0);
        ok = false;
    }
    // Takes the checked m_mapSize, not the record's own size, so a map beyond the bounds asks for
    // a fog of 0 x 0 cells.
    if (!m_fog.Setup(p->HasMask, p->GridSize, m_mapSize)) {
        TT_LOG(wxLOG_Error, 0xFE0C0023,
               "Durodive %s: the fog of a map of %d x %d cells cannot be allocated; it hides "
               "the whole map",
               ttFromUtf8(m_durodiveId.ToText()), m_mapSize.width, m_mapSize.height);
        ok = false;
    }
    for (auto& entry : p->Objects) {
        // This marks the record's own object, which copies of the record share; AddObject then
        // stores a separate clone.
        entry.second->Window = this;
        AddObject(*entry.second);
    }
    return ok;
}

void DurodIveState::CenterOnObject(const TTID& objectId, float zoom)
{
    const ttObject* object = FindObject(objectId);
    if (!object)
        return;
    if (zoom != 0)
        m_view.Zoom = zoom;
    // The middle of the object, not its corner: a position of 100 and a width of 50 give a centre
    // of 125.
    m_view.Centre = {double(object->Position.x + object->Size.width / 2),
                     double(object->Position.y + object->Size.height / 2)};
}

void DurodIveState::RevealRect(int32_t x, int32_t y, int32_t width, int32_t height, bool reveal)
{
    m_fog.RevealRect(m_view, ttRect(x, y, width, height), reveal);
}

// An index outside the layout, or a durodive without a record, changes nothing.
void DurodIveState::RevealArea(int index, bool reveal)
{
    const DurodIveParameters* p = FindParameters();
    if (!p || index < 0 || index >= int(p->MapLayout.size()))
        return;
    const std::vector<ttRect> rects = p->MapLayout[size_t(index)].Rects;
    for (const ttRect& r : rects)
        RevealRect(r.x, r.y, r.width, r.height, reveal);
}

int DurodIveState::PackMask(uint8_t* buffer, int capacity) const
{
    // Without this check a negative capacity would become a huge size_t in the cast below and no
    // longer limit the packing.
    if (capacity < 0)
        return -1;
    return m_fog.Pack(buffer, size_t(capacity));
}

// The state owns a clone and the caller keeps its object. An id already held is ignored, so this
// cannot be used to replace an object.
void DurodIveState::AddObject(const ttObject& object)
{
    if (m_objects.count(object.Id))
        return;
    std::unique_ptr<ttObject> copy = object.Clone();
    const TTID id = copy->Id;
    m_objects.emplace(id, std::move(copy));
}

void DurodIveState::RemoveObject(const TTID& objectId)
{
    auto it = m_objects.find(objectId);
    if (it == m_objects.end())
        return;
    // Compared and cleared before the erase, which destroys the object and would leave the
    // selection dangling.
    if (m_selection == it->second.get())
        m_selection = nullptr;
    m_objects.erase(it);
}

ttObject* DurodIveState::FindObject(const TTID& objectId) const
{
    auto it = m_objects.find(objectId);
    return it == m_objects.end() ? nullptr : it->second.get();
}

void DurodIveState::ClearObjects()
{
    m_selection = nullptr;
    m_objects.clear();
}

ttObject* DurodIveState::GetRandomToken() const
{
    if (m_objects.empty())
        return nullptr;
    const size_t n = size_t(ttRand()) % m_objects.size();
    if (n == 0)
        return nullptr;
    auto it = m_objects.begin();
    std::advance(it, n - 1);
    // The map holds annotations as well, and drawing one gives null instead of another draw, so
    // callers must expect null even when there are tokens.
    return it->second->Type == ttObject::TYPE_TOKEN ? it->second.get() : nullptr;
}

namespace {

// ttRand() modulo n, 0 when n is not positive.
int RandomBelow(int n)
{
    // The test also prevents a modulo by zero, which a map of 0 x 0 cells would otherwise cause in
    // AddRandomToken.
    return n > 0 ? ttRand() % n : 0;
}

}  // namespace

// Only builds the token: it is not put into the object map, and the caller owns it. Null when the
// catalogue is empty.
std::unique_ptr<ObjectToken> DurodIveState::AddRandomToken(const wxString& label)
{
    const int assets = Host().assets.GetAssetCount();
    if (assets <= 0)
        return nullptr;
    const TTID assetId = Host().assets.GetAssetId(RandomBelow(assets));
    wxString value;
    TTID imageId;
    // Without the attribute the image id stays empty; shareMissingImage then does nothing and the
    // token is made without an image.
    if (Host().assets.GetAssetAttribute(assetId, "image_id", value))
        imageId = TTID(value.utf8_str().data());
    shareMissingImage(imageId);
    const ttSize cell = GetCellSize();
    // Draws a position within the whole map, not a cell number: cells 50 wide on a map 20 cells
    // wide give 0 to 999, which is then snapped.
    const int x = RandomBelow(cell.width * m_mapSize.width);
    const int y = RandomBelow(cell.height * m_mapSize.height);
    const DurodIvePointD at = SnapToHalfCell(ttPoint(x, y), ttPoint(0, 0));
    TTID id;
    GenerateTTID(id);
    const auto heading = static_cast<uint8_t>(RandomBelow(7));
    return std::make_unique<ObjectToken>(id, this, imageId, ttPoint(wxRound(at.x), wxRound(at.y)),
                                         cell, assetId, heading, label);
}

void DurodIveState::shareMissingImage(const TTID& imageId)
{
    if (!imageId.IsEmpty() && !Host().images.HasResource(imageId))
        Host().images.UploadResource(imageId);
}

void DurodIveState::AddDoodle(const std::vector<ttPoint>& points, const wxColour& colour)
{
    // Read once, so all points of a batch carry the same time, however long the batch is.
    const int64_t now = NowMs();
    for (const ttPoint& p : points)
        m_receivedDoodles.push_back({p, colour, now});
}

int64_t DurodIveState::NowMs() const
{
    if (Clock)
        return Clock();
    using namespace std::chrono;
    // The steady clock never jumps when the system time is set, but its values serve only for
    // measuring intervals, not as a time of day.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// There are no fonts at this level, so the size is ignored. The reference is to wxWidgets' global
// null font and stays valid, but the font must not be drawn with.
const wxFont& DurodIveState::NoteFont(int) const
{
    return wxNullFont;
}

const wxFont& DurodIveState::ZoomedNoteFont(int) const
{
    return wxNullFont;
}

void DurodIveState::AddPing(ttPoint point, const wxColour& colour)
{
    m_pings.push_back({0, colour, point, 0});
}

wxEvtHandler* DurodIveState::eventWindow()
{
    return m_host.frame.GetEventTarget();
}

void DurodIveState::NotifyChanged()
{
    wxEvtHandler* target = eventWindow();
    // Tested before the event is allocated, because QueueEvent is what takes ownership of it.
    if (!target)
        return;
    auto* event = new wxCommandEvent(EVT_DURODIVE_CHANGED, 0);
    // The event is handled later, so it carries the id as text and no pointer to this state.
    event->SetString(wxString::FromUTF8(TTIDToString(m_durodiveId, false)));
    target->QueueEvent(event);
}
