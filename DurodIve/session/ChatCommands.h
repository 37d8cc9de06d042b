// ChatCommands: what a line typed into a chat field does (see ChatCommand.h
// for the grammar). A chat line goes through the chat log to the current
// recipient, or to the referee; a roll is evaluated with the roller's
// evaluator and posted with its dice, the referee's rolls as the setting
// "gm-attack-dice-visibility" has them; "\\xlist" writes a list's rows to the
// log and "\\sip" shows the voice calls' details as notices. The members
// give the evaluators and their panel rows the names; the lists are reached
// through the game's link. GUI thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <wx/string.h>

#include "DurodIve/session/GameNetwork.h"
#include "TtGameLib/TTID.h"

class ChatLog;
class GameMembers;
class GameNetworkLink;
class MembersView;
struct GameIdentity;

// What the commands need of the frame besides the session's parts.
class ChatCommandsView
{
  public:
    virtual ~ChatCommandsView() = default;
    // The chat log kept a line for the own player alone: the chat panel
    // shows it soon.
    virtual void LocalLineKept() = 0;
    // The voice library's details of a call, one notice each; none when it
    // cannot tell them.
    virtual std::optional<std::vector<wxString>> CallDetails(int32_t callId) = 0;
};

// How the referee's rolls reach the chat ("gm-attack-dice-visibility").
enum RefereeDiceVisibility : int
{
    REFEREE_DICE_HIDDEN = 0,        // only the referee sees the roll
    REFEREE_DICE_SHOWN = 1,         // everyone sees it (also any unknown value)
    REFEREE_DICE_RESULT_HIDDEN = 2  // everyone sees that a roll was made
};

class ChatCommands
{
  public:
    // None owned; all outlive this. rows: the players panel's rows (the
    // names of the roller and of the callers).
    ChatCommands(ChatLog& chat, GameMembers& members, const GameIdentity& identity,
                 MembersView& rows, GameNetworkLink& network, ChatCommandsView& view);

    // Interprets one typed line; refereeDice: the setting's value.
    void Run(const wxString& typed, int refereeDice);
    // Evaluates the expression with the player's evaluator (an empty id is
    // the own player) and posts "<name> has rolled <b>n</b> (<text form>)"
    // with its dice. False without an evaluator or when the expression failed
    // (its error becomes a local line). Without an own players-panel row the
    // roll is shown only locally.
    bool Roll(const wxString& expression, const TTID& playerId, int refereeDice);
    // Empties the own evaluator's list of dice rolled.
    void ClearRolls();
    // One die of sides sides from the plain generator; 0, with a local line,
    // for fewer than one side.
    int Roll1d(int sides);

  private:
    void AddLocal(const wxString& message);
    void AddNotice(const wxString& message);
    void DumpList(GameList list);
    void ShowCallDetails();

    ChatLog& m_chat;
    GameMembers& m_members;
    const GameIdentity& m_identity;
    MembersView& m_rows;
    GameNetworkLink& m_network;
    ChatCommandsView& m_view;
};
