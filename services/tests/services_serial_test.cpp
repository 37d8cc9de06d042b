// The broker's count of temporary topics over a thousand requests to the
// stand-in. Runs alone (other tests would move the count).
#include <gtest/gtest.h>

#include <csignal>

#include <cms/cms.h>

#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/tests/support/NetTestApp.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "services/tests/support/StandIn.h"

namespace {

// The count once the broker has finished dropping the temporary topics of
// connections that closed just before (it does so in the background).
int SettledTempTopicCount(cms::Connection& connection)
{
    int last = CountBrokerTempTopics(connection);
    for (int i = 0; i < 25; ++i) {
        const int now = CountBrokerTempTopics(connection);
        if (now == last)
            return now;
        last = now;
    }
    return last;
}

TEST(ServicesSerialTest, BrokerTempTopicCountStaysFlatOverAThousandRequests)
{
    const std::string logDir = MakeTempDir("tt-services");
    auto connection = ConnectToTestBroker();
    auto watcher = ConnectToTestBrokerAsServices();  // the broker shows it the advisories
    StandIn standIn(StandInArgs(logDir));
    ASSERT_TRUE(standIn.WaitReady(15000));

    // The count sees temporary topics: five made here show up, and go.
    const int start = SettledTempTopicCount(*watcher);
    {
        auto session = connection->createSession();
        std::vector<std::unique_ptr<cms::TemporaryTopic>> made;
        for (int i = 0; i < 5; ++i)
            made.push_back(session->createTemporaryTopic());
        EXPECT_EQ(start + 5, CountBrokerTempTopics(*watcher));
        for (auto& topic : made)
            topic->destroy();
        session->close();
    }
    EXPECT_EQ(start, CountBrokerTempTopics(*watcher));

    NetServer manager;
    manager.SetConnection(connection.get());
    EventRecorder events;
    NetSenderEvt* sender =
        manager.CreateSenderEvt(&events, TestPrefix() + "TEST.SERVICE.ECHO", false);
    const int total = 1000;
    int sent = 0;
    int peak = start;
    bool measured = false;
    while (sent < total) {
        while (sent < total && sender->GetPendingCount() < 10) {
            NetMsg request;
            request.addI32("SEQ", sent++);
            ASSERT_EQ(0, sender->Send(request, kRequestTimeoutMs));
        }
        if (!measured && sent >= total / 2) {
            measured = true;
            peak = CountBrokerTempTopics(*watcher);  // requests in flight share one topic
        }
        ASSERT_TRUE(RunLoopUntil([&] { return sender->GetPendingCount() < 10; }, 7000));
    }
    ASSERT_TRUE(RunLoopUntil([&] { return sender->GetPendingCount() == 0; }, 10000));
    RunLoopFor(100);
    EXPECT_EQ(static_cast<size_t>(total), events.sender.size());
    EXPECT_GT(peak, start);
    EXPECT_LE(peak, start + 1);
    // The connection's reply topic stays for its next requests, and goes with
    // the endpoints.
    EXPECT_LE(SettledTempTopicCount(*watcher), start + 1) << "peak " << peak;
    manager.DeleteAll();
    EXPECT_LE(SettledTempTopicCount(*watcher), start);
    connection->close();
    watcher->close();
    standIn.Signal(SIGTERM);
    EXPECT_EQ(0, standIn.Wait(10000));
    RemoveTree(logDir);
}

}  // namespace
