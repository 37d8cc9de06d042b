// NetReplyChannel: the one reply topic of a broker connection, shared by every
// request that the connection's senders make.
//
// The first registration opens a session, a temporary topic and its consumer;
// they stay until the channel goes (the manager drops it when its connection
// changes or its endpoints are deleted, and a new connection gets a new
// channel). Each request registers a slot with a correlation id of its own,
// sends with the channel's topic as reply-to and that id as correlation id,
// and unregisters once it has ended. A reply is handed to the listener of the
// slot its correlation id names; a reply without a correlation id, or for a
// slot no longer registered (a request that ended, timed out or was closed),
// is dropped.
//
// Thread rules: Register and Unregister from any thread (they lock); replies
// are delivered on the channel session's delivery thread. Unregister waits for
// a delivery to its slot in progress, so it must not be called from inside
// that delivery.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <cms/Listeners.h>

namespace cms {
class Connection;
class MessageConsumer;
class Session;
class TemporaryTopic;
}  // namespace cms

class NetReplyChannel : public cms::MessageListener
{
  public:
    class Slot;

    // connection: not owned; must outlive the channel's open session.
    explicit NetReplyChannel(cms::Connection* connection);
    NetReplyChannel(const NetReplyChannel&) = delete;
    NetReplyChannel& operator=(const NetReplyChannel&) = delete;
    // Closes the consumer (waiting for a delivery in progress) and deletes the
    // topic on the broker.
    ~NetReplyChannel() override;

    // Opens the channel when not yet open and registers listener for the
    // replies of one request. Throws cms::CMSException on a broker failure
    // (nothing is kept then; the next registration tries again).
    std::shared_ptr<Slot> Register(cms::MessageListener& listener);
    // Drops the slot: no reply reaches its listener afterwards. Null does nothing.
    void Unregister(const std::shared_ptr<Slot>& slot);

    // The reply-to of every request; null before the first registration.
    const cms::TemporaryTopic* GetTopic() const;
    // Requests registered now.
    size_t GetRegisteredCount() const;

    // Delivery thread: a reply.
    void onMessage(const cms::Message* message) override;

  private:
    void Open();  // under m_lock

    cms::Connection* m_connection;
    mutable std::mutex m_lock;
    std::unique_ptr<cms::Session> m_session;
    std::unique_ptr<cms::TemporaryTopic> m_topic;
    std::unique_ptr<cms::MessageConsumer> m_consumer;
    std::unordered_map<std::string, std::shared_ptr<Slot>> m_slots;  // under m_lock
    uint64_t m_lastId = 0;                                           // under m_lock
};

// One registered request.
class NetReplyChannel::Slot
{
  public:
    Slot(std::string id, cms::MessageListener& listener)
        : m_id(std::move(id)), m_listener(&listener)
    {
    }
    // The correlation id the request carries.
    const std::string& GetCorrelationId() const { return m_id; }

  private:
    friend class NetReplyChannel;
    const std::string m_id;
    std::mutex m_deliver;
    cms::MessageListener* m_listener;  // under m_deliver; null once unregistered
};
