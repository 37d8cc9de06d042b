// The game's destinations: every name and kind for a game id, the names of an
// empty and of an unsafe game id, and the report of a request's outcome.
#include <string>

#include <gtest/gtest.h>

#include "DurodIve/session/GameConnectionText.h"
#include "DurodIve/session/GameNetwork.h"
#include "DurodIve/session/GameStatusReport.h"

namespace {

const TTID kGame("Game4567890123456789");

using K = GameEndpointKind;
using H = GameEndpointHandler;

struct EndpointCase
{
    GameEndpoint endpoint;
    const char* name;
    K kind;
    H handler;
};

const EndpointCase kEndpointCases[] = {
    {GAME_DURODIVE_ADD, "Game4567890123456789.SERVICE.DURODIVE.ADD", K::Request, H::DurodIveAdd},
    {GAME_DURODIVE_UPDATE, "Game4567890123456789.SERVICE.DURODIVE.UPDATE", K::Request,
     H::StatusReport},
    {GAME_DURODIVE_DELETE, "Game4567890123456789.SERVICE.DURODIVE.DELETE", K::Request,
     H::StatusReport},
    {GAME_DURODIVE_PING, "Game4567890123456789.SERVICE.DURODIVE.PING", K::Request, H::StatusReport},
    {GAME_DURODIVE_DOODLE, "Game4567890123456789.SERVICE.DURODIVE.DOODLE", K::Request,
     H::StatusReport},
    {GAME_DURODIVE_UPDATE_RECT, "Game4567890123456789.SERVICE.DURODIVE.UPDATE.RECT", K::Request,
     H::StatusReport},
    {GAME_HANDOUT_ADD, "Game4567890123456789.SERVICE.HANDOUT.ADD", K::Request, H::StatusReport},
    {GAME_HANDOUT_UPDATE, "Game4567890123456789.SERVICE.HANDOUT.UPDATE", K::Request,
     H::StatusReport},
    {GAME_HANDOUT_DELETE, "Game4567890123456789.SERVICE.HANDOUT.DELETE", K::Request,
     H::StatusReport},
    {GAME_CONDITION_ADD, "Game4567890123456789.SERVICE.CONDITION.ADD", K::Request, H::StatusReport},
    {GAME_CONDITION_UPDATE, "Game4567890123456789.SERVICE.CONDITION.UPDATE", K::Request,
     H::StatusReport},
    {GAME_CONDITION_DELETE, "Game4567890123456789.SERVICE.CONDITION.DELETE", K::Request,
     H::StatusReport},
    {GAME_OBJECT_ADD, "Game4567890123456789.SERVICE.OBJECT.ADD", K::Request, H::StatusReport},
    {GAME_OBJECT_UPDATE, "Game4567890123456789.SERVICE.OBJECT.UPDATE", K::Request, H::StatusReport},
    {GAME_OBJECT_DELETE, "Game4567890123456789.SERVICE.OBJECT.DELETE", K::Request, H::StatusReport},
    {GAME_MEMBER_UPDATE, "Game4567890123456789.SERVICE.MEMBER.UPDATE", K::Request, H::StatusReport},
    {GAME_MEMBER_ACTIVATE, "Game4567890123456789.SERVICE.MEMBER.ACTIVATE", K::Request,
     H::StatusReport},
    {GAME_MEMBER_ADD_NPC, "Game4567890123456789.SERVICE.MEMBER.ADD_NPC", K::Request,
     H::StatusReport},
    {GAME_RESOURCE_ADD, "Game4567890123456789.SERVICE.RESOURCE.ADD", K::Request, H::StatusReport},
    {GAME_RESOURCE_UPDATE, "Game4567890123456789.SERVICE.RESOURCE.UPDATE", K::Request,
     H::StatusReport},
    {GAME_RESOURCE_DELETE, "Game4567890123456789.SERVICE.RESOURCE.DELETE", K::Request,
     H::StatusReport},
    {GAME_DATA_DICTIONARY_SET, "Game4567890123456789.SERVICE.DATA_DICTIONARY.SET", K::Request,
     H::StatusReport},
    {GAME_DATA_DICTIONARY_DELETE, "Game4567890123456789.SERVICE.DATA_DICTIONARY.DELETE", K::Request,
     H::StatusReport},
    {GAME_DATA_DICTIONARY_ARRAY_ADD, "Game4567890123456789.SERVICE.DATA_DICTIONARY.ARRAY_ADD",
     K::Request, H::StatusReport},
    {GAME_DATA_DICTIONARY_ARRAY_DELETE, "Game4567890123456789.SERVICE.DATA_DICTIONARY.ARRAY_DELETE",
     K::Request, H::StatusReport},
    {GAME_CHAT, "Game4567890123456789.SERVICE.CHAT", K::Request, H::StatusReport},
    {GAME_COMBAT_STATUS, "Game4567890123456789.SERVICE.COMBAT_STATUS", K::Request, H::StatusReport},
    {GAME_NETLIST_START_DYNAMIC, "Game4567890123456789.SERVICE.NETLIST.START_DYNAMIC", K::Request,
     H::StatusReport},
    {GAME_NETLIST_DELETE, "Game4567890123456789.SERVICE.NETLIST.DELETE", K::Request,
     H::StatusReport},
    {GAME_PLAYER_PING, "LOBBY.SERVICE.PLAYER.PING", K::Request, H::StatusReport},
    {GAME_GAME_UPDATE, "LOBBY.SERVICE.GAME.UPDATE", K::Plain, H::None},
    {GAME_PLAYER_LOGOFF, "LOBBY.SERVICE.PLAYER.LOGOFF", K::Plain, H::None},
    {GAME_RESOURCE_UPLOAD_PIECE, "Game4567890123456789.SERVICE.RESOURCE.UPLOAD_PIECE", K::Request,
     H::ResourceUploadPiece},
    {GAME_RESOURCE_DOWNLOAD_PIECE, "Game4567890123456789.SERVICE.RESOURCE.DOWNLOAD_PIECE",
     K::Request, H::ResourceDownloadPiece},
    {GAME_BROADCAST_DURODIVE_PING, "Game4567890123456789.BROADCAST.DURODIVE.PING", K::Broadcast,
     H::DurodIvePing},
    {GAME_BROADCAST_DURODIVE_DOODLE, "Game4567890123456789.BROADCAST.DURODIVE.DOODLE", K::Broadcast,
     H::DurodIveDoodle},
};

TEST(GameNetworkTest, EveryEndpointInCreationOrderWithItsNameKindAndHandler)
{
    ASSERT_EQ(std::size(kEndpointCases), size_t(GAME_ENDPOINT_COUNT));
    ASSERT_EQ(GameEndpoints().size(), size_t(36));
    for (size_t i = 0; i < std::size(kEndpointCases); ++i) {
        const EndpointCase& c = kEndpointCases[i];
        SCOPED_TRACE(c.name);
        const GameEndpointEntry& entry = GameEndpoints()[i];
        EXPECT_EQ(entry.endpoint, c.endpoint);
        EXPECT_EQ(int(c.endpoint), int(i));
        EXPECT_EQ(GameEndpointName(kGame, c.endpoint), c.name);
        EXPECT_EQ(entry.kind, c.kind);
        EXPECT_EQ(entry.handler, c.handler);
    }
}

TEST(GameNetworkTest, TheSixListsInStartOrderWithTheirKeys)
{
    const struct
    {
        GameList list;
        const char* name;
        const char* key;
    } cases[] = {
        {GAME_LIST_RESOURCES, "Game4567890123456789.LIST.RESOURCES", "RESOURCE_ID"},
        {GAME_LIST_DURODIVES, "Game4567890123456789.LIST.DURODIVES", "DURODIVE_ID"},
        {GAME_LIST_MEMBERS, "Game4567890123456789.LIST.MEMBERS", "PLAYER_ID"},
        {GAME_LIST_DATA_DICTIONARY, "Game4567890123456789.LIST.DATA_DICTIONARY", "KEY"},
        {GAME_LIST_CHAT, "Game4567890123456789.LIST.CHAT", "INDEX"},
        {GAME_LIST_HANDOUTS, "Game4567890123456789.LIST.HANDOUTS", "HANDOUT_ID"},
    };
    ASSERT_EQ(std::size(cases), size_t(GAME_LIST_COUNT));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(GameLists()[i].list, cases[i].list);
        EXPECT_EQ(GameListName(kGame, cases[i].list), cases[i].name);
        EXPECT_STREQ(GameLists()[i].keyField, cases[i].key);
    }
}

TEST(GameNetworkTest, AnEmptyGameIdNamesInvalidAndAnUnsafeOneNamesNothing)
{
    const TTID empty;
    EXPECT_EQ(GameEndpointName(empty, GAME_CHAT), "(invalid).SERVICE.CHAT");
    EXPECT_EQ(GameListName(empty, GAME_LIST_MEMBERS), "(invalid).LIST.MEMBERS");
    // The lobby names do not depend on the game.
    EXPECT_EQ(GameEndpointName(empty, GAME_PLAYER_LOGOFF), "LOBBY.SERVICE.PLAYER.LOGOFF");

    // Wildcards and separators of a peer's id never become a destination.
    for (const char* id : {"Game45678901234567>*", "Game4567890123,56789", "short"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(GameEndpointName(TTID(id), GAME_CHAT), "");
        EXPECT_EQ(GameListName(TTID(id), GAME_LIST_CHAT), "");
        EXPECT_EQ(GameEndpointName(TTID(id), GAME_PLAYER_PING), "LOBBY.SERVICE.PLAYER.PING");
    }
}

TEST(GameStatusReportTest, OutcomeToItsLineAndWhetherTheStatusBarShowsIt)
{
    const std::string chat = "Game4567890123456789.SERVICE.CHAT";
    const struct
    {
        const char* what;
        const std::string* name;
        bool timedOut;
        bool failedSend;
        int code;
        const char* text;
        bool succeeded;
        const char* line;
    } cases[] = {
        {"code 0", &chat, false, false, 0, "", true,
         "API Result: [SUCCESS] Game4567890123456789.SERVICE.CHAT  <>"},
        {"code 0 with a reason", &chat, false, false, 0, "done", true,
         "API Result: [SUCCESS] Game4567890123456789.SERVICE.CHAT  <done>"},
        {"non-zero code", &chat, false, false, 7, "nope", false,
         "API Result: [FAILED] Game4567890123456789.SERVICE.CHAT  <nope>"},
        {"negative code", &chat, false, false, -1, "broken", false,
         "API Result: [FAILED] Game4567890123456789.SERVICE.CHAT  <broken>"},
        // A time-out has code 0 and the destination as its text.
        {"time-out", &chat, true, false, 0, "Game4567890123456789.SERVICE.CHAT", false,
         "API Result: [FAILED] Game4567890123456789.SERVICE.CHAT  "
         "<Game4567890123456789.SERVICE.CHAT>"},
        {"failed send", &chat, false, true, 0, "connection lost", false,
         "API Result: [FAILED] Game4567890123456789.SERVICE.CHAT  <connection lost>"},
        {"no sender", nullptr, false, false, 3, "gone", false, "API Result: [FAILED] ???  <gone>"},
        {"no sender, code 0", nullptr, false, false, 0, "", true, "API Result: [SUCCESS] ???  <>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GameStatusReport report =
            MakeGameStatusReport(c.name, c.timedOut, c.failedSend, c.code, c.text);
        EXPECT_EQ(report.succeeded, c.succeeded);
        EXPECT_EQ(report.text, c.line);
    }
}

TEST(GameConnectionTextTest, TheLoggedConnectionShowsNoUserAndNoPassword)
{
    const struct
    {
        const char* connection;
        const char* logged;
    } cases[] = {
        {"tcp://127.0.0.1:61616", "tcp://127.0.0.1:61616"},
        {"tcp://bob:secret@127.0.0.1:61616", "tcp://127.0.0.1:61616"},
        {"tcp://bob@127.0.0.1:61616?wireFormat.maxInactivityDuration=0",
         "tcp://127.0.0.1:61616?wireFormat.maxInactivityDuration=0"},
        {"tcp://127.0.0.1:61616?username=bob&password=secret&a=1", "tcp://127.0.0.1:61616?a=1"},
        {"tcp://127.0.0.1:61616?jms.Password=secret", "tcp://127.0.0.1:61616"},
        {"failover:(tcp://a:b@h1:1,ssl://c:d@h2:2?user=x&k=v)?randomize=false&pass=y",
         "failover:(tcp://h1:1,ssl://h2:2?k=v)?randomize=false"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connection);
        EXPECT_EQ(GameConnectionForLog(c.connection), c.logged);
    }
}

}  // namespace
