// The broker's rights as shipped, checked on a broker with the rules of a
// deployment (scripts/broker start --strict), and the stand-in's service
// account. Every refusal is shown on the broker itself, by an anonymous
// connection of the broker client or a plain OpenWire client, the way any
// program that reaches the broker would try; the service account doing the
// same shows that the names are sound. The stand-ins here use the lobby's
// own names, unprefixed, so the cases run one at a time on a broker of their
// own.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include <cms/cms.h>

#include "RawOpenWireClient.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetListSend.h"
#include "TtGameLib/NetListener.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/tests/support/NetTestApp.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "services/tests/support/StandIn.h"

namespace {

const char* const kBrokerFile = "TT_TEST_AUTH_BROKER_FILE";

std::string BrokerUrl()
{
    return TestBrokerUrlFrom(kBrokerFile);
}

int BrokerPort()
{
    const std::string url = BrokerUrl();
    return std::atoi(url.substr(url.rfind(':') + 1).c_str());
}

std::unique_ptr<cms::Connection> Anonymous()
{
    cms::ConnectionFactory factory(BrokerUrl());
    std::unique_ptr<cms::Connection> connection = factory.createConnection();
    connection->start();
    return connection;
}

std::string NewId()
{
    return TTID::Generate().str();
}

// What a connection tries on a destination.
struct Attempt
{
    enum Kind
    {
        ConsumeQueue,
        ConsumeTopic,
        SendQueue,
        SendTopic,
    };
    Kind kind;
    std::string name;
};

std::string Describe(const Attempt& a)
{
    static const char* const kinds[] = {"consume queue ", "consume topic ", "send to queue ",
                                        "send to topic "};
    return kinds[a.kind] + a.name;
}

// Empty when the broker let the connection do it, else the broker's reason.
std::string Try(cms::Connection& connection, const Attempt& a)
{
    auto session = connection.createSession();
    std::string refusal;
    try {
        std::unique_ptr<cms::Destination> destination;
        if (a.kind == Attempt::ConsumeQueue || a.kind == Attempt::SendQueue)
            destination = session->createQueue(a.name);
        else
            destination = session->createTopic(a.name);
        if (a.kind == Attempt::ConsumeQueue || a.kind == Attempt::ConsumeTopic) {
            session->createConsumer(destination.get());
        } else {
            auto producer = session->createProducer(destination.get());
            auto message = session->createBytesMessage();
            producer->send(message.get(), cms::DeliveryMode::NON_PERSISTENT, 4, 1000);
        }
    } catch (const cms::CMSException& ex) {
        refusal = ex.getMessage();
        if (refusal.empty())
            refusal = "refused";
    }
    session->close();
    return refusal;
}

class ServicesAuthTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(BrokerUrl().empty()) << "no broker of these tests";
        logDir = MakeTempDir("tt-services-auth");
        ASSERT_FALSE(logDir.empty());
        passwordFile = TestBrokerPasswordFileFrom(kBrokerFile);
    }
    void TearDown() override { RemoveTree(logDir); }

    // The stand-in on this broker under the lobby's own names, logged in.
    std::vector<std::string> Services(std::vector<std::string> more = {}) const
    {
        std::vector<std::string> args = {"--broker",  BrokerUrl(), "--password-file", passwordFile,
                                         "--log-dir", logDir,      "--log-level",     "7"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    std::string LogText() const { return StandInLogText(logDir); }

    std::string logDir;
    std::string passwordFile;
};

TEST_F(ServicesAuthTest, TheBrokerRefusesClientsWhatOnlyTheServicesMayDo)
{
    const std::string game = NewId();
    const std::string player = NewId();
    const Attempt attempts[] = {
        // Taking the requests of others.
        {Attempt::ConsumeQueue, "LOBBY.SERVICE.PLAYER.LOGON"},
        {Attempt::ConsumeQueue, "LOBBY.SERVICE.FETCH_VERSION_INFO"},
        {Attempt::ConsumeQueue, "LOBBY.SERVICE.PLAYER.*"},
        {Attempt::ConsumeQueue, game + ".SERVICE.CHAT"},
        {Attempt::ConsumeQueue, game + ".SERVICE.DURODIVE.ADD"},
        {Attempt::ConsumeQueue, game + ".SERVICE.DURODIVE.UPDATE.RECT"},
        {Attempt::ConsumeQueue, "*.SERVICE.*"},
        // Speaking for the services.
        {Attempt::SendTopic, "LOBBY.LIST." + player + ".FRIENDS"},
        {Attempt::SendTopic, game + ".LIST.MEMBERS"},
        {Attempt::SendTopic, game + ".LIST." + NewId() + ".OBJECTS"},
        {Attempt::SendTopic, game + ".BROADCAST.DURODIVE.PING"},
        {Attempt::SendQueue, "LOBBY.SERVICE.GAME.NEW.PROGRESS." + game},
        {Attempt::SendQueue, "LOBBY.SERVICE.PLAYER.CONFIRM." + player},
        // Making a request queue that nobody serves (where messages would stay).
        {Attempt::SendQueue, game + ".SERVICE.UNSERVED"},
        {Attempt::SendQueue, "LOBBY.SERVICE.PLAYER.UNSERVED"},
        // Snapshot requests carry their sender's connection id.
        {Attempt::ConsumeTopic, "LOBBY.LIST." + player + ".FRIENDS.INITIAL"},
        {Attempt::ConsumeTopic, game + ".LIST.MEMBERS.INITIAL"},
        {Attempt::ConsumeTopic, game + ".LIST.*.INITIAL"},
        // Advisories that name the connections of other clients, or carry
        // the headers of their messages.
        {Attempt::ConsumeTopic, "ActiveMQ.Advisory.TempTopic"},
        {Attempt::ConsumeTopic, "ActiveMQ.Advisory.TempQueue"},
        {Attempt::ConsumeTopic, "ActiveMQ.Advisory.Connection"},
        {Attempt::ConsumeTopic,
         "ActiveMQ.Advisory.Consumer.Topic.LOBBY.LIST." + player + ".FRIENDS"},
        {Attempt::ConsumeTopic, "ActiveMQ.Advisory.Consumer.Topic." + game + ".LIST.CHAT"},
        {Attempt::ConsumeTopic,
         "ActiveMQ.Advisory.Consumer.Queue.LOBBY.SERVICE.GAME.NEW.PROGRESS." + game},
        {Attempt::ConsumeTopic, "ActiveMQ.Advisory.Producer.Queue.LOBBY.SERVICE.PLAYER.LOGON"},
        {Attempt::ConsumeTopic, "ActiveMQ.Advisory.Expired.Queue.LOBBY.SERVICE.PLAYER.LOGON"},
        {Attempt::ConsumeTopic, "ActiveMQ.Advisory.>"},
        {Attempt::ConsumeTopic, ">"},
        // Names of no family at all.
        {Attempt::ConsumeQueue, "ELSEWHERE." + NewId()},
        {Attempt::SendTopic, "ELSEWHERE." + NewId()},
    };
    auto client = Anonymous();
    auto services = ConnectToTestBrokerAsServices(kBrokerFile);
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(Describe(a));
        EXPECT_NE(std::string::npos, Try(*client, a).find("not authorized"));
        EXPECT_EQ("", Try(*services, a));
    }
}

TEST_F(ServicesAuthTest, ClientsMayRequestListenReadListsAndUseTheirReplyTopics)
{
    const std::string game = NewId();
    const std::string player = NewId();
    const Attempt attempts[] = {
        {Attempt::SendQueue, "LOBBY.SERVICE.PLAYER.LOGON"},
        {Attempt::SendQueue, "LOBBY.SERVICE.PLAYER.CONFIRM"},
        {Attempt::SendQueue, "LOBBY.SERVICE.GAME.NEW"},
        {Attempt::SendQueue, "LOBBY.SERVICE.GAME.NEW.CANCEL"},
        {Attempt::SendQueue, "LOBBY.SERVICE.FRIENDS.ADD_RESPOND"},
        {Attempt::SendQueue, "LOBBY.SERVICE.FETCH_VERSION_INFO"},
        {Attempt::SendQueue, game + ".SERVICE.CHAT"},
        {Attempt::SendQueue, game + ".SERVICE.DATA_DICTIONARY.ARRAY_ADD"},
        {Attempt::SendQueue, game + ".SERVICE.DURODIVE.UPDATE.RECT"},
        {Attempt::ConsumeQueue, "LOBBY.SERVICE.PLAYER.CONFIRM." + player},
        {Attempt::ConsumeQueue, "LOBBY.SERVICE.GAME.NEW.PROGRESS." + game},
        {Attempt::ConsumeTopic, "LOBBY.LIST." + player + ".FRIENDS"},
        {Attempt::ConsumeTopic, game + ".LIST.CHAT"},
        {Attempt::ConsumeTopic, game + ".LIST." + NewId() + ".OBJECTS"},
        {Attempt::SendTopic, "LOBBY.LIST." + player + ".FRIENDS.INITIAL"},
        {Attempt::SendTopic, game + ".LIST.MEMBERS.INITIAL"},
        {Attempt::SendTopic, game + ".LIST." + NewId() + ".OBJECTS.INITIAL"},
        {Attempt::ConsumeTopic, game + ".BROADCAST.DURODIVE.DOODLE"},
        {Attempt::ConsumeTopic,
         "ActiveMQ.Advisory.Consumer.Queue.LOBBY.SERVICE.FETCH_VERSION_INFO"},
        {Attempt::ConsumeTopic, "ActiveMQ.Advisory.Consumer.Queue." + game + ".SERVICE.CHAT"},
    };
    // The services serve the request queues.
    auto services = ConnectToTestBrokerAsServices(kBrokerFile);
    auto serviceSession = services->createSession();
    std::vector<std::unique_ptr<cms::MessageConsumer>> serving;
    for (const Attempt& a : attempts)
        if (a.kind == Attempt::SendQueue)
            serving.push_back(
                serviceSession->createConsumer(serviceSession->createQueue(a.name).get()));
    auto client = Anonymous();
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(Describe(a));
        EXPECT_EQ("", Try(*client, a));
    }

    // What the services send on the families a client may read reaches it,
    // and so does the reply to its request on its temporary topic.
    auto clientSession = client->createSession();
    auto progress = clientSession->createQueue("LOBBY.SERVICE.GAME.NEW.PROGRESS." + game);
    auto friends = clientSession->createTopic("LOBBY.LIST." + player + ".FRIENDS");
    auto progressIn = clientSession->createConsumer(progress.get());
    auto friendsIn = clientSession->createConsumer(friends.get());
    auto requests = serviceSession->createQueue(game + ".SERVICE.PING");
    auto requestsIn = serviceSession->createConsumer(requests.get());
    auto out = serviceSession->createProducer(nullptr);
    auto note = serviceSession->createBytesMessage();
    out->send(progress.get(), note.get());
    out->send(friends.get(), note.get());
    EXPECT_NE(nullptr, progressIn->receive(5000));
    EXPECT_NE(nullptr, friendsIn->receive(5000));

    auto replyTopic = clientSession->createTemporaryTopic();
    auto replies = clientSession->createConsumer(replyTopic.get());
    auto request = clientSession->createBytesMessage();
    request->setCMSReplyTo(replyTopic.get());
    clientSession->createProducer(requests.get())->send(request.get());
    std::unique_ptr<cms::Message> received = requestsIn->receive(5000);
    ASSERT_NE(nullptr, received);
    ASSERT_NE(nullptr, received->getCMSReplyTo());
    out->send(received->getCMSReplyTo(), note.get());
    EXPECT_NE(nullptr, replies->receive(5000));
    clientSession->close();
    serviceSession->close();
}

TEST_F(ServicesAuthTest, TheLoggedInStandInServesAnonymousClients)
{
    StandIn standIn(Services(), StandIn::End::Terminate);
    ASSERT_TRUE(standIn.WaitReady(15000));
    auto client = Anonymous();
    NetServer manager;
    manager.SetConnection(client.get());
    // Presence: the client reads the consumer advisories of the service queue.
    PresenceSender sender(manager, "LOBBY.SERVICE.FETCH_VERSION_INFO", false);
    NetMsg request;
    request.addI16("DUMMY", 0);
    ASSERT_EQ(0, sender.Send(request, kRequestTimeoutMs));
    EXPECT_TRUE(RunLoopUntil([&] { return !sender.Hooks().empty(); }, 5000));
    EXPECT_EQ(std::vector<std::string>{"initial"}, sender.Hooks());
    NetMsg reply;
    EXPECT_EQ(NETMSG_OK, manager.SendWait("LOBBY.SERVICE.FETCH_VERSION_INFO", request, reply,
                                          kRequestTimeoutMs));
    EXPECT_NE(0u, reply.getFieldCount());

    // A client listens on a listen-only queue, whose consumer advisories the
    // broker keeps from it: the listener does without presence.
    const std::string progress = "LOBBY.SERVICE.GAME.NEW.PROGRESS." + NewId();
    std::atomic<int> heard{0};
    TestService listener(manager, progress, [&](TestService&, const NetMsg&) { ++heard; });
    auto services = ConnectToTestBrokerAsServices(kBrokerFile);
    NetServer serviceSide;
    serviceSide.SetConnection(services.get());
    EXPECT_EQ(NETMSG_OK, serviceSide.SendOnly(progress, Request(1), kRequestTimeoutMs));
    EXPECT_TRUE(RunLoopUntil([&] { return heard.load() == 1; }, 5000));
    EXPECT_EQ(0, listener.GetConnectedCount());
    listener.StopListening();
    manager.DeleteAll();
    client->close();
    standIn.Signal(SIGTERM);
    EXPECT_EQ(0, standIn.Wait(10000));
    const std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find("Connected to " + BrokerUrl() + "\n"));
}

TEST_F(ServicesAuthTest, TheStandInRefusesCredentialsThatCannotBeRightOrSafe)
{
    const std::string good = ReadTextFile(passwordFile);
    ASSERT_FALSE(good.empty());
    const std::string dir = logDir + "/secrets";
    ASSERT_TRUE(WriteTextFile(dir + "-wrong", "not the password\n", 0600));
    ASSERT_TRUE(WriteTextFile(dir + "-shared", good, 0644));
    ASSERT_TRUE(WriteTextFile(dir + "-empty", "\n", 0600));
    ASSERT_TRUE(WriteTextFile(dir + "-good", good, 0400));
    struct Case
    {
        const char* what;
        std::vector<std::string> args;  // after the broker and the log folder
        std::string fileVariable;       // TAVRINEL_SERVICES_PASSWORD_FILE, unset when empty
        std::string textVariable;       // TAVRINEL_SERVICES_PASSWORD, unset when empty
        int exitCode;                   // -1: gets ready
    };
    const std::string goodText = good.substr(0, good.find('\n'));
    const Case cases[] = {
        {"a wrong password", {"--password-file", dir + "-wrong"}, "", "", 1},
        {"a file others may read", {"--password-file", dir + "-shared"}, "", "", 2},
        {"a file that is not there", {"--password-file", dir + "-none"}, "", "", 2},
        {"an empty file", {"--password-file", dir + "-empty"}, "", "", 2},
        {"the option before the environment",
         {"--password-file", dir + "-wrong"},
         passwordFile,
         goodText,
         1},
        {"the file before the text", {}, dir + "-wrong", goodText, 1},
        {"a wrong password from the environment", {}, "", "not the password", 1},
        {"a password file from the environment", {}, dir + "-good", "", -1},
        {"the password from the environment", {}, "", goodText, -1},
        // Connected, but the broker lets no anonymous connection take the
        // version queue.
        {"no password at all", {}, "", "", 1},
    };
    const std::string savedFile = std::getenv("TAVRINEL_SERVICES_PASSWORD_FILE")
                                      ? std::getenv("TAVRINEL_SERVICES_PASSWORD_FILE")
                                      : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unsetenv("TAVRINEL_SERVICES_PASSWORD_FILE");
        unsetenv("TAVRINEL_SERVICES_PASSWORD");
        if (!c.fileVariable.empty())
            setenv("TAVRINEL_SERVICES_PASSWORD_FILE", c.fileVariable.c_str(), 1);
        if (!c.textVariable.empty())
            setenv("TAVRINEL_SERVICES_PASSWORD", c.textVariable.c_str(), 1);
        std::vector<std::string> args = {"--broker", BrokerUrl(), "--log-dir", logDir};
        args.insert(args.end(), c.args.begin(), c.args.end());
        StandIn standIn(args, StandIn::End::Terminate);
        if (c.exitCode < 0) {
            EXPECT_TRUE(standIn.WaitReady(15000));
        } else {
            EXPECT_FALSE(standIn.WaitReady(20000));
            EXPECT_EQ(c.exitCode, standIn.Wait(20000));
        }
    }
    unsetenv("TAVRINEL_SERVICES_PASSWORD");
    if (!savedFile.empty())
        setenv("TAVRINEL_SERVICES_PASSWORD_FILE", savedFile.c_str(), 1);
    const std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find("refused the account \"tavrinel-services\""));
}

// A client that knows how reply topics are named (its owner's connection id
// and a counter) looks in everything it may read for another client's
// connection id, and finds it nowhere.
TEST_F(ServicesAuthTest, NothingAClientMayReadNamesTheConnectionOfAnother)
{
    StandIn standIn(Services(), StandIn::End::Terminate);
    ASSERT_TRUE(standIn.WaitReady(15000));
    const std::string player = NewId();
    const std::string game = NewId();

    RawOpenWireClient spy(BrokerPort());
    ASSERT_TRUE(spy.IsOpen());
    // Wildcards the broker lets it subscribe to: it delivers from each
    // destination only what the spy may read there.
    constexpr uint8_t kQueue = 100, kTopic = 101, kTempTopic = 103;
    EXPECT_TRUE(spy.Subscribe(kTopic, "ActiveMQ.>"));
    EXPECT_TRUE(
        spy.Subscribe(kTopic, "ActiveMQ.Advisory.Consumer.Queue.LOBBY.SERVICE.FETCH_VERSION_INFO"));
    EXPECT_TRUE(spy.Subscribe(kTopic, "*.LIST.>"));
    EXPECT_TRUE(spy.Subscribe(kTopic, "*.BROADCAST.>"));
    EXPECT_FALSE(spy.Subscribe(kTopic, "ActiveMQ.Advisory.TempTopic"));
    EXPECT_FALSE(spy.Subscribe(kTopic, "ActiveMQ.Advisory.Connection"));
    EXPECT_FALSE(spy.Subscribe(kQueue, "LOBBY.SERVICE.>"));

    // The services publish a game's member list.
    auto services = ConnectToTestBrokerAsServices(kBrokerFile);
    NetListSend members("PLAYER_ID");
    ASSERT_TRUE(members.Start(services.get(), game + ".LIST.MEMBERS"));

    // The other client at work: requests with reply topics, a listen-only
    // queue, the list and a broadcast topic.
    auto victim = Anonymous();
    const std::string victimId = victim->getClientID();
    ASSERT_FALSE(victimId.empty());
    NetServer manager;
    manager.SetConnection(victim.get());
    PresenceSender sender(manager, "LOBBY.SERVICE.FETCH_VERSION_INFO", false);
    NetMsg request;
    request.addI16("DUMMY", 0);
    NetMsg reply;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(NETMSG_OK, manager.SendWait("LOBBY.SERVICE.FETCH_VERSION_INFO", request, reply,
                                              kRequestTimeoutMs));
    ASSERT_EQ(0, sender.Send(request, kRequestTimeoutMs));
    TestService confirm(manager, "LOBBY.SERVICE.PLAYER.CONFIRM." + player,
                        [](TestService&, const NetMsg&) {});
    EventRecorder recorder;
    NetListEventReceive list(&recorder, "PLAYER_ID");
    ASSERT_TRUE(list.Start(victim.get(), game + ".LIST.MEMBERS"));
    auto session = victim->createSession();
    auto doodles =
        session->createConsumer(session->createTopic(game + ".BROADCAST.DURODIVE.DOODLE").get());
    // The snapshot the victim asked for.
    ASSERT_TRUE(RunLoopUntil([&] { return !recorder.list.empty(); }, 8000));
    ASSERT_TRUE(RunLoopUntil([&] { return sender.GetPendingCount() == 0; }, 8000));
    spy.ReceiveFor(1500);

    bool sawPresence = false, sawList = false;
    for (const std::string& from : spy.GetDelivered()) {
        SCOPED_TRACE(from);
        const bool presence = from.rfind("topic://ActiveMQ.Advisory.Consumer.Queue.", 0) == 0 &&
                              from.find(".SERVICE.") != std::string::npos;
        const bool listed = from == "topic://" + game + ".LIST.MEMBERS";
        EXPECT_TRUE(presence || listed);
        sawPresence = sawPresence || presence;
        sawList = sawList || listed;
    }
    EXPECT_TRUE(sawPresence);
    EXPECT_TRUE(sawList);
    EXPECT_FALSE(spy.HasReceived(victimId));

    // Were the name known, the broker's guard keeps the spy from the topic
    // all the same: a connection reads only its own temporary topics.
    auto replyTopic = session->createTemporaryTopic();
    EXPECT_FALSE(spy.Subscribe(kTempTopic, replyTopic->getName()));
    auto serviceSession = services->createSession();
    auto note = serviceSession->createBytesMessage();
    serviceSession->createProducer(nullptr)->send(replyTopic.get(), note.get());
    spy.ReceiveFor(1000);
    EXPECT_FALSE(spy.HasReceived(victimId));
    serviceSession->close();
    doodles->close();
    session->close();
    list.Stop();
    members.Stop();
    confirm.StopListening();
    manager.DeleteAll();
    victim->close();
}

// The broker's guard: a client names only one of its own temporary topics as
// reply-to, so the services answer nobody else; a consumer that never reads
// holds up neither the services' publishing nor the other readers.
TEST_F(ServicesAuthTest, RepliesGoOnlyToTheSendersOwnTopicsAndANonReaderHoldsUpNobody)
{
    // The services' queue exists while they consume it: a plain client may
    // send to it but not create it.
    StandIn standIn(Services(), StandIn::End::Terminate);
    ASSERT_TRUE(standIn.WaitReady(15000));
    auto victim = Anonymous();
    auto victimSession = victim->createSession();
    auto victimTopic = victimSession->createTemporaryTopic();
    auto attacker = Anonymous();
    auto session = attacker->createSession();
    auto ownTopic = session->createTemporaryTopic();
    auto queue = session->createQueue("LOBBY.SERVICE.FETCH_VERSION_INFO");
    auto producer = session->createProducer(queue.get());
    NetMsg request;
    request.addI16("DUMMY", 0);
    std::vector<unsigned char> body(request.length(), 0);
    ASSERT_EQ(NETMSG_OK, request.writeMsg(body.data(), uint32_t(body.size())));
    auto sendWithReplyTo = [&](const cms::Destination* replyTo) {
        auto message = session->createBytesMessage(body.data(), body.size());
        message->setCMSReplyTo(replyTo);
        try {
            producer->send(message.get(), cms::DeliveryMode::NON_PERSISTENT, 4, 1000);
        } catch (const cms::CMSException&) {
            return false;
        }
        return true;
    };
    auto anyQueue = session->createQueue("LOBBY.SERVICE.PLAYER.CONFIRM." + NewId());
    EXPECT_TRUE(sendWithReplyTo(ownTopic.get()));
    EXPECT_FALSE(sendWithReplyTo(anyQueue.get()));
    EXPECT_FALSE(sendWithReplyTo(victimTopic.get()));

    // A plain client subscribes to a list topic and never reads; the
    // services publish 40 MiB on it, every send taken, and a reader gets it
    // all while the stuck one holds its first few.
    const std::string list = NewId() + ".LIST.CHAT";
    RawOpenWireClient stuck(BrokerPort());
    ASSERT_TRUE(stuck.IsOpen());
    ASSERT_TRUE(stuck.Subscribe(101, list));
    auto services = ConnectToTestBrokerAsServices(kBrokerFile);
    auto servicesSession = services->createSession();
    auto topic = servicesSession->createTopic(list);
    auto reader = victimSession->createConsumer(topic.get());
    auto publisher = servicesSession->createProducer(topic.get());
    const std::vector<unsigned char> mib(1u << 20, 'm');
    for (int i = 0; i < 40; ++i) {
        auto message = servicesSession->createBytesMessage(mib.data(), mib.size());
        EXPECT_NO_THROW(publisher->send(message.get())) << i;
    }
    int received = 0;
    while (received < 40 && reader->receive(10000))
        ++received;
    EXPECT_EQ(40, received);
    // Another client's request is taken at once meanwhile.
    auto other = Anonymous();
    auto otherSession = other->createSession();
    auto otherProducer = otherSession->createProducer(queue.get());
    auto note = otherSession->createBytesMessage(body.data(), body.size());
    EXPECT_NO_THROW(otherProducer->send(note.get(), cms::DeliveryMode::NON_PERSISTENT, 4, 1000));
    servicesSession->close();
    services->close();
    other->close();
    attacker->close();
    victim->close();
}

}  // namespace
