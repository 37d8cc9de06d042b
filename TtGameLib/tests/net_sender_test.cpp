// Request sender against the test broker, with services in this process:
// replies, time-outs, late replies, failed sends, overlapping requests, the
// shared reply topic and correlation ids, topic senders and delayed sends.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <cms/cms.h>

#include "CmsTestSupport.h"
#include "TtGameLib/NetListener.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/tests/support/NetTestApp.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "TtGameLib/tests/support/TestSupport.h"

namespace {

// A queue name of this test alone.
std::string UniqueName(const std::string& stem)
{
    return TestDestinationName("TEST.SENDER.", stem);
}

// Echoes the request with the code and reason it asks for ("REPLY_CODE",
// "REPLY_REASON"), after "DELAY_MS" when given; "NO_REPLY" answers nothing.
void Echo(TestService& service, const NetMsg& request)
{
    // The getters' results are dropped, so the initial values here and below serve as the
    // defaults: a request without these fields is answered at once with code 0 and no reason.
    bool noReply = false;
    (void)request.getBool("NO_REPLY", noReply);
    if (noReply)
        return;
    int32_t delay = 0;
    (void)request.getI32("DELAY_MS", delay);
    // The sleep holds up this service's own delivery, so requests queued behind a slow one wait
    // too unless another consumer takes them.
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    int32_t code = 0;
    (void)request.getI32("REPLY_CODE", code);
    const char* reason = nullptr;
    (void)request.getString("REPLY_REASON", reason);
    // The request itself is the body of the reply. Its sequence number therefore comes back, and a
    // test can match a reply to its request with SeqOf.
    service.Reply(code, reason, &request);
}

// Gives each test a recorder that starts empty, so the counts and indexes into events.sender refer
// to that test's own events.
class NetSenderTest : public BrokerTest
{
  protected:
    EventRecorder events;
};

// The plain round trip: code, reason and body all come from the service, while the event also has
// to name the sender and the request it belongs to.
TEST_F(NetSenderTest, RequestGetsItsReplyWithCodeReasonAndBody)
{
    const std::string queue = UniqueName("ECHO");
    TestService service(manager, queue, Echo);
    NetSenderEvt* sender = manager.CreateSenderEvt(&events, queue, false);

    NetMsg request = Request(7);
    request.addI32("REPLY_CODE", 12);
    request.addString("REPLY_REASON", "Nope");
    ASSERT_EQ(0, sender->Send(request, 5000));
    // The id has to be read before another send on this sender, since it names the latest request
    // only.
    const uint64_t id = sender->GetLastRequestId();
    ASSERT_TRUE(RunLoopUntil([&] { return !events.sender.empty(); }, 5000));
    // The wait above ends with the first event. Running the loop a little longer lets a wrongly
    // repeated one show up in the count below.
    RunLoopFor(100);

    ASSERT_EQ(1u, events.sender.size());
    const NetServerSenderEvent& e = *events.sender[0];
    EXPECT_EQ(sender->GetId(), e.GetId());
    EXPECT_EQ(EVT_NET_SENDER, e.GetEventType());
    EXPECT_EQ(sender, e.GetSource());
    EXPECT_FALSE(e.IsTimedOut());
    EXPECT_FALSE(e.IsStatus());
    EXPECT_EQ(12, e.GetCode());
    EXPECT_EQ("Nope", e.GetText());
    EXPECT_EQ(7, SeqOf(e.GetReply()));
    EXPECT_EQ(nullptr, e.GetSecond());
    EXPECT_EQ(id, e.GetRequestId());
}

TEST_F(NetSenderTest, ReplyWithoutBodyOrPropertiesIsSuccessWithoutMessage)
{
    const std::string queue = UniqueName("BARE");
    // Code 0 with neither reason nor body is the barest answer a service can give. It must arrive
    // as an empty text and a null message, not as a time-out or a status.
    TestService service(manager, queue,
                        [](TestService& s, const NetMsg&) { s.Reply(0, nullptr, nullptr); });
    NetSenderEvt* sender = manager.CreateSenderEvt(&events, queue, false);
    ASSERT_EQ(0, sender->Send(Request(1), 5000));
    ASSERT_TRUE(RunLoopUntil([&] { return !events.sender.empty(); }, 5000));
    const NetServerSenderEvent& e = *events.sender[0];
    EXPECT_FALSE(e.IsTimedOut());
    EXPECT_FALSE(e.IsStatus());
    EXPECT_EQ(0, e.GetCode());
    EXPECT_EQ("", e.GetText());
    EXPECT_EQ(nullptr, e.GetReply());
}

TEST_F(NetSenderTest, UnansweredRequestTimesOutOnceWithTheQueueName)
{
    const std::string queue = UniqueName("NOBODY");
    NetSenderEvt* sender = manager.CreateSenderEvt(&events, queue, false);
    // The clock is read before the send, so the time measured covers the whole time-out and the
    // lower bound at the end holds however slow the send is.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(0, sender->Send(Request(1), 300));
    ASSERT_TRUE(RunLoopUntil([&] { return !events.sender.empty(); }, 3000));
    const auto waited = std::chrono::steady_clock::now() - start;
    // As long again as the time-out itself, so that a timer that repeated would have fired a
    // second time.
    RunLoopFor(300);

    ASSERT_EQ(1u, events.sender.size());
    const NetServerSenderEvent& e = *events.sender[0];
    EXPECT_TRUE(e.IsTimedOut());
    EXPECT_FALSE(e.IsStatus());
    EXPECT_EQ(0, e.GetCode());
    // For a time-out the text carries the destination instead of a service's reason, and the code
    // stays 0, so IsTimedOut is what tells it from a successful reply.
    EXPECT_EQ(queue, e.GetText());
    EXPECT_EQ(nullptr, e.GetReply());
    EXPECT_EQ(sender->GetLastRequestId(), e.GetRequestId());
    EXPECT_GE(waited, std::chrono::milliseconds(300));
}

// The time-out comes at 500 ms and the reply at about 1200 ms. Within the grace period both are
// reported, in that order and under one request id, and only then is the request no longer
// pending.
TEST_F(NetSenderTest, LateReplyFollowsItsTimeOut)
{
    const std::string queue = UniqueName("SLOW");
    TestService service(manager, queue, Echo);
    NetSenderEvt* sender = manager.CreateSenderEvt(&events, queue, false);
    NetMsg request = Request(3);
    // The time-out is the request's time to live as well: long enough for a busy
    // broker to hand it over before it expires.
    request.addI32("DELAY_MS", 1200);
    ASSERT_EQ(0, sender->Send(request, 500));
    // Waits for both events, as stopping at the first would end with the time-out while the
    // service is still asleep.
    ASSERT_TRUE(RunLoopUntil([&] { return events.sender.size() >= 2; }, 5000));
    RunLoopFor(200);

    ASSERT_EQ(2u, events.sender.size());
    EXPECT_TRUE(events.sender[0]->IsTimedOut());
    EXPECT_FALSE(events.sender[1]->IsTimedOut());
    EXPECT_FALSE(events.sender[1]->IsStatus());
    EXPECT_EQ(3, SeqOf(events.sender[1]->GetReply()));
    EXPECT_EQ(events.sender[0]->GetRequestId(), events.sender[1]->GetRequestId());
    EXPECT_EQ(0u, sender->GetPendingCount());
}

// The deadline is at 400 ms, the reply comes at about 800 ms and the loop first runs at about 1600
// ms. By then the reply and the expired timer are both waiting, and the time-out must still be
// reported before the reply.
TEST_F(NetSenderTest, ReplyPastTheDeadlineIsLateEvenBeforeTheTimerFires)
{
    const std::string queue = UniqueName("BUSY");
    TestService service(manager, queue, Echo);
    NetSenderEvt* sender = manager.CreateSenderEvt(&events, queue, false);
    NetMsg request = Request(6);
    request.addI32("DELAY_MS", 800);
    ASSERT_EQ(0, sender->Send(request, 400));
    // The GUI thread is busy elsewhere while the deadline passes and the reply comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    // Only now does the loop deliver anything. The outcome must depend on the deadline and not on
    // which of the two the loop happens to handle first.
    ASSERT_TRUE(RunLoopUntil([&] { return events.sender.size() >= 2; }, 3000));
    RunLoopFor(200);
    ASSERT_EQ(2u, events.sender.size());
    EXPECT_TRUE(events.sender[0]->IsTimedOut());
    EXPECT_EQ(queue, events.sender[0]->GetText());
    EXPECT_FALSE(events.sender[1]->IsTimedOut());
    EXPECT_EQ(6, SeqOf(events.sender[1]->GetReply()));
    EXPECT_EQ(0u, sender->GetPendingCount());
}

TEST_F(NetSenderTest, ReplyAfterTheGracePeriodIsDropped)
{
    const std::string queue = UniqueName("SLOWER");
    TestService service(manager, queue, Echo);
    NetSenderEvt* sender = manager.CreateSenderEvt(&events, queue, false);
    // With a time-out of 200 ms and this grace the request is forgotten at about 400 ms, well
    // before the reply at about 900 ms.
    sender->SetLateReplyGrace(200);
    NetMsg request = Request(4);
    request.addI32("DELAY_MS", 900);
    ASSERT_EQ(0, sender->Send(request, 200));
    // A request stays pending through its grace period, not just until its time-out, so the fall
    // to 0 below marks the end of the grace.
    EXPECT_EQ(1u, sender->GetPendingCount());
    ASSERT_TRUE(RunLoopUntil([&] { return sender->GetPendingCount() == 0; }, 3000));
    RunLoopFor(1200);  // the reply comes and finds its request forgotten
    ASSERT_EQ(1u, events.sender.size());
    EXPECT_TRUE(events.sender[0]->IsTimedOut());
}

// A send that fails outright is reported twice, by the return value and by a status event. It
// leaves nothing pending, so no time-out may follow.
TEST_F(NetSenderTest, FailedSendGivesStatusAndTheNextSendTriesAgain)
{
    // The broker client refuses a destination name with a comma.
    NetSenderEvt* sender = manager.CreateSenderEvt(&events, "TEST.SENDER.BAD,NAME", false);
    EXPECT_EQ(NETMSG_NOT_DELIVERED, sender->Send(Request(1), 300));
    // The second attempt must fail for itself and give its own event: the first failure may not
    // leave the sender in a state that swallows later sends.
    EXPECT_EQ(NETMSG_NOT_DELIVERED, sender->Send(Request(2), 300));
    EXPECT_EQ(0u, sender->GetPendingCount());
    RunLoopFor(600);  // no timer runs for a failed request
    ASSERT_EQ(2u, events.sender.size());
    for (const auto& e : events.sender) {
        EXPECT_TRUE(e->IsStatus());
        EXPECT_FALSE(e->IsTimedOut());
        EXPECT_EQ(NET_STATUS_SEND_FAILED, e->GetCode());
        EXPECT_FALSE(e->GetText().empty());
    }
    // Failed sends use up request ids as well. They count from 1 for a new sender, so a status
    // event can be matched to its send.
    EXPECT_EQ(1u, events.sender[0]->GetRequestId());
    EXPECT_EQ(2u, events.sender[1]->GetRequestId());
}

TEST_F(NetSenderTest, SendOnAClosedConnectionFailsWithStatus)
{
    const std::string queue = UniqueName("CLOSED");
    NetSenderEvt* sender = manager.CreateSenderEvt(&events, queue, false);
    // The sender exists but has not sent yet, so it has to open on a connection that is already
    // closed. That failure must come out as a status, not as an exception.
    connection->close();
    EXPECT_EQ(NETMSG_NOT_DELIVERED, sender->Send(Request(1), 300));
    // Longer than the 300 ms time-out, so a timer left running for the failed request would add a
    // second event.
    RunLoopFor(500);
    ASSERT_EQ(1u, events.sender.size());
    EXPECT_TRUE(events.sender[0]->IsStatus());
}

TEST_F(NetSenderTest, OverlappingRequestsEachGetTheirOwnReply)
{
    const std::string queue = UniqueName("MIXED");
    // Two services on the queue so that a slow request does not hold up the rest.
    TestService slow(manager, queue, Echo);
    TestService fast(manager, queue, Echo);
    NetSenderEvt* sender = manager.CreateSenderEvt(&events, queue, false);
    // Maps the request id to the sequence number sent with it. Replies arrive out of order, so
    // their position in events.sender says nothing about their request.
    std::map<uint64_t, int32_t> seqOf;
    for (int32_t i = 0; i < 20; ++i) {
        NetMsg request = Request(i);
        // Requests 0, 5, 10 and 15 are slow, which lets quick ones handled by the other service
        // overtake them.
        if (i % 5 == 0)
            request.addI32("DELAY_MS", 150);
        ASSERT_EQ(0, sender->Send(request, 5000));
        seqOf[sender->GetLastRequestId()] = i;
    }
    ASSERT_TRUE(RunLoopUntil([&] { return events.sender.size() >= 20; }, 10000));
    RunLoopFor(200);
    ASSERT_EQ(20u, events.sender.size());
    std::set<uint64_t> seen;
    for (const auto& e : events.sender) {
        EXPECT_FALSE(e->IsTimedOut());
        // The insert reports false for an id already in the set, so two events for one request
        // fail here even when the total is 20.
        EXPECT_TRUE(seen.insert(e->GetRequestId()).second);
        EXPECT_EQ(seqOf[e->GetRequestId()], SeqOf(e->GetReply()));
    }
    EXPECT_EQ(0u, sender->GetPendingCount());
}

TEST_F(NetSenderTest, CloseEndsRequestsInFlightWithoutEvents)
{
    const std::string queue = UniqueName("CLOSING");
    TestService service(manager, queue, Echo);
    NetSenderEvt* sender = manager.CreateSenderEvt(&events, queue, false);
    NetMsg request = Request(1);
    request.addI32("DELAY_MS", 300);
    ASSERT_EQ(0, sender->Send(request, 200));
    // Closes while the service still sleeps. Neither the time-out due at 200 ms nor the reply due
    // at about 300 ms may reach the handler, and the 700 ms below cover both.
    EXPECT_EQ(0, sender->Close());
    EXPECT_EQ(0u, sender->GetPendingCount());
    RunLoopFor(700);
    EXPECT_TRUE(events.sender.empty());
    // The next send opens again.
    ASSERT_EQ(0, sender->Send(Request(2), 3000));
    ASSERT_TRUE(RunLoopUntil([&] { return !events.sender.empty(); }, 3000));
    // The first event recorded has to belong to request 2, which shows that nothing of the closed
    // request came through after reopening.
    EXPECT_EQ(2, SeqOf(events.sender[0]->GetReply()));
}

// A connection to the test broker through a proxy that the test cuts, as a
// broker that goes away would.
class CuttableConnection : public cms::ExceptionListener
{
  public:
    // Connects through the proxy's own port. The members are initialized in the order of their
    // declaration, so m_proxy must stay declared before connection: its port is part of the
    // address.
    CuttableConnection()
        : m_proxy(cms::test::brokerHost(), cms::test::brokerPort()),
          connection(cms::ConnectionFactory("tcp://127.0.0.1:" + std::to_string(m_proxy.port()))
                         .createConnection())
    {
        connection->setExceptionListener(this);
        connection->start();
    }
    // The connection member is destroyed only after this body has run. Taking the listener away
    // first keeps a late exception from calling into an object that is already being torn down.
    ~CuttableConnection() override { connection->setExceptionListener(nullptr); }

    // Cuts the connection and waits until the broker client has seen it go.
    bool Cut()
    {
        m_proxy.cut();
        // Waiting for the listener matters: without it a send right after the cut could still go
        // out before the client has noticed the loss.
        return cms::test::waitFor([this] { return m_lost.load(); });
    }
    // Holds back whatever the broker sends from now on.
    void Silence() { m_proxy.silenceToClient(); }

    void onException(const cms::CMSException&) override { m_lost = true; }

  private:
    cms::test::TcpProxy m_proxy;
    // Set by the broker client's callback and polled by the test, hence atomic.
    std::atomic<bool> m_lost{false};

  public:
    // Declared last and so destroyed first, while the proxy it runs through still exists.
    std::unique_ptr<cms::Connection> connection;
};

// When the broker goes, one error line reports the loss and the failures that follow from it are
// logged at debug level. They still reach their handlers as status events. A second connection
// shows that this quiet state ends with the connection it belongs to.
TEST_F(NetSenderTest, LostBrokerIsLoggedOnceAndFailedSendsQuietly)
{
    LogCapture log;
    // Counts the lines of one level that start with the prefix. The capture spans both blocks
    // below, so the numbers in the second block include those of the first.
    auto lines = [&](const std::string& prefix, wxLogLevel level) {
        int n = 0;
        for (const LoggedLine& l : log.Lines())
            if (l.level == level && l.text.compare(0, prefix.size(), prefix) == 0)
                ++n;
        return n;
    };
    const std::string lost = "Broker connection lost: ";
    const std::string failed = "!!! Exception received for ";
    const std::string topic = UniqueName("LOST");
    // A queue of this run alone: a request the lost connection never
    // acknowledged goes back to the queue for its next consumer.
    const std::string queue = UniqueName("SERVICE." + TTID::Generate().str());
    // Outlives both links, since the second block has to show what the same NetServer does after
    // its connection is replaced.
    NetServer lossy;
    EventRecorder lossyEvents;
    {
        CuttableConnection link;
        lossy.SetConnection(link.connection.get());
        // A service behind the lost connection whose second reply is still on
        // its way when the broker goes.
        std::atomic<int> replied{0};
        // For request 2 the link falls silent before the reply is sent. The broker's
        // acknowledgement can then not come back, and the reply is still incomplete when the
        // connection is cut.
        TestService service(lossy, queue, [&](TestService& s, const NetMsg& m) {
            if (SeqOf(&m) == 2)
                link.Silence();
            s.Reply(0, nullptr, &m);
            ++replied;
        });
        // This sender uses the connection that will be cut, while the client below sends through
        // the fixture's manager, whose connection stays up. The first send succeeds and opens the
        // sender before the loss.
        NetSenderEvt* broadcast = lossy.CreateSenderEvt(&lossyEvents, topic, true);
        ASSERT_EQ(0, broadcast->Send(Request(1), 1000));
        NetSenderEvt* client = manager.CreateSenderEvt(&events, queue, false);
        ASSERT_EQ(0, client->Send(Request(1), 5000));
        ASSERT_TRUE(RunLoopUntil([&] { return !events.sender.empty(); }, 5000));
        // The long time-out keeps this request from expiring during the test. Its reply may never
        // arrive, and nothing here waits for it.
        ASSERT_EQ(0, client->Send(Request(2), 60000));
        ASSERT_TRUE(RunLoopUntil([&] { return replied.load() == 2; }, 5000));

        // Cut only after the second reply has been handed to the client, or there would be no
        // reply left to fail.
        ASSERT_TRUE(link.Cut());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(NETMSG_NOT_DELIVERED, broadcast->Send(Request(3 + i), 1000));
        // Each failed send still reaches its handler; the reply's completion
        // fails too.
        EXPECT_TRUE(RunLoopUntil(
            [&] { return lossyEvents.sender.size() >= 5 && lines(failed, wxLOG_Debug) >= 6; },
            5000));
        RunLoopFor(100);
        EXPECT_EQ(5u, lossyEvents.sender.size());
        for (const auto& e : lossyEvents.sender)
            EXPECT_TRUE(e->IsStatus());
        EXPECT_EQ(1, lines(lost, wxLOG_Error));
        EXPECT_EQ(0, lines(failed, wxLOG_Error));
        // Five failed broadcasts and one failed reply make six lines, none of them an error,
        // because the loss itself has been logged already.
        EXPECT_EQ(6, lines(failed, wxLOG_Debug));
        // One of the six names the service's queue: that is the reply. The other five are for the
        // topic.
        EXPECT_EQ(1u, log.TextsStartingWith(failed + queue).size());
        for (const LoggedLine& l : log.Lines()) {
            if (l.text.compare(0, lost.size(), lost) == 0) {
                EXPECT_EQ(0xDD0C1007u, l.code);
            } else if (l.text.compare(0, failed.size(), failed) == 0) {
                // The debug twins of the send (0xC020C) and reply (0xC0205) lines.
                EXPECT_TRUE(l.code == 0x3020C || l.code == 0x30205) << l.text;
            }
        }
        // The NetServer was given a bare pointer to the link's connection, so its senders have to
        // go before the link is destroyed at the end of this block.
        lossy.DeleteAll();
    }
    {
        // A new connection is logged as lost again; a failure that is not the
        // loss of the broker stays an error.
        CuttableConnection link;
        lossy.SetConnection(link.connection.get());
        NetSenderEvt* broadcast = lossy.CreateSenderEvt(&lossyEvents, topic, true);
        NetSenderEvt* refused = lossy.CreateSenderEvt(&lossyEvents, "TEST.SENDER.BAD,NAME", true);
        ASSERT_EQ(0, broadcast->Send(Request(1), 1000));
        // The connection is still up here, so this failure comes from the name alone. It has to be
        // logged as an error, which gives the single error line counted below.
        EXPECT_EQ(NETMSG_NOT_DELIVERED, refused->Send(Request(1), 1000));
        ASSERT_TRUE(link.Cut());
        EXPECT_EQ(NETMSG_NOT_DELIVERED, broadcast->Send(Request(2), 1000));
        EXPECT_EQ(NETMSG_NOT_DELIVERED, broadcast->Send(Request(3), 1000));
        RunLoopFor(100);
        // Totals over both blocks: one loss each gives 2, the refused name gives the 1 error, and
        // the 6 debug lines of the first block plus two failed broadcasts give 8.
        EXPECT_EQ(2, lines(lost, wxLOG_Error));
        EXPECT_EQ(1, lines(failed, wxLOG_Error));
        EXPECT_EQ(8, lines(failed, wxLOG_Debug));
        lossy.DeleteAll();
    }
}

// A plain service that answers every request with an empty reply and keeps
// the reply topics and correlation ids it was given.
class RecordingService : public cms::MessageListener
{
  public:
    // The producer has no destination of its own, so each send names one, here the reply topic of
    // the request. The listener is set last, when everything onMessage uses exists.
    RecordingService(cms::Connection& connection, const std::string& queue)
        : m_session(connection.createSession()),
          m_producer(m_session->createProducer(nullptr)),
          m_consumer(m_session->createConsumer(m_session->createQueue(queue).get()))
    {
        m_consumer->setMessageListener(this);
    }
    // Closing the consumer first stops deliveries before the members that onMessage uses are
    // destroyed.
    ~RecordingService() override { m_consumer->close(); }

    void onMessage(const cms::Message* message) override
    {
        // Guards the recorded lists against the test's thread. It also keeps CountGone from using
        // the session and producer while a reply is being sent.
        std::lock_guard<std::mutex> lock(m_mutex);
        const cms::Destination* replyTo = message->getCMSReplyTo();
        if (!replyTo)
            return;
        // The destination belongs to the message, which is not this service's to keep after the
        // callback, so a copy is stored.
        replyTos.push_back(replyTo->clone());
        correlationIds.push_back(message->getCMSCorrelationID());
        const auto* bytes = dynamic_cast<const cms::BytesMessage*>(message);
        NetMsg request;
        (void)request.readMsg(bytes->getBodyBytes().data(),
                              static_cast<uint32_t>(bytes->getBodyLength()));
        // Looked up only after the topic and id have been recorded, so a request that asks for no
        // reply is still counted by CountReceived.
        bool noReply = false;
        (void)request.getBool("NO_REPLY", noReply);
        if (noReply)
            return;
        auto reply = m_session->createBytesMessage();
        reply->setCMSCorrelationID(message->getCMSCorrelationID());
        // Priority 4 is the default, and a time to live of 0 means that the reply does not expire.
        m_producer->send(replyTo, reply.get(), cms::DeliveryMode::NON_PERSISTENT, 4, 0);
    }

    size_t CountReceived()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return replyTos.size();
    }

    // Whether a send to each kept reply topic fails because the topic is gone.
    int CountGone()
    {
        // Probes once per recorded request and not once per distinct topic, so one deleted topic
        // that 31 requests named counts as 31. A probe has no correlation id, and a topic still in
        // use drops it without an event.
        std::lock_guard<std::mutex> lock(m_mutex);
        int gone = 0;
        for (const auto& topic : replyTos) {
            auto probe = m_session->createBytesMessage();
            try {
                m_producer->send(topic.get(), probe.get(), cms::DeliveryMode::NON_PERSISTENT, 4,
                                 1000);
            } catch (const cms::CMSException&) {
                ++gone;
            }
        }
        return gone;
    }

    // Public so that a test can look at the entries. It has to wait until the expected requests
    // have arrived, because reading them directly bypasses the mutex.
    std::vector<std::unique_ptr<cms::Destination>> replyTos;
    std::vector<std::string> correlationIds;

  private:
    std::mutex m_mutex;
    std::unique_ptr<cms::Session> m_session;
    std::unique_ptr<cms::MessageProducer> m_producer;
    std::unique_ptr<cms::MessageConsumer> m_consumer;
};

// A service that answers every request with the bytes and properties given,
// and with the request's correlation id unless told another (correlation).
class RawReplyService : public cms::MessageListener
{
  public:
    // The correlation pointer is stored without copying the text, so the string must outlive the
    // service; string literals do. Null means the request's own id, while an empty string is an id
    // in its own right and is sent as such.
    RawReplyService(cms::Connection& connection, const std::string& queue,
                    std::vector<unsigned char> body, int code, const std::string& reason,
                    const char* correlation = nullptr)
        : m_body(std::move(body)),
          m_code(code),
          m_reason(reason),
          m_correlation(correlation),
          m_session(connection.createSession()),
          m_producer(m_session->createProducer(nullptr)),
          m_consumer(m_session->createConsumer(m_session->createQueue(queue).get()))
    {
        m_consumer->setMessageListener(this);
    }
    ~RawReplyService() override { m_consumer->close(); }

    void onMessage(const cms::Message* message) override
    {
        const cms::Destination* replyTo = message->getCMSReplyTo();
        if (!replyTo)
            return;
        auto reply = m_session->createBytesMessage(m_body.data(), m_body.size());
        // Code 0 and an empty reason are left out as properties, so the sender sees a reply that
        // has none, not one with zero or empty values.
        if (m_code != 0)
            reply->setIntProperty("CODE", m_code);
        if (!m_reason.empty())
            reply->setStringProperty("REASON", m_reason);
        reply->setCMSCorrelationID(m_correlation ? m_correlation : message->getCMSCorrelationID());
        m_producer->send(replyTo, reply.get(), cms::DeliveryMode::NON_PERSISTENT, 4, 0);
    }

  private:
    std::vector<unsigned char> m_body;
    int m_code;
    std::string m_reason;
    const char* m_correlation;
    std::unique_ptr<cms::Session> m_session;
    std::unique_ptr<cms::MessageProducer> m_producer;
    std::unique_ptr<cms::MessageConsumer> m_consumer;
};

// A version reply offering 9.0.0 whose last field breaks off: the fields
// before it read well.
std::vector<unsigned char> BrokenVersionReply()
{
    NetMsg program;
    program.addI32("MAJOR", 9);
    program.addI32("MINOR", 0);
    program.addI32("REVISION", 0);
    NetMsg info;
    info.addMsg("tavrinel", program);
    NetMsg reply;
    reply.addMsg("VERSION_INFO", info);
    reply.addString("TAIL", "x");
    // The length is an upper bound for the buffer, and writeMsg reports how much was really used.
    // The cut below has to count from that figure to hit the last field.
    std::vector<unsigned char> bytes(reply.length());
    uint32_t written = 0;
    (void)reply.writeMsg(bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
    bytes.resize(written - 2);  // "x" loses its NUL and the message its terminator
    // The stray byte takes the place of the NUL, so the string runs on to the end of the buffer
    // without ever being closed.
    bytes.push_back(0xEE);
    return bytes;
}

// A reply that cannot be read to its end must not hand over the fields that did read well. The
// handler gets a null message and a failure code, and a failure the service reported itself takes
// precedence over the format error.
TEST_F(NetSenderTest, ReplyThatBreaksHalfWayIsAFailedReplyWithoutMessage)
{
    struct Case
    {
        const char* label;
        int code;  // the service's "CODE" (0: none)
        const char* reason;
        int wantCode;
        const char* wantText;
    };
    const Case cases[] = {
        {"a success turns into a failure", 0, "", NETMSG_BAD_FORMAT, "Badly composed message"},
        {"a failure keeps the service's code and reason", 7, "No such game", 7, "No such game"},
    };
    const std::vector<unsigned char> body = BrokenVersionReply();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string queue = UniqueName(std::to_string(c.code));
        RawReplyService service(*connection, queue, body, c.code, c.reason);
        NetSenderEvt* sender = manager.CreateSenderEvt(&events, queue, false);
        // Created anew for each case, so exactly one assertion message is expected every time
        // round.
        AssertCatcher asserts;
        ASSERT_EQ(0, sender->Send(Request(1), 5000));
        ASSERT_TRUE(RunLoopUntil([&] { return !events.sender.empty(); }, 5000));
        const NetServerSenderEvent& e = *events.sender[0];
        EXPECT_FALSE(e.IsTimedOut());
        EXPECT_FALSE(e.IsStatus());
        EXPECT_EQ(c.wantCode, e.GetCode());
        EXPECT_EQ(c.wantText, e.GetText());
        EXPECT_EQ(nullptr, e.GetReply());
        ASSERT_EQ(1u, asserts.messages().size());
        EXPECT_EQ("Badly composed message", asserts.messages()[0]);
        // The request is finished on the GUI thread after its event is queued.
        EXPECT_TRUE(RunLoopUntil([&] { return sender->GetPendingCount() == 0; }, 5000));
        // The next case waits for the list to be non-empty, and an event left over from this one
        // would end that wait too early. The reference e is invalid from here on.
        events.sender.clear();
    }
}

TEST_F(NetSenderTest, SendWaitLeavesTheReplyAsItWasForABrokenBody)
{
    const std::string queue = UniqueName("WAIT");
    RawReplyService service(*connection, queue, BrokenVersionReply(), 0, "");
    AssertCatcher asserts;
    NetMsg reply;
    // A field set beforehand shows whether the caller's message was touched: neither cleared nor
    // filled with the fields read before the break.
    reply.addI32("PRESET", 1);
    // Unlike the event sender, which turns the same reply into NETMSG_BAD_FORMAT, this call
    // returns the service's own code, here success. The caller sees the broken body only in the
    // assertion and the unchanged message.
    EXPECT_EQ(NETMSG_OK, manager.SendWait(queue, Request(1), reply, 5000));
    EXPECT_EQ(1u, reply.getFieldCount());
    EXPECT_TRUE(reply.hasField("PRESET"));
    ASSERT_EQ(1u, asserts.messages().size());
    EXPECT_EQ("Badly composed message", asserts.messages()[0]);
}

TEST_F(NetSenderTest, SendersOfAConnectionShareOneReplyTopicUntilTheConnectionChanges)
{
    const std::string queue = UniqueName("TOPICS");
    RecordingService service(*connection, queue);
    NetSenderEvt* first = manager.CreateSenderEvt(&events, queue, false);
    NetSenderEvt* second = manager.CreateSenderEvt(&events, queue, false);
    // A short grace lets the unanswered request leave the pending count at about 2100 ms, so the
    // wait for both counts to reach 0 ends in time.
    first->SetLateReplyGrace(100);
    for (int32_t i = 0; i < 30; ++i)
        ASSERT_EQ(0, (i % 2 ? second : first)->Send(Request(i), 5000));
    NetMsg unanswered = Request(99);
    unanswered.addBool("NO_REPLY", true);
    // The time-out is the message's time to live too: long enough that a busy
    // broker still hands the request over before it expires.
    ASSERT_EQ(0, first->Send(unanswered, 2000));
    ASSERT_TRUE(RunLoopUntil([&] { return service.CountReceived() == 31; }, 10000));
    ASSERT_TRUE(RunLoopUntil(
        [&] { return first->GetPendingCount() + second->GetPendingCount() == 0; }, 10000));
    // Thirty replies and the one time-out of the request that asked for no answer.
    EXPECT_EQ(31u, events.sender.size());
    ASSERT_EQ(31u, service.replyTos.size());
    std::set<std::string> names;
    for (const auto& topic : service.replyTos) {
        EXPECT_EQ(cms::Destination::TEMPORARY_TOPIC, topic->getDestinationType());
        names.insert(topic->getName());
    }
    EXPECT_EQ(1u, names.size());
    const std::set<std::string> ids(service.correlationIds.begin(), service.correlationIds.end());
    // The ids must differ across both senders and not just within one, because they share a topic
    // and the id alone tells their replies apart.
    EXPECT_EQ(31u, ids.size());
    EXPECT_EQ(0u, ids.count(""));
    EXPECT_EQ(0, service.CountGone());  // the topic outlives its requests

    // A new connection gets a topic of its own; the old one goes on the broker.
    std::unique_ptr<cms::Connection> other = ConnectToTestBroker();
    // The senders made on the old connection go before the new one is set. With them gone the old
    // reply topic is given up, which the count of deleted topics below relies on.
    manager.DeleteAll();
    manager.SetConnection(other.get());
    NetSenderEvt* third = manager.CreateSenderEvt(&events, queue, false);
    ASSERT_EQ(0, third->Send(Request(100), 5000));
    ASSERT_TRUE(RunLoopUntil([&] { return events.sender.size() == 32; }, 5000));
    ASSERT_EQ(32u, service.replyTos.size());
    EXPECT_EQ(0u, names.count(service.replyTos.back()->getName()));
    // There are 32 entries now. The last names the topic of the new connection, which is still in
    // use, so it is not counted.
    EXPECT_EQ(31, service.CountGone());  // the first 31 named the deleted topic
    manager.DeleteAll();
    other->close();
    // The manager would otherwise keep a pointer to the connection that is destroyed when this
    // test returns.
    manager.SetConnection(connection.get());
}

// The service does answer at once, but with an id that matches no pending request. The sender must
// ignore that answer and let the request time out as if nobody had replied.
TEST_F(NetSenderTest, ReplyWithoutTheRequestsCorrelationIdIsDropped)
{
    struct Case
    {
        const char* label;
        const char* correlation;
    };
    const Case cases[] = {
        {"no correlation id", ""},
        {"an id no request has", "no-such-request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string queue = UniqueName(c.correlation[0] ? "FOREIGN" : "ANONYMOUS");
        // The empty string of the first case is not null, so the service really sends an empty id
        // and does not fall back to the request's.
        RawReplyService service(*connection, queue, {}, 0, "", c.correlation);
        NetSenderEvt* sender = manager.CreateSenderEvt(&events, queue, false);
        ASSERT_EQ(0, sender->Send(Request(1), 600));
        ASSERT_TRUE(RunLoopUntil([&] { return !events.sender.empty(); }, 5000));
        RunLoopFor(200);
        ASSERT_EQ(1u, events.sender.size());
        EXPECT_TRUE(events.sender[0]->IsTimedOut());
        events.sender.clear();
        manager.DeleteSenderEvt(sender);
    }
}

// A send to a topic expects no answer: nothing becomes pending, and 400 ms after a send with a 200
// ms time-out there is still no event.
TEST_F(NetSenderTest, TopicSenderOnlyPublishes)
{
    const std::string topic = UniqueName("BROADCAST");
    std::atomic<int> got{0};
    TestService listener(
        manager, topic,
        [&](TestService&, const NetMsg& m) {
            if (SeqOf(&m) == 5)
                ++got;
        },
        true);
    NetSenderEvt* sender = manager.CreateSenderEvt(&events, topic, true);
    ASSERT_EQ(0, sender->Send(Request(5), 200));
    EXPECT_EQ(0u, sender->GetPendingCount());
    ASSERT_TRUE(RunLoopUntil([&] { return got.load() == 1; }, 3000));
    RunLoopFor(400);
    EXPECT_TRUE(events.sender.empty());
}

TEST_F(NetSenderTest, FirstSendOpensTheSenderAndStartsWatchingPresence)
{
    LogCapture log;
    const std::string queue = UniqueName("PRESENCE");
    // A plain consumer stands for the service (it watches no presence itself).
    std::unique_ptr<cms::Session> session = connection->createSession();
    std::unique_ptr<cms::Queue> q = session->createQueue(queue);
    std::unique_ptr<cms::MessageConsumer> consumer = session->createConsumer(q.get());
    NetSenderEvt* sender = manager.CreateSenderEvt(&events, queue, false);
    // Creating the sender must not open it. The pause gives a presence message time to appear if
    // it did.
    RunLoopFor(300);
    EXPECT_TRUE(log.TextsStartingWith("Initial Connection for " + queue).empty());
    ASSERT_EQ(0, sender->Send(Request(1), 3000));
    EXPECT_TRUE(
        RunLoopUntil([&] { return log.Contains("Initial Connection for " + queue); }, 3000));
    EXPECT_NE(nullptr, consumer->receive(3000));
}

TEST_F(NetSenderTest, DelayedSendReachesTheApplicationAndGoesOutWith3500)
{
    const std::string queue = UniqueName("DELAYED");
    // A plain consumer sees the request as the broker delivers it.
    std::unique_ptr<cms::Session> session = connection->createSession();
    std::unique_ptr<cms::Queue> q = session->createQueue(queue);
    std::unique_ptr<cms::MessageConsumer> consumer = session->createConsumer(q.get());

    // With no handler for the event here, it has to travel on to the application, where the test's
    // handler picks it up.
    wxEvtHandler page;  // handles nothing
    NetSenderEvt* sender = manager.CreateSenderEvt(&page, queue, false);
    int handled = 0;
    bool sent = false;
    SetAppDelayedSendHandler([&](NetListEventDelayedSend& e) {
        ++handled;
        EXPECT_EQ(sender, e.GetSender());
        EXPECT_EQ(3500, e.GetTimeout());
        EXPECT_EQ(wxID_ANY, e.GetId());
        // The actual send happens here, in the handler. SendDelayed has only queued the event,
        // which is why nothing was pending before.
        sent = e.Send();
    });
    ASSERT_EQ(0, sender->SendDelayed(Request(8)));
    EXPECT_EQ(0u, sender->GetPendingCount());  // nothing went out yet
    ASSERT_TRUE(RunLoopUntil([&] { return handled == 1; }, 3000));
    // The handler captures local variables by reference, so it is removed before they go out of
    // scope.
    SetAppDelayedSendHandler(nullptr);
    EXPECT_TRUE(sent);

    std::unique_ptr<cms::Message> received = consumer->receive(3000);
    ASSERT_NE(nullptr, received);
    // The broker client sets the expiry to the send time plus the time to live, so the difference
    // gives back the time-out the sender used.
    EXPECT_EQ(3500, received->getCMSExpiration() - received->getCMSTimestamp());
    EXPECT_EQ(cms::DeliveryMode::NON_PERSISTENT, received->getCMSDeliveryMode());
    EXPECT_EQ(4, received->getCMSPriority());
    ASSERT_NE(nullptr, received->getCMSReplyTo());
    EXPECT_EQ(cms::Destination::TEMPORARY_TOPIC, received->getCMSReplyTo()->getDestinationType());
    const auto* bytes = dynamic_cast<const cms::BytesMessage*>(received.get());
    ASSERT_NE(nullptr, bytes);
    NetMsg body;
    ASSERT_EQ(NETMSG_OK, body.readMsg(bytes->getBodyBytes().data(),
                                      static_cast<uint32_t>(bytes->getBodyLength())));
    EXPECT_EQ(8, SeqOf(&body));
    // The whole buffer of the size bound is the body.
    EXPECT_EQ(Request(8).length(), bytes->getBodyLength());
}

TEST_F(NetSenderTest, DelayedSendOfADeletedSenderDoesNothing)
{
    wxEvtHandler page;
    NetSenderEvt* sender = manager.CreateSenderEvt(&page, UniqueName("GONE"), false);
    int handled = 0;
    // Starts as true so that the check at the end proves that Send ran and returned false.
    bool sent = true;
    SetAppDelayedSendHandler([&](NetListEventDelayedSend& e) {
        ++handled;
        sent = e.Send();
    });
    sender->SendDelayed(Request(1));
    // Deleted after the event was queued and before the loop delivers it. The event still arrives,
    // but it must notice that its sender is gone.
    manager.DeleteSenderEvt(sender);
    ASSERT_TRUE(RunLoopUntil([&] { return handled == 1; }, 3000));
    SetAppDelayedSendHandler(nullptr);
    EXPECT_FALSE(sent);
}

TEST_F(NetSenderTest, EmptyMessageIsTwoZeroBytes)
{
    const std::string queue = UniqueName("EMPTY");
    std::unique_ptr<cms::Session> session = connection->createSession();
    std::unique_ptr<cms::Queue> q = session->createQueue(queue);
    std::unique_ptr<cms::MessageConsumer> consumer = session->createConsumer(q.get());
    // A plain sender without an event handler is enough, as the test looks only at the bytes that
    // reach the queue.
    NetSender* sender = manager.CreateSender(queue, false);
    ASSERT_EQ(0, sender->Send(NetMsg(), 2000));
    std::unique_ptr<cms::Message> received = consumer->receive(3000);
    const auto* bytes = dynamic_cast<const cms::BytesMessage*>(received.get());
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ((std::vector<unsigned char>{0, 0}), bytes->getBodyBytes());
}

}  // namespace
