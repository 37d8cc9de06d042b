// LobbyTest: the fixture of the tests of the lobby and game services: the
// stand-in as a separate process on the test broker with its own database,
// scripted clients on the messaging library, and the steps that make
// accounts and games through the services.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <cms/cms.h>

#include "TtGameLib/TTID.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "services/tests/LobbyTestClient.h"
#include "services/tests/support/StandIn.h"

class LobbyTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        dir = MakeTempDir("tt-lobby");
        ASSERT_FALSE(dir.empty());
        database = dir + "/lobby.db";
        connection = ConnectToTestBroker();
        StartStandIn();
    }
    void TearDown() override
    {
        clients.clear();
        standIn.reset();
        connection->close();
        RemoveTree(dir);
    }

    // Also used by RestartStandIn. A fatal failure here ends only this function, not the test that
    // called it.
    void StartStandIn()
    {
        standIn = std::make_unique<StandIn>(
            StandInArgs(dir, testServices,
                        {"--database", database, "--rules", TT_RULES_DIR, "--hash-iterations",
                         "1000", "--voice-subscribers", dir + "/voice.db"}),
            StandIn::End::Terminate);
        ASSERT_TRUE(standIn->WaitReady(20000));
    }
    // The new process gets the same directory and database path, so a test can check what outlives
    // a restart. The old one must exit with code 0 within 10 s of SIGTERM, or no new one is
    // started. Clients and the connection are left as they are.
    void RestartStandIn()
    {
        standIn->Signal(SIGTERM);
        ASSERT_EQ(0, standIn->Wait(10000));
        StartStandIn();
    }

    LobbyTestClient& Client()
    {
        // Held by pointer, so references handed out earlier stay valid when the vector grows.
        clients.push_back(std::make_unique<LobbyTestClient>(connection.get()));
        return *clients.back();
    }

    // A confirmed account, made and confirmed through the services.
    std::string MakeAccount(LobbyTestClient& c, const std::string& name,
                            const std::string& playerName = "A Player",
                            const std::string& location = "Here")
    {
        NetMsg add = Fields({{"USERNAME", name},
                             {"PASSWORD", kTestPassword},
                             {"EMAIL_ADDRESS", name + "@example.org"},
                             {"PLAYER_NAME", playerName},
                             {"LOCATION", location}});
        // Added separately because Fields makes only text fields.
        add.addDt("LAST_PING", NetMsgDt());
        const LobbyOutcome added = c.Call("LOBBY.SERVICE.PLAYER.ADD", add);
        EXPECT_EQ(0, added.code) << added.reason;
        const std::string id = added.Text("PLAYER_ID");
        // The code is fetched by way of the database and the new player id, not from the reply to
        // the ADD request.
        const std::string code = MailedCode(database, id, "confirmation");
        EXPECT_EQ(8u, code.size());
        // The last argument makes this a queued send, so making an account exercises both ways of
        // sending.
        const LobbyOutcome confirmed =
            c.Call("LOBBY.SERVICE.PLAYER.CONFIRM",
                   Fields({{"PLAYER_ID", id}, {"VERIFICATION_CODE", code}}), true);
        EXPECT_EQ(0, confirmed.code) << confirmed.reason;
        return id;
    }
    // A client logged on to a new account.
    LobbyTestClient& LoggedOn(const std::string& name, const std::string& playerName = "A Player",
                              const std::string& location = "Here")
    {
        LobbyTestClient& c = Client();
        MakeAccount(c, name, playerName, location);
        EXPECT_EQ(0, c.Logon(name).code);
        return c;
    }

    // PLAYER_ID repeats REFEREE_ID: the referee is entered as a player of the new game too, under
    // the character name given here.
    static NetMsg NewGameRequest(const LobbyTestClient& referee, const std::string& gameId,
                                 const std::string& label)
    {
        NetMsg m = Fields({{"GAME_ID", gameId},
                           {"REFEREE_ID", referee.playerId},
                           {"LABEL", label},
                           {"GAME_DESCRIPTION", "About " + label},
                           {"RULE_SYSTEM_ID", "Sample"}});
        m.addU32("COLOUR", 0x0000C0);
        m.addString("CHARACTER_NAME", "Dungeon Master");
        m.addString("PLAYER_ID", referee.playerId);
        m.addString("LOCATION", "Here");
        m.addString("PLAYER_NAME", "A Player");
        m.addString("IMAGE_ID", "icon-sword");
        return m;
    }
    std::string MakeGame(LobbyTestClient& referee, const std::string& label)
    {
        // The id is chosen on the client's side and sent with the request, so it is returned even
        // when the request was refused.
        const std::string gameId = TTID::Generate().str();
        const LobbyOutcome made =
            referee.Call("LOBBY.SERVICE.GAME.NEW", NewGameRequest(referee, gameId, label));
        EXPECT_EQ(0, made.code) << made.reason;
        return gameId;
    }

    // The directory rows by game id.
    std::map<std::string, NetMsg> DirectoryOf(LobbyTestClient& c)
    {
        const LobbyOutcome d =
            c.Call("LOBBY.SERVICE.GAME.DIRECTORY", Fields({{"PLAYER_ID", c.playerId}}));
        EXPECT_EQ(0, d.code) << d.reason;
        // Stays -1 if the reply has no COUNT; as size_t that is a huge number, so the comparison
        // below fails instead of passing for an empty directory.
        int32_t count = -1;
        (void)d.reply.getI32("COUNT", count);
        std::map<std::string, NetMsg> rows;
        for (const NetMsg* row : Rows(d.reply))
            rows[row->getValueText("GAME_ID", "")] = *row;
        EXPECT_EQ(static_cast<size_t>(count), rows.size());
        return rows;
    }

    // The game-related request fields a client sends from its list.
    static NetMsg GameFields(const std::string& gameId, const std::string& playerId)
    {
        NetMsg m = Fields({{"GAME_ID", gameId},
                           {"PLAYER_ID", playerId},
                           {"LOCATION", "Here"},
                           {"CHARACTER_NAME", ""},
                           {"PLAYER_NAME", "A Player"},
                           {"DB_CONNECT", "postgres://admin:hunter2@db/x"}});
        m.addBool("NPC_FLAG", false);
        return m;
    }

    // Whether the stand-in also serves the test services (set before SetUp).
    bool testServices = false;
    std::string dir;
    std::string database;
    std::unique_ptr<cms::Connection> connection;
    std::unique_ptr<StandIn> standIn;
    std::vector<std::unique_ptr<LobbyTestClient>> clients;
};
