/*
 * Holds what the queue variants' items have in common: undo is refused unless a class overrides
 * it, a note is built from the item's own fields, and a token edit trades values with the object
 * so that repeating it reverses it.
 */
#include "DurodIve/durodive/WorkItem.h"

#include <utility>

#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveState.h"
#include "TtGameLib/ttText.h"

WorkItem::~WorkItem() = default;

bool WorkItem::Undo(DurodIveState&)
{
    return false;
}

const ObjectAnnotation& WorkItemAnnotate::makeAnnotation(DurodIveState& window)
{
    // The item owns the note, so the returned reference is good only until the next call replaces
    // it.
    Annotation = std::make_unique<ObjectAnnotation>(
        TTID::Generate(), &window, window.Host().player.GetPlayerColour(), Rect, ttToUtf8(Text),
        GetCode() == WORK_PRIVATE_NOTE, 0, 0);
    return *Annotation;
}

WorkItemTokenPlacement::WorkItemTokenPlacement(const ttObject& object, bool place)
    : WorkItem(place ? WORK_PLACE_TOKEN : WORK_REMOVE_TOKEN), Object(object.Clone())
{
}

WorkItemTokenFiddle::WorkItemTokenFiddle(int32_t code, const TTID& objectId)
    : WorkItem(code), ObjectId(objectId)
{
}

bool WorkItemTokenFiddle::Apply(DurodIveState& window)
{
    ttObject* object = window.FindObject(ObjectId);
    if (!object)
        return false;
    switch (GetCode()) {
        case WORK_TOKEN_MOVE: {
            // With the token at (10, 10) and MovePosition at (50, 60), the first Apply moves it
            // and leaves (10, 10) in MovePosition, so the next one moves it back.
            const ttPoint old = object->Position;
            object->SetPosition(MovePosition);
            MovePosition = old;
            break;
        }
        case WORK_TOKEN_MOVE_RESIZE:
            std::swap(object->Position, Position);
            std::swap(object->Size, Size);
            break;
        case WORK_TOKEN_HEADING:
            std::swap(object->Heading, Heading);
            break;
        default:
            break;
    }
    return true;
}
