// The items of a replicated list as an ordered map, beside std::map doing the
// same, and a receiver's items through long runs of batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <cms/cms.h>

#include "TtGameLib/Crc16Arc.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetListItems.h"

namespace {

NetMsg Row(const std::string& id, int32_t value)
{
    NetMsg m;
    m.addString("ITEM_ID", id);
    m.addI32("VALUE", value);
    // The name grows with the value, from "item 9" to "item 10" for example, so replacing a row
    // can change how many bytes it takes in storage.
    m.addString("NAME", "item " + std::to_string(value));
    return m;
}

std::string Bytes(const NetMsg& m)
{
    // The buffer is sized by length() and then cut to what writeMsg reports, so no padding gets
    // into the stored bytes or their checksum.
    std::string bytes(m.length(), '\0');
    uint32_t written = 0;
    (void)m.writeMsg(reinterpret_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                     &written);
    bytes.resize(written);
    return bytes;
}

int32_t ValueOf(const NetMsg& m)
{
    int32_t value = -1;
    EXPECT_EQ(NETMSG_OK, m.getI32("VALUE", value));
    return value;
}

// The storage steps a receiver uses, open to the test.
class Items : public NetListItems
{
  public:
    using NetListItems::MarkDead;
    using NetListItems::ReleaseViews;
    using NetListItems::RemoveDead;

    // Stores or replaces the item of key as its bytes.
    void PutBytes(const std::string& key, const NetMsg& item)
    {
        // FindIndex answers EntryCount() when the key is absent. A new entry goes in at
        // LowerIndex, which keeps the entries sorted by key.
        const size_t at = FindIndex(key);
        if (at != EntryCount())
            ReplaceBytes(at, Bytes(item));
        else
            InsertBytes(LowerIndex(key), key, Bytes(item));
    }
    // The key must be held: for an absent one FindIndex gives EntryCount(), which is no entry, and
    // nothing here checks for it.
    void Dead(const std::string& key) { MarkDead(FindIndex(key)); }
};

// The list and the model hold the same keys and values, in the same order
// both ways, and find every key.
void ExpectSame(const Items& items, const std::map<std::string, int32_t>& model)
{
    // A failed ASSERT leaves only this helper, and the calling test goes on. Equal sizes are
    // settled first, before the two are walked side by side.
    ASSERT_EQ(model.size(), items.size());
    auto it = items.begin();
    for (const auto& [key, value] : model) {
        ASSERT_NE(items.end(), it);
        EXPECT_EQ(key, it->first);
        EXPECT_EQ(value, ValueOf(it->second));
        EXPECT_EQ(value, ValueOf(items.find(key)->second));
        ++it;
    }
    EXPECT_EQ(items.end(), it);
    // Walks back from end(), so stepping backwards is tested from the position past the last item
    // as well.
    auto back = items.end();
    for (auto m = model.rbegin(); m != model.rend(); ++m)
        EXPECT_EQ(m->first, (--back)->first);
}

TEST(NetListItems, KeepsTheOrderAndValuesOfAMapThroughMixedChanges)
{
    // Items stored as bytes and as messages, replaced, changed in place,
    // erased one by one and in bulk, with the parsed views dropped now and
    // then: the block compacts many times on the way.
    std::mt19937 random(45);
    Items items;
    std::map<std::string, int32_t> model;
    // With held set, the key comes from the model; otherwise it is one of k0 to k399 and may or
    // may not be present. An empty model falls back to the second way, so callers cannot count on
    // a held key.
    auto anyKey = [&](bool held) {
        if (held && !model.empty()) {
            auto it = model.begin();
            std::advance(it, random() % model.size());
            return it->first;
        }
        return "k" + std::to_string(random() % 400);
    };
    for (int step = 0; step < 6000; ++step) {
        const int32_t value = step;
        switch (random() % 8) {
            case 0:
            case 1: {
                const std::string key = anyKey(false);
                items.PutBytes(key, Row(key, value));
                model[key] = value;
                break;
            }
            case 2: {
                const std::string key = anyKey(false);
                // On a key already held, emplace must report false and keep the old value, unlike
                // the other two ways of storing; the model does the same.
                const bool stored = items.emplace(key, Row(key, value)).second;
                EXPECT_EQ(stored, model.emplace(key, value).second) << key;
                break;
            }
            case 3: {
                const std::string key = anyKey(true);
                // The row is changed through the reference, not through a store call. The new
                // value must still be there after a later ReleaseViews, or ExpectSame would find
                // the old one.
                NetMsg& row = items[key];
                row = Row(key, value);
                model[key] = value;
                break;
            }
            case 4: {
                // Steps divisible by 3 may pick a key that is not held, so erase is tested
                // returning 0 as well as 1.
                const std::string key = anyKey(step % 3 != 0);
                EXPECT_EQ(model.erase(key), items.erase(key)) << key;
                break;
            }
            case 5: {
                // A few items marked and removed at once, as a batch's deletions.
                std::set<std::string> gone;
                for (int i = 0; i < 3 && !model.empty(); ++i) {
                    const std::string key = anyKey(true);
                    if (!gone.insert(key).second)
                        continue;
                    // A marked item must vanish from find and size at once, before RemoveDead
                    // takes it out of storage.
                    items.Dead(key);
                    model.erase(key);
                    EXPECT_EQ(items.end(), items.find(key));
                    EXPECT_EQ(model.size(), items.size());
                }
                // Marks are cleared within the same step, so no later operation in this test meets
                // a marked entry.
                items.RemoveDead();
                break;
            }
            case 6: {
                const std::string key = anyKey(false);
                auto lower = items.lower_bound(key);
                auto upper = items.upper_bound(key);
                auto mLower = model.lower_bound(key);
                auto mUpper = model.upper_bound(key);
                // Whether both sides are at the end is compared first, and keys are read only if
                // neither is, so a mismatch is reported without dereferencing an end iterator.
                EXPECT_EQ(mLower == model.end(), lower == items.end());
                EXPECT_EQ(mUpper == model.end(), upper == items.end());
                if (mLower != model.end() && lower != items.end()) {
                    EXPECT_EQ(mLower->first, lower->first);
                }
                if (mUpper != model.end() && upper != items.end()) {
                    EXPECT_EQ(mUpper->first, upper->first);
                }
                if (lower != items.end() && mLower != model.end()) {
                    // Erasing may move the entries, so from here on only the returned iterator is
                    // used, not lower or upper.
                    auto after = items.erase(lower);
                    auto mAfter = model.erase(mLower);
                    EXPECT_EQ(mAfter == model.end(), after == items.end());
                    if (mAfter != model.end() && after != items.end()) {
                        EXPECT_EQ(mAfter->first, after->first);
                    }
                }
                break;
            }
            default:
                items.ReleaseViews();
                break;
        }
        // Compares in full at steps 0, 500 and so on up to 5500; the call after the loop covers
        // the last stretch.
        if (step % 500 == 0)
            ExpectSame(items, model);
    }
    ExpectSame(items, model);
    items.clear();
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(items.end(), items.begin());
}

std::unique_ptr<cms::MapMessage> Batch(const std::vector<NetMsg>& adds,
                                       const std::vector<std::string>& dels)
{
    auto map = std::make_unique<cms::MapMessage>();
    map->setIntProperty("__NetListAction", NetListActionUpdate);
    // One counter numbers additions and deletions, moving on after each CRC entry. Two additions
    // and one deletion give ADD and CRC 0, ADD and CRC 1, then DEL 2.
    int n = 0;
    char name[16];
    for (const NetMsg& item : adds) {
        const std::string bytes = Bytes(item);
        std::snprintf(name, sizeof name, "ADD%08d", n);
        map->setBytes(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        std::snprintf(name, sizeof name, "CRC%08d", n++);
        map->setInt(name,
                    Crc16Arc(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    }
    for (const std::string& key : dels) {
        std::snprintf(name, sizeof name, "DEL%08d", n++);
        map->setString(name, key);
    }
    return map;
}

// A receiver that checks, at every deletion, that the deleted item is still
// held and the ones deleted before it in the batch are gone.
class Receiver : public NetListReceive
{
  public:
    Receiver() : NetListReceive("ITEM_ID") {}

    void OnItemDeleted(const NetMsg& item) override
    {
        std::string key;
        ASSERT_TRUE(KeyText(item, key));
        EXPECT_NE(end(), find(key));
        for (const std::string& gone : deleted)
            EXPECT_EQ(end(), find(gone)) << gone;
        deleted.push_back(key);
        // The list already contains this item's key, hence the 1 added back. Starting from 2000
        // items with 5 added, the second deletion expects 2000 - 2 + 1 + 5 = 2004: one item is
        // gone and this one still counts. It holds only if additions are reported before deletions
        // and replaced items are not reported as added.
        EXPECT_EQ(m_sizeAtBegin - deleted.size() + 1 + m_added, size());
    }
    void OnItemAdded(const NetMsg&) override { ++m_added; }
    void OnBatchBegin() override
    {
        // Reset here and not at the end, so the test can read the deleted keys after onMessage
        // returns.
        deleted.clear();
        m_added = 0;
        m_sizeAtBegin = size();
    }

    std::vector<std::string> deleted;

  private:
    size_t m_sizeAtBegin = 0;
    size_t m_added = 0;
};

TEST(NetListReceive, HoldsWhatTheBatchesSayThroughAnyMixOfChanges)
{
    // A snapshot, then batches of changes, additions and deletions, some of
    // them large, while a reader looks rows up between the batches.
    std::mt19937 random(7);
    Receiver list;
    std::map<std::string, int32_t> model;
    std::vector<NetMsg> snapshot;
    for (int i = 0; i < 2000; ++i) {
        // Ids go from id100000 to id105997 in steps of 3. Later batches draw from id100000 to
        // id106999, so they hit held keys, gaps between them and keys past the last one.
        const std::string key = "id" + std::to_string(100000 + i * 3);
        snapshot.push_back(Row(key, i));
        model[key] = i;
    }
    // The message is handed over directly, without a broker, and its effects are checked as soon
    // as the call returns.
    list.onMessage(Batch(snapshot, {}).get());
    // Starts above the snapshot's values of 0 to 1999 and grows with each addition, so a stale row
    // cannot pass for a new one.
    int32_t value = 10000;
    for (int batch = 0; batch < 60; ++batch) {
        std::vector<NetMsg> adds;
        std::vector<std::string> dels;
        // Batches 9, 19 and so on up to 59 have 600 changes, the others 1 to 20.
        const int count = batch % 10 == 9 ? 600 : 1 + static_cast<int>(random() % 20);
        for (int i = 0; i < count; ++i) {
            const std::string key = "id" + std::to_string(100000 + random() % 7000);
            if (random() % 3 == 0) {
                if (std::find(dels.begin(), dels.end(), key) == dels.end())
                    dels.push_back(key);
            } else {
                adds.push_back(Row(key, ++value));
            }
        }
        // Additions are applied before deletions, whatever order they were drawn in. A key in both
        // ends up deleted, and of two additions with one key the later value stays.
        for (const NetMsg& item : adds)
            model[item.getValueText("ITEM_ID", "")] = ValueOf(item);
        std::vector<std::string> expectDeleted;
        // Only keys held at this point are expected, in the order they were sent; deleting an
        // unknown key must not call OnItemDeleted.
        for (const std::string& key : dels)
            if (model.erase(key))
                expectDeleted.push_back(key);
        list.onMessage(Batch(adds, dels).get());
        EXPECT_EQ(expectDeleted, list.deleted) << "batch " << batch;

        std::lock_guard<NetList> lock(list);
        // Equal sizes are required before the walk, so the list's iterator cannot run past its end
        // while the model still has keys.
        ASSERT_EQ(model.size(), list.size()) << "batch " << batch;
        auto it = list.begin();
        for (const auto& [key, held] : model) {
            ASSERT_EQ(key, it->first);
            ASSERT_EQ(held, ValueOf(it->second)) << key;
            ++it;
        }
    }
}

}  // namespace
