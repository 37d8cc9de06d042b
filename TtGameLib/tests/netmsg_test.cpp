#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/tests/support/TestSupport.h"

namespace {

std::vector<uint8_t> Serialise(const NetMsg& msg)
{
    std::vector<uint8_t> buf = msg.newBuffer();
    uint32_t written = 0;
    EXPECT_EQ(NETMSG_OK, msg.writeMsg(buf.data(), static_cast<uint32_t>(buf.size()), &written));
    buf.resize(written);
    return buf;
}

std::string SerialisedHex(const NetMsg& msg)
{
    const auto bytes = Serialise(msg);
    return ToHex(bytes.data(), bytes.size());
}

// ------------------------------------------------------------ byte layout

TEST(NetMsgLayout, GoldenBytes)
{
    struct Case
    {
        const char* what;
        NetMsg msg;
        const char* hex;
    };
    std::vector<Case> cases;

    cases.push_back({"empty message", NetMsg(), "00 00 c4"});
    {
        NetMsg m;
        m.addI32("TYPE", 7);
        cases.push_back(
            {"one int32 named TYPE", m, "01 00 30 00 00 54 59 50 45 00 07 00 00 00 c4"});
    }
    {
        NetMsg m;
        m.addU16(nullptr, 0xBEEF, 3);
        cases.push_back({"unnamed field keeps its tag", m, "01 00 21 03 00 00 ef be c4"});
    }
    {
        NetMsg m;
        const uint8_t data[] = {0xde, 0xad};
        m.addOpaque("B", data, 2, 0);
        cases.push_back({"blob with tag 0", m, "01 00 b0 00 00 42 00 02 00 00 00 de ad c4"});
    }
    {
        NetMsg inner;
        inner.addBool("X", true);
        NetMsg m;
        m.addMsg("N", inner, 9);
        m.addString("S", "hi");
        cases.push_back(
            {"nested message then string", m,
             "02 00 a0 09 00 4e 00 01 00 e0 00 00 58 00 01 c4 81 00 00 53 00 68 69 00 c4"});
    }
    {
        NetMsg m;
        m.addDt("D", NetMsgDt(1, 2));
        m.addI8("", -1);
        m.addI64("L", -2);
        cases.push_back({"date-time, empty name, int64", m,
                         "03 00 60 00 00 44 00 01 00 00 00 00 00 00 00 02 00 00 00"
                         " 10 00 00 00 ff"
                         " 40 00 00 4c 00 fe ff ff ff ff ff ff ff c4"});
    }
    {
        NetMsg m;
        const double d = 1.5;
        m.addField(NetMsgField("F", 0, NETMSG_F64, &d));
        cases.push_back({"float field carries no value", m, "01 00 51 00 00 46 00 c4"});
    }

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.hex, SerialisedHex(c.msg));
    }
}

TEST(NetMsgLayout, BufferSizes)
{
    NetMsg empty;
    uint8_t buf[8];
    uint32_t written = 0;
    EXPECT_EQ(NETMSG_BUFFER_TOO_SMALL, empty.writeMsg(buf, 3, &written));
    EXPECT_EQ(NETMSG_OK, empty.writeMsg(buf, 4, &written));
    EXPECT_EQ(3u, written);
    EXPECT_EQ(2u, empty.length());
    EXPECT_EQ(4u, empty.newBuffer().size());

    NetMsg m;
    m.addI32("TYPE", 7);
    std::vector<uint8_t> big(m.length());
    EXPECT_EQ(NETMSG_OK, m.writeMsg(big.data(), static_cast<uint32_t>(big.size()), &written));
    EXPECT_EQ(15u, written);
    EXPECT_GE(m.length(), written + 3);
    // Every size below the exact one fails.
    for (uint32_t size = 0; size < written; ++size)
        EXPECT_EQ(NETMSG_BUFFER_TOO_SMALL, m.writeMsg(big.data(), size)) << size;
}

TEST(NetMsgLayout, ReadGoldenAndTrailingBytes)
{
    auto bytes = HexBytes("01 00 30 00 00 54 59 50 45 00 07 00 00 00 c4 99 99");
    NetMsg m;
    uint32_t consumed = 0;
    ASSERT_EQ(NETMSG_OK, m.readMsg(bytes.data(), static_cast<uint32_t>(bytes.size()), &consumed));
    EXPECT_EQ(15u, consumed);
    int32_t v = 0;
    EXPECT_EQ(NETMSG_OK, m.getI32("TYPE", v));
    EXPECT_EQ(7, v);

    auto empty = HexBytes("00 00 c4");
    NetMsg e;
    ASSERT_EQ(NETMSG_OK, e.readMsg(empty.data(), 3, &consumed));
    EXPECT_EQ(3u, consumed);
    EXPECT_EQ(0u, e.getFieldCount());
}

TEST(NetMsgLayout, ReadQuirks)
{
    // An unnamed field comes back with the empty name; a bool byte of 5 is true;
    // a float field is skipped, so one field fewer than the count says.
    auto bytes = HexBytes("03 00  e0 00 00 00 05  51 00 00 46 00  21 03 00 00 ef be  c4");
    NetMsg m;
    ASSERT_EQ(NETMSG_OK, m.readMsg(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(2u, m.getFieldCount());
    bool b = false;
    EXPECT_EQ(NETMSG_OK, m.getBool("", b));
    EXPECT_TRUE(b);
    uint16_t u = 0;
    EXPECT_EQ(NETMSG_OK, m.getU16(nullptr, u, 3));
    EXPECT_EQ(0xBEEF, u);
    EXPECT_FALSE(m.hasField("F"));
}

TEST(NetMsgLayout, DateTimeMicrosAllOnesMeansNow)
{
    auto bytes = HexBytes("01 00 60 00 00 44 00 05 00 00 00 00 00 00 00 ff ff ff ff c4");
    NetMsg m;
    ASSERT_EQ(NETMSG_OK, m.readMsg(bytes.data(), static_cast<uint32_t>(bytes.size())));
    NetMsgDt dt(0, 0);
    ASSERT_EQ(NETMSG_OK, m.getDt("D", dt));
    EXPECT_EQ(5, dt.seconds);
    EXPECT_GE(dt.micros, 0);
    EXPECT_LT(dt.micros, 1000000);
}

TEST(NetMsgLayout, BadlyComposedInputs)
{
    const char* cases[] = {
        "",                                              // nothing at all
        "01",                                            // half a count
        "00 00",                                         // no terminator
        "00 00 c5",                                      // wrong terminator
        "01 00 30 00 00 54 59 50 45",                    // name without NUL
        "01 00 30 00 00 54 00 07 00",                    // value cut short
        "01 00 30 00 00 54 00 07 00 00 00",              // terminator missing after a field
        "01 00 81 00 00 53 00 68 69",                    // string without NUL
        "01 00 b0 00 00 42 00 05 00 00 00 de ad c4",     // blob count past the end
        "01 00 b0 00 00 42 00 ff ff ff ff c4",           // huge blob count
        "01 00 a0 00 00 4e 00 01 00 e0 00 00 58 00 01",  // nested without terminator
        "01 00 a0 00 00 4e 00 05 00 c4 c4",              // nested count larger than its fields
        "02 00 10 00 00 00 01 c4",                       // count larger than the fields
    };
    for (const char* hex : cases) {
        SCOPED_TRACE(hex);
        // Copy into an exactly sized heap block so the sanitizer sees any overread.
        const auto bytes = HexBytes(hex);
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        AssertCatcher asserts;
        NetMsg m;
        uint32_t consumed = 12345;
        EXPECT_EQ(NETMSG_BAD_FORMAT,
                  m.readMsg(exact.get(), static_cast<uint32_t>(bytes.size()), &consumed));
        EXPECT_EQ(12345u, consumed);
        ASSERT_FALSE(asserts.messages().empty());
        EXPECT_EQ("Badly composed message", asserts.messages().back());
    }
}

// Names and texts of every length around the reader's steps (it looks at
// eight bytes at a time, then searches): each reads back from a block of
// exactly its bytes, with trailing bytes after it, and every cut short of
// its end is refused, without a read past the block.
TEST(NetMsgLayout, TextsOfEveryLengthReadBackAndCutsAreRefused)
{
    for (size_t length = 0; length <= 42; ++length) {
        SCOPED_TRACE(length);
        const std::string name(length + 1, 'n');
        const std::string text(length, static_cast<char>('a' + length % 26));
        NetMsg built;
        built.addString(name.c_str(), text.c_str());
        built.addI8("Z", 5);
        const auto bytes = Serialise(built);
        auto readBack = [&](const uint8_t* at, uint32_t size) {
            NetMsg m;
            uint32_t consumed = 0;
            ASSERT_EQ(NETMSG_OK, m.readMsg(at, size, &consumed));
            EXPECT_EQ(bytes.size(), consumed);
            const NetMsg copy(m);
            for (const NetMsg* msg : {static_cast<const NetMsg*>(&m), &copy}) {
                const char* s = nullptr;
                ASSERT_EQ(NETMSG_OK, msg->getString(name.c_str(), s));
                EXPECT_EQ(text, s);
                int8_t z = 0;
                EXPECT_EQ(NETMSG_OK, msg->getI8("Z", z));
                EXPECT_EQ(5, z);
            }
            EXPECT_EQ(bytes, Serialise(copy));
        };
        auto exact = std::make_unique<uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), exact.get());
        readBack(exact.get(), static_cast<uint32_t>(bytes.size()));
        for (size_t trailing : {size_t{3}, size_t{9000}}) {
            std::vector<uint8_t> longer = bytes;
            longer.resize(bytes.size() + trailing, 0x41);
            readBack(longer.data(), static_cast<uint32_t>(longer.size()));
        }
        AssertCatcher asserts;
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            auto part = std::make_unique<uint8_t[]>(cut + 1);
            std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut), part.get());
            NetMsg m;
            EXPECT_EQ(NETMSG_BAD_FORMAT, m.readMsg(part.get(), static_cast<uint32_t>(cut))) << cut;
        }
    }
}

TEST(NetMsgLayout, FieldsBeforeAFaultStay)
{
    auto bytes = HexBytes("02 00 10 00 00 41 00 07 30 00 00 42 00 01");
    AssertCatcher asserts;
    NetMsg m;
    EXPECT_EQ(NETMSG_BAD_FORMAT, m.readMsg(bytes.data(), static_cast<uint32_t>(bytes.size())));
    int8_t a = 0;
    EXPECT_EQ(NETMSG_OK, m.getI8("A", a));
    EXPECT_EQ(7, a);
}

TEST(NetMsgLayout, FieldCountMustFitTheBytes)
{
    // Every field takes at least 4 bytes (type, tag, the name's NUL), and the
    // terminator one more: a count beyond that is refused before any field
    // is read, so nothing stays.
    auto refused = HexBytes("03 00 10 00 00 41 00 07 c4");
    AssertCatcher asserts;
    NetMsg m;
    EXPECT_EQ(NETMSG_BAD_FORMAT, m.readMsg(refused.data(), static_cast<uint32_t>(refused.size())));
    EXPECT_EQ(0u, m.getFieldCount());
    EXPECT_EQ("Badly composed message", asserts.messages().back());
    // Two fields of 4 bytes each (float types, dropped) fill the bytes exactly.
    auto exact = HexBytes("02 00 50 00 00 00 51 00 00 00 c4");
    NetMsg n;
    EXPECT_EQ(NETMSG_OK, n.readMsg(exact.data(), static_cast<uint32_t>(exact.size())));
    EXPECT_EQ(0u, n.getFieldCount());
}

// fields unnamed int8 fields, 5 bytes each, in nested messages of at most
// 65535 fields under one top message.
std::vector<uint8_t> MinimalFields(size_t fields)
{
    std::vector<uint8_t> b;
    const size_t nestedCount = (fields + 65534) / 65535;
    b.push_back(static_cast<uint8_t>(nestedCount));
    b.push_back(static_cast<uint8_t>(nestedCount >> 8));
    for (size_t left = fields; left > 0;) {
        const size_t n = std::min<size_t>(left, 65535);
        left -= n;
        const uint8_t head[] = {
            NETMSG_MSG, 0, 0, 0, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
        b.insert(b.end(), head, head + sizeof head);
        for (size_t i = 0; i < n; ++i) {
            const uint8_t field[] = {NETMSG_I8, 0, 0, 0, 7};
            b.insert(b.end(), field, field + sizeof field);
        }
        b.push_back(NETMSG_END);
    }
    b.push_back(NETMSG_END);
    return b;
}

TEST(NetMsgLayout, DecodedCostIsBounded)
{
    {
        // 16 MiB of the smallest fields would take some 450 MB in memory:
        // refused before any field is added.
        const auto huge = MinimalFields((16u << 20) / 5);
        AssertCatcher asserts;
        NetMsg m;
        uint32_t consumed = 99;
        EXPECT_EQ(NETMSG_BAD_FORMAT,
                  m.readMsg(huge.data(), static_cast<uint32_t>(huge.size()), &consumed));
        EXPECT_EQ(0u, m.getFieldCount());
        EXPECT_EQ(99u, consumed);
        ASSERT_FALSE(asserts.messages().empty());
        EXPECT_EQ("Badly composed message", asserts.messages().back());
    }
    {
        // A quarter of a million of them (1.25 MiB, some 34 MB decoded) still read.
        const auto many = MinimalFields(250000);
        NetMsg m;
        uint32_t consumed = 0;
        EXPECT_EQ(NETMSG_OK, m.readMsg(many.data(), static_cast<uint32_t>(many.size()), &consumed));
        EXPECT_EQ(many.size(), consumed);
        EXPECT_EQ(4u, m.getFieldCount());
    }
    {
        // Large values cost little beyond their own bytes: an 8 MiB blob reads,
        // and a long message broken after it keeps it, as any other does.
        NetMsg big;
        big.addOpaque("B", std::vector<uint8_t>(8u << 20, 0x5A).data(), 8u << 20);
        big.addI32("X", 1);
        auto bytes = Serialise(big);
        NetMsg m;
        EXPECT_EQ(NETMSG_OK, m.readMsg(bytes.data(), static_cast<uint32_t>(bytes.size())));
        EXPECT_TRUE(m.equals(big));
        bytes.resize(bytes.size() - 3);
        AssertCatcher asserts;
        NetMsg cut;
        EXPECT_EQ(NETMSG_BAD_FORMAT,
                  cut.readMsg(bytes.data(), static_cast<uint32_t>(bytes.size())));
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        EXPECT_EQ(NETMSG_OK, cut.getOpaque("B", data, length));
        EXPECT_EQ(8u << 20, length);
        EXPECT_EQ(1u, cut.getFieldCount());
    }
}

TEST(NetMsgLayout, NestingDepthIsBounded)
{
    auto nestedBytes = [](int depth) {
        // depth levels of "one nested field", innermost an empty message.
        std::vector<uint8_t> b;
        for (int i = 0; i < depth; ++i) {
            const uint8_t head[] = {0x01, 0x00, NETMSG_MSG, 0x00, 0x00, 0x00};
            b.insert(b.end(), head, head + sizeof head);
        }
        b.push_back(0);
        b.push_back(0);
        b.push_back(NETMSG_END);
        for (int i = 0; i < depth; ++i)
            b.push_back(NETMSG_END);
        return b;
    };
    {
        auto ok = nestedBytes(NETMSG_MAX_DEPTH);
        NetMsg m;
        uint32_t consumed = 0;
        EXPECT_EQ(NETMSG_OK, m.readMsg(ok.data(), static_cast<uint32_t>(ok.size()), &consumed));
        EXPECT_EQ(ok.size(), consumed);
    }
    for (int depth : {NETMSG_MAX_DEPTH + 1, 100000}) {
        auto deep = nestedBytes(depth);
        AssertCatcher asserts;
        NetMsg m;
        EXPECT_EQ(NETMSG_BAD_FORMAT, m.readMsg(deep.data(), static_cast<uint32_t>(deep.size())))
            << depth;
    }
}

// ------------------------------------------------------------ lookups

TEST(NetMsgLookup, FirstOfDuplicatesWinsEverywhere)
{
    NetMsg m;
    m.addI32("A", 1);
    m.addI32("A", 2);
    EXPECT_EQ(2u, m.getFieldCount());
    auto check = [](const NetMsg& msg) {
        int32_t v = 0;
        EXPECT_EQ(NETMSG_OK, msg.getI32("A", v));
        EXPECT_EQ(1, v);
        EXPECT_EQ(2u, msg.getFieldCount());
    };
    check(m);
    check(NetMsg(m));
    NetMsg back;
    const auto bytes = Serialise(m);
    ASSERT_EQ(NETMSG_OK, back.readMsg(bytes.data(), static_cast<uint32_t>(bytes.size())));
    check(back);
}

// A read message notes whether two fields share a name from the names' first
// bytes: a repeat is seen whatever the name's length, however far from the
// end of the bytes it stands, and beside names that begin or end alike.
TEST(NetMsgLookup, ARepeatInAReadMessageNeverHidesTheFirst)
{
    const std::pair<const char*, const char*> cases[] = {
        {"A", "B"},
        {"ABC", "ABD"},
        {"ABCDEFG", "ABCDEFH"},
        {"ABCDEFGH", "ABCDEFGI"},
        {"ABCDEFGH", "ABCDEFGHH"},
        {"DURODIVE_ID", "DURODIVE_XD"},
        {"A_LONG_NAME_OF_MORE_THAN_THIRTY_TWO_BYTES", "A_LONG_NAME_OF_MORE_THAN_THIRTY_TWO_BYTEZ"},
    };
    for (const auto& [name, alike] : cases) {
        NetMsg m;
        m.addI8(name, 1);
        m.addI8(alike, 3);
        // Last, so that few bytes follow its name.
        m.addI8(name, 2);
        NetMsg back;
        const auto bytes = Serialise(m);
        ASSERT_EQ(NETMSG_OK, back.readMsg(bytes.data(), static_cast<uint32_t>(bytes.size())));
        for (const auto& [want, read] : {std::pair{1, name}, {3, alike}, {1, name}, {1, name}}) {
            int8_t v = 0;
            EXPECT_EQ(NETMSG_OK, back.getI8(read, v)) << read;
            EXPECT_EQ(want, v) << name << " then " << read;
        }
    }
}

// Lookups in every order, in messages large enough to be indexed, with
// names repeated and fields added after the first lookups: each finds the
// first field of its name.
TEST(NetMsgLookup, FirstOfDuplicatesWinsInLargeMessages)
{
    for (int count : {6, 12, 40, 300}) {
        NetMsg m;
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            names.push_back("F" + std::to_string(i));
            m.addI32(names.back().c_str(), i);
        }
        // A repeat of every third name, each straight after the field
        // before it would be guessed next.
        for (int i = 0; i < count; i += 3)
            m.addI32(names[i].c_str(), -1);
        auto expectAll = [&](const NetMsg& msg, int upTo) {
            for (int pass = 0; pass < 3; ++pass) {
                for (int k = 0; k < upTo; ++k) {
                    const int i = pass == 1 ? upTo - 1 - k : pass == 2 ? (k * 7) % upTo : k;
                    int32_t v = -2;
                    EXPECT_EQ(NETMSG_OK, msg.getI32(names[i].c_str(), v)) << count << names[i];
                    EXPECT_EQ(i, v) << count << " " << names[i];
                }
                int32_t v = 0;
                EXPECT_EQ(NETMSG_NOT_FOUND, msg.getI32("NONE", v));
            }
        };
        expectAll(m, count);
        // Added once the index exists: a repeat changes nothing, a new name
        // is found.
        m.addI32("F0", -3);
        for (int i = count; i < count + 30; ++i) {
            names.push_back("F" + std::to_string(i));
            m.addI32(names.back().c_str(), i);
        }
        expectAll(m, count + 30);
        expectAll(NetMsg(m), count + 30);
        NetMsg back;
        const auto bytes = Serialise(m);
        ASSERT_EQ(NETMSG_OK, back.readMsg(bytes.data(), static_cast<uint32_t>(bytes.size())));
        expectAll(back, count + 30);
    }
}

// Lookups mostly go in field order, so the field after the one last found
// is tried first: a repeat of a name standing just there never hides the
// first field of that name, however the message came together.
TEST(NetMsgLookup, ReadsInOrderFindTheFirstOfAName)
{
    auto readOf = [](const NetMsg& m) {
        NetMsg r;
        const auto bytes = Serialise(m);
        EXPECT_EQ(NETMSG_OK, r.readMsg(bytes.data(), static_cast<uint32_t>(bytes.size())));
        return r;
    };
    NetMsg built;
    built.addI32("A", 1);
    built.addI32("B", 2);
    built.addI32("A", 3);
    built.addI32("C", 4);
    NetMsg front;
    front.addI32("A", 1);
    front.addI32("B", 2);
    NetMsg back;
    back.addI32("A", 3);
    back.addI32("C", 4);
    NetMsg readTwice = readOf(front);
    const auto backBytes = Serialise(back);
    ASSERT_EQ(NETMSG_OK,
              readTwice.readMsg(backBytes.data(), static_cast<uint32_t>(backBytes.size())));
    NetMsg readThenAdded = readOf(front);
    int32_t v = 0;
    ASSERT_EQ(NETMSG_OK, readThenAdded.getI32("B", v));
    readThenAdded.addI32("A", 3);
    readThenAdded.addI32("C", 4);
    NetMsg moved(readOf(built));
    const NetMsg movedTo(std::move(moved));
    const NetMsg read = readOf(built);
    const NetMsg copy(readThenAdded);
    NetMsg nested;
    nested.addMsg("M", built);
    const NetMsg nestedRead = readOf(nested);
    const NetMsg* inner = nullptr;
    ASSERT_EQ(NETMSG_OK, nestedRead.getMsg("M", inner));

    const std::pair<const char*, const NetMsg*> cases[] = {
        {"built", &built},
        {"read", &read},
        {"read twice", &readTwice},
        {"read, then added to", &readThenAdded},
        {"copy", &copy},
        {"moved", &movedTo},
        {"nested", inner},
    };
    for (const auto& [label, msg] : cases) {
        ASSERT_EQ(4u, msg->getFieldCount()) << label;
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& [name, want] :
                 {std::pair{"A", 1}, {"B", 2}, {"A", 1}, {"C", 4}, {"A", 1}, {"A", 1}}) {
                v = 0;
                EXPECT_EQ(NETMSG_OK, msg->getI32(name, v)) << label << " " << name;
                EXPECT_EQ(want, v) << label << " " << name << " pass " << pass;
            }
            EXPECT_EQ(NETMSG_NOT_FOUND, msg->getI32("D", v)) << label;
            EXPECT_EQ(NETMSG_NOT_FOUND, msg->getI32("", v)) << label;
        }
    }
    // A moved-from message is empty and can be read into again.
    EXPECT_EQ(0u, moved.getFieldCount());
    EXPECT_EQ(NETMSG_NOT_FOUND, moved.getI32("A", v));
    const auto bytes = Serialise(back);
    ASSERT_EQ(NETMSG_OK, moved.readMsg(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(NETMSG_OK, moved.getI32("C", v));
    EXPECT_EQ(4, v);
}

TEST(NetMsgLookup, TagWinsOverName)
{
    NetMsg m;
    m.addI32("NAME", 5, 7);
    int32_t v = 0;
    EXPECT_EQ(NETMSG_OK, m.getI32("OTHER", v, 7));
    EXPECT_EQ(5, v);
    v = 0;
    EXPECT_EQ(NETMSG_OK, m.getI32("NAME", v, 0));
    EXPECT_EQ(5, v);
    EXPECT_EQ(NETMSG_NOT_FOUND, m.getI32("NAME", v, 8));

    // Tag 0 in a message without named fields finds nothing.
    NetMsg unnamed;
    unnamed.addI32(nullptr, 1, 4);
    EXPECT_EQ(NETMSG_NOT_FOUND, unnamed.getI32("X", v));
    EXPECT_EQ(nullptr, unnamed.findField(nullptr, 0));
}

TEST(NetMsgLookup, FieldAtCopiesDeeply)
{
    NetMsg inner;
    inner.addString("S", "deep");
    NetMsg m;
    m.addMsg("N", inner);
    NetMsgField f;
    EXPECT_EQ(NETMSG_BAD_INDEX, m.getFieldAt(f, 1));
    ASSERT_EQ(NETMSG_OK, m.getFieldAt(f, 0));
    ASSERT_NE(nullptr, f.msgValue());
    EXPECT_NE(m.fieldAt(0).msgValue(), f.msgValue());
    m = NetMsg();  // the copy outlives the original
    const char* s = nullptr;
    EXPECT_EQ(NETMSG_OK, f.msgValue()->getString("S", s));
    EXPECT_STREQ("deep", s);
}

// ------------------------------------------------------------ getters

TEST(NetMsgGetters, IntegerMatrix)
{
    // One field of each integer type, each holding the pattern of -2 in its width.
    NetMsg m;
    m.addI8("i8", -2);
    m.addU8("u8", 0xFE);
    m.addI16("i16", -2);
    m.addU16("u16", 0xFFFE);
    m.addI32("i32", -2);
    m.addU32("u32", 0xFFFFFFFEu);
    m.addI64("i64", -2);
    m.addU64("u64", 0xFFFFFFFFFFFFFFFEull);
    m.addBool("bool", true);
    m.addString("str", "x");

    const char* fields[] = {"i8", "u8", "i16", "u16", "i32", "u32", "i64", "u64", "bool", "str"};
    // Expected result per getter (rows) and field (columns): OK, WRONG_SIGN (S) or WRONG_TYPE (T).
    const char* expect[] = {
        /* getI8  */ "OSTTTTTTTT",
        /* getU8  */ "OOTTTTTTTT",
        /* getI16 */ "OOOSTTTTTT",
        /* getU16 */ "OOOOTTTTTT",
        /* getI32 */ "OOOOOSTTTT",
        /* getU32 */ "OOOOOOTTTT",
        /* getI64 */ "OOOOOOOSTT",
        /* getU64 */ "OOOOOOOOTT",
    };
    auto code = [](char c) {
        return c == 'O' ? NETMSG_OK : c == 'S' ? NETMSG_WRONG_SIGN : NETMSG_WRONG_TYPE;
    };
    for (int col = 0; col < 10; ++col) {
        const char* f = fields[col];
        SCOPED_TRACE(f);
        int8_t i8 = 42;
        uint8_t u8 = 42;
        int16_t i16 = 42;
        uint16_t u16 = 42;
        int32_t i32 = 42;
        uint32_t u32 = 42;
        int64_t i64 = 42;
        uint64_t u64 = 42;
        EXPECT_EQ(code(expect[0][col]), m.getI8(f, i8));
        EXPECT_EQ(code(expect[1][col]), m.getU8(f, u8));
        EXPECT_EQ(code(expect[2][col]), m.getI16(f, i16));
        EXPECT_EQ(code(expect[3][col]), m.getU16(f, u16));
        EXPECT_EQ(code(expect[4][col]), m.getI32(f, i32));
        EXPECT_EQ(code(expect[5][col]), m.getU32(f, u32));
        EXPECT_EQ(code(expect[6][col]), m.getI64(f, i64));
        EXPECT_EQ(code(expect[7][col]), m.getU64(f, u64));
        // Failed getters leave the out value untouched.
        if (expect[0][col] != 'O') {
            EXPECT_EQ(42, i8);
        }
        if (expect[4][col] != 'O') {
            EXPECT_EQ(42, i32);
        }
    }
    EXPECT_EQ(NETMSG_NOT_FOUND, m.getI32("missing", *std::make_unique<int32_t>()));
}

TEST(NetMsgGetters, WideningFollowsTheFieldsSignedness)
{
    NetMsg m;
    m.addI8("m1", -1);
    m.addU16("big", 65535);
    m.addI16("m2", -2);
    m.addU32("u32", 0xFFFFFFFFu);
    uint32_t u32 = 0;
    EXPECT_EQ(NETMSG_OK, m.getU32("m1", u32));
    EXPECT_EQ(0xFFFFFFFFu, u32);
    uint8_t u8 = 0;
    EXPECT_EQ(NETMSG_OK, m.getU8("m1", u8));
    EXPECT_EQ(255, u8);
    int32_t i32 = 0;
    EXPECT_EQ(NETMSG_OK, m.getI32("big", i32));
    EXPECT_EQ(65535, i32);
    uint16_t u16 = 0;
    EXPECT_EQ(NETMSG_OK, m.getU16("m2", u16));
    EXPECT_EQ(65534, u16);
    int64_t i64 = 0;
    EXPECT_EQ(NETMSG_OK, m.getI64("m2", i64));
    EXPECT_EQ(-2, i64);
    EXPECT_EQ(NETMSG_OK, m.getI64("u32", i64));
    EXPECT_EQ(4294967295LL, i64);
}

TEST(NetMsgGetters, OtherTypes)
{
    NetMsg inner;
    inner.addI8("x", 1);
    NetMsg m;
    m.addString("s", "text");
    m.addMsg("n", inner);
    const uint8_t data[] = {1, 2, 3};
    m.addOpaque("b", data, 3);
    m.addDt("d", NetMsgDt(100, 5));
    m.addI32("i", 1);

    const char* s = nullptr;
    EXPECT_EQ(NETMSG_OK, m.getString("s", s));
    EXPECT_STREQ("text", s);
    EXPECT_EQ(NETMSG_WRONG_TYPE, m.getString("i", s));
    // The text in place with its length, in a built message and a read one;
    // an empty text is empty, and failures leave the view as it was.
    m.addString("e", "");
    NetMsg read;
    const auto bytes = Serialise(m);
    ASSERT_EQ(NETMSG_OK, read.readMsg(bytes.data(), static_cast<uint32_t>(bytes.size())));
    for (const NetMsg* msg : {&m, &read}) {
        std::string_view view;
        ASSERT_EQ(NETMSG_OK, msg->getString("s", view));
        EXPECT_EQ("text", view);
        const char* text = nullptr;
        ASSERT_EQ(NETMSG_OK, msg->getString("s", text));
        EXPECT_EQ(text, view.data());
        EXPECT_EQ(0, view.data()[view.size()]);
        ASSERT_EQ(NETMSG_OK, msg->getString("e", view));
        EXPECT_TRUE(view.empty());
        view = "untouched";
        EXPECT_EQ(NETMSG_WRONG_TYPE, msg->getString("b", view));
        EXPECT_EQ(NETMSG_NOT_FOUND, msg->getString("none", view));
        EXPECT_EQ("untouched", view);
    }
    const NetMsg* n = nullptr;
    EXPECT_EQ(NETMSG_OK, m.getMsg("n", n));
    EXPECT_EQ(1u, n->getFieldCount());
    EXPECT_EQ(NETMSG_WRONG_TYPE, m.getMsg("s", n));
    const uint8_t* p = nullptr;
    uint32_t len = 0;
    EXPECT_EQ(NETMSG_OK, m.getOpaque("b", p, len));
    EXPECT_EQ(3u, len);
    EXPECT_EQ(3, p[2]);
    NetMsgDt dt(0, 0);
    EXPECT_EQ(NETMSG_OK, m.getDt("d", dt));
    EXPECT_EQ(NetMsgDt(100, 5), dt);
    bool b = false;
    EXPECT_EQ(NETMSG_WRONG_TYPE, m.getBool("i", b));
}

// Each result has its own text, that of a badly composed message being the
// reason a failed reply carries; a result streams as its text and number
// (how test failures show it).
TEST(NetMsgResults, TextOfEveryResult)
{
    const std::vector<std::pair<NetMsgResult, const char*>> cases = {
        {NETMSG_OK, "OK"},
        {NETMSG_NOT_FOUND, "No such field"},
        {NETMSG_BUFFER_TOO_SMALL, "Output buffer too small"},
        {NETMSG_BAD_FORMAT, "Badly composed message"},
        {NETMSG_BAD_INDEX, "Field index out of range"},
        {NETMSG_WRONG_TYPE, "Field of another type"},
        {NETMSG_WRONG_SIGN, "Integer field of the other signedness"},
        {static_cast<NetMsgResult>(7), "Unknown message result"},
    };
    for (const auto& [result, text] : cases)
        EXPECT_STREQ(text, NetMsgResultText(result)) << static_cast<int>(result);
    std::ostringstream out;
    out << NETMSG_WRONG_SIGN;
    EXPECT_EQ("Integer field of the other signedness (105)", out.str());
}

// ------------------------------------------------------------ field comparison

TEST(NetMsgField, Differs)
{
    NetMsg inner;
    NetMsgField n1("n", 0, inner), n2("n", 0, inner);
    EXPECT_TRUE(n1.differs(n2));  // nested fields compare by identity
    EXPECT_FALSE(n1.differs(n1));

    const char* t = "same";
    NetMsgField s1("a", 0, NETMSG_STRING, t), s2("b", 5, NETMSG_STRING, t);
    EXPECT_FALSE(s1.differs(s2));  // names and tags are not compared

    const double nan = std::nan("");
    NetMsgField d1("d", 0, NETMSG_F64, &nan);
    EXPECT_TRUE(d1.differs(d1));

    const int32_t one = 1;
    const uint32_t uone = 1;
    NetMsgField i("i", 0, NETMSG_I32, &one), u("u", 0, NETMSG_U32, &uone);
    EXPECT_TRUE(i.differs(u));
}

// ------------------------------------------------------------ round trip

NetMsg RandomMessage(std::mt19937& rng, int depth)
{
    NetMsg m;
    std::uniform_int_distribution<int> count(0, 8), kind(0, 13), byte(0, 255);
    const int n = count(rng);
    for (int i = 0; i < n; ++i) {
        std::string name;
        const int nameLen = byte(rng) % 6;
        for (int k = 0; k < nameLen; ++k)
            name += static_cast<char>('A' + byte(rng) % 26);
        const uint16_t tag = static_cast<uint16_t>(byte(rng) % 3 == 0 ? byte(rng) : 0);
        const uint64_t r = (static_cast<uint64_t>(rng()) << 32) | rng();
        const char* nm = name.c_str();
        switch (kind(rng)) {
            case 0:
                m.addI8(nm, static_cast<int8_t>(r), tag);
                break;
            case 1:
                m.addU8(nm, static_cast<uint8_t>(r), tag);
                break;
            case 2:
                m.addI16(nm, static_cast<int16_t>(r), tag);
                break;
            case 3:
                m.addU16(nm, static_cast<uint16_t>(r), tag);
                break;
            case 4:
                m.addI32(nm, static_cast<int32_t>(r), tag);
                break;
            case 5:
                m.addU32(nm, static_cast<uint32_t>(r), tag);
                break;
            case 6:
                m.addI64(nm, static_cast<int64_t>(r), tag);
                break;
            case 7:
                m.addU64(nm, r, tag);
                break;
            case 8:
                m.addBool(nm, r & 1, tag);
                break;
            case 9:
                m.addDt(nm,
                        NetMsgDt(static_cast<int64_t>(r >> 20), static_cast<int32_t>(r % 1000000)),
                        tag);
                break;
            case 10: {
                std::string s;
                for (int k = 0; k < byte(rng) % 20; ++k)
                    s += static_cast<char>(1 + byte(rng) % 255);
                m.addString(nm, s, tag);
                break;
            }
            case 11: {
                std::vector<uint8_t> b(byte(rng) % 40);
                for (auto& x : b)
                    x = static_cast<uint8_t>(byte(rng));
                m.addOpaque(nm, b.data(), static_cast<uint32_t>(b.size()), tag);
                break;
            }
            default:
                if (depth < 3)
                    m.addMsg(nm, RandomMessage(rng, depth + 1), tag);
                else
                    m.addI32(nm, 0, tag);
                break;
        }
    }
    return m;
}

// Field-by-field comparison in list order, nested messages by content.
void ExpectSameFields(const NetMsg& a, const NetMsg& b)
{
    ASSERT_EQ(a.getFieldCount(), b.getFieldCount());
    for (uint32_t i = 0; i < a.getFieldCount(); ++i) {
        const NetMsgField& x = a.fieldAt(i);
        const NetMsgField& y = b.fieldAt(i);
        EXPECT_STREQ(x.getName(), y.getName());
        EXPECT_EQ(x.getTag(), y.getTag());
        EXPECT_EQ(x.getType(), y.getType());
        if (x.getType() == NETMSG_MSG)
            ExpectSameFields(*x.msgValue(), *y.msgValue());
        else
            EXPECT_TRUE(x.equals(y)) << "field " << i;
    }
}

TEST(NetMsgRoundTrip, RandomMessages)
{
    std::mt19937 rng(20261215);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const NetMsg original = RandomMessage(rng, 0);
        const auto bytes = Serialise(original);
        NetMsg back;
        uint32_t consumed = 0;
        ASSERT_EQ(NETMSG_OK,
                  back.readMsg(bytes.data(), static_cast<uint32_t>(bytes.size()), &consumed));
        EXPECT_EQ(bytes.size(), consumed);
        ExpectSameFields(original, back);
        // Every strict prefix is badly composed, and reading it stays inside it.
        if (round % 10 == 0) {
            AssertCatcher asserts;
            for (size_t cut = 0; cut < bytes.size(); ++cut) {
                std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + cut);
                NetMsg part;
                EXPECT_EQ(NETMSG_BAD_FORMAT,
                          part.readMsg(prefix.data(), static_cast<uint32_t>(prefix.size())));
            }
        }
    }
}

TEST(NetMsgCopy, AssignmentAndSelfAssignment)
{
    NetMsg m;
    m.addString("A", "1");
    m.addI32("B", 2, 4);
    NetMsg other;
    other.addBool("Z", true);
    other = m;
    EXPECT_FALSE(other.hasField("Z"));
    EXPECT_TRUE(other.equals(m));
    const NetMsg& alias = other;
    other = alias;
    EXPECT_EQ(2u, other.getFieldCount());
    other.assign(other);
    EXPECT_TRUE(other.equals(m));
}

}  // namespace
