// The game network through the application object on the test broker: every
// endpoint and list made for the frame's game, the start and stop lines, a
// refused connection that leaves nothing behind, and the status report of a
// request's reply, time-out, failed send and missing sender in the status
// bar and the log.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cms/Connection.h>
#include <wx/log.h>
#include <wx/statusbr.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "GuiTestSupport.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetListener.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/tests/support/NetTestSupport.h"

namespace {

// Drives the application object's start, stop and close of the game network and judges each by the
// endpoint getters and counts, the recorded log lines and the first status bar field. The fixture
// gives the frame a game identity and puts a recorder in place of the active log target. Where a
// reply is needed, a second connection plays the game service, and the reply arrives later, so the
// test waits for its effect before comparing. Stopping ends the lists only; closing also drops the
// senders, the listeners and the connection.
const TTID kGame("GameNetTest000000001");
const TTID kPlayer("PlayerNetTest0000001");

struct Record
{
    wxLogLevel level;
    std::string text;
};

class RecordingLog : public wxLog
{
  public:
    std::vector<Record> records;

    // Keeps the order of logging, which the comparisons with whole lists and with front() and
    // back() depend on.
    std::vector<std::string> TextsAt(wxLogLevel level) const
    {
        std::vector<std::string> texts;
        for (const Record& r : records)
            if (r.level == level)
                texts.push_back(r.text);
        return texts;
    }

  protected:
    // Overriding the record hook, not the text one, keeps the level apart and the message free of
    // wx's time stamp and level prefix, so tests can compare whole lines.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        records.push_back({level, msg.utf8_string()});
    }
};

// A game service's queue that answers every request with one code and reason.
class AnsweringService : public NetListener
{
  public:
    AnsweringService(NetServer& manager, const std::string& name, int code, const char* reason)
        : NetListener(manager, name, false), m_code(code), m_reason(reason)
    {
    }
    void OnMessage(const NetMsg&) override { Reply(m_code, m_reason, nullptr); }

  private:
    int m_code;
    // Only the pointer is kept, so the text must outlive the service; the tests pass string
    // literals.
    const char* m_reason;
};

class AppGameNetworkTest : public guitest::FrameFixture<>
{
  protected:
    // The frame is made before the recorder goes in, so lines logged while building it are not
    // recorded. The level is raised to the maximum because the start, stop and report lines are
    // trace records, which a lower level would drop.
    void SetUp() override
    {
        m_frame = MakeFrame({"Tavrinel", wxDefaultPosition, wxSize(800, 600)});
        m_frame->SetGameIdentity(kGame, kPlayer, kPlayer);
        m_previousLevel = wxLog::GetLogLevel();
        wxLog::SetLogLevel(wxLOG_Max);
        m_previous = wxLog::SetActiveTarget(&m_log);
    }
    // Closes the network while the frame and the recorder still exist, also when a failed
    // assertion ended the test early. wx holds only a raw pointer to the log target, so the
    // previous one must be back before m_log is destroyed with the fixture.
    void TearDown() override
    {
        wxGetApp().CloseGameNetwork();
        wxLog::SetActiveTarget(m_previous);
        wxLog::SetLogLevel(m_previousLevel);
        FrameFixture::TearDown();
        guitest::PumpFor(30);
    }

    std::string StatusText() const
    {
        return m_frame->GetStatusBar()->GetStatusText(0).utf8_string();
    }

    AppFrame* m_frame = nullptr;
    RecordingLog m_log;
    wxLog* m_previous = nullptr;
    wxLogLevel m_previousLevel = wxLOG_Max;
};

TEST_F(AppGameNetworkTest, StartMakesEveryEndpointAndListAndAChatRefusalReachesTheStatusBar)
{
    AppDurodIve& app = wxGetApp();
    ASSERT_TRUE(app.StartGameNetwork(TestBrokerUrl()));
    ASSERT_NE(app.GetGameConnection(), nullptr);

    // 32 request senders, 2 plain senders, 2 broadcast listeners.
    EXPECT_EQ(app.GetSenderEvtCount(), 32u);
    EXPECT_EQ(app.GetSenderCount(), 2u);
    EXPECT_EQ(app.GetListenerEvtCount(), 2u);
    // Walks the whole endpoint table, so a new entry is checked by its kind without a change here;
    // only the three counts above need adjusting.
    for (const GameEndpointEntry& entry : GameEndpoints()) {
        SCOPED_TRACE(entry.suffix);
        const std::string name = GameEndpointName(kGame, entry.endpoint);
        switch (entry.kind) {
            case GameEndpointKind::Request:
                ASSERT_NE(app.GetGameSender(entry.endpoint), nullptr);
                EXPECT_EQ(app.GetGameSender(entry.endpoint)->GetName(), name);
                break;
            case GameEndpointKind::Plain:
                ASSERT_NE(app.GetGamePlainSender(entry.endpoint), nullptr);
                // A plain sender must not turn up under the getter for request senders.
                EXPECT_EQ(app.GetGameSender(entry.endpoint), nullptr);
                break;
            case GameEndpointKind::Broadcast:
                ASSERT_NE(app.GetGameListener(entry.endpoint), nullptr);
                EXPECT_EQ(app.GetGameListener(entry.endpoint)->GetName(), name);
                break;
        }
    }
    std::vector<std::string> started;
    for (const GameListEntry& entry : GameLists()) {
        ASSERT_NE(app.GetGameList(entry.list), nullptr);
        // The expected lines follow the order of GameLists(), and the trailing space is part of
        // the logged text.
        started.push_back("NetList Receiver " + GameListName(kGame, entry.list) + " (" +
                          entry.keyField + ") started ");
    }
    std::vector<std::string> traced;
    // Other trace lines may be mixed in, so only those of the list receivers are compared, for
    // number and order alike.
    for (const std::string& t : m_log.TextsAt(wxLOG_Trace))
        if (t.rfind("NetList Receiver ", 0) == 0)
            traced.push_back(t);
    EXPECT_EQ(traced, started);
    const std::vector<std::string> info = m_log.TextsAt(wxLOG_Info);
    ASSERT_GE(info.size(), 2u);
    EXPECT_EQ(info[0], "ActiveMQ attempting connection using " + TestBrokerUrl());
    EXPECT_EQ(info[1], "ActiveMQ connection made to game " + TestBrokerUrl());

    // The game service refuses a chat line with CODE 7 "nope".
    auto services = ConnectToTestBrokerAsServices();
    // Declared after the connection it uses, so it is destroyed first.
    NetServer serviceSide;
    serviceSide.SetConnection(services.get());
    {
        AnsweringService chat(serviceSide, GameEndpointName(kGame, GAME_CHAT), 7, "nope");
        chat.StartListening();
        NetMsg line;
        line.addString("TEXT", "hello");
        // A result of 0 only says that the request went out; the service's code and reason come
        // back later as an event.
        ASSERT_EQ(app.GetGameSender(GAME_CHAT)->Send(line, kRequestTimeoutMs), 0);
        // The literal spells out the value of kGame, so changing that id means changing the
        // expected lines here and below as well.
        const std::string expected =
            "API Result: [FAILED] GameNetTest000000001.SERVICE.CHAT  <nope>";
        EXPECT_TRUE(guitest::WaitUntil([&] { return StatusText() == expected; }, 5000))
            << StatusText();
        const std::vector<std::string> reports = m_log.TextsAt(wxLOG_Trace);
        EXPECT_EQ(reports.back(), expected);

        // A code 0 answer is only logged.
        AnsweringService members(serviceSide, GameEndpointName(kGame, GAME_MEMBER_UPDATE), 0, "");
        members.StartListening();
        // A known text shows whether the success report touches the status bar. As it must not,
        // the wait below watches the log instead.
        m_frame->SetStatusText("unchanged", 0);
        ASSERT_EQ(app.GetGameSender(GAME_MEMBER_UPDATE)->Send(line, kRequestTimeoutMs), 0);
        const std::string success =
            "API Result: [SUCCESS] GameNetTest000000001.SERVICE.MEMBER.UPDATE  <>";
        EXPECT_TRUE(guitest::WaitUntil(
            [&] {
                const auto t = m_log.TextsAt(wxLOG_Trace);
                return !t.empty() && t.back() == success;
            },
            5000));
        EXPECT_EQ(StatusText(), "unchanged");
        serviceSide.DeleteAll();
    }

    // Stopping the lists twice: the second time logs nothing.
    m_log.records.clear();
    EXPECT_TRUE(app.StopGameNetwork());
    EXPECT_EQ(m_log.TextsAt(wxLOG_Trace).size(), 6u);
    EXPECT_EQ(m_log.TextsAt(wxLOG_Trace).front(),
              "NetList Receiver GameNetTest000000001.LIST.RESOURCES stopped ");
    for (const GameListEntry& entry : GameLists())
        EXPECT_EQ(app.GetGameList(entry.list), nullptr);
    EXPECT_EQ(app.GetSenderEvtCount(), 32u);  // the senders stay
    m_log.records.clear();
    EXPECT_TRUE(app.StopGameNetwork());
    EXPECT_TRUE(m_log.records.empty());

    app.CloseGameNetwork();
    EXPECT_EQ(app.GetGameConnection(), nullptr);
    // One sum is enough: counts cannot be negative, so a total of 0 means that each is 0.
    EXPECT_EQ(app.GetSenderEvtCount() + app.GetSenderCount() + app.GetListenerEvtCount(), 0u);
    EXPECT_EQ(app.GetGameSender(GAME_CHAT), nullptr);
    services->close();
}

TEST_F(AppGameNetworkTest, ARefusedConnectionLeavesNoConnectionAndNoEndpoint)
{
    AppDurodIve& app = wxGetApp();
    std::string reason;
    {
        guitest::ScopedExpectLogErrors expected;
        // Port 1 on the local machine is expected to have no listener, so the connection is
        // refused without involving the test broker.
        EXPECT_FALSE(app.StartGameNetwork("tcp://127.0.0.1:1", &reason));
    }
    EXPECT_FALSE(reason.empty());
    const std::vector<std::string> errors = m_log.TextsAt(wxLOG_Error);
    ASSERT_EQ(errors.size(), 1u);
    // Only the beginning is fixed; the rest of the line is the text of the exception.
    EXPECT_EQ(errors[0].rfind("Exception on message queue startup: ", 0), 0u) << errors[0];
    EXPECT_EQ(app.GetGameConnection(), nullptr);
    EXPECT_EQ(app.GetSenderEvtCount() + app.GetSenderCount() + app.GetListenerEvtCount(), 0u);
    for (const GameListEntry& entry : GameLists())
        EXPECT_EQ(app.GetGameList(entry.list), nullptr);
    m_log.records.clear();
    // Stopping a network that never started still counts as success and logs nothing.
    EXPECT_TRUE(app.StopGameNetwork());
    EXPECT_TRUE(m_log.records.empty());
}

// Calls the frame's handler directly with made-up events, so no connection is needed. Each row
// gives the reply code, the text and the two failure flags, then the expected line and whether the
// status bar shows it.
TEST_F(AppGameNetworkTest, ReportOfEachOutcomeInTheLogAndTheStatusBar)
{
    const struct
    {
        const char* what;
        int code;
        const char* text;
        bool timedOut;
        bool failedSend;
        const char* line;
        bool shown;
    } cases[] = {
        {"code 0", 0, "", false, false, "API Result: [SUCCESS] ???  <>", false},
        {"non-zero code", 7, "nope", false, false, "API Result: [FAILED] ???  <nope>", true},
        {"time-out", 0, "somewhere", true, false, "API Result: [FAILED] ???  <somewhere>", true},
        {"failed send", 0, "no route", false, true, "API Result: [FAILED] ???  <no route>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_frame->SetStatusText("before", 0);
        m_log.records.clear();
        NetServerSenderEvent event(nullptr, 0, c.code, c.text, nullptr, nullptr, EVT_NET_SENDER);
        event.SetTimedOut(c.timedOut);
        event.SetStatus(c.failedSend);
        m_frame->OnNetReportStatus(event);
        // Comparing the whole list also proves that each event logs exactly one trace line.
        EXPECT_EQ(m_log.TextsAt(wxLOG_Trace), std::vector<std::string>{c.line});
        // For the success row the text set at the top of the loop must still be there.
        EXPECT_EQ(StatusText(), c.shown ? c.line : "before");
    }
}

}  // namespace
