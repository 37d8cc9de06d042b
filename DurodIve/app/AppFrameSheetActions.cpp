// AppFrame: the actions of character sheets, attacks and spells, which the
// game session's sheet actions roll and post; the frame hands them the
// tokens of its open pages, the ruleset's entries and the dice visibility
// settings.
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/charsheet/CharSheetActionEvent.h"
#include "TtGameLib/ttText.h"

namespace {

struct KindOfEvent
{
    wxEventType type;
    SheetActionKind kind;
};

// The action kind of each event type, both ways.
const std::vector<KindOfEvent>& KindsOfEvents()
{
    static const std::vector<KindOfEvent> kinds = {
        {EVT_CHARSHEET_ATTACK, SheetActionKind::Attack},
        {EVT_CHARSHEET_ATTACK_ADVANTAGE, SheetActionKind::AttackAdvantage},
        {EVT_CHARSHEET_ATTACK_DISADVANTAGE, SheetActionKind::AttackDisadvantage},
        {EVT_CHARSHEET_DAMAGE, SheetActionKind::Damage},
        {EVT_CHARSHEET_CRITICAL_DAMAGE, SheetActionKind::CriticalDamage},
        {EVT_CHARSHEET_ACTION, SheetActionKind::Roll},
        {EVT_CHARSHEET_ACTION_ADVANTAGE, SheetActionKind::RollAdvantage},
        {EVT_CHARSHEET_ACTION_DISADVANTAGE, SheetActionKind::RollDisadvantage},
    };
    return kinds;
}

}  // namespace

void AppFrame::OnCharSheetAction(wxEvent& event)
{
    const auto* raised = dynamic_cast<const CharSheetActionEvent*>(&event);
    if (!raised)
        return;
    SheetAction action;
    bool known = false;
    for (const KindOfEvent& k : KindsOfEvents())
        if (k.type == event.GetEventType()) {
            action.kind = k.kind;
            known = true;
        }
    if (!known)
        return;
    action.action = raised->Action;
    action.playerId = raised->PlayerId;
    action.sourceToken = raised->SourceTokenId;
    action.destToken = raised->DestTokenId;
    action.attack = raised->Attack;
    action.fromChatRow = raised->FromChatRow;
    RefereeRollVisibility visibility;
    visibility.attack = m_config.Options().gmAttackDiceVisibility;
    visibility.damage = m_config.Options().gmDamageDiceVisibility;
    m_sheetActions.Perform(action, visibility);
}

void AppFrame::QueueAttackAction(const ttAttackListItem& attack, const TTID& playerId,
                                 bool damageOnly)
{
    // The target is the token under the pointer on the page in front.
    std::optional<ActionToken> target;
    if (!m_hoverObjectId.IsEmpty()) {
        target = FindActionToken(m_hoverObjectId);
        if (target && !target->onCurrentPage)
            target.reset();
    }
    ttObject* turn = nullptr;
    GetTurnObjects(nullptr, &turn);
    std::optional<ActionToken> source;
    if (turn)
        source = FindActionToken(turn->Id);
    const std::optional<SheetAction> action =
        m_sheetActions.QueueAttack(attack, playerId, damageOnly, target, source);
    if (!action)
        return;
    wxEventType type = EVT_CHARSHEET_ATTACK;
    for (const KindOfEvent& k : KindsOfEvents())
        if (k.kind == action->kind)
            type = k.type;
    auto* event =
        new CharSheetActionEvent(action->attack, action->sourceToken, action->destToken, type);
    event->PlayerId = action->playerId;
    GetEventHandler()->QueueEvent(event);  // performed in a later turn of the event loop
}

void AppFrame::CastSpell(const TTID& playerId, const TTID& spellId, const wxString& name)
{
    m_sheetActions.CastSpell(playerId, spellId, name);
}

std::optional<ActionToken> AppFrame::FindActionToken(const TTID& tokenId)
{
    ChatTokenInfo info;
    if (tokenId.IsEmpty() || !FindChatToken(tokenId, info))
        return std::nullopt;
    ActionToken token;
    token.id = tokenId;
    token.owner = info.owner;
    token.label = ttFromUtf8(info.label);
    token.onCurrentPage = info.onCurrentDurodIve;
    return token;
}

bool AppFrame::KnowsRuleSetEntry(const TTID& entryId)
{
    return GetRuleSet().FindEntry(entryId) != nullptr;
}
