// Replicated-list batches applied without a broker (the receiver gets the map
// messages directly, as its delivery thread would), key texts, and the copy
// semantics of the broker events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <cms/cms.h>

#include "TtGameLib/Crc16Arc.h"
#include "TtGameLib/NetCommBase.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetListSend.h"
#include "TtGameLib/tests/support/NetTestApp.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "TtGameLib/tests/support/TestSupport.h"

namespace {

// ITEM_ID is the key field named to the lists below. It goes in first, so an item cut short at its
// tail still has a readable key. Items with one-letter ids have equal wire lengths, which the
// byte-limit test relies on.
NetMsg Item(const std::string& id, int32_t value)
{
    NetMsg m;
    m.addString("ITEM_ID", id);
    m.addI32("VALUE", value);
    return m;
}

// Checksums, size limits and damaged items all work on these bytes, so the buffer is trimmed to
// the count the writer reports. Leftover slack would change both the CRC and the size.
std::vector<unsigned char> Wire(const NetMsg& m)
{
    std::vector<unsigned char> bytes(m.length() + 4);
    uint32_t written = 0;
    (void)m.writeMsg(bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
    bytes.resize(written);
    return bytes;
}

// A batch entry of the map message.
struct Entry
{
    // Add sends a matching checksum, AddBadCrc a wrong one, AddNoCrc and Raw none. Raw takes its
    // bytes as they are, so it can carry what no NetMsg would write.
    enum Kind
    {
        Add,
        AddNoCrc,
        AddBadCrc,
        Del,
        Raw
    } kind;
    NetMsg item;                     // Add*
    std::string key;                 // Del
    std::vector<unsigned char> raw;  // Raw: ADD bytes without a CRC
};

Entry Add(const NetMsg& m)
{
    return {Entry::Add, m, {}, {}};
}
Entry AddNoCrc(const NetMsg& m)
{
    return {Entry::AddNoCrc, m, {}, {}};
}
Entry AddBadCrc(const NetMsg& m)
{
    return {Entry::AddBadCrc, m, {}, {}};
}
Entry Del(const std::string& key)
{
    return {Entry::Del, NetMsg(), key, {}};
}
Entry Raw(std::vector<unsigned char> bytes)
{
    return {Entry::Raw, NetMsg(), {}, std::move(bytes)};
}

// Eight digits with leading zeros, the part of a number that checksums are paired by: 12 gives
// "00000012". The buffer has room for any 32-bit int, at most 11 characters and the terminator.
std::string Number(int n)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08d", n);
    return buffer;
}

// An entry's index becomes its number, so an item and its checksum share it: entry 2 gives
// "ADD00000002" and "CRC00000002". A deletion uses up a number too, so a DEL can be numbered
// before an ADD of the same key.
std::unique_ptr<cms::MapMessage> Batch(const std::vector<Entry>& entries)
{
    auto map = std::make_unique<cms::MapMessage>();
    // Action 1 marks a batch of changes; the broken-item test sends 100 for a snapshot.
    map->setIntProperty("__NetListAction", 1);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const std::string n = Number(static_cast<int>(i));
        if (e.kind == Entry::Del) {
            map->setString("DEL" + n, e.key);
            continue;
        }
        const std::vector<unsigned char> bytes = e.kind == Entry::Raw ? e.raw : Wire(e.item);
        map->setBytes("ADD" + n, bytes);
        if (e.kind == Entry::Add)
            map->setInt("CRC" + n, Crc16Arc(bytes.data(), bytes.size()));
        // XOR with a nonzero constant changes any checksum, so the wrong value cannot match by
        // chance.
        if (e.kind == Entry::AddBadCrc)
            map->setInt("CRC" + n, Crc16Arc(bytes.data(), bytes.size()) ^ 0x5A5A);
    }
    return map;
}

// Copies the keys under one lock, so the caller compares them after it is released. They come in
// the list's own order, which the tests expect to be ascending whatever order the items arrived
// in.
std::vector<std::string> Keys(NetList& list)
{
    std::lock_guard<NetList> lock(list);
    std::vector<std::string> keys;
    for (const auto& entry : list)
        keys.push_back(entry.first);
    return keys;
}

NetMsg WithNested(const std::string& id)
{
    NetMsg m = Item(id, 1);
    NetMsg inner;
    inner.addI32("X", 1);
    m.addMsg("INNER", inner);
    return m;
}

// An item of key id with the named int32 fields after its key, in order.
NetMsg Fields(const std::string& id, const std::vector<std::pair<const char*, int32_t>>& fields)
{
    NetMsg m;
    m.addString("ITEM_ID", id);
    for (const auto& [name, value] : fields)
        m.addI32(name, value);
    return m;
}

// Each case starts from an empty list, applies its held entries, drops their events, then applies
// the batch and checks the events, the remaining keys and the checksum notice.
TEST(NetListBatch, AppliesEntriesAsTheTableSays)
{
    struct Case
    {
        const char* label;
        std::vector<Entry> held;  // applied first, its events dropped
        std::vector<Entry> batch;
        // Texts in order of arrival. The closing one counts changed/added/deleted, so "end 0/1/1"
        // means one addition and one deletion.
        std::vector<std::string> events;
        std::vector<std::string> keys;
        bool crcError;
    };
    std::vector<unsigned char> truncated = Wire(Item("T", 1));
    truncated.pop_back();  // no terminator: badly composed after the key field
    // Additions are applied before deletions, whatever their numbers. With K held as 1, the batch
    // "DEL K, ADD K=2" first changes K to 2, then deletes it: "end 1/0/1" and no key left. For
    // repeated names, sending X=1, X=2 again compares the second X with the held first one, 2
    // against 1, and so reports a change.
    const Case cases[] = {
        {"addition then deletion",
         {Add(Item("B", 2))},
         {Add(Item("A", 1)), Del("B")},
         {"begin", "added A", "deleted B", "end 0/1/1"},
         {"A"},
         false},
        {"deletion numbered before a re-addition still comes last",
         {},
         {Del("K"), Add(Item("K", 1))},
         {"begin", "added K", "deleted K", "end 0/1/1"},
         {},
         false},
        {"held key deleted before its re-addition",
         {Add(Item("K", 1))},
         {Del("K"), Add(Item("K", 2))},
         {"begin", "changed K", "deleted K", "end 1/0/1"},
         {},
         false},
        {"CRC mismatch skips that item only",
         {},
         {AddBadCrc(Item("A", 1)), Add(Item("B", 2))},
         {"begin", "added B", "end 0/1/0"},
         {"B"},
         true},
        {"no CRC entry, no check",
         {},
         {AddNoCrc(Item("A", 1))},
         {"begin", "added A", "end 0/1/0"},
         {"A"},
         false},
        {"unchanged item raises nothing",
         {Add(Item("A", 1))},
         {Add(Item("A", 1))},
         {"begin", "end 0/0/0"},
         {"A"},
         false},
        {"changed value",
         {Add(Item("A", 1))},
         {Add(Item("A", 2))},
         {"begin", "changed A", "end 1/0/0"},
         {"A"},
         false},
        {"the same fields in another order are unchanged",
         {Add(Fields("A", {{"X", 1}, {"Y", 2}, {"Z", 3}}))},
         {Add(Fields("A", {{"Z", 3}, {"X", 1}, {"Y", 2}}))},
         {"begin", "end 0/0/0"},
         {"A"},
         false},
        {"a field moved into another's place is a change",
         {Add(Fields("A", {{"X", 1}, {"Y", 2}}))},
         {Add(Fields("A", {{"Y", 1}, {"X", 2}}))},
         {"begin", "changed A", "end 1/0/0"},
         {"A"},
         false},
        // A repeated name is compared with the item's first field of that name.
        {"a repeated name whose first value changed",
         {Add(Fields("A", {{"X", 1}, {"X", 2}}))},
         {Add(Fields("A", {{"X", 2}, {"X", 2}}))},
         {"begin", "changed A", "end 1/0/0"},
         {"A"},
         false},
        {"a repeated name sent again as it was",
         {Add(Fields("A", {{"X", 1}, {"X", 2}}))},
         {Add(Fields("A", {{"X", 1}, {"X", 2}}))},
         {"begin", "changed A", "end 1/0/0"},
         {"A"},
         false},
        {"a nested message always counts as changed",
         {Add(WithNested("N"))},
         {Add(WithNested("N"))},
         {"begin", "changed N", "end 1/0/0"},
         {"N"},
         false},
        {"snapshot without a held key keeps it",
         {Add(Item("A", 1)), Add(Item("B", 1))},
         {AddNoCrc(Item("B", 1))},
         {"begin", "end 0/0/0"},
         {"A", "B"},
         false},
        {"empty batch", {}, {}, {"begin", "end 0/0/0"}, {}, false},
        {"item without the key field",
         {},
         {Add([] {
             // Without ITEM_ID there is no key to file the item under, so it is left out and
             // counted nowhere.
             NetMsg m;
             m.addI32("VALUE", 1);
             return m;
         }())},
         {"begin", "end 0/0/0"},
         {},
         false},
        {"deleting a key not held", {}, {Del("X")}, {"begin", "end 0/0/0"}, {}, false},
        {"badly composed item applies nothing",
         {},
         {Raw(truncated)},
         {"begin", "end 0/0/0"},
         {},
         false},
        {"bytes that are no message at all", {}, {Raw({0x07})}, {"begin", "end 0/0/0"}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Declared before the list that is given its address, so it is destroyed after the list.
        EventRecorder recorder;
        NetListEventReceive list(&recorder, "ITEM_ID");
        // Collects the asserts raised by the badly composed items, which this table does not
        // check.
        AssertCatcher asserts;
        if (!c.held.empty())
            list.onMessage(Batch(c.held).get());
        // Events reach the recorder through the event loop. It has to turn before the clear, or
        // the events of the held entries would show up among those of the batch.
        RunLoopFor(20);
        recorder.list.clear();

        ::testing::internal::CaptureStdout();
        // The checksum notice is written during this call, so capturing stdout around it is
        // enough. The exact comparison also fails on a second notice.
        list.onMessage(Batch(c.batch).get());
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.crcError ? "CRC Error!!" : "", out);
        // Waiting for the expected count keeps the test quick, and a missing event ends it here.
        // The comparison of the texts then finds wrong ones.
        ASSERT_TRUE(RunLoopUntil([&] { return recorder.list.size() >= c.events.size(); }, 2000));
        EXPECT_EQ(c.events, ListEventTexts(recorder));
        EXPECT_EQ(c.keys, Keys(list));
        for (const auto& e : recorder.list) {
            EXPECT_EQ(list.GetEventId(), e->GetId());
            EXPECT_EQ(&recorder, e->GetEventObject());
            // Relies on the order of the kinds: those of items come before NetListEventBatchBegin.
            // A new item kind placed after it would be taken for a batch event here.
            const bool item = e->GetKind() < NetListEventBatchBegin;
            EXPECT_EQ(item ? EVT_NET_LIST_ITEM : EVT_NET_LIST_BATCH, e->GetEventType());
        }
    }
}

// An item whose first fields, its key among them, read well and whose value
// field is then cut short.
std::vector<unsigned char> BrokenItem(const std::string& id)
{
    std::vector<unsigned char> bytes = Wire(Item(id, 7));
    bytes.resize(bytes.size() - 3);  // two bytes of the int32 value and the terminator
    // Two bytes of the value are left, and this one makes three of the four an int32 needs, so the
    // reader runs out inside the value and not between two fields.
    bytes.push_back(0xEE);
    return bytes;
}

// Sends a broken new item T, a broken item for the held key H and a good item N in one map. T must
// not appear, H must keep its value, and N must still be applied after both failures.
TEST(NetListBatch, BrokenItemsApplyNothingInBatchesAndSnapshots)
{
    const std::vector<unsigned char> broken = BrokenItem("T");
    for (const bool snapshot : {false, true}) {
        SCOPED_TRACE(snapshot ? "snapshot" : "batch");
        EventRecorder recorder;
        NetListEventReceive list(&recorder, "ITEM_ID");
        // Holds H with the value 1. The broken H below was built with 7, so the final check can
        // tell a kept item from an overwritten one.
        list.onMessage(Batch({Add(Item("H", 1))}).get());
        // A batch carries the CRC of the broken bytes, so only the reader can
        // tell; a snapshot carries none.
        cms::MapMessage map;
        map.setIntProperty("__NetListAction", snapshot ? 100 : 1);
        map.setBytes("ADD00000000", broken);
        if (!snapshot)
            map.setInt("CRC00000000", Crc16Arc(broken.data(), broken.size()));
        const std::vector<unsigned char> heldBroken = BrokenItem("H");
        map.setBytes("ADD00000001", heldBroken);
        map.setBytes("ADD00000002", Wire(Item("N", 2)));
        AssertCatcher asserts;
        list.onMessage(&map);
        // One assert for each of the two broken items. Stopping here on a different count protects
        // the index below.
        ASSERT_EQ(2u, asserts.messages().size());
        EXPECT_EQ("Badly composed message", asserts.messages()[0]);
        // Three events from the batch that added H and three from this map, as the first ones were
        // not cleared.
        ASSERT_TRUE(RunLoopUntil([&] { return recorder.list.size() >= 6; }, 2000));
        EXPECT_EQ((std::vector<std::string>{"begin", "added H", "end 0/1/0", "begin", "added N",
                                            "end 0/1/0"}),
                  ListEventTexts(recorder));
        EXPECT_EQ((std::vector<std::string>{"H", "N"}), Keys(list));
        // Taken after Keys has released its own lock, and held while the iterator from find is in
        // use.
        std::lock_guard<NetList> lock(list);
        int32_t value = 0;
        EXPECT_EQ(NETMSG_OK, list.find("H")->second.getI32("VALUE", value));
        EXPECT_EQ(1, value);
    }
}

// Covers both limits over three batches: a byte limit that is still allowed at its exact value,
// and a count limit that stops new keys but not changes to held ones.
TEST(NetListBatch, LimitsRefuseLongItemsAndNewKeysBeyondTheCount)
{
    EventRecorder recorder;
    NetListEventReceive list(&recorder, "ITEM_ID");
    // The defaults before any setter is called: 1048576 bytes for an item and a million items.
    EXPECT_EQ(1u << 20, list.GetMaxItemBytes());
    EXPECT_EQ(1000000u, list.GetMaxItems());

    const NetMsg small = Item("A", 1);
    NetMsg large = Item("L", 1);
    large.addString("PAD", std::string(64, 'x'));
    // B, C and D are as long as A and pass as well. L, with 64 more characters of text, is the one
    // item over the limit.
    list.SetMaxItemBytes(Wire(small).size());
    list.SetMaxItems(2);
    LogCapture log;
    // A fits the byte limit exactly; L does not; C is a third key.
    list.onMessage(Batch({Add(small), Add(large), Add(Item("B", 1)), Add(Item("C", 1))}).get());
    // Held keys still change while the list is full; a deletion makes room.
    list.onMessage(Batch({Add(Item("A", 2)), Add(Item("D", 1)), Del("B")}).get());
    // D was refused in the batch before although that batch deleted B, because the deletion came
    // after the additions. Now A alone is held and D fits as the second item.
    list.onMessage(Batch({Add(Item("D", 1))}).get());
    // Four events from the first batch, four from the second and three from the third.
    ASSERT_TRUE(RunLoopUntil([&] { return recorder.list.size() >= 11; }, 2000));
    EXPECT_EQ(
        (std::vector<std::string>{"begin", "added A", "added B", "end 0/2/0", "begin", "changed A",
                                  "deleted B", "end 1/0/1", "begin", "added D", "end 0/1/0"}),
        ListEventTexts(recorder));
    EXPECT_EQ((std::vector<std::string>{"A", "D"}), Keys(list));

    const std::string name = list.GetName();
    std::vector<LoggedLine> refused;
    for (const LoggedLine& l : log.Lines())
        if (l.text.compare(0, 5, "List ") == 0)
            refused.push_back(l);
    // The first batch gives two warnings, one for the long L and one for C as a third key. The
    // second gives one for D.
    ASSERT_EQ(3u, refused.size());
    for (const LoggedLine& l : refused)
        EXPECT_EQ(wxLOG_Warning, l.level) << l.text;
    const std::string limit = std::to_string(Wire(small).size());
    EXPECT_EQ("List " + name + ": 1 item(s) of more than " + limit + " bytes refused",
              refused[0].text);
    EXPECT_EQ("List " + name + ": 1 new item(s) refused, the list holds its limit of 2 items",
              refused[1].text);
    // The count starts again with each batch: D is reported as 1 refused item, not as the second
    // after C.
    EXPECT_EQ(refused[1].text, refused[2].text);
}

TEST(NetListBatch, CarriesTheNewAndTheHeldItem)
{
    EventRecorder recorder;
    NetListEventReceive list(&recorder, "ITEM_ID");
    list.onMessage(Batch({Add(Item("A", 1))}).get());
    list.onMessage(Batch({Add(Item("A", 2))}).get());
    list.onMessage(Batch({Del("A")}).get());
    // Three batches of begin, item and end, which puts the item events at indexes 1, 4 and 7.
    ASSERT_TRUE(RunLoopUntil([&] { return recorder.list.size() == 9; }, 2000));
    // Gives -1 for a missing item or field, which differs from the values 1 and 2 in use, so a
    // null item fails the comparison instead of crashing.
    auto value = [](const NetMsg* m) {
        int32_t v = -1;
        if (m)
            (void)m->getI32("VALUE", v);
        return v;
    };
    const NetListEvent& added = *recorder.list[1];
    EXPECT_EQ(1, value(added.GetNewItem()));
    EXPECT_EQ(nullptr, added.GetOldItem());
    const NetListEvent& changed = *recorder.list[4];
    EXPECT_EQ(2, value(changed.GetNewItem()));
    EXPECT_EQ(1, value(changed.GetOldItem()));
    const NetListEvent& deleted = *recorder.list[7];
    EXPECT_EQ(nullptr, deleted.GetNewItem());
    // A deletion names just the key, so the old item comes from the list: the value 2 of the last
    // change, not the 1 first added.
    EXPECT_EQ(2, value(deleted.GetOldItem()));
}

TEST(NetListBatch, IgnoresAdvisoriesAndBytesMessages)
{
    EventRecorder recorder;
    NetListEventReceive list(&recorder, "ITEM_ID");
    // A batch that would add A if it were not for its type, so the type alone has to keep it out.
    auto advisory = Batch({Add(Item("A", 1))});
    advisory->setCMSType("Advisory");
    list.onMessage(advisory.get());
    // A valid item, but in a bytes message: the list takes its entries from map messages.
    const std::vector<unsigned char> bytes = Wire(Item("B", 1));
    cms::BytesMessage plain(bytes.data(), bytes.size());
    list.onMessage(&plain);
    cms::Message bare;
    list.onMessage(&bare);
    // With no event to wait for, the loop runs for a fixed time. An ignored message must not raise
    // even a begin and end.
    RunLoopFor(50);
    EXPECT_TRUE(recorder.list.empty());
    EXPECT_TRUE(Keys(list).empty());
}

TEST(NetListBatch, EntriesOfTheWrongKindArePassedOver)
{
    EventRecorder recorder;
    NetListEventReceive list(&recorder, "ITEM_ID");
    cms::MapMessage map;
    map.setString("ADD00000000", "not bytes");
    const std::vector<unsigned char> bytes = Wire(Item("A", 1));
    map.setBytes("ADD00000001", bytes);
    // A checksum that is not a number counts as a mismatch, not as a missing one, so A is refused
    // with the notice. B has no checksum entry and goes in unchecked.
    map.setString("CRC00000001", "not a number");
    map.setBytes("ADD00000002", Wire(Item("B", 1)));
    // Deletions are read as strings, so bytes under a DEL name delete nothing. The name after it
    // has no known prefix and is passed over too.
    map.setBytes("DEL00000003", bytes);
    map.setInt("OTHER", 5);
    ::testing::internal::CaptureStdout();
    list.onMessage(&map);
    EXPECT_EQ("CRC Error!!", ::testing::internal::GetCapturedStdout());
    ASSERT_TRUE(RunLoopUntil([&] { return recorder.list.size() == 3; }, 2000));
    EXPECT_EQ((std::vector<std::string>{"begin", "added B", "end 0/1/0"}),
              ListEventTexts(recorder));
}

// Item events follow the order of the entries while the list stays sorted by key. The second batch
// sends E, A, G, D, C, B, F and reports them so, without the unchanged B: "end 2/4/0".
TEST(NetListBatch, KeysInAnyOrderLandInPlace)
{
    EventRecorder recorder;
    NetListEventReceive list(&recorder, "ITEM_ID");
    list.onMessage(Batch({Add(Item("B", 1)), Add(Item("D", 1)), Add(Item("F", 1))}).get());
    // Additions in no key order: between, before and after the held keys,
    // held keys changed and unchanged.
    list.onMessage(
        Batch({Add(Item("E", 1)), Add(Item("A", 1)), Add(Item("G", 1)), Add(Item("D", 2)),
               Add(Item("C", 1)), Add(Item("B", 1)), Add(Item("F", 2))})
            .get());
    // The whole list again in key order, once unchanged and once with every
    // other item changed.
    std::vector<Entry> snapshot, changed;
    for (const char* key : {"A", "B", "C", "D", "E", "F", "G"}) {
        // The values held after the second batch: D and F were changed to 2, the others are 1. The
        // snapshot must repeat them exactly to raise no item event.
        const int32_t value = std::string("DF").find(key) != std::string::npos ? 2 : 1;
        snapshot.push_back(AddNoCrc(Item(key, value)));
        // The size already counts the item just pushed: 1 for A, 3 for C, 5 for E and 7 for G are
        // odd and get 10 added, while B, D and F stay as held.
        changed.push_back(AddNoCrc(Item(key, snapshot.size() % 2 ? value + 10 : value)));
    }
    list.onMessage(Batch(snapshot).get());
    list.onMessage(Batch(changed).get());
    ASSERT_TRUE(RunLoopUntil([&] { return recorder.list.size() >= 20; }, 2000));
    EXPECT_EQ((std::vector<std::string>{
                  "begin",     "added B",   "added D",   "added F",   "end 0/3/0", "begin",
                  "added E",   "added A",   "added G",   "changed D", "added C",   "changed F",
                  "end 2/4/0", "begin",     "end 0/0/0", "begin",     "changed A", "changed C",
                  "changed E", "changed G", "end 4/0/0"}),
              ListEventTexts(recorder));
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G"}), Keys(list));
    std::lock_guard<NetList> lock(list);
    int32_t value = 0;
    EXPECT_EQ(NETMSG_OK, list.find("G")->second.getI32("VALUE", value));
    EXPECT_EQ(11, value);
}

TEST(NetListBatch, ChecksumsPairWithTheAdditionsTheyNumber)
{
    // A checksum's name is "CRC" and the first 8 characters of the number,
    // so additions of longer numbers share one, and an addition without a
    // number pairs with "CRC" alone.
    EventRecorder recorder;
    NetListEventReceive list(&recorder, "ITEM_ID");
    cms::MapMessage map;
    const std::vector<unsigned char> a = Wire(Item("A", 1)), b = Wire(Item("B", 1)),
                                     c = Wire(Item("C", 1)), d = Wire(Item("D", 1));
    map.setBytes("ADD", a);
    map.setInt("CRC", Crc16Arc(a.data(), a.size()));
    // The numbers 000000011 and 000000012 both shorten to 00000001. The checksum stored there is
    // that of B, so B passes and C fails, giving the single notice.
    map.setBytes("ADD000000011", b);
    map.setBytes("ADD000000012", c);
    map.setInt("CRC00000001", Crc16Arc(b.data(), b.size()));
    map.setBytes("ADD00000002", d);
    map.setInt("CRC00000002", Crc16Arc(d.data(), d.size()));
    // A checksum without an addition of its number is passed over: no notice and no event.
    map.setInt("CRC00000003", 0);
    ::testing::internal::CaptureStdout();
    list.onMessage(&map);
    EXPECT_EQ("CRC Error!!", ::testing::internal::GetCapturedStdout());
    ASSERT_TRUE(RunLoopUntil([&] { return recorder.list.size() >= 5; }, 2000));
    EXPECT_EQ((std::vector<std::string>{"begin", "added A", "added B", "added D", "end 0/3/0"}),
              ListEventTexts(recorder));
}

TEST(NetListKeyText, FormatsEachFieldType)
{
    // The date-time key is local time text, so without a fixed zone the expected hour would depend
    // on the machine. The setting lasts for the rest of the process.
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case
    {
        const char* label;
        NetMsg item;
        const char* key;
    };
    auto with = [](auto add) {
        NetMsg m;
        add(m);
        return m;
    };
    // Named variables because the fields are built from their addresses.
    const float f = 3.14159f;
    const double d = 1234.5;
    // Integers are padded with zeros to ten characters, sign included, and longer ones are kept
    // whole: -5 gives "-000000005", -12345678901 keeps its 12 characters. Floats show three
    // significant digits and doubles two, in ten columns. The date is 4 days, 1 hour, 1 minute and
    // 1 second after the epoch, and its text keeps the newline.
    const Case cases[] = {
        {"int32", with([](NetMsg& m) { m.addI32("K", -5); }), "-000000005"},
        {"int8", with([](NetMsg& m) { m.addI8("K", 12); }), "0000000012"},
        {"int16", with([](NetMsg& m) { m.addI16("K", -300); }), "-000000300"},
        {"uint8", with([](NetMsg& m) { m.addU8("K", 7); }), "0000000007"},
        {"uint32", with([](NetMsg& m) { m.addU32("K", 4000000000u); }), "4000000000"},
        {"int64", with([](NetMsg& m) { m.addI64("K", -12345678901LL); }), "-12345678901"},
        {"uint64", with([](NetMsg& m) { m.addU64("K", 42); }), "0000000042"},
        {"float", with([&](NetMsg& m) { m.addField(NetMsgField("K", 0, NETMSG_F32, &f)); }),
         "      3.14"},
        {"double", with([&](NetMsg& m) { m.addField(NetMsgField("K", 0, NETMSG_F64, &d)); }),
         "   1.2e+03"},
        {"date-time", with([](NetMsg& m) { m.addDt("K", NetMsgDt(86400 * 4 + 3661, 5)); }),
         "Mon Jan  5 01:01:01 1970\n"},
        {"string", with([](NetMsg& m) { m.addString("K", "aB3dE5fG7hI9jK1lM3nO"); }),
         "aB3dE5fG7hI9jK1lM3nO"},
        {"blob", with([](NetMsg& m) { m.addOpaque("K", "xy", 2); }), "opaque"},
        {"bool", with([](NetMsg& m) { m.addBool("K", true); }), "true"},
        {"nested", with([](NetMsg& m) { m.addMsg("K", NetMsg()); }), "<unknown>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string key = "untouched";
        EXPECT_TRUE(NetList::KeyText(c.item, "K", key));
        EXPECT_EQ(c.key, key);
    }
    std::string key = "untouched";
    // A missing field is the one failure tested: it returns false and leaves the caller's text
    // alone. A nested message above still succeeds, with "<unknown>".
    EXPECT_FALSE(NetList::KeyText(Item("A", 1), "K", key));
    EXPECT_EQ("untouched", key);
    // A long text key is kept whole, so keys that share a long beginning stay apart.
    const std::string longKey(200, 'x');
    NetMsg m;
    m.addString("K", longKey);
    EXPECT_TRUE(NetList::KeyText(m, "K", key));
    EXPECT_EQ(longKey, key);
}

// The publisher's running size follows every change without a walk of the
// items: what it holds equals the sum over the items and their keys.
TEST(NetListSendSize, HeldBytesFollowAddsReplacementsAndDeletes)
{
    auto item = [](const char* id, const std::string& text) {
        NetMsg m;
        m.addString("ITEM_ID", id);
        m.addString("TEXT", text);
        return m;
    };
    struct Step
    {
        const char* add;  // or null: delete
        const char* key;
        size_t textBytes;
    } steps[] = {
        {"A", "A", 10},    {"B", "B", 300},          {"A", "A", 2000},  // replaced, larger
        {"A", "A", 1},                                                  // replaced, smaller
        {nullptr, "B", 0}, {nullptr, "NOT-HELD", 0}, {"C", "C", 0},
        {nullptr, "A", 0}, {nullptr, "C", 0},
    };
    NetListSend list("ITEM_ID");
    list.BeginBatch();
    for (const Step& step : steps) {
        if (step.add)
            list.AddItem(item(step.add, std::string(step.textBytes, 'x')));
        else
            list.DeleteKey(step.key);
        // Held for one pass of the loop, so it is free again before the next AddItem or DeleteKey.
        // The walk and the running size are read under the same lock.
        std::lock_guard<NetList> lock(list);
        uint64_t expected = 0;
        for (const auto& [key, held] : list)
            expected += held.length() + key.size();
        EXPECT_EQ(expected, list.HeldBytes()) << step.key;
    }
    list.AddItem(NetMsg());  // no key: ignored
    // A, B and C have all been deleted by now, so any mistake in the additions or subtractions
    // would leave a remainder. Deleting NOT-HELD must not have subtracted anything.
    EXPECT_EQ(0u, list.HeldBytes());
    list.CommitBatch();
}

// Receivers' event ids come from the one counter of the endpoints: positive
// (the toolkit's own new ids are negative) and never shared.
TEST(NetListEvents, ReceiversTakeDistinctPositiveIdsOfTheEndpointCounter)
{
    EventRecorder sink;
    NetListEventReceive first(&sink, "ITEM_ID");
    NetListEventReceive second(&sink, "ITEM_ID");
    // A lower bound and not an exact value, since earlier tests in the same process may have taken
    // ids.
    EXPECT_GE(first.GetEventId(), 4096);
    EXPECT_GT(second.GetEventId(), first.GetEventId());
    EXPECT_GT(NetNewEventId(), second.GetEventId());
}

TEST(NetEvents, ClonesOwnTheirMessages)
{
    NetMsg reply = Item("R", 1);
    NetMsg second = Item("S", 2);
    // Created on the heap so that it can be deleted before its clone is read. A clone that shared
    // the original's messages would then point to freed memory.
    auto* sender =
        new NetServerSenderEvent(nullptr, 4100, 3, "why", &reply, &second, EVT_NET_SENDER);
    sender->SetTimedOut(true);
    sender->SetStatus(true);
    sender->SetRequestId(17);
    std::unique_ptr<wxEvent> senderClone(sender->Clone());
    delete sender;
    const auto& sc = static_cast<NetServerSenderEvent&>(*senderClone);
    EXPECT_EQ(4100, sc.GetId());
    EXPECT_EQ(EVT_NET_SENDER, sc.GetEventType());
    EXPECT_EQ(3, sc.GetCode());
    EXPECT_EQ("why", sc.GetText());
    EXPECT_TRUE(sc.IsTimedOut());
    EXPECT_TRUE(sc.IsStatus());
    EXPECT_EQ(17u, sc.GetRequestId());
    ASSERT_NE(nullptr, sc.GetReply());
    ASSERT_NE(nullptr, sc.GetSecond());
    // A different address with equal content shows that the event holds its own copy, not the
    // caller's message.
    EXPECT_NE(&reply, sc.GetReply());
    EXPECT_TRUE(sc.GetReply()->equals(reply));
    EXPECT_TRUE(sc.GetSecond()->equals(second));

    auto* listener =
        new NetServerListenerEvent(nullptr, EVT_NET_LISTENER_MESSAGE, 4101, 0, nullptr, &reply);
    std::unique_ptr<wxEvent> listenerClone(listener->Clone());
    delete listener;
    const auto& lc = static_cast<NetServerListenerEvent&>(*listenerClone);
    EXPECT_EQ(4101, lc.GetId());
    // The event was built with a null text, which reads back as an empty string.
    EXPECT_EQ("", lc.GetText());
    EXPECT_FALSE(lc.IsStatus());
    ASSERT_NE(nullptr, lc.GetMsg());
    EXPECT_TRUE(lc.GetMsg()->equals(reply));

    auto* delayed = new NetListEventDelayedSend(nullptr, reply, EVT_NET_DELAYED_SEND);
    std::unique_ptr<wxEvent> delayedClone(delayed->Clone());
    EXPECT_EQ(wxID_ANY, delayed->GetId());
    delete delayed;
    auto& dc = static_cast<NetListEventDelayedSend&>(*delayedClone);
    // The timeout when the constructor is given none.
    EXPECT_EQ(3500, dc.GetTimeout());
    ASSERT_NE(nullptr, dc.GetMsg());
    EXPECT_TRUE(dc.GetMsg()->equals(reply));
    EXPECT_FALSE(dc.Send());  // no sender

    auto* list = new NetListEvent(NetListEventChanged, EVT_NET_LIST_ITEM, &reply, &second);
    // Three different counts, so a clone that swapped two of them would fail.
    list->SetChanged(1);
    list->SetAdded(2);
    list->SetDeleted(3);
    std::unique_ptr<wxEvent> listClone(list->Clone());
    delete list;
    const auto& nc = static_cast<NetListEvent&>(*listClone);
    EXPECT_EQ(NetListEventChanged, nc.GetKind());
    EXPECT_EQ(1, nc.GetChanged());
    EXPECT_EQ(2, nc.GetAdded());
    EXPECT_EQ(3, nc.GetDeleted());
    ASSERT_NE(nullptr, nc.GetNewItem());
    ASSERT_NE(nullptr, nc.GetOldItem());
    EXPECT_TRUE(nc.GetNewItem()->equals(reply));
    EXPECT_TRUE(nc.GetOldItem()->equals(second));
}

}  // namespace
