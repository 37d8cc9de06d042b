// A game started, made ready and left through the main frame on the test
// broker, against scripted game lists and service queues: the activation and
// audio state on the start, the six lists heard from and "Ready to go!",
// a withheld list named by the watch, and the leave with "ACTIVE" false
// before the log-off, a second close that sends nothing, and the frame gone
// after the shutdown; a close that cannot be vetoed shuts down at once.
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include <cms/Connection.h>
#include <wx/log.h>
#include <wx/weakref.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "GuiTestSupport.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetListSend.h"
#include "TtGameLib/NetListener.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/tests/support/NetTestSupport.h"

namespace {

// A game of this process only: the cases run side by side on one broker.
const TTID kGame = [] {
    char text[32];
    std::snprintf(text, sizeof text, "GameSession%09u", unsigned(getpid()) % 1000000000u);
    return TTID(text);
}();
const TTID kPlayer("PlayerSession0000001");

// What the scripted services received, in order, from every queue.
struct Wire
{
    std::mutex lock;
    std::vector<std::string> lines;

    void Add(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(lock);
        lines.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(lock);
        return lines;
    }
    // The lines of one queue, in their order (the queues' consumers run on
    // their own threads, so only each queue's order is fixed).
    std::vector<std::string> Of(const std::string& what)
    {
        std::vector<std::string> of;
        for (const std::string& line : Lines())
            if (line.rfind(what + " ", 0) == 0 || line == what)
                of.push_back(line);
        return of;
    }
};

// A service queue that records each request as "<what> <field>=<bool>" and
// answers CODE 0.
class RecordingService : public NetListener
{
  public:
    RecordingService(NetServer& manager, const std::string& name, std::string what,
                     const char* field, Wire& wire)
        : NetListener(manager, name, false), m_what(std::move(what)), m_field(field), m_wire(wire)
    {
    }
    void OnMessage(const NetMsg& message) override
    {
        bool value = false;
        const int got = message.getBool(m_field, value);
        const char* player = "";
        (void)message.getString("PLAYER_ID", player);
        m_wire.Add(m_what + " " + player + " " + m_field + "=" +
                   (got == NETMSG_OK ? (value ? "true" : "false") : "absent"));
        Reply(0, "", nullptr);
    }

  private:
    std::string m_what;
    const char* m_field;
    Wire& m_wire;
};

// The data-dictionary set queue: records each request as "SET" and the
// variables of its nested sets in order, and answers CODE 0.
class SetRecorder : public NetListener
{
  public:
    SetRecorder(NetServer& manager, const std::string& name, Wire& wire)
        : NetListener(manager, name, false), m_wire(wire)
    {
    }
    void OnMessage(const NetMsg& message) override
    {
        std::string line = "SET";
        for (int i = 0;; ++i) {
            char field[32];
            std::snprintf(field, sizeof field, "UPDATE%05d", i);
            const NetMsg* set = nullptr;
            if (message.getMsg(field, set) != NETMSG_OK || !set)
                break;
            const char* variable = "";
            (void)set->getString("VARIABLE", variable);
            line += std::string(" ") + variable;
        }
        m_wire.Add(line);
        Reply(0, "", nullptr);
    }

  private:
    Wire& m_wire;
};

class RecordingLog : public wxLog
{
  public:
    std::vector<std::string> info;
    std::vector<std::string> errors;

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        if (level == wxLOG_Info)
            info.push_back(msg.utf8_string());
        else if (level <= wxLOG_Error)
            errors.push_back(msg.utf8_string());
    }
};

class AppGameSessionTest : public guitest::FrameFixture<>
{
  protected:
    void SetUp() override
    {
        m_frame = MakeFrame({"Tavrinel", wxDefaultPosition, wxSize(800, 600)});
        m_frame->SetOwnPlayer(kPlayer, "Alice");
        m_previous = wxLog::SetActiveTarget(&m_log);
        m_services = ConnectToTestBrokerAsServices();
        m_serviceSide.SetConnection(m_services.get());
        auto queue = [&](GameEndpoint endpoint, const char* what, const char* field) {
            m_queues.push_back(std::make_unique<RecordingService>(
                m_serviceSide, GameEndpointName(kGame, endpoint), what, field, m_wire));
            m_queues.back()->StartListening();
        };
        queue(GAME_MEMBER_ACTIVATE, "ACTIVATE", "ACTIVE");
        queue(GAME_MEMBER_UPDATE, "UPDATE", "HAS_AUDIO");
        queue(GAME_PLAYER_LOGOFF, "LOGOFF", "ACTIVE");
        m_sets = std::make_unique<SetRecorder>(
            m_serviceSide, GameEndpointName(kGame, GAME_DATA_DICTIONARY_SET), m_wire);
        m_sets->StartListening();
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        guitest::PumpFor(30);
        wxGetApp().CloseGameNetwork();
        wxLog::SetActiveTarget(m_previous);
        for (auto& list : m_lists)
            list->Stop();
        m_queues.clear();
        m_sets.reset();
        m_serviceSide.DeleteAll();
        m_services->close();
    }

    // Publishers of the game's lists, all but the withheld one.
    void PublishLists(int withheld = -1)
    {
        for (const GameListEntry& entry : GameLists()) {
            if (int(entry.list) == withheld)
                continue;
            m_lists.push_back(std::make_unique<NetListSend>(entry.keyField));
            ASSERT_TRUE(m_lists.back()->Start(m_services.get(), GameListName(kGame, entry.list)));
        }
    }
    int CountInfo(const std::string& begin) const
    {
        int n = 0;
        for (const std::string& line : m_log.info)
            n += line.rfind(begin, 0) == 0;
        return n;
    }

    wxWeakRef<AppFrame> m_frame;
    RecordingLog m_log;
    wxLog* m_previous = nullptr;
    std::unique_ptr<cms::Connection> m_services;
    NetServer m_serviceSide;
    std::vector<std::unique_ptr<RecordingService>> m_queues;
    std::unique_ptr<SetRecorder> m_sets;
    std::vector<std::unique_ptr<NetListSend>> m_lists;
    Wire m_wire;
};

TEST_F(AppGameSessionTest, StartHearsTheSixListsAndLeavingSendsInactiveThenLogOff)
{
    PublishLists();
    ASSERT_TRUE(m_frame->StartGame(kGame, kPlayer, "Sample", "Test Game", TestBrokerUrl(), "INVITE",
                                   "token"));
    EXPECT_EQ(m_frame->GetTitle(), "Test Game (Alice)");
    EXPECT_TRUE(m_frame->IsReferee());
    EXPECT_EQ(m_frame->GetInviteCode(), "INVITE");
    EXPECT_EQ(m_frame->GetChatRecipient(), TTID_EVERYONE);

    ASSERT_TRUE(guitest::WaitUntil([&] { return CountInfo("Ready to go!") == 1; }, 10000));
    EXPECT_EQ(CountInfo("List "), 6);
    bool sixth = false;
    for (const std::string& line : m_log.info)
        sixth |= line.find("heard from, 6 of 6") != std::string::npos;
    EXPECT_TRUE(sixth);
    ASSERT_TRUE(guitest::WaitUntil([&] { return m_wire.Lines().size() >= 2; }, 5000));
    EXPECT_EQ(m_wire.Of("ACTIVATE"),
              std::vector<std::string>{"ACTIVATE PlayerSession0000001 ACTIVE=true"});
    EXPECT_EQ(m_wire.Of("UPDATE"),
              std::vector<std::string>{"UPDATE PlayerSession0000001 HAS_AUDIO=false"});

    // Leaving: vetoed, hidden, inactive then log-off; a second close sends
    // nothing more; the frame goes with the shutdown.
    EXPECT_FALSE(m_frame->Close());
    EXPECT_FALSE(m_frame->IsShown());
    // The second request is neither passed on nor vetoed: the frame stays.
    m_frame->Close();
    guitest::PumpFor(100);
    EXPECT_TRUE(m_frame);
    ASSERT_TRUE(guitest::WaitUntil([&] { return m_wire.Lines().size() >= 4; }, 5000));
    guitest::PumpFor(300);
    EXPECT_EQ(m_wire.Of("ACTIVATE"),
              (std::vector<std::string>{"ACTIVATE PlayerSession0000001 ACTIVE=true",
                                        "ACTIVATE PlayerSession0000001 ACTIVE=false"}));
    EXPECT_EQ(m_wire.Of("LOGOFF"),
              std::vector<std::string>{"LOGOFF PlayerSession0000001 ACTIVE=false"});
    EXPECT_EQ(m_wire.Lines().size(), 4u);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !m_frame; }, 5000));
    EXPECT_EQ(wxGetApp().GetGameConnection(), nullptr);
    EXPECT_EQ(wxGetApp().GetSenderEvtCount(), 0u);
}

TEST_F(AppGameSessionTest, AWithheldListKeepsTheGameFromReadyAndTheWatchNamesIt)
{
    PublishLists(GAME_LIST_CHAT);
    ASSERT_TRUE(m_frame->StartGame(kGame, TTID("Referee0000000000001"), "Sample", "Test Game",
                                   TestBrokerUrl(), "INVITE", "token"));
    EXPECT_FALSE(m_frame->IsReferee());
    EXPECT_EQ(m_frame->GetInviteCode(), "");
    ASSERT_TRUE(guitest::WaitUntil([&] { return CountInfo("List ") == 5; }, 10000));
    guitest::PumpFor(500);
    EXPECT_EQ(CountInfo("List "), 5);
    EXPECT_EQ(CountInfo("Ready to go!"), 0);
    EXPECT_FALSE(m_frame->IsReady());

    guitest::ScopedExpectLogErrors expected;
    wxTimer timer;
    wxTimerEvent watch(timer);
    m_frame->OnListWatchTimer(watch);
    const std::string line =
        "List " + kGame.str() + ".LIST.CHAT has not delivered 30 s after the start";
    EXPECT_EQ(m_log.errors, std::vector<std::string>{line});
}

// A close that cannot be vetoed runs the whole shutdown at once: the
// pending batch, the inactive mark and the log-off still go out, and no
// connection, endpoint or timer outlives the frame.
TEST_F(AppGameSessionTest, AForcedCloseShutsDownAtOnceAndLeavesNothingBehind)
{
    PublishLists();
    ASSERT_TRUE(m_frame->StartGame(kGame, kPlayer, "Sample", "Test Game", TestBrokerUrl(), "INVITE",
                                   "token"));
    ASSERT_TRUE(guitest::WaitUntil([&] { return m_frame->IsReady(); }, 10000));
    ASSERT_TRUE(guitest::WaitUntil([&] { return m_wire.Lines().size() >= 2; }, 5000));
    m_frame->DataDictSetInt(kPlayer, "pending", 1, kPlayer);

    m_frame->Close(true);
    EXPECT_EQ(wxGetApp().GetGameConnection(), nullptr);
    EXPECT_EQ(wxGetApp().GetSenderEvtCount() + wxGetApp().GetSenderCount() +
                  wxGetApp().GetListenerEvtCount(),
              0u);
    for (const GameListEntry& entry : GameLists())
        EXPECT_EQ(wxGetApp().GetGameList(entry.list), nullptr);
    guitest::PumpFor(50);
    EXPECT_FALSE(m_frame);
    ASSERT_TRUE(guitest::WaitUntil([&] { return m_wire.Lines().size() >= 5; }, 5000));
    EXPECT_EQ(m_wire.Of("SET"), std::vector<std::string>{"SET pending"});
    EXPECT_EQ(m_wire.Of("ACTIVATE").back(), "ACTIVATE PlayerSession0000001 ACTIVE=false");
    EXPECT_EQ(m_wire.Of("LOGOFF"),
              std::vector<std::string>{"LOGOFF PlayerSession0000001 ACTIVE=false"});
}

NetMsg DataDictRow(const TTID& owner, const char* variable, const char* index, const char* value)
{
    NetMsg row;
    row.addString("KEY", owner.str() + variable + (*index ? std::string(".") + index : ""));
    row.addString("PLAYER_ID", owner.str());
    row.addString("VARIABLE", variable);
    row.addString("INDEX", index);
    row.addString("VALUE", value);
    row.addI32("TREAT_AS", 2);
    return row;
}

TEST_F(AppGameSessionTest, SetsTravelBatchedAndValuesAreReadOnceTheListDeliversThem)
{
    PublishLists();
    ASSERT_TRUE(m_frame->StartGame(kGame, kPlayer, "Sample", "Test Game", TestBrokerUrl(), "INVITE",
                                   "token"));
    ASSERT_TRUE(guitest::WaitUntil([&] { return m_frame->IsReady(); }, 10000));
    ASSERT_TRUE(guitest::WaitUntil([&] { return m_wire.Lines().size() >= 2; }, 5000));

    // 50 sets at once travel as one request with 50 nested sets in order;
    // "character_name" goes as the member's name at once and in the batch.
    for (int i = 0; i < 49; ++i)
        m_frame->DataDictSetInt(kPlayer, "v" + std::to_string(i), i, kPlayer);
    m_frame->DataDictSet(kPlayer, "character_name", "Bob", 2, kPlayer);
    // Nothing is applied locally.
    EXPECT_EQ(m_frame->DataDictGetInt(kPlayer, "v1", -5), -5);
    ASSERT_TRUE(guitest::WaitUntil([&] { return m_wire.Lines().size() >= 4; }, 5000));
    guitest::PumpFor(400);
    EXPECT_EQ(m_wire.Of("UPDATE"),
              (std::vector<std::string>{"UPDATE PlayerSession0000001 HAS_AUDIO=false",
                                        "UPDATE PlayerSession0000001 HAS_AUDIO=absent"}));
    std::string expected = "SET";
    for (int i = 0; i < 49; ++i)
        expected += " v" + std::to_string(i);
    expected += " character_name";
    EXPECT_EQ(m_wire.Of("SET"), std::vector<std::string>{expected});

    // The list delivers the service's rows: plain values and elements, and a
    // longer name's element that the walk must not take.
    NetListSend& dictionary = *m_lists[GAME_LIST_DATA_DICTIONARY];
    dictionary.BeginBatch();
    NetMsg plain = DataDictRow(kPlayer, "v1", "", "12.5");
    dictionary.AddItem(plain);
    dictionary.AddItem(DataDictRow(kPlayer, "#attack", "00000001", "claw"));
    dictionary.AddItem(DataDictRow(kPlayer, "#attack_item", "00000001", "sword"));
    dictionary.CommitBatch();
    ASSERT_TRUE(
        guitest::WaitUntil([&] { return m_frame->DataDictGetInt(kPlayer, "v1", -5) == 12; }, 5000));
    EXPECT_DOUBLE_EQ(m_frame->DataDictGetFloat(kPlayer, "v1", 0), 12.5);
    EXPECT_EQ(m_frame->DataDictGetString(kPlayer, "v1", "x"), "12.5");
    EXPECT_EQ(m_frame->DataDictGetList(kPlayer, "#attack"), std::vector<wxString>{"claw"});

    // A set made just before leaving still goes out, before the senders go.
    m_frame->DataDictSetInt(kPlayer, "last", 1, kPlayer);
    m_frame->Close();
    ASSERT_TRUE(guitest::WaitUntil([&] { return !m_frame; }, 6000));
    EXPECT_EQ(m_wire.Of("SET"), (std::vector<std::string>{expected, "SET last"}));
}

}  // namespace
