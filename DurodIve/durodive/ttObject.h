// ttObject: the base of everything that lies on a durodive besides the map,
// the fog and the doodles (tokens and notes, ObjectToken.h and
// ObjectAnnotation.h): the common fields, their object message and durodive
// file forms, the access rule and the screen geometry. GUI thread.
#pragma once

#include <cstdint>
#include <memory>

#include "TtGameLib/TTID.h"
#include "TtGameLib/ttGeometry.h"

class DurodIveState;
class NetMsg;
class wxDC;
class wxXmlNode;

class ttObject
{
  public:
    enum : int32_t
    {
        TYPE_OBJECT = 0,
        TYPE_ANNOTATION = 1,
        TYPE_TOKEN = 2,
    };
    static constexpr uint32_t FLAG_PRIVATE = 8;  // a private note
    static constexpr uint32_t FLAGS_NEW = 7;     // set on every new token and note
    static constexpr uint8_t NO_HEADING = 255;

    DurodIveState* Window = nullptr;  // the window that shows the object; not owned
    int32_t EditState = 0;            // 0 idle, 1 moved, 2 resized, 3 rotated
    int32_t HandleMode = 0;           // 0 none, 1 corner handles, 2 facing handle
    int32_t Type = TYPE_OBJECT;
    TTID Id;           // "OBJECT_ID"
    ttPoint Position;  // map pixels of the top-left corner
    ttSize Size;       // map pixels
    uint32_t Flags = 0;
    uint8_t Heading = NO_HEADING;  // 0..7 in steps of 45 degrees counter-clockwise from east
    TTID Owner;                    // "PLAYER_ID"; empty when none

    // Every field zero or empty, HEADING 255.
    ttObject() = default;
    // The owner is the local player of the window's host (empty without a
    // window); HEADING 255, position and size 0.
    ttObject(const TTID& id, DurodIveState* window, int32_t type, uint32_t flags);
    ttObject(const ttObject&) = default;
    ttObject& operator=(const ttObject&) = default;
    virtual ~ttObject();

    // A new heap copy of the object, of its own class.
    virtual std::unique_ptr<ttObject> Clone() const;

    // Appends the class's own fields, then the common ones: "TYPE", "FLAGS",
    // "OBJECT_ID" (the id unchanged), "LOCATION_X", "LOCATION_Y", "SIZE_X",
    // "SIZE_Y", "HEADING" (u8), "PLAYER_ID" unless the owner is empty and
    // "DURODIVE_ID" unless the window's durodive id is empty.
    virtual void MsgEncode(NetMsg& msg) const;
    // The object's element of a durodive file's "objects" element, named by
    // TypeElementName, with the attribute "id" and the children "position",
    // "size", "flags", "heading", "owner-id", then the class's own. The
    // caller owns it.
    virtual std::unique_ptr<wxXmlNode> WriteXml() const;
    // Whether the local player may see and act on the object: always here.
    virtual bool CanAccess() const;

    // Drawing (ObjectDrawing.cpp), in window pixels from the object's screen
    // rectangle, every size scaled by the window's zoom. REQUIRES: a window.
    // The image at the screen top-left with the zoomed size, then the handles.
    virtual void Draw(wxDC& dc) const;
    // The window pixels the drawing may cover: the screen rectangle with
    // room for the handles.
    virtual ttRect ScreenBounds() const;
    // The object's picture; nothing here.
    virtual void DrawImage(wxDC& dc, ttPoint topLeft, ttSize size, uint8_t heading) const;
    // Handle mode 1 or edit state 1: the selection frame with four corner
    // squares (dotted while resizing). Handle mode 2: the facing ring (dotted
    // while rotating) and a dot in the heading's direction; no dot for
    // NO_HEADING. Otherwise nothing.
    static void DrawHandles(wxDC& dc, ttPoint topLeft, ttSize size, uint8_t heading,
                            int32_t editState, int32_t handleMode);
    // The direction of heading 0..7 in radians (k * pi / 4, held at single
    // precision). REQUIRES: heading < 8.
    static double HeadingAngle(uint8_t heading);
    // The size times the zoom, rounded to nearest (halves away from zero).
    ttSize ZoomedSize() const;

    // screen: the window rectangle (DurodIveView::ScreenRect); otherwise the
    // map rectangle of the object's size centred on its position.
    // REQUIRES: a window for the screen rectangle (without one it is empty).
    ttRect GetRect(bool screen) const;
    // True when the window point lies in the screen rectangle, left and top
    // edges inclusive, right and bottom exclusive.
    bool HitTest(ttPoint point) const;
    // The durodive id of the object's window; empty without one.
    TTID GetDurodIveId() const;
    void SetEditState(int32_t state) { EditState = state; }
    void SetPosition(ttPoint p) { Position = p; }
    // Id and owner empty, no window, every number 0, HEADING 255.
    void Reset();

    // Fills the common fields of object from the message. A missing or
    // refused field keeps the object's value, except "HEADING", which then
    // becomes 0.
    static void MsgDecode(ttObject& object, const NetMsg& msg);
    // 1 "annotation", 2 "token", anything else "object".
    static const char* TypeElementName(int32_t type);

  protected:
    // The common part of the file form: "id" (a new id when absent), then
    // "position", "size", "flags", "heading" and "owner-id" among the
    // element's children ("(invalid)" as owner reads as no owner).
    void readXmlBase(const wxXmlNode& element);
    // The local player of the window's host; empty without a window.
    TTID localPlayer() const;
};
