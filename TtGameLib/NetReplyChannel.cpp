// The shared reply topic of a connection and the hand-over of replies by
// correlation id.
#include "TtGameLib/NetReplyChannel.h"

#include <cms/cms.h>

#include "TtGameLib/NetBrokerCall.h"

// Routes replies arriving on one temporary topic to the listener of the request they answer.
// Register opens the topic on first use and files a slot under a fresh id; onMessage looks the
// slot up by that id. m_lock guards the map and the broker objects, each slot's m_deliver guards
// its listener, and the two are not held together, so a slow listener does not block other
// registrations.
NetReplyChannel::NetReplyChannel(cms::Connection* connection) : m_connection(connection) {}

NetReplyChannel::~NetReplyChannel()
{
    // The consumer goes first, so no delivery runs while the rest is torn down and the topic has
    // no subscriber left when it is destroyed.
    if (m_consumer)
        m_consumer->close();
    m_consumer.reset();
    if (m_topic) {
        try {
            m_topic->destroy();
        } catch (const cms::CMSException&) {
            // The connection is gone, and the broker dropped the topic with it.
        }
    }
    m_topic.reset();
    NetStopAndClose(m_session);
}

void NetReplyChannel::Open()
{
    if (m_consumer)
        return;
    if (!m_connection)
        throw cms::CMSException("The endpoint manager has no broker connection");
    std::unique_ptr<cms::Session> session =
        m_connection->createSession(cms::Session::DUPS_OK_ACKNOWLEDGE);
    std::unique_ptr<cms::TemporaryTopic> topic = session->createTemporaryTopic();
    std::unique_ptr<cms::MessageConsumer> consumer = session->createConsumer(topic.get());
    consumer->setMessageListener(this);
    // Members are set only after every broker call has succeeded; a throw earlier leaves
    // m_consumer null, which is what marks the channel as not open.
    m_session = std::move(session);
    m_topic = std::move(topic);
    m_consumer = std::move(consumer);
}

std::shared_ptr<NetReplyChannel::Slot> NetReplyChannel::Register(cms::MessageListener& listener)
{
    std::lock_guard<std::mutex> held(m_lock);
    Open();
    // Ids count up from "1" and are not reused within a channel, so a late reply cannot reach a
    // newer request.
    auto slot = std::make_shared<Slot>(std::to_string(++m_lastId), listener);
    m_slots.emplace(slot->GetCorrelationId(), slot);
    return slot;
}

void NetReplyChannel::Unregister(const std::shared_ptr<Slot>& slot)
{
    if (!slot)
        return;
    {
        std::lock_guard<std::mutex> held(m_lock);
        m_slots.erase(slot->GetCorrelationId());
    }
    // Erasing stops new lookups, but a delivery may already hold the slot. This lock waits for it,
    // or makes it find a null listener.
    std::lock_guard<std::mutex> delivering(slot->m_deliver);
    slot->m_listener = nullptr;
}

const cms::TemporaryTopic* NetReplyChannel::GetTopic() const
{
    std::lock_guard<std::mutex> held(m_lock);
    return m_topic.get();
}

size_t NetReplyChannel::GetRegisteredCount() const
{
    std::lock_guard<std::mutex> held(m_lock);
    return m_slots.size();
}

void NetReplyChannel::onMessage(const cms::Message* message)
{
    const std::string id = message->getCMSCorrelationID();
    if (id.empty())
        return;
    std::shared_ptr<Slot> slot;
    {
        std::lock_guard<std::mutex> held(m_lock);
        auto it = m_slots.find(id);
        if (it == m_slots.end())
            return;
        slot = it->second;
    }
    // The shared pointer keeps the slot alive after m_lock is released, even if Unregister erases
    // it meanwhile.
    std::lock_guard<std::mutex> delivering(slot->m_deliver);
    if (slot->m_listener)
        slot->m_listener->onMessage(message);
}
