// Plain messaging through the real broker: round trips of bytes and map messages, delivery past
// the prefetch, per-session delivery threads, receive(), and what goes back to a queue.
#include <atomic>
#include <map>
#include <set>

#include "CmsBrokerFixture.h"

using namespace cms;
using namespace cms::test;

namespace {

// The test parameter of the round trip test, so one body runs once against a queue and once
// against a topic.
enum class Kind
{
    Queue,
    Topic
};

// Returns the destination through its base type, so the test body needs no branch on the kind. The
// caller owns the result.
std::unique_ptr<Destination> makeDestination(Session& s, Kind kind, const std::string& name)
{
    if (kind == Kind::Queue) {
        return s.createQueue(name);
    }
    return s.createTopic(name);
}

class CmsRoundTripTest : public BrokerTest, public ::testing::WithParamInterface<Kind>
{
};

}  // namespace

// Sends one bytes message with explicit send options and one map message with the producer's
// defaults, then compares what the listener collected with what was set. The destination kind
// comes from the parameter.
TEST_P(CmsRoundTripTest, BytesAndMapMessagesKeepBodyPropertiesAndHeaders)
{
    auto connection = connect();
    auto session = connection->createSession(Session::DUPS_OK_ACKNOWLEDGE);
    auto destination = makeDestination(*session, GetParam(), uniqueName("cms.roundtrip"));
    // Used only as a reply-to value; nothing is sent to it, so a fixed name does not mix up runs.
    auto replies = session->createQueue("cms.replies");
    // The consumer has to exist before the first send: a topic keeps nothing for an ordinary
    // subscriber that arrives later, so in the Topic run a later consumer would miss both
    // messages.
    auto consumer = session->createConsumer(destination.get());
    CollectingListener listener;
    consumer->setMessageListener(&listener);
    connection->start();
    auto producer = session->createProducer(destination.get());

    // Zeros at the start and the end, and bytes above 0x7F, show up any handling of the body as a
    // C string or as signed characters.
    const std::vector<unsigned char> body = {0, 1, 2, 0xC4, 0xFF, 0};
    auto bytes = session->createBytesMessage(body.data(), body.size());
    bytes->setIntProperty("CODE", -7);
    bytes->setStringProperty("REASON", "\xE2\x82\xAC broken");
    bytes->setIntProperty("__NetListAction", 200);
    bytes->setCMSType("Request");
    bytes->setCMSReplyTo(replies.get());
    // The options given here override the producer's defaults for this one send: non-persistent,
    // priority 7, and a time to live of 0, which means no expiry. The map message below goes
    // without them, so both ways are checked.
    producer->send(bytes.get(), DeliveryMode::NON_PERSISTENT, 7, 0);
    // Sending fills in the id on the sender's own message object; the received copy must carry the
    // same one, as compared further down.
    EXPECT_FALSE(bytes->getCMSMessageID().empty());

    auto map = session->createMapMessage();
    // The names are set out of order on purpose for the check below, where getMapNames() must give
    // ADD00000000 before ADD00000001.
    map->setBytes("ADD00000001", {9, 8, 7});
    map->setBytes("ADD00000000", {1});
    // 0xBEEF is 48879, more than a signed 16-bit value holds, so a narrowing on the way would
    // change it.
    map->setInt("CRC00000000", 0xBEEF);
    map->setString("DEL00000002", "key \xC3\xA9");
    map->setIntProperty("__NetListAction", 1);
    producer->send(map.get());

    ASSERT_TRUE(listener.waitCount(2));
    // A queue keeps order within one delivery mode only, so find each by its kind.
    auto first = listener.take(0);
    auto second = listener.take(1);
    if (!dynamic_cast<BytesMessage*>(first.get())) {
        std::swap(first, second);
    }
    // A plain pointer into the message that first owns; first and second must outlive the checks.
    // If neither message was a bytes message, the cast gives null and the assertion ends the test
    // here.
    auto* gotBytes = dynamic_cast<BytesMessage*>(first.get());
    ASSERT_NE(gotBytes, nullptr);
    EXPECT_EQ(gotBytes->getBodyBytes(), body);
    EXPECT_EQ(gotBytes->getIntProperty("CODE"), -7);
    EXPECT_EQ(gotBytes->getStringProperty("REASON"), "\xE2\x82\xAC broken");
    EXPECT_EQ(gotBytes->getIntProperty("__NetListAction"), 200);
    // Asking for a property that was never set must answer false.
    EXPECT_FALSE(gotBytes->propertyExists("CRC"));
    EXPECT_EQ(gotBytes->getCMSType(), "Request");
    ASSERT_NE(gotBytes->getCMSReplyTo(), nullptr);
    EXPECT_TRUE(gotBytes->getCMSReplyTo()->equals(*replies));
    EXPECT_EQ(gotBytes->getCMSPriority(), 7);
    EXPECT_EQ(gotBytes->getCMSDeliveryMode(), DeliveryMode::NON_PERSISTENT);
    EXPECT_EQ(gotBytes->getCMSMessageID(), bytes->getCMSMessageID());
    ASSERT_NE(gotBytes->getCMSDestination(), nullptr);
    EXPECT_TRUE(gotBytes->getCMSDestination()->equals(*destination));

    auto* gotMap = dynamic_cast<MapMessage*>(second.get());
    ASSERT_NE(gotMap, nullptr);
    EXPECT_EQ(gotMap->getMapNames(), (std::vector<std::string>{"ADD00000000", "ADD00000001",
                                                               "CRC00000000", "DEL00000002"}));
    EXPECT_EQ(gotMap->getBytes("ADD00000001"), (std::vector<unsigned char>{9, 8, 7}));
    EXPECT_EQ(gotMap->getInt("CRC00000000"), 0xBEEF);
    EXPECT_EQ(gotMap->getString("DEL00000002"), "key \xC3\xA9");
    EXPECT_EQ(gotMap->getIntProperty("__NetListAction"), 1);
    EXPECT_EQ(gotMap->getCMSDeliveryMode(), DeliveryMode::PERSISTENT);  // producer default
    EXPECT_EQ(gotMap->getCMSPriority(), 4);
    EXPECT_EQ(gotMap->getCMSReplyTo(), nullptr);
}

// The last argument turns the parameter into the end of the test name. Names must differ within
// the suite, so a further Kind needs a name of its own here.
INSTANTIATE_TEST_SUITE_P(Destinations, CmsRoundTripTest,
                         ::testing::Values(Kind::Queue, Kind::Topic), [](const auto& info) {
                             return info.param == Kind::Queue ? "Queue" : "Topic";
                         });

namespace {

class CmsPrefetchTest : public BrokerTest,
                        public ::testing::WithParamInterface<Session::AcknowledgeMode>
{
};

// Keeps both the distinct indexes and the number of calls, because a set alone hides duplicates:
// after indexes 0, 1, 1 the set holds 2 entries while count is 3. The mutex guards both fields.
class IndexListener : public MessageListener
{
  public:
    void onMessage(const Message* m) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        indexes.insert(m->getIntProperty("INDEX"));
        ++count;
    }
    // Takes the mutex itself, so it must not be called with the mutex held; std::mutex cannot be
    // locked twice by one thread.
    std::size_t received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return count;
    }
    std::mutex mutex;
    std::set<int> indexes;
    std::size_t count = 0;
};

}  // namespace

// Runs once per acknowledge mode. The listener is in place before sending starts, and the 5000
// messages come from a second connection. Loss, duplication and missing acknowledgements are each
// checked separately at the end.
TEST_P(CmsPrefetchTest, AllOfFiveThousandMessagesArriveAndNoneComesBack)
{
    const int kCount = 5000;  // five times the queue prefetch
    std::string name = uniqueName("cms.prefetch");
    auto consumerConnection = connect();
    auto consumerSession = consumerConnection->createSession(GetParam());
    auto queue = consumerSession->createQueue(name);
    auto consumer = consumerSession->createConsumer(queue.get());
    IndexListener listener;
    consumer->setMessageListener(&listener);
    consumerConnection->start();

    auto producerConnection = connect(
        "connection.alwaysSessionAsync=true&connection.useAsyncSend=true"
        "&connection.dispatchAsync=true");
    auto producerSession = producerConnection->createSession(Session::DUPS_OK_ACKNOWLEDGE);
    auto producer = producerSession->createProducer(queue.get());
    producer->setDeliveryMode(DeliveryMode::NON_PERSISTENT);
    std::vector<unsigned char> payload(100, 'p');
    for (int i = 0; i < kCount; ++i) {
        auto m = producerSession->createBytesMessage(payload.data(), payload.size());
        m->setIntProperty("INDEX", i);
        producer->send(m.get());
    }
    // Waits for at least the count, not for exactly it, so that surplus deliveries also end the
    // wait and are then reported by the exact checks below.
    ASSERT_TRUE(waitFor([&] { return listener.received() >= kCount; }, std::chrono::seconds(30)))
        << listener.received() << " of " << kCount;
    // Closing comes before the checks because indexes is read there without the mutex.
    consumer->close();
    EXPECT_EQ(listener.received(), static_cast<std::size_t>(kCount));
    // With the check above this rules out loss and duplicates together: one message delivered
    // twice in place of another would give 5000 calls but only 4999 indexes.
    EXPECT_EQ(listener.indexes.size(), static_cast<std::size_t>(kCount));

    // Everything was acknowledged: a new consumer finds the queue empty.
    auto again = consumerSession->createConsumer(queue.get());
    EXPECT_EQ(again->receive(300), nullptr);
}

// In AUTO every message a listener had is acknowledged, also those of a run that a close
// cuts short: a consumer closed while its messages stream in leaves the broker exactly the
// messages its listener never saw.
using CmsAckTest = BrokerTest;

// Fills the queue first, closes a consumer after it has seen at least 500 of the 3000 messages,
// then drains the rest with a second consumer. The indexes from both must add up to the whole set
// without overlap.
TEST_F(CmsAckTest, AConsumerClosedMidStreamLeavesOnlyWhatItsListenerDidNotSee)
{
    const int kCount = 3000;
    auto connection = connect("connection.useAsyncSend=true");
    auto session = connection->createSession(Session::AUTO_ACKNOWLEDGE);
    auto queue = session->createQueue(uniqueName("cms.midstream"));
    auto producer = session->createProducer(queue.get());
    producer->setDeliveryMode(DeliveryMode::NON_PERSISTENT);
    std::vector<unsigned char> payload(100, 'm');
    for (int i = 0; i < kCount; ++i) {
        auto m = session->createBytesMessage(payload.data(), payload.size());
        m->setIntProperty("INDEX", i);
        producer->send(m.get());
    }
    class Listener : public IndexListener
    {
      public:
        void onMessage(const Message* m) override
        {
            IndexListener::onMessage(m);
            // The count rises by one per call, so it equals 500 in just one of them. The base call
            // has to return first: it holds the mutex that received() takes.
            if (received() == 500) {
                halfway.open();
            }
        }
        Latch halfway;
    } listener;
    auto first = session->createConsumer(queue.get());
    first->setMessageListener(&listener);
    connection->start();
    ASSERT_TRUE(listener.halfway.wait(std::chrono::seconds(20)));
    first->close();
    // Copied only after the close, as this reads the set without the mutex. The equal sizes
    // checked next mean that the first listener had no message twice.
    std::set<int> seen = listener.indexes;
    ASSERT_EQ(seen.size(), listener.received());

    auto second = session->createConsumer(queue.get());
    std::size_t again = 0;
    // The loop ends when a full second passes without a message, which is taken to mean that the
    // queue is empty.
    while (auto m = second->receive(1000)) {
        // insert() reports false for an index already in the set. A new index 2000 adds 0 to again
        // and joins seen; an index the first listener had adds 1.
        again += seen.insert(m->getIntProperty("INDEX")).second ? 0 : 1;
    }
    EXPECT_EQ(again, 0u) << "messages the first listener had came back";
    // Nothing may be lost either: what the first listener saw and what the second consumer drained
    // must cover all 3000 indexes.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCount));
}

INSTANTIATE_TEST_SUITE_P(AckModes, CmsPrefetchTest,
                         ::testing::Values(Session::AUTO_ACKNOWLEDGE, Session::DUPS_OK_ACKNOWLEDGE),
                         [](const auto& info) {
                             // Every mode other than AUTO is named DupsOk, so a third mode in the
                             // list would need its own name to keep the test names distinct.
                             return info.param == Session::AUTO_ACKNOWLEDGE ? "Auto" : "DupsOk";
                         });

using CmsDeliveryTest = BrokerTest;

namespace {

// Lets a test hold a delivery thread inside a listener call: entered tells the test that the call
// has begun, and the call then stays until release opens. The wait is limited to 20 seconds so
// that a failed test does not hang for ever.
class BlockingListener : public MessageListener
{
  public:
    void onMessage(const Message*) override
    {
        entered.open();
        release.wait(std::chrono::seconds(20));
        ++done;
    }
    Latch entered;
    Latch release;
    std::atomic<int> done{0};
};

// Checks that the messages of each sending thread come in the order they were sent.
class OrderListener : public MessageListener
{
  public:
    void onMessage(const Message* m) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A thread number seen for the first time gets a new entry of 0, which is why senders must
        // start their indexes at 0.
        int& next = m_next[m->getIntProperty("THREAD")];
        int index = m->getIntProperty("INDEX");
        if (index != next) {
            m_ordered = false;
        }
        // Goes on from the index received, not from the one expected. For 0, 1, 3, 4 the 3 clears
        // m_ordered, and 4 is then expected again; the flag stays false from then on.
        next = index + 1;
        ++m_count;
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }
    bool inOrder()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ordered;
    }

  private:
    std::mutex m_mutex;
    std::map<int, int> m_next;  // per thread, the index expected next
    std::size_t m_count = 0;
    bool m_ordered = true;
};

class OverlapListener : public MessageListener
{
  public:
    void onMessage(const Message*) override
    {
        // fetch_add returns the value before the addition, so anything but 0 means another call is
        // still inside. The yield below gives a second thread a chance to enter and be noticed.
        if (inCall.fetch_add(1) != 0) {
            overlapped = true;
        }
        std::this_thread::yield();
        inCall.fetch_sub(1);
        // Counted after leaving the call, so once a test sees the full count, every counted call
        // has made its overlap check.
        ++count;
    }
    std::atomic<int> inCall{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> count{0};
};

}  // namespace

TEST_F(CmsDeliveryTest, SessionsDeliverInParallelWhileOneListenerIsSlow)
{
    auto connection = connect();
    auto slowSession = connection->createSession(Session::DUPS_OK_ACKNOWLEDGE);
    auto fastSession = connection->createSession(Session::DUPS_OK_ACKNOWLEDGE);
    auto slowTopic = slowSession->createTopic(uniqueName("cms.slow"));
    auto fastTopic = fastSession->createTopic(uniqueName("cms.fast"));
    auto slowConsumer = slowSession->createConsumer(slowTopic.get());
    auto fastConsumer = fastSession->createConsumer(fastTopic.get());
    BlockingListener slow;
    CollectingListener fast;
    slowConsumer->setMessageListener(&slow);
    fastConsumer->setMessageListener(&fast);
    connection->start();

    auto sendSession = connection->createSession();
    auto producer = sendSession->createProducer();
    auto m = textMessage(*sendSession, "x");
    producer->send(slowTopic.get(), m.get(), DeliveryMode::NON_PERSISTENT, 4, 0);
    // The fast messages are sent only once the slow listener is known to be blocked; otherwise
    // they could all arrive before it and prove nothing.
    ASSERT_TRUE(slow.entered.wait());
    for (int i = 0; i < 10; ++i) {
        producer->send(fastTopic.get(), m.get(), DeliveryMode::NON_PERSISTENT, 4, 0);
    }
    EXPECT_TRUE(fast.waitCount(10));
    EXPECT_EQ(slow.done.load(), 0);  // still inside its first call
    slow.release.open();
    EXPECT_TRUE(waitFor([&] { return slow.done.load() == 1; }));
    auto threads = fast.threads();
    // All ten calls must come from one thread, and that thread must not be the one running the
    // test.
    EXPECT_EQ(std::set<std::thread::id>(threads.begin(), threads.end()).size(), 1u);
    EXPECT_NE(threads.front(), std::this_thread::get_id());
}

// Two consumers of one session share a listener that notices overlapping calls. Sends alternate
// between their topics, odd numbers to a and even ones to b, 100 each, so that both have work at
// about the same time.
TEST_F(CmsDeliveryTest, OneSessionCallsItsListenersOneAtATime)
{
    auto connection = connect();
    auto session = connection->createSession(Session::AUTO_ACKNOWLEDGE);
    auto a = session->createTopic(uniqueName("cms.serial.a"));
    auto b = session->createTopic(uniqueName("cms.serial.b"));
    OverlapListener listener;
    auto ca = session->createConsumer(a.get());
    auto cb = session->createConsumer(b.get());
    ca->setMessageListener(&listener);
    cb->setMessageListener(&listener);
    connection->start();
    auto sendSession = connection->createSession();
    auto producer = sendSession->createProducer();
    producer->setDeliveryMode(DeliveryMode::NON_PERSISTENT);
    auto m = textMessage(*sendSession, "x");
    for (int i = 0; i < 200; ++i) {
        producer->send(i % 2 ? a.get() : b.get(), m.get(), DeliveryMode::NON_PERSISTENT, 4, 0);
    }
    EXPECT_TRUE(waitFor([&] { return listener.count.load() == 200; }));
    EXPECT_FALSE(listener.overlapped.load());
}

TEST_F(CmsDeliveryTest, ReceiveWaitsForMessagesAndHonoursStop)
{
    auto connection = connect();
    auto session = connection->createSession();
    auto queue = session->createQueue(uniqueName("cms.receive"));
    auto consumer = session->createConsumer(queue.get());
    auto producer = session->createProducer(queue.get());

    // A stopped connection holds messages back.
    auto m = textMessage(*session, "one");
    producer->send(m.get());
    // The message is already sent, but the connection is not started yet, so receive() must run
    // out its 200 ms and return null. The same message is then received after start().
    EXPECT_EQ(consumer->receive(200), nullptr);
    connection->start();
    auto got = consumer->receive(5000);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(bodyText(*got), "one");
    EXPECT_EQ(consumer->receive(0), nullptr);  // nothing waiting; does not block

    // Messages that arrived before a listener was set go to it first, in order.
    m = textMessage(*session, "two");
    producer->send(m.get());
    m = textMessage(*session, "three");
    producer->send(m.get());
    CollectingListener listener;
    consumer->setMessageListener(&listener);
    ASSERT_TRUE(listener.waitCount(2));
    EXPECT_EQ(bodyText(*listener.take(0)), "two");
    EXPECT_EQ(bodyText(*listener.take(1)), "three");
    // While a listener is set, receive() is refused with an exception, so the two ways of
    // consuming do not compete for messages.
    EXPECT_THROW(consumer->receive(10), CMSException);

    consumer->close();
    consumer->close();  // idempotent
    // Even clearing the listener is an error on a closed consumer, unlike a second close.
    EXPECT_THROW(consumer->setMessageListener(nullptr), CMSException);
}

// Threads sending on one connection at once, each with pauses (so that their frames go out
// now directly, now behind others): every message arrives, each thread's in its order.
TEST_F(CmsDeliveryTest, ConcurrentSendersKeepTheirOwnOrder)
{
    const int kThreads = 4;
    const int kEach = 1500;
    // Built without a session because consumer and senders use sessions of different connections.
    auto queue = std::make_unique<Queue>(uniqueName("cms.order"));
    auto consumerConnection = connect();
    auto consumerSession = consumerConnection->createSession();
    auto consumer = consumerSession->createConsumer(queue.get());
    OrderListener listener;
    consumer->setMessageListener(&listener);
    consumerConnection->start();

    auto sender = connect("connection.useAsyncSend=true");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value since the loop goes on changing it; the objects captured by
        // reference live until the threads are joined.
        threads.emplace_back([&, t] {
            // Each thread has its own session and producer, so the connection is the only client
            // object the senders share.
            auto session = sender->createSession();
            auto producer = session->createProducer(queue.get());
            for (int i = 0; i < kEach; ++i) {
                auto m = session->createBytesMessage();
                m->setIntProperty("THREAD", t);
                m->setIntProperty("INDEX", i);
                // True for i = 299, 599, 899, 1199 and 1499, so each thread pauses five times, the
                // last time after its final message.
                if (i % 300 == 299) {
                    // A send that waits for the broker, then a pause.
                    CountingCallback done;
                    producer->send(m.get(), DeliveryMode::NON_PERSISTENT, 4, 0, &done);
                    waitFor([&] { return done.successes.load() == 1; });
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                } else {
                    producer->send(m.get(), DeliveryMode::NON_PERSISTENT, 4, 0);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(
        waitFor([&] { return listener.count() >= kThreads * kEach; }, std::chrono::seconds(30)))
        << listener.count();
    // Exactly 4 * 1500 = 6000. Order is checked per thread only; how the threads' messages
    // interleave is left open.
    EXPECT_EQ(listener.count(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_TRUE(listener.inOrder());
}

// Five messages are taken by one consumer and the rest by a second after the first is closed. The
// indexes are kept in the order received, across both consumers.
TEST_F(CmsDeliveryTest, UndeliveredMessagesGoBackToTheQueue)
{
    const int kCount = 20;
    auto connection = connect();
    auto session = connection->createSession(Session::AUTO_ACKNOWLEDGE);
    auto queue = session->createQueue(uniqueName("cms.giveback"));
    auto producer = session->createProducer(queue.get());
    for (int i = 0; i < kCount; ++i) {
        auto m = textMessage(*session, std::to_string(i));
        m->setIntProperty("INDEX", i);
        producer->send(m.get());
    }
    connection->start();
    std::vector<int> seen;
    auto first = session->createConsumer(queue.get());
    for (int i = 0; i < 5; ++i) {
        auto m = first->receive(5000);
        ASSERT_NE(m, nullptr);
        seen.push_back(m->getIntProperty("INDEX"));
    }
    // The broker had dispatched all twenty to the first consumer; closing returns the rest.
    first->close();
    auto second = session->createConsumer(queue.get());
    while (auto m = second->receive(1000)) {
        seen.push_back(m->getIntProperty("INDEX"));
    }
    std::vector<int> expected(kCount);
    for (int i = 0; i < kCount; ++i) {
        expected[i] = i;
    }
    // Compares whole sequences: 0 to 4 from the first consumer, then 5 to 19 from the second. A
    // lost message, a repeated one or a returned one out of its place would each make the vectors
    // differ.
    EXPECT_EQ(seen, expected);
}
