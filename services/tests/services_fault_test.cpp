// The stand-in under hostile messages and a lost broker: a message over the
// broker's frame limit, requests that cannot be read or make a service fail,
// and a broker that stops and starts again under running services.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include <cms/cms.h>

#include "TtGameLib/NetList.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/tests/support/NetTestApp.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "services/tests/support/StandIn.h"

namespace {

// How often a text occurs in the log files of a folder.
int CountInLogs(const std::string& dir, const std::string& text)
{
    const std::string log = StandInLogText(dir);
    int count = 0;
    // The search resumes one character after the last hit, so overlapping hits count separately:
    // "aa" is found twice in "aaa".
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

// The bytes of a message as a request's body.
std::vector<unsigned char> Body(const NetMsg& message)
{
    std::vector<unsigned char> bytes(message.length());
    uint32_t written = 0;
    // If the message cannot be written, written goes back to 0 and the caller gets an empty body
    // instead of the zero bytes the vector was sized with.
    if (message.writeMsg(bytes.data(), static_cast<uint32_t>(bytes.size()), &written) != NETMSG_OK)
        written = 0;
    bytes.resize(written);
    return bytes;
}

// The version request; true when it was answered within timeoutMs.
bool VersionAnswered(NetServer& manager, const std::string& queue, int timeoutMs)
{
    NetMsg request;
    request.addI16("DUMMY", 0);
    NetMsg reply;
    // A reply without fields counts as no answer, so a caller that polls goes on asking.
    return manager.SendWait(queue, request, reply, timeoutMs) == NETMSG_OK &&
           reply.getFieldCount() > 0;
}

class ServicesFaultTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        logDir = MakeTempDir("tt-services-fault");
        ASSERT_FALSE(logDir.empty());
    }
    void TearDown() override { RemoveTree(logDir); }

    std::string Name(const std::string& destination) const { return TestPrefix() + destination; }

    std::string logDir;
};

TEST_F(ServicesFaultTest, AMessageOverTheFrameLimitIsRefusedAndTheServicesGoOn)
{
    StandIn standIn(StandInArgs(logDir), StandIn::End::Terminate);
    ASSERT_TRUE(standIn.WaitReady(15000));
    // Over the broker's 16 MiB, under the broker client's own 64 MiB limit:
    // the broker drops the sender before the message reaches a queue.
    {
        // This connection is given up to the broker's refusal, so the request that follows the
        // block needs a second one.
        auto attacker = ConnectToTestBroker();
        auto session = attacker->createSession();
        auto queue = session->createQueue(Name("LOBBY.SERVICE.FETCH_VERSION_INFO"));
        auto producer = session->createProducer(queue.get());
        // 17 << 20 is 17,825,792 bytes: 1 MiB over the broker's limit of 16,777,216 and well below
        // the client's 67,108,864, so the client itself lets the message out.
        const std::vector<unsigned char> body((17u << 20), 'x');
        auto message = session->createBytesMessage(body.data(), body.size());
        EXPECT_THROW(producer->send(message.get()), cms::CMSException);
        // The second throw shows that the whole connection is gone, not just the one send.
        EXPECT_THROW(attacker->createSession(), cms::CMSException);
    }
    auto connection = ConnectToTestBroker();
    NetServer manager;
    manager.SetConnection(connection.get());
    EXPECT_TRUE(
        VersionAnswered(manager, Name("LOBBY.SERVICE.FETCH_VERSION_INFO"), kRequestTimeoutMs));
    // The endpoints go while their connection is still open. The manager was given a plain
    // pointer, and the unique_ptr here keeps the ownership.
    manager.DeleteAll();
    connection->close();
    standIn.Signal(SIGTERM);
    EXPECT_EQ(0, standIn.Wait(10000));
    EXPECT_EQ(0, CountInLogs(logDir, "Lost the connection"));
}

TEST_F(ServicesFaultTest, UnreadableRequestsAreAcknowledgedAwayAndLogged)
{
    auto standIn = std::make_unique<StandIn>(StandInArgs(logDir), StandIn::End::Terminate);
    ASSERT_TRUE(standIn->WaitReady(15000));
    auto connection = ConnectToTestBroker();
    {
        auto session = connection->createSession();
        auto queue = session->createQueue(Name("TEST.SERVICE.ECHO"));
        auto producer = session->createProducer(queue.get());
        // Four messages follow, and the log counts below rest on them: one of the wrong type, two
        // bytes messages that are no readable request (2 bytes, then 40 bytes of 0xEE), and one
        // readable request that makes the service throw. None names a reply topic, so their fate
        // shows in the log alone.
        auto map = session->createMapMessage();
        map->setInt("SEQ", 1);
        producer->send(map.get());
        const unsigned char shortBody[] = {1, 2};
        producer->send(session->createBytesMessage(shortBody, sizeof shortBody).get());
        const std::vector<unsigned char> junk(40, 0xEE);
        producer->send(session->createBytesMessage(junk.data(), junk.size()).get());
        NetMsg failing = Request(2);
        failing.addBool("THROW", true);
        const std::vector<unsigned char> body = Body(failing);
        producer->send(session->createBytesMessage(body.data(), body.size()).get());
        session->close();
    }
    // The queue goes on: the next request is answered.
    NetServer manager;
    manager.SetConnection(connection.get());
    NetMsg reply;
    ASSERT_EQ(NETMSG_OK,
              manager.SendWait(Name("TEST.SERVICE.ECHO"), Request(3), reply, kRequestTimeoutMs));
    EXPECT_EQ(3, SeqOf(&reply));
    standIn->Signal(SIGTERM);
    EXPECT_EQ(0, standIn->Wait(10000));
    EXPECT_EQ(1, CountInLogs(logDir, "Dropped a message on " + Name("TEST.SERVICE.ECHO") +
                                         ": not a bytes message"));
    EXPECT_EQ(2, CountInLogs(logDir, "Dropped a request on " + Name("TEST.SERVICE.ECHO")));
    EXPECT_EQ(1, CountInLogs(logDir, "The service on " + Name("TEST.SERVICE.ECHO") +
                                         " failed on a request"));

    // They were acknowledged: the next stand-in on the queue never sees them.
    const std::string secondLogs = MakeTempDir("tt-services-fault");
    standIn = std::make_unique<StandIn>(StandInArgs(secondLogs), StandIn::End::Terminate);
    ASSERT_TRUE(standIn->WaitReady(15000));
    // The answer shows that the new service is taking requests from this queue. Without it, the
    // zero counts could just mean that nothing had been read yet.
    EXPECT_EQ(NETMSG_OK,
              manager.SendWait(Name("TEST.SERVICE.ECHO"), Request(4), reply, kRequestTimeoutMs));
    standIn->Signal(SIGTERM);
    EXPECT_EQ(0, standIn->Wait(10000));
    EXPECT_EQ(0, CountInLogs(secondLogs, "Dropped a "));
    EXPECT_EQ(0, CountInLogs(secondLogs, "failed on a request"));
    RemoveTree(secondLogs);
    manager.DeleteAll();
    connection->close();
}

// A broker of this test alone, started and stopped with scripts/broker.
class PrivateBroker
{
  public:
    explicit PrivateBroker(std::string dir) : m_dir(std::move(dir)) {}
    // Stops the broker also when a failed ASSERT leaves the test early. After a normal end it is
    // the second stop, and Stop() ignores the script's exit status.
    ~PrivateBroker() { Stop(); }
    // Starts it on the first free port from port; true once it speaks.
    bool Start(int port)
    {
        // The call waits for the script, and only exit status 0 counts as started. Standard output
        // is thrown away, while error output still reaches the test's console.
        const std::string command = std::string(TT_SCRIPTS_DIR) + "/broker start " + m_dir + " " +
                                    std::to_string(port) + " > /dev/null";
        return std::system(command.c_str()) == 0;
    }
    void Stop()
    {
        const std::string command = std::string(TT_SCRIPTS_DIR) + "/broker stop " + m_dir;
        std::system(command.c_str());
    }
    std::string Url() const
    {
        // Only the first line counts, without its newline, because the result goes into arguments
        // and is compared with ==. With no newline, find gives npos and substr keeps the whole
        // text.
        std::string url = ReadTextFile(m_dir + "/url");
        return url.substr(0, url.find('\n'));
    }
    int Port() const
    {
        const std::string url = Url();
        return std::atoi(url.substr(url.rfind(':') + 1).c_str());
    }
    std::string PasswordFile() const { return m_dir + "/services.password"; }

  private:
    std::string m_dir;
};

std::unique_ptr<cms::Connection> ConnectTo(const std::string& url)
{
    cms::ConnectionFactory factory(url);
    std::unique_ptr<cms::Connection> connection = factory.createConnection();
    // A connection delivers nothing to its consumers until it is started, so replies and list
    // messages would never arrive without this.
    connection->start();
    return connection;
}

NetMsg Item(const std::string& id)
{
    NetMsg item;
    item.addString("ITEM_ID", id);
    return item;
}

TEST_F(ServicesFaultTest, TheServicesServeAgainWhenTheBrokerComesBack)
{
    const std::string brokerDir = MakeTempDir("tt-restart-broker");
    ASSERT_FALSE(brokerDir.empty());
    PrivateBroker broker(brokerDir + "/broker");
    ASSERT_TRUE(broker.Start(62760));
    // 62760 is only where the search for a free port begins, so the real port is read back for the
    // restart.
    const int port = broker.Port();
    const std::string url = broker.Url();
    // The password is given as a file path, not as a value. After the restart the new password
    // stands in the same file.
    StandIn standIn({"--broker", url, "--password-file", broker.PasswordFile(), "--log-dir", logDir,
                     "--log-level", "7", "--test-services"},
                    StandIn::End::Terminate);
    ASSERT_TRUE(standIn.WaitReady(15000));
    {
        auto connection = ConnectTo(url);
        NetServer manager;
        manager.SetConnection(connection.get());
        NetMsg update;
        update.addMsg("ADD", Item("A"));
        update.addMsg("ADD", Item("B"));
        NetMsg reply;
        ASSERT_EQ(NETMSG_OK,
                  manager.SendWait("TEST.SERVICE.LIST.UPDATE", update, reply, kRequestTimeoutMs));
        manager.DeleteAll();
    }

    // The broker goes and comes back on its port, with a new password.
    const std::string oldPassword = ReadTextFile(broker.PasswordFile());
    broker.Stop();
    ASSERT_TRUE(broker.Start(port));
    ASSERT_EQ(url, broker.Url()) << "the port was taken meanwhile";
    EXPECT_NE(oldPassword, ReadTextFile(broker.PasswordFile()));

    auto connection = ConnectTo(url);
    NetServer manager;
    manager.SetConnection(connection.get());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < deadline)
        answered = VersionAnswered(manager, "LOBBY.SERVICE.FETCH_VERSION_INFO", 500);
    ASSERT_TRUE(answered) << "no answer within 20 s of the broker's return";

    // The list came back with its items.
    EventRecorder recorder;
    NetListEventReceive list(&recorder, "ITEM_ID");
    // No update is sent after the restart, so the two items awaited here are A and B from before
    // it.
    ASSERT_TRUE(list.Start(connection.get(), "TEST.LIST.ITEMS"));
    ASSERT_TRUE(RunLoopUntil(
        [&] {
            std::lock_guard<NetList> lock(list);
            return list.size() == 2;
        },
        5000));
    list.Stop();
    manager.DeleteAll();
    connection->close();
    standIn.Signal(SIGTERM);
    EXPECT_EQ(0, standIn.Wait(10000));
    // Exactly one line for the loss and one for the return: the failed attempts in between must
    // not repeat the message.
    EXPECT_EQ(1, CountInLogs(logDir, "Lost the connection to " + url));
    EXPECT_EQ(1, CountInLogs(logDir, "Reconnected to " + url));
    // The broker's files lie inside brokerDir, so it has to stop before the folder is removed.
    broker.Stop();
    RemoveTree(brokerDir);
}

}  // namespace
