// Faults of the application's own callbacks, against the real broker: a message listener or a
// send callback that throws (a std::exception, std::bad_alloc, or something else) neither ends
// the process nor stops the client's threads, and the exception listener hears of it once per
// connection and kind of callback.
#include <atomic>
#include <new>
#include <stdexcept>

#include "CmsBrokerFixture.h"

using namespace cms;
using namespace cms::test;

namespace {

using CmsFaultTest = BrokerTest;

enum class Throw
{
    RuntimeError,
    BadAlloc,
    NotAnException,
};

void throwAs(Throw kind)
{
    switch (kind) {
        case Throw::RuntimeError:
            throw std::runtime_error("boom");
        case Throw::BadAlloc:
            throw std::bad_alloc();
        case Throw::NotAnException:
            throw 42;
    }
}

// Counts its calls and throws from every one.
class ThrowingListener : public MessageListener
{
  public:
    explicit ThrowingListener(Throw kind) : m_kind(kind) {}
    void onMessage(const Message*) override
    {
        ++calls;
        throwAs(m_kind);
    }
    std::atomic<int> calls{0};

  private:
    Throw m_kind;
};

class ThrowingCallback : public AsyncCallback
{
  public:
    explicit ThrowingCallback(Throw kind) : m_kind(kind) {}
    void onSuccess() override
    {
        ++successes;
        throwAs(m_kind);
    }
    void onException(const CMSException&) override
    {
        ++failures;
        throwAs(m_kind);
    }
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};

  private:
    Throw m_kind;
};

// Records like RecordingExceptionListener, then throws itself.
class ThrowingExceptionListener : public RecordingExceptionListener
{
  public:
    void onException(const CMSException& ex) override
    {
        RecordingExceptionListener::onException(ex);
        throw std::runtime_error("the exception listener fails too");
    }
};

}  // namespace

TEST_F(CmsFaultTest, AThrowingListenerIsReportedOnceAndDeliveryGoesOn)
{
    struct Case
    {
        const char* name;
        Throw kind;
        const char* text;  // in the report
    };
    const Case cases[] = {
        {"std::runtime_error", Throw::RuntimeError, "a message listener threw: boom"},
        {"std::bad_alloc", Throw::BadAlloc, "a message listener threw: std::bad_alloc"},
        {"int", Throw::NotAnException,
         "a message listener threw: an exception that is not a std::exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto connection = connect();
        RecordingExceptionListener errors;
        connection->setExceptionListener(&errors);
        auto session = connection->createSession(Session::AUTO_ACKNOWLEDGE);
        auto queue = session->createQueue(uniqueName("cms.fault.listener"));
        auto consumer = session->createConsumer(queue.get());
        ThrowingListener listener(c.kind);
        consumer->setMessageListener(&listener);
        connection->start();
        auto producer = session->createProducer(queue.get());
        auto m = textMessage(*session, "x");
        for (int i = 0; i < 3; ++i) {
            producer->send(m.get());
        }
        // Every message reaches the listener although each call before it threw.
        ASSERT_TRUE(waitFor([&] { return listener.calls.load() == 3; }));
        ASSERT_TRUE(waitFor([&] { return errors.count() >= 1; }));
        EXPECT_EQ(errors.messages(), std::vector<std::string>{c.text});
        EXPECT_EQ(errors.codes(), std::vector<ErrorCode>{ErrorCode::CallbackFailed});

        // The messages counted as delivered: none comes back to another consumer.
        consumer->close();
        auto again = session->createConsumer(queue.get());
        EXPECT_EQ(again->receive(500), nullptr);
        EXPECT_NO_THROW(connection->createSession());
        connection->close();
        EXPECT_EQ(errors.count(), 1u);
    }
}

TEST_F(CmsFaultTest, AThrowingSendCallbackIsReportedOnceAndTheCallbackThreadGoesOn)
{
    auto connection = connect();
    ThrowingExceptionListener errors;  // which throws as well: dropped, the thread goes on
    connection->setExceptionListener(&errors);
    auto session = connection->createSession();
    auto topic = session->createTopic(uniqueName("cms.fault.callback"));
    auto producer = session->createProducer(topic.get());
    auto m = textMessage(*session, "x");

    ThrowingCallback throwing(Throw::RuntimeError);
    for (int i = 0; i < 3; ++i) {
        producer->send(m.get(), &throwing);
    }
    // A refusal goes to onException, which throws as well.
    TemporaryTopic missing(connection->getClientID() + ":999");
    auto anyProducer = session->createProducer();
    ThrowingCallback refused(Throw::NotAnException);
    anyProducer->send(&missing, m.get(), &refused);
    ASSERT_TRUE(waitFor([&] { return throwing.successes.load() == 3; }));
    ASSERT_TRUE(waitFor([&] { return refused.failures.load() == 1; }));
    ASSERT_TRUE(waitFor([&] { return errors.count() >= 1; }));
    EXPECT_EQ(errors.messages(), std::vector<std::string>{"a send callback threw: boom"});
    EXPECT_EQ(errors.codes(), std::vector<ErrorCode>{ErrorCode::CallbackFailed});

    // Later callbacks still come, and a fault of another kind is reported in its turn.
    CountingCallback counting;
    producer->send(m.get(), &counting);
    ASSERT_TRUE(waitFor([&] { return counting.successes.load() == 1; }));
    auto consumer = session->createConsumer(topic.get());
    ThrowingListener listener(Throw::BadAlloc);
    consumer->setMessageListener(&listener);
    connection->start();
    producer->send(m.get());
    ASSERT_TRUE(waitFor([&] { return errors.count() >= 2; }));
    EXPECT_EQ(errors.codes(),
              (std::vector<ErrorCode>{ErrorCode::CallbackFailed, ErrorCode::CallbackFailed}));
    EXPECT_EQ(errors.messages()[1], "a message listener threw: std::bad_alloc");
    connection->close();
    EXPECT_EQ(errors.count(), 2u);
}
