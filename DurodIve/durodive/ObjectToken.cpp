/*
 * Turns tokens into XML and network messages and back, and keeps the rules for changing and asking
 * about their numbers, label and conditions. Both readers start from a default token and fill in
 * what they find, so a missing label or id keeps its default, and both add conditions through
 * insertCondition, which decides their display order. The XML carries the conditions; the encoded
 * message leaves them out, although the decoder accepts them. Initiative and the two extra pairs
 * go into neither form.
 */
#include "DurodIve/durodive/ObjectToken.h"

#include <wx/debug.h>
#include <wx/xml/xml.h>

#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveState.h"
#include "DurodIve/durodive/ttObjectText.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttScan.h"
#include "TtGameLib/ttText.h"

ObjectToken::ObjectToken()
{
    // Type is a member of the base class, so it can only be assigned in the body. The XML reader
    // delegates to this constructor and starts with the type set here.
    Type = TYPE_TOKEN;
}

ObjectToken::ObjectToken(const TTID& id, DurodIveState* window, const TTID& resourceId,
                         ttPoint position, ttSize size, const TTID& parentAssetId, uint8_t heading,
                         const wxString& label)
    : ttObject(id, window, TYPE_TOKEN, FLAGS_NEW),
      ResourceId(resourceId),
      ParentAssetId(parentAssetId)
{
    Position = position;
    Size = size;
    Heading = heading;
    if (!label.empty())
        Label = ttToUtf8(label);
}

// The delegation gives every member its default before the element is read. Child elements with
// other names are ignored. A text field that occurs twice keeps the last value, while a second
// conditions list would add to the first.
ObjectToken::ObjectToken(const wxXmlNode& element) : ObjectToken()
{
    readXmlBase(element);
    for (const wxXmlNode* c = element.GetChildren(); c; c = c->GetNext()) {
        if (c->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString& name = c->GetName();
        if (name == "conditions") {
            for (const wxXmlNode* e = c->GetChildren(); e; e = e->GetNext()) {
                wxString id;
                // The name of the child element is not looked at: one with an id attribute is
                // taken as a condition, one without is skipped.
                if (e->GetType() != wxXML_ELEMENT_NODE || !e->GetAttribute("id", &id))
                    continue;
                TokenCondition condition;
                condition.ConditionId = TTID(id);
                condition.Timed = ParseBool(e->GetAttribute("timed", "false"));
                condition.OnTop = ParseBool(e->GetAttribute("on-top", "false"));
                condition.StackLeft = ParseBool(e->GetAttribute("stack-left", "false"));
                condition.GmOnly = ParseBool(e->GetAttribute("gm-only", "false"));
                condition.TimerCurrent = ttScanInt(e->GetAttribute("timer-current", "0"));
                condition.TimerMax = ttScanInt(e->GetAttribute("timer-max", "0"));
                insertCondition(condition);
            }
            continue;
        }
        const wxString text = c->GetNodeContent();
        if (name == "label")
            Label = ttToUtf8(text);
        else if (name == "resource-id")
            ResourceId = objecttext::ReadId(text);
        else if (name == "parent-asset-id")
            ParentAssetId = objecttext::ReadId(text);
        else if (name == "armour-class")
            ArmourClass = ttScanInt(text);
        else if (name == "spell-dc")
            SpellDC = ttScanInt(text);
        else if (name == "move")
            Move = ttScanInt(text);
        else if (name == "hp-current")
            HitPointsCurrent = ttScanInt(text);
        else if (name == "hp-maximum")
            HitPointsMaximum = ttScanInt(text);
    }
}

std::unique_ptr<ttObject> ObjectToken::Clone() const
{
    // The implicit copy takes the kept texts and sprites along. Their bitmaps are reference
    // counted, so this does not copy pixels.
    return std::make_unique<ObjectToken>(*this);
}

// Each sprite moves together with the look it was drawn from, so that a later drawing can still
// tell whether it is out of date. The data fields of former stay as they are, but its drawings
// must not be counted on afterwards.
void ObjectToken::TakeDrawingOf(ObjectToken& former)
{
    // Moving members onto themselves could empty them, so a token that is its own predecessor
    // keeps what it has.
    if (&former == this)
        return;
    m_nameText = std::move(former.m_nameText);
    m_hitPointText = std::move(former.m_hitPointText);
    // The height was measured with this font, so the two have to be taken over together.
    m_barFont = std::move(former.m_barFont);
    m_barHeight = former.m_barHeight;
    for (size_t i = 0; i < std::size(m_sprites); ++i)
        m_sprites[i] = std::move(former.m_sprites[i]);
}

void ObjectToken::MsgEncode(NetMsg& msg) const
{
    msg.addString("LABEL", Label);
    msg.addString("RESOURCE_ID", TTIDToString(ResourceId, false));
    msg.addString("PARENT_ASSET_ID", TTIDToString(ParentAssetId, false));
    msg.addI32("ARMOUR_CLASS", ArmourClass);
    msg.addI32("HITPOINTS_CURRENT", HitPointsCurrent);
    msg.addI32("HITPOINTS_MAXIMUM", HitPointsMaximum);
    msg.addI32("MOVE", Move);
    msg.addI32("SPELL_DC", SpellDC);
    ttObject::MsgEncode(msg);
}

std::unique_ptr<wxXmlNode> ObjectToken::WriteXml() const
{
    std::unique_ptr<wxXmlNode> element = ttObject::WriteXml();
    wxXmlNode* e = element.get();
    AddXmlTextChild(e, "label", ttFromUtf8(Label));
    AddXmlTextChild(e, "armour-class", wxString::Format("%d", ArmourClass));
    AddXmlTextChild(e, "spell-dc", wxString::Format("%d", SpellDC));
    AddXmlTextChild(e, "move", wxString::Format("%d", Move));
    AddXmlTextChild(e, "hp-current", wxString::Format("%d", HitPointsCurrent));
    AddXmlTextChild(e, "hp-maximum", wxString::Format("%d", HitPointsMaximum));
    AddXmlTextChild(e, "resource-id", objecttext::IdText(ResourceId));
    AddXmlTextChild(e, "parent-asset-id", objecttext::IdText(ParentAssetId));
    if (!Conditions.empty()) {
        // Given a parent, the constructor attaches the list to e, which then owns it and deletes
        // it with its other children. A token without conditions gets no list element.
        auto* list = new wxXmlNode(e, wxXML_ELEMENT_NODE, "conditions");
        // The tail of the list, so that a condition is appended in one step and the file keeps the
        // display order.
        wxXmlNode* last = nullptr;
        for (const TokenCondition& c : Conditions) {
            auto* node = new wxXmlNode(wxXML_ELEMENT_NODE, "condition");
            node->AddAttribute("id", objecttext::IdText(c.ConditionId));
            node->AddAttribute("on-top", objecttext::BoolText(c.OnTop));
            node->AddAttribute("gm-only", objecttext::BoolText(c.GmOnly));
            node->AddAttribute("stack-left", objecttext::BoolText(c.StackLeft));
            node->AddAttribute("timed", objecttext::BoolText(c.Timed));
            node->AddAttribute("timer-max", wxString::Format("%d", c.TimerMax));
            node->AddAttribute("timer-current", wxString::Format("%d", c.TimerCurrent));
            if (last)
                last->SetNext(node);
            else
                list->SetChildren(node);
            // SetNext and SetChildren link the nodes in one direction only; the pointer back to
            // the parent has to be set separately.
            node->SetParent(list);
            last = node;
        }
    }
    return element;
}

bool ObjectToken::CanAccess() const
{
    // This has to come first, as both tests below go through Window.
    if (!Window)
        return true;
    // Owner and referee are settled here, so the fog matters only to the other players.
    if (Owner == Window->Host().player.GetPlayerId() || Window->Host().player.IsReferee())
        return true;
    return !Window->IsFootprintHidden(Position, *this);
}

// A maximum of -1 means "leave it": with 9 of 12 points, (5, -1) gives 5 of 12 and (5, 20) gives 5
// of 20. The current value is stored as given, without being held to the maximum.
void ObjectToken::SetHitPoints(int32_t current, int32_t maximum)
{
    HitPointsCurrent = current;
    if (maximum != -1)
        HitPointsMaximum = maximum;
}

// A maximum of -1 keeps the old one, as in SetHitPoints.
void ObjectToken::SetExtraPairB(int32_t value, int32_t maximum)
{
    ExtraB = value;
    if (maximum != -1)
        ExtraBMax = maximum;
}

void ObjectToken::SetExtraPairA(int32_t value, int32_t maximum)
{
    ExtraA = value;
    if (maximum != -1)
        ExtraAMax = maximum;
}

void ObjectToken::SetLabel(const wxString& label)
{
    Label = ttToUtf8(label);
}

// Only the id is compared; the flags and timers of the condition play no part.
bool ObjectToken::HasCondition(const TTID& conditionId) const
{
    for (const TokenCondition& c : Conditions)
        if (c.ConditionId == conditionId)
            return true;
    return false;
}

// On-top conditions end up newest first, the others oldest first behind them: adding A plain, B on
// top, C on top and D plain gives C, B, A, D. An id already in the list is not looked for, so it
// can occur twice.
void ObjectToken::insertCondition(const TokenCondition& condition)
{
    if (condition.OnTop)
        Conditions.insert(Conditions.begin(), condition);
    else
        Conditions.push_back(condition);
}

std::unique_ptr<ObjectToken> ObjectToken::MsgDecode(const NetMsg& msg)
{
    auto token = std::make_unique<ObjectToken>();
    ttObject::MsgDecode(*token, msg);
    const char* text = nullptr;
    if (msg.getString("LABEL", text) == NETMSG_OK)
        token->Label = text;
    if (msg.getString("RESOURCE_ID", text) == NETMSG_OK)
        token->ResourceId = TTID(text);
    if (msg.getString("PARENT_ASSET_ID", text) == NETMSG_OK)
        token->ParentAssetId = TTID(text);
    (void)msg.getI32("ARMOUR_CLASS", token->ArmourClass);
    (void)msg.getI32("HITPOINTS_CURRENT", token->HitPointsCurrent);
    (void)msg.getI32("HITPOINTS_MAXIMUM", token->HitPointsMaximum);
    (void)msg.getI32("MOVE", token->Move);
    (void)msg.getI32("SPELL_DC", token->SpellDC);
    token->Conditions.clear();
    const NetMsg* list = nullptr;
    // Without a condition list the token is complete with the fields read so far.
    if (msg.getMsg("CONDITIONS", list) != NETMSG_OK || !list)
        return token;
    for (uint32_t i = 0; i < list->getFieldCount(); ++i) {
        const NetMsgField& f = list->fieldAt(i);
        wxASSERT_MSG(f.getType() == 0xa0, "f.getType() == 0xa0");
        // The assertion above only reports a field of another type; this test is what skips it,
        // and it also guards the dereference below.
        if (f.getType() != NETMSG_MSG || !f.msgValue())
            continue;
        const NetMsg& row = *f.msgValue();
        if (row.getString("CONDITION_ID", text) != NETMSG_OK)
            continue;
        TokenCondition condition;
        condition.ConditionId = TTID(text);
        (void)row.getBool("ON_TOP_FLAG", condition.OnTop);
        (void)row.getBool("GM_ONLY_FLAG", condition.GmOnly);
        (void)row.getBool("STACK_LEFT_FLAG", condition.StackLeft);
        (void)row.getBool("TIMED_FLAG", condition.Timed);
        // The timers start from -1 here, not from the 0 of the struct and the XML reader, so code
        // using them has to expect negative values.
        condition.TimerMax = -1;
        condition.TimerCurrent = -1;
        (void)row.getI32("TIMER_MAX", condition.TimerMax);
        (void)row.getI32("TIMER_CURRENT", condition.TimerCurrent);
        token->insertCondition(condition);
    }
    return token;
}
