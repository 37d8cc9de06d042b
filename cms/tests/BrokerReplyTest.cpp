// What request/reply and presence need, against the real broker: temporary topics, expiry,
// send completion callbacks, consumer advisories and closing consumers from their listeners.
#include <atomic>
#include <set>

#include "CmsBrokerFixture.h"

using namespace cms;
using namespace cms::test;

namespace {

using CmsReplyTest = BrokerTest;

// Milliseconds since the epoch on the wall clock, the scale on which message timestamps and
// expirations are given, so the expiry test can compare them directly. A steady clock would not
// share that starting point.
long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Answers each request on its reply-to, like a service.
class Echo : public MessageListener
{
  public:
    // The producer has no destination of its own, so each reply can go to whatever address its
    // request names. The session is only borrowed and has to outlive this object.
    explicit Echo(Session& session) : m_session(session), m_producer(session.createProducer()) {}
    // Replies from inside the delivery callback, on the same session that delivered the request,
    // so one service needs no second session.
    void onMessage(const Message* request) override
    {
        auto reply = textMessage(m_session, "re: " + bodyText(*request));
        reply->setIntProperty("CODE", 0);
        m_producer->send(request->getCMSReplyTo(), reply.get());  // the producer's defaults
    }

  private:
    Session& m_session;
    std::unique_ptr<MessageProducer> m_producer;
};

// Records completions and the threads they ran on.
class RecordingCallback : public AsyncCallback
{
  public:
    // An empty string stands for success, so successes and failures share one list in the order
    // they completed.
    void onSuccess() override { record(std::string()); }
    void onException(const CMSException& ex) override { record(ex.getMessage()); }
    // Returns a copy taken under the lock, so a test can walk it while completions still arrive.
    std::vector<std::string> outcomes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_outcomes;
    }
    std::set<std::thread::id> threads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }
    std::size_t count() { return outcomes().size(); }

  private:
    // Outcome and thread id are stored under one lock. Once count() has reached n, threads()
    // therefore already holds the threads of those n completions.
    void record(const std::string& outcome)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_outcomes.push_back(outcome);
        m_threads.insert(std::this_thread::get_id());
    }
    std::mutex m_mutex;
    std::vector<std::string> m_outcomes;
    std::set<std::thread::id> m_threads;
};

}  // namespace

// Runs a full round trip between two connections: the request goes to a queue, the answer comes
// back on a temporary topic, and the topic must refuse messages after it has been destroyed.
TEST_F(CmsReplyTest, TemporaryTopicCarriesRepliesUntilDestroyed)
{
    auto serviceConnection = connect();
    auto serviceSession = serviceConnection->createSession(Session::DUPS_OK_ACKNOWLEDGE);
    auto queue = serviceSession->createQueue(uniqueName("cms.service"));
    auto service = serviceSession->createConsumer(queue.get());
    Echo echo(*serviceSession);
    service->setMessageListener(&echo);
    serviceConnection->start();

    auto connection = connect();
    auto session = connection->createSession(Session::DUPS_OK_ACKNOWLEDGE);
    auto replyTopic = session->createTemporaryTopic();
    // The topic's name starts with the connection's id, which nobody else can guess.
    EXPECT_EQ(replyTopic->getTopicName().rfind(connection->getClientID() + ":", 0), 0u);
    EXPECT_NE(connectionIdRandomPart(connection->getClientID()), "") << connection->getClientID();
    EXPECT_NE(connection->getClientID(), serviceConnection->getClientID());
    auto replies = session->createConsumer(replyTopic.get());
    auto producer = session->createProducer(queue.get());
    connection->start();
    auto request = textMessage(*session, "ping");
    request->setCMSReplyTo(replyTopic.get());
    // Priority 4 with a time to live of 7000 ms, which outlasts the 5000 ms the test waits for the
    // answer.
    producer->send(request.get(), DeliveryMode::NON_PERSISTENT, 4, 7000);
    auto reply = replies->receive(5000);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(bodyText(*reply), "re: ping");
    EXPECT_EQ(reply->getIntProperty("CODE"), 0);

    // The consumer goes first because a temporary destination cannot be deleted while it still has
    // a subscriber.
    replies->close();
    replyTopic->destroy();
    // The earlier producer is bound to the service queue, so a send to the topic needs one without
    // a fixed destination.
    auto anyProducer = session->createProducer();
    // No callback is passed here, so the broker's refusal has to reach the caller as an exception
    // whose text can be searched.
    std::string error = errorOf([&] {
        anyProducer->send(replyTopic.get(), request.get(), DeliveryMode::NON_PERSISTENT, 4, 0);
    });
    EXPECT_NE(error.find("DestinationDoesNotExistException"), std::string::npos) << error;
}

TEST_F(CmsReplyTest, TheBrokerDropsTemporaryTopicsWithTheirConnection)
{
    auto sender = connect();
    auto senderSession = sender->createSession();
    auto producer = senderSession->createProducer();
    auto m = textMessage(*senderSession, "x");

    auto owner = connect();
    auto ownerSession = owner->createSession();
    auto topic = ownerSession->createTemporaryTopic();
    // Built from the name alone, this handle lets the other connection address the topic without
    // owning it.
    TemporaryTopic named(topic->getTopicName());
    // A send that works while the owner is open shows that the failure after owner->close() comes
    // from the close and not from the handle.
    EXPECT_NO_THROW(producer->send(&named, m.get(), DeliveryMode::NON_PERSISTENT, 4, 0));
    owner->close();
    EXPECT_THROW(producer->send(&named, m.get(), DeliveryMode::NON_PERSISTENT, 4, 0), CMSException);
    EXPECT_THROW(topic->destroy(), CMSException);  // its connection is gone
}

TEST_F(CmsReplyTest, AnExpiredMessageIsNeverDelivered)
{
    auto connection = connect();
    auto session = connection->createSession();
    auto queue = session->createQueue(uniqueName("cms.expiry"));
    auto producer = session->createProducer(queue.get());

    // Nobody consumes until the time to live has passed.
    auto stale = textMessage(*session, "stale");
    // The send stamps the message object itself, which is why the timestamp and expiration can be
    // read from it afterwards. With 200 ms to live, a timestamp of 1000 gives an expiration of at
    // least 1200.
    producer->send(stale.get(), DeliveryMode::NON_PERSISTENT, 4, 200);
    EXPECT_GE(stale->getCMSExpiration(), stale->getCMSTimestamp() + 200);
    long long expiry = stale->getCMSExpiration();
    // The extra 50 ms keeps the check away from the exact moment of expiry.
    ASSERT_TRUE(waitFor([&] { return nowMs() > expiry + 50; }));
    auto fresh = textMessage(*session, "fresh");
    // A time to live of 0 means no expiry. This message is queued behind the stale one, so
    // receiving it first proves that the stale one was skipped and not merely late.
    producer->send(fresh.get(), DeliveryMode::NON_PERSISTENT, 4, 0);
    auto consumer = session->createConsumer(queue.get());
    connection->start();
    auto got = consumer->receive(5000);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(bodyText(*got), "fresh");
    EXPECT_EQ(consumer->receive(200), nullptr);

    // A message that expires while it waits in a stopped client is dropped there too, and
    // acknowledged: it does not come back to the queue.
    connection->stop();
    stale = textMessage(*session, "stale in client");
    // The consumer is still subscribed while its connection is stopped, so the broker can hand it
    // this message although receive() cannot return it yet.
    producer->send(stale.get(), DeliveryMode::NON_PERSISTENT, 4, 300);
    expiry = stale->getCMSExpiration();
    ASSERT_TRUE(waitFor([&] { return nowMs() > expiry + 50; }));
    connection->start();
    EXPECT_EQ(consumer->receive(300), nullptr);
    consumer->close();
    // A second consumer looks at the queue afresh, in case the first one only hid the message.
    auto again = session->createConsumer(queue.get());
    EXPECT_EQ(again->receive(300), nullptr);
}

TEST_F(CmsReplyTest, SendCompletionsComeOnTheirOwnThread)
{
    // Asynchronous sending is switched on for this connection through the option string.
    auto connection = connect("connection.useAsyncSend=true");
    auto session = connection->createSession(Session::DUPS_OK_ACKNOWLEDGE);
    auto topic = session->createTopic(uniqueName("cms.async"));
    auto consumer = session->createConsumer(topic.get());
    CollectingListener listener;
    consumer->setMessageListener(&listener);
    connection->start();
    auto producer = session->createProducer(topic.get());
    RecordingCallback callback;
    const int kCount = 50;
    for (int i = 0; i < kCount; ++i) {
        auto m = textMessage(*session, std::to_string(i));
        producer->send(m.get(), DeliveryMode::NON_PERSISTENT, 4, 7000, &callback);
    }
    // Waiting for all 50 completions also keeps the callback, a local object, from going out of
    // scope with sends still pending.
    ASSERT_TRUE(waitFor([&] { return callback.count() == kCount; }));
    ASSERT_TRUE(listener.waitCount(kCount));
    for (const std::string& outcome : callback.outcomes()) {
        EXPECT_EQ(outcome, "");
    }
    auto completionThreads = callback.threads();
    // All 50 completions must share one thread, and it must be neither the sending thread nor the
    // one that runs the message listener.
    ASSERT_EQ(completionThreads.size(), 1u);
    EXPECT_NE(*completionThreads.begin(), std::this_thread::get_id());
    EXPECT_NE(*completionThreads.begin(), listener.threads().front());

    // A refused send reports to its callback, not to the caller.
    auto gone = session->createTemporaryTopic();
    // Destroying the topic at once leaves a well-formed destination that the broker no longer
    // knows.
    gone->destroy();
    RecordingCallback refused;
    auto anyProducer = session->createProducer();
    auto m = textMessage(*session, "lost");
    // Same refusal as for a plain send to a destroyed topic, but with a callback the call itself
    // must return normally.
    EXPECT_NO_THROW(
        anyProducer->send(gone.get(), m.get(), DeliveryMode::NON_PERSISTENT, 4, 0, &refused));
    ASSERT_TRUE(waitFor([&] { return refused.count() == 1; }));
    EXPECT_NE(refused.outcomes()[0].find("DestinationDoesNotExistException"), std::string::npos)
        << refused.outcomes()[0];
    EXPECT_NE(*refused.threads().begin(), std::this_thread::get_id());
}

namespace {

// Keeps the consumer counts of advisory messages.
class AdvisoryListener : public MessageListener
{
  public:
    // Appends one entry to each of the three lists under a single lock, so the same index always
    // refers to the same message.
    void onMessage(const Message* m) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_types.push_back(m->getCMSType());
        // -1 marks a message without the property and cannot be confused with a real count of 0.
        m_counts.push_back(m->propertyExists("consumerCount") ? m->getIntProperty("consumerCount")
                                                              : -1);
        // Plain means that the message is neither a bytes nor a map message, so all its
        // information is in headers and properties.
        m_plain.push_back(dynamic_cast<const BytesMessage*>(m) == nullptr &&
                          dynamic_cast<const MapMessage*>(m) == nullptr);
    }
    std::vector<int> counts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counts;
    }
    std::vector<std::string> types()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_types;
    }
    // True for an empty list as well, so it says something only after waitCounts() has seen
    // messages.
    bool allPlain()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (bool p : m_plain) {
            if (!p) {
                return false;
            }
        }
        return true;
    }
    // Accepts more than n so that a surplus advisory does not cause a timeout; the exact lists are
    // compared afterwards.
    bool waitCounts(std::size_t n)
    {
        return waitFor([&] { return counts().size() >= n; });
    }

  private:
    std::mutex m_mutex;
    std::vector<int> m_counts;
    std::vector<std::string> m_types;
    std::vector<bool> m_plain;
};

}  // namespace

TEST_F(CmsReplyTest, ConsumerAdvisoriesCountConsumersAndReplayThePresentOnes)
{
    std::string name = uniqueName("cms.presence");
    auto watcherConnection = connect();
    auto watcherSession = watcherConnection->createSession(Session::DUPS_OK_ACKNOWLEDGE);
    // The broker publishes the coming and going of a queue's consumers on a topic named by this
    // prefix plus the queue name.
    auto advisories = watcherSession->createTopic("ActiveMQ.Advisory.Consumer.Queue." + name);
    auto watcher = watcherSession->createConsumer(advisories.get());
    AdvisoryListener presence;
    watcher->setMessageListener(&presence);
    // The watcher runs before the first service consumer exists, so it sees every change from the
    // start.
    watcherConnection->start();

    auto serviceConnection = connect();
    auto serviceSession = serviceConnection->createSession();
    auto queue = serviceSession->createQueue(name);
    auto first = serviceSession->createConsumer(queue.get());
    // Each change is awaited before the next one is made, which fixes the order of the advisories:
    // open gives 1, close gives 0, and two more opens give 1 and 2.
    ASSERT_TRUE(presence.waitCounts(1));
    first->close();
    ASSERT_TRUE(presence.waitCounts(2));
    auto second = serviceSession->createConsumer(queue.get());
    ASSERT_TRUE(presence.waitCounts(3));
    auto third = serviceSession->createConsumer(queue.get());
    ASSERT_TRUE(presence.waitCounts(4));
    EXPECT_EQ(presence.counts(), (std::vector<int>{1, 0, 1, 2}));
    EXPECT_EQ(presence.types(), std::vector<std::string>(4, "Advisory"));
    EXPECT_TRUE(presence.allPlain());

    // A new subscriber hears at once of the two consumers present.
    auto lateWatcher = watcherSession->createConsumer(advisories.get());
    AdvisoryListener replay;
    // The connection is already running, so replayed advisories may arrive before this call. The
    // wait below succeeds only if they are kept for the listener.
    lateWatcher->setMessageListener(&replay);
    ASSERT_TRUE(replay.waitCounts(2));
    // Both replayed advisories carry the present total, so the list is 2, 2 and not 1, 2.
    EXPECT_EQ(replay.counts(), (std::vector<int>{2, 2}));
    EXPECT_EQ(presence.counts().size(), 4u);  // the replay goes to the new subscriber only
    // The listeners go before the consumers they serve; closing the connection first ends the
    // delivery of the advisories that closing the consumers brings.
    watcherConnection->close();
}

namespace {

// Closes the consumer (or more) from inside its own listener, as a sender closes the reply
// consumer of an answered request.
class SelfClosingListener : public MessageListener
{
  public:
    enum class What
    {
        Consumer,
        Session,
        Connection
    };
    SelfClosingListener(What what) : m_what(what) {}
    void onMessage(const Message*) override
    {
        // Counted before closing, so a further delivery would show even if its own close never
        // returned.
        ++calls;
        switch (m_what) {
            case What::Consumer:
                consumer->close();
                break;
            case What::Session:
                session->close();
                break;
            case What::Connection:
                connection->close();
                break;
        }
        // Reached only when close() has come back. A close that waited for the running listener
        // call would be waiting for itself, and this flag would stay false.
        returned = true;
    }
    What m_what;
    // Borrowed pointers, set by the test before delivery starts; only the one chosen by m_what is
    // used.
    MessageConsumer* consumer = nullptr;
    Session* session = nullptr;
    Connection* connection = nullptr;
    // Written on the delivery thread and read by the test thread, hence atomic.
    std::atomic<int> calls{0};
    std::atomic<bool> returned{false};
};

}  // namespace

TEST_F(CmsReplyTest, ClosingFromInsideTheListenerDoesNotDeadlock)
{
    for (auto what : {SelfClosingListener::What::Consumer, SelfClosingListener::What::Session,
                      SelfClosingListener::What::Connection}) {
        SCOPED_TRACE(static_cast<int>(what));
        // Taken before the connection exists, as the level to which the thread count must return
        // once everything is closed.
        int before = threadCount();
        {
            auto connection = connect();
            auto session = connection->createSession(Session::DUPS_OK_ACKNOWLEDGE);
            auto queue = session->createQueue(uniqueName("cms.selfclose"));
            auto consumer = session->createConsumer(queue.get());
            SelfClosingListener listener(what);
            listener.consumer = consumer.get();
            listener.session = session.get();
            listener.connection = connection.get();
            consumer->setMessageListener(&listener);
            auto producer = session->createProducer(queue.get());
            // All five messages are queued before the connection starts, so four are still waiting
            // when the first call closes its target. A count that stays at 1 shows that the close
            // stopped them.
            for (int i = 0; i < 5; ++i) {
                auto m = textMessage(*session, "x");
                producer->send(m.get());
            }
            connection->start();
            ASSERT_TRUE(waitFor([&] { return listener.returned.load(); }));
            EXPECT_EQ(listener.calls.load(), 1);  // nothing after the close
            // Whichever object the listener has closed, closing all three again must do no harm
            // and bring no further call.
            consumer->close();
            session->close();
            connection->close();
            EXPECT_EQ(listener.calls.load(), 1);
        }
        // Polled, because threads may take a moment to end after the objects are gone.
        EXPECT_TRUE(waitFor([&] { return threadCount() == before; }));
    }
    // The messages the closed consumers had not taken are still on the queues: nothing is
    // lost by closing early (checked for the consumer case on a fresh queue).
    auto connection = connect();
    auto session = connection->createSession(Session::DUPS_OK_ACKNOWLEDGE);
    auto queue = session->createQueue(uniqueName("cms.selfclose.rest"));
    auto producer = session->createProducer(queue.get());
    for (int i = 0; i < 5; ++i) {
        auto m = textMessage(*session, std::to_string(i));
        producer->send(m.get());
    }
    auto consumer = session->createConsumer(queue.get());
    SelfClosingListener listener(SelfClosingListener::What::Consumer);
    listener.consumer = consumer.get();
    consumer->setMessageListener(&listener);
    connection->start();
    ASSERT_TRUE(waitFor([&] { return listener.returned.load(); }));
    auto rest = session->createConsumer(queue.get());
    int remaining = 0;
    // Ends when a full second passes without a message. Five were sent and one was handled,
    // leaving 4; a result of 5 would mean that the handled message was returned to the queue when
    // its consumer closed.
    while (rest->receive(1000)) {
        ++remaining;
    }
    EXPECT_EQ(remaining, 4);
}

namespace {

// Holds a listener call open until the test releases it: entered tells the test that the call is
// running, and gate lets it end.
class GatedListener : public MessageListener
{
  public:
    void onMessage(const Message*) override
    {
        entered.open();
        // The 20 second limit keeps a failed test from blocking the delivery thread for good.
        gate.wait(std::chrono::seconds(20));
        finishedAt = std::chrono::steady_clock::now();
        finished = true;
    }
    Latch entered;
    Latch gate;
    std::atomic<bool> finished{false};
    std::chrono::steady_clock::time_point finishedAt;
};

}  // namespace

TEST_F(CmsReplyTest, CloseFromAnotherThreadWaitsForTheListenerCall)
{
    auto connection = connect();
    auto session = connection->createSession();
    auto topic = session->createTopic(uniqueName("cms.closewait"));
    auto consumer = session->createConsumer(topic.get());
    GatedListener listener;
    consumer->setMessageListener(&listener);
    connection->start();
    auto producer = session->createProducer(topic.get());
    auto m = textMessage(*session, "x");
    producer->send(m.get());
    // The close must not start until the listener call is in progress, or there would be nothing
    // for it to wait for.
    ASSERT_TRUE(listener.entered.wait());

    std::atomic<bool> closed{false};
    // A plain bool is enough: the closer thread writes it before join() and the test reads it
    // after.
    bool finishedWhenClosed = false;
    std::thread closer([&] {
        consumer->close();
        // Read straight after close() returns, so it records whether the listener call had ended
        // by then.
        finishedWhenClosed = listener.finished.load();
        closed = true;
    });
    // Give close() the chance to return early if it did not wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The gate is still shut, so a close that waits properly cannot have returned yet.
    EXPECT_FALSE(closed.load());
    // Opened before the join; the other way round, join() would block until the gate's own time
    // limit ran out.
    listener.gate.open();
    closer.join();
    EXPECT_TRUE(finishedWhenClosed);
}

// The completion callback closes the very connection that is calling it, which must neither
// deadlock nor leave threads behind.
TEST_F(CmsReplyTest, CallbacksMayCloseTheConnection)
{
    int before = threadCount();
    {
        auto connection = connect();
        auto session = connection->createSession();
        auto topic = session->createTopic(uniqueName("cms.cbclose"));
        auto producer = session->createProducer(topic.get());
        struct Closer : AsyncCallback
        {
            Connection* connection = nullptr;
            std::atomic<bool> done{false};
            void onSuccess() override
            {
                connection->close();
                // Set after close() has returned, so a close that hangs shows up as a timeout in
                // the test.
                done = true;
            }
            // A failed send also ends the wait; the connection then stays open, and the expected
            // exception from the second send tells the two cases apart.
            void onException(const CMSException&) override { done = true; }
        } closer;
        // The enclosing block still owns the connection, so the callback closes it without freeing
        // it.
        closer.connection = connection.get();
        auto m = textMessage(*session, "x");
        producer->send(m.get(), &closer);
        ASSERT_TRUE(waitFor([&] { return closer.done.load(); }));
        EXPECT_THROW(producer->send(m.get()), CMSException);
    }
    EXPECT_TRUE(waitFor([&] { return threadCount() == before; }));
}
