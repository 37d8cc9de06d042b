// Deleting endpoints and list receivers while traffic flows: replies, send
// completions, broadcasts, list batches and delayed sends still on their way
// must find nothing freed. Meant to run under the address sanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <cms/cms.h>

#include "TtGameLib/NetListSend.h"
#include "TtGameLib/NetListener.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/tests/support/NetTestApp.h"
#include "TtGameLib/tests/support/NetTestSupport.h"

namespace {

TEST(NetTeardown, DeletingEndpointsWhileTrafficFlows)
{
    auto connection = ConnectToTestBroker();
    const std::string queue = TestDestinationName("TEST.TEARDOWN.", "SERVICE");
    const std::string topic = TestDestinationName("TEST.TEARDOWN.", "BROADCAST");
    const std::string listName = TestDestinationName("TEST.TEARDOWN.", "LIST");

    NetServer services;
    services.SetConnection(connection.get());
    TestService echo(services, queue, [](TestService& s, const NetMsg& m) { s.Reply(0, "", &m); });

    // Broadcasts and list batches keep coming from threads of their own.
    std::atomic<bool> stop{false};
    std::thread broadcaster([&] {
        auto session = connection->createSession();
        auto producer = session->createProducer(session->createTopic(topic).get());
        const NetMsg m = Request(1);
        std::vector<unsigned char> body(m.length());
        (void)m.writeMsg(body.data(), static_cast<uint32_t>(body.size()));
        while (!stop.load()) {
            auto message = session->createBytesMessage(body.data(), body.size());
            producer->send(message.get());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        session->close();
    });
    NetListSend owner("ITEM_ID");
    ASSERT_TRUE(owner.Start(connection.get(), listName));
    std::thread publisher([&] {
        int32_t n = 0;
        while (!stop.load()) {
            owner.BeginBatch();
            NetMsg item;
            item.addString("ITEM_ID", std::to_string(n % 50));
            item.addI32("VALUE", n++);
            owner.AddItem(item);
            if (n % 7 == 0)
                owner.DeleteKey(std::to_string((n + 25) % 50));
            owner.CommitBatch();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    wxEvtHandler page;  // outlives every sender; its delayed sends reach the application
    int delayedSent = 0;
    int delayedRefused = 0;
    SetAppDelayedSendHandler([&](NetListEventDelayedSend& e) {
        if (e.Send())
            ++delayedSent;
        else
            ++delayedRefused;
    });

    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        auto recorder = std::make_unique<EventRecorder>();
        NetServer manager;
        manager.SetConnection(connection.get());
        NetSenderEvt* sender = manager.CreateSenderEvt(recorder.get(), queue, false);
        NetSenderEvt* delayed = manager.CreateSenderEvt(&page, queue, false);
        NetSenderEvt* broadcast = manager.CreateSenderEvt(recorder.get(), topic, true);
        NetListenerEvt* listener = manager.CreateListenerEvt(recorder.get(), topic, true);
        listener->StartListening();
        NetListenerEvt* requests = manager.CreateListenerEvt(recorder.get(), queue, false);
        requests->StartListening();  // takes a share of the requests and never answers
        auto list = std::make_unique<NetListEventReceive>(recorder.get(), "ITEM_ID");
        ASSERT_TRUE(list->Start(connection.get(), listName));

        for (int32_t i = 0; i < 20; ++i) {
            sender->Send(Request(i), i % 3 == 0 ? 5 : 2000);
            broadcast->Send(Request(i), 1000);
        }
        delayed->SendDelayed(Request(100));
        if (round % 4 != 0)
            RunLoopFor(round % 4 * 5);  // some replies and time-outs are handled, others not

        switch (round % 3) {
            case 0:
                manager.DeleteSenderEvt(sender);
                manager.DeleteListenerEvt(listener);
                manager.DeleteSenderEvt(delayed);
                break;
            case 1:
                manager.DeleteListenerEvt(requests);
                manager.DeleteAll();
                break;
            default:
                break;  // the manager's destructor deletes them
        }
        if (round % 2 == 0) {
            list.reset();
            RunLoopFor(2);
        } else {
            list->Stop();
        }
        // The manager goes at the end of the round, then the handler with
        // events still queued to it.
        list.reset();
    }
    RunLoopFor(200);  // delayed sends of deleted senders arrive now
    SetAppDelayedSendHandler(nullptr);
    EXPECT_EQ(25, delayedSent + delayedRefused);
    EXPECT_GT(delayedSent, 0);
    EXPECT_GT(delayedRefused, 0);  // their senders had gone

    stop.store(true);
    broadcaster.join();
    publisher.join();
    owner.Stop();
    services.DeleteAll();
    connection->close();
}

}  // namespace
