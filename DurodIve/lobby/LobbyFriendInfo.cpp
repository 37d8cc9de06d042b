// The friends list's records.
#include "DurodIve/lobby/LobbyFriendInfo.h"

#include "DurodIve/lobby/LobbyGameInfo.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttText.h"

namespace {

// Turns a network message row into a friend record and supplies texts for showing it. The helpers
// read one field each and, when it is missing, return a default or leave the target alone, so
// FromRow reports no error and a sparse row gives a partly default record. FindGame returns a
// pointer into the record's own games vector, valid only as long as that vector is not changed.
bool StringOf(const NetMsg& row, const char* name, wxString& out)
{
    const char* text = nullptr;
    if (row.getString(name, text) != NETMSG_OK || !text)
        return false;
    out = ttFromUtf8(text);
    return true;
}

char FirstOf(const NetMsg& row, const char* name, char absent)
{
    const char* text = nullptr;
    // Empty text counts as absent, and of a longer text only the first character is used.
    return row.getString(name, text) == NETMSG_OK && text && *text ? *text : absent;
}

TTID IdOf(const NetMsg& row, const char* name)
{
    const char* text = nullptr;
    return row.getString(name, text) == NETMSG_OK && text ? TTID(text) : TTID();
}

}  // namespace

LobbyFriendInfo LobbyFriendInfo::FromRow(const NetMsg& row)
{
    LobbyFriendInfo info;
    const NetMsg* games = nullptr;
    if (row.getMsg("GAME_LIST", games) == NETMSG_OK && games) {
        for (uint32_t i = 0; i < games->getFieldCount(); ++i) {
            const NetMsgField& field = games->fieldAt(i);
            const NetMsg* game = field.getType() == NETMSG_MSG ? field.msgValue() : nullptr;
            // Entries that are not messages are skipped, so games can be shorter than the field
            // count.
            if (!game)
                continue;
            LobbyFriendGame entry;
            entry.gameId = IdOf(*game, "GAME_ID");
            entry.statusCode = FirstOf(*game, "STATUS_CODE", 'X');
            entry.lastSession = LobbyRowDate(*game, "LAST_SESSION");
            info.games.push_back(entry);
        }
    }
    info.friendId = IdOf(row, "FRIEND_ID");
    info.status = FirstOf(row, "STATUS", 'X');
    StringOf(row, "PLAYER_NAME", info.playerName);
    StringOf(row, "LOCATION", info.location);
    StringOf(row, "USERNAME", info.userName);
    int32_t code = 0;
    if (row.getI32("USERNAME_CODE", code) == NETMSG_OK)
        info.userNameCode = code;
    // Must follow the user name and code, from which the fallback is built: "Rook" and 7 give
    // "Rook#7". A tag that is present but empty is kept.
    if (!StringOf(row, "GAMER_TAG", info.gamerTag))
        info.gamerTag = info.userName + wxString::Format("#%d", info.userNameCode);
    info.lastPing = LobbyRowDate(row, "LAST_PING_DATE");
    info.linkDate = LobbyRowDate(row, "LINK_DATE");
    StringOf(row, "NOTE", info.note);
    info.activeGameId = IdOf(row, "ACTIVE_GAME_ID");
    bool online = false;
    if (row.getBool("ONLINE", online) == NETMSG_OK)
        info.online = online;
    return info;
}

const LobbyFriendGame* LobbyFriendInfo::FindGame(const TTID& gameId) const
{
    // With duplicate ids the first entry wins.
    for (const LobbyFriendGame& game : games)
        if (game.gameId == gameId)
            return &game;
    return nullptr;
}

wxString LobbyFriendInfo::TitleText() const
{
    // The precision cuts and the width pads: "ab12345" gives "/ab123".
    return gamerTag + wxString::Format("/%-5.5s", ttFromUtf8(friendId.ToText()));
}

wxString LobbyFriendInfo::StatusText(char status)
{
    switch (status) {
        case 'B':
            return "Blocked";
        case 'I':
            return "Friend Requested";
        case 'P':
            return "Awaiting Response";
        // A plain friend 'F' and the default 'X' also end here.
        default:
            return "???";
    }
}
