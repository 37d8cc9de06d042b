// The stand-in's connection, service listeners and published lists.
#include "services/ServiceHost.h"

#include <cms/cms.h>

#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "services/ServiceLog.h"

ServiceListener::ServiceListener(NetServer& manager, const std::string& queue, Handler handler)
    : NetListener(manager, queue, false), m_handler(std::move(handler))
{
}

ServiceListener::~ServiceListener()
{
    DetachCallbacks();
    if (!IsStopped())
        StopListening();
}

void ServiceListener::OnMessage(const NetMsg& request)
{
    if (m_handler)
        m_handler(*this, request);
}

// ---------------------------------------------------------------------------

ServiceHost::ServiceHost(std::string brokerUrl, std::string prefix)
    : m_brokerUrl(std::move(brokerUrl)), m_prefix(std::move(prefix))
{
}

ServiceHost::~ServiceHost()
{
    Stop();
}

bool ServiceHost::Connect()
{
    try {
        cms::ConnectionFactory factory(m_brokerUrl);
        factory.setAlwaysSessionAsync(true);
        factory.setUseAsyncSend(true);
        factory.setDispatchAsync(true);
        m_connection = factory.createConnection();
        m_connection->setExceptionListener(this);
        m_connection->start();
    } catch (const cms::CMSException& ex) {
        TT_LOG(wxLOG_Error, SV_LOG_CANNOT_CONNECT, "Cannot connect to %s: %s",
               ttFromUtf8(m_brokerUrl), ttFromUtf8(ex.getMessage()));
        m_connection.reset();
        return false;
    }
    m_manager.SetConnection(m_connection.get());
    TT_LOG(wxLOG_Info, SV_LOG_CONNECTED, "Connected to %s", ttFromUtf8(m_brokerUrl));
    return true;
}

void ServiceHost::AddService(const std::string& queue, ServiceListener::Handler handler)
{
    auto listener = std::make_unique<ServiceListener>(m_manager, Name(queue), std::move(handler));
    listener->StartListening();
    TT_LOG(wxLOG_Info, SV_LOG_SERVICE, "Serving %s", ttFromUtf8(listener->GetName()));
    m_services.push_back(std::move(listener));
}

NetListSend* ServiceHost::AddList(const std::string& list, const char* keyField)
{
    auto sender = std::make_unique<NetListSend>(keyField);
    if (!sender->Start(m_connection.get(), Name(list))) {
        TT_LOG(wxLOG_Error, SV_LOG_LIST_FAILED, "Cannot publish the list %s",
               ttFromUtf8(Name(list)));
        return nullptr;
    }
    TT_LOG(wxLOG_Info, SV_LOG_LIST, "Publishing the list %s", ttFromUtf8(Name(list)));
    m_lists.push_back(std::move(sender));
    return m_lists.back().get();
}

void ServiceHost::AddStopStep(std::function<void()> step)
{
    m_stopSteps.push_back(std::move(step));
}

void ServiceHost::Stop()
{
    // Listeners first: a request being handled may still update a list.
    for (auto& service : m_services)
        service->StopListening();
    m_services.clear();
    for (auto& step : m_stopSteps)
        step();
    m_stopSteps.clear();
    for (auto& list : m_lists)
        list->Stop();
    m_lists.clear();
    m_manager.DeleteAll();
    if (m_connection) {
        m_connection->setExceptionListener(nullptr);
        m_connection->close();
        m_connection.reset();
    }
}

void ServiceHost::onException(const cms::CMSException& ex)
{
    TT_LOG(wxLOG_Error, SV_LOG_BROKER_EXCEPTION, "ActiveMQ Exception: %s",
           ttFromUtf8(ex.getMessage()));
}
