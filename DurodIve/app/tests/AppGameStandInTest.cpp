// A game against the stand-in services as a separate process, on a broker
// with a deployment's rights: the main frame is one client, a scripted client
// with its own connection, token and replicas the other. Batched sets and
// their replication both ways, the character name's two roads, the refused
// forged and game-scope writes, the activation and audio state the services
// receive, the consumers of the lists and broadcasts while the game runs,
// leaving, a restart of the services in the middle of a game, and the
// durodives the referee adds and unloads, as pages of the referee and of a
// player.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cms/cms.h>
#include <wx/aui/auibook.h>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/weakref.h>
#include <wx/xml/xml.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/app/DlgTextEntry.h"
#include "DurodIve/app/tests/support/DragMouse.h"
#include "DurodIve/app/tests/support/DurodIveTestFile.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/app/tests/support/LobbyCaller.h"
#include "DurodIve/campaign/DlgSelectAsset.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/DlgTokenEdit.h"
#include "DurodIve/durodive/DurodIveState.h"
#include "DurodIve/durodive/ObjectAnnotation.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/TokenDragData.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueueLive.h"
#include "DurodIve/panels/AppPanelObjects.h"
#include "DurodIve/panels/AppPanelObjectsPets.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/session/DurodIveMarks.h"
#include "DurodIve/session/GameNetwork.h"
#include "DurodIveTestHost.h"
#include "GuiTestSupport.h"
#include "TtGameLib/BitGrid.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "TtGameLib/ttText.h"
#include "services/tests/support/StandIn.h"

namespace {

constexpr int kWaitMs = 10000;
const char kBrokerFile[] = "TT_TEST_LOBBY_BROKER_FILE";
const char kPassword[] = "Secret99";

std::string BrokerUrl()
{
    return TestBrokerUrlFrom(kBrokerFile);
}

// One client's replica of a list of the game.
class Replica
{
  public:
    Replica(cms::Connection* connection, const std::string& topic, const char* key)
        : m_list(&m_events, key)
    {
        EXPECT_TRUE(m_list.Start(connection, topic));
    }
    ~Replica() { m_list.Stop(); }
    // The text of field of the row of key; "" without the row or field.
    std::string Text(const std::string& key, const char* field)
    {
        std::lock_guard<NetList> lock(m_list);
        auto it = m_list.find(key);
        return it == m_list.end() ? std::string() : it->second.getValueText(field, "");
    }
    bool WaitText(const std::string& key, const char* field, const std::string& value)
    {
        return guitest::WaitUntil([&] { return Text(key, field) == value; }, kWaitMs);
    }
    // A copy of the row of key; empty without one.
    NetMsg Row(const std::string& key)
    {
        std::lock_guard<NetList> lock(m_list);
        auto it = m_list.find(key);
        return it == m_list.end() ? NetMsg() : it->second;
    }

  private:
    EventRecorder m_events;
    NetListEventReceive m_list;
};

class AppGameStandInTest : public guitest::FrameFixture<>
{
  protected:
    void SetUp() override
    {
        static int runs = 0;
        m_dir = (guitest::ScratchDir() + wxString::Format("/game-standin%d", ++runs)).utf8_string();
        ASSERT_TRUE(wxMkdir(ttFromUtf8(m_dir), 0700));
        m_database = m_dir + "/lobby.db";
        // The stand-in logs in to the broker with its service account.
        setenv("TAVRINEL_SERVICES_PASSWORD_FILE", TestBrokerPasswordFileFrom(kBrokerFile).c_str(),
               1);
        ASSERT_NO_FATAL_FAILURE(StartStandIn());
        cms::ConnectionFactory factory(BrokerUrl());
        m_connection = factory.createConnection();
        m_connection->start();
        m_referee.SetConnection(m_connection.get());
        m_player.SetConnection(m_connection.get());
        ASSERT_NO_FATAL_FAILURE(MakeGame());
        wxGetApp().GetConfig().SetNoAudio(true);
        // The game's cache folder goes under the test's own folder.
        m_userDirectory = wxGetApp().GetConfig().Directories().user;
        wxGetApp().GetConfig().Directories().user = ttFromUtf8(m_dir);
        m_frame = MakeFrame({"Tavrinel", wxDefaultPosition, wxSize(900, 650)});
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        guitest::PumpFor(30);
        wxGetApp().CloseGameNetwork();
        wxGetApp().GetConfig().Directories().user = m_userDirectory;
        m_referee.DeleteAll();
        m_player.DeleteAll();
        m_connection->close();
        m_standIn.reset();
    }

    void StartStandIn()
    {
        m_standIn = std::make_unique<StandIn>(
            std::vector<std::string>{"--broker", BrokerUrl(), "--log-dir", m_dir, "--log-level",
                                     "6", "--database", m_database, "--rules", TT_RULES_DIR,
                                     "--hash-iterations", "1000"},
            StandIn::End::Terminate);
        ASSERT_TRUE(m_standIn->WaitReady(20000)) << "the stand-in did not start";
    }

    // A confirmed account, logged on: its id and token in p.
    void LogOn(LobbyCaller& p, const std::string& name, const std::string& playerName)
    {
        std::string id;
        const LobbyReply made = MakeAccount(p, m_database, name, kPassword, playerName, id);
        ASSERT_EQ(0, made.code) << made.reason;
        const LobbyReply logon = p.Logon(name, kPassword);
        ASSERT_EQ(0, logon.code) << logon.reason;
        ASSERT_EQ(id, p.playerId);
    }
    // Rita's game, with Paul in it by its invite code; both have activated
    // it in the lobby, so the services host it.
    void MakeGame()
    {
        ASSERT_NO_FATAL_FAILURE(LogOn(m_referee, "rita_ref", "Rita"));
        ASSERT_NO_FATAL_FAILURE(LogOn(m_player, "paul_player", "Paul"));
        m_game = TTID::Generate();
        const LobbyReply created = CreateGame(m_referee, m_game.str(), "Rita");
        ASSERT_EQ(0, created.code) << created.reason;
        const std::string code = InviteCode(m_referee, m_game.str());
        ASSERT_FALSE(code.empty());
        const LobbyReply joined = JoinByInvite(m_player, m_game.str(), code, "Not Set", "Paul");
        ASSERT_EQ(0, joined.code) << joined.reason;
        for (auto [p, name] : {std::pair{&m_referee, "Rita"}, std::pair{&m_player, "Paul"}}) {
            const LobbyReply active = ActivateGame(*p, m_game.str(), name);
            ASSERT_EQ(0, active.code) << active.reason;
        }
    }

    // The frame joins the game as p, and the game becomes ready.
    void Join(const LobbyCaller& p, const char* name)
    {
        m_frame->SetOwnPlayer(TTID(p.playerId), name);
        ASSERT_TRUE(m_frame->StartGame(m_game, TTID(m_referee.playerId), "Sample", "Table",
                                       BrokerUrl(), "", p.token));
        ASSERT_TRUE(guitest::WaitUntil([&] { return m_frame->IsReady(); }, kWaitMs));
        const std::string cache = m_dir + "/" + p.playerId + "/" + m_game.str();
        EXPECT_EQ(wxGetApp().GetConfig().Directories().cache, ttFromUtf8(cache));
        EXPECT_TRUE(wxDirExists(ttFromUtf8(cache)));
        // The frame as its user sees it once the game is ready (saved when
        // the run asks for screenshots).
        m_frame->ShowMainWindow();
        m_frame->Raise();
        ASSERT_TRUE(guitest::WaitUntil([&] { return m_frame->IsShownOnScreen(); }, kWaitMs));
        guitest::PumpFor(500);
        guitest::SaveScreenshot(m_frame,
                                m_frame->IsReferee() ? "game-ready-referee" : "game-ready-player");
    }

    std::string Topic(GameList list) const { return GameListName(m_game, list); }
    std::string Queue(GameEndpoint endpoint) const { return GameEndpointName(m_game, endpoint); }
    // The referee's add request of a durodive without fog.
    NetMsg DurodIveAdd(const TTID& id, const char* label, bool active) const
    {
        NetMsg add = LobbyFields({{"GAME_ID", m_game.str()},
                                  {"DURODIVE_ID", id.str()},
                                  {"LABEL", label},
                                  {"IMAGE_ID", TTID::Generate().str()}});
        add.addBool("ACTIVE", active);
        return add;
    }
    // The referee starts the object list of the durodive that the add made.
    void StartObjectList(const LobbyReply& added)
    {
        ASSERT_EQ(0, added.code) << added.reason;
        ASSERT_EQ(0,
                  m_referee
                      .Call(Queue(GAME_NETLIST_START_DYNAMIC),
                            LobbyFields({{"TABLE_NAME", added.reply.getValueText("TABLE_NAME", "")},
                                         {"GAME_ID", m_game.str()}}))
                      .code);
    }

    // The referee's new durodive file of that label, added by the frame:
    // the window of its page once the map is drawn.
    void AddFileDurodive(const char* folder, const char* label, WndDurodIve*& window)
    {
        wxString path;
        DurodIveFile record;
        ASSERT_TRUE(MakeDurodIveFile(m_dir + "/" + folder, label, record, path));
        const TTID id = record.DurodIveId;
        ASSERT_TRUE(m_frame->AddDurodIveFile(path));
        ASSERT_TRUE(guitest::WaitUntil([&] { return m_frame->IsPageOpen(id); }, kWaitMs));
        window = m_frame->FindDurodIvePage(id)->GetWindow();
        ASSERT_TRUE(guitest::WaitUntil([&] { return window->IsImageReady(); }, kWaitMs));
    }

    // The stand-in's lines of the game requests from player on queue, in
    // their order: the fields only.
    std::vector<std::string> Requests(const std::string& player, GameEndpoint endpoint) const
    {
        const std::string begin = "Game request " + Queue(endpoint) + " from " + player + ": ";
        std::vector<std::string> lines;
        const std::string log = LogText();
        for (size_t at = log.find(begin); at != std::string::npos; at = log.find(begin, at + 1)) {
            const size_t from = at + begin.size();
            lines.push_back(log.substr(from, log.find('\n', from) - from));
        }
        return lines;
    }
    // Where the first line containing text stands in the stand-in's log;
    // npos when there is none.
    size_t LogPosition(const std::string& text) const { return LogText().find(text); }
    // The stand-in's log files, oldest first (a restart begins a new one).
    std::string LogText() const
    {
        std::vector<std::string> names = ListFiles(m_dir);
        std::sort(names.begin(), names.end());
        std::string all;
        for (const std::string& name : names)
            if (name.rfind("TT-", 0) == 0)
                all += ReadTextFile(m_dir + "/" + name);
        return all;
    }

    std::string m_dir;
    std::string m_database;
    std::unique_ptr<StandIn> m_standIn;
    std::unique_ptr<cms::Connection> m_connection;
    LobbyCaller m_referee;
    LobbyCaller m_player;
    TTID m_game;
    wxWeakRef<AppFrame> m_frame;
    wxString m_userDirectory;
};

// A data-dictionary set of one plain value, as a client sends it.
NetMsg OneSet(const std::string& owner, const char* variable, const char* value)
{
    NetMsg update = LobbyFields(
        {{"PLAYER_ID", owner}, {"VARIABLE", variable}, {"INDEX", ""}, {"VALUE", value}});
    update.addI32("TREAT_AS", 1);
    NetMsg m;
    m.addMsg("UPDATE00000", update);
    return m;
}

TEST_F(AppGameStandInTest, TwoClientsKeepTheirValuesInStepWithinTheirRights)
{
    // The frame is the referee; the player's client reads its own replicas.
    ASSERT_NO_FATAL_FAILURE(Join(m_referee, "Rita"));
    const TTID rita(m_referee.playerId);
    Replica data(m_connection.get(), Topic(GAME_LIST_DATA_DICTIONARY), "KEY");
    Replica members(m_connection.get(), Topic(GAME_LIST_MEMBERS), "PLAYER_ID");

    // 50 sets spread over less than a second travel in at most 5 requests,
    // each nested set in its order, and every value reaches the other client.
    wxStopWatch clock;
    for (int i = 0; i < 50; ++i) {
        m_frame->DataDictSetInt(rita, "v" + std::to_string(i), i, rita);
        while (clock.Time() < (i + 1) * 15)
            guitest::PumpFor(2);
    }
    const long spread = clock.Time();
    EXPECT_LT(spread, 1000);
    ASSERT_TRUE(data.WaitText(m_referee.playerId + "v49", "VALUE", "49"));
    ASSERT_TRUE(guitest::WaitUntil(
        [&] { return LogPosition("VARIABLE=v49 ") != std::string::npos; }, kWaitMs));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(std::to_string(i),
                  data.Text(m_referee.playerId + "v" + std::to_string(i), "VALUE"));
    const std::vector<std::string> sets = Requests(m_referee.playerId, GAME_DATA_DICTIONARY_SET);
    EXPECT_GE(sets.size(), 2u);
    EXPECT_LE(sets.size(), 5u) << "the sets took " << spread << " ms";
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.front().rfind("UPDATE00000={PLAYER_ID=" + m_referee.playerId +
                                     " VARIABLE=v0 INDEX= "
                                     "VALUE=0 TREAT_AS=1 UPDATE_SOURCE_ID=" +
                                     m_referee.playerId + "} UPDATE00001={PLAYER_ID=" +
                                     m_referee.playerId + " VARIABLE=v1 ",
                                 0),
              0u)
        << sets.front();
    // The frame's own values come back through the same list, maybe a
    // moment after the test's replica had them.
    EXPECT_TRUE(guitest::WaitUntil([&] { return m_frame->DataDictGetInt(rita, "v49", -1) == 49; },
                                   kWaitMs));

    // The character name goes to the member row at once and with the next
    // batch to the data dictionary.
    m_frame->DataDictSet(rita, "character_name", "Lady Rita", 2, rita);
    ASSERT_TRUE(members.WaitText(m_referee.playerId, "CHARACTER_NAME", "Lady Rita"));
    ASSERT_TRUE(data.WaitText(m_referee.playerId + "character_name", "VALUE", "Lady Rita"));
    // (The stand-in's lines of its delivery threads reach the file a little
    // later, in their order.)
    const std::string setLine = "VARIABLE=character_name INDEX= VALUE=Lady Rita";
    ASSERT_TRUE(
        guitest::WaitUntil([&] { return LogPosition(setLine) != std::string::npos; }, kWaitMs));
    const size_t update = LogPosition("MEMBER.UPDATE from " + m_referee.playerId + ": PLAYER_ID=" +
                                      m_referee.playerId + " CHARACTER_NAME=Lady Rita");
    ASSERT_NE(update, std::string::npos);
    EXPECT_LT(update, LogPosition(setLine));

    // The player's own value reaches the referee's frame; the player's forged
    // write to the referee's value and to the game's are refused.
    ASSERT_EQ(
        0,
        m_player.Call(Queue(GAME_DATA_DICTIONARY_SET), OneSet(m_player.playerId, "hp", "12")).code);
    EXPECT_TRUE(guitest::WaitUntil(
        [&] { return m_frame->DataDictGetInt(TTID(m_player.playerId), "hp", -1) == 12; }, kWaitMs));
    const LobbyReply forged =
        m_player.Call(Queue(GAME_DATA_DICTIONARY_SET), OneSet(m_referee.playerId, "v1", "666"));
    EXPECT_EQ(3, forged.code);
    EXPECT_EQ("You may change only your own values.", forged.reason);
    const LobbyReply gameScope = m_player.Call(Queue(GAME_DATA_DICTIONARY_SET),
                                               OneSet(TTID_GAME.str(), "round_number", "9"));
    EXPECT_EQ(3, gameScope.code);
    EXPECT_EQ("Only the referee may change the game's own values.", gameScope.reason);
    // The referee's game-scope write goes, and reaches both.
    m_frame->DataDictSetInt(TTID_GAME, "round_number", 2, rita);
    ASSERT_TRUE(data.WaitText(TTID_GAME.str() + "round_number", "VALUE", "2"));
    EXPECT_EQ(m_frame->DataDictGetInt(rita, "v1", -1), 1);
    EXPECT_EQ(data.Text(m_referee.playerId + "v1", "VALUE"), "1");
}

TEST_F(AppGameStandInTest, JoiningAndLeavingAsThePlayerAsTheServicesSeeIt)
{
    auto services = ConnectToTestBrokerAsServices(kBrokerFile);
    std::vector<std::string> topics;
    for (const GameListEntry& entry : GameLists())
        topics.push_back(Topic(entry.list));
    topics.push_back(Queue(GAME_BROADCAST_DURODIVE_PING));
    topics.push_back(Queue(GAME_BROADCAST_DURODIVE_DOODLE));
    auto consumers = [&] {
        std::vector<int> counts;
        for (const std::string& topic : topics)
            counts.push_back(
                CountBrokerAdvisories(*services, "ActiveMQ.Advisory.Consumer.Topic." + topic, 300));
        return counts;
    };
    const std::vector<int> before = consumers();

    ASSERT_NO_FATAL_FAILURE(Join(m_player, "Paul"));
    EXPECT_FALSE(m_frame->IsReferee());
    // Activation, then the audio state, which is false with "no-audio". They
    // go out in this order, but on two queues whose services answer on threads
    // of their own, so the stand-in may take them either way round.
    ASSERT_TRUE(guitest::WaitUntil(
        [&] { return !Requests(m_player.playerId, GAME_MEMBER_UPDATE).empty(); }, kWaitMs));
    EXPECT_EQ(Requests(m_player.playerId, GAME_MEMBER_ACTIVATE),
              std::vector<std::string>{"PLAYER_ID=" + m_player.playerId + " ACTIVE=true"});
    EXPECT_EQ(Requests(m_player.playerId, GAME_MEMBER_UPDATE),
              std::vector<std::string>{"PLAYER_ID=" + m_player.playerId + " HAS_AUDIO=false"});
    Replica members(m_connection.get(), Topic(GAME_LIST_MEMBERS), "PLAYER_ID");
    ASSERT_TRUE(members.WaitText(m_player.playerId, "ACTIVE", "true"));
    EXPECT_EQ(members.Text(m_player.playerId, "HAS_AUDIO"), "false");

    // Each list and broadcast topic has one consumer more while the game runs
    // (the replica above is a second one of the members list).
    std::vector<int> running = consumers();
    std::vector<int> expected = before;
    for (int& n : expected)
        ++n;
    ++expected[GAME_LIST_MEMBERS];
    EXPECT_EQ(running, expected);

    // The services restart in the middle of the game: the lists come back
    // with their rows, and the game goes on.
    m_frame->DataDictSetInt(TTID(m_player.playerId), "hp", 7, TTID(m_player.playerId));
    ASSERT_TRUE(guitest::WaitUntil(
        [&] { return m_frame->DataDictGetInt(TTID(m_player.playerId), "hp", -1) == 7; }, kWaitMs));
    m_standIn->Signal(SIGTERM);
    ASSERT_EQ(0, m_standIn->Wait(10000));
    ASSERT_NO_FATAL_FAILURE(StartStandIn());
    {
        Replica data(m_connection.get(), Topic(GAME_LIST_DATA_DICTIONARY), "KEY");
        ASSERT_TRUE(data.WaitText(m_player.playerId + "hp", "VALUE", "7"));
        Replica after(m_connection.get(), Topic(GAME_LIST_MEMBERS), "PLAYER_ID");
        ASSERT_TRUE(after.WaitText(m_player.playerId, "ACTIVE", "true"));
        m_frame->DataDictSetInt(TTID(m_player.playerId), "hp", 6, TTID(m_player.playerId));
        EXPECT_TRUE(data.WaitText(m_player.playerId + "hp", "VALUE", "6"));
        EXPECT_TRUE(guitest::WaitUntil(
            [&] { return m_frame->DataDictGetInt(TTID(m_player.playerId), "hp", -1) == 6; },
            kWaitMs));
    }

    // Leaving: inactive, then the log-off; a second close sends nothing more,
    // and nothing of the game consumes after the frame has gone.
    const size_t logs = LogPosition(m_player.playerId + " logged off");
    EXPECT_EQ(logs, std::string::npos);
    const size_t leavingAt = LogText().size();
    wxStopWatch leaving;
    EXPECT_FALSE(m_frame->Close());
    m_frame->Close();
    ASSERT_TRUE(guitest::WaitUntil([&] { return !m_frame; }, kWaitMs));
    // The frame goes with the shutdown 2.5 s after the close; it was the last
    // window, which ends the program's main loop.
    EXPECT_GE(leaving.Time(), 2400);
    EXPECT_TRUE(wxTopLevelWindows.IsEmpty());
    ASSERT_TRUE(members.WaitText(m_player.playerId, "ACTIVE", "false"));
    ASSERT_TRUE(guitest::WaitUntil(
        [&] { return LogPosition(m_player.playerId + " logged off") != std::string::npos; },
        kWaitMs));
    // The inactive mark reaches the services besides the log-off. The two
    // queues race there: a log-off served first ends the session, and the
    // mark is then refused for want of one, when the log-off's own game id
    // has already made the member inactive. Either way it is served. The
    // services serve the two queues on their own threads, so the refusal's
    // line may come before the log-off's.
    EXPECT_TRUE(guitest::WaitUntil(
        [&] {
            return Requests(m_player.playerId, GAME_MEMBER_ACTIVATE).size() == 2 ||
                   LogPosition(Queue(GAME_MEMBER_ACTIVATE) + " refused (2): Not logged on") !=
                       std::string::npos;
        },
        kWaitMs));
    const std::vector<std::string> activations = Requests(m_player.playerId, GAME_MEMBER_ACTIVATE);
    const std::string log = LogText();
    const size_t loggedOff = log.find(m_player.playerId + " logged off");
    ASSERT_FALSE(activations.empty());
    EXPECT_EQ(activations.front(), "PLAYER_ID=" + m_player.playerId + " ACTIVE=true");
    if (activations.size() == 2)
        EXPECT_EQ(activations.back(), "PLAYER_ID=" + m_player.playerId + " ACTIVE=false");
    else
        EXPECT_NE(log.find(Queue(GAME_MEMBER_ACTIVATE) + " refused (2): Not logged on", leavingAt),
                  std::string::npos)
            << activations.size();
    EXPECT_EQ(log.find(m_player.playerId + " logged off", loggedOff + 1), std::string::npos);
    expected = before;
    ++expected[GAME_LIST_MEMBERS];
    EXPECT_EQ(consumers(), expected);
    services->close();
}

// A durodive window's host that hands its sends to the main frame, as the
// frame does for the windows of its own pages.
class FrameSendHost : public durodivetest::TestHost
{
  public:
    explicit FrameSendHost(AppFrame& frame) : m_frame(frame) {}
    void SendObject(const ttObject& object, int operation) override
    {
        m_frame.Send_Object(object, operation);
    }
    void SendFogMask(const NetMsg& message) override { m_frame.Send_DurodIveMask(message); }

  private:
    AppFrame& m_frame;
};

TEST_F(AppGameStandInTest, LiveEditsReachTheServicesAndComeBackThroughTheLists)
{
    ASSERT_NO_FATAL_FAILURE(Join(m_referee, "Rita"));
    // The referee's durodive of 4 x 3 cells, all under fog, with its object
    // list started.
    const TTID cave("CaveCaveCaveCaveCave");
    NetMsg add = LobbyFields({{"GAME_ID", m_game.str()},
                              {"DURODIVE_ID", cave.str()},
                              {"IMAGE_ID", "Image000000000000001"},
                              {"LABEL", "Cave"}});
    add.addBool("HAS_MASK", true);
    for (const char* field : {"GRID_SIZE_X", "GRID_SIZE_Y"})
        add.addI32(field, 70);
    add.addI32("MAP_SIZE_X", 4);
    add.addI32("MAP_SIZE_Y", 3);
    add.addBool("ACTIVE", true);
    const uint8_t hidden[6] = {};
    add.addOpaque("MASK_DATA", hidden, sizeof hidden);
    ASSERT_NO_FATAL_FAILURE(StartObjectList(m_referee.Call(Queue(GAME_DURODIVE_ADD), add)));
    Replica objects(m_connection.get(), m_game.str() + ".LIST." + cave.str() + ".OBJECTS",
                    "OBJECT_ID");
    Replica durodives(m_connection.get(), Topic(GAME_LIST_DURODIVES), "DURODIVE_ID");

    // The frame's window of it, with its live queue.
    FrameSendHost host(*m_frame);
    host.player = TTID(m_referee.playerId);
    host.referee = true;
    DurodIveParameters& record = host.records[cave];
    record.DurodIveId = cave;
    record.GridSize = ttSize(70, 70);
    record.MapSize = ttSize(4, 3);
    record.HasMask = true;
    DurodIveState window(host, cave);
    ASSERT_TRUE(window.LoadParameters());
    WorkQueueLive queue(cave, window);

    // A placed token is sent, not shown: the list brings it back.
    const TTID bat("BatBatBatBatBatBatBa");
    const ObjectToken token(bat, &window, TTID(), ttPoint(70, 0), ttSize(70, 70), TTID(), 2, "Bat");
    queue.Add(queue.NewTokenPlacement(token, true));
    EXPECT_EQ(window.FindObject(bat), nullptr);
    ASSERT_TRUE(objects.WaitText(bat.str(), "LABEL", "Bat"));
    EXPECT_EQ(objects.Text(bat.str(), "PLAYER_ID"), m_referee.playerId);
    EXPECT_EQ(objects.Text(bat.str(), "HEADING"), "2");

    // The echo becomes the window's object; a move changes it at once and
    // comes back from the list, and so does its undo.
    window.AddObject(*ObjectToken::MsgDecode(objects.Row(bat.str())));
    queue.Add(queue.NewTokenMove(*window.FindObject(bat), ttPoint(140, 70)));
    EXPECT_EQ(window.FindObject(bat)->Position, ttPoint(140, 70));
    ASSERT_TRUE(objects.WaitText(bat.str(), "LOCATION_X", "140"));
    EXPECT_EQ(objects.Text(bat.str(), "LOCATION_Y"), "70");
    ASSERT_TRUE(queue.Undo());
    ASSERT_TRUE(objects.WaitText(bat.str(), "LOCATION_X", "70"));

    // The fog: the whole half-cell mask in the durodive's row.
    queue.Add(queue.NewRevealRect(0, 0, 140, 70, true));
    const auto maskOf = [&] {
        const NetMsg row = durodives.Row(cave.str());
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        if (row.getOpaque("MASK_DATA", data, length) != NETMSG_OK)
            return std::vector<uint8_t>();
        return std::vector<uint8_t>(data, data + length);
    };
    const std::vector<uint8_t> revealed = {0xF0, 0xF0, 0, 0, 0, 0};
    ASSERT_TRUE(guitest::WaitUntil([&] { return maskOf() == revealed; }, kWaitMs));
    ASSERT_TRUE(queue.Undo());
    ASSERT_TRUE(
        guitest::WaitUntil([&] { return maskOf() == std::vector<uint8_t>(6, 0); }, kWaitMs));

    // Deleting the token (the Delete key) removes its row.
    queue.Add(queue.NewTokenPlacement(*window.FindObject(bat), false));
    ASSERT_TRUE(objects.WaitText(bat.str(), "LABEL", ""));
}

TEST_F(AppGameStandInTest, DoodlesAndPingsAreRelayedToTheShownPage)
{
    ASSERT_NO_FATAL_FAILURE(Join(m_referee, "Rita"));
    const TTID cave("CaveCaveCaveCaveCave");
    FrameSendHost host(*m_frame);
    host.records[cave].DurodIveId = cave;
    wxAuiNotebook* notebook = AppFrameTestAccess::Notebook(*m_frame);
    auto* page = new AppPanelDurodIve(notebook, host, "Cave", cave);
    notebook->AddPage(page, "Cave", true);
    const WndDurodIve& window = *page->GetWindow();

    // The frame's own doodle comes back and is left out; Paul's is drawn.
    std::vector<ttPoint> own = {{1, 1}, {2, 2}};
    m_frame->Send_DurodIveDoodle(cave, own);
    const wxColour blue(0, 0, 255);
    const LobbyReply doodled = m_player.Call(
        Queue(GAME_DURODIVE_DOODLE),
        BuildDoodleMsg(TTID(m_player.playerId), cave, blue, {{10, 20}, {-32767, 32768}}));
    ASSERT_EQ(0, doodled.code) << doodled.reason;
    ASSERT_TRUE(
        guitest::WaitUntil([&] { return window.GetReceivedDoodles().size() >= 2; }, kWaitMs));
    guitest::PumpFor(200);
    ASSERT_EQ(window.GetReceivedDoodles().size(), 2u);
    EXPECT_EQ(window.GetReceivedDoodles()[0].Point, ttPoint(10, 20));
    EXPECT_EQ(window.GetReceivedDoodles()[1].Point, ttPoint(-32767, 32768));
    EXPECT_EQ(window.GetReceivedDoodles()[0].Colour, wxColour(0, 0, 255, 255));

    // The own ping is drawn when its broadcast returns.
    m_frame->Send_DurodIvePing(cave, std::vector<ttPoint>{{70, 140}});
    ASSERT_TRUE(guitest::WaitUntil([&] { return window.GetPings().size() == 1; }, kWaitMs));
    EXPECT_EQ(window.GetPings()[0].Point, ttPoint(70, 140));
    // The page goes before its host.
    notebook->DeletePage(size_t(notebook->GetPageIndex(page)));
}

}  // namespace

// The game's queued sends go out, as the application's lobby start has
// them do; this test's application object never starts a lobby.
class QueuedSendsGoOut : public wxEvtHandler
{
  public:
    QueuedSendsGoOut() { wxTheApp->Bind(EVT_NET_DELAYED_SEND, &QueuedSendsGoOut::OnSend, this); }
    ~QueuedSendsGoOut() override
    {
        wxTheApp->Unbind(EVT_NET_DELAYED_SEND, &QueuedSendsGoOut::OnSend, this);
    }

  private:
    void OnSend(NetListEventDelayedSend& event) { event.Send(); }
};

TEST_F(AppGameStandInTest, TheRefereesDurodiveFileBecomesAPageAndItsUnloadTakesItAway)
{
    const QueuedSendsGoOut queued;
    ASSERT_NO_FATAL_FAILURE(Join(m_referee, "Rita"));
    wxString path;
    DurodIveFile record;
    ASSERT_TRUE(MakeDurodIveFile(m_dir + "/instant", "Sunken Crypt", record, path));
    const std::string id = record.DurodIveId.str();
    Replica durodives(m_connection.get(), Topic(GAME_LIST_DURODIVES), "DURODIVE_ID");

    // The add and its reply, which starts the durodive's object list; the
    // service's row opens the referee's page.
    ASSERT_TRUE(m_frame->AddDurodIveFile(path));
    ASSERT_TRUE(durodives.WaitText(id, "LABEL", "Sunken Crypt"))
        << m_frame->GetStatusBar()->GetStatusText(0);
    EXPECT_EQ("true", durodives.Text(id, "ACTIVE"));
    ASSERT_TRUE(guitest::WaitUntil(
        [&] { return !Requests(m_referee.playerId, GAME_NETLIST_START_DYNAMIC).empty(); },
        kWaitMs));
    const std::vector<std::string> starts =
        Requests(m_referee.playerId, GAME_NETLIST_START_DYNAMIC);
    ASSERT_EQ(1u, starts.size());
    EXPECT_NE(std::string::npos, starts[0].find("TABLE_NAME=tto_" + id)) << starts[0];
    ASSERT_TRUE(guitest::WaitUntil([&] { return m_frame->FindDurodIvePage(TTID(id)); }, kWaitMs));
    AppPanelDurodIve* page = m_frame->FindDurodIvePage(TTID(id));
    EXPECT_EQ(APP_PANEL_DURODIVE, page->GetKind());
    EXPECT_EQ(page, m_frame->IsPageOpen(TTID(id)));
    const DurodIveParameters* parameters = m_frame->FindDurodIveParameters(TTID(id));
    ASSERT_NE(nullptr, parameters);
    EXPECT_EQ(ttSize(8, 5), parameters->MapSize);
    EXPECT_EQ(record.ImageId, parameters->ImageId);
    ASSERT_NE(nullptr, page->GetWindow());
    EXPECT_EQ(16, page->GetWindow()->Fog().Grid().GetWidth()) << "the row's mask fits";

    // The map image comes back from the store once it is shared.
    ASSERT_TRUE(guitest::WaitUntil([&] { return page->GetWindow()->IsImageReady(); }, kWaitMs));
    guitest::PumpFor(500);
    guitest::SaveScreenshot(m_frame, "durodive-page-referee");

    // Unloading (both boxes clear) deletes the row; the referee then drops
    // the object list and the page goes.
    guitest::ScopedDialogAnswer answer([](wxDialog*) { return int(wxID_OK); });
    m_frame->DoUnloadDurodIve(TTID(id));
    ASSERT_TRUE(guitest::WaitUntil([&] { return !m_frame->FindDurodIvePage(TTID(id)); }, kWaitMs));
    ASSERT_TRUE(guitest::WaitUntil(
        [&] { return !Requests(m_referee.playerId, GAME_NETLIST_DELETE).empty(); }, kWaitMs));
    EXPECT_EQ(Requests(m_referee.playerId, GAME_NETLIST_DELETE),
              std::vector<std::string>{"LIST_NAME=tto_" + id});
    EXPECT_NE(nullptr, m_frame->FindDurodIveParameters(TTID(id))) << "the record stays";
}

TEST_F(AppGameStandInTest, APlayersPageFollowsTheDurodivesActiveFlag)
{
    const QueuedSendsGoOut queued;
    ASSERT_NO_FATAL_FAILURE(Join(m_player, "Paul"));
    const TTID id = TTID::Generate();
    ASSERT_EQ(
        0, m_referee.Call(Queue(GAME_DURODIVE_ADD), DurodIveAdd(id, "Hidden Vault", false)).code);
    Replica durodives(m_connection.get(), Topic(GAME_LIST_DURODIVES), "DURODIVE_ID");
    ASSERT_TRUE(durodives.WaitText(id.str(), "LABEL", "Hidden Vault"));
    guitest::PumpFor(300);
    EXPECT_EQ(nullptr, m_frame->FindDurodIvePage(id)) << "an inactive durodive";

    NetMsg share = LobbyFields({{"DURODIVE_ID", id.str()}, {"LABEL", "Vault"}});
    share.addBool("ACTIVE", true);
    ASSERT_EQ(0, m_referee.Call(Queue(GAME_DURODIVE_UPDATE), share).code);
    ASSERT_TRUE(guitest::WaitUntil([&] { return m_frame->IsPageOpen(id); }, kWaitMs));

    ASSERT_EQ(0, m_referee
                     .Call(Queue(GAME_DURODIVE_DELETE), LobbyFields({{"DURODIVE_ID", id.str()},
                                                                     {"GAME_ID", m_game.str()},
                                                                     {"LABEL", "Vault"}}))
                     .code);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !m_frame->FindDurodIvePage(id); }, kWaitMs));
    guitest::PumpFor(300);
    EXPECT_TRUE(Requests(m_player.playerId, GAME_NETLIST_DELETE).empty()) << "players send nothing";
}

TEST_F(AppGameStandInTest, AHandoutSharedLaterShowsAndWithdrawnGoes)
{
    const QueuedSendsGoOut queued;
    ASSERT_NO_FATAL_FAILURE(Join(m_player, "Paul"));
    const TTID id = TTID::Generate();
    NetMsg add = LobbyFields({{"GAME_ID", m_game.str()},
                              {"HANDOUT_ID", id.str()},
                              {"IMAGE_ID", TTID::Generate().str()},
                              {"NAME", "Letter"}});
    add.addBool("ACTIVE", false);
    ASSERT_EQ(0, m_referee.Call(Queue(GAME_HANDOUT_ADD), add).code);
    Replica handouts(m_connection.get(), Topic(GAME_LIST_HANDOUTS), "HANDOUT_ID");
    ASSERT_TRUE(handouts.WaitText(id.str(), "LABEL", "Letter"));
    guitest::PumpFor(300);
    EXPECT_EQ(nullptr, m_frame->FindDurodIvePage(id)) << "not shared yet";

    auto share = [&](bool active) {
        NetMsg update = LobbyFields({{"HANDOUT_ID", id.str()}, {"LABEL", "Letter"}});
        update.addBool("ACTIVE", active);
        return m_referee.Call(Queue(GAME_HANDOUT_UPDATE), update).code;
    };
    ASSERT_EQ(0, share(true));
    ASSERT_TRUE(guitest::WaitUntil([&] { return m_frame->IsPageOpen(id); }, kWaitMs));
    EXPECT_EQ(APP_PANEL_HANDOUT, m_frame->FindDurodIvePage(id)->GetKind());
    ASSERT_EQ(0, share(false));
    ASSERT_TRUE(guitest::WaitUntil([&] { return !m_frame->FindDurodIvePage(id); }, kWaitMs))
        << "a withdrawn handout leaves the players";
}

namespace {

// The token of window made from the asset, or null.
const ttObject* TokenOfAsset(const WndDurodIve& window, const TTID& assetId)
{
    for (const auto& entry : window.Objects())
        if (const auto* token = dynamic_cast<const ObjectToken*>(entry.second.get()))
            if (token->ParentAssetId == assetId)
                return token;
    return nullptr;
}

}  // namespace

TEST_F(AppGameStandInTest, ATokenDraggedFromTheBrowserOntoTheMapComesBackToTheMap)
{
    const QueuedSendsGoOut queued;
    ASSERT_NO_FATAL_FAILURE(Join(m_referee, "Rita"));
    wxString path;
    DurodIveFile record;
    ASSERT_TRUE(MakeDurodIveFile(m_dir + "/drag", "Goblin Warren", record, path));
    const TTID id = record.DurodIveId;
    ASSERT_TRUE(m_frame->AddDurodIveFile(path));
    ASSERT_TRUE(guitest::WaitUntil(
        [&] { return !Requests(m_referee.playerId, GAME_NETLIST_START_DYNAMIC).empty(); },
        kWaitMs));
    ASSERT_TRUE(guitest::WaitUntil([&] { return m_frame->IsPageOpen(id); }, kWaitMs));
    WndDurodIve& window = *m_frame->FindDurodIvePage(id)->GetWindow();
    ASSERT_TRUE(guitest::WaitUntil([&] { return window.IsImageReady(); }, kWaitMs));
    ASSERT_EQ(&window, m_frame->GetCurrentDurodIve(true));
    Replica objects(m_connection.get(), m_game.str() + ".LIST." + id.str() + ".OBJECTS",
                    "OBJECT_ID");

    // A token asset of the browser's tree, with the map's picture.
    auto asset = std::make_shared<AppAsset>();
    asset->id = TTID::Generate();
    asset->kind = "token";
    asset->attributes.SetString("name", "Goblin");
    asset->attributes.SetString("scale", "1");
    asset->attributes.SetTTID("image_id", record.ImageId);
    wxTreeCtrl& tree = AppFrameTestAccess::ObjectsPanel(*m_frame)->GetTree();
    const wxTreeItemId item =
        tree.AppendItem(tree.GetRootItem(), "Goblin", -1, -1, new TokenData(asset));
    const auto drag = [&](const wxPoint& release) {
        wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, &tree, item);
        tree.GetEventHandler()->ProcessEvent(begin);
        ASSERT_TRUE(window.IsDragging());
        EXPECT_EQ(window.GetPayload()->kind, TOKEN_DRAG_ASSET);
        EXPECT_EQ(window.GetPayload()->owner, TTID(m_referee.playerId));
        SendDragMouse(window, wxEVT_MOTION, wxPoint(60, 50));
        SendDragMouse(window, wxEVT_MOTION, release);
        SendDragMouse(window, wxEVT_LEFT_UP, release);
        EXPECT_FALSE(window.IsDragging());
    };

    // Let go outside the map: nothing is sent.
    ASSERT_NO_FATAL_FAILURE(drag(wxPoint(-20, 40)));
    guitest::PumpFor(500);
    EXPECT_TRUE(Requests(m_referee.playerId, GAME_OBJECT_ADD).empty());

    // Let go on the map: the service's list brings the token to the map.
    ASSERT_NO_FATAL_FAILURE(drag(wxPoint(70, 60)));
    ASSERT_TRUE(guitest::WaitUntil([&] { return TokenOfAsset(window, asset->id); }, kWaitMs));
    const ttObject& token = *TokenOfAsset(window, asset->id);
    // The test's own replica may take the list's batch a little after the frame's.
    EXPECT_TRUE(objects.WaitText(token.Id.str(), "LABEL", "Goblin"));
    EXPECT_EQ(objects.Text(token.Id.str(), "PLAYER_ID"), m_referee.playerId);
    EXPECT_EQ(token.Position, window.DropPoint(70, 60));
    EXPECT_EQ(window.GetSelection(), nullptr);

    // The placement is undone like any edit of the map.
    const TTID placed = token.Id;
    ASSERT_TRUE(window.Queue->Undo());
    ASSERT_TRUE(guitest::WaitUntil([&] { return !window.FindObject(placed); }, kWaitMs));
    EXPECT_TRUE(objects.WaitText(placed.str(), "LABEL", ""));
}

TEST_F(AppGameStandInTest, APlayersOwnTokenDroppedReplacesTheOldOneAndIsTheirsInTheMemberRow)
{
    const QueuedSendsGoOut queued;
    ASSERT_NO_FATAL_FAILURE(Join(m_player, "Paul"));
    const TTID id = TTID::Generate();
    ASSERT_NO_FATAL_FAILURE(
        StartObjectList(m_referee.Call(Queue(GAME_DURODIVE_ADD), DurodIveAdd(id, "Meadow", true))));
    ASSERT_TRUE(guitest::WaitUntil([&] { return m_frame->IsPageOpen(id); }, kWaitMs));
    WndDurodIve& window = *m_frame->FindDurodIvePage(id)->GetWindow();
    Replica objects(m_connection.get(), m_game.str() + ".LIST." + id.str() + ".OBJECTS",
                    "OBJECT_ID");
    Replica members(m_connection.get(), Topic(GAME_LIST_MEMBERS), "PLAYER_ID");

    // Paul's token picture, a catalogued image (the drag shares it), in his
    // row of the players panel.
    wxString path;
    DurodIveFile pictured;
    ASSERT_TRUE(MakeDurodIveFile(m_dir + "/token", "Paul's picture", pictured, path));
    AppAssetPtr image, unused;
    m_frame->GetAssetStore().AddDurodIveAssets(pictured, image, unused, true);
    const TTID picture = pictured.ImageId;
    ASSERT_EQ(0,
              m_player
                  .Call(Queue(GAME_MEMBER_UPDATE), LobbyFields({{"PLAYER_ID", m_player.playerId},
                                                                {"TOKEN_IMAGE_ID", picture.str()}}))
                  .code);
    AppPanelPlayers& players = *AppFrameTestAccess::PlayersPanel(*m_frame);
    const TTID paul(m_player.playerId);
    const auto rowToken = [&](bool image) {
        std::unique_lock<std::mutex> lock = players.LockRows();
        const PlayerEntry* row = players.FindPlayer(paul);
        return row ? (image ? row->tokenImageId : row->tokenId) : TTID();
    };
    ASSERT_TRUE(guitest::WaitUntil([&] { return rowToken(true) == picture; }, kWaitMs));

    const auto drop = [&](const wxPoint& at) {
        ASSERT_TRUE(players.StartTokenDrag(paul));
        EXPECT_EQ(window.GetPayload()->kind, TOKEN_DRAG_PLAYER);
        SendDragMouse(window, wxEVT_MOTION, at);
        SendDragMouse(window, wxEVT_LEFT_UP, at);
    };
    ASSERT_NO_FATAL_FAILURE(drop(wxPoint(40, 40)));
    ASSERT_TRUE(
        guitest::WaitUntil([&] { return !members.Text(paul.str(), "TOKEN_ID").empty(); }, kWaitMs));
    const std::string first = members.Text(paul.str(), "TOKEN_ID");
    ASSERT_TRUE(objects.WaitText(first, "PLAYER_ID", paul.str()));
    EXPECT_EQ(objects.Text(first, "PLAYER_TOKEN_FLAG"), "true");
    ASSERT_TRUE(guitest::WaitUntil([&] { return window.FindObject(TTID(first)); }, kWaitMs));
    ASSERT_TRUE(guitest::WaitUntil([&] { return rowToken(false) == TTID(first); }, kWaitMs))
        << "the players panel follows the member row";

    // A second drop: the first token goes, the new one is Paul's token.
    ASSERT_NO_FATAL_FAILURE(drop(wxPoint(90, 60)));
    ASSERT_TRUE(guitest::WaitUntil(
        [&] {
            const std::string now = members.Text(paul.str(), "TOKEN_ID");
            return !now.empty() && now != first;
        },
        kWaitMs));
    const std::string second = members.Text(paul.str(), "TOKEN_ID");
    ASSERT_TRUE(objects.WaitText(second, "PLAYER_ID", paul.str()));
    ASSERT_TRUE(objects.WaitText(first, "PLAYER_ID", ""));
    // The old token's removal and the new token reach the window as changes
    // of their own: the one may be shown before the other.
    ASSERT_TRUE(guitest::WaitUntil([&] { return !window.FindObject(TTID(first)); }, kWaitMs));
    EXPECT_TRUE(guitest::WaitUntil([&] { return window.FindObject(TTID(second)); }, kWaitMs));
    EXPECT_EQ(window.Queue->GetUndoCount(), 0u) << "a player's token is not undone";
}

TEST_F(AppGameStandInTest, TheNoteToolsPlaceTheEnteredNoteForEveryone)
{
    const QueuedSendsGoOut queued;
    ASSERT_NO_FATAL_FAILURE(Join(m_referee, "Rita"));
    WndDurodIve* shown = nullptr;
    ASSERT_NO_FATAL_FAILURE(AddFileDurodive("notes", "Crypt", shown));
    WndDurodIve& window = *shown;
    Replica objects(m_connection.get(),
                    m_game.str() + ".LIST." + window.GetDurodIveId().str() + ".OBJECTS",
                    "OBJECT_ID");
    const auto noteOf = [&](const std::string& text) -> const ObjectAnnotation* {
        for (const auto& entry : window.Objects())
            if (const auto* note = dynamic_cast<const ObjectAnnotation*>(entry.second.get()))
                if (note->Note == text)
                    return note;
        return nullptr;
    };

    struct Case
    {
        int tool;
        int mode;
        std::string text;
        wxPoint at;
        const char* flags;
    };
    const Case cases[] = {
        {ID_TOOL_PUBLIC_NOTE, 4, "Trap door", wxPoint(80, 60), "7"},
        {ID_TOOL_PRIVATE_NOTE, 5, "Hidden lever", wxPoint(150, 90), "15"},
    };
    size_t popups = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        wxCommandEvent tool(wxEVT_MENU, c.tool);
        m_frame->GetEventHandler()->ProcessEvent(tool);
        ASSERT_TRUE(guitest::WaitUntil([&] { return window.ToolMode == c.mode; }, kWaitMs));

        // The popup opens where the map was clicked; the text typed into it
        // and Enter end it with OK.
        guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
            ++popups;
            auto* entry = dynamic_cast<DlgTextEntry*>(dialog);
            EXPECT_NE(entry, nullptr);
            if (!entry)
                return int(wxID_CANCEL);
            EXPECT_EQ(entry->GetPosition(), window.ClientToScreen(c.at));
            entry->CallAfter([entry, text = c.text] {
                entry->GetTextCtrl()->ChangeValue(wxString::FromUTF8(text));
                wxCommandEvent enter(wxEVT_TEXT_ENTER, entry->GetTextCtrl()->GetId());
                enter.SetEventObject(entry->GetTextCtrl());
                entry->GetTextCtrl()->GetEventHandler()->ProcessEvent(enter);
            });
            return int(wxID_NONE);  // really shown
        });
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetPosition(c.at);
        press.m_leftDown = true;
        press.SetEventObject(&window);
        window.GetEventHandler()->ProcessEvent(press);

        // The note comes back to the map through the services' object list.
        ASSERT_TRUE(guitest::WaitUntil([&] { return noteOf(c.text) != nullptr; }, kWaitMs));
        const ObjectAnnotation& note = *noteOf(c.text);
        const DurodIvePointD map = window.ScreenToMap({double(c.at.x), double(c.at.y)});
        EXPECT_NEAR(note.Position.x, map.x, 1.0);
        EXPECT_NEAR(note.Position.y, map.y, 1.0);
        EXPECT_EQ(note.Owner, TTID(m_referee.playerId));
        // The test's own replica of the list may come after the frame's.
        EXPECT_TRUE(objects.WaitText(note.Id.str(), "NOTE", c.text));
        EXPECT_EQ(objects.Text(note.Id.str(), "FLAGS"), c.flags);
    }
    EXPECT_EQ(popups, 2u);
    EXPECT_TRUE(guitest::WaitUntil(
        [&] { return Requests(m_referee.playerId, GAME_OBJECT_ADD).size() == 2; }, kWaitMs));
}

TEST_F(AppGameStandInTest, TheConditionChosenInTheTokenPopupIsToggledOnTheHoveredToken)
{
    const QueuedSendsGoOut queued;
    ASSERT_NO_FATAL_FAILURE(Join(m_referee, "Rita"));
    WndDurodIve* shown = nullptr;
    ASSERT_NO_FATAL_FAILURE(AddFileDurodive("conditions", "Bog", shown));
    WndDurodIve& window = *shown;

    // A condition of the catalogue, with its icon, and the referee's bat on
    // the map.
    const wxString iconPath = m_dir + "/dazed.png";
    ASSERT_TRUE(wxImage(16, 16).SaveFile(iconPath, wxBITMAP_TYPE_PNG));
    const TTID dazed = TTID::Generate();
    m_frame->GetConditionIcons().AddCondition(dazed, 6464, "Dazed", iconPath, false, false,
                                              wxString());
    const TTID bat = TTID::Generate();
    m_frame->Send_Object(
        ObjectToken(bat, &window, TTID(), ttPoint(70, 70), ttSize(70, 70), TTID(), 0, "Bat"),
        OBJECT_ADD);
    const auto dazedNow = [&] {
        const auto* token = dynamic_cast<const ObjectToken*>(window.FindObject(bat));
        return token && token->HasCondition(dazed);
    };
    ASSERT_TRUE(guitest::WaitUntil([&] { return window.FindObject(bat) != nullptr; }, kWaitMs));

    // Without a hovered token nothing is sent.
    m_frame->SetHover(TTID(), *wxWHITE);
    m_frame->DoMenuChooseCondition(6464);
    m_frame->SetHover(bat, *wxWHITE);
    m_frame->DoMenuChooseCondition(6464);
    ASSERT_TRUE(guitest::WaitUntil(dazedNow, kWaitMs)) << "added";
    m_frame->DoMenuChooseCondition(6464);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !dazedNow(); }, kWaitMs)) << "taken off again";
    EXPECT_TRUE(guitest::WaitUntil(
        [&] { return Requests(m_referee.playerId, GAME_CONDITION_DELETE).size() == 1; }, kWaitMs));
    EXPECT_EQ(Requests(m_referee.playerId, GAME_CONDITION_ADD).size(), 1u);
}

namespace {

// While alive, the user's own asset folder is folder.
class LocalAssetFolder
{
  public:
    explicit LocalAssetFolder(const std::string& folder)
        : m_before(wxGetApp().GetConfig().Directories().localAsset)
    {
        EXPECT_TRUE(wxMkdir(ttFromUtf8(folder), 0700));
        wxGetApp().GetConfig().Directories().localAsset = ttFromUtf8(folder);
    }
    ~LocalAssetFolder() { wxGetApp().GetConfig().Directories().localAsset = m_before; }

  private:
    wxString m_before;
};

// A picture of one colour saved as a PNG file.
void SavePicture(const std::string& path, const wxSize& size, unsigned char red)
{
    wxImage picture(size);
    picture.SetRGB(wxRect(size), red, 90, 40);
    ASSERT_TRUE(picture.SaveFile(ttFromUtf8(path), wxBITMAP_TYPE_PNG));
}

// The item below parent labelled text; invalid when there is none.
wxTreeItemId FindTreeItem(const wxTreeCtrl& tree, const wxTreeItemId& parent, const wxString& text)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk();
         item = tree.GetNextChild(parent, cookie))
        if (tree.GetItemText(item) == text)
            return item;
    return wxTreeItemId();
}

}  // namespace

TEST_F(AppGameStandInTest, TheRefereeEditsATokensStatBlockAndPictureAndFindsItInTheAssetFolder)
{
    // A token file of the referee's asset folder with its picture beside it,
    // and another monster whose picture the referee picks instead.
    const std::string assets = m_dir + "/my-assets";
    const LocalAssetFolder folder(assets);
    const TTID goblin = TTID::Generate();
    const TTID goblinPicture = TTID::Generate();
    const TTID orcPicture = TTID::Generate();
    ASSERT_NO_FATAL_FAILURE(SavePicture(assets + "/goblin.png", wxSize(40, 40), 30));
    ASSERT_NO_FATAL_FAILURE(SavePicture(assets + "/orc.png", wxSize(40, 40), 200));
    const std::string goblinFile = assets + "/goblin.xml";
    ASSERT_TRUE(WriteTextFile(
        goblinFile, "<ttasset><image id=\"" + goblinPicture.str() +
                        "\"><file>goblin.png</file></image>"
                        "<token id=\"" +
                        goblin.str() +
                        "\"><name>Goblin</name><category>Monsters</category><scale>1.000</scale>"
                        "<image_id>" +
                        goblinPicture.str() +
                        "</image_id><ac>12</ac><move>30</move><hp>2d6</hp>"
                        "<array name=\"attack\"><attack index=\"0\"><name>Scimitar</name>"
                        "<attack-bonus>4</attack-bonus><damage>1d6+2</damage>"
                        "<damage-type>slashing</damage-type><roll-to-hit>true</roll-to-hit>"
                        "</attack></array></token></ttasset>"));
    ASSERT_TRUE(
        WriteTextFile(assets + "/orc.xml",
                      "<ttasset><image id=\"" + orcPicture.str() +
                          "\"><file>orc.png</file></image><token id=\"" + TTID::Generate().str() +
                          "\"><name>Orc</name><category>Monsters</category><scale>1.000</scale>"
                          "<image_id>" +
                          orcPicture.str() + "</image_id></token></ttasset>"));
    ASSERT_NO_FATAL_FAILURE(Join(m_referee, "Rita"));

    // The token browser lists the goblin under its category.
    wxTreeCtrl& tree = AppFrameTestAccess::ObjectsPanel(*m_frame)->GetTree();
    const wxTreeItemId monsters = FindTreeItem(tree, tree.GetRootItem(), "Monsters");
    ASSERT_TRUE(monsters.IsOk());
    const wxTreeItemId item = FindTreeItem(tree, monsters, "Goblin");
    ASSERT_TRUE(item.IsOk());

    // Activating it opens the editor; the referee raises the AC, writes new
    // hit points, picks the orc's picture in the chooser and presses OK.
    std::vector<std::string> shown;
    guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
        shown.push_back(ttToUtf8(dialog->GetTitle()));
        if (auto* editor = dynamic_cast<DlgTokenEdit*>(dialog)) {
            editor->CallAfter([editor] {
                EXPECT_EQ(1u, editor->GetAttackList()->GetCount());
                EXPECT_EQ("Scimitar \t  (+4  1d6+2 slashing)",
                          ttToUtf8(editor->GetAttackList()->GetString(0)));
                editor->GetArmourClass()->SetValue(15);
                editor->GetHitPoints()->SetValue("3d6+1");
                wxCommandEvent click(wxEVT_BUTTON, DlgTokenEdit::kImageButtonId);
                editor->FindWindow(DlgTokenEdit::kImageButtonId)->ProcessWindowEvent(click);
                guitest::PumpFor(300);
                guitest::SaveScreenshot(editor, "token-editor-edited");
                editor->EndModal(wxID_OK);
            });
            return int(wxID_NONE);
        }
        auto* chooser = dynamic_cast<DlgSelectAsset*>(dialog);
        EXPECT_NE(nullptr, chooser);
        if (!chooser)
            return int(wxID_CANCEL);
        chooser->CallAfter([chooser] {
            wxListCtrl* list = chooser->GetList();
            for (long n = 0; n < list->GetItemCount(); ++n)
                if (list->GetItemText(n) == "Orc")
                    list->SetItemState(n, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            guitest::WaitUntil([chooser] { return !chooser->IsMakingThumbnails(); }, kWaitMs);
            guitest::SaveScreenshot(chooser, "token-editor-choose-image");
            chooser->EndModal(wxID_OK);
        });
        return int(wxID_NONE);
    });
    wxTreeEvent activate(wxEVT_TREE_ITEM_ACTIVATED, &tree, item);
    tree.GetEventHandler()->ProcessEvent(activate);
    EXPECT_EQ((std::vector<std::string>{"Token Editor", "Choose New Image"}), shown);

    // The token's own file holds the edit, and still describes its picture.
    wxXmlDocument written;
    ASSERT_TRUE(written.Load(ttFromUtf8(goblinFile)));
    std::vector<std::string> elements;
    for (wxXmlNode* child = written.GetRoot()->GetChildren(); child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE)
            elements.push_back(ttToUtf8(child->GetName()));
    EXPECT_EQ((std::vector<std::string>{"image", "token"}), elements);
    const AppAssetPtr edited = m_frame->GetCatalogueAsset(goblin);
    ASSERT_NE(nullptr, edited);
    EXPECT_EQ("15", ttToUtf8(edited->attributes.GetString("ac")));
    EXPECT_EQ("30", ttToUtf8(edited->attributes.GetString("move")));
    EXPECT_EQ("3d6+1", ttToUtf8(edited->attributes.GetString("hp")));
    EXPECT_EQ(orcPicture, edited->attributes.GetTTID("image_id"));
    EXPECT_EQ("Scimitar", ttToUtf8(edited->attributes.GetString("attack000.name")));
    EXPECT_EQ(ttFromUtf8(goblinFile), edited->attributes.GetString(".asset-source-file"));

    // The old item made way for the new one, last below its category.
    EXPECT_EQ(2u, tree.GetChildrenCount(monsters, false));
    const wxTreeItemId last = tree.GetLastChild(monsters);
    EXPECT_EQ("Goblin", ttToUtf8(tree.GetItemText(last)));
    const auto* data = dynamic_cast<const TokenData*>(tree.GetItemData(last));
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(edited.get(), data->GetAsset());
}

TEST_F(AppGameStandInTest, APictureDroppedOnThePetsPanelIsDraggedOntoTheMapForEveryone)
{
    const QueuedSendsGoOut queued;
    const std::string assets = m_dir + "/pet-assets";
    const LocalAssetFolder folder(assets);
    ASSERT_NO_FATAL_FAILURE(Join(m_referee, "Rita"));
    WndDurodIve* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(AddFileDurodive("pets", "Wolf Den", window));
    ASSERT_EQ(window, m_frame->GetCurrentDurodIve(false));
    const TTID durodive = window->GetDurodIveId();
    Replica objects(m_connection.get(), m_game.str() + ".LIST." + durodive.str() + ".OBJECTS",
                    "OBJECT_ID");
    Replica resources(m_connection.get(), Topic(GAME_LIST_RESOURCES), "RESOURCE_ID");

    // "Add Pet" opens the pets pane.
    wxCommandEvent addPet(wxEVT_MENU, ID_ADD_PET);
    m_frame->ProcessWindowEvent(addPet);
    auto* pets = dynamic_cast<AppPanelObjectsPets*>(
        AppFrameTestAccess::PaneManager(*m_frame).GetPane("Pets").window);
    ASSERT_NE(nullptr, pets);
    EXPECT_EQ(0, pets->GetList()->GetItemCount());

    // A wolf picture dropped from the desktop, while the asset folder
    // already has a file of that name, and a file that is no picture.
    ASSERT_NO_FATAL_FAILURE(SavePicture(m_dir + "/wolf.png", wxSize(101, 51), 120));
    ASSERT_TRUE(WriteTextFile(assets + "/wolf.png", "somebody else's file"));
    ASSERT_TRUE(WriteTextFile(m_dir + "/notes.txt", "not a picture"));
    auto* drop = dynamic_cast<PetDrop*>(pets->GetDropTarget());
    ASSERT_NE(nullptr, drop);
    wxArrayString files;
    files.Add(ttFromUtf8(m_dir + "/wolf.png"));
    files.Add(ttFromUtf8(m_dir + "/notes.txt"));
    EXPECT_TRUE(drop->OnDropFiles(5, 5, files));
    EXPECT_EQ("somebody else's file", ReadTextFile(assets + "/wolf.png"));
    wxImage copy;
    ASSERT_TRUE(copy.LoadFile(ttFromUtf8(assets + "/wolf-2.png")));
    EXPECT_EQ(wxSize(101, 51), copy.GetSize());
    ASSERT_EQ(1, pets->GetList()->GetItemCount());
    EXPECT_EQ("wolf", ttToUtf8(pets->GetList()->GetItemText(0)));
    const AppAssetPtr wolf = pets->GetItemAsset(0);
    ASSERT_NE(nullptr, wolf);
    EXPECT_EQ("Pets", ttToUtf8(wolf->attributes.GetString("category")));
    EXPECT_EQ("50,25", ttToUtf8(wolf->attributes.GetString("origin")));
    ASSERT_TRUE(guitest::WaitUntil([&] { return !pets->IsMakingThumbnails(); }, kWaitMs));
    EXPECT_EQ(1, pets->GetLoadedCount());
    guitest::PumpFor(200);
    guitest::SaveScreenshot(wxGetTopLevelParent(pets), "pets-panel");

    // Dragged onto the map, the wolf is placed for everyone, and its picture
    // is shared with the game.
    wxListEvent begin(wxEVT_LIST_BEGIN_DRAG, pets->GetList()->GetId());
    begin.SetEventObject(pets->GetList());
    begin.m_itemIndex = 0;
    pets->GetList()->GetEventHandler()->ProcessEvent(begin);
    ASSERT_TRUE(window->IsDragging());
    SendDragMouse(*window, wxEVT_MOTION, wxPoint(60, 50));
    SendDragMouse(*window, wxEVT_MOTION, wxPoint(90, 70));
    SendDragMouse(*window, wxEVT_LEFT_UP, wxPoint(90, 70));
    ASSERT_TRUE(guitest::WaitUntil([&] { return TokenOfAsset(*window, wolf->id); }, kWaitMs));
    const ttObject& token = *TokenOfAsset(*window, wolf->id);
    EXPECT_TRUE(objects.WaitText(token.Id.str(), "LABEL", "wolf"));
    const TTID picture = wolf->attributes.GetTTID("image_id");
    EXPECT_TRUE(guitest::WaitUntil(
        [&] { return !resources.Row(picture.str()).getValueText("RESOURCE_ID", "").empty(); },
        kWaitMs));
    guitest::PumpFor(300);
    guitest::SaveScreenshot(m_frame, "pet-on-the-map");
}
