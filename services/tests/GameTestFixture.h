// GameTest: the fixture of the tests of the game services: a game with a
// referee and a player, both members in a session of it, the game's requests,
// and GameLists, a client's receivers of the game's six lists.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "TtGameLib/NetList.h"
#include "TtGameLib/tests/support/NetTestApp.h"
#include "TtGameLib/ttLogger.h"
#include "services/tests/LobbyTestClient.h"
#include "services/tests/LobbyTestFixture.h"

const char* const kListNames[] = {"RESOURCES",       "DURODIVES", "MEMBERS",
                                  "DATA_DICTIONARY", "CHAT",      "HANDOUTS"};
const char* const kListKeys[] = {"RESOURCE_ID", "DURODIVE_ID", "PLAYER_ID",
                                 "KEY",         "INDEX",       "HANDOUT_ID"};
enum ListIndex
{
    kResourceList = 0,
    kDurodives = 1,
    kMembers = 2,
    kData = 3,
    kChat = 4,
    kHandouts = 5,
};

// A client's receivers of the six lists of a game.
class GameLists
{
  public:
    GameLists(cms::Connection* connection, const std::string& gameId)
    {
        for (size_t i = 0; i < m_lists.size(); ++i) {
            m_lists[i] = std::make_unique<NetListEventReceive>(&m_events[i], kListKeys[i]);
            EXPECT_TRUE(m_lists[i]->Start(connection, Prefixed(gameId + ".LIST." + kListNames[i])));
        }
    }
    ~GameLists()
    {
        for (auto& list : m_lists)
            list->Stop();
    }
    // Waits for a first snapshot (a whole batch) of every list, for at most
    // timeoutMs.
    bool WaitSnapshots(int timeoutMs = 8000)
    {
        return RunLoopUntil(
            [&] {
                for (const EventRecorder& events : m_events) {
                    bool ended = false;
                    for (const auto& e : events.list)
                        ended = ended || e->GetKind() == NetListEventBatchEnd;
                    if (!ended)
                        return false;
                }
                return true;
            },
            timeoutMs);
    }
    size_t Size(ListIndex list)
    {
        std::lock_guard<NetList> lock(*m_lists[list]);
        return m_lists[list]->size();
    }
    NetMsg Row(ListIndex list, const std::string& key)
    {
        std::lock_guard<NetList> lock(*m_lists[list]);
        auto it = m_lists[list]->find(key);
        return it == m_lists[list]->end() ? NetMsg() : it->second;
    }
    // Waits until the row of key has field as text value ("" waits for the
    // row to be gone).
    bool WaitField(ListIndex list, const std::string& key, const char* field,
                   const std::string& value)
    {
        return RunLoopUntil(
            [&] {
                const NetMsg row = Row(list, key);
                if (value.empty())
                    return row.getFieldCount() == 0;
                return row.getValueText(field, "\x01") == value;
            },
            5000);
    }

  private:
    std::array<EventRecorder, 6> m_events;
    std::array<std::unique_ptr<NetListEventReceive>, 6> m_lists;
};

// A resource's announcement, as the client writes it.
inline NetMsg Announcement(const std::string& id, const std::string& source,
                           const std::string& bytes)
{
    NetMsg m;
    m.addString("RESOURCE_ID", id);
    m.addString("LABEL", "map.png");
    m.addI64("MODIFIED_TIME", 1700000000);
    m.addU16("TYPE", 1);
    m.addU16("SUBTYPE", 15);
    m.addString("SOURCE_ID", source);
    m.addI64("FILE_SIZE", int64_t(bytes.size()));
    m.addU32("BLOCK_SIZE", 32768);
    m.addI64("CRC32_CHECKSUM", ttCrc32(bytes.data(), bytes.size(), 0));
    return m;
}

class GameTest : public LobbyTest
{
  protected:
    // A game of referee with player in it (joined by invite code), both in a
    // session of it and activated as members.
    void MakeGameWithPlayer()
    {
        referee = &LoggedOn("the_ref", "Rita Referee");
        player = &LoggedOn("the_player", "Paul Player", "Harbour");
        gameId = MakeGame(*referee, "Table");
        const std::string code = DirectoryOf(*referee)[gameId].getValueText("INVITE_CODE", "");
        ASSERT_EQ(0, player
                         ->Call("LOBBY.SERVICE.GAME.REDEEM_INVITE",
                                Fields({{"PLAYER_ID", player->playerId}, {"INVITE_CODE", code}}))
                         .code);
        const NetMsg join = Fields({{"GAME_ID", gameId},
                                    {"PLAYER_ID", player->playerId},
                                    {"CHARACTER_NAME", "Sir Paul"},
                                    {"LOCATION", "Harbour"},
                                    {"PLAYER_NAME", "Paul Player"}});
        ASSERT_EQ(0, player->Call("LOBBY.SERVICE.GAME.JOIN", join).code);
        for (LobbyTestClient* c : {referee, player}) {
            const LobbyOutcome started =
                c->Call("LOBBY.SERVICE.GAME.ACTIVATE", GameFields(gameId, c->playerId));
            ASSERT_EQ(0, started.code) << started.reason;
        }
    }
    LobbyOutcome Game(LobbyTestClient& c, const std::string& queue, const NetMsg& request)
    {
        return c.Call(gameId + ".SERVICE." + queue, request);
    }
    LobbyOutcome Activate(LobbyTestClient& c, bool active)
    {
        NetMsg m = Fields({{"PLAYER_ID", c.playerId}});
        m.addBool("ACTIVE", active);
        return Game(c, "MEMBER.ACTIVATE", m);
    }
    // A DATA_DICTIONARY.SET of one plain value.
    LobbyOutcome Set(LobbyTestClient& c, const std::string& owner, const std::string& variable,
                     const std::string& value)
    {
        NetMsg update =
            Fields({{"PLAYER_ID", owner}, {"VARIABLE", variable}, {"INDEX", ""}, {"VALUE", value}});
        update.addI32("TREAT_AS", 1);
        update.addString("UPDATE_SOURCE_ID", owner);
        NetMsg m;
        m.addMsg("UPDATE00000", update);
        return Game(c, "DATA_DICTIONARY.SET", m);
    }
    LobbyOutcome ArrayCall(LobbyTestClient& c, const char* queue, const std::string& variable,
                           const char* field, const std::string& text)
    {
        NetMsg m = Fields({{"PLAYER_ID", c.playerId}, {"VARIABLE", variable}, {field, text}});
        if (std::string(field) == "VALUE")
            m.addI32("TREAT_AS", 2);
        return Game(c, queue, m);
    }

    LobbyTestClient* referee = nullptr;
    LobbyTestClient* player = nullptr;
    std::string gameId;
};
