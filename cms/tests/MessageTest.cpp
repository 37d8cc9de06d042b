// Messages and destinations without a broker: property and entry conversions, ordering of
// map names, copies, and the refusal of text the wire cannot carry.
#include <gtest/gtest.h>

#include "cms/cms.h"
#include "cms/detail/Config.h"

// A value keeps the type it was set with and is converted when read: an int reads as text, and
// text reads as an int if it is a number. A missing name throws instead of giving a default.
TEST(CmsMessageTest, PropertiesConvertAsTheirTypesAllow)
{
    cms::BytesMessage m;
    m.setIntProperty("CODE", 7);
    m.setStringProperty("REASON", "\xE2\x82\xAC ok");
    m.setStringProperty("NUMBER", "-42");
    m.setStringProperty("WORD", "seven");
    EXPECT_TRUE(m.propertyExists("CODE"));
    // Property names are compared with their case.
    EXPECT_FALSE(m.propertyExists("code"));
    EXPECT_EQ(m.getIntProperty("CODE"), 7);
    EXPECT_EQ(m.getStringProperty("CODE"), "7");
    EXPECT_EQ(m.getStringProperty("REASON"), "\xE2\x82\xAC ok");
    EXPECT_EQ(m.getIntProperty("NUMBER"), -42);
    EXPECT_THROW(m.getIntProperty("WORD"), cms::CMSException);
    EXPECT_THROW(m.getIntProperty("MISSING"), cms::CMSException);
    EXPECT_THROW(m.getStringProperty("MISSING"), cms::CMSException);
    m.setIntProperty("CODE", 8);  // replaces
    EXPECT_EQ(m.getIntProperty("CODE"), 8);
}

TEST(CmsMessageTest, TextThatCannotGoOnTheWireIsRefusedAtOnce)
{
    cms::MapMessage m;
    // 0xC3 opens a two-byte UTF-8 sequence that has no second byte here. The setter itself throws,
    // so the caller learns of it before any send.
    EXPECT_THROW(m.setString("bad", "\xC3"), cms::CMSException);
    // A name has a two-byte length on the wire, so 70000 bytes exceed its limit of 65535.
    EXPECT_THROW(m.setInt(std::string(70000, 'k'), 1), cms::CMSException);
    EXPECT_THROW(m.setStringProperty("\xFF", "x"), cms::CMSException);
    EXPECT_THROW(m.setCMSType("\xC3"), cms::CMSException);
    // The refused setter must not leave a half-made entry behind.
    EXPECT_FALSE(m.itemExists("bad"));
    // Long values are fine: they travel in the long form.
    m.setString("long", std::string(100000, 'v'));
    EXPECT_EQ(m.getString("long").size(), 100000u);
}

TEST(CmsMessageTest, MapNamesComeInAscendingByteOrder)
{
    cms::MapMessage m;
    // The names are set out of order on purpose. Bytes compare as unsigned: 'Z' (0x5A) comes
    // before 'a' (0x61), and 0xC3 comes last, where a signed comparison would put it first.
    for (const char* name :
         {"DEL00000001", "ADD00000001", "CRC00000000", "ADD00000000", "\xC3\xA9", "Z", "a"}) {
        m.setInt(name, 1);
    }
    EXPECT_EQ(m.getMapNames(),
              (std::vector<std::string>{"ADD00000000", "ADD00000001", "CRC00000000", "DEL00000001",
                                        "Z", "a", "\xC3\xA9"}));
}

// Ints and numeric text convert into each other, but bytes convert to nothing and nothing converts
// to bytes.
TEST(CmsMessageTest, MapEntriesKeepTheirTypes)
{
    cms::MapMessage m;
    m.setBytes("b", {1, 2, 3});
    m.setInt("i", -5);
    m.setString("s", "12");
    EXPECT_EQ(m.getBytes("b"), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(m.getInt("i"), -5);
    EXPECT_EQ(m.getString("i"), "-5");
    EXPECT_EQ(m.getInt("s"), 12);
    EXPECT_THROW(m.getBytes("i"), cms::CMSException);
    EXPECT_THROW(m.getInt("b"), cms::CMSException);
    EXPECT_THROW(m.getString("b"), cms::CMSException);
    EXPECT_THROW(m.getInt("missing"), cms::CMSException);
}

TEST(CmsMessageTest, EntriesReadInPlaceAsTheGettersDo)
{
    cms::MapMessage m;
    m.setString("s", "12");
    m.setBytes("b", {1, 2, 3});
    m.setInt("i", -5);
    const std::vector<cms::MapEntry> entries = m.getEntries();
    // An assertion that ends the test, because the lines below index the entries.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].getName(), "b");
    EXPECT_EQ(entries[1].getName(), "i");
    EXPECT_EQ(entries[2].getName(), "s");
    EXPECT_EQ(entries[0].getBytes(), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(entries[1].getInt(), -5);
    EXPECT_EQ(entries[1].getString(), "-5");
    EXPECT_EQ(entries[2].getInt(), 12);
    EXPECT_THROW(entries[1].getBytes(), cms::CMSException);
    EXPECT_THROW(entries[0].getInt(), cms::CMSException);
    EXPECT_THROW(entries[0].getString(), cms::CMSException);
    // The bytes are the message's own, not a copy.
    EXPECT_EQ(m.getEntries()[0].getBytes().data(), entries[0].getBytes().data());
    EXPECT_TRUE(cms::MapMessage().getEntries().empty());
    // Listed with a count of the bytes entries and their bytes, an empty one included.
    m.setBytes("e", std::vector<unsigned char>{});
    // Starting at 99 shows that getEntries overwrites the counters instead of adding to them; the
    // empty message further down must bring them back to 0.
    std::size_t bytesEntries = 99;
    std::size_t bytesHeld = 99;
    const std::vector<cms::MapEntry> counted = m.getEntries(bytesEntries, bytesHeld);
    ASSERT_EQ(counted.size(), 4u);
    EXPECT_EQ(counted[1].getName(), "e");
    // Adding "e" has not moved the bytes of "b": the entry listed before the change still points
    // at the same storage.
    EXPECT_EQ(counted[0].getBytes().data(), entries[0].getBytes().data());
    // "b" holds 3 bytes and "e" none, which gives 2 bytes entries and 3 bytes; the int and the
    // text are not counted.
    EXPECT_EQ(bytesEntries, 2u);
    EXPECT_EQ(bytesHeld, 3u);
    EXPECT_TRUE(cms::MapMessage().getEntries(bytesEntries, bytesHeld).empty());
    EXPECT_EQ(bytesEntries, 0u);
    EXPECT_EQ(bytesHeld, 0u);
}

TEST(CmsMessageTest, ClonesAreIndependent)
{
    cms::BytesMessage m(reinterpret_cast<const unsigned char*>("abc"), 3);
    cms::Queue replies("replies");
    m.setCMSReplyTo(&replies);
    m.setCMSType("T");
    std::unique_ptr<cms::Message> copy = m.clone();
    // The original is changed after the copy was made, in body and reply destination, so shared
    // state would show up in the checks on the copy.
    m.setBodyBytes(reinterpret_cast<const unsigned char*>("z"), 1);
    m.setCMSReplyTo(nullptr);
    // clone() returns the base type; the cast shows that the copy is still a bytes message.
    auto* bytes = dynamic_cast<cms::BytesMessage*>(copy.get());
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->getBodyLength(), 3u);
    ASSERT_NE(copy->getCMSReplyTo(), nullptr);
    EXPECT_TRUE(copy->getCMSReplyTo()->equals(replies));
    EXPECT_EQ(copy->getCMSType(), "T");
    EXPECT_EQ(m.getCMSReplyTo(), nullptr);
}

TEST(CmsMessageTest, DestinationsCompareByKindAndName)
{
    cms::Topic t("x");
    cms::Queue q("x");
    cms::TemporaryTopic tt("x");
    // All three share the name "x", so the kind alone tells them apart, even a topic from a
    // temporary topic.
    EXPECT_FALSE(t.equals(q));
    EXPECT_FALSE(t.equals(tt));
    // The clone is another object, so equality has to go by value and not by address.
    EXPECT_TRUE(t.equals(*t.clone()));
    EXPECT_EQ(q.toString(), "queue://x");
    EXPECT_EQ(tt.toString(), "temp-topic://x");
    // A temporary topic named by a received message cannot be deleted from here.
    EXPECT_THROW(tt.destroy(), cms::CMSException);
}

TEST(CmsMessageTest, BrokerAddresses)
{
    struct Good
    {
        const char* uri;
        bool tls;
        const char* host;
        const char* port;
    };
    // An address without a port gets 61616, a slash after the port is dropped, and an IPv6 host
    // loses its brackets. The port stays text.
    const Good good[] = {
        {"tcp://127.0.0.1:61616", false, "127.0.0.1", "61616"},
        {"tcp://broker.example", false, "broker.example", "61616"},
        {"ssl://broker.example:61617/", true, "broker.example", "61617"},
        {"tcp://[::1]:5000", false, "::1", "5000"},
        {"tcp://h:1?connection.useAsyncSend=true&connection.alwaysSessionAsync=true"
         "&connection.dispatchAsync=false",
         false, "h", "1"},
    };
    for (const Good& g : good) {
        SCOPED_TRACE(g.uri);
        // A new config for each address, so that no setting of the previous one can hide a field
        // left unset.
        cms::detail::ConnectionConfig c;
        ASSERT_NO_THROW(cms::detail::parseBrokerUri(g.uri, c));
        EXPECT_EQ(c.tls, g.tls);
        EXPECT_EQ(c.host, g.host);
        EXPECT_EQ(c.port, g.port);
    }
    cms::detail::ConnectionConfig c;
    cms::detail::parseBrokerUri(
        "tcp://h:1?connection.useAsyncSend=true&connection.dispatchAsync=false"
        "&wireFormat.maxInactivityDuration=0&connection.requestTimeout=250",
        c);
    EXPECT_TRUE(c.useAsyncSend);
    EXPECT_FALSE(c.dispatchAsync);
    // An inactivity duration of 0 is accepted while -1 is refused below; a request timeout of 0 is
    // refused but 250 is fine.
    EXPECT_EQ(c.maxInactivityDurationMs, 0);
    EXPECT_EQ(c.requestTimeoutMs, 250);

    // Ports must be numbers from 1 to 65535, flags must be spelled true or false, and an option
    // that is unknown or has no value is an error, so a typing mistake cannot pass unnoticed.
    // Other schemes, a missing host, user names and unbalanced brackets are refused as well.
    for (const char* bad :
         {"", "http://h:1", "tcp://", "tcp://:1", "tcp://h:0", "tcp://h:70000", "tcp://h:x",
          "tcp://[::1", "tcp://h:1?connection.useAsyncSend=yes", "tcp://h:1?nosuch.option=1",
          "tcp://h:1?connection.requestTimeout=0", "tcp://h:1?wireFormat.maxInactivityDuration=-1",
          "tcp://h:1?connection.useAsyncSend", "failover:(tcp://h:1)", "tcp://user@h:1",
          "tcp://U::1]:5000", "tcp://[[]:1"}) {
        SCOPED_TRACE(bad);
        cms::detail::ConnectionConfig ignored;
        EXPECT_THROW(cms::detail::parseBrokerUri(bad, ignored), cms::CMSException);
    }
}
