// Map bodies written in wire form as their entries are set (names ascending) against the same
// entries held as entry objects: the same frame bytes, the same values read back, and the
// body's room kept across a clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cms/cms.h"
#include "cms/detail/MessageData.h"
#include "cms/openwire/Commands.h"
#include "cms/openwire/PrimitiveMap.h"

namespace {

using cms::detail::MessageAccess;
using cms::openwire::Bytes;

// One entry and how it is set.
struct Entry
{
    std::string name;
    std::function<void(cms::MapMessage&, const std::string&)> set;
};

Bytes Frame(const cms::MapMessage& m)
{
    cms::openwire::WireMessage wire = MessageAccess::data(m).wire;
    wire.destination = {cms::openwire::ACTIVEMQ_TOPIC, "T"};
    Bytes frame;
    EXPECT_TRUE(cms::openwire::encodeMessage(frame, 3, false, wire));
    return frame;
}

// The body as the primitive-map encoding writes the message's entry objects.
Bytes EncodedEntries(const cms::MapMessage& m)
{
    (void)m.getMapNames();  // turns a written body into entry objects
    Bytes body;
    EXPECT_TRUE(cms::openwire::encodePrimitiveMap(MessageAccess::data(m).wire.mapBody, body));
    return body;
}

std::vector<Entry> Entries()
{
    auto bytes = [](std::vector<unsigned char> b) {
        return [b](cms::MapMessage& m, const std::string& n) { m.setBytes(n, b); };
    };
    return {
        {"ADD00000000", bytes({0, 1, 2, 255})},
        {"ADD00000001", bytes({})},
        {"ADD00000002",
         [](cms::MapMessage& m, const std::string& n) {
             // Written in place, with room to spare.
             m.setBytes(n, 16, [](unsigned char* room, std::size_t) {
                 std::fill(room, room + 5, 7);
                 return std::size_t{5};
             });
         }},
        {"ADD00000003",
         [](cms::MapMessage& m, const std::string& n) {
             const unsigned char raw[] = {9, 8};
             m.setBytes(n, raw, sizeof raw);
         }},
        {"CRC00000000", [](cms::MapMessage& m, const std::string& n) { m.setInt(n, -70000); }},
        {"DEL00000004", [](cms::MapMessage& m, const std::string& n) { m.setString(n, "Key"); }},
        {"big",
         [](cms::MapMessage& m, const std::string& n) { m.setString(n, std::string(70000, 'z')); }},
        {std::string("nul\0name", 8),
         [](cms::MapMessage& m, const std::string& n) { m.setString(n, "\xE2\x82\xAC"); }},
        {"\xC3\xA9", [](cms::MapMessage& m, const std::string& n) { m.setInt(n, 1); }},
    };
}

}  // namespace

TEST(CmsMapBodyTest, AWrittenBodyIsTheFrameOfTheSameEntryObjects)
{
    const std::vector<Entry> entries = Entries();
    // Every prefix of the entries: ascending (written as set) against descending (the second
    // name already turns the body into entry objects).
    for (std::size_t count = 0; count <= entries.size(); ++count) {
        SCOPED_TRACE(count);
        cms::MapMessage written;
        cms::MapMessage objects;
        for (std::size_t k = 0; k < count; ++k) {
            entries[k].set(written, entries[k].name);
            entries[count - 1 - k].set(objects, entries[count - 1 - k].name);
        }
        EXPECT_TRUE(MessageAccess::data(written).wire.mapBody.empty());
        EXPECT_EQ(Frame(written), Frame(objects));
        EXPECT_EQ(EncodedEntries(written), EncodedEntries(objects));
        EXPECT_EQ(Frame(written), Frame(objects));  // now both entry objects
    }
}

TEST(CmsMapBodyTest, AWrittenBodyReadsBackAndTakesNamesInAnyOrderAfter)
{
    cms::MapMessage m;
    m.setBytes("ADD00000000", {1, 2});
    m.setInt("CRC00000000", 5);
    // A batch's next item sorts between the two: from here on entry objects.
    m.setBytes("ADD00000001", {3});
    m.setInt("CRC00000000", 6);  // replaces
    EXPECT_EQ(m.getMapNames(),
              (std::vector<std::string>{"ADD00000000", "ADD00000001", "CRC00000000"}));
    EXPECT_EQ(m.getBytes("ADD00000000"), (std::vector<unsigned char>{1, 2}));
    EXPECT_EQ(m.getInt("CRC00000000"), 6);

    cms::MapMessage read;
    read.setBytes("a", {4});
    read.setString("b", "x");
    EXPECT_TRUE(read.itemExists("a"));
    EXPECT_EQ(read.getString("b"), "x");
    read.setBytes("c", {5});  // after a getter: entry objects, still in order
    const std::vector<cms::MapEntry> got = read.getEntries();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].getName(), "c");
    EXPECT_EQ(got[2].getBytes(), (std::vector<unsigned char>{5}));

    // A refused entry leaves a written body as it was.
    cms::MapMessage refused;
    refused.setInt("a", 1);
    EXPECT_THROW(refused.setString("b", "\xC3"), cms::CMSException);
    EXPECT_THROW(refused.setInt("\xFF", 2), cms::CMSException);
    cms::MapMessage clean;
    clean.setInt("a", 1);
    EXPECT_EQ(Frame(refused), Frame(clean));
}

TEST(CmsMapBodyTest, AClearedBodyKeepsItsRoomForTheNextPiece)
{
    cms::MapMessage m;
    m.reserveBody(1 << 16);
    m.setIntProperty("P", 1);
    for (int k = 0; k < 100; ++k)
        m.setBytes("ADD" + std::to_string(1000 + k), std::vector<unsigned char>(300, 1));
    const unsigned char* room = MessageAccess::data(m).wire.mapBodyAppended.encoded().data();
    m.clearBody();
    EXPECT_TRUE(m.getMapNames().empty());
    m.setBytes("ADD2000", {7});
    EXPECT_EQ(MessageAccess::data(m).wire.mapBodyAppended.encoded().data(), room);

    cms::MapMessage fresh;
    fresh.setIntProperty("P", 1);
    fresh.setBytes("ADD2000", {7});
    EXPECT_EQ(Frame(m), Frame(fresh));
    m.clearBody();
    cms::MapMessage empty;
    empty.setIntProperty("P", 1);
    EXPECT_EQ(Frame(m), Frame(empty));
}

// The names and the bytes counts of the listed entries.
struct Listing
{
    std::vector<std::string> names;
    std::size_t bytesEntries = 0;
    std::size_t bytesHeld = 0;
};

Listing Listed(const cms::MapMessage& m)
{
    Listing listing;
    for (const cms::MapEntry& entry : m.getEntries(listing.bytesEntries, listing.bytesHeld))
        listing.names.push_back(entry.getName());
    return listing;
}

TEST(CmsMapBodyTest, EntriesListedFromTheDecodeFollowEveryChangeOfTheBody)
{
    using Names = std::vector<std::string>;
    cms::MapMessage m;
    m.setBytes("ADD00000000", {1, 2});
    m.setInt("ADD00000001", 5);
    m.setBytes("ADD00000002", {3});
    Listing listed = Listed(m);
    EXPECT_EQ(listed.names, (Names{"ADD00000000", "ADD00000001", "ADD00000002"}));
    EXPECT_EQ(listed.bytesEntries, 2u);
    EXPECT_EQ(listed.bytesHeld, 3u);
    EXPECT_EQ(m.getEntries()[2].getBytes(), (std::vector<unsigned char>{3}));

    // A copy lists its own entries, the original changed and gone.
    std::unique_ptr<cms::Message> copy;
    {
        cms::MapMessage original;
        original.setBytes("a", {9});
        (void)original.getEntries();
        copy = original.clone();
        original.setBytes("b", {8});
    }
    const auto& copied = dynamic_cast<const cms::MapMessage&>(*copy);
    EXPECT_EQ(Listed(copied).names, (Names{"a"}));
    EXPECT_EQ(copied.getEntries()[0].getBytes(), (std::vector<unsigned char>{9}));

    // A value replaced after the listing, then entries set below and above the listed ones.
    m.setString("ADD00000000", "x");
    listed = Listed(m);
    EXPECT_EQ(listed.names, (Names{"ADD00000000", "ADD00000001", "ADD00000002"}));
    EXPECT_EQ(listed.bytesEntries, 1u);
    EXPECT_EQ(listed.bytesHeld, 1u);
    EXPECT_EQ(m.getEntries()[0].getString(), "x");
    m.setBytes("A", {4, 5, 6});
    m.setBytes("ADD00000003", {7});
    listed = Listed(m);
    EXPECT_EQ(listed.names,
              (Names{"A", "ADD00000000", "ADD00000001", "ADD00000002", "ADD00000003"}));
    EXPECT_EQ(listed.bytesEntries, 3u);
    EXPECT_EQ(listed.bytesHeld, 5u);

    // A cleared body written again is listed afresh.
    m.clearBody();
    EXPECT_TRUE(Listed(m).names.empty());
    m.setBytes("B", {1});
    EXPECT_EQ(Listed(m).names, (Names{"B"}));
}

TEST(CmsMapBodyTest, AReceivedBodyIsListedInNameOrderNotedAtItsDecodeWhenItCameSo)
{
    using cms::openwire::PrimitiveValue;
    // The wire's order of names; a name may come twice (the last value holds).
    const std::vector<std::vector<std::string>> orders = {
        {"a", "b", "c"}, {"c", "b", "a"}, {"a", "c", "b"}, {"a", "b", "b"}, {"b"}, {}};
    for (const std::vector<std::string>& order : orders) {
        SCOPED_TRACE(order.size());
        Bytes body;
        cms::openwire::Writer w(body);
        w.i32(static_cast<std::int32_t>(order.size()));
        for (std::size_t k = 0; k < order.size(); ++k) {
            ASSERT_TRUE(w.shortString(order[k]));
            ASSERT_TRUE(cms::openwire::writePrimitiveValue(
                w, PrimitiveValue(Bytes(k + 1, static_cast<unsigned char>(k)))));
        }
        cms::openwire::WireMessage wire;
        wire.type = cms::openwire::ACTIVEMQ_MAP_MESSAGE;
        ASSERT_TRUE(cms::openwire::decodePrimitiveMap(body.data(), body.size(), wire.mapBody,
                                                      wire.mapBodyOrder));
        const std::unique_ptr<cms::Message> received = MessageAccess::fromWire(std::move(wire));
        const auto& map = dynamic_cast<const cms::MapMessage&>(*received);

        std::vector<std::string> names = order;
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        const Listing listed = Listed(map);
        EXPECT_EQ(listed.names, names);
        EXPECT_EQ(listed.bytesEntries, names.size());
        // Noted, and kept through the moves into the message, only for ascending names.
        const bool ascending = !order.empty() && std::is_sorted(order.begin(), order.end()) &&
                               names.size() == order.size();
        const cms::openwire::WireMessage& kept = MessageAccess::data(map).wire;
        EXPECT_EQ(kept.mapBodyOrder.lists(kept.mapBody), ascending);
        if (ascending) {
            EXPECT_EQ(listed.bytesHeld, order.size() * (order.size() + 1) / 2);
        }
    }
    // A body that does not decode leaves nothing noted.
    const unsigned char truncated[] = {0, 0, 0, 1, 0, 1, 'a'};
    cms::openwire::PrimitiveMap map;
    cms::openwire::PrimitiveMapOrder noted;
    EXPECT_FALSE(cms::openwire::decodePrimitiveMap(truncated, sizeof truncated, map, noted));
    EXPECT_TRUE(noted.entries().empty());
}
