/*
 * Holds the common fields of an object on the map and converts them to and from a network message
 * and an XML element. Writers and readers pair up by field name, so a name changed in one must
 * change in the other. Window is asked for the player id, the durodive id and the screen
 * rectangle; without a window each of these comes back empty.
 */
#include "DurodIve/durodive/ttObject.h"

#include <wx/xml/xml.h>

#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveState.h"
#include "DurodIve/durodive/ttObjectText.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/XmlHelpers.h"

ttObject::ttObject(const TTID& id, DurodIveState* window, int32_t type, uint32_t flags)
    : Window(window), Type(type), Id(id), Flags(flags)
{
    Owner = localPlayer();
}

ttObject::~ttObject() = default;

// The copy shares the Window pointer, which neither object owns. A derived class has to override
// this, or its copy is cut down to a plain ttObject.
std::unique_ptr<ttObject> ttObject::Clone() const
{
    return std::make_unique<ttObject>(*this);
}

TTID ttObject::localPlayer() const
{
    return Window ? Window->Host().player.GetPlayerId() : TTID();
}

void ttObject::MsgEncode(NetMsg& msg) const
{
    msg.addI32("TYPE", Type);
    // The message field is signed; the cast here and the one back in MsgDecode keep all 32 bits.
    msg.addI32("FLAGS", static_cast<int32_t>(Flags));
    msg.addString("OBJECT_ID", Id.str());
    msg.addI32("LOCATION_X", Position.x);
    msg.addI32("LOCATION_Y", Position.y);
    msg.addI32("SIZE_X", Size.width);
    msg.addI32("SIZE_Y", Size.height);
    msg.addU8("HEADING", Heading);
    // A missing "PLAYER_ID" means no owner, but MsgDecode then leaves the target's owner as it
    // was, so only a target without an owner ends up with none.
    if (!Owner.IsEmpty())
        msg.addString("PLAYER_ID", Owner.str());
    const TTID durodive = GetDurodIveId();
    if (!durodive.IsEmpty())
        msg.addString("DURODIVE_ID", durodive.str());
}

void ttObject::MsgDecode(ttObject& object, const NetMsg& msg)
{
    const char* text = nullptr;
    if (msg.getString("OBJECT_ID", text) == NETMSG_OK)
        object.Id = TTID(text);
    (void)msg.getI32("TYPE", object.Type);
    // A signed temporary is needed for the call, and copying it only on success keeps the old
    // flags otherwise.
    int32_t flags = 0;
    if (msg.getI32("FLAGS", flags) == NETMSG_OK)
        object.Flags = static_cast<uint32_t>(flags);
    (void)msg.getI32("LOCATION_X", object.Position.x);
    (void)msg.getI32("LOCATION_Y", object.Position.y);
    (void)msg.getI32("SIZE_X", object.Size.width);
    (void)msg.getI32("SIZE_Y", object.Size.height);
    int16_t heading = 0;
    (void)msg.getI16("HEADING", heading);
    // Only the low byte is kept, so both 255 and -1 end as NO_HEADING.
    object.Heading = static_cast<uint8_t>(heading & 0xff);
    if (msg.getString("PLAYER_ID", text) == NETMSG_OK)
        object.Owner = TTID(text);
}

const char* ttObject::TypeElementName(int32_t type)
{
    switch (type) {
        case TYPE_ANNOTATION:
            return "annotation";
        case TYPE_TOKEN:
            return "token";
        default:
            return "object";
    }
}

std::unique_ptr<wxXmlNode> ttObject::WriteXml() const
{
    auto element = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, TypeElementName(Type));
    element->AddAttribute("id", objecttext::IdText(Id));
    AddXmlTextChild(element.get(), "position", FormatPoint(Position));
    AddXmlTextChild(element.get(), "size", FormatSize(Size));
    AddXmlTextChild(element.get(), "flags", wxString::Format("%u", Flags));
    AddXmlTextChild(element.get(), "heading", wxString::Format("%u", unsigned(Heading)));
    AddXmlTextChild(element.get(), "owner-id", objecttext::IdText(Owner));
    return element;
}

void ttObject::readXmlBase(const wxXmlNode& element)
{
    wxString id;
    // Only an absent attribute leads to a new id, so such an element gets a fresh one at each
    // reading.
    Id = element.GetAttribute("id", &id) ? TTID(id) : TTID::Generate();
    // The children may come in any order. Unknown names are passed over, which leaves room for a
    // derived class's own children, and of two children with the same name the last one wins.
    for (const wxXmlNode* c = element.GetChildren(); c; c = c->GetNext()) {
        if (c->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString& name = c->GetName();
        const wxString text = c->GetNodeContent();
        if (name == "position")
            Position = ParsePoint(text);
        else if (name == "size") {
            const ttSize s = ParseSize(text);
            Size = s;
        } else if (name == "flags")
            Flags = objecttext::ScanUnsigned(text);
        else if (name == "heading")
            Heading = static_cast<uint8_t>(objecttext::ScanUnsigned(text) & 0xff);
        else if (name == "owner-id")
            Owner = objecttext::ReadId(text);
    }
}

bool ttObject::CanAccess() const
{
    return true;
}

// The map rectangle uses integer halves: position (100, 100) with size (70, 35) gives the corner
// (65, 83), since 35 / 2 is 17.
ttRect ttObject::GetRect(bool screen) const
{
    if (!screen)
        return ttRect(Position.x - Size.width / 2, Position.y - Size.height / 2, Size.width,
                      Size.height);
    if (!Window)
        return ttRect();
    return Window->View().ScreenRect(Position, Size);
}

// With x = 10 and width 70 the columns 10 to 79 hit and 80 does not, so objects side by side share
// no pixel. Without a window the rectangle is empty and nothing hits.
bool ttObject::HitTest(ttPoint point) const
{
    const ttRect r = GetRect(true);
    return point.x >= r.x && point.y >= r.y && point.x < r.x + r.width && point.y < r.y + r.height;
}

TTID ttObject::GetDurodIveId() const
{
    return Window ? Window->GetDurodIveId() : TTID();
}

// The assignment covers only the fields of ttObject, Type included; fields added by a derived
// class keep their values.
void ttObject::Reset()
{
    *this = ttObject();
}
