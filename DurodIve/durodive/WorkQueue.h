// WorkQueue: the undoable edits of one durodive window. Applies each item to
// the window, keeps applied items for undo (at most 99) and undone ones for
// redo, and queues EVT_WORK_QUEUE_CHANGED to the main frame after every
// change. It is also the factory of the items, so that one tool works on a
// durodive in play and on a durodive file: the variants (WorkQueueXml, ...)
// answer the factories with their own items. GUI thread.
#pragma once

#include <cstddef>
#include <deque>
#include <list>
#include <memory>

#include <wx/string.h>

#include "DurodIve/durodive/WorkItem.h"
#include "DurodIve/durodive/ttObject.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/ttGeometry.h"

class DurodIveState;

class WorkQueue
{
  public:
    static constexpr size_t UNDO_LIMIT = 100;

    // window: the target of every item; it must outlive the queue.
    WorkQueue(const TTID& durodiveId, DurodIveState& window);
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;
    virtual ~WorkQueue();

    // The factories: a new item for the caller to pass to Add, or null when
    // this queue has no such edit. The base makes only the token fiddles.
    virtual std::unique_ptr<WorkItem> NewRevealRect(int32_t x, int32_t y, int32_t width,
                                                    int32_t height, bool reveal);
    virtual std::unique_ptr<WorkItem> NewRevealArea(int32_t index, bool reveal);
    virtual std::unique_ptr<WorkItem> NewDungeonLayout(int32_t x, int32_t y, int32_t width,
                                                       int32_t height);
    virtual std::unique_ptr<WorkItem> NewAnnotate(const ttRect& rect, wxString text, bool isPublic);
    virtual std::unique_ptr<WorkItem> NewTokenHeading(const ttObject& object, uint8_t heading);
    virtual std::unique_ptr<WorkItem> NewTokenMoveResize(const ttObject& object, ttPoint position,
                                                         ttSize size);
    virtual std::unique_ptr<WorkItem> NewTokenMove(const ttObject& object, ttPoint position);
    virtual std::unique_ptr<WorkItem> NewTokenPlacement(const ttObject& object, bool place);

    // Null: nothing. Otherwise applies the item; an item that fails is
    // dropped and nothing else changes. Then the redo items are dropped, the
    // item is recorded (the oldest dropped once 100 are held) and the change
    // event queued.
    void Add(std::unique_ptr<WorkItem> item);
    // Undoes the newest applied item and moves it to the redo stack. False
    // when there is none or it refuses; a refusing item stays on top (and is
    // logged), so older items cannot be undone until an edit trims it away.
    bool Undo();
    // Applies the newest undone item again and records it. False when there
    // is none or it fails (it then stays).
    bool Redo();

    size_t GetUndoCount() const { return m_undo.size(); }
    size_t GetRedoCount() const { return m_redo.size(); }
    const TTID& GetDurodIveId() const { return m_durodiveId; }
    DurodIveState& GetWindow() const { return m_window; }

  protected:
    // The fiddle items of class Fiddle (a WorkItemTokenFiddle) that the
    // factories make: the object's id and the target values kept.
    template <class Fiddle>
    static std::unique_ptr<WorkItem> newHeading(const ttObject& object, uint8_t heading);
    template <class Fiddle>
    static std::unique_ptr<WorkItem> newMoveResize(const ttObject& object, ttPoint position,
                                                   ttSize size);
    template <class Fiddle>
    static std::unique_ptr<WorkItem> newMove(const ttObject& object, ttPoint position);

  private:
    void queueChanged();

    std::list<std::unique_ptr<WorkItem>> m_undo;   // oldest first
    std::deque<std::unique_ptr<WorkItem>> m_redo;  // newest at the back
    TTID m_durodiveId;
    DurodIveState& m_window;
};

template <class Fiddle>
std::unique_ptr<WorkItem> WorkQueue::newHeading(const ttObject& object, uint8_t heading)
{
    auto item = std::make_unique<Fiddle>(WORK_TOKEN_HEADING, object.Id);
    item->Heading = heading;
    return item;
}

template <class Fiddle>
std::unique_ptr<WorkItem> WorkQueue::newMoveResize(const ttObject& object, ttPoint position,
                                                   ttSize size)
{
    auto item = std::make_unique<Fiddle>(WORK_TOKEN_MOVE_RESIZE, object.Id);
    item->Position = position;
    item->Size = size;
    return item;
}

template <class Fiddle>
std::unique_ptr<WorkItem> WorkQueue::newMove(const ttObject& object, ttPoint position)
{
    auto item = std::make_unique<Fiddle>(WORK_TOKEN_MOVE, object.Id);
    item->MovePosition = position;
    return item;
}
