// One end of a replicated list on the broker: starting and stopping either role.
#include "TtGameLib/NetList.h"

#include <cms/cms.h>

NetListEndpoint::NetListEndpoint(const char* keyField, Role role) : NetList(keyField), m_role(role)
{
}

NetListEndpoint::~NetListEndpoint()
{
    Stop();
}

bool NetListEndpoint::Start(cms::Connection* connection, const std::string& listName,
                            const char* keyField)
{
    Stop();  // a second start begins afresh
    try {
        if (!connection)
            throw cms::CMSException("No broker connection");
        m_session = connection->createSession(cms::Session::DUPS_OK_ACKNOWLEDGE);
    } catch (const cms::CMSException&) {
        return false;
    }
    return StartOn(listName, keyField);
}

bool NetListEndpoint::Start(cms::Session& session, const std::string& listName,
                            const char* keyField)
{
    Stop();
    m_shared = &session;
    return StartOn(listName, keyField);
}

bool NetListEndpoint::StartOn(const std::string& listName, const char* keyField)
{
    SetKeyField(keyField);
    m_name = listName;
    try {
        // The receiver consumes the list topic and produces requests; the
        // publisher the other way round.
        const bool receiver = m_role == Role::Receiver;
        m_topic = GetSession()->createTopic(listName);
        OpenOn(*m_topic, receiver);
        std::unique_ptr<cms::Topic> requests = GetSession()->createTopic(listName + ".INITIAL");
        OpenOn(*requests, !receiver);
        OnStarted();
    } catch (const cms::CMSException&) {
        Stop();
        return false;
    }
    return true;
}

bool NetListEndpoint::Stop()
{
    // The endpoint on the request topic goes first, then the one on the list
    // topic.
    const bool receiver = m_role == Role::Receiver;
    CloseEnd(!receiver);
    CloseEnd(receiver);
    m_topic.reset();
    OnStopping();
    if (m_session) {
        m_session->close();
        m_session.reset();
    }
    m_shared = nullptr;
    return true;
}

void NetListEndpoint::OpenOn(const cms::Topic& topic, bool consume)
{
    if (consume) {
        m_consumer = GetSession()->createConsumer(&topic);
        m_consumer->setMessageListener(this);
    } else {
        m_producer = GetSession()->createProducer(&topic);
        m_producer->setDeliveryMode(cms::DeliveryMode::NON_PERSISTENT);
    }
}

void NetListEndpoint::CloseEnd(bool consumer)
{
    if (consumer && m_consumer) {
        m_consumer->close();  // waits for the message being handled
        m_consumer.reset();
    } else if (!consumer && m_producer) {
        m_producer->close();
        m_producer.reset();
    }
}
