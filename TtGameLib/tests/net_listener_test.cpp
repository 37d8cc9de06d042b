// Endpoint manager, listeners, service presence and the service side of the
// request/reply envelope, against the test broker.
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cms/cms.h>

#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetListener.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/tests/support/NetTestApp.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "TtGameLib/tests/support/TestSupport.h"

namespace {

// The tests call this again with the same stem to get the name they expect in a log line, so the
// result must be the same within a test.
std::string UniqueName(const std::string& stem)
{
    return TestDestinationName("TEST.LISTENER.", stem);
}

// The buffer is exactly length() bytes, so the body sizes checked below can be compared with
// length() directly.
std::vector<unsigned char> Bytes(const NetMsg& m)
{
    std::vector<unsigned char> body(m.length(), 0);
    (void)m.writeMsg(body.data(), static_cast<uint32_t>(body.size()));
    return body;
}

// The recorder serves as the event sink of the listeners and senders made in the tests. SendRaw
// goes around the manager with a plain producer, so a test can send bodies and types that the
// library's own senders might not.
class NetListenerTest : public BrokerTest
{
  protected:
    // Sends a bytes message with the given body to a queue (or topic) by a
    // plain producer, with reply-to when given.
    void SendRaw(const std::string& name, const std::vector<unsigned char>& body,
                 const cms::Destination* replyTo = nullptr, bool topic = false,
                 const std::string& type = std::string())
    {
        std::unique_ptr<cms::Destination> dest;
        if (topic)
            dest = session->createTopic(name);
        else
            dest = session->createQueue(name);
        auto producer = session->createProducer(dest.get());
        auto message = session->createBytesMessage(body.data(), body.size());
        // Null leaves the message without a reply destination, which is the case the reply-failure
        // test needs.
        message->setCMSReplyTo(replyTo);
        if (!type.empty())
            message->setCMSType(type);
        producer->send(message.get());
    }

    EventRecorder events;
};

// Kept first: when the cases run one by one, or in order, this one makes the
// first endpoint of its process.
TEST_F(NetListenerTest, EndpointIdsStartAt4096AndGrowAcrossManagers)
{
    // A second manager on the same connection. Creating endpoints by turns in both shows that the
    // ids come from one shared counter: 4096 to 4099 in order of creation.
    NetServer other;
    other.SetConnection(connection.get());
    NetSender* a = manager.CreateSender(UniqueName("A"), false);
    NetListener* b = other.CreateListener(UniqueName("B"), true);
    NetListenerEvt* c = manager.CreateListenerEvt(&events, UniqueName("C"), false);
    NetSenderEvt* d = other.CreateSenderEvt(&events, UniqueName("D"), true);
    // Exact, so it holds only while no earlier code in the process has taken an id from the
    // counter.
    EXPECT_EQ(4096, a->GetId());
    EXPECT_EQ(a->GetId() + 1, b->GetId());
    EXPECT_EQ(a->GetId() + 2, c->GetId());
    EXPECT_EQ(a->GetId() + 3, d->GetId());
    EXPECT_EQ(0, other.DeleteAll());
}

TEST_F(NetListenerTest, ManagerLogsCreationAndDeletesInListOrder)
{
    LogCapture log;
    // Deleting from an empty manager succeeds, also twice in a row.
    EXPECT_EQ(0, manager.DeleteAll());
    EXPECT_EQ(0, manager.DeleteAll());

    // Made before the two listeners but expected to stop after them, which shows that DeleteAll
    // goes list by list and not by overall age.
    NetListenerEvt* e1 = manager.CreateListenerEvt(&events, UniqueName("E1"), true);
    NetListener* l1 = manager.CreateListener(UniqueName("L1"), true);
    NetListener* l2 = manager.CreateListener(UniqueName("L2"), true);
    NetSender* s1 = manager.CreateSender(UniqueName("S1"), false);
    NetSenderEvt* s2 = manager.CreateSenderEvt(&events, UniqueName("S2"), false);
    EXPECT_EQ(2u, manager.GetListenerCount());
    EXPECT_EQ(1u, manager.GetListenerEvtCount());
    EXPECT_EQ(1u, manager.GetSenderCount());
    EXPECT_EQ(1u, manager.GetSenderEvtCount());
    EXPECT_NE(nullptr, s1);
    EXPECT_NE(nullptr, s2);

    l1->StartListening();
    l2->StartListening();
    e1->StartListening();
    EXPECT_EQ(0, manager.DeleteAll());
    // The counts are unsigned, so a sum of zero means that all four lists are empty.
    EXPECT_EQ(0u, manager.GetListenerCount() + manager.GetListenerEvtCount() +
                      manager.GetSenderCount() + manager.GetSenderEvtCount());
    // Log lines can be held back until a flush, so this comes before reading them.
    wxLog::FlushActive();

    const std::vector<LoggedLine> lines = log.Lines();
    // Looks for one line that matches in text, code and debug level together. A line without a
    // code does not count.
    auto has = [&](const std::string& text, uint32_t code) {
        for (const LoggedLine& l : lines)
            if (l.text == text && l.hasCode && l.code == code && l.level == wxLOG_Debug)
                return true;
        return false;
    };
    EXPECT_TRUE(has("Sender created for " + UniqueName("S1"), 0xDD031001));
    EXPECT_TRUE(has("Sender (Event) created for " + UniqueName("S2"), 0xDD031001));
    // Listeners before listener events, each list in creation order.
    EXPECT_EQ((std::vector<std::string>{"Stopped listening for " + UniqueName("L1"),
                                        "Stopped listening for " + UniqueName("L2"),
                                        "Stopped listening for " + UniqueName("E1")}),
              log.TextsStartingWith("Stopped listening for TEST"));
}

TEST_F(NetListenerTest, CreationLinesNameTheIds)
{
    LogCapture log;
    NetListener* l = manager.CreateListener(UniqueName("L"), true);
    NetListenerEvt* e = manager.CreateListenerEvt(&events, UniqueName("E"), true);
    wxLog::FlushActive();
    // Events carry the same id, so this line lets a reader of the log match an event to its
    // destination.
    EXPECT_TRUE(log.Contains("Listener \"" + UniqueName("L") +
                             "\" created [id=" + std::to_string(l->GetId()) + "]"));
    EXPECT_TRUE(log.Contains("Listener (Event) \"" + UniqueName("E") +
                             "\" created [id=" + std::to_string(e->GetId()) + "]"));
}

TEST_F(NetListenerTest, DeletingOneEndpointStopsAndDropsIt)
{
    NetListenerEvt* keep = manager.CreateListenerEvt(&events, UniqueName("KEEP"), true);
    NetListenerEvt* drop = manager.CreateListenerEvt(&events, UniqueName("DROP"), true);
    NetSenderEvt* sender = manager.CreateSenderEvt(&events, UniqueName("SEND"), true);
    manager.DeleteListenerEvt(drop);
    manager.DeleteSenderEvt(sender);
    // A null pointer is accepted and removes nothing, as the count of one below confirms.
    manager.DeleteListenerEvt(nullptr);
    EXPECT_EQ(1u, manager.GetListenerEvtCount());
    EXPECT_EQ(0u, manager.GetSenderEvtCount());
    // A stopped listener would give "(not connected)", so the name shows that the remaining one
    // was left alone.
    EXPECT_EQ(UniqueName("KEEP"), keep->GetName());
}

TEST_F(NetListenerTest, BodiesOfFourBytesOrMoreReachTheHandlerWithTheirReplyTo)
{
    const std::string queue = UniqueName("IN");
    NetListenerEvt* listener = manager.CreateListenerEvt(&events, queue, false);
    listener->StartListening();

    // Bodies of one, two and three bytes raise no event at all, not even a status.
    SendRaw(queue, {0x00});
    SendRaw(queue, {0x00, 0x00});
    SendRaw(queue, {0x00, 0x00, 0xC4});
    SendRaw(queue, {0x00, 0x00, 0xC4, 0x00});  // an empty message and a spare byte
    // A map message on the same queue is passed over, as the listener delivers bytes messages.
    auto map = session->createMapMessage();
    map->setInt("SEQ", 1);
    session->createProducer(session->createQueue(queue).get())->send(map.get());
    SendRaw(queue, Bytes(Request(9)), nullptr, false, "Advisory");  // swallowed as an advisory
    SendRaw(queue, Bytes(Request(10)));

    // Seven messages are sent and two events expected. Request 10 goes last, so once it has
    // arrived the earlier ones have had their turn.
    ASSERT_TRUE(RunLoopUntil([&] { return events.listener.size() >= 2; }, 5000));
    // Leaves time for an event that should not come, since the wait above ends at the second one.
    RunLoopFor(300);
    ASSERT_EQ(2u, events.listener.size());
    const NetServerListenerEvent& empty = *events.listener[0];
    EXPECT_EQ(EVT_NET_LISTENER_MESSAGE, empty.GetEventType());
    EXPECT_EQ(listener->GetId(), empty.GetId());
    EXPECT_EQ(listener, empty.GetSource());
    EXPECT_FALSE(empty.IsStatus());
    ASSERT_NE(nullptr, empty.GetMsg());
    // Four bytes are enough for a message without fields, and the spare last byte is not an error.
    EXPECT_EQ(0u, empty.GetMsg()->getFieldCount());
    int32_t seq = 0;
    ASSERT_NE(nullptr, events.listener[1]->GetMsg());
    EXPECT_EQ(NETMSG_OK, events.listener[1]->GetMsg()->getI32("SEQ", seq));
    EXPECT_EQ(10, seq);
    EXPECT_EQ(0, events.listener[1]->GetCode());
    EXPECT_EQ("", events.listener[1]->GetText());
}

TEST_F(NetListenerTest, BodyThatBreaksHalfWayIsDropped)
{
    const std::string queue = UniqueName("BROKEN");
    NetListenerEvt* listener = manager.CreateListenerEvt(&events, queue, false);
    listener->StartListening();
    // Its first field reads well, then the value of the second is cut short.
    NetMsg request = Request(11);
    request.addI32("MORE", 1);
    std::vector<unsigned char> broken = Bytes(request);
    broken.resize(broken.size() - 8);

    AssertCatcher asserts;
    // The broken body goes between two good ones, so the arrival of 12 shows that the listener
    // keeps working after dropping it.
    SendRaw(queue, Bytes(Request(10)));
    SendRaw(queue, broken);
    SendRaw(queue, Bytes(Request(12)));
    ASSERT_TRUE(RunLoopUntil([&] { return events.listener.size() >= 2; }, 5000));
    RunLoopFor(200);
    ASSERT_EQ(2u, events.listener.size());
    int32_t seq = 0;
    EXPECT_EQ(NETMSG_OK, events.listener[0]->GetMsg()->getI32("SEQ", seq));
    EXPECT_EQ(10, seq);
    EXPECT_EQ(NETMSG_OK, events.listener[1]->GetMsg()->getI32("SEQ", seq));
    EXPECT_EQ(12, seq);
    // The broken body raises one assert and no event, neither a message nor a status.
    ASSERT_EQ(1u, asserts.messages().size());
    EXPECT_EQ("Badly composed message", asserts.messages()[0]);
}

TEST_F(NetListenerTest, ServiceRepliesOnTheRequestsReplyTopic)
{
    const std::string queue = UniqueName("SERVICE");
    // The handler picks the reply by SEQ: 1 sends the request back as a success with a text, other
    // values send code 5 with neither text nor body.
    TestService service(manager, queue, [](TestService& s, const NetMsg& m) {
        int32_t seq = 0;
        (void)m.getI32("SEQ", seq);
        if (seq == 1)
            s.ReplySuccess(0, "fine", &m);
        else
            s.Reply(5, nullptr, nullptr);
    });
    auto replyTopic = session->createTemporaryTopic();
    // The consumer has to exist before the request goes out. A topic does not keep messages for
    // later consumers, so a quick reply would be lost.
    auto replies = session->createConsumer(replyTopic.get());

    SendRaw(queue, Bytes(Request(1)), replyTopic.get());
    std::unique_ptr<cms::Message> first = replies->receive(5000);
    ASSERT_NE(nullptr, first);
    // Code and reason travel as properties beside the body, so a receiver can read them without
    // parsing the message.
    EXPECT_EQ(0, first->getIntProperty("CODE"));
    EXPECT_EQ("fine", first->getStringProperty("REASON"));
    // Replies are persistent, with priority 4, and an expiration of 0 means that they do not
    // expire.
    EXPECT_EQ(cms::DeliveryMode::PERSISTENT, first->getCMSDeliveryMode());
    EXPECT_EQ(4, first->getCMSPriority());
    EXPECT_EQ(0, first->getCMSExpiration());
    const auto* bytes = dynamic_cast<const cms::BytesMessage*>(first.get());
    ASSERT_NE(nullptr, bytes);
    EXPECT_EQ(Request(1).length(), bytes->getBodyLength());
    NetMsg body;
    ASSERT_EQ(NETMSG_OK, body.readMsg(bytes->getBodyBytes().data(),
                                      static_cast<uint32_t>(bytes->getBodyLength())));
    int32_t seq = 0;
    EXPECT_EQ(NETMSG_OK, body.getI32("SEQ", seq));
    EXPECT_EQ(1, seq);

    SendRaw(queue, Bytes(Request(2)), replyTopic.get());
    std::unique_ptr<cms::Message> second = replies->receive(5000);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(5, second->getIntProperty("CODE"));
    // A null text leaves the property out instead of sending an empty one, and a null message
    // gives a body of zero bytes.
    EXPECT_FALSE(second->propertyExists("REASON"));
    const auto* bare = dynamic_cast<const cms::BytesMessage*>(second.get());
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ(0u, bare->getBodyLength());
}

TEST_F(NetListenerTest, ReplyLinesNameKindListenerAndReason)
{
    LogCapture log;
    const std::string queue = UniqueName("LINES");
    TestService service(manager, queue, [](TestService& s, const NetMsg& m) {
        int32_t seq = 0;
        (void)m.getI32("SEQ", seq);
        if (seq == 1)
            s.ReplySuccess(0, "ok", nullptr);
        else if (seq == 2)
            s.ReplyFailure(0xFE0C1234, "No such game", nullptr);
        else
            s.Reply(7, "plain", nullptr);
    });
    auto replyTopic = session->createTemporaryTopic();
    auto replies = session->createConsumer(replyTopic.get());
    for (int32_t i = 1; i <= 3; ++i) {
        // One request at a time, so each reply is received before the next is asked for.
        SendRaw(queue, Bytes(Request(i)), replyTopic.get());
        ASSERT_NE(nullptr, replies->receive(5000));
    }
    // The reply can arrive before the service has written its line, so the log gets a little time.
    RunLoopFor(100);
    EXPECT_TRUE(log.Contains("Success replied to " + queue + "/ok"));
    EXPECT_TRUE(log.Contains("Failure replied to " + queue + "/No such game"));
    EXPECT_TRUE(log.Contains("Reply (7) to " + queue + "/plain"));
    // A failure is logged twice: once as a reply line like the others, and once as its bare
    // reason, an error with the failure code. This looks for the second.
    bool failureLogged = false;
    for (const LoggedLine& l : log.Lines())
        if (l.text == "No such game" && l.level == wxLOG_Error && l.code == 0xFE0C1234)
            failureLogged = true;
    EXPECT_TRUE(failureLogged);
    ASSERT_TRUE(RunLoopUntil([&] { return log.Contains("Reply received for " + queue); }, 3000));
}

TEST_F(NetListenerTest, ReplyWithNothingToAnswerReportsStatus)
{
    LogCapture log;
    const std::string queue = UniqueName("NOREPLYTO");
    NetListenerEvt* listener = manager.CreateListenerEvt(&events, queue, false);
    listener->StartListening();
    // No request has come in yet, so there is nothing to answer. The call returns the error and
    // also posts a status event, which becomes the first of the three.
    EXPECT_EQ(NETMSG_REPLY_NOT_SUPPORTED, listener->Reply(0, nullptr, nullptr));

    SendRaw(queue, Bytes(Request(1)));  // no reply-to
    ASSERT_TRUE(RunLoopUntil([&] { return events.listener.size() >= 2; }, 5000));
    // The last request named no reply destination, so this is refused like the call before any
    // request.
    EXPECT_EQ(NETMSG_REPLY_NOT_SUPPORTED, listener->ReplySuccess(0, "x", nullptr));
    ASSERT_TRUE(RunLoopUntil([&] { return events.listener.size() >= 3; }, 5000));

    // The order is status, message, status: the first refusal, the request itself, the second
    // refusal.
    const NetServerListenerEvent& status = *events.listener[0];
    EXPECT_EQ(EVT_NET_LISTENER_STATUS, status.GetEventType());
    EXPECT_TRUE(status.IsStatus());
    EXPECT_EQ(NET_STATUS_REPLY_FAILED, status.GetCode());
    EXPECT_EQ(queue, status.GetText());
    EXPECT_EQ(nullptr, status.GetMsg());
    EXPECT_FALSE(events.listener[1]->IsStatus());
    EXPECT_TRUE(events.listener[2]->IsStatus());
    // One line for each of the two refused replies.
    EXPECT_EQ(2u, log.TextsStartingWith("Reply not supported on " + queue).size());
}

TEST_F(NetListenerTest, StoppedListenerHasNoNameAndStopsAgainHarmlessly)
{
    LogCapture log;
    const std::string queue = UniqueName("STOP");
    NetListener* listener = manager.CreateListener(queue, false);
    listener->StartListening();
    EXPECT_EQ(queue, listener->GetName());
    EXPECT_EQ(0, listener->StopListening());
    // Stopping gives up the destination, so callers who need the name must read it first. The
    // second stop still returns 0 but logs this placeholder.
    EXPECT_EQ("(not connected)", listener->GetName());
    EXPECT_EQ(0, listener->StopListening());
    wxLog::FlushActive();
    EXPECT_TRUE(log.Contains("Start listening for " + queue));
    EXPECT_TRUE(log.Contains("Stopped listening for " + queue));
    EXPECT_TRUE(log.Contains("Stopped listening for (not connected)"));
    // A stopped listener cannot be started again; a new one has to be created.
    EXPECT_THROW(listener->StartListening(), cms::CMSException);
}

TEST_F(NetListenerTest, PresenceFollowsConsumerCountsOneZeroOneTwo)
{
    LogCapture log;
    const std::string queue = UniqueName("PRESENT");
    PresenceSender sender(manager, queue, false);
    // Keeps just the three presence lines of this queue, so other log output does not disturb the
    // counts waited for below.
    auto lines = [&] {
        wxLog::FlushActive();
        std::vector<std::string> out;
        for (const LoggedLine& l : log.Lines())
            if (l.text == "Initial Connection for " + queue ||
                l.text == "Connection Lost for " + queue ||
                l.text == "Connection Restored for " + queue)
                out.push_back(l.text);
        return out;
    };
    // Opened before the sender, so its presence has to be learned when the sender opens. Each
    // later change waits for its own line, or two changes could run together.
    auto consumer1 = session->createConsumer(session->createQueue(queue).get());
    ASSERT_EQ(0, sender.Send(Request(1), 100));  // opens: the broker replays consumer 1
    ASSERT_TRUE(RunLoopUntil([&] { return lines().size() == 1; }, 3000));
    consumer1->close();
    ASSERT_TRUE(RunLoopUntil([&] { return lines().size() == 2; }, 3000));
    auto consumer2 = session->createConsumer(session->createQueue(queue).get());
    ASSERT_TRUE(RunLoopUntil([&] { return lines().size() == 3; }, 3000));
    // Going from one consumer to two is also reported as restored, although the service was not
    // lost in between.
    auto consumer3 = session->createConsumer(session->createQueue(queue).get());
    ASSERT_TRUE(RunLoopUntil([&] { return lines().size() == 4; }, 3000));
    EXPECT_EQ((std::vector<std::string>{
                  "Initial Connection for " + queue, "Connection Lost for " + queue,
                  "Connection Restored for " + queue, "Connection Restored for " + queue}),
              lines());
    // The log line comes before its hook: wait for the last hook too.
    EXPECT_TRUE(RunLoopUntil([&] { return sender.Hooks().size() == 4; }, 3000));
    EXPECT_EQ((std::vector<std::string>{"initial", "lost", "restored", "restored"}),
              sender.Hooks());
    // The initial connection and both restored ones are added up. A loss takes nothing away, so
    // this is not the number of consumers.
    EXPECT_EQ(3, sender.GetConnectedCount());
    for (const LoggedLine& l : log.Lines()) {
        if (l.text == "Initial Connection for " + queue) {
            EXPECT_EQ(0xDD031006u, l.code);
        } else if (l.text == "Connection Lost for " + queue) {
            EXPECT_EQ(0xDD031004u, l.code);
        } else if (l.text == "Connection Restored for " + queue) {
            EXPECT_EQ(0xDD031005u, l.code);
        }
    }
}

TEST_F(NetListenerTest, AdvisoriesAreReadByTypeAndConsumerCount)
{
    struct Case
    {
        const char* label;
        std::vector<int> counts;  // -1: an advisory without "consumerCount"
        std::vector<std::string> hooks;
        int connected;
    };
    // The first count above zero gives "initial", even after a loss: 0 then 1 gives "lost",
    // "initial" and one connection. Later counts above zero give "restored". An advisory without a
    // count runs no hook and leaves the next one to be the initial.
    const Case cases[] = {
        {"one zero one two", {1, 0, 1, 2}, {"initial", "lost", "restored", "restored"}, 3},
        {"lost first stays initial", {0, 1}, {"lost", "initial"}, 1},
        {"without a count", {-1, -1}, {}, 0},
        {"count after a countless one", {-1, 3}, {"initial"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new sender for each case, because it remembers whether it has been connected before.
        PresenceSender sender(manager, UniqueName("TABLE"), false);
        for (int n : c.counts) {
            cms::Message advisory;
            advisory.setCMSType("Advisory");
            if (n >= 0)
                advisory.setIntProperty("consumerCount", n);
            // True means that the message was taken as an advisory, also when it has no count and
            // changes nothing.
            EXPECT_TRUE(sender.ProcessAdvisoryMessage(&advisory));
        }
        EXPECT_EQ(c.hooks, sender.Hooks());
        EXPECT_EQ(c.connected, sender.GetConnectedCount());
    }
    PresenceSender sender(manager, UniqueName("ORDINARY"), false);
    cms::Message ordinary;
    ordinary.setIntProperty("consumerCount", 1);
    EXPECT_FALSE(sender.ProcessAdvisoryMessage(&ordinary));
    // The type is compared with its exact case. A consumer count alone does not make an advisory
    // either, as the check before shows.
    ordinary.setCMSType("advisory");
    EXPECT_FALSE(sender.ProcessAdvisoryMessage(&ordinary));
    EXPECT_TRUE(sender.Hooks().empty());
}

TEST_F(NetListenerTest, TopicListenerWatchesNoPresence)
{
    LogCapture log;
    const std::string topic = UniqueName("TOPIC");
    NetListener* listener = manager.CreateListener(topic, true);
    listener->StartListening();
    // On a queue a new consumer would bring a presence line. The fixed wait after it is needed
    // because none is expected here.
    auto other = session->createConsumer(session->createTopic(topic).get());
    RunLoopFor(400);
    for (const LoggedLine& l : log.Lines())
        EXPECT_EQ(std::string::npos, l.text.find("Connection")) << l.text;
}

TEST_F(NetListenerTest, SendWaitReturnsTheReplyBody)
{
    const std::string queue = UniqueName("WAIT");
    TestService service(manager, queue, [](TestService& s, const NetMsg& m) {
        int32_t seq = 0;
        (void)m.getI32("SEQ", seq);
        // An empty body is still an answer: the wait below ends with NETMSG_OK and a reply without
        // fields.
        if (seq == 2) {
            s.Reply(0, nullptr, nullptr);  // too short to parse
        } else {
            NetMsg reply = m;
            reply.addString("ANSWER", "yes");
            // The code 3 does not make SendWait fail, and neither it nor the text reaches the
            // caller. A service that has to report an error to SendWait must put it in the body.
            s.Reply(3, "code is not read", &reply);
        }
    });
    NetMsg reply;
    EXPECT_EQ(NETMSG_OK, manager.SendWait(queue, Request(1), reply, 5000));
    const char* answer = nullptr;
    EXPECT_EQ(NETMSG_OK, reply.getString("ANSWER", answer));
    EXPECT_STREQ("yes", answer);

    NetMsg empty;
    // The same call with a session handed in by the caller.
    EXPECT_EQ(NETMSG_OK, manager.SendWait(queue, Request(2), empty, 5000, session.get()));
    EXPECT_EQ(0u, empty.getFieldCount());
}

TEST_F(NetListenerTest, SendWaitWithoutServiceGivesNoReplyAndLeavesNoTopic)
{
    // A separate connection counts the broker's temporary topics, so the check does not depend on
    // what the sending side believes it has removed.
    auto watcher = ConnectToTestBrokerAsServices();
    const int before = CountBrokerTempTopics(*watcher);
    NetMsg reply;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(NETMSG_NO_REPLY, manager.SendWait(UniqueName("NOBODY"), Request(1), reply, 300));
    // No answer is reported before the full timeout has passed. The steady clock keeps this right
    // if the system time is set meanwhile.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(0u, reply.getFieldCount());
    // Not an exact match, since topics of other clients may go away during the wait. One more than
    // before would mean that the reply topic was left behind.
    EXPECT_LE(CountBrokerTempTopics(*watcher), before);
    // A name that cannot be sent to gives a different result from silence, so callers can tell the
    // two apart.
    EXPECT_EQ(NETMSG_NOT_DELIVERED, manager.SendWait("TEST.BAD,NAME", Request(1), reply, 300));
}

TEST_F(NetListenerTest, SendOnlyDeliversWithItsTimeToLive)
{
    const std::string queue = UniqueName("ONLY");
    auto consumer = session->createConsumer(session->createQueue(queue).get());
    EXPECT_EQ(NETMSG_OK, manager.SendOnly(queue, Request(4), 60000));
    std::unique_ptr<cms::Message> received = consumer->receive(5000);
    ASSERT_NE(nullptr, received);
    EXPECT_EQ(nullptr, received->getCMSReplyTo());
    // The expiration is the send time plus the time to live, so the difference gives back the
    // 60000 milliseconds exactly.
    EXPECT_EQ(60000, received->getCMSExpiration() - received->getCMSTimestamp());
    EXPECT_EQ(NETMSG_NOT_DELIVERED, manager.SendOnly("TEST.BAD,NAME", Request(1), 100));
    // A manager without a connection returns the same error as a bad name and does not throw.
    NetServer unconnected;
    EXPECT_EQ(NETMSG_NOT_DELIVERED, unconnected.SendOnly(queue, Request(1), 100));
}

}  // namespace
