// SheetActions: attacks, damage, spells and the rolls of character sheets,
// turned into chat rows. An action is evaluated with the acting character's
// evaluator (twice, keeping the better or the worse total, with advantage or
// disadvantage), judged for a critical hit on the d20 of each evaluation, and
// posted with its dice, totals, tokens and attack record; the variables the
// formula assigned go back to the data dictionary with their own kind. The
// local player acts only for whom they may control, and an attack record that
// came with another client's chat row is rolled from the local copy of that
// attack (by its id) or, without one, in a scratch evaluator that writes
// nothing back. GUI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <wx/string.h>

#include "TtGameLib/TTID.h"
#include "TtGameLib/ttAttackListItem.h"

class CharParser;
class ChatLog;
class DataDictionary;
class GameMembers;
class MembersView;
struct ChatSend;
struct GameIdentity;

enum class SheetActionKind
{
    Attack,
    AttackAdvantage,
    AttackDisadvantage,
    Damage,
    CriticalDamage,
    Roll,
    RollAdvantage,
    RollDisadvantage,
};

// One action as the frame received it.
struct SheetAction
{
    SheetActionKind kind = SheetActionKind::Roll;
    wxString action;  // the formula of a roll
    TTID playerId;    // whose evaluator rolls when no token acts
    TTID sourceToken;
    TTID destToken;
    ttAttackListItem attack;
    // The record came with a chat row, written by whichever client sent it.
    bool fromChatRow = false;
};

// A token on an open durodive page, as an action reads it.
struct ActionToken
{
    TTID id;
    TTID owner;
    wxString label;
    bool onCurrentPage = false;  // on the durodive page in front
};

// What the actions need of the frame's windows and rules.
class SheetActionsView
{
  public:
    virtual ~SheetActionsView() = default;
    // The token of that id on the first open durodive page holding it.
    virtual std::optional<ActionToken> FindActionToken(const TTID& tokenId) = 0;
    // Whether the local player may act for what owner owns.
    virtual bool CanControl(const TTID& owner) const = 0;
    // Whether the ruleset has an entry of that id.
    virtual bool KnowsRuleSetEntry(const TTID& entryId) = 0;
    // The chat log kept a line for the own player alone.
    virtual void LocalLineKept() = 0;
};

// How the referee's attack and damage rows reach the chat: the settings
// "gm-attack-dice-visibility" and "gm-damage-dice-visibility" (0 only the
// referee, 1 everyone, 2 everyone is told a roll was made; others as 0).
struct RefereeRollVisibility
{
    int attack = 1;
    int damage = 1;
};

class SheetActions
{
  public:
    // None owned; all outlive this. rows: the players panel's rows (the
    // character names).
    SheetActions(ChatLog& chat, GameMembers& members, DataDictionary& dataDict,
                 const GameIdentity& identity, MembersView& rows, SheetActionsView& view);

    // An attack of a sheet or of a token's menu: the action to post for it
    // (the frame performs it in a later turn of the event loop), or none when
    // it was a spell without attack or damage, whose casting went to the chat
    // at once. target: the hovered token; source: the token whose turn it is.
    std::optional<SheetAction> QueueAttack(const ttAttackListItem& attack, const TTID& playerId,
                                           bool damageOnly,
                                           const std::optional<ActionToken>& target,
                                           const std::optional<ActionToken>& source);
    // The casting of a spell from a sheet's spell list; nothing when the
    // player has no players-panel row.
    void CastSpell(const TTID& playerId, const TTID& spellId, const wxString& name);
    // Performs the action; see the file comment.
    void Perform(const SheetAction& action, const RefereeRollVisibility& visibility);

  private:
    wxString SpellText(const TTID& spellId, const wxString& name);
    wxString TargetText(const TTID& tokenId);
    // The acting character's own record of that attack (the data
    // dictionary's "#attack_item" of the player or of the token).
    std::optional<ttAttackListItem> LocalAttack(const TTID& attackId, const TTID& actingPlayer,
                                                const TTID& sourceToken) const;
    void WriteBack(const std::vector<wxString>& assigned, CharParser& parser);
    void Post(const ChatSend& row, int visibility, const wxString& teaser);
    void AddLocal(const wxString& message);

    ChatLog& m_chat;
    GameMembers& m_members;
    DataDictionary& m_dataDict;
    const GameIdentity& m_identity;
    MembersView& m_rows;
    SheetActionsView& m_view;
};
