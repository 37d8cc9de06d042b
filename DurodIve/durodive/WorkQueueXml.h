// WorkQueueXml: the work queue of a durodive window over a durodive file of
// the campaign outside play. Its items change the window (fog, objects) and,
// for layout areas, the durodive record the main frame holds; nothing is
// sent to a game. The only queue with the layout-rectangle item. GUI thread.
#pragma once

#include "DurodIve/durodive/WorkQueue.h"

class WorkQueueXml : public WorkQueue
{
  public:
    using WorkQueue::WorkQueue;

    std::unique_ptr<WorkItem> NewRevealRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                            bool reveal) override;
    std::unique_ptr<WorkItem> NewRevealArea(int32_t index, bool reveal) override;
    std::unique_ptr<WorkItem> NewDungeonLayout(int32_t x, int32_t y, int32_t width,
                                               int32_t height) override;
    std::unique_ptr<WorkItem> NewAnnotate(const ttRect& rect, wxString text,
                                          bool isPublic) override;
    std::unique_ptr<WorkItem> NewTokenPlacement(const ttObject& object, bool place) override;
};

// A file queue item whose Undo is its Apply the other way round: act with
// apply true does the item, with apply false takes it back. Both succeed.
template <class Item>
class WorkItemReversibleXml : public Item
{
  public:
    using Item::Item;
    bool Apply(DurodIveState& window) override
    {
        act(window, true);
        return true;
    }
    bool Undo(DurodIveState& window) override
    {
        act(window, false);
        return true;
    }

  protected:
    virtual void act(DurodIveState& window, bool apply) = 0;
};

// Reveals or hides the window's fog under a rectangle (not stored in the file).
class WorkItemRevealRectXml : public WorkItemReversibleXml<WorkItemRevealRect>
{
  public:
    using WorkItemReversibleXml::WorkItemReversibleXml;

  protected:
    void act(DurodIveState& window, bool apply) override;
};

// Reveals or hides a layout area, and stores the area's fog flag in the
// record (which becomes modified) with an EVT_DURODIVE_AREA_CHANGED event.
class WorkItemRevealAreaXml : public WorkItemReversibleXml<WorkItemRevealArea>
{
  public:
    using WorkItemReversibleXml::WorkItemReversibleXml;

    // The area's fog flag becomes !reveal; nothing without a record or for
    // an index outside its layout.
    void StoreAreaState(DurodIveState& window, bool reveal);

  protected:
    void act(DurodIveState& window, bool apply) override;
};

// Replaces the rectangles of the record's current area by the item's (adds
// it while Shift is held), marks the record modified and queues
// EVT_DURODIVE_AREA_CHANGED. Apply fails without a record or current area;
// it cannot be undone.
class WorkItemDungeonLayoutXml : public WorkItemDungeonLayout
{
  public:
    using WorkItemDungeonLayout::WorkItemDungeonLayout;
    bool Apply(DurodIveState& window) override;
};

// Adds a new note to the window (a new id on every Apply); Undo removes it.
class WorkItemAnnotateXml : public WorkItemReversibleXml<WorkItemAnnotate>
{
  public:
    using WorkItemReversibleXml::WorkItemReversibleXml;

  protected:
    void act(DurodIveState& window, bool apply) override;
};

// Adds (code 10) or removes (code 11) the item's copy of a token.
class WorkItemTokenPlacementXml : public WorkItemReversibleXml<WorkItemTokenPlacement>
{
  public:
    using WorkItemReversibleXml::WorkItemReversibleXml;

  protected:
    void act(DurodIveState& window, bool apply) override;
};
