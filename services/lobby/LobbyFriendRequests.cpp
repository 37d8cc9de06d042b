// The lobby's friend requests: asking, answering, removing, blocking and
// unblocking. Asking answers alike whether or not the other player exists.
#include "services/lobby/LobbyRequest.h"
#include "services/lobby/LobbyService.h"
#include "services/lobby/LobbyText.h"

// Takes the player from Authenticate, requires PLAYER_ID to claim that same player, reads the
// remaining fields, lets m_store make the change, and replies before calling RefreshPair for both
// players. A failed check or field read ends a handler before the store changes anything.
// Answering, removing, blocking and unblocking refuse when the store reports anything but Done;
// asking keeps that outcome out of its reply and uses it just to decide on the refresh.
void LobbyService::AddFriend(LobbyRequest& r)
{
    std::string player;
    std::optional<std::string> email, userName;
    if (!Authenticate(r, player) || !r.Claimed("PLAYER_ID", player) ||
        !r.OptionalText("EMAIL_ADDRESS", LobbyLimits::kEmail, "The e-mail address", email) ||
        !r.OptionalText("USERNAME", LobbyLimits::kUserName, "The user name", userName))
        return;
    std::optional<PlayerRecord> target;
    // An e-mail address wins: the user name and its code are not looked at when one is given.
    // Without it both are needed, and target stays empty if either is missing.
    if (email)
        target = m_store.PlayerByEmail(*email);
    else if (const std::optional<int64_t> code = r.Integer("USERNAME_CODE"); userName && code)
        target = m_store.PlayerByGamerTag(*userName, static_cast<int32_t>(*code));
    // Tested left to right, so a missing or unconfirmed target is not asked, and asked is true
    // only when target holds a record, which RefreshPair below relies on.
    const bool asked =
        target && target->confirmed &&
        m_store.RequestFriend(player, target->playerId, Now()) == LobbyStore::FriendResult::Done;
    r.Ok();
    if (asked)
        RefreshPair(player, target->playerId);
}

void LobbyService::RespondFriend(LobbyRequest& r)
{
    std::string player, other, action;
    if (!Authenticate(r, player) || !r.Claimed("PLAYER_ID", player) ||
        !r.Id("FRIEND_ID", "The friend id", other) ||
        !r.Text("ACTION", 16, "The action", action, true))
        return;
    // The match is exact and case-sensitive. It must come before the store call, where whatever is
    // not ACCEPT counts as a rejection.
    if (action != "ACCEPT" && action != "REJECT") {
        r.Refuse(kLobbyBadRequest, "The action is ACCEPT or REJECT.");
        return;
    }
    if (m_store.RespondFriend(player, other, action == "ACCEPT", Now()) !=
        LobbyStore::FriendResult::Done) {
        r.Refuse(kLobbyNotFound, "There is no friend request from this player.");
        return;
    }
    r.Ok();
    RefreshPair(player, other);
}

void LobbyService::DeleteFriend(LobbyRequest& r)
{
    std::string player, other, action;
    if (!Authenticate(r, player) || !r.Claimed("PLAYER_ID", player) ||
        !r.Id("FRIEND_ID", "The friend id", other) ||
        !r.Text("ACTION", 16, "The action", action, true))
        return;
    // Set by both accepted actions; any other action returns before it is read.
    LobbyStore::FriendResult result;
    if (action == "BLOCK") {
        result = m_store.Block(player, other, Now());
    } else if (action == "REMOVE") {
        result = m_store.RemoveFriend(player, other);
    } else {
        r.Refuse(kLobbyBadRequest, "The action is BLOCK or REMOVE.");
        return;
    }
    if (result != LobbyStore::FriendResult::Done) {
        r.Refuse(kLobbyNotFound, "There is nothing to change for this player.");
        return;
    }
    r.Ok();
    RefreshPair(player, other);
}

void LobbyService::UnblockFriend(LobbyRequest& r)
{
    std::string player, other;
    if (!Authenticate(r, player) || !r.Claimed("PLAYER_ID", player) ||
        !r.Id("FRIEND_ID", "The friend id", other))
        return;
    if (m_store.Unblock(player, other) != LobbyStore::FriendResult::Done) {
        r.Refuse(kLobbyNotFound, "This player is not blocked.");
        return;
    }
    r.Ok();
    RefreshPair(player, other);
}
