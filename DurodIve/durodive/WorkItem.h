// WorkItem: one undoable map edit of a durodive window's work queue, and the
// data of each kind of item that the queue variants build on (reveal a
// rectangle or an area, a note, a token placement, a layout rectangle), with
// WorkItemTokenFiddle, the move, resize and turn item that every variant
// shares. GUI thread.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "DurodIve/durodive/ObjectAnnotation.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/ttGeometry.h"

class DurodIveState;
class ttObject;

// Type codes of the items: the first of each pair is the positive form.
enum WorkItemCode : int32_t
{
    WORK_REVEAL_RECT = 2,
    WORK_HIDE_RECT = 3,
    WORK_REVEAL_AREA = 4,
    WORK_HIDE_AREA = 5,
    WORK_PUBLIC_NOTE = 6,
    WORK_PRIVATE_NOTE = 7,
    WORK_PLACE_TOKEN = 10,
    WORK_REMOVE_TOKEN = 11,
    WORK_TOKEN_MOVE_RESIZE = 12,
    WORK_TOKEN_HEADING = 13,
    WORK_TOKEN_MOVE = 14,
    WORK_DUNGEON_LAYOUT = 15,
};

class WorkItem
{
  public:
    explicit WorkItem(int32_t code) : m_code(code) {}
    WorkItem(const WorkItem&) = delete;
    WorkItem& operator=(const WorkItem&) = delete;
    virtual ~WorkItem();

    int32_t GetCode() const { return m_code; }
    // Makes the edit on the window; false when it could not be made.
    virtual bool Apply(DurodIveState& window) = 0;
    // Takes the edit back; false (the default) when it cannot be undone.
    virtual bool Undo(DurodIveState& window);

  private:
    int32_t m_code;
};

// Reveals (code 2, mode 1) or hides (code 3, mode 2) a map rectangle.
class WorkItemRevealRect : public WorkItem
{
  public:
    WorkItemRevealRect(const ttRect& rect, bool reveal)
        : WorkItem(reveal ? WORK_REVEAL_RECT : WORK_HIDE_RECT), Rect(rect), Mode(reveal ? 1 : 2)
    {
    }
    ttRect Rect;
    int32_t Mode;  // 1 reveal, 2 hide
};

// Reveals (code 4) or hides (code 5) the rectangles of a layout area.
class WorkItemRevealArea : public WorkItem
{
  public:
    WorkItemRevealArea(int32_t index, bool reveal)
        : WorkItem(reveal ? WORK_REVEAL_AREA : WORK_HIDE_AREA), Index(index)
    {
    }
    int32_t Index;
};

// Writes a public (code 6) or private (code 7) note.
class WorkItemAnnotate : public WorkItem
{
  public:
    WorkItemAnnotate(const ttRect& rect, wxString text, bool isPublic)
        : WorkItem(isPublic ? WORK_PUBLIC_NOTE : WORK_PRIVATE_NOTE),
          Rect(rect),
          Text(std::move(text))
    {
    }
    ttRect Rect;
    wxString Text;
    std::unique_ptr<ObjectAnnotation> Annotation;  // the note last made

  protected:
    // A new note with a new id, the local player's colour, the item's
    // rectangle and text, private for code 7; kept as Annotation (replacing
    // the one an earlier Apply made).
    const ObjectAnnotation& makeAnnotation(DurodIveState& window);
};

// Places (code 10) or removes (code 11) a token; keeps its own copy.
class WorkItemTokenPlacement : public WorkItem
{
  public:
    WorkItemTokenPlacement(const ttObject& object, bool place);
    std::unique_ptr<ttObject> Object;
};

// Adds a rectangle to the current layout area (code 15).
class WorkItemDungeonLayout : public WorkItem
{
  public:
    explicit WorkItemDungeonLayout(const ttRect& rect) : WorkItem(WORK_DUNGEON_LAYOUT), Rect(rect)
    {
    }
    ttRect Rect;
};

// Moves (14), moves and resizes (12) or turns (13) a token. Apply exchanges
// the kept values with the object's current ones, so Undo is Apply again; the
// object is looked up by id each time, so a newer copy of it in the window is
// changed as well.
class WorkItemTokenFiddle : public WorkItem
{
  public:
    // code 12, 13 or 14; the values not set by the factories start at 0.
    WorkItemTokenFiddle(int32_t code, const TTID& objectId);

    // False, and nothing changed, when the window no longer has the object.
    bool Apply(DurodIveState& window) override;
    bool Undo(DurodIveState& window) override { return Apply(window); }

    ttPoint Position;      // code 12
    ttSize Size;           // code 12
    ttPoint MovePosition;  // code 14
    uint8_t Heading = 0;   // code 13
    TTID ObjectId;
};
