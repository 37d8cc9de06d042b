/*
 * Turns edits on a durodive in play into window changes and messages to the other participants.
 * The factories only build items; the work starts when the queue's Add calls Apply. Fog items
 * change the window and then send its whole mask, token changes alter the window's object and then
 * send it, while notes and placements are just handed to the host's sender. The items shown here
 * report success whatever becomes of the message, so the queue records them.
 */
#include "DurodIve/durodive/WorkQueueLive.h"

#include <vector>

#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveState.h"
#include "DurodIve/durodive/WorkQueueXml.h"
#include "DurodIve/durodive/ttObject.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr uint32_t kMaskTooLargeCode = 0xFE0C1241;

}  // namespace

std::unique_ptr<WorkItem> WorkQueueLive::NewRevealRect(int32_t x, int32_t y, int32_t width,
                                                       int32_t height, bool reveal)
{
    return std::make_unique<WorkItemRevealRectLive>(ttRect(x, y, width, height), reveal);
}

std::unique_ptr<WorkItem> WorkQueueLive::NewRevealArea(int32_t index, bool reveal)
{
    return std::make_unique<WorkItemRevealAreaLive>(index, reveal);
}

std::unique_ptr<WorkItem> WorkQueueLive::NewDungeonLayout(int32_t x, int32_t y, int32_t width,
                                                          int32_t height)
{
    return std::make_unique<WorkItemDungeonLayoutXml>(ttRect(x, y, width, height));
}

std::unique_ptr<WorkItem> WorkQueueLive::NewAnnotate(const ttRect& rect, wxString text,
                                                     bool isPublic)
{
    return std::make_unique<WorkItemAnnotateLive>(rect, std::move(text), isPublic);
}

std::unique_ptr<WorkItem> WorkQueueLive::NewTokenHeading(const ttObject& object, uint8_t heading)
{
    // Only the object's id and the target heading go into the item; the token itself is untouched
    // until Apply looks it up by that id.
    return newHeading<WorkItemTokenFiddleLive>(object, heading);
}

std::unique_ptr<WorkItem> WorkQueueLive::NewTokenMoveResize(const ttObject& object,
                                                            ttPoint position, ttSize size)
{
    return newMoveResize<WorkItemTokenFiddleLive>(object, position, size);
}

std::unique_ptr<WorkItem> WorkQueueLive::NewTokenMove(const ttObject& object, ttPoint position)
{
    return newMove<WorkItemTokenFiddleLive>(object, position);
}

std::unique_ptr<WorkItem> WorkQueueLive::NewTokenPlacement(const ttObject& object, bool place)
{
    return std::make_unique<WorkItemTokenPlacementLive>(object, place);
}

bool WorkQueueLive::BuildMaskMessage(const DurodIveState& window, NetMsg& message)
{
    const FogGrid& fog = window.Fog();
    const size_t size = fog.Grid().PackedSize();
    // Exactly 8192 bytes still passes: 256 rows of 256 half cells take 256 * 32 = 8192, while 257
    // columns need 33 bytes a row, 8448 in all, and are refused. The bound also keeps the later
    // casts of size in range.
    if (!fog.IsOn() || size == 0 || size > MASK_CAPACITY)
        return false;
    std::vector<uint8_t> bytes(size);
    // Packing must succeed in full before the first field is added, so that a false result leaves
    // the caller's message as it was.
    if (fog.Pack(bytes.data(), bytes.size()) != static_cast<int>(size))
        return false;
    message.addString("DURODIVE_ID", window.GetDurodIveId().str());
    message.addBool("HAS_MASK", true);
    message.addOpaque("MASK_DATA", bytes.data(), static_cast<uint32_t>(size));
    return true;
}

void WorkQueueLive::SendMask(DurodIveState& window)
{
    NetMsg message;
    if (BuildMaskMessage(window, message)) {
        window.Host().sends.SendFogMask(message);
        return;
    }
    // A grid the service cannot take is not sent at all: the other clients
    // keep the fog they had.
    if (window.Fog().IsOn())
        TT_LOG(wxLOG_Warning, kMaskTooLargeCode,
               "The fog of durodive %s needs %u bytes, more than the %u the game takes; not sent",
               ttFromUtf8(window.GetDurodIveId().ToText()),
               static_cast<unsigned>(window.Fog().Grid().PackedSize()),
               static_cast<unsigned>(MASK_CAPACITY));
}

bool WorkItemRevealRectLive::Apply(DurodIveState& window)
{
    // The fog has to change before SendMask, which packs the window's current grid.
    window.RevealRect(Rect.x, Rect.y, Rect.width, Rect.height, Mode == 1);
    WorkQueueLive::SendMask(window);
    return true;
}

bool WorkItemRevealRectLive::Undo(DurodIveState& window)
{
    // For a reveal item Mode is 1, so this test is false and the rectangle is hidden; for a hide
    // item it is true. The item keeps no copy of the earlier fog, so the undo is simply the
    // opposite call on the same rectangle.
    window.RevealRect(Rect.x, Rect.y, Rect.width, Rect.height, Mode == 2);
    WorkQueueLive::SendMask(window);
    return true;
}

bool WorkItemRevealAreaLive::Apply(DurodIveState& window)
{
    window.RevealArea(Index, GetCode() == WORK_REVEAL_AREA);
    WorkQueueLive::SendMask(window);
    return true;
}

bool WorkItemRevealAreaLive::Undo(DurodIveState& window)
{
    // Code 4 gives false here and hides the area, code 5 gives true and reveals it.
    window.RevealArea(Index, GetCode() == WORK_HIDE_AREA);
    WorkQueueLive::SendMask(window);
    return true;
}

bool WorkItemAnnotateLive::Apply(DurodIveState& window)
{
    // makeAnnotation keeps the note in the item because Undo needs the same id to delete it. A
    // redo makes another note with a new id, and the following Undo then deletes that one.
    window.Host().sends.SendObject(makeAnnotation(window), OBJECT_ADD);
    return true;
}

bool WorkItemAnnotateLive::Undo(DurodIveState& window)
{
    // Before the first Apply there is no note, so nothing is sent and the undo still succeeds.
    if (Annotation)
        window.Host().sends.SendObject(*Annotation, OBJECT_DELETE);
    return true;
}

void WorkItemTokenPlacementLive::send(DurodIveState& window, bool add)
{
    // The message names the durodive of the object's window.
    Object->Window = &window;
    // What is sent is the item's own clone, so undoing a removal can add the token again after the
    // window has dropped its object.
    window.Host().sends.SendObject(*Object, add ? OBJECT_ADD : OBJECT_DELETE);
}

bool WorkItemTokenPlacementLive::Apply(DurodIveState& window)
{
    send(window, GetCode() == WORK_PLACE_TOKEN);
    return true;
}

bool WorkItemTokenPlacementLive::Undo(DurodIveState& window)
{
    // A placement, code 10, yields false and sends a delete; a removal, code 11, yields true and
    // sends an add.
    send(window, GetCode() != WORK_PLACE_TOKEN);
    return true;
}

bool WorkItemTokenFiddleLive::Apply(DurodIveState& window)
{
    // The base returns false for a missing object. Passing that on would make WorkQueue::Undo keep
    // the item on top and block the older edits, so it is reported as done.
    if (!WorkItemTokenFiddle::Apply(window))
        return true;
    // The lookup comes after the exchange, so the message carries the new values; during Undo,
    // which calls Apply again, those are the earlier ones.
    if (const ttObject* object = window.FindObject(ObjectId))
        window.Host().sends.SendObject(*object, OBJECT_UPDATE);
    return true;
}
