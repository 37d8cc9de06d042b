// WorkQueueLive: the work queue of a durodive in play. Its items make each
// edit reach every participant through the window's host: fog edits change
// the window at once and send the whole fog mask; notes and token placements
// are only sent, and reach the window, this client's too, through the
// durodive's object list; token moves, resizes and turns change the window's
// object at once and are then sent; a layout area's rectangle changes only
// the record. Nothing here touches the durodive file.
// GUI thread.
#pragma once

#include <cstddef>

#include "DurodIve/durodive/WorkQueue.h"

class NetMsg;

class WorkQueueLive : public WorkQueue
{
  public:
    // The most bytes of packed fog the durodive service takes.
    static constexpr size_t MASK_CAPACITY = 8192;

    using WorkQueue::WorkQueue;

    std::unique_ptr<WorkItem> NewRevealRect(int32_t x, int32_t y, int32_t width, int32_t height,
                                            bool reveal) override;
    std::unique_ptr<WorkItem> NewRevealArea(int32_t index, bool reveal) override;
    // The rectangle of the record's current area: the areas are the
    // referee's own and live only in this client's record, as for a file.
    std::unique_ptr<WorkItem> NewDungeonLayout(int32_t x, int32_t y, int32_t width,
                                               int32_t height) override;
    std::unique_ptr<WorkItem> NewAnnotate(const ttRect& rect, wxString text,
                                          bool isPublic) override;
    std::unique_ptr<WorkItem> NewTokenHeading(const ttObject& object, uint8_t heading) override;
    std::unique_ptr<WorkItem> NewTokenMoveResize(const ttObject& object, ttPoint position,
                                                 ttSize size) override;
    std::unique_ptr<WorkItem> NewTokenMove(const ttObject& object, ttPoint position) override;
    std::unique_ptr<WorkItem> NewTokenPlacement(const ttObject& object, bool place) override;

    // The fog-mask message of the window: "DURODIVE_ID" (the window's
    // durodive), "HAS_MASK" true and "MASK_DATA", the fog grid packed in half
    // cells (rows of (columns + 7) / 8 bytes, most significant bit first,
    // 1 = revealed), exactly as long as the grid needs. False, and nothing
    // added, when the window has no fog or its grid packs into more than
    // MASK_CAPACITY bytes.
    static bool BuildMaskMessage(const DurodIveState& window, NetMsg& message);
    // Hands the window's fog-mask message to its host; a window without one
    // sends nothing (a grid too large for the service is logged).
    static void SendMask(DurodIveState& window);
};

// Reveals or hides the window's fog under a rectangle, then sends the mask;
// Undo does the opposite and sends the mask again.
class WorkItemRevealRectLive : public WorkItemRevealRect
{
  public:
    using WorkItemRevealRect::WorkItemRevealRect;
    bool Apply(DurodIveState& window) override;
    bool Undo(DurodIveState& window) override;
};

// Reveals or hides a layout area of the window's fog, then sends the mask;
// Undo does the opposite and sends the mask again.
class WorkItemRevealAreaLive : public WorkItemRevealArea
{
  public:
    using WorkItemRevealArea::WorkItemRevealArea;
    bool Apply(DurodIveState& window) override;
    bool Undo(DurodIveState& window) override;
};

// Sends a new note (a new id on every Apply) as an add; Undo sends the note
// last made as a delete. The window is left alone: the note appears when the
// object list brings it.
class WorkItemAnnotateLive : public WorkItemAnnotate
{
  public:
    using WorkItemAnnotate::WorkItemAnnotate;
    bool Apply(DurodIveState& window) override;
    bool Undo(DurodIveState& window) override;
};

// Sends the item's copy of a token as an add (code 10) or a delete (code
// 11); Undo sends the other one. The window waits for the object list.
class WorkItemTokenPlacementLive : public WorkItemTokenPlacement
{
  public:
    using WorkItemTokenPlacement::WorkItemTokenPlacement;
    bool Apply(DurodIveState& window) override;
    bool Undo(DurodIveState& window) override;

  private:
    void send(DurodIveState& window, bool add);
};

// Moves, resizes or turns the window's object at once and sends it as an
// update; Undo does the same with the kept values. An object that has left
// the window is neither changed nor sent, and the edit still counts.
class WorkItemTokenFiddleLive : public WorkItemTokenFiddle
{
  public:
    using WorkItemTokenFiddle::WorkItemTokenFiddle;
    bool Apply(DurodIveState& window) override;
    bool Undo(DurodIveState& window) override { return Apply(window); }
};
