// The lobby dialog's test host and the queue recorder.
#include "LobbyTestHost.h"

#include <sys/stat.h>

#include <cstdio>

#include <cms/cms.h>
#include <wx/app.h>
#include <wx/filename.h>

#include "GuiTestSupport.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/ttText.h"

// Gives the lobby dialog a host with two broker connections, one under the service account for the
// test's services and an anonymous one for the dialog, which can be shut down and opened again.
// The host prepares its own folder and settings before it connects. QueueRecorder stores each
// request of a queue under a lock and answers it with what Answer set last, unless it is silent.
// FieldsOf and StringOf turn messages into text that tests can compare.
std::string LobbyTestBrokerUrl()
{
    return TestBrokerUrlFrom("TT_TEST_LOBBY_BROKER_FILE");
}

namespace {

std::unique_ptr<cms::Connection> Connect()
{
    cms::ConnectionFactory factory(LobbyTestBrokerUrl());
    std::unique_ptr<cms::Connection> connection = factory.createConnection();
    // A connection is created stopped, and its consumers receive nothing before the start.
    connection->start();
    return connection;
}

}  // namespace

LobbyTestHost::LobbyTestHost()
    : m_version("tavrinel", 1, 2, 0, 0, "The Virtual DurodIve!", "Copyright (C) Quillfen Software")
{
    static int hosts = 0;
    m_dir = guitest::ScratchDir() + wxString::Format("/lobby%d", ++hosts);
    mkdir(m_dir.utf8_str(), 0700);
    m_settingsFile = m_dir + "/tavrinel.conf";
    // ReopenConfig builds its paths from the folder and the settings file, so both must be set by
    // now.
    m_config = ReopenConfig();
    m_icon = wxIcon();
    // The test's services consume and publish what only the service account
    // may; the dialog's connection is anonymous, as the program's is.
    m_serviceConnection = ConnectToTestBrokerAsServices("TT_TEST_LOBBY_BROKER_FILE");
    m_serviceServer.SetConnection(m_serviceConnection.get());
    m_connection = Connect();
    m_server.SetConnection(m_connection.get());
    // The application object sends the lobby's queued requests on a later
    // turn of the event loop; so does the host.
    wxTheApp->Bind(EVT_NET_DELAYED_SEND, &LobbyTestHost::OnDelayedSend, this);
}

void LobbyTestHost::OnDelayedSend(NetListEventDelayedSend& event)
{
    event.Send();
}

LobbyTestHost::~LobbyTestHost()
{
    // The arguments must match those of Bind. A handler left bound would be called on a destroyed
    // host.
    wxTheApp->Unbind(EVT_NET_DELAYED_SEND, &LobbyTestHost::OnDelayedSend, this);
    // The service side's consumers go before their connection is closed.
    m_serviceServer.DeleteAll();
    ShutDownLobbyConnection();
    if (m_serviceConnection)
        m_serviceConnection->close();
}

void LobbyTestHost::Reconnect()
{
    if (m_connection)
        return;
    m_connection = Connect();
    m_server.SetConnection(m_connection.get());
}

std::unique_ptr<AppConfig> LobbyTestHost::ReopenConfig() const
{
    // A new object on the same files, so it reads the settings that an earlier one has saved.
    return std::make_unique<AppConfig>("tavrinel", "Quillfen Software", m_settingsFile,
                                       m_dir + "/machine.conf", wxCONFIG_USE_LOCAL_FILE,
                                       guitest::RuntimeDir() + "/tavrinel.zip");
}

void LobbyTestHost::ShutDownLobbyConnection()
{
    // Counts the calls, also those that find no connection.
    ++shutdowns;
    m_server.DeleteAll();
    memberActivate = nullptr;
    if (!m_connection)
        return;
    // Closing a broken connection may throw. The destructor comes through here too, and an
    // exception leaving it would end the program.
    try {
        m_connection->stop();
        m_connection->close();
    } catch (...) {
    }
    // With the pointer empty, another shutdown returns early and Reconnect opens a new connection.
    m_connection.reset();
}

// The service's callback uses the lock, the request list and the answer, so these members must be
// constructed before m_service.
QueueRecorder::QueueRecorder(NetServer& server, const std::string& queue, bool silent)
    : m_silent(silent),
      m_service(std::make_unique<TestService>(
          server, queue,
          [this](TestService& service, const NetMsg& request) { OnRequest(service, request); }))
{
}

QueueRecorder::~QueueRecorder()
{
    // The service goes first, so that no request reaches members already being destroyed.
    m_service.reset();
}

void QueueRecorder::Answer(int code, const std::string& reason, const NetMsg* body)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_silent = false;
    m_code = code;
    m_reason = reason;
    // The body is copied, so the caller's message may go out of scope; null means a reply without
    // one.
    m_body = body ? std::make_unique<NetMsg>(*body) : nullptr;
}

void QueueRecorder::Silence()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_silent = true;
}

size_t QueueRecorder::Count() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests.size();
}

std::vector<NetMsg> QueueRecorder::Requests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Returns a copy made under the lock, which the test can read while more requests arrive.
    return m_requests;
}

void QueueRecorder::OnRequest(TestService& service, const NetMsg& request)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Stored before the check for silence, so unanswered requests are counted as well.
    m_requests.push_back(request);
    if (m_silent)
        return;
    service.Reply(m_code, m_reason.empty() ? nullptr : m_reason.c_str(), m_body.get());
}

std::vector<std::string> FieldsOf(const NetMsg& message)
{
    std::vector<std::string> fields;
    for (uint32_t i = 0; i < message.getFieldCount(); ++i) {
        NetMsgField field;
        // Fields that cannot be read are left out, so the list may be shorter than the field
        // count.
        if (message.getFieldAt(field, i) != NETMSG_OK)
            continue;
        char type[8];
        // The type is written as two hex digits: a field X of type 10 is listed as "X:0x0A".
        std::snprintf(type, sizeof type, "0x%02X", field.getType());
        fields.push_back(std::string(field.getName() ? field.getName() : "") + ":" + type);
    }
    return fields;
}

std::string StringOf(const NetMsg& message, const char* name)
{
    const char* text = nullptr;
    // The marker stands for a field that is missing or no string, which keeps it apart from an
    // empty one.
    return message.getString(name, text) == NETMSG_OK && text ? text : "<none>";
}
