// The stand-in services as a separate process against the test broker, with
// the client library's senders and list receivers on the other side.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <set>

#include <cms/cms.h>
#include <wx/app.h>

#include "TtGameLib/NetList.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/tests/support/NetTestApp.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "services/tests/support/StandIn.h"

namespace {

class ServicesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        logDir = MakeTempDir("tt-services");
        ASSERT_FALSE(logDir.empty());
        connection = ConnectToTestBroker();
        manager.SetConnection(connection.get());
    }
    void TearDown() override
    {
        // The endpoints are deleted first because they use the connection, which is closed only
        // afterwards.
        manager.DeleteAll();
        connection->close();
        RemoveTree(logDir);
    }

    std::string Name(const std::string& destination) const { return TestPrefix() + destination; }

    std::string LogText() const { return StandInLogText(logDir); }

    std::string logDir;
    std::unique_ptr<cms::Connection> connection;
    NetServer manager;
    EventRecorder events;
};

// Walks two levels, VERSION_INFO and the tavrinel message inside it. A null reply or a missing
// level gives null, so callers need a single check.
const NetMsg* VersionFields(const NetMsg* reply)
{
    const NetMsg* info = nullptr;
    const NetMsg* program = nullptr;
    if (reply && reply->getMsg("VERSION_INFO", info) == NETMSG_OK &&
        info->getMsg("tavrinel", program) == NETMSG_OK)
        return program;
    return nullptr;
}

TEST_F(ServicesTest, ServesTheVersionAndStopsCleanlyOnASignal)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // Drops the events of the pass before, so that the wait below cannot end early and
        // sender[0] is this pass's reply.
        events.sender.clear();
        StandIn standIn(StandInArgs(logDir, false));
        ASSERT_TRUE(standIn.WaitReady(15000));
        NetSenderEvt* sender =
            manager.CreateSenderEvt(&events, Name("LOBBY.SERVICE.FETCH_VERSION_INFO"), false);
        NetMsg request;
        request.addI16("DUMMY", 0);
        ASSERT_EQ(0, sender->Send(request, kRequestTimeoutMs));
        ASSERT_TRUE(RunLoopUntil([&] { return !events.sender.empty(); }, 7500));
        const NetServerSenderEvent& e = *events.sender[0];
        ASSERT_FALSE(e.IsTimedOut());
        ASSERT_FALSE(e.IsStatus());
        EXPECT_EQ(0, e.GetCode());
        const NetMsg* version = VersionFields(e.GetReply());
        ASSERT_NE(nullptr, version);
        const char* component = nullptr;
        // The start value -1 tells a missing field from a real one: the expected revision is 0,
        // which a variable starting at 0 would match without any field.
        int32_t major = -1, minor = -1, revision = -1;
        EXPECT_EQ(NETMSG_OK, version->getString("COMPONENT", component));
        EXPECT_STREQ("tavrinel", component);
        (void)version->getI32("MAJOR", major);
        (void)version->getI32("MINOR", minor);
        (void)version->getI32("REVISION", revision);
        EXPECT_EQ(1, major);
        EXPECT_EQ(2, minor);
        EXPECT_EQ(0, revision);

        standIn.Signal(signal);
        EXPECT_EQ(0, standIn.Wait(10000));
        manager.DeleteSenderEvt(sender);
    }
    const std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find("SV-I-1005 Ready"));
    EXPECT_NE(std::string::npos, log.find("SV-I-1006 Signal 15 received, shutting down"));
    EXPECT_NE(std::string::npos, log.find("SV-I-1006 Signal 2 received, shutting down"));
    EXPECT_NE(std::string::npos, log.find("SV-I-1007 Stopped"));
    EXPECT_NE(std::string::npos,
              log.find("Success replied to " + Name("LOBBY.SERVICE.FETCH_VERSION_INFO")));
}

TEST_F(ServicesTest, OffersTheVersionItIsGiven)
{
    // The version text is split at its dots: "1.3.12" comes back as MINOR 3 and REVISION 12.
    StandIn standIn(StandInArgs(logDir, false,
                                {"--offer-version", "1.3.12", "--offer-description", "Spring fixes",
                                 "--offer-directory", "/pub/tavrinel"}));
    ASSERT_TRUE(standIn.WaitReady(15000));
    NetMsg request;
    request.addI16("DUMMY", 0);
    NetMsg reply;
    ASSERT_EQ(NETMSG_OK, manager.SendWait(Name("LOBBY.SERVICE.FETCH_VERSION_INFO"), request, reply,
                                          kRequestTimeoutMs));
    const NetMsg* version = VersionFields(&reply);
    ASSERT_NE(nullptr, version);
    int32_t minor = -1, revision = -1;
    const char* description = nullptr;
    const char* directory = nullptr;
    (void)version->getI32("MINOR", minor);
    (void)version->getI32("REVISION", revision);
    (void)version->getString("DESCRIPTION", description);
    (void)version->getString("DESTINATION_DIR", directory);
    EXPECT_EQ(3, minor);
    EXPECT_EQ(12, revision);
    EXPECT_STREQ("Spring fixes", description);
    EXPECT_STREQ("/pub/tavrinel", directory);
}

TEST_F(ServicesTest, RefusesBadOptionsAndAnAbsentBroker)
{
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
    };
    // Exit code 2 stands for options that are refused, 1 for a broker that cannot be connected to.
    // The address "nonsense" gives 1, so it is not refused as a bad option.
    const Case cases[] = {
        {{"--offer-version", "1.2"}, 2},
        {{"--offer-version", "1.2.x"}, 2},
        {{"--log-level", "12"}, 2},
        {{"--no-such-option"}, 2},
        {{"--broker", "tcp://127.0.0.1:1"}, 1},
        {{"--broker", "nonsense"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        std::vector<std::string> args = {"--log-dir", logDir};
        args.insert(args.end(), c.args.begin(), c.args.end());
        StandIn standIn(args);
        EXPECT_FALSE(standIn.WaitReady(20000));
        EXPECT_EQ(c.exitCode, standIn.Wait(20000));
    }
}

TEST_F(ServicesTest, OverlappingRequestsEachEndExactlyOnce)
{
    LogCapture log;  // keeps the failed sends' error lines off the console
    StandIn standIn(StandInArgs(logDir));
    ASSERT_TRUE(standIn.WaitReady(15000));
    NetSenderEvt* fast = manager.CreateSenderEvt(&events, Name("TEST.SERVICE.ECHO"), false);
    NetSenderEvt* slow = manager.CreateSenderEvt(&events, Name("TEST.SERVICE.SLOW"), false);
    // Sends to this name fail at once, which supplies the Failed kind below.
    NetSenderEvt* broken = manager.CreateSenderEvt(&events, Name("TEST.SERVICE.BAD,NAME"), false);
    // The grace is how long a reply may still come in after its request's time-out and be reported
    // as a second event. It has to cover the Late requests, whose replies are due 700 ms or more
    // after the time-out.
    fast->SetLateReplyGrace(3000);
    slow->SetLateReplyGrace(3000);

    // The order matters: i % 5 is cast to this type and gives Fast to Failed, 0 to 4. Late is 5
    // and must stay last, out of the loop's reach.
    enum Kind
    {
        Fast,
        Coded,
        Unanswered,
        Slow,
        Failed,
        Late
    };
    struct Sent
    {
        Kind kind;
        int32_t seq;
    };
    // The key holds both ids because each sender is asked for its own last request id, and the
    // events of all three senders end up in one recorder.
    std::map<std::pair<int, uint64_t>, Sent> sent;  // (sender id, request id)
    // First, while the slow listeners are idle, requests that are taken at
    // once and answered well after their time-out.
    for (int32_t i = 0; i < 4; ++i) {
        // Sequence numbers -1 to -4 cannot clash with the loop's 0 to 299.
        NetMsg request = Request(-1 - i);
        request.addI32("DELAY_MS", 1000);
        ASSERT_EQ(0, slow->Send(request, 300));
        // The id has to be read before the next Send on this sender replaces it.
        sent[{slow->GetId(), slow->GetLastRequestId()}] = {Late, -1 - i};
    }
    const int count = 300;
    for (int32_t i = 0; i < count; ++i) {
        // 300 requests over five kinds make 60 of each, a number the last check relies on.
        const Kind kind = static_cast<Kind>(i % 5);
        NetMsg request = Request(i);
        NetSenderEvt* sender = fast;
        int timeout = 5000;
        switch (kind) {
            case Fast:
                break;
            case Coded:
                // The code and the text both carry the number, so a mixed-up reply shows: request
                // 1 expects code 1001 and "refused 1".
                request.addI32("REPLY_CODE", 1000 + i);
                request.addString("REPLY_REASON", "refused " + std::to_string(i));
                break;
            case Unanswered:
                request.addBool("NO_REPLY", true);
                // Gives 300 to 600 ms in steps of 50, so time-outs fall between the replies of
                // other requests. For i = 7, 7 % 7 * 50 is 0 and the time-out is 300.
                timeout = 300 + i % 7 * 50;
                break;
            case Slow:
                sender = slow;
                // The delay is 20 to 140 ms and the time-out 150 to 350 ms, so the delay alone
                // never uses up the time-out. Only waiting behind other requests can make one
                // late, which is why both outcomes are accepted below.
                request.addI32("DELAY_MS", 20 + i % 4 * 40);
                timeout = 150 + i % 3 * 100;
                break;
            case Failed:
                sender = broken;
                break;
            case Late:
                break;  // sent before the loop
        }
        const int result = sender->Send(request, timeout);
        // A failed send still gets a request id and is entered in the map, because it too must end
        // in exactly one event.
        EXPECT_EQ(kind == Failed ? NETMSG_NOT_DELIVERED : 0, result);
        sent[{sender->GetId(), sender->GetLastRequestId()}] = {kind, i};
        if (i % 50 == 49)
            RunLoopFor(20);  // later requests overlap the earlier ones' replies
    }
    // The broken sender is left out, as its sends have already failed and wait for no reply.
    auto allEnded = [&] { return fast->GetPendingCount() + slow->GetPendingCount() == 0; };
    ASSERT_TRUE(RunLoopUntil(allEnded, 60000));
    // Leaves time for a surplus event to arrive, so that a request ending twice is caught below.
    RunLoopFor(500);

    // Groups the events by request and keeps their order of arrival, so list[0] is what the caller
    // was told first.
    std::map<std::pair<int, uint64_t>, std::vector<const NetServerSenderEvent*>> byRequest;
    for (const auto& e : events.sender)
        byRequest[{e->GetId(), e->GetRequestId()}].push_back(e.get());
    // Equal sizes, together with the lookup of each key below, mean that the two sets of requests
    // are the same: none without an event and no event without a request.
    EXPECT_EQ(sent.size(), byRequest.size());
    int late = 0, timedOut = 0;
    for (const auto& [key, list] : byRequest) {
        auto it = sent.find(key);
        ASSERT_NE(sent.end(), it) << "an event of no request";
        const Sent& s = it->second;
        SCOPED_TRACE(s.seq);
        ASSERT_FALSE(list.empty());
        const NetServerSenderEvent& first = *list[0];
        switch (s.kind) {
            case Fast:
            case Coded:
                ASSERT_EQ(1u, list.size());
                EXPECT_FALSE(first.IsTimedOut());
                EXPECT_FALSE(first.IsStatus());
                EXPECT_EQ(s.seq, SeqOf(first.GetReply()));
                if (s.kind == Coded) {
                    EXPECT_EQ(1000 + s.seq, first.GetCode());
                    EXPECT_EQ("refused " + std::to_string(s.seq), first.GetText());
                } else {
                    EXPECT_EQ(0, first.GetCode());
                }
                break;
            case Unanswered:
                ASSERT_EQ(1u, list.size());
                EXPECT_TRUE(first.IsTimedOut());
                ++timedOut;
                break;
            case Late:
                // Its time-out, then its late reply unless the broker let the request
                // expire while it waited behind another.
                ASSERT_LE(list.size(), 2u);
                EXPECT_TRUE(first.IsTimedOut());
                ++timedOut;
                if (list.size() == 2) {
                    EXPECT_FALSE(list[1]->IsTimedOut());
                    EXPECT_EQ(s.seq, SeqOf(list[1]->GetReply()));
                    ++late;
                }
                break;
            case Slow:
                // A reply in time, or a time-out possibly followed by the late reply.
                ASSERT_LE(list.size(), 2u);
                // Two events are valid only as a time-out followed by the late reply. A single
                // event may be either a time-out or a reply in time.
                if (list.size() == 2 || first.IsTimedOut()) {
                    EXPECT_TRUE(first.IsTimedOut());
                    ++timedOut;
                }
                if (list.size() == 2) {
                    EXPECT_FALSE(list[1]->IsTimedOut());
                    EXPECT_EQ(s.seq, SeqOf(list[1]->GetReply()));
                    ++late;
                } else if (!first.IsTimedOut()) {
                    EXPECT_EQ(s.seq, SeqOf(first.GetReply()));
                }
                break;
            case Failed:
                ASSERT_EQ(1u, list.size());
                EXPECT_TRUE(first.IsStatus());
                EXPECT_EQ(NET_STATUS_SEND_FAILED, first.GetCode());
                break;
        }
    }
    EXPECT_GT(late, 0);
    // The 60 Unanswered and the 4 Late requests must time out, which makes 64. Slow ones may add
    // to that, so this is a lower bound.
    EXPECT_GE(timedOut, count / 5 + 4);
}

TEST_F(ServicesTest, PresenceFollowsTheServiceProcesses)
{
    LogCapture log;
    const std::string queue = Name("LOBBY.SERVICE.FETCH_VERSION_INFO");
    // Keeps only the three presence messages for this queue, so other log lines cannot shift the
    // counts awaited below.
    auto lines = [&] {
        std::vector<std::string> out;
        for (const LoggedLine& l : log.Lines())
            if (l.text == "Initial Connection for " + queue ||
                l.text == "Connection Lost for " + queue ||
                l.text == "Connection Restored for " + queue)
                out.push_back(l.text);
        return out;
    };
    PresenceSender sender(manager, queue, false);
    auto first = std::make_unique<StandIn>(StandInArgs(logDir, false));
    ASSERT_TRUE(first->WaitReady(15000));
    NetMsg request;
    request.addI16("DUMMY", 0);
    ASSERT_EQ(0, sender.Send(request, kRequestTimeoutMs));  // opens: consumers 1
    ASSERT_TRUE(RunLoopUntil([&] { return lines().size() == 1; }, 5000));
    // Each change is awaited in the log before the next is caused, which fixes the order of the
    // four lines.
    first->Signal(SIGTERM);  // consumers 0
    EXPECT_EQ(0, first->Wait(10000));
    ASSERT_TRUE(RunLoopUntil([&] { return lines().size() == 2; }, 5000));
    StandIn second(StandInArgs(logDir, false));  // consumers 1
    ASSERT_TRUE(second.WaitReady(15000));
    ASSERT_TRUE(RunLoopUntil([&] { return lines().size() == 3; }, 5000));
    // A rise from one consumer to two is reported as restored as well, although nothing was lost
    // in between.
    StandIn third(StandInArgs(logDir, false));  // consumers 2
    ASSERT_TRUE(third.WaitReady(15000));
    ASSERT_TRUE(RunLoopUntil([&] { return lines().size() == 4; }, 5000));
    RunLoopFor(300);
    EXPECT_EQ((std::vector<std::string>{
                  "Initial Connection for " + queue, "Connection Lost for " + queue,
                  "Connection Restored for " + queue, "Connection Restored for " + queue}),
              lines());
    // The hooks are awaited on their own, since a line in the log does not show that its hook has
    // run.
    EXPECT_TRUE(RunLoopUntil([&] { return sender.Hooks().size() == 4; }, 3000));
    EXPECT_EQ((std::vector<std::string>{"initial", "lost", "restored", "restored"}),
              sender.Hooks());
}

// The id tells which item is meant and the value whether it changed: B sent again with 20 instead
// of 2 is a change, C sent again with 3 is none.
NetMsg Item(const std::string& id, int32_t value)
{
    NetMsg m;
    m.addString("ITEM_ID", id);
    m.addI32("VALUE", value);
    return m;
}

TEST_F(ServicesTest, ListPublishedByTheStandInReachesTheReceiverInOrder)
{
    StandIn standIn(StandInArgs(logDir));
    ASSERT_TRUE(standIn.WaitReady(15000));
    // Sends one update and returns the COUNT of the reply, or -1 if the field is missing. It uses
    // EXPECT because ASSERT can only be used in a function returning void.
    auto update = [&](const NetMsg& request) {
        NetMsg reply;
        EXPECT_EQ(NETMSG_OK, manager.SendWait(Name("TEST.SERVICE.LIST.UPDATE"), request, reply,
                                              kRequestTimeoutMs));
        int32_t count = -1;
        (void)reply.getI32("COUNT", count);
        return count;
    };
    NetMsg first;
    first.addMsg("ADD", Item("A", 1));
    first.addMsg("ADD", Item("B", 2));
    first.addMsg("ADD", Item("C", 3));
    EXPECT_EQ(3, update(first));

    EventRecorder recorder;
    NetListEventReceive list(&recorder, "ITEM_ID");
    // The receiver starts after the first update, so its first batch has to bring the items the
    // service already holds.
    ASSERT_TRUE(list.Start(connection.get(), Name("TEST.LIST.ITEMS")));
    // Counts finished batches. Waiting for the end event makes sure that all events of the batch
    // are there before they are compared.
    auto ends = [&] {
        size_t n = 0;
        for (const auto& e : recorder.list)
            n += e->GetKind() == NetListEventBatchEnd;
        return n;
    };
    ASSERT_TRUE(RunLoopUntil([&] { return ends() == 1; }, 5000));
    EXPECT_EQ((std::vector<std::string>{"begin", "added A", "added B", "added C", "end 0/3/0"}),
              ListEventTexts(recorder));
    // Without this, ends() would already be 1 and the next wait would return before the second
    // batch arrived.
    recorder.list.clear();

    NetMsg second;
    second.addString("DEL", "A");
    second.addMsg("ADD", Item("B", 20));
    second.addMsg("ADD", Item("C", 3));  // unchanged
    second.addMsg("ADD", Item("D", 4));
    second.addString("DEL", "NOT-HELD");
    // Three items again: D joins and A leaves, B and C were there before, and NOT-HELD removes
    // nothing. The unchanged C and the unknown id cause no event either.
    EXPECT_EQ(3, update(second));
    ASSERT_TRUE(RunLoopUntil([&] { return ends() == 1; }, 5000));
    // Additions come before deletions whatever the order of the request.
    EXPECT_EQ((std::vector<std::string>{"begin", "changed B", "added D", "deleted A", "end 1/1/1"}),
              ListEventTexts(recorder));
    {
        std::lock_guard<NetList> lock(list);
        EXPECT_EQ(3u, list.size());
        EXPECT_EQ(0u, list.count("A"));
    }
    list.Stop();
}

TEST_F(ServicesTest, AThousandRequestsShareOneReplyTopicThatGoesWithTheirEndpoints)
{
    StandIn standIn(StandInArgs(logDir));
    ASSERT_TRUE(standIn.WaitReady(15000));
    NetSenderEvt* sender = manager.CreateSenderEvt(&events, Name("TEST.SERVICE.ECHO"), false);
    const int total = 1000;
    int sentCount = 0;
    while (sentCount < total) {
        // Keeps up to 10 requests open at a time, so that many share the reply topic at once. The
        // loop below then runs until at least one has ended.
        while (sentCount < total && sender->GetPendingCount() < 10) {
            NetMsg request = Request(sentCount++);
            request.addBool("REPLY_TO", true);  // the service names the topic it replied on
            ASSERT_EQ(0, sender->Send(request, kRequestTimeoutMs));
        }
        ASSERT_TRUE(RunLoopUntil([&] { return sender->GetPendingCount() < 10; }, 7000));
    }
    ASSERT_TRUE(RunLoopUntil([&] { return sender->GetPendingCount() == 0; }, 10000));
    RunLoopFor(100);
    // An exact count: a lost reply or a second event for one request would both break it.
    ASSERT_EQ(static_cast<size_t>(total), events.sender.size());
    std::set<std::string> topics;
    for (const auto& e : events.sender) {
        ASSERT_FALSE(e->IsTimedOut() || e->IsStatus());
        const char* name = nullptr;
        ASSERT_NE(nullptr, e->GetReply());
        ASSERT_EQ(NETMSG_OK, e->GetReply()->getString("REPLY_TOPIC", name));
        // The set keeps each name once, so a single entry at the end means that all 1000 replies
        // named the same topic.
        topics.insert(name);
    }
    // The services answered every request on the connection's one reply topic.
    ASSERT_EQ(1u, topics.size());

    // The broker refuses a send to a temporary topic it no longer holds.
    auto session = connection->createSession();
    // A producer without a destination of its own takes one with each send, as the probe needs.
    auto producer = session->createProducer(nullptr);
    const auto gone = [&] {
        cms::TemporaryTopic topic(*topics.begin());
        auto probe = session->createBytesMessage();
        try {
            // The probe is not persistent and expires after 1000 ms, so it does not linger while
            // the topic still exists.
            producer->send(&topic, probe.get(), cms::DeliveryMode::NON_PERSISTENT, 4, 1000);
        } catch (const cms::CMSException&) {
            return true;
        }
        return false;
    };
    // Shows that the probe gets through while the topic exists. Without it, a probe failing for
    // some other reason would pass the check after DeleteAll.
    EXPECT_FALSE(gone());
    // The connection stays open here, so it is the deletion of the endpoints that removes the
    // topic, not the end of the connection.
    manager.DeleteAll();
    EXPECT_TRUE(gone());
    session->close();
}

TEST_F(ServicesTest, DelayedSendFromAPageGoesOutWithThe3500Timeout)
{
    StandIn standIn(StandInArgs(logDir));
    ASSERT_TRUE(standIn.WaitReady(15000));
    wxEvtHandler page;  // handles nothing: the application object does
    NetSenderEvt* sender = manager.CreateSenderEvt(&page, Name("TEST.SERVICE.SLOW"), false);
    // The page does not handle the sender's events either; record them at the
    // application object, where they end up.
    std::vector<std::unique_ptr<NetServerSenderEvent>> outcome;
    auto record = [&](NetServerSenderEvent& e) {
        // The event is only lent to the handler for the call, so a clone is kept for the checks.
        outcome.emplace_back(static_cast<NetServerSenderEvent*>(e.Clone()));
    };
    wxAppConsole::GetInstance()->Bind(EVT_NET_SENDER, record, sender->GetId());
    std::chrono::steady_clock::time_point sentAt;
    SetAppDelayedSendHandler([&](NetListEventDelayedSend& e) {
        // The time is taken before Send, so the measured wait cannot come out shorter than the
        // time-out itself.
        sentAt = std::chrono::steady_clock::now();
        EXPECT_TRUE(e.Send());
    });
    NetMsg request = Request(5);
    // The reply is due after 4500 ms, 1000 ms past the time-out. The upper bound of 4400 ms below
    // makes sure that the first event came before any reply could.
    request.addI32("DELAY_MS", 4500);
    sender->SendDelayed(request);
    ASSERT_TRUE(RunLoopUntil([&] { return !outcome.empty(); }, 10000));
    const auto waited = std::chrono::steady_clock::now() - sentAt;
    EXPECT_TRUE(outcome[0]->IsTimedOut());
    EXPECT_GE(waited, std::chrono::milliseconds(3500));
    EXPECT_LT(waited, std::chrono::milliseconds(4400));
    ASSERT_TRUE(RunLoopUntil([&] { return outcome.size() == 2; }, 5000));  // the late reply
    EXPECT_EQ(5, SeqOf(outcome[1]->GetReply()));
    // The handler refers to sentAt, a local variable, so it must not stay installed after the test
    // returns.
    SetAppDelayedSendHandler(nullptr);
}

}  // namespace
