/*
 * Builds a text note from its parts, from a file element or from a network message, and writes it
 * back to either form. What all objects share passes through the ttObject base; the code here adds
 * the note's text, colour and two codes. Both readers begin with the default constructor, so a
 * note whose input lacks the text or the colour is empty or black. A change to one direction of a
 * format needs the same change in the other.
 */
#include "DurodIve/durodive/ObjectAnnotation.h"

#include <wx/xml/xml.h>

#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveState.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttScan.h"
#include "TtGameLib/ttText.h"

ObjectAnnotation::ObjectAnnotation()
{
    Type = TYPE_ANNOTATION;
}

ObjectAnnotation::ObjectAnnotation(const TTID& id, DurodIveState* window, const wxColour& colour,
                                   const ttRect& rect, const std::string& note, bool isPrivate,
                                   int32_t symbolCode, int32_t fontCode)
    : ttObject(id, window, TYPE_ANNOTATION, FLAGS_NEW | (isPrivate ? FLAG_PRIVATE : 0u)),
      Colour(colour),
      FontCode(fontCode),
      Note(note),
      SymbolCode(symbolCode)
{
    Position = ttPoint(rect.x, rect.y);
    Size = ttSize(rect.width, rect.height);
}

ObjectAnnotation::ObjectAnnotation(const wxXmlNode& element) : ObjectAnnotation()
{
    readXmlBase(element);
    // Touches the four note fields and nothing that readXmlBase has just read, so the order of
    // these two calls is free.
    Reset();
    for (const wxXmlNode* c = element.GetChildren(); c; c = c->GetNext()) {
        // Text between the elements, such as indentation, is a node too and carries no field.
        if (c->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString& name = c->GetName();
        const wxString text = c->GetNodeContent();
        if (name == "note")
            Note = ttToUtf8(text);
        else if (name == "colour")
            Colour = wxColour(text);
        else if (name == "font-code")
            FontCode = ttScanInt(text);
        else if (name == "symbol-code")
            SymbolCode = ttScanInt(text);
    }
}

std::unique_ptr<ttObject> ObjectAnnotation::Clone() const
{
    return std::make_unique<ObjectAnnotation>(*this);
}

void ObjectAnnotation::MsgEncode(NetMsg& msg) const
{
    msg.addString("NOTE", Note);
    // Widened before shifting, as an alpha of 255 moved up 24 bits would not fit a signed int.
    // Opaque red 255, green 128, blue 0 gives 0xFF0080FF.
    const uint32_t colour = uint32_t(Colour.Red()) | uint32_t(Colour.Green()) << 8 |
                            uint32_t(Colour.Blue()) << 16 | uint32_t(Colour.Alpha()) << 24;
    msg.addU32("COLOUR", colour);
    msg.addI32("FONT_CODE", FontCode);
    msg.addI32("SYMBOL_CODE", SymbolCode);
    ttObject::MsgEncode(msg);
}

std::unique_ptr<wxXmlNode> ObjectAnnotation::WriteXml() const
{
    std::unique_ptr<wxXmlNode> element = ttObject::WriteXml();
    AddXmlTextChild(element.get(), "note", ttFromUtf8(Note));
    // A colour wxWidgets has a name for is written by name, others in CSS form; the wxColour
    // constructor that takes a string reads both.
    AddXmlTextChild(element.get(), "colour", Colour.GetAsString(wxC2S_NAME | wxC2S_CSS_SYNTAX));
    AddXmlTextChild(element.get(), "font-code", wxString::Format("%d", FontCode));
    AddXmlTextChild(element.get(), "symbol-code", wxString::Format("%d", SymbolCode));
    return element;
}

bool ObjectAnnotation::CanAccess() const
{
    return (Flags & FLAG_PRIVATE) == 0 || Owner == localPlayer();
}

void ObjectAnnotation::Reset()
{
    Colour = wxColour(0, 0, 0);
    Note.clear();
    FontCode = 0;
    SymbolCode = 0;
}

std::unique_ptr<ObjectAnnotation> ObjectAnnotation::MsgDecode(const NetMsg& msg)
{
    auto note = std::make_unique<ObjectAnnotation>();
    ttObject::MsgDecode(*note, msg);
    const char* text = nullptr;
    // Assigned on success alone: text starts as null, which a std::string must not be given.
    if (msg.getString("NOTE", text) == NETMSG_OK)
        note->Note = text;
    uint64_t colour = 0;
    if (msg.getU64("COLOUR", colour) == NETMSG_OK)
        note->Colour = wxColour(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff, 255);
    (void)msg.getI32("FONT_CODE", note->FontCode);
    (void)msg.getI32("SYMBOL_CODE", note->SymbolCode);
    return note;
}
