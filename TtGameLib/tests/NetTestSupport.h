// Shared helpers of the broker endpoint and replicated-list tests: a console
// application object whose event loop runs timers and queued events without a
// display, the test broker's connection, a log capture and an event recorder.
//
// Link NetTestSupport.cpp into the test binary: it installs the application
// object for the whole run.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/log.h>

#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetListener.h"

namespace cms {
class Connection;
}

// The address of the test broker (from the file named by TT_TEST_BROKER_FILE);
// empty when there is none.
std::string TestBrokerUrl();
// A started connection to the test broker; throws cms::CMSException.
std::unique_ptr<cms::Connection> ConnectToTestBroker();

// The number of temporary topics the broker holds now, over all connections:
// the broker replays one advisory per temporary topic to a new subscriber of
// "ActiveMQ.Advisory.TempTopic", counted until the replay falls quiet.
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

// Runs the application's event loop until done() holds or timeoutMs passed;
// returns done(). Timers fire and queued events are handled meanwhile.
bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs);
// Runs the event loop for ms milliseconds.
void RunLoopFor(int ms);

// Handlers the test application object runs for delayed sends that reach it.
void SetAppDelayedSendHandler(std::function<void(NetListEventDelayedSend&)> handler);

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
