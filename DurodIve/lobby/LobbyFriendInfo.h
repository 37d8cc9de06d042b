// LobbyFriendInfo: one row of the logged-on player's replicated friends list
// ("LOBBY.LIST.<own id>.FRIENDS", keyed by "FRIEND_ID"): a friend or a
// friend request, with the friend's games. Statuses: 'F' friend, 'I' a
// request received from that person, 'P' a request sent to them and not yet
// answered, 'B' blocked by the user. Value types, any thread.
#pragma once

#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "TtGameLib/TTID.h"

class NetMsg;

// One game of a friend and the friend's role in it ('I', 'P', 'R').
struct LobbyFriendGame
{
    TTID gameId;
    char statusCode = 'X';
    wxDateTime lastSession = wxInvalidDateTime;
};

struct LobbyFriendInfo
{
    int rowHeight = -1;  // -1: not measured yet
    std::vector<LobbyFriendGame> games;
    TTID friendId;
    char status = 'X';
    wxString playerName;
    wxString location;
    wxString userName;
    int32_t userNameCode = 0;
    wxString gamerTag;
    wxDateTime lastPing = wxInvalidDateTime;
    wxDateTime linkDate = wxInvalidDateTime;
    wxString note;
    TTID activeGameId;
    bool online = false;

    // The record of a list row. An absent field, or one of another type,
    // keeps its default; the GamerTag is "GAMER_TAG", else the user name,
    // "#" and the code. Every nested message of "GAME_LIST" is one game.
    // Dates keep their instant (seconds; -1 is no date).
    static LobbyFriendInfo FromRow(const NetMsg& row);

    // The friend's entry for the game; null when the friend is not in it.
    const LobbyFriendGame* FindGame(const TTID& gameId) const;
    // The row's title: the GamerTag, "/" and the first five characters of
    // the id, padded to five ("(inva" for an empty id).
    wxString TitleText() const;
    // "Blocked", "Friend Requested", "Awaiting Response" or "???".
    static wxString StatusText(char status);
};
