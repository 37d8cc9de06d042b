// A real connection against a rogue broker (a loopback listener speaking just enough OpenWire)
// that sends hostile messages: a compressed list bomb is refused and reported like any
// unreadable message, the connection goes on, and, with the address space bounded, the
// process lives on.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CmsBrokerFixture.h"
#include "HostileFrames.h"
#include "cms/cms.h"
#include "cms/openwire/Commands.h"

using namespace cms;
using namespace cms::test;
using openwire::Bytes;

namespace {

// Accepts one connection on 127.0.0.1, greets it with a WireFormatInfo and answers every
// command that asks for a response. Once the client registers a consumer, it sends the
// frames that `afterConsumer` makes for that consumer's id.
class RogueBroker
{
  public:
    using Frames = std::function<std::vector<Bytes>(const openwire::ConsumerId&)>;

    explicit RogueBroker(Frames afterConsumer) : m_afterConsumer(std::move(afterConsumer))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::listen(m_listen, 1) == 0 &&
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            m_port = ntohs(addr.sin_port);
        }
        m_thread = std::thread(&RogueBroker::run, this);
    }
    ~RogueBroker()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    RogueBroker(const RogueBroker&) = delete;
    RogueBroker& operator=(const RogueBroker&) = delete;

    std::string url() const { return "tcp://127.0.0.1:" + std::to_string(m_port); }
    // The message count of every acknowledgement the client sent, in order.
    std::vector<int> ackCounts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ackCounts;
    }
    // How many messages the client has acknowledged in all.
    int acknowledged()
    {
        int total = 0;
        for (int count : ackCounts()) {
            total += count;
        }
        return total;
    }

  private:
    // Waits for input on fd until stopped; false once stopped.
    bool waitReadable(int fd)
    {
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                return true;
            }
        }
        return false;
    }

    static bool sendAll(int fd, const Bytes& bytes)
    {
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            ssize_t n = ::send(fd, bytes.data() + pos, bytes.size() - pos, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            pos += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Answers one frame of the client (its content: type byte onwards).
    bool answer(int fd, const Bytes& content)
    {
        openwire::Reader r(content.data(), content.size());
        std::uint8_t type = r.u8();
        if (type == openwire::WIREFORMAT_INFO) {
            return true;
        }
        std::int32_t commandId = r.i32();
        bool responseRequired = r.boolean();
        if (type == openwire::MESSAGE_ACK && content.size() >= 4) {
            openwire::Reader count(content.data() + content.size() - 4, 4);  // the last field
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ackCounts.push_back(count.i32());
        }
        if (responseRequired) {
            Bytes response;
            openwire::Writer w(response);
            w.i32(10);
            w.u8(openwire::RESPONSE);
            w.i32(0);
            w.boolean(false);
            w.i32(commandId);
            if (!sendAll(fd, response)) {
                return false;
            }
        }
        if (type == openwire::CONSUMER_INFO && r.boolean() && r.u8() == openwire::CONSUMER_ID) {
            openwire::ConsumerId id;
            id.connectionId = r.string().value_or("");
            id.sessionId = r.i64();
            id.value = r.i64();
            for (const Bytes& frame : m_afterConsumer(id)) {
                if (!sendAll(fd, frame)) {
                    return false;
                }
            }
        }
        return true;
    }

    void run()
    {
        if (!waitReadable(m_listen)) {
            return;
        }
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        Bytes in;
        bool ok = sendAll(fd, openwire::encodeWireFormatInfo(openwire::WireFormatOptions{}));
        unsigned char buf[65536];
        while (ok && waitReadable(fd)) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            in.insert(in.end(), buf, buf + n);
            while (ok && in.size() >= 4) {
                std::size_t size = (std::size_t(in[0]) << 24) | (std::size_t(in[1]) << 16) |
                                   (std::size_t(in[2]) << 8) | std::size_t(in[3]);
                if (in.size() - 4 < size) {
                    break;
                }
                ok = answer(fd, Bytes(in.begin() + 4, in.begin() + 4 + size));
                in.erase(in.begin(), in.begin() + 4 + size);
            }
        }
        ::close(fd);
    }

    Frames m_afterConsumer;
    std::mutex m_mutex;
    std::vector<int> m_ackCounts;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

const openwire::DestinationRef kTopic{openwire::ACTIVEMQ_TOPIC, "rogue"};

// The ~61 KB compressed map message holding a list of 60 million nulls.
Bytes listBombMessage()
{
    return messageWithContent(openwire::ACTIVEMQ_MAP_MESSAGE, compressedListBomb(60'000'000), true);
}

// A compressed map message {"n": 1}, which any client must read.
Bytes goodMapMessage()
{
    openwire::PrimitiveMap map;
    map["n"] = openwire::PrimitiveValue(std::int32_t(1));
    Bytes body;
    if (!openwire::encodePrimitiveMap(map, body)) {
        return {};
    }
    return messageWithContent(openwire::ACTIVEMQ_MAP_MESSAGE, zlibCompress(body), true);
}

// Connects to a rogue broker that sends the list bomb, then a good map message, to the first
// consumer. Empty when the bomb was reported as an unreadable message, the good message
// arrived and the connection still works; otherwise what went wrong.
std::string listBombOverAConnection()
try {
    RogueBroker broker([](const openwire::ConsumerId& consumer) {
        return std::vector<Bytes>{dispatchFrame(consumer, kTopic, listBombMessage()),
                                  dispatchFrame(consumer, kTopic, goodMapMessage())};
    });
    auto connection = ConnectionFactory(broker.url()).createConnection();
    RecordingExceptionListener errors;
    connection->setExceptionListener(&errors);
    connection->start();
    auto session = connection->createSession();
    auto topic = session->createTopic(kTopic.name);
    auto consumer = session->createConsumer(topic.get());
    std::unique_ptr<Message> received = consumer->receive(20000);
    std::string problem;
    auto* map = dynamic_cast<MapMessage*>(received.get());
    if (!map || map->getInt("n") != 1) {
        problem = "the good map message did not arrive";
    } else if (!waitFor([&] { return errors.count() >= 1; })) {
        problem = "the bomb was not reported";
    } else if (errors.codes() != std::vector<ErrorCode>{ErrorCode::UndecodableMessage}) {
        problem = "reported as: " + errors.messages()[0];
    } else if (!connection->createSession()) {
        problem = "the connection no longer works";
    }
    connection->setExceptionListener(nullptr);
    connection->close();
    return problem;
} catch (const std::exception& e) {
    return std::string("threw: ") + e.what();
}

// Empty when the codec refuses the bomb as an unreadable message and keeps the frame.
std::string listBombThroughTheCodec()
try {
    Bytes frame = dispatchFrame(openwire::ConsumerId{"ID:c", 1, 1}, kTopic, listBombMessage());
    openwire::Inbound in;
    if (openwire::decodeCommand(frame.data() + 4, frame.size() - 4, in) !=
        openwire::DecodeStatus::Ok) {
        return "the frame was refused";
    }
    const auto& message = std::get<openwire::Dispatch>(in.body).message;
    if (!message || !message->undecodable) {
        return "the bomb was accepted";
    }
    return std::string();
} catch (const std::exception& e) {
    return std::string("threw: ") + e.what();
}

constexpr bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// The body of the bounded child process: exits 0 when both ways of receiving the bomb went
// well within 1.5 GB of address space (well above what the client needs, well below what
// the bomb would cost), else 1 with what went wrong.
[[noreturn]] void runBombUnderAddressSpaceLimit()
{
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 1536ul << 20;
    if (::setrlimit(RLIMIT_AS, &limit) != 0) {
        std::fprintf(stderr, "setrlimit failed");
        std::_Exit(2);
    }
    std::string problem = listBombThroughTheCodec();
    if (problem.empty()) {
        problem = listBombOverAConnection();
    }
    std::fprintf(stderr, "%s", problem.c_str());
    std::_Exit(problem.empty() ? 0 : 1);
}

// A started connection whose one consumer of kTopic hands each delivery to a listener.
struct TopicListener
{
    TopicListener(RogueBroker& broker, Session::AcknowledgeMode mode)
        : connection(ConnectionFactory(broker.url()).createConnection()),
          session(connection->createSession(mode)),
          topic(session->createTopic(kTopic.name)),
          consumer(session->createConsumer(topic.get()))
    {
        consumer->setMessageListener(&listener);
        connection->start();
    }

    CollectingListener listener;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Session> session;
    std::unique_ptr<Topic> topic;
    std::unique_ptr<MessageConsumer> consumer;
};

}  // namespace

TEST(CmsRogueBrokerTest, AListBombIsRefusedAsUnreadableAndTheConnectionGoesOn)
{
    EXPECT_EQ(listBombThroughTheCodec(), "");
    EXPECT_EQ(listBombOverAConnection(), "");
}

// DUPS_OK delays acknowledgements to batch them, but not beyond 2 MiB of message bodies: the
// broker keeps every message not acknowledged in the queue's memory.
TEST(CmsRogueBrokerTest, DupsOkAcknowledgesLargeMessagesWithoutDelay)
{
    const int kMessages = 8;
    Bytes body(1u << 20, 'b');
    RogueBroker broker([&](const openwire::ConsumerId& consumer) {
        std::vector<Bytes> frames;
        for (int i = 0; i < kMessages; ++i) {
            frames.push_back(
                dispatchFrame(consumer, kTopic,
                              messageWithContent(openwire::ACTIVEMQ_BYTES_MESSAGE, body, false)));
        }
        return frames;
    });
    TopicListener subscriber(broker, Session::DUPS_OK_ACKNOWLEDGE);
    ASSERT_TRUE(subscriber.listener.waitCount(kMessages));
    ASSERT_TRUE(waitFor([&] { return broker.acknowledged() == kMessages; }));
    for (int count : broker.ackCounts()) {
        EXPECT_LE(count, 2);  // two bodies reach the limit
    }
    subscriber.connection->close();
}

// AUTO acknowledges a run of quickly handled messages that arrived together by range acks of a
// few messages each: every message exactly once, in fewer acks than messages.
TEST(CmsRogueBrokerTest, AutoAcknowledgesARunOfMessagesInShortRanges)
{
    const int kMessages = 200;
    RogueBroker broker([&](const openwire::ConsumerId& consumer) {
        std::vector<Bytes> frames;
        for (int i = 0; i < kMessages; ++i) {
            frames.push_back(dispatchFrame(
                consumer, kTopic,
                messageWithContent(openwire::ACTIVEMQ_BYTES_MESSAGE, Bytes(100, 'a'), false)));
        }
        return frames;
    });
    TopicListener subscriber(broker, Session::AUTO_ACKNOWLEDGE);
    ASSERT_TRUE(subscriber.listener.waitCount(kMessages));
    // The last range goes out once the delivery thread has nothing left to deliver.
    ASSERT_TRUE(waitFor([&] { return broker.acknowledged() == kMessages; }))
        << broker.acknowledged();
    std::vector<int> counts = broker.ackCounts();
    EXPECT_LT(counts.size(), static_cast<std::size_t>(kMessages));
    for (int count : counts) {
        EXPECT_GE(count, 1);
        EXPECT_LE(count, 32);
    }
    subscriber.connection->close();
    EXPECT_EQ(broker.acknowledged(), kMessages);
}

TEST(CmsRogueBrokerTest, AListBombIsRefusedWithinBoundedMemory)
{
    if (sanitized()) {
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runBombUnderAddressSpaceLimit(), ::testing::ExitedWithCode(0), "^$");
}
