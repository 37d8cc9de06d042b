// The sheet action event and its shared event types.
#include "DurodIve/charsheet/CharSheetActionEvent.h"

#include "DurodIve/rules/CharParser.h"
#include "TtGameLib/ttEvents.h"

// Each event type is tied here to its own ttSharedEvent member. The pairing is what tells a plain
// roll from one with advantage or disadvantage, since all eight carry the same class and no field
// repeats the choice.
TT_DEFINE_SHARED_EVENT(EVT_CHARSHEET_ATTACK, CharSheetActionEvent, ttSharedEvent::AttackRoll);
TT_DEFINE_SHARED_EVENT(EVT_CHARSHEET_ATTACK_ADVANTAGE, CharSheetActionEvent,
                       ttSharedEvent::AttackRollAdvantage);
TT_DEFINE_SHARED_EVENT(EVT_CHARSHEET_ATTACK_DISADVANTAGE, CharSheetActionEvent,
                       ttSharedEvent::AttackRollDisadvantage);
TT_DEFINE_SHARED_EVENT(EVT_CHARSHEET_DAMAGE, CharSheetActionEvent, ttSharedEvent::DamageRoll);
TT_DEFINE_SHARED_EVENT(EVT_CHARSHEET_CRITICAL_DAMAGE, CharSheetActionEvent,
                       ttSharedEvent::CriticalDamageRoll);
TT_DEFINE_SHARED_EVENT(EVT_CHARSHEET_ACTION, CharSheetActionEvent, ttSharedEvent::SheetAction);
TT_DEFINE_SHARED_EVENT(EVT_CHARSHEET_ACTION_ADVANTAGE, CharSheetActionEvent,
                       ttSharedEvent::SheetActionAdvantage);
TT_DEFINE_SHARED_EVENT(EVT_CHARSHEET_ACTION_DISADVANTAGE, CharSheetActionEvent,
                       ttSharedEvent::SheetActionDisadvantage);

// Attack is copied, so the raiser may change or drop its record once the event exists. FromChatRow
// stays false here; a raiser that passes on a record from a chat row has to set it itself.
CharSheetActionEvent::CharSheetActionEvent(const ttAttackListItem& attack,
                                           const TTID& sourceTokenId, const TTID& destTokenId,
                                           wxEventType type)
    : wxCommandEvent(type, 0),
      SourceTokenId(sourceTokenId),
      DestTokenId(destTokenId),
      Attack(attack)
{
}

bool CharSheetActionEvent::HasExpressionAttack() const
{
    // One failing text rejects the whole record, even for a handler that would roll only one of
    // the other two.
    return IsFormulaExpression(Attack.AttackBonus) && IsFormulaExpression(Attack.Damage) &&
           IsFormulaExpression(Attack.CriticalDamage);
}
