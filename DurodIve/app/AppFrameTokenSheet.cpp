// AppFrame: what the token sheet dialog asks of the game: the token and its
// owner, the attacks in the data dictionary, the ruleset's conditions and
// their requests, the token's picture and the attack editor.
#include <cstdlib>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/charsheet/DlgAttackItem.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/session/GameNetwork.h"
#include "TtGameLib/NetSender.h"

namespace {

// Serves the token sheet from the game's state. A creature's attacks are text elements of one data
// dictionary array per owner: a change first finds the element by parsing each text and comparing
// attack ids, then writes or deletes at that index under the own player id. Condition requests
// pass a control check on the object named in the message before they go to a game sender.
const char kAttackArray[] = "#attack_item";

}  // namespace

const ObjectToken* AppFrame::FindSheetToken(const TTID& tokenId)
{
    const ttObject* object = FindObject(tokenId);
    // The type is checked before the cast, so an id that belongs to another kind of object gives
    // null, as an unknown id does.
    return object && object->Type == ttObject::TYPE_TOKEN ? static_cast<const ObjectToken*>(object)
                                                          : nullptr;
}

std::optional<int32_t> AppFrame::AttackElement(const TTID& owner, const TTID& attackId)
{
    // Without this an empty id would match an element whose text parses to an empty attack id.
    if (attackId.IsEmpty())
        return std::nullopt;
    for (const auto& [index, text] : DataDictGetArray(owner, kAttackArray, false))
        if (ttAttackListItem::FromText(text).AttackId == attackId)
            return int32_t(std::strtol(index.utf8_string().c_str(), nullptr, 10));
    return std::nullopt;
}

void AppFrame::AddAttack(const TTID& owner, const ttAttackListItem& attack)
{
    DataDictArrayAdd(owner, kAttackArray, attack.ToText(), GetPlayerId());
}

void AppFrame::ReplaceAttack(const TTID& owner, const ttAttackListItem& attack)
{
    // An attack whose id is empty or not in the array is added instead, so an edit is kept even
    // when its element has gone.
    if (const std::optional<int32_t> element = AttackElement(owner, attack.AttackId))
        DataDictArraySet(owner, kAttackArray, *element, attack.ToText(), GetPlayerId());
    else
        AddAttack(owner, attack);
}

void AppFrame::RemoveAttack(const TTID& owner, const ttAttackListItem& attack)
{
    if (const std::optional<int32_t> element = AttackElement(owner, attack.AttackId))
        DataDictArrayDelete(owner, kAttackArray, *element, GetPlayerId());
}

bool AppFrame::EditAttack(wxWindow* parent, ttAttackListItem& attack)
{
    return EditAttackDetails(parent, attack);
}

std::vector<const ConditionIcon*> AppFrame::GetConditionCatalogue()
{
    return m_rules.Conditions().InNameOrder();
}

bool AppFrame::MayChangeConditions(const NetMsg& message)
{
    const TTID objectId(message.getValueText("OBJECT_ID", ""));
    const ttObject* object = FindObject(objectId);
    // An object that is not found counts as not controllable, and the request is dropped without a
    // message.
    return object && CanControl(object->Owner);
}

void AppFrame::SendCondition(const NetMsg& message, bool add)
{
    if (!MayChangeConditions(message))
        return;
    // The same message serves both requests; the flag alone picks the queue. With no sender
    // nothing is sent.
    if (NetSenderEvt* sender =
            m_network.GetGameSender(add ? GAME_CONDITION_ADD : GAME_CONDITION_DELETE))
        sender->Send(message, kGameRequestTimeoutMs);
}

void AppFrame::ClearConditions(const NetMsg& message)
{
    if (!MayChangeConditions(message))
        return;
    if (NetSenderEvt* sender = m_network.GetGameSender(GAME_CONDITION_DELETE))
        sender->SendDelayed(message);
}

wxImage AppFrame::GetTokenPicture(const TTID& resourceId, const wxSize& size)
{
    wxPoint offset;
    return resourceId.IsEmpty() ? wxImage() : GetTokenImage(resourceId, 0, size, offset);
}

wxImage AppFrame::GetLoadingPicture()
{
    return m_imageImageLoading ? *m_imageImageLoading : wxImage();
}
