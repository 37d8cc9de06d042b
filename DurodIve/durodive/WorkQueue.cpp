/*
 * Runs edits against one window and passes ownership of each item between an undo list and a redo
 * list. An item enters through Add, which applies it first, and then Undo and Redo carry it back
 * and forth, calling the item before moving it. The base factories make only token items and
 * answer null for the rest, which Add accepts as nothing to do.
 */
#include "DurodIve/durodive/WorkQueue.h"

#include <wx/event.h>

#include "DurodIve/app/AppEvents.h"
#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveState.h"
#include "DurodIve/durodive/ttObject.h"
#include "TtGameLib/ttLogger.h"

WorkQueue::WorkQueue(const TTID& durodiveId, DurodIveState& window)
    : m_durodiveId(durodiveId), m_window(window)
{
}

WorkQueue::~WorkQueue() = default;

std::unique_ptr<WorkItem> WorkQueue::NewRevealRect(int32_t, int32_t, int32_t, int32_t, bool)
{
    return nullptr;
}

std::unique_ptr<WorkItem> WorkQueue::NewRevealArea(int32_t, bool)
{
    return nullptr;
}

std::unique_ptr<WorkItem> WorkQueue::NewDungeonLayout(int32_t, int32_t, int32_t, int32_t)
{
    return nullptr;
}

std::unique_ptr<WorkItem> WorkQueue::NewAnnotate(const ttRect&, wxString, bool)
{
    return nullptr;
}

std::unique_ptr<WorkItem> WorkQueue::NewTokenHeading(const ttObject& object, uint8_t heading)
{
    return newHeading<WorkItemTokenFiddle>(object, heading);
}

std::unique_ptr<WorkItem> WorkQueue::NewTokenMoveResize(const ttObject& object, ttPoint position,
                                                        ttSize size)
{
    return newMoveResize<WorkItemTokenFiddle>(object, position, size);
}

std::unique_ptr<WorkItem> WorkQueue::NewTokenMove(const ttObject& object, ttPoint position)
{
    return newMove<WorkItemTokenFiddle>(object, position);
}

std::unique_ptr<WorkItem> WorkQueue::NewTokenPlacement(const ttObject&, bool)
{
    return nullptr;
}

void WorkQueue::Add(std::unique_ptr<WorkItem> item)
{
    // Applying comes before any change to the lists, so a failed edit leaves the redo items
    // usable.
    if (!item || !item->Apply(m_window))
        return;
    m_redo.clear();
    m_undo.push_back(std::move(item));
    // The test follows the push: the 100th item brings the size to 100 and the oldest goes,
    // leaving 99.
    if (m_undo.size() >= UNDO_LIMIT)
        m_undo.pop_front();
    queueChanged();
}

bool WorkQueue::Undo()
{
    if (m_undo.empty())
        return false;
    // The item stays on the list while it runs, so a refusal needs nothing put back.
    if (!m_undo.back()->Undo(m_window)) {
        TT_LOG(wxLOG_Info, 0xFE061240,
               "The last edit (kind %d) cannot be undone; older edits stay as they are",
               int(m_undo.back()->GetCode()));
        return false;
    }
    m_redo.push_back(std::move(m_undo.back()));
    m_undo.pop_back();
    queueChanged();
    return true;
}

bool WorkQueue::Redo()
{
    if (m_redo.empty())
        return false;
    if (!m_redo.back()->Apply(m_window))
        return false;
    // No trim is needed here: Add empties the redo list, and Undo and Redo only shift items
    // across, so both lists together never hold more than 99.
    m_undo.push_back(std::move(m_redo.back()));
    m_redo.pop_back();
    queueChanged();
    return true;
}

void WorkQueue::queueChanged()
{
    // QueueEvent takes ownership of the event and delivers it later, not inside this call; without
    // a target no event is created.
    if (wxEvtHandler* target = m_window.Host().frame.GetEventTarget())
        target->QueueEvent(new wxCommandEvent(EVT_WORK_QUEUE_CHANGED, 0));
}
