// SheetActions: attacks, damage, spells and sheet rolls into the chat.
#include "DurodIve/session/SheetActions.h"

#include <cmath>
#include <set>
#include <utility>

#include <wx/debug.h>
#include <wx/log.h>

#include "DurodIve/rules/CharParser.h"
#include "DurodIve/session/ChatCommands.h"
#include "DurodIve/session/ChatLog.h"
#include "DurodIve/session/ChatRow.h"
#include "DurodIve/session/DataDictionary.h"
#include "DurodIve/session/GameIdentity.h"
#include "DurodIve/session/GameMembers.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

// WriteBack passes this as the default to both the evaluator and the dictionary read, so a real
// value of -10000 reads the same as a missing one.
constexpr double kAbsentValue = -10000;

// The numbers matter: Perform casts the mode to int and hands it to IsCriticalHit, so they cannot
// be renumbered freely.
enum class RollMode
{
    Single = 0,
    Better = 1,
    Worse = -1,
};

// The roll kinds are in neither this group nor IsDamageKind's. Perform therefore keeps their own
// formula and leaves their description empty, which later selects the message shape.
bool IsAttackKind(SheetActionKind kind)
{
    return kind == SheetActionKind::Attack || kind == SheetActionKind::AttackAdvantage ||
           kind == SheetActionKind::AttackDisadvantage;
}

bool IsDamageKind(SheetActionKind kind)
{
    return kind == SheetActionKind::Damage || kind == SheetActionKind::CriticalDamage;
}

// Damage and critical damage fall to the default and are rolled once, whatever advantage the
// attack had.
RollMode ModeOf(SheetActionKind kind)
{
    switch (kind) {
        case SheetActionKind::AttackAdvantage:
        case SheetActionKind::RollAdvantage:
            return RollMode::Better;
        case SheetActionKind::AttackDisadvantage:
        case SheetActionKind::RollDisadvantage:
            return RollMode::Worse;
        default:
            return RollMode::Single;
    }
}

// The three roll kinds share the plain chat content, so a sheet roll with advantage carries no
// attack icon.
int32_t ContentOf(SheetActionKind kind)
{
    switch (kind) {
        case SheetActionKind::Attack:
            return CHAT_CONTENT_ATTACK;
        case SheetActionKind::AttackAdvantage:
            return CHAT_CONTENT_ATTACK_ADVANTAGE;
        case SheetActionKind::AttackDisadvantage:
            return CHAT_CONTENT_ATTACK_DISADVANTAGE;
        case SheetActionKind::Damage:
            return CHAT_CONTENT_DAMAGE_ICON;
        case SheetActionKind::CriticalDamage:
            return CHAT_CONTENT_DAMAGE_ICON_2;
        default:
            return CHAT_CONTENT_CHAT;
    }
}

// Rounds toward zero, so 7.9 gives 7 and -2.5 gives -2. The value must fit an int, as the cast is
// undefined beyond that range.
int Truncated(double value)
{
    return static_cast<int>(std::trunc(value));
}

// What one evaluation of the formula left.
struct Evaluation
{
    // The value Parse returned; the better or worse evaluation is chosen by this, not by the
    // attack or damage below.
    double total = 0;
    // The formula's _attack variable, 0 when it assigned none, as in a damage roll; damage is read
    // from _damage in the same way.
    double attack = 0;
    double damage = 0;
    std::vector<DieRoll> rolls;  // the dice this evaluation rolled
};

// Reduces each die to the pair of sides and value that ttAttackListItem::AttackDice takes, in
// rolling order.
std::vector<std::pair<int32_t, int32_t>> SidesAndValues(const std::vector<DieRoll>& rolls)
{
    std::vector<std::pair<int32_t, int32_t>> dice;
    for (const DieRoll& die : rolls)
        dice.emplace_back(die.sides, die.value);
    return dice;
}

}  // namespace

SheetActions::SheetActions(ChatLog& chat, GameMembers& members, DataDictionary& dataDict,
                           const GameIdentity& identity, MembersView& rows, SheetActionsView& view)
    : m_chat(chat),
      m_members(members),
      m_dataDict(dataDict),
      m_identity(identity),
      m_rows(rows),
      m_view(view)
{
}

// The name is escaped on both paths because it goes into chat markup. It becomes a link only when
// the ruleset has the entry; otherwise the plain name remains.
wxString SheetActions::SpellText(const TTID& spellId, const wxString& name)
{
    const wxString shown = EscapeChatText(name);
    if (!spellId.IsEmpty() && m_view.KnowsRuleSetEntry(spellId))
        return wxString::Format("<a href=\"spell:%s\">%s</a>", ttFromUtf8(spellId.str()), shown);
    return shown;
}

// Gives an empty text for a token that is not found or is on a page other than the one in front,
// so no link to it is written.
wxString SheetActions::TargetText(const TTID& tokenId)
{
    const std::optional<ActionToken> token = m_view.FindActionToken(tokenId);
    if (!token || !token->onCurrentPage)
        return wxString();
    return wxString::Format("<a href=\"token:%s\">%s</a>", ttFromUtf8(tokenId.str()),
                            EscapeChatText(token->label));
}

// Sorts the attack into one of two outcomes: an action built here and left for the caller to pass
// to Perform, or a casting line sent straight away. The damage or attack dice are not rolled here.
std::optional<SheetAction> SheetActions::QueueAttack(const ttAttackListItem& attack,
                                                     const TTID& playerId, bool damageOnly,
                                                     const std::optional<ActionToken>& target,
                                                     const std::optional<ActionToken>& source)
{
    // A source token's owner takes the place of playerId, so the advantage setting and the
    // evaluator belong to the token and not to the sheet that was open.
    const TTID acting = source ? source->owner : playerId;
    // A level of 0 or more may link to a ruleset entry; a negative level marks an attack whose
    // name stays plain text.
    const wxString spell =
        attack.Level >= 0 ? SpellText(attack.SourceId, attack.Name) : EscapeChatText(attack.Name);
    const wxString targetText =
        target ? wxString::Format("<a href=\"token:%s\">%s</a>", ttFromUtf8(target->id.str()),
                                  EscapeChatText(target->label))
               : wxString();

    // One of the three is enough. Level 1 with neither bonus nor damage is only cast, while level
    // -1 with both empty still becomes an action, rolled later as a bare d20.
    if (!attack.AttackBonus.empty() || !attack.Damage.empty() || attack.Level < 0) {
        SheetAction action;
        // An attack that needs no roll to hit goes directly to its damage, and the advantage
        // setting is not consulted.
        if (damageOnly || attack.NoRollToHit != 0) {
            action.kind = SheetActionKind::Damage;
        } else {
            // Only -1 and 1 have a meaning; a missing setting reads as 0 and, like other numbers,
            // gives a plain attack.
            const int32_t advantage = m_dataDict.GetInt(acting, "advantage", 0);
            action.kind = advantage == -1  ? SheetActionKind::AttackDisadvantage
                          : advantage == 1 ? SheetActionKind::AttackAdvantage
                                           : SheetActionKind::Attack;
        }
        const TTID targetId = target ? target->id : TTID();
        TT_LOG(wxLOG_Info, 0xFE061014, "Attack! (%s), Source (%s), Target (%s)  Attack %s",
               attack.Name, ttFromUtf8(acting.ToText()), ttFromUtf8(targetId.ToText()),
               attack.AttackBonus);
        // With a source token Perform looks the owner up again from the token; playerId then
        // serves its log line and the check that someone acts. fromChatRow stays false, so the
        // record is used as given here.
        action.playerId = acting;
        action.sourceToken = source ? source->id : TTID();
        action.destToken = targetId;
        action.attack = attack;
        return action;
    }

    // The name comes from the token's label, then from the players panel, and is "Unknown" when
    // neither has one.
    wxString caster = source ? source->label : wxString();
    if (caster.empty()) {
        const std::optional<PlayerEntry> row = m_rows.FindPlayerRow(acting);
        caster = row ? row->characterName : wxString("Unknown");
    }
    wxString line = wxString::Format("%s has cast <b>%s</b>", EscapeChatText(caster), spell);
    if (target)
        line += wxString::Format("  on  %s", targetText);
    // The casting goes out with the local player's id and both token ids, whereas CastSpell passes
    // the sheet's player and empty token ids.
    m_chat.SendText(line, m_identity.player, {}, source ? source->id : TTID(),
                    target ? target->id : TTID());
    return std::nullopt;
}

// Only announces the casting: no action is made, no dice are rolled and no target is named.
void SheetActions::CastSpell(const TTID& playerId, const TTID& spellId, const wxString& name)
{
    const std::optional<PlayerEntry> row = m_rows.FindPlayerRow(playerId);
    if (!row)
        return;
    const wxString spell = spellId.IsEmpty() ? EscapeChatText(name) : SpellText(spellId, name);
    m_chat.SendText(
        wxString::Format("%s has cast <b>%s</b>", EscapeChatText(row->characterName), spell),
        playerId, {}, TTID(), TTID());
}

// Reads the stored attack texts of the player first and then of the token, and returns the first
// whose id matches, so the player's copy wins when both hold one.
std::optional<ttAttackListItem> SheetActions::LocalAttack(const TTID& attackId,
                                                          const TTID& actingPlayer,
                                                          const TTID& sourceToken) const
{
    // Without this check, a record without an id would match the first stored attack that has none
    // either.
    if (attackId.IsEmpty())
        return std::nullopt;
    // Either id may be empty, for example when no token acts; an empty one has no list to search.
    for (const TTID& owner : {actingPlayer, sourceToken}) {
        if (owner.IsEmpty())
            continue;
        for (const auto& [index, text] : m_dataDict.GetArray(owner, "#attack_item", false)) {
            const ttAttackListItem local = ttAttackListItem::FromText(text);
            if (local.AttackId == attackId)
                return local;
        }
    }
    return std::nullopt;
}

// Works in a fixed order: settle who acts, check control, choose the attack record and the
// evaluator, build the formula, evaluate, write the variables back and post. Each early return
// comes before the last two steps, so a refused or failed action changes no dictionary value and
// sends no row.
void SheetActions::Perform(const SheetAction& action, const RefereeRollVisibility& visibility)
{
    wxString formula = action.action;
    wxString actor = "Unknown";
    wxString description;

    // Stays empty when the source token is not found. The actor is then "Unknown" and control is
    // checked for the local player.
    TTID acting;
    // A source token takes precedence: playerId is not used to find the actor when both are given.
    if (!action.sourceToken.IsEmpty()) {
        if (const std::optional<ActionToken> token = m_view.FindActionToken(action.sourceToken)) {
            acting = token->owner;
            actor = token->label;
        }
    } else {
        acting = action.playerId;
        if (const std::optional<PlayerEntry> row = m_rows.FindPlayerRow(acting))
            actor = row->characterName;
    }
    // This assertion only reports the mistake; the function goes on with an empty acting id.
    if (action.playerId.IsEmpty() && action.sourceToken.IsEmpty())
        wxFAIL_MSG("Either PlayerId or SourceTokenId must be valid!");

    // The local player rolls only for whom they may control; an empty acting
    // player rolls with the own evaluator.
    if (!m_view.CanControl(acting.IsEmpty() ? m_identity.player : acting)) {
        TT_LOG(wxLOG_Info, 0xFE061014, "Action refused: %s is not yours to roll for",
               ttFromUtf8(acting.ToText()));
        return;
    }

    // A record that came with a chat row is rolled from the own copy of that
    // attack; without one, in a scratch evaluator that keeps nothing.
    ttAttackListItem attack = action.attack;
    // False selects the scratch evaluator and skips WriteBack. Actions not marked fromChatRow keep
    // it true, and so does a chat row's record once LocalAttack finds its copy.
    bool writeBack = true;
    if (action.fromChatRow) {
        if (std::optional<ttAttackListItem> local =
                LocalAttack(attack.AttackId, acting, action.sourceToken))
            attack = *local;
        else
            writeBack = false;
    }

    const wxString target = action.destToken.IsEmpty() ? wxString() : TargetText(action.destToken);
    const wxString name = EscapeChatText(attack.Name);
    // Attack and damage kinds replace the action's own formula with one built from the record; a
    // roll keeps action.action.
    if (IsAttackKind(action.kind)) {
        // A bonus of 4 gives "_attack=4+d20;" and an empty one gives "_attack=d20;", which avoids
        // a leading plus sign.
        formula = attack.AttackBonus.empty()
                      ? wxString("_attack=d20;")
                      : wxString::Format("_attack=%s+d20;", attack.AttackBonus);
        // The name was escaped above because the description is placed unescaped into the message.
        description = name + " attack";
        if (!action.destToken.IsEmpty() && action.destToken != action.sourceToken)
            description += " on " + target;
    } else if (IsDamageKind(action.kind)) {
        const bool critical = action.kind == SheetActionKind::CriticalDamage;
        // Damage of 1d8+2 gives "_damage=1d8+2;". Only the critical kind reads CriticalDamage.
        formula = wxString::Format("_damage=%s;", critical ? attack.CriticalDamage : attack.Damage);
        description = name + " " + EscapeChatText(attack.DamageType.Lower()) +
                      (critical ? " critical damage" : " damage");
        if (!action.destToken.IsEmpty())
            description += " to " + target;
    }
    const RollMode mode = ModeOf(action.kind);
    const int32_t content = ContentOf(action.kind);

    CharParser* own = m_members.GetCharParser(acting);
    // Without an evaluator for the acting character nothing is rolled, even when the scratch one
    // would have done the work.
    if (!own)
        return;
    CharParser scratch(acting);
    CharParser& parser = writeBack ? *own : scratch;

    // The character's evaluator outlives this call. A leftover _attack would otherwise be read
    // below as the result of this action, for example in a damage roll that assigns only _damage.
    parser.RemoveVariable("_attack");
    parser.RemoveVariable("_damage");
    parser.GetState().textOutput.clear();
    parser.GetState().tooltip.clear();
    // Starts the dice list empty, so the slices taken per evaluation hold this action's dice
    // alone.
    parser.ClearRolls();

    if (!action.playerId.IsEmpty())
        TT_LOG(wxLOG_Info, 0xFE061014, "Action Initiated! Player (%s), Action (%s)",
               ttFromUtf8(action.playerId.ToText()), action.action);
    else
        TT_LOG(wxLOG_Info, 0xFE061014,
               "Action Initiated! Source Token (%s), Dest Token (%s), Action (%s)",
               ttFromUtf8(action.sourceToken.ToText()), ttFromUtf8(action.destToken.ToText()),
               action.action);

    std::vector<Evaluation> evaluations;
    const int count = mode == RollMode::Single ? 1 : 2;
    for (int n = 0; n < count; ++n) {
        // The evaluator appends dice over both evaluations, so the length before parsing marks
        // where this one's begin. For two rolls of a single d20, before is 0 and then 1.
        const size_t before = parser.GetState().rolls.size();
        Evaluation e;
        e.total = static_cast<float>(parser.Parse(formula));
        // An error in either evaluation ends the whole action. The message is escaped, as it
        // quotes the formula, and is added locally and not sent.
        if (!parser.GetState().error.empty()) {
            const wxString error = wxString::Format(
                "Parse Error! %s in %s at %d", ttFromUtf8(parser.GetState().error), formula, 0);
            TT_LOG(wxLOG_Error, 0xFE0C1018, "%s", error);
            AddLocal(EscapeChatText(error));
            // The output gathered before the error is dropped so that it does not linger in the
            // evaluator.
            parser.GetState().textOutput.clear();
            parser.GetState().tooltip.clear();
            return;
        }
        // Read before the next pass, which assigns the same variable again.
        e.attack = parser.GetVariable("_attack", 0);
        e.damage = parser.GetVariable("_damage", 0);
        e.rolls.assign(parser.GetState().rolls.begin() + long(before),
                       parser.GetState().rolls.end());
        evaluations.push_back(std::move(e));
    }
    // A tie keeps the first evaluation. With totals of 9 and 15, Better keeps index 1 and Worse
    // stays at 0. In Single mode the second element does not exist, so the mode must be tested
    // before it is read.
    size_t kept = 0;
    if (mode == RollMode::Better && evaluations[1].total > evaluations[0].total)
        kept = 1;
    if (mode == RollMode::Worse && evaluations[1].total < evaluations[0].total)
        kept = 1;
    const Evaluation& result = evaluations[kept];

    // The critical test looks at the attack's own d20 of each evaluation.
    std::vector<int32_t> attackDice;
    for (const Evaluation& e : evaluations)
        for (int32_t die : ttAttackListItem::AttackDice(SidesAndValues(e.rolls), 1))
            attackDice.push_back(die);
    // Gets the dice of both evaluations together with the mode, not just those of the kept one.
    const bool critical = attack.IsCriticalHit(attackDice, static_cast<int>(mode));

    // This marked-up total reaches the chat only with a description, that is for attack and damage
    // kinds.
    const wxString resultText =
        critical ? wxString::Format("<b><font color=\"red\">%d [Critical Hit]</font></b>",
                                    Truncated(result.total))
                 : wxString::Format("<b>%d</b>", Truncated(result.total));
    const wxString actorName = EscapeChatText(actor);
    // There are three shapes. Attack totals of 9 and 15 with advantage read "rolled (9, 15) 15 for
    // Claw attack (with advantage)"; a single roll shows just its total; a sheet roll has no
    // description and shows the text its formula put out.
    wxString message;
    if (!description.empty() && mode != RollMode::Single)
        message = wxString::Format("%s rolled (%d, %d) %s for %s <i>(with %s)</i>", actorName,
                                   Truncated(evaluations[0].total), Truncated(evaluations[1].total),
                                   resultText, description,
                                   mode == RollMode::Better ? "advantage" : "disadvantage");
    else if (!description.empty())
        message = wxString::Format("%s rolled %s for %s", actorName, resultText, description);
    else
        message = ttFromUtf8(parser.GetState().textOutput);

    if (writeBack) {
        const std::set<std::string>& assigned = parser.GetState().assignedNames;
        std::vector<wxString> names;
        for (const std::string& n : assigned)
            names.push_back(ttFromUtf8(n));
        WriteBack(names, parser);
    }

    // A formula that assigns variables but puts out no text sends no row, yet its variables have
    // been written back by now.
    if (!message.empty()) {
        ChatSend row;
        row.message = message;
        row.content = content;
        row.tooltip = ttFromUtf8(parser.GetState().tooltip);
        // Only a record with an id is attached, as LocalAttack can find a copy by that id alone.
        if (!attack.AttackId.IsEmpty())
            row.extra = attack.ToText();
        // The dice of the discarded evaluation are sent too, while damage and attack below come
        // from the kept one.
        for (const Evaluation& e : evaluations)
            row.rolls.insert(row.rolls.end(), e.rolls.begin(), e.rolls.end());
        row.sourceToken = action.sourceToken;
        row.destToken = action.destToken;
        row.damage = Truncated(result.damage);
        row.attack = Truncated(result.attack);
        row.playerId = acting;
        // This default remains for the referee's sheet rolls, which have no visibility setting and
        // so reach the referee alone.
        int shown = REFEREE_DICE_HIDDEN;
        wxString teaser;
        // The settings apply to the referee only; a player's rows are always shown.
        if (!m_identity.IsReferee()) {
            shown = REFEREE_DICE_SHOWN;
        } else if (IsAttackKind(action.kind)) {
            shown = visibility.attack;
            teaser = actorName + " has rolled to attack!";
        } else if (IsDamageKind(action.kind)) {
            shown = visibility.damage;
            teaser = actorName + " has rolled damage!";
        }
        Post(row, shown, teaser);
    }
    // Leaves the character's lasting evaluator without this action's text.
    parser.GetState().textOutput.clear();
    parser.GetState().tooltip.clear();
}

// Compares each assigned variable with the dictionary and stores those that are new or changed,
// under the id of the evaluator's owner.
void SheetActions::WriteBack(const std::vector<wxString>& assigned, CharParser& parser)
{
    const TTID& owner = parser.GetOwnerId();
    for (const wxString& name : assigned) {
        // Names with a leading underscore are working variables, such as _attack and _damage, and
        // do not reach the dictionary.
        if (name.StartsWith("_"))
            continue;
        const std::string key = ttToUtf8(name);
        const double value = parser.GetVariable(key, kAbsentValue);
        wxString stored;
        int32_t kind = DataDictionary::kTreatAsReal;
        // Called for the kind and for whether the name exists; the stored text is not used.
        const bool known = m_dataDict.GetValue(owner, name, stored, kind);
        // An unchanged value is skipped, so assigning a variable its current number causes no
        // update. Otherwise 12.7 goes into an integer variable as 12 and into a real one as 12.7.
        if (known && m_dataDict.GetFloat(owner, name, kAbsentValue) == value)
            continue;
        // The variable keeps the kind it has; a new one is a real.
        if (known && kind == DataDictionary::kTreatAsInteger)
            m_dataDict.SetInt(owner, name, Truncated(value), m_identity.player);
        else
            m_dataDict.SetFloat(owner, name, value, m_identity.player);
        TT_LOG(wxLOG_Info, 0xFE061014, "Variable updated by CharSheetAction  %s=%d", name,
               Truncated(value));
    }
}

// Sends the row to everyone only for the shown setting. Every other value addresses it to the
// local player, so an unknown setting hides the dice instead of revealing them.
void SheetActions::Post(const ChatSend& row, int visibility, const wxString& teaser)
{
    if (visibility == REFEREE_DICE_SHOWN) {
        ChatSend everyone = row;
        everyone.sender = m_identity.player;
        m_chat.Send(everyone);
        return;
    }
    // The teaser goes out first as its own line without tokens or dice. A plain roll has an empty
    // teaser and sends none.
    if (visibility == REFEREE_DICE_RESULT_HIDDEN && !teaser.empty())
        m_chat.SendText(teaser, m_identity.player, {}, TTID(), TTID());
    ChatSend hidden = row;
    hidden.addressee = m_identity.player;
    m_chat.Send(hidden);
}

// The view is told only when the chat log accepted the line.
void SheetActions::AddLocal(const wxString& message)
{
    if (m_chat.AddLocal(message))
        m_view.LocalLineKept();
}
