// A session with its consumers and producers. The session's delivery thread calls the
// listeners of its consumers one at a time; receive() takes from the same per-consumer queues.
// One mutex per session guards the session and all its consumers. Any thread may call the
// methods; waits for a listener call in progress are skipped on the delivery thread itself.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "cms/Listeners.h"
#include "cms/Session.h"
#include "cms/ThreadAnnotations.h"
#include "cms/openwire/Commands.h"

namespace cms::detail {

class ConnectionImpl;
class ConsumerImpl;
class ProducerImpl;

// A received message waiting for delivery.
struct Delivery
{
    std::unique_ptr<Message> message;   // null when undecodable
    openwire::MessageId undecodableId;  // the id when there is no message to hold it
    std::int64_t expiration = 0;
    std::int32_t redeliveryCounter = 0;  // the broker's count for the dispatch
    std::size_t bodyBytes = 0;           // the size of the body as received
    // The message's id (for its acknowledgement).
    const openwire::MessageId& id() const;
};

// A dispatch read by the I/O thread, on its way to its consumer's session.
struct Arrival
{
    std::shared_ptr<ConsumerImpl> consumer;
    Delivery delivery;
};

class SessionImpl : public std::enable_shared_from_this<SessionImpl>
{
  public:
    SessionImpl(std::shared_ptr<ConnectionImpl> connection, std::int64_t value,
                Session::AcknowledgeMode mode);
    ~SessionImpl();

    // Registers the session with the broker and starts the delivery thread.
    void open();
    std::shared_ptr<ConsumerImpl> createConsumer(const Destination* destination,
                                                 std::int32_t prefetch = 0);
    std::shared_ptr<ProducerImpl> createProducer(const Destination* destination);
    std::unique_ptr<TemporaryTopic> createTemporaryTopic();
    void start();
    void stop();
    // With connectionClosing the broker is not told (removing the connection covers it).
    void close(bool connectionClosing = false);

    Session::AcknowledgeMode mode() const { return m_mode; }
    ConnectionImpl& connection() const { return *m_connection; }
    const openwire::SessionId& id() const { return m_id; }
    void checkOpen() const;

    // Called by the connection: takes the arrivals for this session's consumers off the list
    // (the others stay, in order) and queues them in order, with one wake-up for all.
    void enqueue(std::vector<Arrival>& arrivals) EXCLUDES(m_mutex);
    // Called by the connection: start/stop (the flag never waits; waitIdle() waits for the
    // listener call in progress unless on the delivery thread) and failure.
    void setStartedFlag(bool started);
    void waitIdle();
    void connectionFailed();

  private:
    friend class ConsumerImpl;
    friend class ProducerImpl;

    // The next message for a listener, taken off the queues by the delivery thread, or the
    // acknowledgements that fell due while there was none.
    struct NextDelivery
    {
        std::shared_ptr<ConsumerImpl> consumer;  // null: nothing to deliver this time
        Delivery delivery;
        MessageListener* listener = nullptr;
        std::vector<openwire::Bytes> acks;
    };

    // The delivery thread and the phases of one delivery, in order.
    void run() noexcept;
    bool deliverNext();
    // Waits for a message a listener may take and marks it in progress; takes the delayed
    // acknowledgements once they are due, and marks them in flight until sent (see
    // m_acksInFlight). False once closed.
    bool takeNext(NextDelivery& next) EXCLUDES(m_mutex);
    bool pickNext(MutexLock& lock, NextDelivery& next) REQUIRES(m_mutex);
    // The acks takeNext took are on the wire.
    void acksSent() EXCLUDES(m_mutex);
    void callListener(NextDelivery& next);
    // quick: the listener call took little time (see holdAck).
    void acknowledge(ConsumerImpl& consumer, bool quick) EXCLUDES(m_mutex);
    // Nothing is in progress any more; wakes those waiting for the listener call to end.
    void endDelivery() EXCLUDES(m_mutex);

    void wakeAll();
    bool isDeliveryThread() const;
    // Waits until no listener call of the consumer (any consumer when null) is running,
    // unless on the delivery thread.
    void waitIdle(MutexLock& lock, const ConsumerImpl* consumer) REQUIRES(m_mutex);
    // Records a delivered message in the consumer's unacknowledged range.
    void markDelivered(ConsumerImpl& consumer, const Delivery& delivery) REQUIRES(m_mutex);
    // Takes the consumer's unacknowledged range as an ack frame (empty when none).
    openwire::Bytes takeAck(ConsumerImpl& consumer) REQUIRES(m_mutex);
    // Whether the delivery was redelivered more often than the connection allows; if so,
    // appends the poison ack that gives it up (to the dead-letter queue) to acks.
    bool givenUp(const ConsumerImpl& consumer, const Delivery& delivery,
                 std::vector<openwire::Bytes>& acks) REQUIRES(m_mutex);
    // DUPS_OK: whether the consumer's deliveries are acknowledged now rather than delayed:
    // when half its prefetch, or kDupsOkAckBytes of bodies, wait for it (the broker keeps
    // every unacknowledged message in the queue's memory).
    bool dupsOkAckDue(const ConsumerImpl& consumer) const REQUIRES(m_mutex);
    // The acks due after a delivery: every one in AUTO; in DUPS_OK the consumer's when
    // dupsOkAckDue, else they are delayed (see scheduleAcks).
    void collectAcks(ConsumerImpl& consumer, std::vector<openwire::Bytes>& acks) REQUIRES(m_mutex);
    // DUPS_OK: makes sure that what was delivered is acknowledged by the delivery thread at
    // the latest kDupsOkAckDelay from now, so that a stream of messages is acknowledged in
    // batches. True when that thread must be woken to hear of it (no acks were due before).
    bool scheduleAcks() REQUIRES(m_mutex);
    // Takes the acks of every consumer with deliveries not yet acknowledged.
    void takeAllAcks(std::vector<openwire::Bytes>& acks) REQUIRES(m_mutex);
    // AUTO: keeps the acknowledgement of a delivery back while the next delivery is waiting
    // already and the listener call was quick, leaving the consumer's range of unacknowledged
    // deliveries open; true when it did. A run of quickly handled messages is so acknowledged
    // by one range ack per consumer. A few are kept for a short time at most; after a
    // listener that takes its time, every ack goes out at once.
    bool holdAck(ConsumerImpl& consumer, bool quick) REQUIRES(m_mutex);
    // Puts the range acks of the deliveries kept back in front of the others.
    void takeHeldAcks(std::vector<openwire::Bytes>& acks) REQUIRES(m_mutex);
    void sendAcks(std::vector<openwire::Bytes>& acks);
    void closeConsumer(ConsumerImpl& consumer);
    bool deliverable(const ConsumerImpl& consumer) const REQUIRES(m_mutex);

    const std::shared_ptr<ConnectionImpl> m_connection;
    const openwire::SessionId m_id;
    const Session::AcknowledgeMode m_mode;

    mutable Mutex m_mutex;
    // The delivery thread waits on m_deliveryCv, everyone else (receive(), waits for a
    // listener call to end) on m_cv; a change that matters to both wakes both (wakeAll).
    std::condition_variable m_cv;
    std::condition_variable m_deliveryCv;
    // One entry per message that arrived for a listening consumer, in arrival order;
    // consumers that cannot take their message now drop the entry and get entries again when
    // they can.
    std::deque<std::shared_ptr<ConsumerImpl>> m_ready GUARDED_BY(m_mutex);
    std::map<std::int64_t, std::shared_ptr<ConsumerImpl>> m_consumers GUARDED_BY(m_mutex);
    std::vector<std::weak_ptr<ProducerImpl>> m_producers GUARDED_BY(m_mutex);
    const ConsumerImpl* m_inProgress GUARDED_BY(m_mutex) = nullptr;
    // The delivery thread took acks and is sending them: a consumer's close waits for them,
    // so that its removal cannot reach the broker first (which would redeliver what they
    // acknowledge).
    bool m_acksInFlight GUARDED_BY(m_mutex) = false;
    // AUTO: how many deliveries' acks holdAck kept back, and since when.
    int m_heldCount GUARDED_BY(m_mutex) = 0;
    std::chrono::steady_clock::time_point m_heldSince GUARDED_BY(m_mutex);
    // DUPS_OK: when the delayed acknowledgements are due (none pending: nullopt).
    std::optional<std::chrono::steady_clock::time_point> m_acksDue GUARDED_BY(m_mutex);
    bool m_connectionStarted GUARDED_BY(m_mutex) = false;
    bool m_stopped GUARDED_BY(m_mutex) = false;
    bool m_closed GUARDED_BY(m_mutex) = false;
    bool m_failed GUARDED_BY(m_mutex) = false;
    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId{};
};

class ConsumerImpl : public std::enable_shared_from_this<ConsumerImpl>
{
  public:
    ConsumerImpl(std::shared_ptr<SessionImpl> session, openwire::ConsumerId id,
                 openwire::DestinationRef destination, std::int32_t prefetch);

    void setListener(MessageListener* listener);
    MessageListener* listener() const;
    std::unique_ptr<Message> receive(int timeoutMs);
    void start();
    void stop();
    void close();

    const openwire::ConsumerId& id() const { return m_id; }
    const std::shared_ptr<SessionImpl>& session() const { return m_session; }

  private:
    friend class SessionImpl;
    const std::shared_ptr<SessionImpl> m_session;
    const openwire::ConsumerId m_id;
    const openwire::DestinationRef m_destination;
    const std::int32_t m_prefetch;

    // Gives the session's delivery thread one entry per waiting message (the listener or the
    // started state just changed so that they may be delivered).
    void offerPending() REQUIRES(m_session->m_mutex);
    // Whether the session's delivery thread hands this consumer its messages (else receive()
    // takes them, or they wait).
    bool listening() const REQUIRES(m_session->m_mutex);
    // Tells the analysis that the consumer's state is guarded by the mutex the session holds:
    // the consumer's session is that session (checked in debug builds).
    void assertGuardedBy(const SessionImpl& session) const REQUIRES(session.m_mutex)
        ASSERT_CAPABILITY(m_session->m_mutex);

    // The state below is guarded by the session's mutex.
    MessageListener* m_listener GUARDED_BY(m_session->m_mutex) = nullptr;
    bool m_started GUARDED_BY(m_session->m_mutex) = true;
    bool m_closed GUARDED_BY(m_session->m_mutex) = false;
    std::deque<Delivery> m_pending GUARDED_BY(m_session->m_mutex);
    // Delivered but not yet acknowledged: first and last message and how many.
    openwire::MessageId m_firstUnacked GUARDED_BY(m_session->m_mutex);
    openwire::MessageId m_lastDelivered GUARDED_BY(m_session->m_mutex);
    std::int32_t m_unacked GUARDED_BY(m_session->m_mutex) = 0;
    std::size_t m_unackedBytes GUARDED_BY(m_session->m_mutex) = 0;  // their bodies
    std::int64_t m_lastDeliveredSequence GUARDED_BY(m_session->m_mutex) = -1;
};

class ProducerImpl
{
  public:
    ProducerImpl(std::shared_ptr<SessionImpl> session, openwire::ProducerId id,
                 openwire::DestinationRef destination);

    void send(const Destination* destination, Message* message, int deliveryMode, int priority,
              long long timeToLive, AsyncCallback* callback);
    void close();
    bool hasDestination() const { return !m_destination.empty(); }

    std::atomic<int> m_deliveryMode{DeliveryMode::PERSISTENT};
    std::atomic<int> m_priority{4};
    std::atomic<long long> m_timeToLive{0};

  private:
    friend class SessionImpl;
    const std::shared_ptr<SessionImpl> m_session;
    const openwire::ProducerId m_id;
    const openwire::DestinationRef m_destination;
    std::atomic<std::int64_t> m_sequence{0};
    std::atomic<bool> m_closed{false};
};

}  // namespace cms::detail
