// CombatRounds: combat in rounds, the participants acting in the order of
// their initiative keys. The whole state lives in game-scope variables of the
// data dictionary ("initiative_phase" 0 no combat, 1 rolling, 2 rounds;
// "initiative_marker" the key whose turn it is; "round_number";
// "initiative_autosort"; "initiative_secondary"), so that every client sees
// the same combat: the commands change those variables (and tell the combat
// status service of a begin and an end), and every client derives from them
// whose turn it is, which players-panel rows are current, which tokens
// belong to the turn and whether its own turn commands are enabled.
// Begin, Previous and End are the referee's; a player's Next is the end of
// the player's own turn. GUI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <wx/colour.h>

#include "DurodIve/app/AppFrameTypes.h"
#include "TtGameLib/TTID.h"

class ChatLog;
class DataDictionary;
class GameSenders;
struct GameIdentity;

// A row of the players panel as combat reads it.
struct CombatParticipant
{
    TTID playerId;
    float key = 0;
    wxColour colour;
};

// A token object of an open durodive page and its owner.
struct CombatToken
{
    TTID tokenId;
    TTID ownerId;
};

// What combat asks of the window that shows it (the main frame).
class CombatView
{
  public:
    virtual ~CombatView() = default;
    // The players panel's rows, in panel order.
    virtual std::vector<CombatParticipant> CombatParticipants() = 0;
    // The token objects of the open durodive pages: the pages in the order
    // of their durodive ids, on each its objects in their own order.
    virtual std::vector<CombatToken> CombatTokens() = 0;
    // Sorts the players panel by key, highest first.
    virtual void SortParticipants() = 0;
    // Marks the rows whose key is the marker's as current (none with clear).
    virtual void MarkTurn(double marker, bool clear) = 0;
    // After each check: the turn commands are enabled exactly when myTurn,
    // and the durodive windows draw the token order anew.
    virtual void ShowTurn(bool myTurn) = 0;
    // The durodive of the notebook's current page when that is a game's
    // durodive page; none otherwise (the campaign page included).
    virtual std::optional<TTID> CurrentDurodIveId() = 0;
    // The durodive whose open page holds the token; none when none does.
    virtual std::optional<TTID> DurodIveOfToken(const TTID& tokenId) = 0;
    // Brings the durodive's page to the front, its window centred on the
    // token.
    virtual void ShowToken(const TTID& durodiveId, const TTID& tokenId) = 0;
    // Queues the menu command to the frame: it runs after the current
    // handler returns.
    virtual void QueueCommand(int commandId) = 0;
};

class CombatRounds
{
  public:
    static constexpr int kBeginCombat = 6014;
    static constexpr int kNextPlayer = 6015;
    static constexpr int kPreviousPlayer = 6016;
    static constexpr int kEndCombat = 6017;

    // None owned; all outlive this.
    CombatRounds(GameSenders& senders, DataDictionary& dataDict, ChatLog& chat,
                 const GameIdentity& identity, CombatView& view);
    CombatRounds(const CombatRounds&) = delete;
    CombatRounds& operator=(const CombatRounds&) = delete;

    // The referee always; a player only in phase 2 while the own row's key is
    // the marker's.
    bool IsMyTurn();
    // Begin (6014), Next (6015), Previous (6016) and End (6017). Begin,
    // Previous and End only for the referee, Next only on the user's turn;
    // anything else is logged "(ignored)". Next and Previous step the marker
    // (phase 1 becomes 2; a step past the last key wraps the round and
    // announces "Start of Round %d"); Begin and End announce and tell the
    // combat status service.
    void Command(int commandId);
    // "End My Round": logs and queues Next, which acts only on the user's turn.
    void EndMyRound();
    // Recomputes sorting, the current rows, the token order and whether the
    // turn commands are enabled. The reason goes to the log only.
    void Check(const char* reason);
    // The referee's client saw "initiative_phase" change from 1 to 2: it
    // advances once by itself, unless its own Next or Previous made that
    // change (and with it the step).
    void OnRoundsBegan();

    // The tokens of the current turn: every token whose owner's key is the
    // marker's; the first of the own player's becomes the current token.
    void BuildTokenOrder(double marker);
    void ClearTokenOrder();
    const std::vector<TokenHighlight>& TokenOrder() const { return m_order; }
    // From the current token to the next (or previous) token of the same
    // owner in the token order, circularly; its page is brought to the front
    // when it lies on another page. Without a current token in an order of
    // two or more, on a durodive page, the current token is emptied.
    void ChooseNextToken(bool forward);

    // The current turn token (also set by an Alt+click on a token); empty
    // when none.
    const TTID& CurrentToken() const { return m_currentToken; }
    void SetCurrentToken(const TTID& tokenId) { m_currentToken = tokenId; }

    // The game is left: no token order, no current token.
    void Reset();

  private:
    void Step(bool forward);
    void SendStatus(const char* field);
    std::vector<float> Keys(const std::vector<CombatParticipant>& rows) const;

    GameSenders& m_senders;
    DataDictionary& m_dataDict;
    ChatLog& m_chat;
    const GameIdentity& m_identity;
    CombatView& m_view;
    std::vector<TokenHighlight> m_order;
    TTID m_currentToken;
    // This client set phase 2 with its own step: the list's 1 to 2 change
    // that follows asks for no second step.
    bool m_steppedIntoRounds = false;
};
