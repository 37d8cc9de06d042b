// Where a message keeps what it read: one copy of the bytes that its fields
// (nested ones included) point into, independent of the caller's buffer, of
// copies of the message and of later changes; and lookups in large messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/tests/support/TestSupport.h"

namespace {

NetMsg Nested()
{
    NetMsg inner;
    inner.addString("S", "inner text");
    const uint8_t blob[] = {9, 8, 7};
    inner.addOpaque("B", blob, sizeof blob);
    NetMsg m;
    m.addString("NAME", "outer text");
    m.addMsg("N", inner, 5);
    m.addI32("X", -7);
    return m;
}

std::vector<uint8_t> Bytes(const NetMsg& m)
{
    std::vector<uint8_t> buf = m.newBuffer();
    uint32_t written = 0;
    EXPECT_EQ(NETMSG_OK, m.writeMsg(buf.data(), static_cast<uint32_t>(buf.size()), &written));
    buf.resize(written);
    return buf;
}

// The message read from a heap block of exactly its bytes, which is then
// overwritten and freed, so a field still pointing into it shows under the
// sanitizer and in the values.
NetMsg ReadFromDroppedBlock(const std::vector<uint8_t>& bytes)
{
    auto block = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), block.get());
    NetMsg m;
    EXPECT_EQ(NETMSG_OK, m.readMsg(block.get(), static_cast<uint32_t>(bytes.size())));
    std::fill(block.get(), block.get() + bytes.size(), 0xEE);
    return m;
}

void ExpectNestedValues(const NetMsg& m)
{
    const char* s = nullptr;
    ASSERT_EQ(NETMSG_OK, m.getString("NAME", s));
    EXPECT_STREQ("outer text", s);
    const NetMsg* inner = nullptr;
    ASSERT_EQ(NETMSG_OK, m.getMsg("N", inner));
    ASSERT_EQ(NETMSG_OK, inner->getString("S", s));
    EXPECT_STREQ("inner text", s);
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(NETMSG_OK, inner->getOpaque("B", data, length));
    ASSERT_EQ(3u, length);
    EXPECT_EQ(7, data[2]);
    int32_t x = 0;
    EXPECT_EQ(NETMSG_OK, m.getI32("X", x));
    EXPECT_EQ(-7, x);
}

TEST(NetMsgStorage, ReadFieldsOutliveTheCallersBytes)
{
    const NetMsg m = ReadFromDroppedBlock(Bytes(Nested()));
    ExpectNestedValues(m);
    EXPECT_EQ(Bytes(Nested()), Bytes(m));
}

TEST(NetMsgStorage, CopiesOfReadMessagesStandAlone)
{
    auto read = std::make_unique<NetMsg>(ReadFromDroppedBlock(Bytes(Nested())));
    const NetMsg copy(*read);
    NetMsg assigned;
    assigned.addBool("GONE", true);
    assigned = *read;
    // A nested message read with its outer one, copied on its own.
    const NetMsg* inner = nullptr;
    ASSERT_EQ(NETMSG_OK, read->getMsg("N", inner));
    const NetMsg innerCopy(*inner);
    NetMsgField field;
    ASSERT_EQ(NETMSG_OK, read->getFieldAt(field, 0));
    NetMsg moved(std::move(*read));
    read.reset();

    ExpectNestedValues(copy);
    ExpectNestedValues(assigned);
    ExpectNestedValues(moved);
    EXPECT_FALSE(assigned.hasField("GONE"));
    EXPECT_EQ(Bytes(Nested()), Bytes(copy));
    const char* s = nullptr;
    ASSERT_EQ(NETMSG_OK, innerCopy.getString("S", s));
    EXPECT_STREQ("inner text", s);
    EXPECT_STREQ("NAME", field.getName());
    EXPECT_STREQ("outer text", field.textValue());
    // A copy of a copy, and a read message nested by copy in a built one.
    NetMsg outer;
    outer.addMsg("COPY", NetMsg(copy));
    const NetMsg outerCopy(outer);
    const NetMsg* nested = nullptr;
    ASSERT_EQ(NETMSG_OK, outerCopy.getMsg("COPY", nested));
    ExpectNestedValues(*nested);
}

TEST(NetMsgStorage, PointersHandedOutSurviveLaterChanges)
{
    NetMsg m = ReadFromDroppedBlock(Bytes(Nested()));
    const char* text = nullptr;
    ASSERT_EQ(NETMSG_OK, m.getString("NAME", text));
    const NetMsg* inner = nullptr;
    ASSERT_EQ(NETMSG_OK, m.getMsg("N", inner));
    const char* built = nullptr;
    m.addString("BUILT", "added later");
    ASSERT_EQ(NETMSG_OK, m.getString("BUILT", built));
    // Many more fields (the field list grows), and a second read into the
    // same message.
    for (int i = 0; i < 100; ++i)
        m.addI32(("F" + std::to_string(i)).c_str(), i);
    NetMsg second;
    second.addString("SECOND", "read again");
    const std::vector<uint8_t> again = Bytes(second);
    ASSERT_EQ(NETMSG_OK, m.readMsg(again.data(), static_cast<uint32_t>(again.size())));

    EXPECT_STREQ("outer text", text);
    EXPECT_STREQ("added later", built);
    const char* s = nullptr;
    ASSERT_EQ(NETMSG_OK, inner->getString("S", s));
    EXPECT_STREQ("inner text", s);
    ASSERT_EQ(NETMSG_OK, m.getString("SECOND", s));
    EXPECT_STREQ("read again", s);
    EXPECT_EQ(105u, m.getFieldCount());
    ExpectNestedValues(NetMsg(m));
}

// A view reads rows one after another in place: its fields point into the
// caller's bytes, each read replaces the last one's fields, and a copy taken
// from it stands alone once the bytes are gone.
TEST(NetMsgStorage, AViewReadsInPlaceAndItsCopiesStandAlone)
{
    NetMsg other;
    other.addString("OTHER", "first row");
    other.addI32("X", 3);
    const std::vector<uint8_t> first = Bytes(other);
    const std::vector<uint8_t> nested = Bytes(Nested());
    auto block = std::make_unique<uint8_t[]>(nested.size());
    std::copy(nested.begin(), nested.end(), block.get());

    NetMsg view;
    ASSERT_EQ(NETMSG_OK, view.readMsg(first.data(), static_cast<uint32_t>(first.size())));
    uint32_t used = 0;
    ASSERT_EQ(NETMSG_OK, view.readView(block.get(), static_cast<uint32_t>(nested.size()), &used));
    EXPECT_EQ(nested.size(), used);
    EXPECT_EQ(3u, view.getFieldCount());
    EXPECT_FALSE(view.hasField("OTHER"));
    ExpectNestedValues(view);
    std::string_view text;
    ASSERT_EQ(NETMSG_OK, view.getString("NAME", text));
    EXPECT_GE(reinterpret_cast<const uint8_t*>(text.data()), block.get());
    EXPECT_LT(reinterpret_cast<const uint8_t*>(text.data()), block.get() + nested.size());

    const NetMsg copy(view);
    std::fill(block.get(), block.get() + nested.size(), 0xEE);
    block.reset();
    ExpectNestedValues(copy);
    EXPECT_EQ(nested, Bytes(copy));

    // Read again, the view holds the new row alone and finds its fields in order.
    ASSERT_EQ(NETMSG_OK, view.readView(first.data(), static_cast<uint32_t>(first.size())));
    EXPECT_EQ(2u, view.getFieldCount());
    ASSERT_EQ(NETMSG_OK, view.getString("OTHER", text));
    EXPECT_EQ("first row", text);
    int32_t x = 0;
    ASSERT_EQ(NETMSG_OK, view.getI32("X", x));
    EXPECT_EQ(3, x);
    EXPECT_EQ(first, Bytes(view));

    // A row that does not read is reported as readMsg reports it.
    const std::vector<uint8_t> cut(first.begin(), first.end() - 1);
    AssertCatcher asserts;
    EXPECT_EQ(NETMSG_BAD_FORMAT, view.readView(cut.data(), static_cast<uint32_t>(cut.size())));
    ASSERT_FALSE(asserts.messages().empty());
    EXPECT_EQ("Badly composed message", asserts.messages().back());
}

TEST(NetMsgStorage, LargeMessagesFindTheFirstOfEquals)
{
    // More fields than are searched one by one: the lookups use an index,
    // which fields added after a lookup join.
    NetMsg m;
    for (int i = 0; i < 200; ++i)
        m.addI32(("K" + std::to_string(i % 50)).c_str(), i, static_cast<uint16_t>(1 + i % 70));
    m.addI32(nullptr, -1, 0);
    int32_t v = 0;
    EXPECT_EQ(NETMSG_OK, m.getI32("K7", v));
    EXPECT_EQ(7, v);
    EXPECT_EQ(NETMSG_OK, m.getI32(nullptr, v, 70));
    EXPECT_EQ(69, v);
    EXPECT_EQ(NETMSG_NOT_FOUND, m.getI32("K50", v));
    EXPECT_EQ(NETMSG_NOT_FOUND, m.getI32("NAME", v, 71));
    EXPECT_FALSE(m.hasField(""));
    m.addI32("K50", 1000, 71);
    m.addI32("K7", 1001, 1);
    m.addI32("", 1002);
    EXPECT_EQ(NETMSG_OK, m.getI32("K50", v));
    EXPECT_EQ(1000, v);
    EXPECT_EQ(NETMSG_OK, m.getI32(nullptr, v, 71));
    EXPECT_EQ(1000, v);
    EXPECT_EQ(NETMSG_OK, m.getI32("K7", v));
    EXPECT_EQ(7, v);
    EXPECT_EQ(NETMSG_OK, m.getI32(nullptr, v, 1));
    EXPECT_EQ(0, v);
    EXPECT_TRUE(m.hasField(""));
    // The same read back, and in a copy.
    NetMsg back;
    const std::vector<uint8_t> bytes = Bytes(m);
    ASSERT_EQ(NETMSG_OK, back.readMsg(bytes.data(), static_cast<uint32_t>(bytes.size())));
    for (const NetMsg* msg : {&back, &m}) {
        const NetMsg copy(*msg);
        EXPECT_EQ(NETMSG_OK, copy.getI32("K49", v));
        EXPECT_EQ(49, v);
        EXPECT_EQ(NETMSG_OK, copy.getI32(nullptr, v, 71));
        EXPECT_EQ(1000, v);
        EXPECT_EQ(bytes, Bytes(copy));
    }
}

}  // namespace
