// Helpers of the tests of the broker endpoints, the replicated lists and the
// stand-in services: the test broker's address and connection, its advisory
// counts, services in the test's own process, requests numbered by "SEQ", a
// sender that records its presence hooks, a log capture, an event recorder
// and the outcome of a request from its sender event. The event loop that
// delivers the events is NetTestApp.h's.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/log.h>

#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetListener.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetServer.h"

namespace cms {
class Connection;
class Session;
}  // namespace cms

// The broker address in the first line of the file named by the environment
// variable; empty when there is none.
std::string TestBrokerUrlFrom(const char* variable);
// The address of the test broker (from the file named by TT_TEST_BROKER_FILE);
// empty when there is none.
std::string TestBrokerUrl();
// A started connection to the test broker, anonymous like the program's;
// throws cms::CMSException.
std::unique_ptr<cms::Connection> ConnectToTestBroker();
// The file holding the service account's password of the broker whose
// address is in the file named by the environment variable: "services.password"
// beside it (scripts/broker writes both).
std::string TestBrokerPasswordFileFrom(const char* variable);
// A started connection logged in as the service account, to the broker whose
// address is in the file named by the variable; throws cms::CMSException.
std::unique_ptr<cms::Connection> ConnectToTestBrokerAsServices(
    const char* variable = "TT_TEST_BROKER_FILE");

// A destination name of the running test's own process and case: the
// prefix, the test's name, ".p" and the process id, ".", the stem.
std::string TestDestinationName(const std::string& prefix, const std::string& stem);
// The names of a message's fields, in order ("#" for a field without one).
std::vector<std::string> FieldNames(const NetMsg& m);

// A started connection to the test broker, an endpoint manager on it and a
// session. When the broker cannot be reached the test fails with the reason
// in SetUp (its body does not run), and TearDown takes down only what was
// made; fixtures that tear down more call it last.
class BrokerTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<cms::Connection> connection;
    std::unique_ptr<cms::Session> session;
    NetServer manager;
};

// The advisories the broker replays to a new subscriber of the advisory topic
// (one per object of its kind that the broker holds now), counted until the
// replay falls quiet for quietMs. The broker shows these advisories to the
// service account only (ConnectToTestBrokerAsServices).
int CountBrokerAdvisories(cms::Connection& connection, const std::string& topic, int quietMs);
// The number of temporary topics the broker holds now, over all connections
// (the advisories of "ActiveMQ.Advisory.TempTopic"); connection as above.
int CountBrokerTempTopics(cms::Connection& connection);

class EventRecorder;

// The list events of a recorder as short texts, items named by "ITEM_ID":
// "begin", "added A", "changed A", "deleted A", "end changed/added/deleted".
std::vector<std::string> ListEventTexts(const EventRecorder& recorder);

// A service on a queue (or topic) of the test's own process: every request
// goes to handle, on the listener's delivery thread.
class TestService : public NetListener
{
  public:
    using Handler = std::function<void(TestService&, const NetMsg&)>;
    TestService(NetServer& manager, const std::string& name, Handler handle, bool topic = false);
    ~TestService() override;
    void OnMessage(const NetMsg& message) override;
    int Received() const { return m_received.load(); }

  private:
    Handler m_handle;
    std::atomic<int> m_received{0};
};

// A request numbered seq (field "SEQ").
NetMsg Request(int32_t seq);
// The "SEQ" of a message; -1 for none or no message.
int32_t SeqOf(const NetMsg* m);

// A sender that records its presence hooks: "initial", "restored", "lost".
class PresenceSender : public NetSender
{
  public:
    using NetSender::NetSender;
    ~PresenceSender() override;
    void OnConnected(bool initial) override;
    void OnConnectionLost() override;
    // The hooks so far; they run on the delivery thread.
    std::vector<std::string> Hooks() const;

  private:
    void Record(const char* hook);
    mutable std::mutex m_lock;
    std::vector<std::string> m_hooks;
};

// One captured log record.
struct LoggedLine
{
    wxLogLevel level;
    uint32_t code;  // 0 when the record carries none
    bool hasCode;
    std::string text;
};

// Collects the log records (those of other threads once the loop flushed
// them) while it lives; the previous target comes back afterwards.
class LogCapture : public wxLog
{
  public:
    LogCapture();
    ~LogCapture() override;

    std::vector<LoggedLine> Lines() const;
    // The texts of the records whose text begins with prefix, in order.
    std::vector<std::string> TextsStartingWith(const std::string& prefix) const;
    bool Contains(const std::string& text) const;

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

  private:
    mutable std::mutex m_mutex;
    std::vector<LoggedLine> m_lines;
    wxLog* m_previous;
    wxLogLevel m_previousLevel;
};

// Records every broker event queued to it, in arrival order.
class EventRecorder : public wxEvtHandler
{
  public:
    EventRecorder();

    std::vector<std::unique_ptr<NetServerSenderEvent>> sender;
    std::vector<std::unique_ptr<NetServerListenerEvent>> listener;
    std::vector<std::unique_ptr<NetListEvent>> list;
};

// The outcome of one request as a client judges its sender event.
struct RequestOutcome
{
    bool answered = false;  // a reply came (no time-out, no failed send)
    int code = -1;
    std::string reason;
    NetMsg reply;  // empty without a body
    std::string Text(const char* field) const { return reply.getValueText(field, ""); }
};

// Runs the caller's event loop until its condition holds or the time is up;
// true when it held.
using LoopWaiter = std::function<bool(const std::function<bool()>&, int)>;
// The outcome of the first sender event recorded after the first before
// ones, waited for with wait for at most timeoutMs; not answered when none
// came.
RequestOutcome AwaitOutcome(const EventRecorder& events, size_t before, const LoopWaiter& wait,
                            int timeoutMs = 9000);
