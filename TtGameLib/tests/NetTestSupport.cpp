/*
 * Starts a console wxWidgets application once for the whole test run and gives tests the means to
 * drive and observe network code. Tests pump one shared event loop until a condition holds or time
 * runs out, while recorders keep the log lines and events that arrive meanwhile. Broker tests take
 * the address from a file named by an environment variable. The loop and the delayed-send handler
 * are globals, so the loop helpers work only between the environment's SetUp and TearDown.
 */
#include "NetTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

#include <cms/cms.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

namespace {

std::function<void(NetListEventDelayedSend&)> g_delayedSend;

// One event loop for the whole run: broker threads wake the active loop up
// when they queue an event, so a loop must never go while they might.
std::unique_ptr<wxEventLoopBase> g_loop;

class TestApp : public wxAppConsole
{
  public:
    bool OnInit() override
    {
        // The handler is looked up for each event, so a test can swap it at any time; with none
        // set, the event is dropped.
        Bind(EVT_NET_DELAYED_SEND, [](NetListEventDelayedSend& e) {
            if (g_delayedSend)
                g_delayedSend(e);
        });
        return true;
    }
};

class WxEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // The instance must be in place before wxEntryStart, which then uses it instead of
        // creating one. wxEntryCleanup deletes it.
        wxAppConsole::SetInstance(new TestApp);
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        ASSERT_TRUE(wxEntryStart(argc, argv));
        ASSERT_TRUE(wxAppConsole::GetInstance()->CallOnInit());
        g_loop.reset(wxAppConsole::GetInstance()->GetTraits()->CreateEventLoop());
        // Quiet unless a test captures the log.
        wxLog::SetLogLevel(wxLOG_Warning);
    }
    void TearDown() override
    {
        // Events still queued are delivered while the application and the loop exist.
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        wxAppConsole::GetInstance()->OnExit();
        g_loop.reset();
        wxEntryCleanup();
    }
};

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new WxEnvironment);

}  // namespace

// Reads only the first line of the file. An unset variable and an unreadable file both give an
// empty string.
std::string TestBrokerUrl()
{
    const char* file = std::getenv("TT_TEST_BROKER_FILE");
    if (!file)
        return std::string();
    std::ifstream in(file);
    std::string url;
    std::getline(in, url);
    return url;
}

std::unique_ptr<cms::Connection> ConnectToTestBroker()
{
    const std::string url = TestBrokerUrl();
    if (url.empty())
        throw cms::CMSException("no test broker (TT_TEST_BROKER_FILE)");
    cms::ConnectionFactory factory(url);
    std::unique_ptr<cms::Connection> connection = factory.createConnection();
    // A CMS connection delivers no messages to its consumers until it is started.
    connection->start();
    return connection;
}

// Returns whether the condition came true. It is polled by a timer, so it is also checked when no
// event arrives, and it must be cheap and repeatable.
bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    wxEventLoopBase& loop = *g_loop;
    wxTimer tick;
    bool result = false;
    tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxLog::FlushActive();
        if (done()) {
            result = true;
            loop.ScheduleExit();
        } else if (std::chrono::steady_clock::now() >= deadline) {
            loop.ScheduleExit();
        }
    });
    // Work already queued may satisfy the condition, which then returns without entering the loop.
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    wxLog::FlushActive();
    if (done())
        return true;
    tick.Start(2);
    loop.Run();
    tick.Stop();
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    wxLog::FlushActive();
    // The last round of events may have met the condition just after the deadline, so it is asked
    // once more.
    return result || done();
}

void RunLoopFor(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The extra second keeps the timeout behind the condition: for 50 ms the wait ends at about
    // 50, with the limit at 1050.
    RunLoopUntil([until] { return std::chrono::steady_clock::now() >= until; }, ms + 1000);
}

// The handler stays set across tests, so one that captures locals has to be replaced, for instance
// by an empty function, before they go.
void SetAppDelayedSendHandler(std::function<void(NetListEventDelayedSend&)> handler)
{
    g_delayedSend = std::move(handler);
}

// ---------------------------------------------------------------------------

LogCapture::LogCapture()
    : m_previous(wxLog::SetActiveTarget(this)), m_previousLevel(wxLog::GetLogLevel())
{
    wxLog::SetLogLevel(wxLOG_Trace);
}

LogCapture::~LogCapture()
{
    // wxLog buffers records from other threads, so they are flushed while this object is still the
    // target. Captures that nest must end in reverse order.
    wxLog::FlushActive();
    wxLog::SetActiveTarget(m_previous);
    wxLog::SetLogLevel(m_previousLevel);
}

void LogCapture::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    wxUIntPtr code = 0;
    // Tells a record logged with code 0 from one without a code, which also stores 0.
    const bool hasCode = info.GetNumValue("Code", &code);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back({level, static_cast<uint32_t>(code), hasCode, std::string(msg.utf8_str())});
}

std::vector<LoggedLine> LogCapture::Lines() const
{
    // Returns a copy made under the lock, so callers can walk it while more lines arrive.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

std::vector<std::string> LogCapture::TextsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const LoggedLine& line : Lines())
        if (line.text.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line.text);
    return out;
}

bool LogCapture::Contains(const std::string& text) const
{
    for (const LoggedLine& line : Lines())
        if (line.text == text)
            return true;
    return false;
}

// ---------------------------------------------------------------------------

EventRecorder::EventRecorder()
{
    // The event passed in belongs to its sender and may be gone after the call, so a clone is
    // kept.
    Bind(EVT_NET_SENDER, [this](NetServerSenderEvent& e) {
        sender.emplace_back(static_cast<NetServerSenderEvent*>(e.Clone()));
    });
    auto onListener = [this](NetServerListenerEvent& e) {
        listener.emplace_back(static_cast<NetServerListenerEvent*>(e.Clone()));
    };
    // Both types go into one list, which preserves their order relative to each other.
    Bind(EVT_NET_LISTENER_MESSAGE, onListener);
    Bind(EVT_NET_LISTENER_STATUS, onListener);
    auto onList = [this](NetListEvent& e) {
        list.emplace_back(static_cast<NetListEvent*>(e.Clone()));
    };
    Bind(EVT_NET_LIST_ITEM, onList);
    Bind(EVT_NET_LIST_BATCH, onList);
}

// ---------------------------------------------------------------------------

int CountBrokerTempTopics(cms::Connection& connection)
{
    std::unique_ptr<cms::Session> session = connection.createSession();
    std::unique_ptr<cms::Topic> advisory = session->createTopic("ActiveMQ.Advisory.TempTopic");
    std::unique_ptr<cms::MessageConsumer> consumer = session->createConsumer(advisory.get());
    int count = 0;
    // ActiveMQ announces existing temporary topics to a new advisory subscriber, one message each.
    // Counting ends after 400 ms of silence, so even a count of 0 takes that long.
    while (consumer->receive(400))
        ++count;
    consumer->close();
    session->close();
    return count;
}

TestService::TestService(NetServer& manager, const std::string& name, Handler handle, bool topic)
    : NetListener(manager, name, topic), m_handle(std::move(handle))
{
    // Listening starts in the body, once the handler is stored, because a message may arrive at
    // once.
    StartListening();
}

TestService::~TestService()
{
    // Done here, before the handler member is destroyed. A service the test has already stopped
    // isn't stopped again.
    DetachCallbacks();
    if (!IsStopped())
        StopListening();
}

void TestService::OnMessage(const NetMsg& message)
{
    // Counted before the handler runs, so the handler's own message is included.
    ++m_received;
    if (m_handle)
        m_handle(*this, message);
}

std::vector<std::string> ListEventTexts(const EventRecorder& recorder)
{
    std::vector<std::string> out;
    // Gives "?" when the event carries no message.
    auto id = [](const NetMsg* m) {
        const char* text = "?";
        if (m)
            m->getString("ITEM_ID", text);
        return std::string(text);
    };
    for (const auto& e : recorder.list) {
        switch (e->GetKind()) {
            case NetListEventAdded:
                out.push_back("added " + id(e->GetNewItem()));
                break;
            case NetListEventChanged:
                out.push_back("changed " + id(e->GetNewItem()));
                break;
            case NetListEventDeleted:
                out.push_back("deleted " + id(e->GetOldItem()));
                break;
            case NetListEventBatchBegin:
                out.push_back("begin");
                break;
            case NetListEventBatchEnd:
                // The order is changed, added, deleted: one change and two additions give "end
                // 1/2/0".
                out.push_back("end " + std::to_string(e->GetChanged()) + "/" +
                              std::to_string(e->GetAdded()) + "/" +
                              std::to_string(e->GetDeleted()));
                break;
        }
    }
    return out;
}
