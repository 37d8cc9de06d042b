// The game services of the stand-in as a separate process on the test
// broker, with scripted clients: the six lists after a start, member rows,
// data-dictionary writes of two players with their rights, characters and
// their owners, combat status, a restart that keeps the rows, and shared
// resources: the service's checks, and pictures moving between two
// participants' transfers.
#include <gtest/gtest.h>
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <cms/cms.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TtGameLib/NetList.h"
#include "TtGameLib/NetSessionToken.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/tests/support/NetTestApp.h"
#include "TtGameLib/ttLogger.h"
#include "services/tests/GameTestFixture.h"
#include "services/tests/LobbyTestClient.h"
#include "services/tests/LobbyTestFixture.h"
#include "services/tests/support/ResourcePeer.h"

namespace {

// Each request is judged twice: the returned code tells whether the service took it, and the list
// row shows what it did. The two arrive separately, so the test waits for a row before it reads
// its other fields.
TEST_F(GameTest, AStartedGameHasItsListsAndMemberRows)
{
    MakeGameWithPlayer();
    GameLists lists(connection.get(), gameId);
    ASSERT_TRUE(lists.WaitSnapshots());
    // The receiver exists before anyone activates, so the two member rows must arrive as live
    // updates and not as part of the first snapshot. Making the game adds no member row by itself;
    // activation does.
    EXPECT_EQ(0u, lists.Size(kMembers));

    ASSERT_EQ(0, Activate(*referee, true).code);
    ASSERT_EQ(0, Activate(*player, true).code);
    ASSERT_TRUE(lists.WaitField(kMembers, player->playerId, "ACTIVE", "true"));
    const NetMsg row = lists.Row(kMembers, player->playerId);
    EXPECT_EQ("Sir Paul", row.getValueText("CHARACTER_NAME", ""));
    EXPECT_EQ("Paul Player", row.getValueText("PLAYER_NAME", ""));
    EXPECT_EQ("Harbour", row.getValueText("LOCATION", ""));
    EXPECT_EQ("false", row.getValueText("NPC_FLAG", ""));
    uint32_t colour = 0;
    // Reading the colour through getU32 also checks that the field has that type, which a text
    // comparison would not show.
    EXPECT_EQ(NETMSG_OK, row.getU32("COLOUR", colour));
    ASSERT_TRUE(lists.WaitField(kMembers, referee->playerId, "CHARACTER_NAME", "Dungeon Master"));
    uint32_t refereeColour = 0;
    EXPECT_EQ(NETMSG_OK, lists.Row(kMembers, referee->playerId).getU32("COLOUR", refereeColour));
    EXPECT_EQ(0x0000C0u, refereeColour);
    EXPECT_NE(colour, refereeColour);

    // An update merges only the fields it carries.
    NetMsg audio = Fields({{"PLAYER_ID", player->playerId}});
    // The update holds just the row's owner and HAS_AUDIO. A service that replaced the row would
    // lose CHARACTER_NAME, which is read again after the wait.
    audio.addBool("HAS_AUDIO", true);
    ASSERT_EQ(0, Game(*player, "MEMBER.UPDATE", audio).code);
    ASSERT_TRUE(lists.WaitField(kMembers, player->playerId, "HAS_AUDIO", "true"));
    EXPECT_EQ("Sir Paul", lists.Row(kMembers, player->playerId).getValueText("CHARACTER_NAME", ""));

    // Refusals: another's row, an outsider, no session; a queue whose
    // service does nothing yet still answers.
    NetMsg forged = Fields({{"PLAYER_ID", referee->playerId}, {"CHARACTER_NAME", "Usurper"}});
    // In this test code 3 means the sender lacks the right and code 2 means there is no session.
    // The request here is well formed and comes from a member, so the row's owner is the reason
    // for the refusal.
    EXPECT_EQ(3, Game(*player, "MEMBER.UPDATE", forged).code);
    // The referee may give a player's row another colour, and nothing else.
    NetMsg recoloured = Fields({{"PLAYER_ID", player->playerId}});
    recoloured.addU32("COLOUR", 0x2828C8);
    EXPECT_EQ(0, Game(*referee, "MEMBER.UPDATE", recoloured).code);
    // The list gives numbers as decimal text: 0x2828C8 is 40 * 65536 + 40 * 256 + 200 = 2631880.
    ASSERT_TRUE(lists.WaitField(kMembers, player->playerId, "COLOUR", "2631880"));
    // The colour is the one just accepted, so the added SIP_ADDRESS must be what turns the answer
    // from 0 into 3.
    NetMsg renamed = Fields({{"PLAYER_ID", player->playerId}, {"SIP_ADDRESS", "sip:x@y"}});
    renamed.addU32("COLOUR", 0x2828C8);
    EXPECT_EQ(3, Game(*referee, "MEMBER.UPDATE", renamed).code);
    // This update carries nothing but a colour, the form the referee may send, but in the other
    // direction.
    NetMsg usurped = Fields({{"PLAYER_ID", referee->playerId}});
    usurped.addU32("COLOUR", 1);
    EXPECT_EQ(3, Game(*player, "MEMBER.UPDATE", usurped).code) << "only the referee";
    EXPECT_EQ(3, Game(*player, "MEMBER.ACTIVATE", forged).code);
    LobbyTestClient& outsider = LoggedOn("outsider");
    const LobbyOutcome outside = Activate(outsider, true);
    // The outsider has a session but no place in the game, so membership is what fails here. The
    // anonymous client below fails one step earlier, with code 2.
    EXPECT_EQ(3, outside.code);
    EXPECT_EQ("Only members of the game may do this.", outside.reason);
    LobbyTestClient& anonymous = Client();
    const LobbyOutcome noSession = Game(anonymous, "CHAT", Fields({{"MESSAGE", "hi"}}));
    EXPECT_EQ(2, noSession.code);
    EXPECT_EQ("Not logged on", noSession.reason);
    EXPECT_EQ(0, Game(*player, "CHAT", Fields({{"MESSAGE", "hi"}})).code);
    // The outsider's refused activation must leave no row behind, so the referee and the player
    // are still the only two.
    EXPECT_EQ(2u, lists.Size(kMembers));

    // The game's label changes with only the label and the game id.
    EXPECT_EQ(
        3,
        player->Call("LOBBY.SERVICE.GAME.UPDATE", Fields({{"GAME_ID", gameId}, {"LABEL", "Mine"}}))
            .code);
    ASSERT_EQ(0, referee
                     ->Call("LOBBY.SERVICE.GAME.UPDATE",
                            Fields({{"GAME_ID", gameId}, {"LABEL", "Renamed"}}))
                     .code);
    // The directory is asked again after the rename. The description was not in the update and has
    // to survive it, as with the merged member fields above.
    const NetMsg entry = DirectoryOf(*referee)[gameId];
    EXPECT_EQ("Renamed", entry.getValueText("LABEL", ""));
    EXPECT_EQ("About Table", entry.getValueText("DESCRIPTION", ""));

    // Leaving the game through the lobby's log-off makes the member inactive.
    NetMsg logoff = Fields({{"PLAYER_ID", player->playerId}, {"GAME_ID", gameId}});
    logoff.addBool("ACTIVE", false);
    ASSERT_EQ(0, player->Call("LOBBY.SERVICE.PLAYER.LOGOFF", logoff).code);
    EXPECT_TRUE(lists.WaitField(kMembers, player->playerId, "ACTIVE", "false"));
}

// Two receivers watch the same lists, so a write is seen to reach more than one reader. A value's
// key is its owner's id followed by the variable name, with "." and the index added for an array
// element.
TEST_F(GameTest, DataDictionaryWritesReplicateWithinTheirRights)
{
    MakeGameWithPlayer();
    ASSERT_EQ(0, Activate(*referee, true).code);
    ASSERT_EQ(0, Activate(*player, true).code);
    GameLists refereeView(connection.get(), gameId);
    GameLists playerView(connection.get(), gameId);
    ASSERT_TRUE(refereeView.WaitSnapshots());
    ASSERT_TRUE(playerView.WaitSnapshots());
    const std::string mine = player->playerId;
    const std::string theirs = referee->playerId;
    // Values that belong to the game as a whole use this fixed id as their owner in place of a
    // player's id.
    const std::string game = TTID_GAME.str();

    // Both players' writes reach both views, stamped with the writer.
    ASSERT_EQ(0, Set(*player, mine, "hp", "12").code);
    ASSERT_EQ(0, Set(*referee, theirs, "mood", "calm").code);
    ASSERT_TRUE(refereeView.WaitField(kData, mine + "hp", "VALUE", "12"));
    ASSERT_TRUE(playerView.WaitField(kData, theirs + "mood", "VALUE", "calm"));
    const NetMsg row = refereeView.Row(kData, mine + "hp");
    EXPECT_EQ(mine, row.getValueText("PLAYER_ID", ""));
    EXPECT_EQ("hp", row.getValueText("VARIABLE", ""));
    // The default "-" separates the cases: a missing INDEX would read as "-", so "" proves that
    // the field is there and empty.
    EXPECT_EQ("", row.getValueText("INDEX", "-"));
    EXPECT_EQ(mine, row.getValueText("UPDATE_SOURCE_ID", ""));
    int32_t treatAs = 0;
    EXPECT_EQ(NETMSG_OK, row.getI32("TREAT_AS", treatAs));
    EXPECT_EQ(1, treatAs);
    // The referee may write the player's values, stamped as the referee.
    ASSERT_EQ(0, Set(*referee, mine, "hp", "10").code);
    // The key still starts with the player's id, since the owner stays the same; UPDATE_SOURCE_ID
    // is what moves to the referee.
    ASSERT_TRUE(playerView.WaitField(kData, mine + "hp", "UPDATE_SOURCE_ID", theirs));

    // A forged write to another's value and a player's game-scope write are
    // refused and change nothing; the referee's game-scope write goes.
    EXPECT_EQ(3, Set(*player, theirs, "mood", "furious").code);
    EXPECT_EQ(3, Set(*player, game, "round_number", "9").code);
    EXPECT_EQ(3, Game(*player, "DATA_DICTIONARY.DELETE",
                      Fields({{"PLAYER_ID", theirs}, {"VARIABLE", "mood"}}))
                     .code);
    // An owner that is not an id is refused.
    EXPECT_EQ(1, Set(*referee, "short", "hp", "1").code);
    EXPECT_EQ(1, Game(*referee, "DATA_DICTIONARY.DELETE",
                      Fields({{"PLAYER_ID", "short"}, {"VARIABLE", "hp"}}))
                     .code);
    ASSERT_EQ(0, Set(*referee, game, "round_number", "2").code);
    ASSERT_TRUE(playerView.WaitField(kData, game + "round_number", "VALUE", "2"));
    // The wait above was for a write sent after the refused ones. A "furious" or a deletion that
    // had slipped through would therefore have had its chance to show before this check.
    EXPECT_EQ("calm", playerView.Row(kData, theirs + "mood").getValueText("VALUE", ""));

    // Array elements are numbered without gaps: a deletion moves the later
    // ones down.
    for (const char* value : {"axe", "bow", "club"})
        ASSERT_EQ(0, ArrayCall(*player, "DATA_DICTIONARY.ARRAY_ADD", "#arms", "VALUE", value).code);
    // Three additions give the keys 00000000, 00000001 and 00000002 behind this prefix, holding
    // axe, bow and club in that order.
    const std::string arms = mine + "#arms.";
    ASSERT_TRUE(refereeView.WaitField(kData, arms + "00000002", "VALUE", "club"));
    EXPECT_EQ("00000001", refereeView.Row(kData, arms + "00000001").getValueText("INDEX", ""));
    ASSERT_EQ(
        0, ArrayCall(*player, "DATA_DICTIONARY.ARRAY_DELETE", "#arms", "INDEX", "00000000").code);
    // Waiting for an empty value is how these tests wait for a row to vanish. With axe deleted,
    // bow moves from 1 to 0 and club from 2 to 1, which leaves key 2 without a row. The moved
    // values are then read without a wait, so the removal of the last key must not arrive before
    // them.
    ASSERT_TRUE(refereeView.WaitField(kData, arms + "00000002", "VALUE", ""));
    EXPECT_EQ("bow", refereeView.Row(kData, arms + "00000000").getValueText("VALUE", ""));
    EXPECT_EQ("club", refereeView.Row(kData, arms + "00000001").getValueText("VALUE", ""));
    // Two elements are left, at 0 and 1, so index 5 names nothing. That gives code 4, unlike the 1
    // for a malformed request and the 3 for a missing right.
    EXPECT_EQ(
        4, ArrayCall(*player, "DATA_DICTIONARY.ARRAY_DELETE", "#arms", "INDEX", "00000005").code);
    // Deleting the variable takes every element with it.
    NetMsg drop = Fields({{"PLAYER_ID", mine}, {"VARIABLE", "#arms"}});
    ASSERT_EQ(0, Game(*player, "DATA_DICTIONARY.DELETE", drop).code);
    ASSERT_TRUE(refereeView.WaitField(kData, arms + "00000000", "VALUE", ""));
    // Element 1 is read without a wait of its own, so it has to be gone by the time element 0 is.
    // A row without fields stands for no row.
    EXPECT_TRUE(refereeView.Row(kData, arms + "00000001").getFieldCount() == 0);

    // Combat: the referee begins it, a player sets only their own initiative.
    NetMsg begin = Fields({{"PLAYER_ID", mine}});
    begin.addBool("BEGIN", true);
    EXPECT_EQ(3, Game(*player, "COMBAT_STATUS", begin).code);
    NetMsg refereeBegin = Fields({{"PLAYER_ID", theirs}});
    refereeBegin.addBool("BEGIN", true);
    ASSERT_EQ(0, Game(*referee, "COMBAT_STATUS", refereeBegin).code);
    ASSERT_TRUE(playerView.WaitField(kData, game + "initiative_phase", "VALUE", "1"));
    // The referee set round_number to 2 earlier in this test, so reading "0" proves that beginning
    // combat resets the round and does not just fill in a missing value.
    EXPECT_EQ("0", playerView.Row(kData, game + "round_number").getValueText("VALUE", ""));
    EXPECT_EQ("0.000000",
              playerView.Row(kData, game + "initiative_marker").getValueText("VALUE", ""));
    NetMsg initiative = Fields({{"PLAYER_ID", mine}});
    initiative.addI32("INITIATIVE", 17);
    ASSERT_EQ(0, Game(*player, "COMBAT_STATUS", initiative).code);
    ASSERT_TRUE(refereeView.WaitField(kData, mine + "initiative", "VALUE", "17"));
    // One initiative request has to show in two lists: as a data-dictionary value and as a field
    // of the member's row.
    EXPECT_TRUE(refereeView.WaitField(kMembers, mine, "INITIATIVE", "17"));
    NetMsg forgedInitiative = Fields({{"PLAYER_ID", theirs}});
    forgedInitiative.addI32("INITIATIVE", 1);
    EXPECT_EQ(3, Game(*player, "COMBAT_STATUS", forgedInitiative).code);
}

// Of the game's combat values a player steps only the marker, once, past
// themselves on their own turn, with the next round and its announcement
// when that step wraps the round; everything else stays the referee's.
TEST_F(GameTest, APlayerEndsOnlyTheirOwnTurn)
{
    MakeGameWithPlayer();
    ASSERT_EQ(0, Activate(*referee, true).code);
    ASSERT_EQ(0, Activate(*player, true).code);
    GameLists view(connection.get(), gameId);
    ASSERT_TRUE(view.WaitSnapshots());
    const std::string game = TTID_GAME.str();
    // The service judges whose turn it is from these values, so each one must be in the list
    // before the test moves the marker.
    const auto initiative = [&](LobbyTestClient& c, int32_t value) {
        NetMsg m = Fields({{"PLAYER_ID", c.playerId}});
        m.addI32("INITIATIVE", value);
        ASSERT_EQ(0, Game(c, "COMBAT_STATUS", m).code);
        ASSERT_TRUE(
            view.WaitField(kData, c.playerId + "initiative", "VALUE", std::to_string(value)));
    };
    // The sets of one request, as a client's batch carries them.
    const auto sets = [&](LobbyTestClient& c,
                          std::vector<std::pair<std::string, std::string>> values) {
        NetMsg m;
        int n = 0;
        for (const auto& [variable, value] : values) {
            NetMsg update = Fields(
                {{"PLAYER_ID", game}, {"VARIABLE", variable}, {"INDEX", ""}, {"VALUE", value}});
            update.addI32("TREAT_AS", variable == "initiative_marker" ? 3 : 1);
            char field[32];
            // Updates are numbered from zero with five digits: the first is UPDATE00000, the
            // second UPDATE00001.
            std::snprintf(field, sizeof field, "UPDATE%05d", n++);
            m.addMsg(field, update);
        }
        return Game(c, "DATA_DICTIONARY.SET", m).code;
    };
    // Content code 4 marks an announcement. It is otherwise the referee's, so a player's is taken
    // just for the round that their own step is about to start.
    const auto announce = [&](LobbyTestClient& c, const std::string& text) {
        NetMsg m = Fields({{"MESSAGE", text}});
        m.addI32("CONTENT_CODE", 4);
        return Game(c, "CHAT", m).code;
    };
    // The order of play is the player at 17, then the referee at 9. With the marker at 17.000000
    // it is the player's turn, and the next step down is 9.
    initiative(*player, 17);
    initiative(*referee, 9);
    ASSERT_EQ(0, sets(*referee, {{"initiative_phase", "2"},
                                 {"round_number", "1"},
                                 {"initiative_marker", "17.000000"}}));
    ASSERT_TRUE(view.WaitField(kData, game + "initiative_marker", "VALUE", "17.000000"));

    // Each case starts from marker 17 with 9 next. 12 is nobody's initiative. The second case
    // makes the right step but also changes the phase. Going from 17 to 9 stays within round 1, so
    // round 2 may come neither with that step nor alone.
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> values;
        int code;
    } refused[] = {
        {"a marker that skips nobody is no step", {{"initiative_marker", "12.000000"}}, 3},
        {"the step with another game value",
         {{"initiative_marker", "9.000000"}, {"initiative_phase", "0"}},
         3},
        {"a round that does not wrap",
         {{"round_number", "2"}, {"initiative_marker", "9.000000"}},
         3},
        {"the round alone", {{"round_number", "2"}}, 3},
    };
    // A refusal must leave everything as it was: the accepted step below still needs the marker at
    // 17.
    for (const auto& c : refused)
        EXPECT_EQ(c.code, sets(*player, c.values)) << c.what;
    EXPECT_EQ(3, announce(*player, "Start of Round 2")) << "this step does not wrap";
    // The one step past the player goes; a second is no longer the player's.
    ASSERT_EQ(0, sets(*player, {{"initiative_marker", "9.000000"}}));
    ASSERT_TRUE(view.WaitField(kData, game + "initiative_marker", "VALUE", "9.000000"));
    // The marker now stands on the referee's 9, so the turn is no longer the player's and even a
    // move to an existing initiative is refused.
    EXPECT_EQ(3, sets(*player, {{"initiative_marker", "17.000000"}}));

    // The player is last in the round: the step wraps to the highest key.
    initiative(*player, 5);
    ASSERT_EQ(0, sets(*referee, {{"initiative_marker", "5.000000"}}));
    ASSERT_TRUE(view.WaitField(kData, game + "initiative_marker", "VALUE", "5.000000"));
    // The round is 1 and the step leads to 2, so an announcement of round 7 does not match.
    EXPECT_EQ(3, announce(*player, "Start of Round 7"));
    EXPECT_EQ(3, sets(*player, {{"initiative_marker", "9.000000"}})) << "the round must change";
    // The announcement has to come before the step. Once the marker is on 9 the turn has passed,
    // and the same kind of line is refused, as the attempt at round 3 shows below.
    EXPECT_EQ(0, announce(*player, "Start of Round 2"));
    // It is the table's line, not the player's.
    ASSERT_TRUE(view.WaitField(kChat, "0000000000", "MESSAGE", "Start of Round 2"));
    // "-" is the default for a missing field, so this expects a row that has no FROM_ID at all.
    EXPECT_EQ("-", view.Row(kChat, "0000000000").getValueText("FROM_ID", "-"));
    // The round and the marker must come together. The marker alone was refused a moment ago,
    // because a wrapping step that kept round 1 would be wrong.
    ASSERT_EQ(0, sets(*player, {{"round_number", "2"}, {"initiative_marker", "9.000000"}}));
    ASSERT_TRUE(view.WaitField(kData, game + "initiative_marker", "VALUE", "9.000000"));
    EXPECT_EQ("2", view.Row(kData, game + "round_number").getValueText("VALUE", ""));
    EXPECT_EQ(3, announce(*player, "Start of Round 3")) << "no longer the player's turn";

    // Without rounds running nobody's turn is a player's.
    ASSERT_EQ(0, sets(*referee, {{"initiative_phase", "1"}, {"initiative_marker", "5.000000"}}));
    ASSERT_TRUE(view.WaitField(kData, game + "initiative_phase", "VALUE", "1"));
    EXPECT_EQ(3, sets(*player, {{"round_number", "3"}, {"initiative_marker", "9.000000"}}));
}

TEST_F(GameTest, VariableNamesArePrintableAsciiAndElementsKeyedByTheirIndex)
{
    MakeGameWithPlayer();
    ASSERT_EQ(0, Activate(*player, true).code);
    GameLists view(connection.get(), gameId);
    ASSERT_TRUE(view.WaitSnapshots());
    const std::string mine = player->playerId;
    // Every printable byte is taken, "~" and blanks included.
    for (const char* name : {"a b", "<x/>", "~~~top", " lead"}) {
        ASSERT_EQ(0, Set(*player, mine, name, "1").code) << name;
        EXPECT_TRUE(view.WaitField(kData, mine + name, "VALUE", "1")) << name;
    }
    // Others are refused by every request that names a variable.
    for (const std::string& name : {std::string("\xc3\xa9t\xc3\xa9"), std::string("tab\tname"),
                                    std::string("del\x7f"), std::string()}) {
        // The player writes under their own id, so rights play no part: code 1 says that the
        // request itself is malformed.
        EXPECT_EQ(1, Set(*player, mine, name, "1").code) << name;
        EXPECT_EQ(1, ArrayCall(*player, "DATA_DICTIONARY.ARRAY_ADD", name, "VALUE", "v").code)
            << name;
        EXPECT_EQ(1, Game(*player, "DATA_DICTIONARY.DELETE",
                          Fields({{"PLAYER_ID", mine}, {"VARIABLE", name}}))
                         .code)
            << name;
    }
    // An element's key is the owner, the variable, "." and the index.
    NetMsg update = Fields(
        {{"PLAYER_ID", mine}, {"VARIABLE", "*spell_slots"}, {"INDEX", "Total"}, {"VALUE", "1|2|"}});
    update.addI32("TREAT_AS", 2);
    NetMsg batch;
    batch.addMsg("UPDATE00000", update);
    ASSERT_EQ(0, Game(*player, "DATA_DICTIONARY.SET", batch).code);
    EXPECT_TRUE(view.WaitField(kData, mine + "*spell_slots.Total", "VALUE", "1|2|"));
}

// Each line becomes the next chat row; who speaks is the token's player,
// whatever the line claims; announcements, and rows naming another roller,
// are the referee's.
TEST_F(GameTest, ChatLinesAreNumberedAndSpeakAsTheirSender)
{
    MakeGameWithPlayer();
    GameLists lists(connection.get(), gameId);
    ASSERT_TRUE(lists.WaitSnapshots());
    // Builds a chat request from just the fields that a case names, so a line can lack FROM_ID or
    // claim a false one. The content code is added to each line.
    auto line = [](std::vector<std::pair<std::string, std::string>> texts, int32_t content) {
        NetMsg m;
        for (const auto& [name, value] : texts)
            m.addString(name.c_str(), value);
        m.addI32("CONTENT_CODE", content);
        return m;
    };
    struct Case
    {
        const char* name;
        // The client that really sends the line. A FROM_ID inside the line may say otherwise, and
        // the sender has to win.
        LobbyTestClient* sender;
        NetMsg line;
        int code;
        const char* from;  // the row's FROM_ID; "-" for none
    } cases[] = {
        {"a player's line", player, line({{"FROM_ID", player->playerId}, {"MESSAGE", "hi"}}, 2), 0,
         "player"},
        {"a line claiming the referee", player,
         line({{"FROM_ID", referee->playerId}, {"MESSAGE", "I am the referee"}}, 2), 0, "player"},
        {"a nameless line to all", player, line({{"MESSAGE", "who said that?"}}, 1), 0, "player"},
        {"a notice to oneself", player, line({{"TO_ID", player->playerId}, {"MESSAGE", "n"}}, 3), 0,
         "-"},
        {"a player's announcement", player, line({{"MESSAGE", "Round 9"}}, 4), 3, ""},
        {"the referee's announcement", referee, line({{"MESSAGE", "Round 1"}}, 4), 0, "-"},
        {"a player's roll for another", player,
         line({{"PLAYER_ID", referee->playerId}, {"MESSAGE", "rolled 20"}}, 5), 3, ""},
        {"a player's own roll", player,
         line({{"PLAYER_ID", player->playerId}, {"MESSAGE", "rolled 12"}}, 5), 0, "player"},
        {"the referee's roll for a player", referee,
         line({{"PLAYER_ID", player->playerId}, {"MESSAGE", "rolled 7"}}, 5), 0, "-"},
    };
    // Counts accepted lines only. The announcement refused after rows 0 to 3 takes no number, so
    // the referee's announcement that follows becomes row 4.
    int32_t index = 0;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LobbyOutcome outcome = Game(*c.sender, "CHAT", c.line);
        ASSERT_EQ(c.code, outcome.code) << outcome.reason;
        if (c.code != 0)
            continue;
        char key[16];  // the list's key text of an i32 "INDEX"
        // The key is the number padded to ten digits, so row 4 is "0000000004".
        std::snprintf(key, sizeof key, "%010d", static_cast<int>(index++));
        ASSERT_TRUE(lists.WaitField(kChat, key, "MESSAGE", c.line.getValueText("MESSAGE", "")));
        const NetMsg row = lists.Row(kChat, key);
        // "player" in the table stands for the player's id. Other entries are compared as they
        // are, and "-" matches the default that is read when the row has no FROM_ID.
        const std::string from = std::string(c.from) == "player" ? player->playerId : c.from;
        EXPECT_EQ(from, row.getValueText("FROM_ID", "-"));
        EXPECT_EQ(c.line.getValueText("CONTENT_CODE", ""), row.getValueText("CONTENT_CODE", ""));
        // None of the lines above carries a TIMESTAMP, so the one in the row must have been added
        // on the way.
        EXPECT_FALSE(row.getValueText("TIMESTAMP", "").empty());
        // The token identifies the sender. The row goes to the list's receivers, so the token must
        // not be copied into it with the rest of the line.
        EXPECT_FALSE(row.hasField(NET_SESSION_TOKEN_FIELD));
    }
}

// The queues kept only for their consumer's presence do nothing, so they
// never acknowledge a request: the referee's is refused as a player's is.
TEST_F(GameTest, AQueueThatDoesNothingRefusesEveryRequest)
{
    MakeGameWithPlayer();
    for (const char* queue : {"DURODIVE.UPDATE.RECT", "HANDOUT.DELETE", "CONDITION.UPDATE"})
        for (LobbyTestClient* sender : {referee, player}) {
            SCOPED_TRACE(queue);
            NetMsg request;
            request.addString("PLAYER_ID", sender->playerId);
            // A freshly generated id keeps the field well formed, so the refusal cannot be blamed
            // on a bad value.
            request.addString("DURODIVE_ID", TTID::Generate().str());
            const LobbyOutcome outcome = Game(*sender, queue, request);
            // Code 10 differs from the codes for a bad request, a missing session and a missing
            // right, so a caller can tell that the queue itself does nothing.
            EXPECT_EQ(10, outcome.code);
            EXPECT_FALSE(outcome.reason.empty());
        }
}

// A character (an owner id that is no player) belongs to its first writer:
// its owner and the referee write it, nobody else, also after a restart;
// other players' ids are never a character.
TEST_F(GameTest, ACharacterIsWrittenByItsOwnerAndTheRefereeOnly)
{
    MakeGameWithPlayer();
    ASSERT_EQ(0, Activate(*referee, true).code);
    ASSERT_EQ(0, Activate(*player, true).code);
    // This is the id of a real player who has not joined the game. It must not be claimed as a
    // character the way a fresh id can be.
    const std::string outsider = LoggedOn("outsider").playerId;
    const std::string hero = TTID::Generate().str();
    const std::string villain = TTID::Generate().str();
    GameLists view(connection.get(), gameId);
    ASSERT_TRUE(view.WaitSnapshots());

    // The first write decides the owner: hero now belongs to the player and villain to the
    // referee.
    ASSERT_EQ(0, Set(*player, hero, "current_hp", "9").code);
    ASSERT_EQ(0, Set(*referee, villain, "current_hp", "30").code);
    // The referee's write changes the value but must not take over the character. The player's
    // next write to hero, which has to succeed, proves that.
    ASSERT_EQ(0, Set(*referee, hero, "current_hp", "8").code);
    ASSERT_EQ(0, Set(*player, hero, "move", "6").code);
    ASSERT_TRUE(view.WaitField(kData, hero + "move", "VALUE", "6"));
    // The row for "move" was written last and has arrived, so the referee's 8 should already have
    // replaced the player's 9.
    EXPECT_EQ("8", view.Row(kData, hero + "current_hp").getValueText("VALUE", ""));

    // A character has an initiative of its own. The 12 is looked up again after the restart.
    NetMsg heroInitiative = Fields({{"PLAYER_ID", hero}});
    heroInitiative.addI32("INITIATIVE", 12);
    EXPECT_EQ(0, Game(*player, "COMBAT_STATUS", heroInitiative).code);
    // Every kind of write to the referee's character, or to a player who is
    // no member, is refused; one refused update refuses its whole batch.
    auto refused = [&](const std::string& owner) {
        SCOPED_TRACE(owner);
        EXPECT_EQ(3, Set(*player, owner, "current_hp", "0").code);
        NetMsg arms = Fields({{"PLAYER_ID", owner}, {"VARIABLE", "#arms"}, {"VALUE", "axe"}});
        arms.addI32("TREAT_AS", 2);
        EXPECT_EQ(3, Game(*player, "DATA_DICTIONARY.ARRAY_ADD", arms).code);
        EXPECT_EQ(3, Game(*player, "DATA_DICTIONARY.DELETE",
                          Fields({{"PLAYER_ID", owner}, {"VARIABLE", "current_hp"}}))
                         .code);
        NetMsg initiative = Fields({{"PLAYER_ID", owner}});
        initiative.addI32("INITIATIVE", 1);
        EXPECT_EQ(3, Game(*player, "COMBAT_STATUS", initiative).code);
    };
    refused(villain);
    refused(outsider);
    NetMsg mixed;
    for (const std::string& owner : {hero, villain}) {
        // The permitted update for hero comes first in the batch. A service that applied updates
        // one after another would already have stored it when it reached villain, and the check
        // for the "mixed" row at the end would find it.
        NetMsg update =
            Fields({{"PLAYER_ID", owner}, {"VARIABLE", "mixed"}, {"INDEX", ""}, {"VALUE", "1"}});
        update.addI32("TREAT_AS", 1);
        mixed.addMsg(owner == hero ? "UPDATE00000" : "UPDATE00001", update);
    }
    EXPECT_EQ(3, Game(*player, "DATA_DICTIONARY.SET", mixed).code);

    // The restart helper can fail through assertions, which end only the helper itself. The macro
    // makes such a failure end the test too.
    ASSERT_NO_FATAL_FAILURE(RestartStandIn());
    // The player is the first to write to villain after the restart. If ownership were lost, this
    // write would claim the character, so the refusal shows that the owner was kept and not
    // decided anew.
    EXPECT_EQ(3, Set(*player, villain, "current_hp", "0").code);
    ASSERT_EQ(0, Set(*player, hero, "current_hp", "7").code);
    GameLists after(connection.get(), gameId);
    ASSERT_TRUE(after.WaitSnapshots());
    EXPECT_TRUE(after.WaitField(kData, hero + "current_hp", "VALUE", "7"));
    EXPECT_EQ("30", after.Row(kData, villain + "current_hp").getValueText("VALUE", ""));
    EXPECT_EQ("12", after.Row(kData, hero + "initiative").getValueText("VALUE", ""));
    // Nothing of the refused batch may be stored, not even the part for the player's own
    // character. Reading from a new view after the restart shows that it did not reach the kept
    // rows either.
    EXPECT_EQ(0u, after.Row(kData, hero + "mixed").getFieldCount());
}

TEST_F(GameTest, AListStopsGrowingBeforeItsSnapshotOutgrowsABrokerFrame)
{
    MakeGameWithPlayer();
    const std::string big(64 * 1024, 'x');
    int added = 0;
    LobbyOutcome outcome;
    // The bound of 400 keeps the loop finite if the service never refuses; that would be 25 MiB of
    // values.
    for (; added < 400; ++added) {
        outcome = ArrayCall(*player, "DATA_DICTIONARY.ARRAY_ADD", "#big", "VALUE", big);
        if (outcome.code != 0)
            break;
    }
    // A request that got no answer would also end the loop, so the test first makes sure that the
    // service replied and then looks at the code.
    ASSERT_TRUE(outcome.answered);
    EXPECT_EQ(3, outcome.code);
    // With 64 KiB values, 41 to 63 accepted elements put the limit between about 2.5 MiB and 4
    // MiB. The lower bound catches a limit that is too strict, the upper one a limit that is too
    // loose.
    EXPECT_GT(added, 40);
    EXPECT_LT(added, 64);
    // The fullest list still reaches a new receiver in one snapshot.
    {
        // The receiver is created after the list is full, so it has to get all the rows through
        // the snapshot and not as single updates.
        GameLists lists(connection.get(), gameId);
        // About 3.5 MiB of snapshot: give a loaded machine time to carry it.
        ASSERT_TRUE(lists.WaitSnapshots(30000));
        // The array is all that this test has written so far, so the number of rows equals the
        // number of accepted additions.
        EXPECT_EQ(static_cast<size_t>(added), lists.Size(kData));
    }
    ASSERT_EQ(0, Game(*player, "DATA_DICTIONARY.DELETE",
                      Fields({{"PLAYER_ID", player->playerId}, {"VARIABLE", "#big"}}))
                     .code);
    // A full list is not stuck: once the big variable is deleted, writes are accepted again.
    EXPECT_EQ(0, Set(*player, player->playerId, "hp", "1").code);
}

// A snapshot goes to the reply topic of the connection that asked, and a
// request naming another connection's reply topic is dropped: the first
// snapshot that arrives there is the owner's own, made after a row the
// other's would not hold.
TEST_F(GameTest, ASnapshotGoesOnlyToTheAskersOwnReplyTopic)
{
    MakeGameWithPlayer();
    const std::string list = Prefixed(gameId + ".LIST.DATA_DICTIONARY");
    std::unique_ptr<cms::Session> mine = connection->createSession();
    // Only the connection that made a temporary topic can consume from it, but another connection
    // can still name it as a reply topic. That is the case tested here.
    std::unique_ptr<cms::TemporaryTopic> replies = mine->createTemporaryTopic();
    std::unique_ptr<cms::MessageConsumer> snapshots = mine->createConsumer(replies.get());
    std::vector<std::unique_ptr<cms::Session>> askers;
    // Sends a snapshot request over the given connection, with the same reply topic each time. The
    // sessions are kept in a list so that they stay open until the test closes them.
    auto ask = [&](cms::Connection& from) {
        askers.push_back(from.createSession());
        std::unique_ptr<cms::MessageProducer> producer =
            askers.back()->createProducer(askers.back()->createTopic(list + ".INITIAL").get());
        std::unique_ptr<cms::MapMessage> request = askers.back()->createMapMessage();
        request->setIntProperty("__NetListAction", 200);
        request->setCMSReplyTo(replies.get());
        producer->send(request.get());
    };
    std::unique_ptr<cms::Connection> other = ConnectToTestBroker();
    // The order of these three steps carries the proof. Were the row written before the other
    // connection asks, both snapshots would hold it and the first one to arrive would tell
    // nothing.
    ask(*other);
    ASSERT_EQ(0, Set(*player, player->playerId, "hp", "1").code);
    ask(*connection);

    std::unique_ptr<cms::Message> first = snapshots->receive(8000);
    // receive() gives null when the time runs out, and the cast gives null for null as well as for
    // another kind of message, so the one assertion below covers both failures.
    const auto* map = dynamic_cast<const cms::MapMessage*>(first.get());
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(100, map->getIntProperty("__NetListAction"));
    bool holdsTheRow = false;
    // Each map entry holds one whole row in serialised form. The loop looks through all of them,
    // because the place of the wanted row in the snapshot is not fixed.
    for (const cms::MapEntry& entry : map->getEntries()) {
        const std::vector<unsigned char>& bytes = entry.getBytes();
        NetMsg row;
        ASSERT_EQ(NETMSG_OK, row.readMsg(bytes.data(), uint32_t(bytes.size())));
        holdsTheRow = holdsTheRow || row.getValueText("KEY", "") == player->playerId + "hp";
    }
    EXPECT_TRUE(holdsTheRow);
    for (auto& session : askers)
        session->close();
    other->close();
}

TEST_F(GameTest, ARestartHostsTheGameAgainWithItsRows)
{
    MakeGameWithPlayer();
    ASSERT_EQ(0, Activate(*player, true).code);
    // This value has to outlive the process. It is read back through a receiver that is created
    // after the restart, so it can come only from what the service kept.
    ASSERT_EQ(0, Set(*player, player->playerId, "hp", "7").code);
    ASSERT_NO_FATAL_FAILURE(RestartStandIn());

    // Nobody started a session since: the game is hosted from the database.
    GameLists lists(connection.get(), gameId);
    ASSERT_TRUE(lists.WaitSnapshots());
    EXPECT_TRUE(lists.WaitField(kData, player->playerId + "hp", "VALUE", "7"));
    EXPECT_TRUE(lists.WaitField(kMembers, player->playerId, "CHARACTER_NAME", "Sir Paul"));
    // Reading old rows is not enough: the game that was hosted again must also take new writes and
    // pass them on.
    ASSERT_EQ(0, Set(*player, player->playerId, "hp", "6").code);
    EXPECT_TRUE(lists.WaitField(kData, player->playerId + "hp", "VALUE", "6"));
}

// Builds an upload request for one piece. The checksum is a parameter and is not worked out from
// the bytes, so a test can send one that does not match.
NetMsg Piece(const std::string& id, uint32_t block, const std::string& bytes, int64_t crc)
{
    NetMsg m;
    m.addString("RESOURCE_ID", id);
    m.addOpaque("DATA", bytes.data(), uint32_t(bytes.size()));
    m.addU32("BLOCK_IDX", block);
    m.addI64("CRC32_CHECKSUM", crc);
    return m;
}

TEST_F(GameTest, ResourcesAreSharedByTheirSourceInCheckedPieces)
{
    MakeGameWithPlayer();
    GameLists lists(connection.get(), gameId);
    ASSERT_TRUE(lists.WaitSnapshots());
    // The resource list is the first of the six and is reached by its number here.
    const auto kResources = static_cast<ListIndex>(0);
    const std::string id = "Map00000000000000001";
    // The size is 2 * 32768 + 10 = 65546 bytes, which makes two full pieces and a last one of 10
    // bytes.
    std::string file(2 * 32768 + 10, 'm');
    // Position 40000 lies in piece 1, at offset 7232. Without this byte pieces 0 and 1 would be
    // identical, and a mix-up of the two would go unnoticed.
    file[40000] = 'x';
    // substr stops at the end of the string, so block(2) gives the 10 remaining bytes without a
    // special case.
    const auto block = [&](uint32_t i) { return file.substr(i * 32768, 32768); };
    const auto crc = [](const std::string& b) { return int64_t(ttCrc32(b.data(), b.size(), 0)); };

    ASSERT_EQ(0, Game(*referee, "RESOURCE.ADD", Announcement(id, referee->playerId, file)).code);
    ASSERT_TRUE(lists.WaitField(kResources, id, "SOURCE_ID", referee->playerId));
    NetMsg row = lists.Row(kResources, id);
    NetMsgDt time;
    ASSERT_EQ(NETMSG_OK, row.getDt("MODIFIED_TIME", time));
    EXPECT_EQ(1700000000, time.seconds);
    int32_t subtype = 0;
    EXPECT_EQ(NETMSG_OK, row.getI32("SUBTYPE", subtype));
    const NetMsg* index = nullptr;
    ASSERT_EQ(NETMSG_OK, row.getMsg("DATA_INDEX", index));
    // DATA_INDEX names the pieces that the service holds. An announcement brings no data, so it
    // must be present but empty until the uploads below.
    EXPECT_EQ(0u, index->getFieldCount());
    // A second announcement of the source changes nothing.
    EXPECT_EQ(0, Game(*referee, "RESOURCE.ADD", Announcement(id, referee->playerId, file)).code);

    // Refused: another's id, a claimed source, a bad id, a wrong block size;
    // a refresh or a piece from anyone but the source.
    EXPECT_EQ(5, Game(*player, "RESOURCE.ADD", Announcement(id, player->playerId, file)).code);
    EXPECT_EQ(3, Game(*player, "RESOURCE.ADD",
                      Announcement("Map00000000000000002", referee->playerId, file))
                     .code);
    // The id becomes part of the name of the files in which pieces are kept, so one that contains
    // path parts must be refused.
    EXPECT_EQ(
        1, Game(*player, "RESOURCE.ADD", Announcement("../../x/ab", player->playerId, file)).code);
    // The id is unused and the sender is the source, so the size of 3 MiB (3 << 20 bytes) with its
    // block size is what remains to be refused.
    NetMsg wrongBlock =
        Announcement("Map00000000000000003", player->playerId, std::string(3 << 20, 'b'));
    EXPECT_EQ(1, Game(*player, "RESOURCE.ADD", wrongBlock).code);
    EXPECT_EQ(3, Game(*player, "RESOURCE.UPDATE", Announcement(id, player->playerId, file)).code);
    // The index, the bytes and the checksum are all correct, so the sender is the one thing wrong
    // with this piece.
    EXPECT_EQ(3,
              Game(*player, "RESOURCE.UPLOAD_PIECE", Piece(id, 0, block(0), crc(block(0)))).code);

    // Pieces: index, length and CRC are checked.
    struct Case
    {
        const char* what;
        uint32_t index;
        std::string bytes;
        int64_t crc;
        int code;
    } cases[] = {
        {"index past the end", 3, block(2), crc(block(2)), 1},
        {"short piece", 0, block(0).substr(1), crc(block(0).substr(1)), 1},
        {"wrong CRC", 1, block(1), crc(block(1)) ^ 1, 1},
        {"last piece", 2, block(2), crc(block(2)), 0},
        {"first piece", 0, block(0), crc(block(0)), 0},
        {"middle piece", 1, block(1), crc(block(1)), 0},
    };
    for (const Case& c : cases) {
        const LobbyOutcome out =
            Game(*referee, "RESOURCE.UPLOAD_PIECE", Piece(id, c.index, c.bytes, c.crc));
        EXPECT_EQ(c.code, out.code) << c.what << ": " << out.reason;
        if (c.code == 0) {
            // The answer repeats how many bytes were stored: 10 for the last piece and 32768 for
            // the others.
            EXPECT_EQ(std::to_string(c.bytes.size()), out.Text("DATA_SIZE")) << c.what;
        }
    }
    ASSERT_TRUE(RunLoopUntil(
        [&] {
            const NetMsg r = lists.Row(kResources, id);
            const NetMsg* i = nullptr;
            // The index pointer is set only when getMsg succeeds, so the code has to be checked
            // before the count is read. Three entries mean that each good piece counts once and
            // the refused ones not at all.
            return r.getMsg("DATA_INDEX", i) == NETMSG_OK && i->getFieldCount() == 3;
        },
        5000));

    // Every member downloads; a block not held is refused.
    NetMsg request;
    request.addString("RESOURCE_ID", id);
    // Block 1 is the piece with the odd byte in it, so receiving another piece by mistake would
    // fail the comparison below.
    request.addU32("BLOCK_IDX", 1);
    const LobbyOutcome piece = Game(*player, "RESOURCE.DOWNLOAD_PIECE", request);
    ASSERT_EQ(0, piece.code) << piece.reason;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(NETMSG_OK, piece.reply.getOpaque("DATA", data, length));
    EXPECT_EQ(block(1), std::string(reinterpret_cast<const char*>(data), length));
    EXPECT_EQ(std::to_string(crc(block(1))), piece.Text("CRC32_CHECKSUM"));

    // A refresh by the source starts over without pieces.
    const std::string newer(100, 'n');
    ASSERT_EQ(0,
              Game(*referee, "RESOURCE.UPDATE", Announcement(id, referee->playerId, newer)).code);
    ASSERT_TRUE(lists.WaitField(kResources, id, "FILE_SIZE", "100"));
    // The refreshed file has 100 bytes and so only block 0. Block 1 is both past the end and not
    // held, and the test accepts any refusal.
    EXPECT_NE(0, Game(*player, "RESOURCE.DOWNLOAD_PIECE", request).code);

    // A description nested in a member update is an announcement.
    ASSERT_EQ(0, Activate(*player, true).code);
    NetMsg update =
        Fields({{"PLAYER_ID", player->playerId}, {"TOKEN_IMAGE_ID", "Tok00000000000000001"}});
    // The description travels inside the member update under RESOURCE, with the same id as
    // TOKEN_IMAGE_ID and the player as its source. No separate RESOURCE.ADD is sent for it.
    NetMsg nested = Announcement("Tok00000000000000001", player->playerId, "token");
    update.addMsg("RESOURCE", nested);
    ASSERT_EQ(0, Game(*player, "MEMBER.UPDATE", update).code);
    EXPECT_TRUE(lists.WaitField(kResources, "Tok00000000000000001", "SOURCE_ID", player->playerId));

    // Deleted by the source or the referee only: the row and the pieces go.
    const auto remove = [&](LobbyTestClient& c, const std::string& resource) {
        return Game(c, "RESOURCE.DELETE", Fields({{"RESOURCE_ID", resource}})).code;
    };
    // The player is neither the source nor the referee, so this gives 3. The next id was never
    // announced and gives 4. The third call shows the referee deleting a resource whose source is
    // the player.
    EXPECT_EQ(3, remove(*player, id));
    EXPECT_EQ(4, remove(*player, "Map00000000000000009"));
    EXPECT_EQ(0, remove(*referee, "Tok00000000000000001"));
    EXPECT_TRUE(lists.WaitField(kResources, "Tok00000000000000001", "SOURCE_ID", ""));
    // The refresh dropped the old pieces, so a new one is uploaded and fetched once. Only then
    // does the failed download after the deletion show that the piece went with the row.
    ASSERT_EQ(0, Game(*referee, "RESOURCE.UPLOAD_PIECE", Piece(id, 0, newer, crc(newer))).code);
    NetMsg first;
    first.addString("RESOURCE_ID", id);
    first.addU32("BLOCK_IDX", 0);
    ASSERT_EQ(0, Game(*player, "RESOURCE.DOWNLOAD_PIECE", first).code);
    EXPECT_EQ(0, remove(*referee, id));
    EXPECT_TRUE(lists.WaitField(kResources, id, "FILE_SIZE", ""));
    EXPECT_EQ(4, Game(*player, "RESOURCE.DOWNLOAD_PIECE", first).code);
}

TEST_F(GameTest, APictureSharedByOneParticipantArrivesCheckedAtAnother)
{
    MakeGameWithPlayer();
    const TTID id("Pic00000000000000001");
    const std::string assets = dir + "/assets";
    ASSERT_TRUE(WriteDescription(assets));
    const std::string picture = WritePicture(assets + "/picture.png", 150, 7);
    // The picture must be large enough for several pieces, or the transfer would not show that
    // they are put together correctly.
    ASSERT_EQ(3u, ResourceBlockCount(uint32_t(picture.size())));

    // The two participants have separate cache directories, so the picture can reach the second
    // one only through the service.
    ResourcePeer a(referee->manager, connection.get(), Prefixed(gameId), referee->playerId,
                   wxString::FromUTF8(dir + "/cache-a"));
    a.assets.LoadDirectory(wxString::FromUTF8(assets), nullptr);
    // The cache path is declared outside the blocks because two participants use it one after the
    // other. The first is destroyed at the end of its block, before the second opens the same
    // directory.
    const wxString cacheB = wxString::FromUTF8(dir + "/cache-b");
    {
        ResourcePeer b(player->manager, connection.get(), Prefixed(gameId), player->playerId,
                       cacheB);
        ASSERT_TRUE(a.transfer.UploadResource(id, false));
        ASSERT_TRUE(RunLoopUntil([&] { return b.store.HasResource(id); }, 30000));
        EXPECT_EQ(picture, HeldBytes(b, id));
        const std::string cached = ReadTextFile(b.store.GetCacheFileName(id).utf8_string());
        // In the cache file the picture starts at byte 112 and follows unchanged, so the file is
        // exactly that much longer than the picture.
        ASSERT_EQ(112 + picture.size(), cached.size());
        EXPECT_EQ(picture, cached.substr(112));
    }
    // Started again on its cache, the participant asks for no piece.
    {
        ResourcePeer b(player->manager, connection.get(), Prefixed(gameId), player->playerId,
                       cacheB);
        // Here the picture has to come from the cache. The request counter is read after that,
        // when a needless download would already have been asked for.
        ASSERT_TRUE(RunLoopUntil([&] { return b.loaded == 1; }, 10000));
        EXPECT_EQ(picture, HeldBytes(b, id));
        EXPECT_EQ(0, b.downloadRequests);

        // A refresh with a file of another size reaches it.
        const std::string newer = WritePicture(assets + "/picture.png", 100, 11);
        // The new time lies an hour ahead, so the file counts as changed even if both pictures
        // were written within the same tick of the file system's clock.
        const wxDateTime later = wxDateTime::Now() + wxTimeSpan::Hours(1);
        wxFileName(wxString::FromUTF8(assets + "/picture.png")).SetTimes(&later, &later, &later);
        ASSERT_NE(picture.size(), newer.size());
        ASSERT_TRUE(a.transfer.UploadResource(id, true));
        // The participant already holds the old picture, so HasResource() would be true at once.
        // Comparing the bytes is what waits for the new one.
        ASSERT_TRUE(RunLoopUntil([&] { return HeldBytes(b, id) == newer; }, 30000));
        EXPECT_EQ(newer, ReadTextFile(b.store.GetCacheFileName(id).utf8_string()).substr(112));
    }
}

TEST_F(GameTest, ADamagedPieceFromTheServiceIsNeverUsed)
{
    MakeGameWithPlayer();
    const TTID id("Pic00000000000000001");
    const std::string assets = dir + "/assets";
    ASSERT_TRUE(WriteDescription(assets));
    const std::string picture = WritePicture(assets + "/picture.png", 150, 3);
    ResourcePeer a(referee->manager, connection.get(), Prefixed(gameId), referee->playerId,
                   wxString::FromUTF8(dir + "/cache-a"));
    a.assets.LoadDirectory(wxString::FromUTF8(assets), nullptr);
    ASSERT_TRUE(a.transfer.UploadResource(id, false));
    // The record may not exist yet, hence the null check. The piece file is changed next, so the
    // test waits until all three pieces are on the service and nothing is left to upload; a late
    // upload could otherwise overwrite the damage.
    ASSERT_TRUE(RunLoopUntil(
        [&] {
            const FileShareItem* r = a.transfer.GetRecord(id);
            return r && r->CountBlocksOnServer() == 3 && !a.transfer.IsUploadQueued(id);
        },
        20000));

    // The stand-in's copy of the middle piece is damaged on its disk.
    const std::string piecePath = database + ".pieces/" + gameId + "/" + id.str() + ".1";
    const std::string good = ReadTextFile(piecePath);
    ASSERT_EQ(32768u, good.size());
    std::string bad = good;
    // Flipping one bit keeps the length at 32768, so a check of the size cannot notice it and only
    // the checksum can.
    bad[100] = char(bad[100] ^ 0x40);
    ASSERT_TRUE(WriteTextFile(piecePath, bad));

    // The second participant starts after the damage is done, so it never had a chance to fetch
    // the sound piece.
    ResourcePeer b(player->manager, connection.get(), Prefixed(gameId), player->playerId,
                   wxString::FromUTF8(dir + "/cache-b"));
    // Three pieces need three requests, so ten show that the bad one was asked for again and
    // again. Waiting for that gives the checks below weight: nothing was accepted even after
    // several tries.
    ASSERT_TRUE(RunLoopUntil([&] { return b.downloadRequests >= 10; }, 20000));
    EXPECT_FALSE(b.store.HasResource(id));
    EXPECT_FALSE(b.transfer.GetRecord(id)->HasBlock(1));
    // The cache file must not appear while a piece is missing, or a later start could load an
    // incomplete picture from it.
    EXPECT_FALSE(Exists(b.store.GetCacheFileName(id).utf8_string()));

    // Once the piece is sound again the download completes.
    ASSERT_TRUE(WriteTextFile(piecePath, good));
    ASSERT_TRUE(RunLoopUntil([&] { return b.store.HasResource(id); }, 20000));
    EXPECT_EQ(picture, HeldBytes(b, id));
}

}  // namespace
