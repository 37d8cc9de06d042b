// Losing the broker: a broker that shuts down (a private one, started for the test) and a
// connection that drops. The exception listener hears once; pending and later work fails
// instead of hanging; closing leaves no thread behind.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>

#include "CmsBrokerFixture.h"

using namespace cms;
using namespace cms::test;

namespace {

using CmsFailureTest = BrokerTest;

// Calls a function for every message.
class HandlerListener : public MessageListener
{
  public:
    explicit HandlerListener(std::function<void(const Message&)> handler)
        : m_handler(std::move(handler))
    {
    }
    void onMessage(const Message* message) override { m_handler(*message); }

  private:
    std::function<void(const Message&)> m_handler;
};

// A broker of this test alone, started and stopped with the project's broker script.
class PrivateBroker
{
  public:
    PrivateBroker()
        : m_dir(std::string(CMS_TEST_SCRATCH_DIR) + "/private-broker-" + std::to_string(::getpid()))
    {
        // Spread the first port tried, so that the plain and sanitized runs of this test do
        // not pick the same one at the same moment.
        m_ok = run("start", std::to_string(62700 + (::getpid() % 400) * 2).c_str()) == 0;
    }
    ~PrivateBroker() { stop(); }
    bool ok() const { return m_ok; }
    std::string url() const
    {
        FILE* f = std::fopen((m_dir + "/url").c_str(), "r");
        char buf[256] = {};
        if (f) {
            if (!std::fgets(buf, sizeof buf, f)) {
                buf[0] = 0;
            }
            std::fclose(f);
        }
        std::string s(buf);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) {
            s.pop_back();
        }
        return s;
    }
    void stop()
    {
        if (m_ok) {
            run("stop", "");
            m_ok = false;
        }
    }

  private:
    int run(const char* command, const char* port)
    {
        std::string cmd = std::string(CMS_TEST_SOURCE_DIR) + "/scripts/broker " + command + " " +
                          m_dir + " " + port + " > /dev/null";
        return std::system(cmd.c_str());
    }
    std::string m_dir;
    bool m_ok = false;
};

}  // namespace

TEST_F(CmsFailureTest, BrokerShutdownRaisesTheExceptionListenerOnce)
{
    int before = threadCount();
    PrivateBroker broker;
    ASSERT_TRUE(broker.ok());
    {
        auto connection = ConnectionFactory(broker.url()).createConnection();
        RecordingExceptionListener errors;
        connection->setExceptionListener(&errors);
        auto session = connection->createSession();
        auto queue = session->createQueue("cms.shutdown");
        auto consumer = session->createConsumer(queue.get());
        auto producer = session->createProducer(queue.get());
        connection->start();
        std::atomic<bool> receiveFailed{false};
        std::thread receiver([&] {
            try {
                consumer->receive(60000);
            } catch (const CMSException&) {
                receiveFailed = true;
            }
        });
        broker.stop();
        EXPECT_TRUE(waitFor([&] { return errors.count() >= 1; }));
        EXPECT_TRUE(waitFor([&] { return receiveFailed.load(); }));
        receiver.join();
        auto m = textMessage(*session, "x");
        auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(producer->send(m.get()), CMSException);
        EXPECT_THROW(connection->createSession(), CMSException);
        EXPECT_THROW(session->createConsumer(queue.get()), CMSException);
        EXPECT_THROW(connection->start(), CMSException);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        connection->close();
        auto messages = errors.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("lost"), std::string::npos) << messages[0];
    }
    EXPECT_TRUE(waitFor([&] { return threadCount() == before; }));
}

TEST_F(CmsFailureTest, SocketLossFailsPendingSendsAndEverythingAfter)
{
    TcpProxy proxy(brokerHost(), brokerPort());
    auto connection =
        ConnectionFactory("tcp://127.0.0.1:" + std::to_string(proxy.port())).createConnection();
    RecordingExceptionListener errors;
    connection->setExceptionListener(&errors);
    auto session = connection->createSession();
    auto topic = session->createTopic(uniqueName("cms.loss"));
    auto producer = session->createProducer(topic.get());
    auto m = textMessage(*session, "x");
    CountingCallback answered;
    producer->send(m.get(), &answered);
    ASSERT_TRUE(waitFor([&] { return answered.successes.load() == 1; }));

    // Answers no longer arrive; then the connection drops with these sends pending.
    proxy.silenceToClient();
    CountingCallback pending;
    for (int i = 0; i < 10; ++i) {
        producer->send(m.get(), &pending);
    }
    std::atomic<bool> syncFailed{false};
    std::thread syncSender([&] {
        try {
            producer->send(m.get());
        } catch (const CMSException&) {
            syncFailed = true;
        }
    });
    proxy.cut();
    EXPECT_TRUE(waitFor([&] { return pending.failures.load() == 10; }));
    EXPECT_EQ(pending.successes.load(), 0);
    syncSender.join();
    EXPECT_TRUE(syncFailed.load());
    EXPECT_TRUE(waitFor([&] { return errors.count() == 1; }));
    EXPECT_THROW(producer->send(m.get(), &pending), CMSException);
    EXPECT_EQ(pending.failures.load(), 10);  // a send that throws never calls back
    connection->close();
    EXPECT_EQ(errors.count(), 1u);
}

// DUPS_OK batches its acknowledgements but does not keep them back for long: messages taken by
// a listener or by receive() are acknowledged soon, without more messages or a close, so a
// connection lost afterwards gives none of them back to the queue.
TEST_F(CmsFailureTest, DupsOkAcknowledgesSoonWithoutMoreMessagesOrClose)
{
    const int kCount = 10;  // well below half the prefetch
    for (bool byListener : {true, false}) {
        SCOPED_TRACE(byListener ? "listener" : "receive");
        auto queue = std::make_unique<Queue>(uniqueName("cms.dupsok"));
        TcpProxy proxy(brokerHost(), brokerPort());
        auto connection =
            ConnectionFactory("tcp://127.0.0.1:" + std::to_string(proxy.port())).createConnection();
        auto session = connection->createSession(Session::DUPS_OK_ACKNOWLEDGE);
        auto consumer = session->createConsumer(queue.get());
        CollectingListener listener;
        if (byListener) {
            consumer->setMessageListener(&listener);
        }
        connection->start();

        auto sender = connect();
        auto senderSession = sender->createSession();
        auto producer = senderSession->createProducer(queue.get());
        auto m = textMessage(*senderSession, "x");
        for (int i = 0; i < kCount; ++i) {
            producer->send(m.get(), DeliveryMode::NON_PERSISTENT, 4, 0);
        }
        if (byListener) {
            ASSERT_TRUE(listener.waitCount(kCount));
        } else {
            for (int i = 0; i < kCount; ++i) {
                ASSERT_NE(consumer->receive(5000), nullptr) << i;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        proxy.cut();  // the connection is lost; nothing more is sent on it

        auto again = senderSession->createConsumer(queue.get());
        sender->start();
        EXPECT_EQ(again->receive(1000), nullptr);
        connection->close();
    }
}

// A queue message that keeps coming back because every connection handling it is lost is
// given up after the allowed redeliveries: it reaches neither a listener nor receive() again,
// and the broker moves it to the queue's dead-letter queue instead of offering it for ever.
TEST_F(CmsFailureTest, MessageRedeliveredTooOftenGoesToTheDeadLetterQueue)
{
    const int kMostRedeliveries = 2;
    for (bool byListener : {true, false}) {
        SCOPED_TRACE(byListener ? "listener" : "receive");
        const std::string name = uniqueName("cms.poison");
        auto queue = std::make_unique<Queue>(name);
        auto sender = connect();
        auto senderSession = sender->createSession();
        auto producer = senderSession->createProducer(queue.get());
        auto m = textMessage(*senderSession, "poison");
        producer->send(m.get(), DeliveryMode::NON_PERSISTENT, 4, 0);

        // Each time the message is in a listener's hands when its connection drops, so it is
        // never acknowledged and comes back with the broker's count raised.
        for (int round = 0; round <= kMostRedeliveries; ++round) {
            SCOPED_TRACE(round);
            TcpProxy proxy(brokerHost(), brokerPort());
            ConnectionFactory factory("tcp://127.0.0.1:" + std::to_string(proxy.port()));
            factory.setMaximumRedeliveries(kMostRedeliveries);
            auto connection = factory.createConnection();
            auto session = connection->createSession();
            auto consumer = session->createConsumer(queue.get());
            std::atomic<bool> held{false}, release{false};
            HandlerListener listener([&](const Message&) {
                held = true;
                waitFor([&] { return release.load(); });
            });
            consumer->setMessageListener(&listener);
            connection->start();
            ASSERT_TRUE(waitFor([&] { return held.load(); }));
            proxy.cut();
            release = true;
            connection->close();
        }

        // A message sent after it comes through; the poison one does not.
        producer->send(textMessage(*senderSession, "good").get(), DeliveryMode::NON_PERSISTENT, 4,
                       0);
        ConnectionFactory factory(brokerUrl());
        factory.setMaximumRedeliveries(kMostRedeliveries);
        auto connection = factory.createConnection();
        auto session = connection->createSession();
        auto consumer = session->createConsumer(queue.get());
        CollectingListener listener;
        if (byListener) {
            consumer->setMessageListener(&listener);
        }
        connection->start();
        if (byListener) {
            ASSERT_TRUE(listener.waitCount(1));
            EXPECT_EQ(bodyText(*listener.take(0)), "good");
        } else {
            std::unique_ptr<Message> next = consumer->receive(10000);
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(bodyText(*next), "good");
        }
        auto deadLetters = std::make_unique<Queue>("DLQ." + name);
        auto dlq = senderSession->createConsumer(deadLetters.get());
        sender->start();
        std::unique_ptr<Message> dead = dlq->receive(10000);
        ASSERT_NE(dead, nullptr);
        EXPECT_EQ(bodyText(*dead), "poison");
        EXPECT_EQ(listener.count(), byListener ? 1u : 0u);
        connection->close();
        sender->close();
    }
}

// A consumer that takes one message at a time holds no others while its listener is busy:
// with competing consumers, the next messages go to one that is free.
TEST_F(CmsFailureTest, APrefetchOfOneLeavesTheNextMessagesToAFreeConsumer)
{
    auto queue = std::make_unique<Queue>(uniqueName("cms.prefetch"));
    auto connection = connect();
    auto slowSession = connection->createSession();
    auto freeSession = connection->createSession();
    std::atomic<bool> held{false}, release{false};
    HandlerListener slow([&](const Message&) {
        held = true;
        waitFor([&] { return release.load(); });
    });
    auto slowConsumer = slowSession->createConsumer(queue.get(), 1);
    slowConsumer->setMessageListener(&slow);
    connection->start();

    auto producer = slowSession->createProducer(queue.get());
    producer->send(textMessage(*slowSession, "first").get());
    ASSERT_TRUE(waitFor([&] { return held.load(); }));
    CollectingListener free;
    auto freeConsumer = freeSession->createConsumer(queue.get(), 1);
    freeConsumer->setMessageListener(&free);
    for (int i = 0; i < 3; ++i) {
        producer->send(textMessage(*slowSession, "next").get());
    }
    EXPECT_TRUE(free.waitCount(3));
    release = true;
    connection->close();
}
