// WorkQueueXml: the file queue's items and what they do to the window and the record.
#include "DurodIve/durodive/WorkQueueXml.h"

#include <wx/event.h>

#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/DurodIveState.h"

namespace {

// The event is queued, not handled on the spot, so its handlers run later from the event loop,
// after the caller has finished with the record. The queue owns the heap-allocated event; without
// an event target nothing is created.
void queueAreaChanged(DurodIveState& window, const TTID& areaId)
{
    if (wxEvtHandler* target = window.Host().frame.GetEventTarget())
        target->QueueEvent(new DurodIveLayoutEvent(EVT_DURODIVE_AREA_CHANGED,
                                                   window.GetDurodIveId(),
                                                   dynamic_cast<wxObject*>(&window), areaId));
}

}  // namespace

std::unique_ptr<WorkItem> WorkQueueXml::NewRevealRect(int32_t x, int32_t y, int32_t width,
                                                      int32_t height, bool reveal)
{
    return std::make_unique<WorkItemRevealRectXml>(ttRect(x, y, width, height), reveal);
}

std::unique_ptr<WorkItem> WorkQueueXml::NewRevealArea(int32_t index, bool reveal)
{
    return std::make_unique<WorkItemRevealAreaXml>(index, reveal);
}

std::unique_ptr<WorkItem> WorkQueueXml::NewDungeonLayout(int32_t x, int32_t y, int32_t width,
                                                         int32_t height)
{
    return std::make_unique<WorkItemDungeonLayoutXml>(ttRect(x, y, width, height));
}

std::unique_ptr<WorkItem> WorkQueueXml::NewAnnotate(const ttRect& rect, wxString text,
                                                    bool isPublic)
{
    return std::make_unique<WorkItemAnnotateXml>(rect, std::move(text), isPublic);
}

std::unique_ptr<WorkItem> WorkQueueXml::NewTokenPlacement(const ttObject& object, bool place)
{
    return std::make_unique<WorkItemTokenPlacementXml>(object, place);
}

void WorkItemRevealRectXml::act(DurodIveState& window, bool apply)
{
    // Mode 1 reveals and mode 2 hides. Undo compares with the other number: for mode 1, Apply
    // passes true and Undo passes 1 == 2, false; for mode 2, the two are swapped.
    window.RevealRect(Rect.x, Rect.y, Rect.width, Rect.height, apply ? Mode == 1 : Mode == 2);
}

void WorkItemRevealAreaXml::StoreAreaState(DurodIveState& window, bool reveal)
{
    DurodIveParameters* p = window.FindParameters();
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
    if (!p || Index < 0 || Index >= int(p->MapLayout.size()))
        return;
    DurodIveArea& area = p->MapLayout[size_t(Index)];
    area.Fog = !reveal;
    queueAreaChanged(window, area.AreaId);
    p->Modified = true;
}

void WorkItemRevealAreaXml::act(DurodIveState& window, bool apply)
{
    // Comparing the two flags swaps the direction on Undo: a reveal item gives true on Apply and
    // false on Undo, while a hide item gives false == true, so false, on Apply and false == false,
    // so true, on Undo.
    const bool reveal = (GetCode() == WORK_REVEAL_AREA) == apply;
    StoreAreaState(window, reveal);
    window.RevealArea(Index, reveal);
}

bool WorkItemDungeonLayoutXml::Apply(DurodIveState& window)
{
    DurodIveParameters* p = window.FindParameters();
    DurodIveArea* area = p ? p->FindArea(TTID_NONE) : nullptr;
    if (!area)
        return false;
    // Cleared first, the area ends with exactly the new rectangle; with Shift held, an area of two
    // rectangles ends with three.
    if (!window.Host().frame.IsShiftDown())
        area->Rects.clear();
    area->Rects.push_back(Rect);
    // The rectangle lives only in the record: mark it so that the campaign
    // saves it.
    p->Modified = true;
    queueAreaChanged(window, p->CurrentArea);
    return true;
}

void WorkItemAnnotateXml::act(DurodIveState& window, bool apply)
{
    // Undo finds the note by the id kept in Annotation, and does nothing when there is none.
    if (apply)
        window.AddObject(makeAnnotation(window));
    else if (Annotation)
        window.RemoveObject(Annotation->Id);
}

void WorkItemTokenPlacementXml::act(DurodIveState& window, bool apply)
{
    // Adding is both the Apply of a placement and the Undo of a removal; the item's own copy is
    // what lets a removed token come back.
    if ((GetCode() == WORK_PLACE_TOKEN) == apply) {
        Object->Window = &window;
        window.AddObject(*Object);
    } else {
        window.RemoveObject(Object->Id);
    }
}
