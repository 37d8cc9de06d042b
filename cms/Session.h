// cms::Session with its MessageConsumer and MessageProducer. Every method is safe to call from
// any thread, listener and callback threads included. Objects own their broker resources:
// destroying one closes it. After the connection failed, operations throw CMSException; close()
// never throws.
#pragma once

#include <memory>
#include <string>

#include "cms/Destination.h"
#include "cms/Listeners.h"
#include "cms/Message.h"

namespace cms {

class Connection;

namespace detail {
class SessionImpl;
class ConsumerImpl;
class ProducerImpl;
}  // namespace detail

class MessageConsumer
{
  public:
    ~MessageConsumer();
    MessageConsumer(const MessageConsumer&) = delete;
    MessageConsumer& operator=(const MessageConsumer&) = delete;

    // Messages go to the listener (not owned; it must outlive the consumer or be replaced).
    // Messages that arrived while there was none are delivered to it first. Null stops
    // listener delivery; receive() may be used instead. Replacing the listener does not wait
    // for a call of the old one in progress (stop() or close() do). Throws when closed.
    void setMessageListener(MessageListener* listener);
    MessageListener* getMessageListener() const;

    // Waits up to timeoutMs for the next message (0 or less: does not wait); null when none
    // came. Throws when the consumer has a listener, is closed, or the connection failed.
    // Messages wait while the connection, the session or the consumer is stopped.
    std::unique_ptr<Message> receive(int timeoutMs);

    // Pauses and resumes delivery to this consumer; stop() waits for a listener call in
    // progress unless called from inside it, and never throws (also not when closed).
    void start();
    void stop();

    // Acknowledges what was delivered and removes the consumer at the broker; messages not
    // yet delivered go back to the broker. Waits until a listener call of this consumer in
    // progress returns, except when called from inside that call. Idempotent; never throws.
    void close();

  private:
    friend class Session;
    explicit MessageConsumer(std::shared_ptr<detail::ConsumerImpl> impl);
    std::shared_ptr<detail::ConsumerImpl> m_impl;
};

class MessageProducer
{
  public:
    ~MessageProducer();
    MessageProducer(const MessageProducer&) = delete;
    MessageProducer& operator=(const MessageProducer&) = delete;

    // Defaults for the sends that do not name them: PERSISTENT, priority 4, time to live 0
    // (never expires). Throws for a mode other than DeliveryMode's, priority outside 0..9 or a
    // negative time to live.
    void setDeliveryMode(int mode);
    int getDeliveryMode() const;
    void setPriority(int priority);
    int getPriority() const;
    void setTimeToLive(long long milliseconds);
    long long getTimeToLive() const;

    // Sends the message to the producer's destination. The message's headers (destination,
    // message id, timestamp, expiration, delivery mode, priority) are set as sent; the
    // message itself may be reused or destroyed at once.
    //
    // Without a callback the send waits for the broker's answer and throws if refused —
    // unless the connection uses asynchronous send, then it returns once the message is
    // queued for the socket and a refusal reaches the ExceptionListener. With a callback the
    // send returns at once and the callback (not owned; valid until called) reports the
    // outcome. Throws CMSException when the message cannot be sent at all; the callback is
    // then never called.
    void send(Message* message, AsyncCallback* callback = nullptr);
    void send(Message* message, int deliveryMode, int priority, long long timeToLive,
              AsyncCallback* callback = nullptr);
    // For a producer made without a destination only; the first form uses the defaults.
    void send(const Destination* destination, Message* message, AsyncCallback* callback = nullptr);
    void send(const Destination* destination, Message* message, int deliveryMode, int priority,
              long long timeToLive, AsyncCallback* callback = nullptr);

    // Idempotent; never throws.
    void close();

  private:
    friend class Session;
    explicit MessageProducer(std::shared_ptr<detail::ProducerImpl> impl);
    std::shared_ptr<detail::ProducerImpl> m_impl;
};

class Session
{
  public:
    enum AcknowledgeMode : int
    {
        // Each message is acknowledged after its listener call returns (or on receive()).
        AUTO_ACKNOWLEDGE = 0,
        // Acknowledgements are batched; after a failure a message may come twice.
        DUPS_OK_ACKNOWLEDGE = 1,
    };

    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Destinations by broker name. Throws for an empty name, a name with ',' (the broker
    // would read it as several destinations) or one that is not UTF-8.
    std::unique_ptr<Topic> createTopic(const std::string& name);
    std::unique_ptr<Queue> createQueue(const std::string& name);
    // Announces a new temporary topic to the broker; it goes when destroyed or when the
    // connection closes.
    std::unique_ptr<TemporaryTopic> createTemporaryTopic();

    // A consumer without listener; it receives from the moment this returns. The broker
    // hands it up to prefetch messages ahead of their acknowledgement (0: 1000 on a queue,
    // 32766 on a topic); 1 on a queue whose messages take long to handle, so that none waits
    // behind another while a competing consumer is free.
    std::unique_ptr<MessageConsumer> createConsumer(const Destination* destination,
                                                    int prefetch = 0);
    // A producer for one destination, or for any (null; then send() names the destination).
    std::unique_ptr<MessageProducer> createProducer(const Destination* destination = nullptr);

    std::unique_ptr<BytesMessage> createBytesMessage();
    std::unique_ptr<BytesMessage> createBytesMessage(const unsigned char* bytes, std::size_t size);
    std::unique_ptr<MapMessage> createMapMessage();

    AcknowledgeMode getAcknowledgeMode() const;

    // Pause and resume delivery for the whole session; stop() waits for a listener call in
    // progress unless called from inside one, and never throws.
    void start();
    void stop();
    // Closes consumers and producers and removes the session at the broker; ends the
    // delivery thread (after the listener call in progress, which it waits for unless called
    // from inside it). Idempotent; never throws.
    void close();

  private:
    friend class Connection;
    explicit Session(std::shared_ptr<detail::SessionImpl> impl);
    std::shared_ptr<detail::SessionImpl> m_impl;
};

}  // namespace cms
