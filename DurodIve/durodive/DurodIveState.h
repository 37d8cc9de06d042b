// DurodIveState: what a durodive window knows besides its pixels: the
// durodive and image ids, the grid geometry, the view (DurodIveView), the fog
// (FogGrid), its own copies of the durodive's objects and the selection, the
// tool mode, doodles and pings. The work items of the window's queue act on
// it. WndDurodIve is the window built on it; tests use it without a window.
// GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/colour.h>

#include "DurodIve/durodive/DurodIveView.h"
#include "DurodIve/durodive/FogGrid.h"
#include "DurodIve/durodive/ttObject.h"
#include "TtGameLib/TTID.h"

#include "DurodIve/durodive/DurodIveHost.h"
class DurodIveParameters;
class ObjectToken;
class WorkQueue;
class wxEvtHandler;
class wxFont;

// One point of a doodle; UnsetPoint ends a stroke.
struct DoodlePoint
{
    ttPoint Point;
    wxColour Colour;
    int64_t Millis = 0;  // the state's clock when the point was made
};

// A ping being animated.
struct PingMark
{
    int32_t Step = 0;
    wxColour Colour;
    ttPoint Point;
    int32_t Repeat = 0;
};

class DurodIveState
{
  public:
    using ObjectMap = std::map<TTID, std::unique_ptr<ttObject>>;

    // No geometry and no objects until LoadParameters. The host outlives the
    // state.
    DurodIveState(const DurodIveHost& host, const TTID& durodiveId);
    DurodIveState(const DurodIveState&) = delete;
    DurodIveState& operator=(const DurodIveState&) = delete;
    virtual ~DurodIveState();

    const DurodIveHost& Host() const { return m_host; }
    // The display options as last read from the host: on construction and
    // at the start of every paint (ReadDisplayOptions).
    const DurodIveDisplayOptions& Display() const { return m_display; }
    void ReadDisplayOptions() { m_display = m_host.display.GetDisplayOptions(); }
    const TTID& GetDurodIveId() const { return m_durodiveId; }
    const TTID& GetImageId() const { return m_imageId; }

    // Takes image id, fog, view centre (the image origin), grid offset, cell
    // and map size from the host's record of the durodive, sizes the fog
    // grid and adds a copy of each of the record's objects (pointing the
    // record's objects at this window). Without a record: logs "Parameters
    // not found in DurodIve list" (error, 0xfe0c0021) and answers false.
    // A map size beyond the bounds (MapSizeAllowed), or a fog grid that
    // cannot be allocated, is logged as an error and answers false: the
    // window then has no cells and, with fog on, hides the whole map; the
    // objects are added all the same.
    bool LoadParameters();
    // The host's record of this durodive, or null.
    DurodIveParameters* FindParameters() const;

    DurodIveView& View() { return m_view; }
    const DurodIveView& View() const { return m_view; }
    FogGrid& Fog() { return m_fog; }
    const FogGrid& Fog() const { return m_fog; }
    ttSize GetCellSize() const { return m_view.Cell; }
    ttSize GetHalfCell() const { return m_halfCell; }
    ttSize GetMapSize() const { return m_mapSize; }
    DurodIvePointD GetGridOffset() const { return m_gridOffset; }

    // DurodIveView's transforms over this window's view.
    DurodIvePointD MapToScreen(DurodIvePointD map) const { return m_view.MapToScreen(map); }
    DurodIvePointD ScreenToMap(DurodIvePointD s) const { return m_view.ScreenToMap(s); }
    DurodIvePointD SnapToHalfCell(ttPoint p, ttPoint offset) const
    {
        return m_view.SnapToHalfCell(p, offset);
    }
    // Puts the view centre on the object's centre and, unless zoom is 0,
    // sets the zoom; an id not in the map changes nothing.
    void CenterOnObject(const TTID& objectId, float zoom);

    // Fog edits and tests (FogGrid over this window's view).
    void RevealRect(int32_t x, int32_t y, int32_t width, int32_t height, bool reveal);
    // Every rectangle of layout area index of the record, in order; nothing
    // without a record or for an index outside its layout.
    void RevealArea(int index, bool reveal);
    bool IsHidden(ttPoint p) const { return m_fog.IsHidden(p); }
    bool IsFootprintHidden(ttPoint p, const ttObject& token) const
    {
        return m_fog.IsFootprintHidden(p, token.Size);
    }
    int PackMask(uint8_t* buffer, int capacity) const;

    // Stores a copy of the object under its id; an id already present keeps
    // the object there.
    void AddObject(const ttObject& object);
    // Deletes the object (clearing the selection when it is selected); an
    // unknown id changes nothing.
    void RemoveObject(const TTID& objectId);
    ttObject* FindObject(const TTID& objectId) const;
    // Deletes every object and clears the selection.
    void ClearObjects();
    // With n = ttRand() modulo the object count: the n-th object in id order,
    // counting from 1, when it is a token; null for n 0, for another kind and
    // for an empty map.
    ttObject* GetRandomToken() const;
    // A new token, not added to the map, for a catalogue asset drawn with
    // ttRand(): its "image_id" picture (announced for sharing when the store
    // lacks it), a random half-cell position on the map, one cell in size, a
    // random heading 0 to 6, owned by the local player, with label. Null
    // when the catalogue is empty; a map without cells places it at (0, 0).
    std::unique_ptr<ObjectToken> AddRandomToken(const wxString& label);
    const ObjectMap& Objects() const { return m_objects; }
    ttObject* GetSelection() const { return m_selection; }
    // REQUIRES: null, an object of the map or the window's drag preview.
    void SetSelection(ttObject* object) { m_selection = object; }

    void AddDoodle(const std::vector<ttPoint>& points, const wxColour& colour);
    void AddPing(ttPoint point, const wxColour& colour);
    const std::vector<DoodlePoint>& GetReceivedDoodles() const { return m_receivedDoodles; }
    const std::vector<PingMark>& GetPings() const { return m_pings; }
    std::vector<DoodlePoint>& ReceivedDoodles() { return m_receivedDoodles; }
    std::vector<PingMark>& Pings() { return m_pings; }
    // The stroke the local user is drawing (kept for fading) and its points
    // not yet handed to the game.
    std::vector<DoodlePoint> OwnDoodle;
    std::vector<DoodlePoint> UnsentDoodle;

    // Milliseconds of a steady clock: doodles age and fade by it. Tests set
    // Clock to drive it.
    std::function<int64_t()> Clock;
    int64_t NowMs() const;

    // Note font 0 to 3 (private and public notes, area labels, distances) the
    // objects draw with; the null font here, the window's own in WndDurodIve.
    virtual const wxFont& NoteFont(int index) const;
    // The note font scaled by the view's zoom; the null font here.
    virtual const wxFont& ZoomedNoteFont(int index) const;

    // Queues on the window an EVT_DURODIVE_CHANGED command event (id 0)
    // whose string is the durodive id ("(invalid)" when empty).
    void NotifyChanged();

    bool Live = false;           // belongs to a running game
    WorkQueue* Queue = nullptr;  // the owner's queue; not owned
    int32_t ToolMode = 0;        // DurodIveToolMode
    int32_t SavedToolMode = 0;

  protected:
    // Announces imageId for sharing when it is not empty and the store does
    // not hold it.
    void shareMissingImage(const TTID& imageId);
    // The handler NotifyChanged queues to: the host's event target here,
    // the window itself in WndDurodIve.
    virtual wxEvtHandler* eventWindow();

  private:
    const DurodIveHost m_host;
    DurodIveDisplayOptions m_display;
    TTID m_durodiveId;
    TTID m_imageId;
    ttSize m_halfCell;
    ttSize m_mapSize;
    DurodIvePointD m_gridOffset;
    DurodIveView m_view;
    FogGrid m_fog;
    ObjectMap m_objects;
    ttObject* m_selection = nullptr;
    std::vector<DoodlePoint> m_receivedDoodles;
    std::vector<PingMark> m_pings;
};
