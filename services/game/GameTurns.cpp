// The player's own combat turn: the game's combat values are the referee's,
// except the single step of the marker past the player whose turn it is (and,
// when that step wraps the round, the round's number and its announcement).
#include <cstdio>
#include <string>
#include <vector>

#include "TtGameLib/TTID.h"
#include "TtGameLib/ttInitiative.h"
#include "TtGameLib/ttScan.h"
#include "services/game/GameHost.h"
#include "services/lobby/LobbyRequest.h"

// Works out from a game's stored values whose combat turn it is, and lets that player make only
// the next step of the marker. DataValue reads one value, from the row whose key is the owner's id
// followed directly by the variable's name. CurrentTurn collects these into a Turn, IsTurnOf
// compares a player's key with its marker, and MayEndTurn and MayAnnounceRound test a request
// against the step that ttStepInitiative computes.
std::optional<std::string> GameHost::DataValue(const std::string& owner,
                                               const std::string& variable)
{
    bool found = false;
    const NetMsg row = RowOf(GameTable::Data, owner + variable, found);
    if (!found)
        return std::nullopt;
    return row.getValueText("VALUE", "");
}

GameHost::Turn GameHost::CurrentTurn()
{
    const std::string game = TTID_GAME.str();
    Turn turn;
    // Without stored values the phase is 0, the marker 0 and the round 1; as IsTurnOf wants phase
    // 2, it is then nobody's turn.
    turn.phase = ttScanInt(DataValue(game, "initiative_phase").value_or("0").c_str());
    turn.marker = ttScanDouble(DataValue(game, "initiative_marker").value_or("0").c_str());
    turn.round = ttScanInt(DataValue(game, "round_number").value_or("1").c_str());
    const std::string secondary = DataValue(game, "initiative_secondary").value_or("");
    std::vector<std::string> members;
    {
        // Only the keys are copied under the list's lock, which is released before the DataValue
        // calls below.
        NetListSend& list = *ListOf(GameTable::Members).sender;
        std::lock_guard<NetList> held(list);
        for (const auto& [key, row] : list)
            members.push_back(key);
    }
    // As each client's players panel keys its rows.
    for (const std::string& member : members) {
        // Stays unset unless the game names a secondary variable; then each member's own value of
        // it is used, 0 when missing.
        std::optional<int32_t> tieBreak;
        if (!secondary.empty())
            tieBreak = ttScanInt(DataValue(member, secondary).value_or("0").c_str());
        const float key =
            ttInitiativeKey(DataValue(member, "initiative").value_or("0").c_str(), tieBreak);
        turn.keys.push_back(key);
        turn.keyOf[member] = key;
    }
    return turn;
}

bool GameHost::IsTurnOf(const Turn& turn, const std::string& playerId)
{
    const auto key = turn.keyOf.find(playerId);
    // Members whose keys count as the same all have the turn together; a player who is not in the
    // members list never has it.
    return turn.phase == 2 && key != turn.keyOf.end() && ttSameInitiative(key->second, turn.marker);
}

bool GameHost::MayEndTurn(LobbyRequest& r, const Caller& caller, const TurnStep& step)
{
    const Turn turn = CurrentTurn();
    if (!step.others && step.marker && IsTurnOf(turn, caller.playerId)) {
        bool wraps = false;
        const double next = ttStepInitiative(turn.keys, turn.marker, true, wraps);
        // In round 3, a step that wraps must also set the round to 4, and a step that does not
        // wrap must not set a round at all.
        const bool roundFits = wraps ? step.round && *step.round == turn.round + 1 : !step.round;
        if (ttSameInitiative(ttScanDouble(step.marker->c_str()), next) && roundFits)
            return true;
    }
    r.Refuse(kLobbyNotAllowed, "Only the referee may change the game's own values.");
    return false;
}

bool GameHost::MayAnnounceRound(const Caller& caller, const std::string& message)
{
    const Turn turn = CurrentTurn();
    if (!IsTurnOf(turn, caller.playerId))
        return false;
    bool wraps = false;
    (void)ttStepInitiative(turn.keys, turn.marker, true, wraps);
    char expected[48];
    // Built from the stored round, so it matches only while that is still the old one: in round 3
    // the text is "Start of Round 4".
    std::snprintf(expected, sizeof expected, "Start of Round %d", int(turn.round + 1));
    return wraps && message == expected;
}
