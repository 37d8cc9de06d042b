// Helpers of the broker and stand-in tests (see the header).
#include "TtGameLib/tests/support/NetTestSupport.h"

#include <cstdlib>
#include <fstream>

#include <cms/cms.h>
#include <wx/utils.h>

// An unset variable, an unreadable file and an empty first line all end in the same empty string,
// which ConnectTo turns into an exception.
std::string TestBrokerUrlFrom(const char* variable)
{
    const char* file = std::getenv(variable);
    if (!file)
        return std::string();
    std::ifstream in(file);
    std::string url;
    std::getline(in, url);
    return url;
}

std::string TestBrokerUrl()
{
    return TestBrokerUrlFrom("TT_TEST_BROKER_FILE");
}

namespace {

std::unique_ptr<cms::Connection> ConnectTo(const char* variable, const std::string& user,
                                           const std::string& password)
{
    const std::string url = TestBrokerUrlFrom(variable);
    if (url.empty())
        throw cms::CMSException(std::string("no test broker (") + variable + ")");
    cms::ConnectionFactory factory(url, user, password);
    std::unique_ptr<cms::Connection> connection = factory.createConnection();
    // A CMS connection is created stopped; without start() its consumers would receive nothing.
    connection->start();
    return connection;
}

}  // namespace

std::unique_ptr<cms::Connection> ConnectToTestBroker()
{
    return ConnectTo("TT_TEST_BROKER_FILE", std::string(), std::string());
}

// Keeps the folder of the address file and swaps the file name: "/tmp/b/url" gives
// "/tmp/b/services.password", a bare "url" gives "./services.password".
std::string TestBrokerPasswordFileFrom(const char* variable)
{
    const char* file = std::getenv(variable);
    if (!file)
        return std::string();
    const std::string path = file;
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) +
           "/services.password";
}

std::unique_ptr<cms::Connection> ConnectToTestBrokerAsServices(const char* variable)
{
    std::ifstream in(TestBrokerPasswordFileFrom(variable));
    std::string password;
    std::getline(in, password);
    // Covers an unset variable, a missing file and an empty first line alike, so no login is tried
    // with an empty password.
    if (password.empty())
        throw cms::CMSException(std::string("no service password beside ") + variable);
    return ConnectTo(variable, "tavrinel-services", password);
}

// For prefix "Q.", stem "in", test DumpLines and process 42 the name is "Q.DumpLines.p42.in".
// Outside a running test, "none" takes the place of the test's name.
std::string TestDestinationName(const std::string& prefix, const std::string& stem)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A test and its sanitized twin run at once on the one broker: the
    // process id keeps their queues apart.
    return prefix + (info ? info->name() : "none") + ".p" + std::to_string(wxGetProcessId()) + "." +
           stem;
}

std::vector<std::string> FieldNames(const NetMsg& m)
{
    std::vector<std::string> names;
    // A null name must not reach std::string, hence the "#".
    for (uint32_t i = 0; i < m.getFieldCount(); ++i)
        names.push_back(m.fieldAt(i).getName() ? m.fieldAt(i).getName() : "#");
    return names;
}

// The manager gets a plain pointer; the fixture keeps owning the connection. A throw part way
// leaves the later members null, which is what TearDown tests for.
void BrokerTest::SetUp()
{
    try {
        connection = ConnectToTestBroker();
        manager.SetConnection(connection.get());
        session = connection->createSession();
    } catch (const cms::CMSException& e) {
        FAIL() << "the test broker cannot be reached: " << e.getMessage();
    }
}

// Takes things down in reverse: the manager's endpoints while the connection is still open, then
// the session, then the connection itself.
void BrokerTest::TearDown()
{
    if (connection)
        manager.DeleteAll();
    if (session)
        session->close();
    if (connection)
        connection->close();
}

// ---------------------------------------------------------------------------

LogCapture::LogCapture()
    : m_previous(wxLog::SetActiveTarget(this)), m_previousLevel(wxLog::GetLogLevel())
{
    // The old level is already saved in the initializer list. m_mutex and m_lines are declared
    // before m_previous, so they exist by the time this object becomes the active target.
    wxLog::SetLogLevel(wxLOG_Trace);
}

LogCapture::~LogCapture()
{
    // Must come before the switch: records buffered from other threads would otherwise go to the
    // previous target. Captures that overlap have to end in reverse order, as each puts back the
    // target it found.
    wxLog::FlushActive();
    wxLog::SetActiveTarget(m_previous);
    wxLog::SetLogLevel(m_previousLevel);
}

// Overriding at this level yields the bare message, before wxLog adds a time stamp. A record
// without "Code" leaves code at 0, so hasCode tells it from one that carries a real 0.
void LogCapture::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info)
{
    wxUIntPtr code = 0;
    const bool hasCode = info.GetNumValue("Code", &code);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back({level, static_cast<uint32_t>(code), hasCode, std::string(msg.utf8_str())});
}

// Returns a copy made under the lock, so callers can walk it while other records arrive.
std::vector<LoggedLine> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

std::vector<std::string> LogCapture::TextsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> out;
    // A text shorter than the prefix simply does not match; an empty prefix matches every record.
    for (const LoggedLine& line : Lines())
        if (line.text.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line.text);
    return out;
}

// Compares the whole text of a record; a mere part of it does not count.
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
    // The dispatched event does not outlive its handling, so a clone is kept and owned here.
    // Clone() returns a wxEvent pointer, hence the cast.
    Bind(EVT_NET_SENDER, [this](NetServerSenderEvent& e) {
        sender.emplace_back(static_cast<NetServerSenderEvent*>(e.Clone()));
    });
    auto onListener = [this](NetServerListenerEvent& e) {
        listener.emplace_back(static_cast<NetServerListenerEvent*>(e.Clone()));
    };
    Bind(EVT_NET_LISTENER_MESSAGE, onListener);
    Bind(EVT_NET_LISTENER_STATUS, onListener);
    auto onList = [this](NetListEvent& e) {
        list.emplace_back(static_cast<NetListEvent*>(e.Clone()));
    };
    // Items and batch marks share one vector, which keeps each item between its begin and end.
    // Order across the three vectors is not recorded.
    Bind(EVT_NET_LIST_ITEM, onList);
    Bind(EVT_NET_LIST_BATCH, onList);
}

// ---------------------------------------------------------------------------

int CountBrokerAdvisories(cms::Connection& connection, const std::string& topic, int quietMs)
{
    std::unique_ptr<cms::Session> session = connection.createSession();
    std::unique_ptr<cms::Topic> advisory = session->createTopic(topic);
    std::unique_ptr<cms::MessageConsumer> consumer = session->createConsumer(advisory.get());
    int count = 0;
    // receive gives null once quietMs pass without a message, and each advisory starts the wait
    // afresh. Three advisories thus take four calls, the last one waiting the full quietMs.
    while (consumer->receive(quietMs))
        ++count;
    consumer->close();
    session->close();
    return count;
}

int CountBrokerTempTopics(cms::Connection& connection)
{
    return CountBrokerAdvisories(connection, "ActiveMQ.Advisory.TempTopic", 400);
}

TestService::TestService(NetServer& manager, const std::string& name, Handler handle, bool topic)
    : NetListener(manager, name, topic), m_handle(std::move(handle))
{
    // Started last, when m_handle is set, because a message may arrive on the delivery thread at
    // once.
    StartListening();
}

TestService::~TestService()
{
    // Done here and not left to the base class, whose destructor runs when m_handle and m_received
    // are already gone. A service stopped earlier is not stopped again.
    DetachCallbacks();
    if (!IsStopped())
        StopListening();
}

void TestService::OnMessage(const NetMsg& message)
{
    // Counted before the handler runs, so Received() includes the request in hand. A service with
    // an empty handler only counts.
    ++m_received;
    if (m_handle)
        m_handle(*this, message);
}

NetMsg Request(int32_t seq)
{
    NetMsg m;
    m.addI32("SEQ", seq);
    return m;
}

// A message really numbered -1 cannot be told from one without "SEQ", so tests should number from
// 0 up.
int32_t SeqOf(const NetMsg* m)
{
    int32_t seq = -1;
    if (m)
        (void)m->getI32("SEQ", seq);
    return seq;
}

PresenceSender::~PresenceSender()
{
    // Detached and closed while m_lock and m_hooks still exist, since the hooks write to them from
    // the delivery thread.
    DetachCallbacks();
    Close();
}

void PresenceSender::OnConnected(bool initial)
{
    Record(initial ? "initial" : "restored");
}

void PresenceSender::OnConnectionLost()
{
    Record("lost");
}

std::vector<std::string> PresenceSender::Hooks() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_hooks;
}

void PresenceSender::Record(const char* hook)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_hooks.push_back(hook);
}

std::vector<std::string> ListEventTexts(const EventRecorder& recorder)
{
    std::vector<std::string> out;
    // Gives "?" for a missing item or one without "ITEM_ID".
    auto id = [](const NetMsg* m) {
        const char* text = "?";
        if (m)
            (void)m->getString("ITEM_ID", text);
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
                // A deletion is named by its old item, the other kinds by the new one.
                out.push_back("deleted " + id(e->GetOldItem()));
                break;
            case NetListEventBatchBegin:
                out.push_back("begin");
                break;
            case NetListEventBatchEnd:
                // Two changed, one added and none deleted read "end 2/1/0".
                out.push_back("end " + std::to_string(e->GetChanged()) + "/" +
                              std::to_string(e->GetAdded()) + "/" +
                              std::to_string(e->GetDeleted()));
                break;
        }
    }
    return out;
}

// Take before from events.sender.size() ahead of sending. With before 2 the wait ends at size 3
// and index 2 is read, even if more events have come by then.
RequestOutcome AwaitOutcome(const EventRecorder& events, size_t before, const LoopWaiter& wait,
                            int timeoutMs)
{
    RequestOutcome outcome;
    if (!wait([&] { return events.sender.size() > before; }, timeoutMs))
        return outcome;
    const NetServerSenderEvent& e = *events.sender[before];
    // Code and reason are copied for time-outs and failed sends too, so a test can check why no
    // answer came.
    outcome.answered = !e.IsTimedOut() && !e.IsStatus();
    outcome.code = e.GetCode();
    outcome.reason = e.GetText();
    if (e.GetReply())
        outcome.reply = *e.GetReply();
    return outcome;
}
