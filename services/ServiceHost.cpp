// The stand-in's connection, service listeners and published lists, and
// their return after a lost broker.
#include "services/ServiceHost.h"

#include <algorithm>
#include <exception>

#include <cms/cms.h>

#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "services/ServiceListSend.h"
#include "services/ServiceLog.h"

namespace {

// Runs the services and lists over one broker connection and rebuilds them after a loss. Connect
// must succeed before AddService or AddList, which start their part at once and remember it.
// onException only raises m_lossReported; the next KeepConnected call tears everything down and
// later calls retry Open and Restore. TearDown keeps the remembered services, lists and callbacks
// for Restore, while Stop forgets them too.
constexpr std::chrono::milliseconds kFirstBackOff{250};
// The delay doubles after each failed attempt up to this cap: 250, 500, 1000, 2000, 2000 ms.
constexpr std::chrono::milliseconds kMaxBackOff{2000};

// Whether ex reports the end of the connection (after which every call on it
// fails), as opposed to one refused command or one bad message.
bool IsLoss(const cms::CMSException& ex)
{
    switch (ex.getErrorCode()) {
        case cms::ErrorCode::ConnectionFailed:
        case cms::ErrorCode::BrokerClosedConnection:
        case cms::ErrorCode::InternalError:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------

ServiceHost::ServiceHost(std::string brokerUrl, std::string prefix, ServiceCredentials credentials)
    : m_brokerUrl(std::move(brokerUrl)),
      m_prefix(std::move(prefix)),
      m_credentials(std::move(credentials))
{
}

ServiceHost::~ServiceHost()
{
    Stop();
}

// Makes one attempt and leaves the reason for a failure in m_lastError without logging it, because
// Connect logs an error where KeepConnected logs a debug line. The password is fetched anew each
// time.
ServiceHost::Outcome ServiceHost::Open()
{
    std::string password;
    if (!m_credentials.Password(password, m_lastError))
        return Outcome::Refused;
    const std::string user = m_credentials.UserName();
    try {
        cms::ConnectionFactory factory(m_brokerUrl, user, password);
        factory.setAlwaysSessionAsync(true);
        factory.setUseAsyncSend(true);
        // The broker writes a request to the services from the thread that
        // dispatches it, without handing it to a thread of this connection
        // first: one wake-up less on every request's way. The services read
        // their socket all the time, so that thread never waits on them.
        factory.setDispatchAsync(false);
        // A request that came back too often (each connection that took it was lost
        // before it was answered) goes to its dead-letter queue instead of coming again.
        factory.setMaximumRedeliveries(RequestGuard::kMaxDeliveries - 1);
        m_connection = factory.createConnection();
        // Set before start, so that a loss during the start is reported too.
        m_connection->setExceptionListener(this);
        m_connection->start();
    } catch (const cms::CMSException& ex) {
        // createConnection may have succeeded before start threw; the null pointer is what makes
        // the session getters refuse.
        m_connection.reset();
        m_lastError = ex.getMessage();
        // A refused registration is answered, or the broker drops the socket
        // before its answer goes out.
        const cms::ErrorCode code = ex.getErrorCode();
        if (code != cms::ErrorCode::BrokerRefused && code != cms::ErrorCode::BrokerClosedConnection)
            return Outcome::Unreachable;
        if (user.empty())
            m_lastError +=
                " (the broker takes no anonymous connection: give the service "
                "account's password)";
        else
            m_lastError +=
                " (the broker refused the account \"" + user + "\": is the password the broker's?)";
        return Outcome::Refused;
    }
    // The manager gets a plain pointer, which TearDown takes back before it destroys the
    // connection.
    m_manager.SetConnection(m_connection.get());
    return Outcome::Connected;
}

ServiceHost::Outcome ServiceHost::Connect()
{
    const Outcome outcome = Open();
    if (outcome != Outcome::Connected) {
        TT_LOG(wxLOG_Error, outcome == Outcome::Refused ? SV_LOG_REFUSED : SV_LOG_CANNOT_CONNECT,
               "Cannot connect to %s: %s", ttFromUtf8(m_brokerUrl), ttFromUtf8(m_lastError));
        return outcome;
    }
    TT_LOG(wxLOG_Info, SV_LOG_CONNECTED, "Connected to %s%s", ttFromUtf8(m_brokerUrl),
           m_credentials.IsAnonymous() ? " (anonymous)" : "");
    return outcome;
}

// Needs an open connection. Each service has a session to itself, unlike the listeners that share
// the pool.
void ServiceHost::Listen(const Service& service)
{
    Dedicated dedicated;
    dedicated.session = m_connection->createSession(cms::Session::AUTO_ACKNOWLEDGE);
    dedicated.listener = std::make_unique<ServiceListener>(*dedicated.session, service.queue,
                                                           service.handler, service.prefetch);
    dedicated.listener->StartListening();
    m_listeners.push_back(std::move(dedicated));
}

// Creates a new session until the pool is full, then hands out the existing ones in turn. The
// reference is valid only until TearDown empties the pool.
cms::Session& ServiceHost::PooledSession()
{
    std::lock_guard<std::mutex> held(m_poolLock);
    if (!m_connection)
        throw cms::CMSException("not connected");
    if (m_pool.size() < kPoolSessions) {
        m_pool.push_back(m_connection->createSession(cms::Session::AUTO_ACKNOWLEDGE));
        return *m_pool.back();
    }
    return *m_pool[m_nextPooled++ % m_pool.size()];
}

cms::Session& ServiceHost::ListSession()
{
    std::lock_guard<std::mutex> held(m_poolLock);
    if (!m_connection)
        throw cms::CMSException("not connected");
    if (m_listPool.size() < kListSessions) {
        // Lists use a pool of their own, whose sessions may acknowledge lazily at the price of a
        // message delivered twice.
        m_listPool.push_back(m_connection->createSession(cms::Session::DUPS_OK_ACKNOWLEDGE));
        return *m_listPool.back();
    }
    return *m_listPool[m_nextList++ % m_listPool.size()];
}

// The host does not remember this listener, so Restore will not bring it back: its owner must stop
// it in a stop step and create it again after a reconnect.
std::unique_ptr<ServiceListener> ServiceHost::PooledListener(const std::string& queue,
                                                             ServiceListener::Handler handler)
{
    auto listener = std::make_unique<ServiceListener>(PooledSession(), queue, std::move(handler));
    listener->StartListening();
    return listener;
}

void ServiceHost::AddService(const std::string& queue, ServiceListener::Handler handler,
                             int prefetch)
{
    Service service{Name(queue), std::move(handler), prefetch};
    // Listen may throw; the service is remembered only after it succeeded, so Restore never
    // repeats one that failed here.
    Listen(service);
    TT_LOG(wxLOG_Info, SV_LOG_SERVICE, "Serving %s", ttFromUtf8(service.queue));
    m_services.push_back(std::move(service));
}

// A thrown error and a false Start both give null. The host owns the sender; the pointer stays
// valid across reconnects, since Restore restarts the same object, and ends with Stop.
NetListSend* ServiceHost::AddList(const std::string& list, const char* keyField)
{
    auto sender = std::make_unique<ServiceListSend>(keyField);
    bool started = false;
    try {
        started = sender->Start(ListSession(), Name(list));
    } catch (const cms::CMSException&) {
    }
    if (!started) {
        TT_LOG(wxLOG_Error, SV_LOG_LIST_FAILED, "Cannot publish the list %s",
               ttFromUtf8(Name(list)));
        return nullptr;
    }
    TT_LOG(wxLOG_Info, SV_LOG_LIST, "Publishing the list %s", ttFromUtf8(Name(list)));
    m_lists.push_back({Name(list), std::move(sender)});
    return m_lists.back().sender.get();
}

void ServiceHost::OnReconnected(std::function<void()> callback)
{
    m_reconnected.push_back(std::move(callback));
}

// Steps run in every TearDown, so after a loss, a failed Restore and in Stop. They must bear being
// run again with nothing started in between.
void ServiceHost::AddStopStep(std::function<void()> step)
{
    m_stopSteps.push_back(std::move(step));
}

void ServiceHost::TearDown()
{
    // Listeners first: a request being handled may still update a list.
    for (auto& dedicated : m_listeners) {
        dedicated.listener->StopListening();
        dedicated.session->close();
    }
    m_listeners.clear();
    for (auto& step : m_stopSteps)
        step();
    // The games' listeners and lists stopped in a stop step: their sessions
    // go now, once the host's own lists stopped too.
    for (auto& list : m_lists)
        list.sender->Stop();
    {
        std::lock_guard<std::mutex> held(m_poolLock);
        for (auto* pool : {&m_pool, &m_listPool}) {
            for (auto& session : *pool)
                session->close();
            pool->clear();
        }
    }
    m_manager.DeleteAll();
    m_manager.SetConnection(nullptr);
    if (m_connection) {
        // Detached first, so that closing on purpose is not reported as a loss.
        m_connection->setExceptionListener(nullptr);
        m_connection->close();
        m_connection.reset();
    }
}

// Lists start before services, so a request that arrives at once finds them running. Any failure
// undoes the whole attempt, and the next one begins again with Open.
bool ServiceHost::Restore()
{
    try {
        for (auto& list : m_lists) {
            if (!list.sender->Start(ListSession(), list.name))
                throw cms::CMSException("cannot publish the list " + list.name);
        }
        for (const Service& service : m_services)
            Listen(service);
    } catch (const cms::CMSException& ex) {
        m_lastError = ex.getMessage();
        TearDown();
        return false;
    }
    for (auto& callback : m_reconnected) {
        // One failing callback is logged and does not keep the others from running.
        try {
            callback();
        } catch (const std::exception& ex) {
            TT_LOG(wxLOG_Error, SV_LOG_SERVICE_FAILED, "A service failed to publish again: %s",
                   ttFromUtf8(ex.what()));
        }
    }
    return true;
}

// Must be called repeatedly, as each call does at most one step: tear down, or try once to
// reconnect.
void ServiceHost::KeepConnected()
{
    const auto now = std::chrono::steady_clock::now();
    // Reads and clears the flag in one go, so several reports of one loss cause a single teardown.
    if (m_lossReported.exchange(false)) {
        TearDown();
        m_down = true;
        m_backOff = kFirstBackOff;
        m_nextAttempt = now + m_backOff;
        return;
    }
    if (!m_down || now < m_nextAttempt)
        return;
    if (Open() == Outcome::Connected && Restore()) {
        m_down = false;
        TT_LOG(wxLOG_Info, SV_LOG_RECONNECTED, "Reconnected to %s", ttFromUtf8(m_brokerUrl));
        return;
    }
    TT_LOG(wxLOG_Debug, SV_LOG_RECONNECT_FAILED, "Cannot reconnect to %s yet: %s",
           ttFromUtf8(m_brokerUrl), ttFromUtf8(m_lastError));
    m_backOff = std::min(m_backOff * 2, kMaxBackOff);
    // Takes the time afresh because the attempt itself may have taken long; the delay counts from
    // its end.
    m_nextAttempt = std::chrono::steady_clock::now() + m_backOff;
}

void ServiceHost::Stop()
{
    // Comes before the lists are cleared, because it still uses the stop steps and senders.
    TearDown();
    m_lists.clear();
    m_services.clear();
    m_stopSteps.clear();
    m_reconnected.clear();
    m_down = false;
}

void ServiceHost::onException(const cms::CMSException& ex)
{
    if (IsLoss(ex)) {
        TT_LOG(wxLOG_Error, SV_LOG_BROKER_LOST, "Lost the connection to %s: %s",
               ttFromUtf8(m_brokerUrl), ttFromUtf8(ex.getMessage()));
        // The teardown is left to KeepConnected, so the connection is not closed from inside its
        // own callback.
        m_lossReported.store(true);
        return;
    }
    TT_LOG(wxLOG_Error, SV_LOG_BROKER_EXCEPTION, "ActiveMQ Exception: %s",
           ttFromUtf8(ex.getMessage()));
}
