// Sessions, consumers and producers: delivery thread, acknowledgements, sends.
#include "cms/detail/SessionImpl.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "cms/CMSException.h"
#include "cms/detail/ConnectionImpl.h"
#include "cms/detail/LastResort.h"
#include "cms/detail/MessageData.h"
#include "cms/detail/Worker.h"

namespace cms::detail {

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock time, since it is compared with expiration times that messages carry between
// machines; the session's own delays use the steady Clock, which does not jump when the system
// time is set.
std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// DUPS_OK: how long a delivered message may wait for its acknowledgement (unless half the
// prefetch waits, which is acknowledged at once). Long enough to batch a stream of messages,
// short enough that few come twice after a failure.
constexpr std::chrono::milliseconds kDupsOkAckDelay(20);
// DUPS_OK: bodies delivered, in bytes, beyond which the acknowledgement is not delayed.
constexpr std::size_t kDupsOkAckBytes = 2u << 20;
// AUTO: how many consecutive deliveries, and for how long, may be acknowledged together.
constexpr int kMaxHeldAcks = 32;
constexpr std::chrono::milliseconds kMaxAckHold(2);
// A listener call that returned within this time counts as quick (see holdAck).
constexpr std::chrono::microseconds kQuickListener(200);

std::int32_t prefetchFor(const openwire::DestinationRef& d)
{
    return d.type == openwire::ACTIVEMQ_TOPIC || d.type == openwire::ACTIVEMQ_TEMP_TOPIC ? 32766
                                                                                         : 1000;
}

}  // namespace

// A delivery without a message still has to be acknowledged, so its id is kept beside it. Once
// callListener has released a message this no longer gives its id, which is why markDelivered
// copies the id beforehand.
const openwire::MessageId& Delivery::id() const
{
    return message ? MessageAccess::data(*message).wire.messageId : undecodableId;
}

SessionImpl::SessionImpl(std::shared_ptr<ConnectionImpl> connection, std::int64_t value,
                         Session::AcknowledgeMode mode)
    : m_connection(std::move(connection)), m_id{m_connection->connectionId(), value}, m_mode(mode)
{
}

// The thread's closure holds a reference to the session, so the last one may be dropped on that
// very thread. A std::thread that is destroyed while still joinable ends the process, hence the
// call.
SessionImpl::~SessionImpl()
{
    joinOrDetach(m_thread);
}

// Separate from the constructor because shared_from_this() needs a shared_ptr that already owns
// the session. The thread starts after the request has returned without throwing, so a session
// that was refused leaves no thread behind.
void SessionImpl::open()
{
    std::int32_t commandId = m_connection->nextCommandId();
    openwire::Bytes frame;
    if (!openwire::encodeSessionInfo(frame, commandId, true, m_id)) {
        throw CMSException("creating a session failed: bad connection id");
    }
    m_connection->request(commandId, std::move(frame), "creating a session");
    // The thread keeps the session alive until it ends, which close() brings about.
    m_thread = std::thread([self = shared_from_this()]() { self->run(); });
    // run() stores the same value itself: whichever comes first, the id is set before a listener
    // can run and ask isDeliveryThread().
    m_threadId = m_thread.get_id();
}

void SessionImpl::wakeAll()
{
    m_cv.notify_all();
    m_deliveryCv.notify_all();
}

bool SessionImpl::isDeliveryThread() const
{
    return m_threadId.load() == std::this_thread::get_id();
}

// The answer may be out of date as soon as the lock is released, so createConsumer and
// createProducer test m_closed again when they enter their object into the session.
void SessionImpl::checkOpen() const
{
    MutexLock lock(m_mutex);
    if (m_closed) {
        throw CMSException(ErrorCode::Closed, "the session is closed");
    }
}

bool SessionImpl::deliverable(const ConsumerImpl& c) const
{
    c.assertGuardedBy(*this);
    return c.listening();
}

// The delivery thread: one delivery after the other until the session closes. A listener
// that throws is reported and delivery goes on; a fault of the delivery itself (for instance
// no memory left) is reported likewise, the delivery in progress is given up and the thread
// goes on. Each kind is reported once per connection.
void SessionImpl::run() noexcept
{
    m_threadId = std::this_thread::get_id();
    for (;;) {
        bool open = true;
        if (std::optional<std::string> fault = runCatching([&] { open = deliverNext(); })) {
            // The delivery given up may have left m_inProgress or m_acksInFlight set; without this
            // a thread in waitIdle() could wait for ever.
            runCatching([&] { endDelivery(); });
            m_connection->reportFault(ConnectionImpl::FaultSource::DeliveryThread, *fault);
        }
        if (!open) {
            return;
        }
    }
}

// One delivery: waits for the next message a listener may take, calls the listener,
// acknowledges as the mode says and marks the delivery finished. False once closed.
bool SessionImpl::deliverNext()
{
    NextDelivery next;
    if (!takeNext(next)) {
        return false;
    }
    if (!next.acks.empty()) {
        sendAcks(next.acks);
        acksSent();
    }
    if (next.consumer) {
        Clock::time_point started = Clock::now();
        callListener(next);
        acknowledge(*next.consumer, Clock::now() - started < kQuickListener);
        endDelivery();
    }
    return true;
}

// The flag is set under the same lock hold as the pick, so a waitIdle() elsewhere cannot find the
// session idle while acknowledgements taken here are still unsent. acksSent() or endDelivery()
// clears it.
bool SessionImpl::takeNext(NextDelivery& next)
{
    MutexLock lock(m_mutex);
    bool open = pickNext(lock, next);
    m_acksInFlight = !next.acks.empty();
    return open;
}

void SessionImpl::acksSent()
{
    {
        MutexLock lock(m_mutex);
        m_acksInFlight = false;
    }
    m_cv.notify_all();
}

// Returning true with no consumer in next is normal: the caller sends whatever acks it got and
// calls again. False is returned for a closed session, whose remaining acknowledgements close()
// takes.
bool SessionImpl::pickNext(MutexLock& lock, NextDelivery& next)
{
    auto ready = [&]() REQUIRES(m_mutex) {
        return m_closed || (m_connectionStarted && !m_stopped && !m_failed && !m_ready.empty());
    };
    // Waits for a message, or for the delayed acknowledgements (which receive() may schedule
    // meanwhile) to fall due.
    if (!ready() && m_heldCount > 0) {
        takeHeldAcks(next.acks);  // before waiting, the acks kept back go out
        return true;
    }
    bool acksDue = false;
    // With no deadline set the thread sleeps until a message is ready or receive() sets one, then
    // goes round again to sleep until that deadline. A timed wait that ends without being ready
    // means the acknowledgements are due.
    while (!ready() && !acksDue) {
        if (!m_acksDue) {
            lock.wait(m_deliveryCv, [&]() REQUIRES(m_mutex) { return ready() || m_acksDue; });
        } else if (!lock.waitUntil(m_deliveryCv, *m_acksDue, ready)) {
            acksDue = true;
        }
    }
    if (m_closed) {
        return false;
    }
    // The clock is looked at as well because under a steady stream ready() already holds, the
    // timed wait is not reached and acksDue stays false.
    if (m_acksDue && (acksDue || Clock::now() >= *m_acksDue)) {
        takeAllAcks(next.acks);
    }
    if (!ready()) {
        return true;
    }
    // m_ready holds an entry for each message offered, not for each consumer, and the message
    // itself is taken from the front of the consumer's m_pending. A surplus entry, as when a
    // second setListener offers the same messages again, finds m_pending empty and is dropped.
    std::shared_ptr<ConsumerImpl> consumer = std::move(m_ready.front());
    m_ready.pop_front();
    consumer->assertGuardedBy(*this);
    // An entry whose consumer cannot take its message now is dropped (see m_ready).
    if (!deliverable(*consumer) || consumer->m_pending.empty()) {
        return true;
    }
    next.delivery = std::move(consumer->m_pending.front());
    consumer->m_pending.pop_front();
    if (givenUp(*consumer, next.delivery, next.acks)) {
        return true;
    }
    // Counted before the listener runs, so that a close() made from inside the listener
    // acknowledges this message too.
    markDelivered(*consumer, next.delivery);
    // Copied under the lock: a listener set later takes effect with the next delivery.
    // next.consumer keeps alive the object that m_inProgress points to without owning.
    next.listener = consumer->m_listener;
    m_inProgress = consumer.get();
    next.consumer = std::move(consumer);
    return true;
}

// Calls the listener unless the message is undecodable or expired; what the listener throws is
// reported, and the message counts as delivered all the same.
void SessionImpl::callListener(NextDelivery& next)
{
    const Delivery& delivery = next.delivery;
    // An expiration of 0 means that the message does not expire. Expired and undecodable messages
    // skip the listener but were counted by markDelivered, so they are acknowledged like others.
    bool expired = delivery.expiration != 0 && delivery.expiration <= nowMs();
    if (delivery.message && !expired) {
        MessageListener* listener = next.listener;
        const Message* message = delivery.message.get();
        if (std::optional<std::string> fault = runCatching([&] { listener->onMessage(message); })) {
            m_connection->reportFault(ConnectionImpl::FaultSource::MessageListener, *fault);
        }
    }
    next.delivery.message.reset();
}

void SessionImpl::acknowledge(ConsumerImpl& consumer, bool quick)
{
    std::vector<openwire::Bytes> acks;
    {
        MutexLock lock(m_mutex);
        if (holdAck(consumer, quick)) {
            return;
        }
        // This consumer's range is taken first, so that in AUTO mode it is empty by the time
        // takeHeldAcks looks at the others; the frames of those are then put ahead of it.
        collectAcks(consumer, acks);
        takeHeldAcks(acks);
    }
    sendAcks(acks);
}

// Decides whether the delivery just finished can share a later acknowledgement. One has to follow
// soon, so this needs another entry in the queue, an open consumer and a session that may deliver;
// should the queue run dry after all, pickNext sends the held ones before it waits.
bool SessionImpl::holdAck(ConsumerImpl& consumer, bool quick)
{
    consumer.assertGuardedBy(*this);
    bool nextWaiting =
        !m_closed && m_connectionStarted && !m_stopped && !m_failed && !m_ready.empty();
    // The delivery that ends the run is acknowledged with it.
    if (m_mode != Session::AUTO_ACKNOWLEDGE || !quick || !nextWaiting || consumer.m_closed ||
        m_heldCount + 1 >= kMaxHeldAcks) {
        // With 31 held, this delivery is the 32nd and the whole run is acknowledged now.
        return false;
    }
    Clock::time_point now = Clock::now();
    // The first held one starts the clock. After 2 ms a further delivery is not held, which sends
    // the earlier ones along with it.
    if (m_heldCount == 0) {
        m_heldSince = now;
    } else if (now - m_heldSince >= kMaxAckHold) {
        return false;
    }
    ++m_heldCount;
    return true;
}

// Takes the ranges of all open consumers, because held deliveries may belong to several. Nothing
// is collected while m_heldCount is 0, so delayed DUPS_OK acknowledgements are left to their
// deadline.
void SessionImpl::takeHeldAcks(std::vector<openwire::Bytes>& acks)
{
    if (m_heldCount == 0) {
        return;
    }
    m_heldCount = 0;
    std::vector<openwire::Bytes> held;
    for (auto& [value, c] : m_consumers) {
        c->assertGuardedBy(*this);
        if (c->m_unacked > 0 && !c->m_closed) {
            held.push_back(takeAck(*c));
        }
    }
    acks.insert(acks.begin(), std::make_move_iterator(held.begin()),
                std::make_move_iterator(held.end()));
}

void SessionImpl::endDelivery()
{
    {
        MutexLock lock(m_mutex);
        m_inProgress = nullptr;
        m_acksInFlight = false;
    }
    m_cv.notify_all();
}

// Extends the consumer's unacknowledged range: after messages A, B and C the first is A, the last
// C and the count 3, which takeAck puts into one frame. The last sequence number outlives takeAck,
// for closeConsumer to pass to the broker.
void SessionImpl::markDelivered(ConsumerImpl& c, const Delivery& d)
{
    c.assertGuardedBy(*this);
    const openwire::MessageId& id = d.id();
    if (c.m_unacked == 0) {
        c.m_firstUnacked = id;
    }
    c.m_lastDelivered = id;
    ++c.m_unacked;
    c.m_unackedBytes += d.bodyBytes;
    c.m_lastDeliveredSequence = id.brokerSequenceId;
}

// Empties the range and returns its frame. The result is an empty buffer when there was nothing to
// acknowledge or the frame could not be encoded; sendAcks skips those, so callers need not test.
// No command id is used up for an empty range.
openwire::Bytes SessionImpl::takeAck(ConsumerImpl& c)
{
    c.assertGuardedBy(*this);
    openwire::Bytes frame;
    if (c.m_unacked == 0) {
        return frame;
    }
    std::int32_t count = c.m_unacked;
    c.m_unacked = 0;
    c.m_unackedBytes = 0;
    if (!openwire::encodeMessageAck(frame, m_connection->nextCommandId(), false, c.m_destination,
                                    c.m_id, openwire::ACK_STANDARD, c.m_firstUnacked,
                                    c.m_lastDelivered, count)) {
        frame.clear();
    }
    return frame;
}

bool SessionImpl::givenUp(const ConsumerImpl& c, const Delivery& d,
                          std::vector<openwire::Bytes>& acks)
{
    c.assertGuardedBy(*this);
    const int most = m_connection->config().maximumRedeliveries;
    // A negative limit turns this off. With a limit of 6, a counter of 6 is still delivered and 7
    // is given up.
    if (most < 0 || d.redeliveryCounter <= most) {
        return false;
    }
    // Only this message: the consumer's unacknowledged range, which it is not part of, stays
    // as it is.
    openwire::Bytes frame;
    if (openwire::encodeMessageAck(frame, m_connection->nextCommandId(), false, c.m_destination,
                                   c.m_id, openwire::ACK_POISON, d.id(), d.id(), 1)) {
        acks.push_back(std::move(frame));
    }
    return true;
}

void SessionImpl::collectAcks(ConsumerImpl& c, std::vector<openwire::Bytes>& acks)
{
    c.assertGuardedBy(*this);
    if (c.m_closed) {
        return;
    }
    if (m_mode == Session::AUTO_ACKNOWLEDGE) {
        acks.push_back(takeAck(c));
        return;
    }
    if (dupsOkAckDue(c)) {
        acks.push_back(takeAck(c));
    } else if (c.m_unacked > 0) {
        scheduleAcks();
    }
}

// Half of a prefetch of 1000 is 500 messages. A prefetch of 1 halves to 0, and max() raises that
// to 1, so there a single message is acknowledged at once. Large bodies reach the limit of 2 MiB
// earlier.
bool SessionImpl::dupsOkAckDue(const ConsumerImpl& c) const
{
    c.assertGuardedBy(*this);
    // Batches stay below half the prefetch so the broker never stalls waiting for them.
    return c.m_unacked >= std::max(1, c.m_prefetch / 2) || c.m_unackedBytes >= kDupsOkAckBytes;
}

// The first unacknowledged message of a batch sets the deadline and later ones do not push it
// back, so a steady stream cannot postpone it. True means that the deadline is new and a sleeping
// delivery thread has to be told.
bool SessionImpl::scheduleAcks()
{
    if (m_acksDue) {
        return false;
    }
    m_acksDue = Clock::now() + kDupsOkAckDelay;
    return true;
}

void SessionImpl::takeAllAcks(std::vector<openwire::Bytes>& acks)
{
    m_acksDue.reset();
    for (auto& [value, c] : m_consumers) {
        c->assertGuardedBy(*this);
        if (c->m_unacked > 0 && !c->m_closed) {
            acks.push_back(takeAck(*c));
        }
    }
}

void SessionImpl::sendAcks(std::vector<openwire::Bytes>& acks)
{
    for (auto& frame : acks) {
        if (frame.empty()) {
            continue;
        }
        try {
            m_connection->sendAck(std::move(frame));
        } catch (const CMSException&) {
            // The connection is gone; the broker forgets the deliveries anyway.
        }
    }
    acks.clear();
}

// The flag that bars further deliveries has to be set first, or the next one could start as soon
// as this returns. The mutex is released during the wait, so anything read before it has to be
// checked again. On the delivery thread it returns at once: a listener that calls stop() or
// close() would otherwise wait for itself.
void SessionImpl::waitIdle(MutexLock& lock, const ConsumerImpl* consumer)
{
    if (isDeliveryThread()) {
        return;
    }
    lock.wait(m_cv, [&]() REQUIRES(m_mutex) {
        return !m_acksInFlight &&
               (m_inProgress == nullptr || (consumer && m_inProgress != consumer));
    });
}

void SessionImpl::waitIdle()
{
    MutexLock lock(m_mutex);
    waitIdle(lock, nullptr);
}

void SessionImpl::setStartedFlag(bool started)
{
    {
        MutexLock lock(m_mutex);
        m_connectionStarted = started;
    }
    wakeAll();
}

void SessionImpl::connectionFailed()
{
    {
        MutexLock lock(m_mutex);
        m_failed = true;
    }
    wakeAll();
}

// Takes this session's arrivals out of a batch that may hold those of several sessions, and leaves
// the others in the vector in their order. For arrivals X, Y, X with X belonging here, Y moves to
// index 0 and the vector shrinks to 1.
void SessionImpl::enqueue(std::vector<Arrival>& arrivals)
{
    bool forDelivery = false;
    bool forReceive = false;
    std::vector<Arrival> dropped;  // released unlocked
    {
        MutexLock lock(m_mutex);
        std::size_t kept = 0;
        for (Arrival& arrival : arrivals) {
            if (arrival.consumer->session().get() != this) {
                if (&arrivals[kept] != &arrival) {
                    arrivals[kept] = std::move(arrival);
                }
                ++kept;
                continue;
            }
            ConsumerImpl& consumer = *arrival.consumer;
            consumer.assertGuardedBy(*this);
            if (m_closed || consumer.m_closed) {
                dropped.push_back(std::move(arrival));
                continue;
            }
            consumer.m_pending.push_back(std::move(arrival.delivery));
            if (consumer.listening()) {
                m_ready.push_back(std::move(arrival.consumer));
                forDelivery = true;
            } else {
                forReceive = true;
            }
        }
        arrivals.resize(kept);
    }
    // One thread waits on m_deliveryCv, so waking one is enough. m_cv is shared by receive() calls
    // and by waitIdle(), and a single wake-up might reach a thread that has no use for it.
    if (forDelivery) {
        m_deliveryCv.notify_one();
    }
    if (forReceive) {
        m_cv.notify_all();
    }
}

void SessionImpl::start()
{
    {
        MutexLock lock(m_mutex);
        if (m_closed) {
            throw CMSException(ErrorCode::Closed, "the session is closed");
        }
        m_stopped = false;
    }
    wakeAll();
}

void SessionImpl::stop()
{
    MutexLock lock(m_mutex);
    m_stopped = true;
    waitIdle(lock, nullptr);
}

void SessionImpl::close(bool connectionClosing)
{
    std::vector<std::shared_ptr<ConsumerImpl>> consumers;
    std::vector<std::shared_ptr<ProducerImpl>> producers;
    std::vector<openwire::Bytes> acks;
    {
        MutexLock lock(m_mutex);
        if (m_closed) {
            return;
        }
        // Set before the wait, so that pickNext starts nothing new and enqueue drops what still
        // arrives.
        m_closed = true;
        waitIdle(lock, nullptr);
        // Held ranges are taken while the consumers still count as open, as takeHeldAcks passes
        // over closed ones.
        takeHeldAcks(acks);
        for (auto& [value, c] : m_consumers) {
            c->assertGuardedBy(*this);
            c->m_closed = true;
            acks.push_back(takeAck(*c));
            c->m_pending.clear();
            consumers.push_back(c);
        }
        m_consumers.clear();
        m_ready.clear();
        for (auto& weak : m_producers) {
            if (auto p = weak.lock()) {
                producers.push_back(std::move(p));
            }
        }
        m_producers.clear();
    }
    wakeAll();
    for (auto& c : consumers) {
        m_connection->unregisterConsumer(c->m_id.value);
    }
    for (auto& p : producers) {
        p->m_closed = true;
    }
    // Sent ahead of the session's removal, so that the broker still knows the consumers the frames
    // name.
    sendAcks(acks);
    if (!connectionClosing) {
        m_connection->removeAtBroker(m_id, -1, "closing a session");
    }
    joinOrDetach(m_thread);
    if (!connectionClosing) {
        m_connection->removeSession(this);
    }
}

std::shared_ptr<ConsumerImpl> SessionImpl::createConsumer(const Destination* destination,
                                                          std::int32_t prefetch)
{
    if (!destination) {
        throw CMSException("creating a consumer failed: no destination given");
    }
    checkOpen();
    m_connection->checkUsable();
    openwire::DestinationRef ref = DestinationAccess::toWire(*destination);
    openwire::ConsumerId id{m_id.connectionId, m_id.value, m_connection->nextConsumerValue()};
    auto consumer = std::make_shared<ConsumerImpl>(shared_from_this(), id, ref,
                                                   prefetch > 0 ? prefetch : prefetchFor(ref));
    std::int32_t commandId = m_connection->nextCommandId();
    openwire::Bytes frame;
    openwire::ConsumerInfo info;
    info.consumerId = id;
    info.destination = ref;
    info.prefetchSize = consumer->m_prefetch;
    info.dispatchAsync = m_connection->config().dispatchAsync;
    if (!openwire::encodeConsumerInfo(frame, commandId, true, info)) {
        throw CMSException("creating a consumer failed: the destination name cannot be sent");
    }
    {
        // close() may have run since checkOpen(). From here on the map entry makes the consumer
        // part of what close() shuts down.
        MutexLock lock(m_mutex);
        if (m_closed) {
            throw CMSException(ErrorCode::Closed, "the session is closed");
        }
        m_consumers[id.value] = consumer;
    }
    // Registered before the broker hears of it: dispatches may overtake the answer.
    m_connection->registerConsumer(id.value, consumer);
    try {
        m_connection->request(commandId, std::move(frame),
                              "creating a consumer on " + openwire::destinationText(ref));
    } catch (const CMSException&) {
        // Messages may have been queued while the request ran; they are discarded here, and
        // m_closed makes enqueue drop any that are still on their way.
        m_connection->unregisterConsumer(id.value);
        MutexLock lock(m_mutex);
        consumer->assertGuardedBy(*this);
        consumer->m_closed = true;
        consumer->m_pending.clear();
        m_consumers.erase(id.value);
        throw;
    }
    return consumer;
}

std::shared_ptr<ProducerImpl> SessionImpl::createProducer(const Destination* destination)
{
    checkOpen();
    openwire::DestinationRef ref;
    if (destination) {
        ref = DestinationAccess::toWire(*destination);
    }
    openwire::ProducerId id{m_id.connectionId, m_connection->nextProducerValue(), m_id.value};
    std::int32_t commandId = m_connection->nextCommandId();
    openwire::Bytes frame;
    if (!openwire::encodeProducerInfo(frame, commandId, true, id, ref)) {
        throw CMSException("creating a producer failed: the destination name cannot be sent");
    }
    m_connection->request(commandId, std::move(frame),
                          ref.empty() ? std::string("creating a producer")
                                      : "creating a producer on " + openwire::destinationText(ref));
    auto producer = std::make_shared<ProducerImpl>(shared_from_this(), id, ref);
    {
        MutexLock lock(m_mutex);
        if (m_closed) {
            producer->m_closed = true;
            throw CMSException(ErrorCode::Closed, "the session is closed");
        }
        m_producers.erase(
            std::remove_if(m_producers.begin(), m_producers.end(),
                           [](const std::weak_ptr<ProducerImpl>& w) { return w.expired(); }),
            m_producers.end());
        m_producers.push_back(producer);
    }
    return producer;
}

std::unique_ptr<TemporaryTopic> SessionImpl::createTemporaryTopic()
{
    checkOpen();
    openwire::DestinationRef ref;
    ref.type = openwire::ACTIVEMQ_TEMP_TOPIC;
    ref.name = m_connection->connectionId() + ":" +
               std::to_string(m_connection->nextTempDestinationValue());
    std::int32_t commandId = m_connection->nextCommandId();
    openwire::Bytes frame;
    if (!openwire::encodeDestinationInfo(frame, commandId, true, m_connection->connectionId(), ref,
                                         openwire::DestinationOperation::Add)) {
        throw CMSException("creating a temporary topic failed");
    }
    m_connection->request(commandId, std::move(frame), "creating a temporary topic");
    return DestinationAccess::ownedTemporaryTopic(ref.name, m_connection);
}

ConsumerImpl::ConsumerImpl(std::shared_ptr<SessionImpl> session, openwire::ConsumerId id,
                           openwire::DestinationRef destination, std::int32_t prefetch)
    : m_session(std::move(session)),
      m_id(std::move(id)),
      m_destination(std::move(destination)),
      m_prefetch(prefetch)
{
}

// Messages that came before the listener are offered to it, in order. Passing null takes the
// listener off and lets receive() be used again; entries still in m_ready are then dropped by
// pickNext while the messages stay pending.
void ConsumerImpl::setListener(MessageListener* listener)
{
    {
        MutexLock lock(m_session->m_mutex);
        if (m_closed) {
            throw CMSException(ErrorCode::Closed, "the consumer is closed");
        }
        m_listener = listener;
        if (listener && m_started) {
            offerPending();
        }
    }
    m_session->wakeAll();
}

bool ConsumerImpl::listening() const
{
    return m_listener != nullptr && m_started && !m_closed;
}

void ConsumerImpl::offerPending()
{
    for (std::size_t k = 0; k < m_pending.size(); ++k) {
        m_session->m_ready.push_back(shared_from_this());
    }
}

void ConsumerImpl::assertGuardedBy(const SessionImpl& session) const
{
    assert(m_session.get() == &session);
    (void)session;
}

MessageListener* ConsumerImpl::listener() const
{
    MutexLock lock(m_session->m_mutex);
    return m_listener;
}

std::unique_ptr<Message> ConsumerImpl::receive(int timeoutMs)
{
    // A negative timeout counts as 0, which just polls. The deadline is fixed once, so messages
    // skipped as expired or given up do not extend the wait.
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        std::vector<openwire::Bytes> acks;
        Delivery delivery;
        bool failed = false;
        bool wakeForAcks = false;
        {
            MutexLock lock(m_session->m_mutex);
            if (m_listener) {
                throw CMSException("receive() on a consumer that has a message listener");
            }
            auto ready = [&]() REQUIRES(m_session->m_mutex) {
                return m_closed || m_session->m_closed || m_session->m_failed ||
                       (m_session->m_connectionStarted && !m_session->m_stopped && m_started &&
                        !m_pending.empty());
            };
            lock.waitUntil(m_session->m_cv, deadline, ready);
            if (m_closed || m_session->m_closed) {
                throw CMSException(ErrorCode::Closed, "the consumer is closed");
            }
            failed = m_session->m_failed;
            if (!failed) {
                if (!ready()) {
                    return nullptr;
                }
                delivery = std::move(m_pending.front());
                m_pending.pop_front();
                if (m_session->givenUp(*this, delivery, acks)) {
                    // With the message gone the test at the end fails and the loop looks for the
                    // next one.
                    delivery.message.reset();
                } else {
                    m_session->markDelivered(*this, delivery);
                    // In AUTO mode the acknowledgement is sent before the caller gets the message;
                    // otherwise it is delayed until the limits of dupsOkAckDue or the deadline.
                    if (m_session->m_mode == Session::AUTO_ACKNOWLEDGE ||
                        m_session->dupsOkAckDue(*this)) {
                        acks.push_back(m_session->takeAck(*this));
                    } else {
                        wakeForAcks = m_session->scheduleAcks();
                    }
                }
            }
        }
        if (failed) {
            m_session->m_connection->checkUsable();
            throw CMSException(ErrorCode::ConnectionFailed, "the connection has failed");
        }
        // The delivery thread may be asleep with no deadline; it has to wake to see the new one
        // and sleep until then.
        if (wakeForAcks) {
            m_session->m_deliveryCv.notify_one();
        }
        m_session->sendAcks(acks);
        bool expired = delivery.expiration != 0 && delivery.expiration <= nowMs();
        if (delivery.message && !expired) {
            return std::move(delivery.message);
        }
    }
}

void ConsumerImpl::start()
{
    {
        MutexLock lock(m_session->m_mutex);
        if (m_closed) {
            throw CMSException(ErrorCode::Closed, "the consumer is closed");
        }
        // A repeated start must not offer the pending messages a second time.
        if (!m_started) {
            m_started = true;
            if (m_listener) {
                offerPending();
            }
        }
    }
    m_session->wakeAll();
}

// Waits for a delivery to this consumer alone, not for one to another consumer of the session.
// Pending messages stay, and a later start() offers them again if a listener is set.
void ConsumerImpl::stop()
{
    MutexLock lock(m_session->m_mutex);
    m_started = false;
    m_session->waitIdle(lock, this);
}

void ConsumerImpl::close()
{
    m_session->closeConsumer(*this);
}

void SessionImpl::closeConsumer(ConsumerImpl& c)
{
    std::vector<openwire::Bytes> acks;
    bool tellBroker = false;
    std::int64_t lastDelivered = -1;
    {
        MutexLock lock(m_mutex);
        c.assertGuardedBy(*this);
        if (c.m_closed) {
            return;
        }
        // From here pickNext passes this consumer over, enqueue drops its arrivals and collectAcks
        // leaves its range alone, so the range taken after the wait is final and includes the
        // delivery that was in progress.
        c.m_closed = true;
        waitIdle(lock, &c);
        takeHeldAcks(acks);
        acks.push_back(takeAck(c));
        c.m_pending.clear();
        m_consumers.erase(c.m_id.value);
        tellBroker = !m_closed;
        lastDelivered = c.m_lastDeliveredSequence;
    }
    wakeAll();
    m_connection->unregisterConsumer(c.m_id.value);
    sendAcks(acks);
    if (tellBroker) {
        m_connection->removeAtBroker(c.m_id, lastDelivered, "closing a consumer");
    }
}

ProducerImpl::ProducerImpl(std::shared_ptr<SessionImpl> session, openwire::ProducerId id,
                           openwire::DestinationRef destination)
    : m_session(std::move(session)), m_id(std::move(id)), m_destination(std::move(destination))
{
}

void ProducerImpl::close()
{
    // exchange lets a single caller through, so the broker is told at most once.
    if (m_closed.exchange(true)) {
        return;
    }
    {
        MutexLock lock(m_session->m_mutex);
        if (m_session->m_closed) {
            return;  // the session's removal covers the producer
        }
    }
    m_session->m_connection->removeAtBroker(m_id, -1, "closing a producer");
}

// The arguments are checked before the message is touched, so a call refused by these checks
// leaves it unchanged. After that the header fields are written into the caller's message itself,
// so one message must not be sent by two threads at once.
void ProducerImpl::send(const Destination* destination, Message* message, int deliveryMode,
                        int priority, long long timeToLive, AsyncCallback* callback)
{
    if (!message) {
        throw CMSException("sending failed: no message given");
    }
    if (m_closed) {
        throw CMSException(ErrorCode::Closed, "sending failed: the producer is closed");
    }
    if (deliveryMode != DeliveryMode::PERSISTENT && deliveryMode != DeliveryMode::NON_PERSISTENT) {
        throw CMSException("sending failed: delivery mode " + std::to_string(deliveryMode) +
                           " is not PERSISTENT or NON_PERSISTENT");
    }
    if (priority < 0 || priority > 9) {
        throw CMSException("sending failed: priority " + std::to_string(priority) +
                           " is outside 0..9");
    }
    if (timeToLive < 0) {
        throw CMSException("sending failed: negative time to live");
    }
    const openwire::DestinationRef* target = &m_destination;
    openwire::DestinationRef given;
    if (destination) {
        given = DestinationAccess::toWire(*destination);
        if (!m_destination.empty() && !(given == m_destination)) {
            throw CMSException("sending failed: this producer sends only to " +
                               openwire::destinationText(m_destination));
        }
        target = &given;
    }
    if (target->empty()) {
        throw CMSException("sending failed: no destination given");
    }
    m_session->checkOpen();
    ConnectionImpl& conn = *m_session->m_connection;

    // Assigned in place, so that a message sent again reuses its buffers.
    MessageData& data = MessageAccess::data(*message);
    openwire::WireMessage& w = data.wire;
    w.producerId = m_id;
    if (!(w.destination == *target)) {
        w.destination = *target;
        data.destination.reset();  // made again from the wire form when asked for
    }
    w.messageId.producerId = m_id;
    // fetch_add returns the old value: with m_sequence at 0 the message gets 1. Concurrent sends
    // through one producer get different numbers.
    w.messageId.producerSequenceId = m_sequence.fetch_add(1) + 1;
    // The message may be one that came from the broker and is sent on, so what its earlier
    // delivery left in it is reset.
    w.messageId.brokerSequenceId = 0;
    w.persistent = deliveryMode == DeliveryMode::PERSISTENT;
    w.priority = static_cast<std::int8_t>(priority);
    w.timestamp = nowMs();
    // A timestamp of 1000000 with 5000 to live gives 1005000; 0 stands for no expiry, as
    // callListener and receive read it.
    w.expiration = timeToLive > 0 ? w.timestamp + timeToLive : 0;
    w.compressed = false;
    w.redeliveryCounter = 0;

    std::int32_t commandId = conn.nextCommandId();
    bool responseRequired = callback != nullptr || !conn.config().useAsyncSend;
    openwire::Bytes frame = conn.frameBuffer();
    if (!openwire::encodeMessage(frame, commandId, responseRequired, w)) {
        throw CMSException("sending failed: the message holds text that cannot be sent");
    }
    if (callback) {
        conn.requestAsync(commandId, std::move(frame), callback);
    } else if (responseRequired) {
        conn.request(commandId, std::move(frame),
                     "sending to " + openwire::destinationText(*target));
    } else {
        conn.checkUsable();
        conn.sendOneway(std::move(frame), true);
    }
}

}  // namespace cms::detail
