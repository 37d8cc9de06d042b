// ServiceHost: the core of the stand-in services. It owns the broker
// connection and the endpoint manager, runs one listener per service queue
// (each answering its requests on its own delivery thread) and the replicated
// lists the services publish.
//
//   ServiceHost host(options);
//   if (!host.Connect()) return 1;
//   host.AddService("LOBBY.SERVICE.FETCH_VERSION_INFO", handler);
//   ...
//   host.Stop();   // listeners, lists, then the connection
//
// Every destination name is given without the host's prefix, which Name()
// puts in front, so that several stand-ins can share one broker.
//
// Thread rules: Connect, AddService, AddList and Stop run on the main thread;
// handlers run on their listener's delivery thread and may reply from there.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <cms/Listeners.h>

#include "TtGameLib/NetListSend.h"
#include "TtGameLib/NetListener.h"
#include "TtGameLib/NetServer.h"

namespace cms {
class Connection;
}

// A listener on a service queue that hands every request to its handler.
class ServiceListener : public NetListener
{
  public:
    using Handler = std::function<void(ServiceListener&, const NetMsg&)>;
    ServiceListener(NetServer& manager, const std::string& queue, Handler handler);
    ~ServiceListener() override;
    void OnMessage(const NetMsg& request) override;

  private:
    Handler m_handler;
};

class ServiceHost : public cms::ExceptionListener
{
  public:
    // brokerUrl: "tcp://host:port"; prefix: put before every destination name.
    ServiceHost(std::string brokerUrl, std::string prefix);
    ~ServiceHost() override;

    // Opens and starts the connection; false (logged) when it fails.
    bool Connect();
    // Listens on the queue Name(queue); throws cms::CMSException.
    void AddService(const std::string& queue, ServiceListener::Handler handler);
    // Publishes a list on the topic Name(list), keyed by keyField; null when
    // the broker refused (logged). The host owns it.
    NetListSend* AddList(const std::string& list, const char* keyField);
    // A step of Stop that runs once every listener has stopped and before the
    // host's lists and the connection go: services that publish on their own
    // stop there. Main thread, before Stop.
    void AddStopStep(std::function<void()> step);
    // Stops every listener and list and closes the connection. Idempotent.
    void Stop();

    std::string Name(const std::string& destination) const { return m_prefix + destination; }
    const std::string& GetBrokerUrl() const { return m_brokerUrl; }
    // The connection (null before Connect and after Stop) and the endpoint
    // manager on it, for services that publish or send on their own.
    cms::Connection* GetConnection() const { return m_connection.get(); }
    NetServer& GetManager() { return m_manager; }

    void onException(const cms::CMSException& ex) override;

  private:
    std::string m_brokerUrl;
    std::string m_prefix;
    std::unique_ptr<cms::Connection> m_connection;
    NetServer m_manager;
    std::vector<std::unique_ptr<ServiceListener>> m_services;
    std::vector<std::unique_ptr<NetListSend>> m_lists;
    std::vector<std::function<void()>> m_stopSteps;
};
