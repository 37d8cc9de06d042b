// CombatRounds: the combat commands, the initiative check, the token order
// and the step to the next own token.
#include "DurodIve/session/CombatRounds.h"

#include <algorithm>

#include <wx/log.h>

#include "DurodIve/session/ChatLog.h"
#include "DurodIve/session/DataDictionary.h"
#include "DurodIve/session/GameIdentity.h"
#include "DurodIve/session/GameSenders.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttInitiative.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr uint32_t kCombatLogCode = 0xFE061022;

const char* Reason(const char* reason)
{
    // The result feeds a "%s" in the log calls, which must not be given a null pointer.
    return reason ? reason : "";
}

}  // namespace

CombatRounds::CombatRounds(GameSenders& senders, DataDictionary& dataDict, ChatLog& chat,
                           const GameIdentity& identity, CombatView& view)
    : m_senders(senders), m_dataDict(dataDict), m_chat(chat), m_identity(identity), m_view(view)
{
}

std::vector<float> CombatRounds::Keys(const std::vector<CombatParticipant>& rows) const
{
    std::vector<float> keys;
    keys.reserve(rows.size());
    for (const CombatParticipant& row : rows)
        keys.push_back(row.key);
    return keys;
}

bool CombatRounds::IsMyTurn()
{
    if (m_identity.IsReferee())
        return true;
    // A missing variable reads as 0, no combat, so no player has the turn then.
    if (m_dataDict.GetInt(TTID_GAME, "initiative_phase", 0) != 2)
        return false;
    const double marker = m_dataDict.GetFloat(TTID_GAME, "initiative_marker", 0);
    // The first row of the own player decides, and without such a row it is never the player's
    // turn. The key is a float and the marker a double, so ttSameInitiative compares them instead
    // of a plain equality.
    for (const CombatParticipant& row : m_view.CombatParticipants())
        if (row.playerId == m_identity.player)
            return ttSameInitiative(row.key, marker);
    return false;
}

void CombatRounds::Command(int commandId)
{
    // Every other id, unknown ones included, needs the turn; an unknown id that passes ends in the
    // default case without effect.
    const bool refereeOnly =
        commandId == kBeginCombat || commandId == kPreviousPlayer || commandId == kEndCombat;
    const bool allowed = refereeOnly ? m_identity.IsReferee() : IsMyTurn();
    wxLogGeneric(wxLOG_Trace, "Referee Combat Command: %d %s", commandId,
                 allowed ? "" : "(ignored)");
    if (!allowed)
        return;
    switch (commandId) {
        case kBeginCombat:
            m_chat.SendSystem("<b>Everyone roll initiative!</b>");
            // Begin and End do not write "initiative_phase" here; they only announce and notify
            // the service.
            SendStatus("BEGIN");
            break;
        case kNextPlayer:
        case kPreviousPlayer:
            Step(commandId == kNextPlayer);
            break;
        case kEndCombat:
            m_chat.SendSystem("Combat has concluded");
            SendStatus("CONCLUDE");
            break;
        default:
            break;
    }
}

void CombatRounds::Step(bool forward)
{
    const TTID& own = m_identity.player;
    if (m_dataDict.GetInt(TTID_GAME, "initiative_phase", 0) == 1) {
        m_dataDict.SetInt(TTID_GAME, "initiative_phase", 2, own);
        // OnRoundsBegan reads this mark to tell the user's own phase change from one made
        // elsewhere; without it, the first Next would be followed by a second step.
        m_steppedIntoRounds = true;
    }
    bool wraps = false;
    const double marker = m_dataDict.GetFloat(TTID_GAME, "initiative_marker", 0);
    const double x = ttStepInitiative(Keys(m_view.CombatParticipants()), marker, forward, wraps);
    if (wraps) {
        // A missing round number counts as 1, so the first wrap forward announces round 2;
        // wrapping back from round 3 announces round 2 as well.
        const int32_t round = m_dataDict.GetInt(TTID_GAME, "round_number", 1) + (forward ? 1 : -1);
        m_chat.SendSystem(wxString::Format("Start of Round %d", round));
        m_dataDict.SetInt(TTID_GAME, "round_number", round, own);
    }
    m_dataDict.SetFloat(TTID_GAME, "initiative_marker", x, own);
}

void CombatRounds::SendStatus(const char* field)
{
    NetMsg message;
    message.addString("PLAYER_ID", m_identity.player.str());
    // The command is the field's name, "BEGIN" or "CONCLUDE"; its value is always true.
    message.addBool(field, true);
    m_senders.Send(GameQueue::CombatStatus, message);
}

void CombatRounds::EndMyRound()
{
    TT_LOG(wxLOG_Info, kCombatLogCode, "Player ended round");
    // Going through the queue means that Command checks the turn when it runs, not when the button
    // is used.
    m_view.QueueCommand(kNextPlayer);
}

void CombatRounds::OnRoundsBegan()
{
    // The mark is good for one call: it is cleared as it is used, so a later change to phase 2
    // made elsewhere queues its step again.
    if (m_steppedIntoRounds) {
        m_steppedIntoRounds = false;
        return;
    }
    m_view.QueueCommand(kNextPlayer);
}

void CombatRounds::Check(const char* reason)
{
    const wxString secondary = m_dataDict.GetString(TTID_GAME, "initiative_secondary", wxString());
    const int32_t phase = m_dataDict.GetInt(TTID_GAME, "initiative_phase", 0);
    const double marker = m_dataDict.GetFloat(TTID_GAME, "initiative_marker", 0);
    // The order matters here: sorting comes first, so that marking and the token order work on the
    // sorted rows. Phase 1 enters neither branch and leaves the marks and the token order as they
    // were.
    if (phase == 2) {
        if (m_dataDict.GetInt(TTID_GAME, "initiative_autosort", 1) == 1) {
            wxLogGeneric(wxLOG_Trace,
                         "[%s] Auto-sorting players by initiative scores using secondary "
                         "variable: %s",
                         Reason(reason), secondary.empty() ? wxString("<none>") : secondary);
            m_view.SortParticipants();
        }
        // BuildTokenOrder only appends, so without this each check would add the same tokens
        // again.
        ClearTokenOrder();
        wxLogGeneric(wxLOG_Trace, "[%s] Highlighting current player, initiative: %s",
                     Reason(reason), ttFromUtf8(ttFormatFixed(marker)));
        m_view.MarkTurn(marker, false);
        BuildTokenOrder(marker);
    } else if (phase == 0) {
        ClearTokenOrder();
        m_view.MarkTurn(0, true);
    }
    // This runs in every phase, so that a player's commands are disabled once the rounds end; the
    // referee's stay enabled.
    m_view.ShowTurn(IsMyTurn());
}

void CombatRounds::BuildTokenOrder(double marker)
{
    // The choice starts afresh at each build, so a token set through SetCurrentToken does not
    // outlast the next check in phase 2.
    m_currentToken = TTID();
    const std::vector<CombatParticipant> rows = m_view.CombatParticipants();
    for (const CombatToken& token : m_view.CombatTokens()) {
        const auto owner = std::find_if(rows.begin(), rows.end(), [&](const CombatParticipant& r) {
            return r.playerId == token.ownerId;
        });
        // Tokens whose owner has no panel row are left out. Owners with equal keys share the turn:
        // two participants at 15 both bring in their tokens when the marker is 15.
        if (owner == rows.end() || !ttSameInitiative(owner->key, marker))
            continue;
        m_order.push_back({token.tokenId, owner->colour, token.ownerId});
        if (m_currentToken.IsEmpty() && token.ownerId == m_identity.player)
            m_currentToken = token.tokenId;
    }
}

void CombatRounds::ClearTokenOrder()
{
    // The current token is left alone; if it outlives its order, the next ChooseNextToken empties
    // it.
    m_order.clear();
}

void CombatRounds::ChooseNextToken(bool forward)
{
    const std::optional<TTID> shown = m_view.CurrentDurodIveId();
    const auto at = std::find_if(m_order.begin(), m_order.end(), [&](const TokenHighlight& entry) {
        return entry.tokenId == m_currentToken;
    });
    // A token set from outside need not be in the order, so the end iterator has to be ruled out
    // before it is used below.
    if (m_currentToken.IsEmpty() || !shown || m_order.size() < 2 || at == m_order.end()) {
        m_currentToken = TTID();
        return;
    }
    const size_t count = m_order.size();
    const size_t from = size_t(at - m_order.begin());
    size_t i = from;
    do {
        // Adding count - 1 steps back without going below zero in an unsigned type: from 0 of 4 it
        // gives 3. The loop stops at its starting point at the latest, so an owner's single token
        // leads back to itself. With owners A, B, A, forward from 0 lands on 2.
        i = forward ? (i + 1) % count : (i + count - 1) % count;
    } while (i != from && m_order[i].ownerId != at->ownerId);
    m_currentToken = m_order[i].tokenId;
    const std::optional<TTID> page = m_view.DurodIveOfToken(m_currentToken);
    // The current token has already moved by now; only the change of page is skipped.
    if (!page || *page == *shown)
        return;
    m_view.ShowToken(*page, m_currentToken);
}

void CombatRounds::Reset()
{
    m_order.clear();
    m_currentToken = TTID();
    // A mark left over from this game would swallow the first automatic step in the next one.
    m_steppedIntoRounds = false;
}
