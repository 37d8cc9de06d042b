// What the friends page and list decide without a window: the record of a
// friends-list row, the context menu's enabling by status, game and role,
// and the add and kick requests.
#include <string>

#include <gtest/gtest.h>

#include "DurodIve/lobby/DlgLobbyFriends.h"
#include "DurodIve/lobby/LobbyFriendInfo.h"
#include "DurodIve/lobby/LobbyGameInfo.h"
#include "TtGameLib/NetMsg.h"

namespace {

// Checks the friend rules that need no window, using messages and records built by hand. A row
// message goes through LobbyFriendInfo::FromRow into a record. A record, a game and the own player
// id go through FriendMenuState::For into menu flags, and the two request functions turn typed
// text or a record back into a message. The tests share only the constant ids below, so they can
// run in any order.
const TTID kOwn("OWNPLAYERID000000001");
const TTID kFriend("FRIENDID000000000002");
const TTID kGame("GAMEID00000000000003");

NetMsg GameRow(const char* id, const char* status)
{
    NetMsg game;
    game.addString("GAME_ID", id);
    game.addString("STATUS_CODE", status);
    return game;
}

TEST(LobbyFriendInfoTest, RowFieldsDefaultsAndTitle)
{
    NetMsg games;
    // The string field lies between two messages on purpose: FromRow passes over it and keeps the
    // order of the rest, so three fields give two games, 'R' first and 'P' second.
    games.addMsg("G0", GameRow("GAMEID00000000000003", "R"));
    games.addString("SKIPPED", "not a game");
    games.addMsg("G1", GameRow("OTHERGAME00000000004", "P"));
    NetMsg row;
    row.addString("FRIEND_ID", kFriend.str());
    row.addString("STATUS", "Friend");
    row.addString("PLAYER_NAME", "Bea");
    row.addString("USERNAME", "bea_player");
    row.addI16("USERNAME_CODE", 4711);
    row.addMsg("GAME_LIST", games);
    // A time of -1 has to come out as an invalid date. The link date's 1700000000 seconds become
    // 1700000000000 milliseconds, and the 999999 beside them leaves nothing in the result.
    row.addDt("LAST_PING_DATE", NetMsgDt(-1, 0));
    row.addDt("LINK_DATE", NetMsgDt(1700000000, 999999));
    row.addBool("ONLINE", true);
    row.addI32("LOCATION", 7);  // of another type: stays empty
    const LobbyFriendInfo info = LobbyFriendInfo::FromRow(row);
    EXPECT_EQ(kFriend, info.friendId);
    EXPECT_EQ('F', info.status);
    EXPECT_EQ("Bea", info.playerName);
    EXPECT_EQ("", info.location);
    // Without "GAMER_TAG" the title is made of the user name and its code.
    EXPECT_EQ("bea_player#4711", info.gamerTag);
    // The title is the tag, a slash and the first five characters of the friend id, here FRIEN.
    EXPECT_EQ("bea_player#4711/FRIEN", info.TitleText());
    ASSERT_EQ(2u, info.games.size());
    EXPECT_EQ('R', info.games[0].statusCode);
    EXPECT_EQ('P', info.FindGame(TTID("OTHERGAME00000000004"))->statusCode);
    EXPECT_EQ(nullptr, info.FindGame(TTID("NOSUCHGAME0000000005")));
    EXPECT_FALSE(info.lastPing.IsValid());
    EXPECT_EQ(1700000000000LL, info.linkDate.GetValue().GetValue());
    EXPECT_TRUE(info.online);

    // An empty message is accepted. The status falls back to 'X', the row height to -1 (not a
    // usable height), and the title is still built, from an empty user name, code 0 and the first
    // five characters of an unset id's text.
    const LobbyFriendInfo empty = LobbyFriendInfo::FromRow(NetMsg());
    EXPECT_EQ('X', empty.status);
    EXPECT_EQ("#0/(inva", empty.TitleText());
    EXPECT_EQ(-1, empty.rowHeight);
    const struct
    {
        char status;
        const char* text;
    } statuses[] = {{'B', "Blocked"},
                    {'I', "Friend Requested"},
                    {'P', "Awaiting Response"},
                    {'F', "???"},
                    {'X', "???"}};
    for (const auto& s : statuses)
        EXPECT_EQ(s.text, LobbyFriendInfo::StatusText(s.status)) << s.status;
}

TEST(LobbyFriendMenuTest, EnablingByStatusGameAndRole)
{
    LobbyGameInfo none;
    // The two games differ in referee and status code: the own id with 'R' here, another player's
    // with 'P' below. Kick is expected with this one only.
    LobbyGameInfo refereed(kGame, kOwn, 'R', "Sample", "Mine", "", "", "", TTID(), "",
                           wxInvalidDateTime);
    LobbyGameInfo played(kGame, TTID("SOMEONEELSE000000009"), 'P', "Sample", "Theirs", "", "", "",
                         TTID(), "", wxInvalidDateTime);
    // A letter's place matters, since accept and decline both print A, and unfriend and unblock
    // both print U. With the refereed game a friend outside it gives xxUBxRIx and a friend inside
    // it xxUBxRxK, so invite and kick swap as the friend enters the game.
    const struct
    {
        char status;
        const LobbyGameInfo* game;
        bool inGame;
        // accept, decline, unfriend, block, unblock, report, invite, kick
        const char* expected;
    } cases[] = {
        {'I', &none, false, "AAxBxRxx"},    {'P', &none, false, "xxUBxxxx"},
        {'F', &none, false, "xxUBxRxx"},    {'B', &none, false, "xxxxUxxx"},
        {'X', &none, false, "xxxBxxxx"},    {'F', &refereed, false, "xxUBxRIx"},
        {'F', &refereed, true, "xxUBxRxK"}, {'F', &played, true, "xxUBxRxx"},
        {'F', &played, false, "xxUBxRIx"},  {'B', &refereed, false, "xxxxUxIx"},
    };
    for (const auto& c : cases) {
        LobbyFriendInfo info;
        info.friendId = kFriend;
        info.status = c.status;
        // Being in the game means that the record's own game list holds the game's id.
        if (c.inGame)
            info.games.push_back({kGame, 'P', wxInvalidDateTime});
        const FriendMenuState s = FriendMenuState::For(info, *c.game, kOwn);
        const std::string got = std::string(s.accept ? "A" : "x") + (s.decline ? "A" : "x") +
                                (s.unfriend ? "U" : "x") + (s.block ? "B" : "x") +
                                (s.unblock ? "U" : "x") + (s.report ? "R" : "x") +
                                (s.invite ? "I" : "x") + (s.kick ? "K" : "x");
        EXPECT_EQ(c.expected, got) << c.status << " game " << c.game->label << " in " << c.inGame;
    }
}

TEST(LobbyFriendRequestTest, AddByMailOrGamerTagAndKick)
{
    // A mail address needs two fields and a GamerTag three, because the tag is split at '#' into
    // name and number. The field order is checked as well as the values.
    NetMsg mail;
    ASSERT_TRUE(FriendAddRequest("bea@example.com", kOwn, mail));
    ASSERT_EQ(2u, mail.getFieldCount());
    EXPECT_STREQ("EMAIL_ADDRESS", mail.fieldAt(0).getName());
    EXPECT_EQ("bea@example.com", mail.getValueText("EMAIL_ADDRESS", ""));
    EXPECT_EQ(kOwn.str(), mail.getValueText("PLAYER_ID", ""));

    NetMsg tag;
    ASSERT_TRUE(FriendAddRequest("bea_player#4711", kOwn, tag));
    ASSERT_EQ(3u, tag.getFieldCount());
    EXPECT_EQ("bea_player", tag.getValueText("USERNAME", ""));
    int32_t code = 0;
    ASSERT_EQ(NETMSG_OK, tag.getI32("USERNAME_CODE", code));
    EXPECT_EQ(4711, code);
    EXPECT_STREQ("PLAYER_ID", tag.fieldAt(2).getName());

    // Refused input: no '#', no number, no name, a number with a leading zero, nothing at all, and
    // a bare a@b. A refusal must also leave the message without fields.
    for (const char* other : {"bea_player", "bea_player#", "#12", "bea_player#012", "", "a@b"}) {
        NetMsg nothing;
        EXPECT_FALSE(FriendAddRequest(other, kOwn, nothing)) << other;
        EXPECT_EQ(0u, nothing.getFieldCount()) << other;
    }

    LobbyGameInfo game(kGame, kOwn, 'R', "Sample", "Mine", "", "game:x", "", TTID(), "",
                       wxInvalidDateTime);
    LobbyFriendInfo info;
    info.friendId = kFriend;
    info.playerName = "Bea";
    const NetMsg kick = FriendKickRequest(game, info);
    const char* const names[] = {"GAME_ID", "PLAYER_ID", "PLAYER_NAME", "DB_CONNECT",
                                 "KICKED_FLAG"};
    ASSERT_EQ(5u, kick.getFieldCount());
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_STREQ(names[i], kick.fieldAt(i).getName());
    // PLAYER_ID is the friend to be removed here, whereas in the add requests it is the player who
    // asks.
    EXPECT_EQ(kFriend.str(), kick.getValueText("PLAYER_ID", ""));
    EXPECT_EQ("game:x", kick.getValueText("DB_CONNECT", ""));
}

}  // namespace
