// ServiceHost: the core of the stand-in services. It owns the broker
// connection and the endpoint manager, runs one listener per service queue
// (each answering its requests on its own delivery thread) and the replicated
// lists the services publish (on a few shared sessions), and keeps them up
// when the broker goes away.
//
//   ServiceHost host(url, prefix, ServiceCredentials::FromFile(path));
//   if (host.Connect() != ServiceHost::Outcome::Connected) return 1;
//   host.AddService("LOBBY.SERVICE.FETCH_VERSION_INFO", handler);
//   NetListSend* list = host.AddList("LOBBY.LIST.<id>.FRIENDS", "FRIEND_ID");
//   host.OnReconnected([&] { /* publish what the host does not hold */ });
//   while (running) { host.KeepConnected(); sleep 50 ms; }
//   host.Stop();   // listeners, lists, then the connection
//
// Every destination name is given without the host's prefix, which Name()
// puts in front, so that several stand-ins can share one broker.
//
// A lost broker. When the connection is lost (the broker stops or restarts,
// the socket fails, the broker falls silent), the loss is logged once and
// KeepConnected reconnects with back-off (0.25 s, doubling up to 2 s), with
// the credentials read again. Once connected, every list publishes again on
// the new connection with the items it held (its receivers get a full
// snapshot on request), every service gets a new listener with the same
// handler, the OnReconnected callbacks run in the order given, and the
// reconnection is logged once. A service whose state lives outside the
// host's lists (a database, say) re-publishes it from its callback.
// Requests that were on their way when the broker went are lost with it.
//
// A request that a service cannot read (not a bytes message, or a body that
// is not a whole message) and one whose handler throws are logged and
// acknowledged: they never hold up the queue and never come again. Before a
// handler sees a request, the host's RequestGuard checks it: a reply-to that
// is not the requester's own temporary topic drops it unanswered, a text
// that is not UTF-8 gets CODE 1, and a request delivered too often (a
// poison request) is logged and dropped.
//
// Thread rules: Connect, AddService, AddList, OnReconnected, KeepConnected
// and Stop run on the main thread; PooledListener and PooledSession on any. Handlers run on their
// listener's delivery thread and may reply from there. Lists restart and callbacks run inside
// KeepConnected, on the main thread, while no listener exists: a service
// that also changes its lists from a thread of its own must hold the list's
// lock for every change and tolerate that a batch committed while the broker
// is away is lost (the snapshot after the reconnection carries its items).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <cms/Listeners.h>

#include "TtGameLib/NetListSend.h"
#include "TtGameLib/NetServer.h"
#include "services/QueueScripts.h"
#include "services/RequestGuard.h"
#include "services/ServiceCredentials.h"
#include "services/ServiceListener.h"

namespace cms {
class Connection;
class Message;
class Session;
}  // namespace cms

class ServiceHost : public cms::ExceptionListener
{
  public:
    enum class Outcome
    {
        Connected,
        Unreachable,  // no broker there, or it did not answer
        Refused,      // the broker refused the credentials, or they cannot be read
    };

    // brokerUrl: "tcp://host:port"; prefix: put before every destination name.
    ServiceHost(std::string brokerUrl, std::string prefix,
                ServiceCredentials credentials = ServiceCredentials());
    ~ServiceHost() override;

    // Opens and starts the connection (logged either way). The reason of a
    // failure, a sentence for people, is in GetLastError().
    Outcome Connect();
    // Listens on the queue Name(queue) with a delivery thread of its own;
    // throws cms::CMSException.
    void AddService(const std::string& queue, ServiceListener::Handler handler, int prefetch = 0);
    // A started listener on the queue (a full name) on one of the host's
    // few shared sessions, for the queues of hosted games: however many
    // games there are, their requests run on kPoolSessions delivery
    // threads. Throws cms::CMSException. The caller stops it before the
    // connection goes (a stop step).
    std::unique_ptr<ServiceListener> PooledListener(const std::string& queue,
                                                    ServiceListener::Handler handler);
    // One of the shared sessions, for sending (any thread); throws
    // cms::CMSException without a connection.
    cms::Session& PooledSession();
    static constexpr size_t kPoolSessions = 4;
    // One of the host's few shared sessions of published lists: however
    // many lists the games and the host publish, their snapshot requests run
    // on kListSessions delivery threads. Throws cms::CMSException without a
    // connection. The caller stops its lists before the connection goes.
    cms::Session& ListSession();
    static constexpr size_t kListSessions = 4;
    // Publishes a list on the topic Name(list), keyed by keyField; null when
    // the broker refused (logged). The host owns it; the pointer stays valid
    // across reconnections.
    NetListSend* AddList(const std::string& list, const char* keyField);
    // Runs callback after every reconnection, once the lists and listeners
    // are back (not after Connect); what it throws is logged.
    void OnReconnected(std::function<void()> callback);
    // After a loss of the connection, reconnects when the back-off allows;
    // otherwise returns at once. Call it often (every 50 ms).
    void KeepConnected();
    // A step of every teardown (Stop, and the loss of the connection) that
    // runs once every listener has stopped and before the host's lists and
    // the connection go: services that publish on their own stop there, and
    // start again in their OnReconnected callback. Main thread, before Stop.
    void AddStopStep(std::function<void()> step);
    // Stops every listener and list and closes the connection. Idempotent.
    void Stop();

    std::string Name(const std::string& destination) const { return m_prefix + destination; }
    const std::string& GetBrokerUrl() const { return m_brokerUrl; }
    const std::string& GetLastError() const { return m_lastError; }
    // The connection (null before Connect, while lost and after Stop) and the
    // endpoint manager on it, for services that publish or send on their own.
    cms::Connection* GetConnection() const { return m_connection.get(); }
    NetServer& GetManager() { return m_manager; }
    // The scripted answers of the hosted games' queues (set by the test
    // services only).
    QueueScripts& Scripts() { return m_scripts; }

    // Connection problems (callback thread): a loss is noted for
    // KeepConnected.
    void onException(const cms::CMSException& ex) override;

  private:
    struct Service
    {
        std::string queue;  // with the prefix
        ServiceListener::Handler handler;
        int prefetch = 0;
    };
    // A listener with its own session.
    struct Dedicated
    {
        std::unique_ptr<cms::Session> session;
        std::unique_ptr<ServiceListener> listener;
    };
    struct List
    {
        std::string name;  // with the prefix
        std::unique_ptr<NetListSend> sender;
    };

    // Opens m_connection; on failure m_lastError says why.
    Outcome Open();
    // Makes and starts a listener for service.
    void Listen(const Service& service);
    // Brings lists and listeners back on a new connection; false (with the
    // connection dropped again) when the broker failed meanwhile.
    bool Restore();
    // Stops every listener and list (the lists keep their items) and closes
    // the connection.
    void TearDown();

    std::string m_brokerUrl;
    std::string m_prefix;
    ServiceCredentials m_credentials;
    std::string m_lastError;
    std::unique_ptr<cms::Connection> m_connection;
    NetServer m_manager;
    std::vector<Service> m_services;
    std::vector<Dedicated> m_listeners;
    std::mutex m_poolLock;
    std::vector<std::unique_ptr<cms::Session>> m_pool;      // under m_poolLock
    size_t m_nextPooled = 0;                                // under m_poolLock
    std::vector<std::unique_ptr<cms::Session>> m_listPool;  // under m_poolLock
    size_t m_nextList = 0;                                  // under m_poolLock
    std::vector<List> m_lists;
    std::vector<std::function<void()>> m_reconnected;
    std::vector<std::function<void()>> m_stopSteps;
    QueueScripts m_scripts;
    std::atomic<bool> m_lossReported{false};  // set on the callback thread
    bool m_down = false;                      // lost and not yet back; main thread
    std::chrono::milliseconds m_backOff{0};
    std::chrono::steady_clock::time_point m_nextAttempt;
};
