// Connection life cycle against the real broker (and against scripted peers for faults the
// broker cannot be made to produce): errors, keep-alive, shutdown without leftover threads.
#include "CmsBrokerFixture.h"
#include "cms/detail/ConnectionImpl.h"
#include "cms/openwire/Commands.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace cms;
using namespace cms::test;

namespace {

using CmsConnectionTest = BrokerTest;

// Binding to port 0 lets the system choose a free port, which getsockname then reports. Nothing
// listens on it after the close, so a connect is refused unless another process takes the port in
// between.
int unusedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Without an exception the result carries a text that callers' checks do not match, so they fail
// with a readable message. Exceptions of other types pass through.
CMSException exceptionOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CMSException& e) {
        return e;
    }
    return CMSException("(no exception)");
}

// A WireFormatInfo has the same form in both directions, so the client's own encoder serves for
// the scripted peer's greeting.
std::vector<unsigned char> brokerGreeting()
{
    return openwire::encodeWireFormatInfo(openwire::WireFormatOptions{});
}

// A Response to the client's ConnectionInfo, its first numbered command.
std::vector<unsigned char> connectionAnswer()
{
    // The prefix counts the ten bytes behind it: type 0x1e (30, RESPONSE) and its fields, ending
    // in the number of the command being answered, 1. With another number the client's request
    // would stay unanswered.
    return fromHex("0000000a 1e 00000000 00 00000001");
}

}  // namespace

// Covers three stages at which connecting can fail: the TCP connect, the options of the URI and
// the name lookup. Each check looks for the part of the message that tells the stages apart.
TEST_F(CmsConnectionTest, FailuresToConnectSayWhy)
{
    std::string refused = errorOf([&] {
        ConnectionFactory("tcp://127.0.0.1:" + std::to_string(unusedPort())).createConnection();
    });
    EXPECT_NE(refused.find("cannot open connection to tcp://127.0.0.1:"), std::string::npos)
        << refused;
    EXPECT_NE(refused.find("refused"), std::string::npos) << refused;

    EXPECT_NE(errorOf([&] { connect("connection.nosuch=1"); }).find("unknown option"),
              std::string::npos);
    EXPECT_NE(errorOf([&] {
                  // The top-level domain invalid is reserved and does not resolve, so the lookup
                  // fails wherever the test runs.
                  ConnectionFactory("tcp://no.such.host.invalid:1").createConnection();
              }).find("cannot resolve"),
              std::string::npos);
}

// An exception from one call must not spoil the connection, so the same session and even the same
// message are used again after the refused send.
TEST_F(CmsConnectionTest, BrokerRefusalsBecomeExceptionsAndTheConnectionGoesOn)
{
    auto connection = connect();
    auto session = connection->createSession();
    EXPECT_THROW(connection->createSession(static_cast<Session::AcknowledgeMode>(2)), CMSException);
    // A temporary topic that was never announced does not exist at the broker.
    TemporaryTopic missing(connection->getClientID() + ":999");
    auto producer = session->createProducer();
    auto m = textMessage(*session, "x");
    // Asynchronous sending is not switched on here, so the broker's refusal comes back as an
    // exception from send() itself, naming both the broker's exception class and the destination.
    std::string error =
        errorOf([&] { producer->send(&missing, m.get(), DeliveryMode::NON_PERSISTENT, 4, 0); });
    EXPECT_NE(error.find("DestinationDoesNotExistException"), std::string::npos) << error;
    EXPECT_NE(error.find("sending to temp-topic://"), std::string::npos) << error;
    // Still usable.
    auto queue = session->createQueue(uniqueName("cms.after"));
    auto consumer = session->createConsumer(queue.get());
    auto queueProducer = session->createProducer(queue.get());
    // Sent before start(): the message waits until the connection is started and must still arrive
    // within the 5 seconds of the receive.
    queueProducer->send(m.get());
    connection->start();
    EXPECT_NE(consumer->receive(5000), nullptr);
    EXPECT_THROW(session->createTopic("a,b"), CMSException);
    EXPECT_THROW(session->createQueue(""), CMSException);
}

// A queue holds 32 MiB at most and refuses sends beyond that at once. An asynchronous send
// has no answer to carry the refusal: the broker reports it on the connection, which goes on.
TEST_F(CmsConnectionTest, AnAsynchronousSendToAFullQueueIsReportedAndTheConnectionGoesOn)
{
    auto connection = connect("connection.useAsyncSend=true");
    RecordingExceptionListener errors;
    connection->setExceptionListener(&errors);
    auto session = connection->createSession();
    auto queue = session->createQueue(uniqueName("cms.full"));
    auto producer = session->createProducer(queue.get());
    producer->setDeliveryMode(DeliveryMode::NON_PERSISTENT);
    // Each body is 1 MiB, so 32 of them fill the queue by their bodies alone and at least 16 of
    // the 48 sends must be refused.
    std::vector<unsigned char> body(1u << 20, 'f');
    auto message = session->createBytesMessage(body.data(), body.size());
    const int kSends = 48;  // 48 MiB into a queue that holds 32
    for (int i = 0; i < kSends; ++i) {
        producer->send(message.get());
    }
    // send() has returned long before a refusal arrives, so the test waits for the first report
    // instead of expecting an exception from the loop.
    ASSERT_TRUE(waitFor([&] { return errors.count() > 0; })) << "no refusal was reported";
    std::vector<std::string> reported = errors.messages();
    EXPECT_NE(reported[0].find("ResourceAllocationException"), std::string::npos) << reported[0];
    EXPECT_EQ(errors.codes()[0], ErrorCode::BrokerRefused);

    // What the queue took can be consumed, and the connection takes new sends.
    auto consumer = session->createConsumer(queue.get());
    connection->start();
    int received = 0;
    // The first receive allows time for delivery to begin. After that a gap of half a second is
    // taken to mean that the queue is empty.
    while (consumer->receive(received == 0 ? 5000 : 500)) {
        ++received;
    }
    // Each refused send was reported once.
    EXPECT_GT(received, 0);
    // A message is either received or reported, so 31 received would need 17 reports. A lost
    // report makes the sum too small and a doubled one too large.
    EXPECT_EQ(received + static_cast<int>(errors.count()), kSends) << reported[0];
    // The queue has been drained, so this message fits again and shows that the refusals did not
    // stop the producer.
    producer->send(message.get());
    EXPECT_NE(consumer->receive(5000), nullptr);
    // The listener is declared after the connection and so is destroyed before it; it must be
    // detached while it still exists. The other tests that end this way do so for the same reason.
    connection->setExceptionListener(nullptr);
}

TEST_F(CmsConnectionTest, ClosingEverythingLeavesNoThreadBehind)
{
    // Taken before the connection exists, as the baseline for both thread checks. The inner block
    // makes all objects go out of scope before the last one.
    int before = threadCount();
    {
        auto connection = connect();
        std::vector<std::unique_ptr<Session>> sessions;
        std::vector<std::unique_ptr<MessageConsumer>> consumers;
        // Declared after the consumers, so it is destroyed before them. The connection must
        // therefore be closed inside the block, while the listener can still be called.
        CollectingListener listener;
        auto topic = std::make_unique<Topic>(uniqueName("cms.threads"));
        for (int i = 0; i < 3; ++i) {
            sessions.push_back(connection->createSession(Session::DUPS_OK_ACKNOWLEDGE));
            consumers.push_back(sessions.back()->createConsumer(topic.get()));
            consumers.back()->setMessageListener(&listener);
        }
        connection->start();
        auto producer = sessions[0]->createProducer(topic.get());
        auto m = textMessage(*sessions[0], "x");
        producer->send(m.get());
        // The three consumers subscribe to one topic and each gets its own copy, so a single send
        // must produce three calls.
        ASSERT_TRUE(listener.waitCount(3));
        EXPECT_GE(threadCount(), before + 5);  // I/O, callbacks, three sessions
        // Close the connection first; the other objects outlive it and close as no-ops.
        connection->close();
        EXPECT_THROW(producer->send(m.get()), CMSException);
        EXPECT_THROW(sessions[1]->createQueue("q"), CMSException);
    }
    // Polled rather than checked once, as the system may take a moment to stop counting a thread
    // that has ended.
    EXPECT_TRUE(waitFor([&] { return threadCount() == before; }))
        << threadCount() << " vs " << before;
}

TEST_F(CmsConnectionTest, ClosingWhileOtherThreadsSendAndReceiveIsSafe)
{
    // Asynchronous sends and the acknowledgements of receive() queue frames from the
    // application's threads right up to the moment close() tears the connection down.
    auto connection = connect("connection.useAsyncSend=true");
    auto session = connection->createSession(Session::AUTO_ACKNOWLEDGE);
    auto queue = session->createQueue(uniqueName("cms.closerace"));
    auto consumer = session->createConsumer(queue.get());
    auto producer = session->createProducer(queue.get());
    connection->start();
    std::atomic<int> received{0};
    std::atomic<int> stoppedByException{0};
    // Starts a thread that repeats step until a CMSException ends it. step is captured by value
    // because the parameter refers to a temporary that is gone once the call returns, while the
    // thread runs on. The counter is captured by reference and outlives the threads because they
    // are joined below.
    auto untilClosed = [&](const std::function<void()>& step) {
        return std::thread([&, step] {
            try {
                for (;;) {
                    step();
                }
            } catch (const CMSException&) {
                ++stoppedByException;
            }
        });
    };
    std::vector<std::thread> threads;
    // Both senders use the same session and producer, and the receiver works on that session too,
    // so calls on shared objects overlap as well as the close.
    for (int i = 0; i < 2; ++i) {
        threads.push_back(untilClosed([&] {
            auto m = textMessage(*session, "x");
            producer->send(m.get(), DeliveryMode::NON_PERSISTENT, 4, 0);
        }));
    }
    threads.push_back(untilClosed([&] {
        // The short wait brings the loop back often, so the close can fall inside a receive or
        // between two. An empty result is no reason to stop.
        if (consumer->receive(10)) {
            ++received;
        }
    }));
    // Waiting for 50 messages makes sure that sending and receiving are in full swing when close()
    // is called.
    EXPECT_TRUE(waitFor([&] { return received.load() >= 50; }));
    connection->close();
    for (auto& t : threads) {
        t.join();
    }
    // Two senders and one receiver each have to end by an exception. A thread left blocked would
    // hang the joins above instead of reaching this line.
    EXPECT_EQ(stoppedByException.load(), 3);
}

TEST_F(CmsConnectionTest, KeepAliveHoldsAnIdleConnection)
{
    // With a 600 ms limit the broker drops a silent client within 1.8 s.
    auto connection = connect(
        "wireFormat.maxInactivityDuration=600&wireFormat.maxInactivityDurationInitalDelay=100");
    RecordingExceptionListener errors;
    connection->setExceptionListener(&errors);
    auto& impl = detail::ConnectionAccess::impl(*connection);
    // The handshake has already brought in frames, so only growth beyond this count can show the
    // broker's keep-alives.
    std::int64_t framesBefore = impl.TEST_framesReceived();
    // Many keep-alives are awaited, not one, so that the connection stays idle long enough for a
    // missing one to have cost it. The checks below then find it alive and without errors.
    ASSERT_TRUE(waitFor([&] { return impl.TEST_keepAlivesSent() >= 15; }));
    EXPECT_GT(impl.TEST_framesReceived(), framesBefore);  // the broker's own keep-alives
    EXPECT_NO_THROW(connection->createSession());
    EXPECT_EQ(errors.count(), 0u);
    connection->setExceptionListener(nullptr);
}

TEST_F(CmsConnectionTest, SilenceFromTheBrokerIsDetected)
{
    // The proxy passes traffic both ways until silenced, so the connection is set up normally with
    // the real broker and only then goes quiet.
    TcpProxy proxy(brokerHost(), brokerPort());
    ConnectionFactory factory("tcp://127.0.0.1:" + std::to_string(proxy.port()) +
                              "?wireFormat.maxInactivityDuration=600"
                              "&wireFormat.maxInactivityDurationInitalDelay=100");
    auto connection = factory.createConnection();
    RecordingExceptionListener errors;
    connection->setExceptionListener(&errors);
    proxy.silenceToClient();
    ASSERT_TRUE(waitFor([&] { return errors.count() == 1; }));
    // The text separates this case from a closed stream: the client must have noticed the silence
    // by its own inactivity limit.
    EXPECT_NE(errors.messages()[0].find("no data from the broker"), std::string::npos)
        << errors.messages()[0];
    // A request now fails at once instead of waiting.
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(connection->createSession(), CMSException);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    connection->setExceptionListener(nullptr);
}

TEST_F(CmsConnectionTest, MalformedFramesFromThePeerEndTheConnectionCleanly)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> frame;
    };
    // The first frame ends before the number of the answered command. The second claims 2147483647
    // bytes, above kMaxFrameSize (67108864), and is refused on its prefix alone. The third has
    // size 0, which leaves no type byte. The fourth is a dispatch (0x15, 21) holding type 0x63,
    // 99, which is not among the codes of Type.
    const Case cases[] = {
        {"truncated response", fromHex("00000006 1e 00000000 00")},
        {"oversized frame", fromHex("7fffffff 15")},
        {"empty frame", fromHex("00000000")},
        {"bad nested type", fromHex("0000000c 15 00000000 00 01 63 00 00 00 00 00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Before the connection is registered: createConnection fails.
        {
            // The last flag of a step makes the peer wait for the client to send something first.
            // The greeting goes out unasked, and the bad frame takes the place of the answer to
            // the ConnectionInfo.
            FakePeer peer({{brokerGreeting(), false, false}, {c.frame, false, true}});
            std::string error = errorOf([&] {
                ConnectionFactory("tcp://127.0.0.1:" + std::to_string(peer.port()))
                    .createConnection();
            });
            EXPECT_NE(error.find("protocol error"), std::string::npos) << error;
        }
        // Afterwards: the exception listener hears of it, once.
        {
            FakePeer peer({{brokerGreeting(), false, false},
                           {connectionAnswer(), false, true},
                           {c.frame, false, true}});
            auto connection = ConnectionFactory("tcp://127.0.0.1:" + std::to_string(peer.port()))
                                  .createConnection();
            RecordingExceptionListener errors;
            connection->setExceptionListener(&errors);
            // The session's command makes the peer send the bad frame instead of an answer.
            EXPECT_THROW(connection->createSession(), CMSException);
            EXPECT_TRUE(waitFor([&] { return errors.count() >= 1; }));
            // The connection has already failed, so this request must fail too, without causing a
            // second report.
            EXPECT_THROW(connection->createSession(), CMSException);
            connection->close();
            // Read after close(), so that a further report made by the failed request or by the
            // close itself would show in the count.
            auto messages = errors.messages();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find("protocol error"), std::string::npos) << messages[0];
        }
    }
}

TEST_F(CmsConnectionTest, AnUnansweredRequestFailsWithinTheTimeout)
{
    // The greeting lets the client get as far as its ConnectionInfo, so what runs out is the wait
    // for an answer, not the TCP connect.
    FakePeer peer({{brokerGreeting(), false, false}});  // then silence
    auto start = std::chrono::steady_clock::now();
    CMSException error = exceptionOf([&] {
        ConnectionFactory("tcp://127.0.0.1:" + std::to_string(peer.port()) +
                          "?connection.requestTimeout=300&connection.connectTimeout=300")
            .createConnection();
    });
    EXPECT_NE(error.getMessage().find("no answer"), std::string::npos) << error.getMessage();
    EXPECT_EQ(error.getErrorCode(), ErrorCode::Timeout);
    // Ten times the configured 300 ms: loose enough for a slow machine, yet it shows that the
    // option is in effect.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(CmsConnectionTest, BrokerControlCommandsAreHonoured)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> frame;
        bool fatal;
        const char* text;
        ErrorCode code;
    };
    // fatal tells whether the connection is over afterwards. Only the first case, a
    // ConnectionError (0x10, 16), leaves it usable; ShutdownInfo (0x0b, 11), a ConnectionControl
    // (0x12, 18) asking to close and the end of the stream all end it.
    const Case cases[] = {
        {"connection error",
         fromHex("00000028 10 00000000 00 01 01 0016 6a617661782e6a6d732e4a4d53457863657074696f6e"
                 "01 0004 6e6f7065 00"),
         false, "the broker reported: javax.jms.JMSException: nope", ErrorCode::BrokerRefused},
        {"shutdown", fromHex("00000006 0b 00000000 00"), true, "shut the connection down",
         ErrorCode::ConnectionFailed},
        {"close request", fromHex("0000000e 12 00000000 00 01 00 00 00 00 00 00 00"), true,
         "asked to close", ErrorCode::ConnectionFailed},
        {"end of stream", {}, true, "closed the connection", ErrorCode::BrokerClosedConnection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FakePeer::Step> script = {{brokerGreeting(), false, false},
                                              {connectionAnswer(), false, true}};
        // Sent once the client asks for something after connecting.
        script.push_back({c.frame, c.frame.empty(), true});
        FakePeer peer(script);
        auto connection = ConnectionFactory("tcp://127.0.0.1:" + std::to_string(peer.port()) +
                                            "?connection.requestTimeout=300")
                              .createConnection();
        RecordingExceptionListener errors;
        connection->setExceptionListener(&errors);
        // After the non-fatal error this call ends by the 300 ms request timeout, since the
        // reported error answers no request. In the fatal cases the loss of the connection ends
        // it.
        EXPECT_THROW(connection->createSession(), CMSException);  // never answered
        EXPECT_TRUE(waitFor([&] { return errors.count() >= 1; }));
        if (c.fatal) {
            EXPECT_THROW(connection->start(), CMSException);
        } else {
            EXPECT_NO_THROW(connection->start());
        }
        connection->close();
        auto messages = errors.messages();
        // One event gives one report, even though a request failed and the connection was closed
        // after it.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(c.text), std::string::npos) << messages[0];
        EXPECT_EQ(errors.codes(), std::vector<ErrorCode>{c.code});
    }
}
