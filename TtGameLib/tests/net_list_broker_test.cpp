// A list published by NetListSend and followed by NetListEventReceive over the
// test broker: snapshots on request, batches, and the wire form of both.
#include <gtest/gtest.h>

#include <cms/cms.h>

#include "TtGameLib/Crc16Arc.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetListSend.h"
#include "TtGameLib/tests/support/NetTestApp.h"
#include "TtGameLib/tests/support/NetTestSupport.h"

namespace {

std::string UniqueName(const std::string& stem)
{
    return TestDestinationName("TEST.LIST.", stem);
}

NetMsg Item(const std::string& id, int32_t value)
{
    // ITEM_ID is the key field that the lists in these tests are set up with; VALUE only tells one
    // version of an item from another.
    NetMsg m;
    m.addString("ITEM_ID", id);
    m.addI32("VALUE", value);
    return m;
}

size_t Ends(const EventRecorder& recorder)
{
    // Tests wait on this count because the end event closes a batch: once it is recorded, the
    // batch's other events are too. Clearing the recorder starts the count again from zero.
    size_t n = 0;
    for (const auto& e : recorder.list)
        n += e->GetKind() == NetListEventBatchEnd;
    return n;
}

class NetListBrokerTest : public BrokerTest
{
  protected:
    // A plain subscriber of the list topic, to see the wire form.
    std::unique_ptr<cms::MessageConsumer> Watch(const std::string& topic)
    {
        return session->createConsumer(session->createTopic(topic).get());
    }
};

TEST_F(NetListBrokerTest, ReceiverGetsTheSnapshotThenBatchesInOrder)
{
    const std::string name = UniqueName("ITEMS");
    NetListSend owner("ITEM_ID");
    ASSERT_TRUE(owner.Start(connection.get(), name));
    owner.BeginBatch();
    owner.AddItem(Item("A", 1));
    owner.AddItem(Item("B", 2));
    owner.AddItem(Item("C", 3));
    owner.CommitBatch();

    // The receiver is made after the commit, so A, B and C can reach it only through the snapshot.
    EventRecorder recorder;
    NetListEventReceive list(&recorder, nullptr);
    ASSERT_TRUE(list.Start(connection.get(), name, "ITEM_ID"));
    EXPECT_EQ(name, list.GetName());
    ASSERT_TRUE(RunLoopUntil([&] { return Ends(recorder) == 1; }, 5000));
    // The end text counts changed, added and deleted items in that order. Three new items give
    // 0/3/0; the later batch changes B, adds D and deletes A and C, which gives 1/1/2.
    EXPECT_EQ((std::vector<std::string>{"begin", "added A", "added B", "added C", "end 0/3/0"}),
              ListEventTexts(recorder));
    // Without this the next wait for one end would be met at once by the snapshot's end.
    recorder.list.clear();

    owner.BeginBatch();
    owner.AddItem(Item("B", 20));  // replaced
    owner.AddItem(Item("D", 4));   // new
    owner.DeleteKey("A");
    // C holds 3 but the item passed here says 0: the key alone picks what is deleted.
    owner.DeleteItem(Item("C", 0));
    owner.CommitBatch();
    ASSERT_TRUE(RunLoopUntil([&] { return Ends(recorder) == 1; }, 5000));
    EXPECT_EQ((std::vector<std::string>{"begin", "changed B", "added D", "deleted A", "deleted C",
                                        "end 1/1/2"}),
              ListEventTexts(recorder));
    {
        // The list itself is the lock. Size and item are read under one hold, so both describe the
        // same state.
        std::lock_guard<NetList> lock(list);
        ASSERT_EQ(2u, list.size());
        int32_t value = 0;
        EXPECT_EQ(NETMSG_OK, list.at("B").getI32("VALUE", value));
        EXPECT_EQ(20, value);
    }
    EXPECT_TRUE(list.Stop());
    EXPECT_EQ(2u, list.size());  // the items stay
    owner.Stop();
}

TEST_F(NetListBrokerTest, BatchEntriesAreNumberedAndChecked)
{
    const std::string name = UniqueName("WIRE");
    // Subscribed before the owner starts, since a topic does not keep messages for later
    // subscribers and Start publishes the first snapshot.
    auto watch = Watch(name);
    NetListSend owner("ITEM_ID");
    ASSERT_TRUE(owner.Start(connection.get(), name));
    std::unique_ptr<cms::Message> first = watch->receive(5000);  // the first snapshot
    ASSERT_NE(nullptr, first);
    const auto* empty = dynamic_cast<const cms::MapMessage*>(first.get());
    ASSERT_NE(nullptr, empty);
    // Action 100 marks a snapshot, 1 a batch and 200 a request for a snapshot. An empty list still
    // sends its snapshot, as a map without entries.
    EXPECT_EQ(100, empty->getIntProperty("__NetListAction"));
    EXPECT_TRUE(empty->getMapNames().empty());

    owner.BeginBatch();
    owner.DeleteKey("NOT-HELD");  // records nothing, takes no number
    // K is added and deleted within one batch. Both steps go on the wire instead of cancelling
    // out, and the list ends empty.
    owner.AddItem(Item("K", 1));
    owner.DeleteKey("K");
    owner.CommitBatch();
    std::unique_ptr<cms::Message> message = watch->receive(5000);
    // A timeout leaves message null and the cast of null is null, so the one check below covers
    // both no message and a message of the wrong type.
    const auto* batch = dynamic_cast<const cms::MapMessage*>(message.get());
    ASSERT_NE(nullptr, batch);
    EXPECT_EQ(1, batch->getIntProperty("__NetListAction"));
    // Additions and deletions share one counter, and a CRC entry takes the number of its addition.
    // K's addition is 0, with its CRC also 0, so the deletion becomes 1.
    EXPECT_EQ((std::vector<std::string>{"ADD00000000", "CRC00000000", "DEL00000001"}),
              batch->getMapNames());
    const std::vector<unsigned char> bytes = batch->getBytes("ADD00000000");
    NetMsg item;
    uint32_t consumed = 0;
    ASSERT_EQ(NETMSG_OK,
              item.readMsg(bytes.data(), static_cast<uint32_t>(bytes.size()), &consumed));
    EXPECT_EQ(bytes.size(), consumed);  // count through terminator, nothing more
    EXPECT_TRUE(item.equals(Item("K", 1)));
    // The checksum covers the entry's whole byte string, the same range readMsg consumed. A
    // deletion carries only the key text and has no checksum here.
    EXPECT_EQ(batch->getInt("CRC00000000"), Crc16Arc(bytes.data(), bytes.size()));
    EXPECT_EQ("K", batch->getString("DEL00000001"));
    EXPECT_TRUE(owner.empty());
    owner.Stop();
}

TEST_F(NetListBrokerTest, EachNewReceiverGetsItsSnapshotAlone)
{
    const std::string name = UniqueName("TWO");
    NetListSend owner("ITEM_ID");
    ASSERT_TRUE(owner.Start(connection.get(), name));
    owner.BeginBatch();
    owner.AddItem(Item("A", 1));
    owner.CommitBatch();
    // Opened after the first batch, so the next message on the list topic is the first one it can
    // show.
    auto watch = Watch(name);

    EventRecorder first;
    NetListEventReceive list1(&first, "ITEM_ID");
    ASSERT_TRUE(list1.Start(connection.get(), name));
    // The first receiver must have its snapshot before the second one starts. A snapshot then
    // published to all would show up as an extra begin and end in the first recorder.
    ASSERT_TRUE(RunLoopUntil([&] { return Ends(first) == 1; }, 5000));
    EventRecorder second;
    NetListEventReceive list2(&second, "ITEM_ID");
    ASSERT_TRUE(list2.Start(connection.get(), name));
    ASSERT_TRUE(RunLoopUntil([&] { return Ends(second) == 1; }, 5000));
    // A batch after both snapshots: the first receiver saw no second one.
    owner.BeginBatch();
    owner.AddItem(Item("B", 2));
    owner.CommitBatch();
    // Two ends each: a receiver's own snapshot holding A, then the batch that adds B.
    ASSERT_TRUE(RunLoopUntil([&] { return Ends(first) == 2 && Ends(second) == 2; }, 5000));
    EXPECT_EQ((std::vector<std::string>{"begin", "added A", "end 0/1/0", "begin", "added B",
                                        "end 0/1/0"}),
              ListEventTexts(first));
    EXPECT_EQ(ListEventTexts(first), ListEventTexts(second));

    // Nor did the list topic carry a snapshot: its first message is the batch.
    std::unique_ptr<cms::Message> batch = watch->receive(5000);
    ASSERT_NE(nullptr, batch);
    EXPECT_EQ(1, batch->getIntProperty("__NetListAction"));

    // A request that names no reply-to is answered on the list topic, to all;
    // the snapshots on the wire carry no CRC entries.
    auto requests = session->createProducer(session->createTopic(name + ".INITIAL").get());
    std::unique_ptr<cms::MapMessage> ask = session->createMapMessage();
    ask->setIntProperty("__NetListAction", 200);
    requests->send(ask.get());
    std::unique_ptr<cms::Message> snapshot = watch->receive(5000);
    const auto* map = dynamic_cast<const cms::MapMessage*>(snapshot.get());
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(100, map->getIntProperty("__NetListAction"));
    // The list now holds A and B, hence two numbered additions.
    EXPECT_EQ((std::vector<std::string>{"ADD00000000", "ADD00000001"}), map->getMapNames());
    // Both receivers also follow the list topic, so the shared answer raises each count from 2 to
    // 3.
    ASSERT_TRUE(RunLoopUntil([&] { return Ends(first) == 3 && Ends(second) == 3; }, 5000));
    list1.Stop();
    list2.Stop();
    owner.Stop();
}

TEST_F(NetListBrokerTest, ALargeListsSnapshotGoesOutInBoundedMessages)
{
    const std::string name = UniqueName("BIG");
    NetListSend owner("ITEM_ID");
    // Room for four items a message, each entry its bytes and 32 around.
    const NetMsg sample = Item("I00", 0);
    std::vector<uint8_t> bytes = sample.newBuffer();
    uint32_t written = 0;
    ASSERT_EQ(NETMSG_OK, sample.writeMsg(bytes.data(), uint32_t(bytes.size()), &written));
    // With w bytes an item, four entries take 4 * (w + 32), one below this limit, and a fifth
    // would go past it. Ten items therefore need messages of 4, 4 and 2.
    owner.SetSnapshotBytes(4 * (written + 32) + 1);
    owner.BeginBatch();
    // Ids run from I10 to I19. Equal length keeps their text order the same as their numeric
    // order, which the expected events rely on.
    for (int i = 0; i < 10; ++i)
        owner.AddItem(Item("I" + std::to_string(10 + i), i));
    owner.CommitBatch();
    // The publisher shares a session of the caller's with another endpoint.
    NetListSend other("ITEM_ID");
    ASSERT_TRUE(owner.Start(*session, name));
    ASSERT_TRUE(other.Start(*session, UniqueName("OTHER")));

    EventRecorder recorder;
    NetListEventReceive list(&recorder, "ITEM_ID");
    ASSERT_TRUE(list.Start(connection.get(), name));
    ASSERT_TRUE(RunLoopUntil(
        [&] {
            std::lock_guard<NetList> lock(list);
            return list.size() == 10;
        },
        5000));
    // The item count says nothing about which events have been recorded, so the third end is
    // waited for separately.
    ASSERT_TRUE(RunLoopUntil([&] { return Ends(recorder) == 3; }, 5000));
    std::vector<std::string> expected = {"begin"};
    // Items 3 and 7 each complete a group of four, closing one message and opening the next. Items
    // 8 and 9 remain, and the line after the loop closes them with 0/2/0.
    for (int i = 0; i < 10; ++i) {
        expected.push_back("added I" + std::to_string(10 + i));
        if (i % 4 == 3)
            expected.insert(expected.end(), {"end 0/4/0", "begin"});
    }
    expected.push_back("end 0/2/0");
    EXPECT_EQ(expected, ListEventTexts(recorder));
    list.Stop();
    // Stopping leaves the shared session working for the other endpoint.
    owner.Stop();
    other.BeginBatch();
    other.AddItem(Item("X", 1));
    EXPECT_TRUE(other.CommitBatch());
    other.Stop();
    // A closed session would throw here, so this shows that neither Stop closed the session it was
    // lent.
    EXPECT_NO_THROW(session->createTopic(name));
}

TEST_F(NetListBrokerTest, ReceiverAsksForTheSnapshotWithAnEmptyRequest)
{
    const std::string name = UniqueName("ASK");
    // No owner runs under this name, so the test itself listens where an owner would. It must
    // listen first, because the request goes out during Start.
    auto requests = Watch(name + ".INITIAL");
    EventRecorder recorder;
    NetListEventReceive list(&recorder, "ITEM_ID");
    ASSERT_TRUE(list.Start(connection.get(), name));
    std::unique_ptr<cms::Message> request = requests->receive(5000);
    const auto* map = dynamic_cast<const cms::MapMessage*>(request.get());
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(200, map->getIntProperty("__NetListAction"));
    EXPECT_TRUE(map->getMapNames().empty());
    EXPECT_EQ(cms::DeliveryMode::NON_PERSISTENT, map->getCMSDeliveryMode());
    list.Stop();
}

TEST_F(NetListBrokerTest, StartFailsWithoutAWorkingConnection)
{
    auto dead = ConnectToTestBroker();
    // The connection object still exists but is closed. Both Start calls must report that as false
    // and not let an exception out.
    dead->close();
    EventRecorder recorder;
    NetListEventReceive list(&recorder, "ITEM_ID");
    EXPECT_FALSE(list.Start(dead.get(), UniqueName("DEAD")));
    NetListSend owner("ITEM_ID");
    EXPECT_FALSE(owner.Start(dead.get(), UniqueName("DEAD")));
    // The owner's list still works locally.
    owner.BeginBatch();
    owner.AddItem(Item("A", 1));
    owner.CommitBatch();
    // A failed Start does not stop batches from changing the owner's own items; only that is
    // checked here, not what CommitBatch returns.
    EXPECT_EQ(1u, owner.size());
}

}  // namespace
