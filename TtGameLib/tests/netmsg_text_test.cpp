/*
 * Pins down the text forms of NetMsg and NetMsgDt and the rules by which two messages count as
 * equal. Each test builds its own values and compares complete results, so a change in spacing or
 * precision shows up as a failure. No objects are shared between tests; the C locale, which
 * belongs to the whole process, is switched by one test and put back there.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <sstream>

#include "TtGameLib/NetMsg.h"

namespace {

TEST(NetMsgText, DumpLines)
{
    NetMsg inner;
    inner.addString("NAME", "Bob");
    NetMsg m;
    m.addI32("TYPE", 3);
    m.addMsg("INNER", inner);
    m.addU8("U", 200);
    std::ostringstream out;
    // Nested fields are indented by two spaces under their parent's name. The expected lengths fit
    // name with terminator, plus value, plus 7: 5+4+7=16 for TYPE and NAME, 2+1+7=10 for U.
    m.dump(out, 0);
    EXPECT_EQ(
        "TYPE = 3 i32  len: 16\n"
        "INNER:\n"
        "  NAME = Bob  len: 16\n"
        "U = 200 u8  len: 10\n",
        out.str());
}

TEST(NetMsgText, ValueTexts)
{
    NetMsg m;
    const uint8_t b[] = {1};
    m.addOpaque("blob", b, 1);
    m.addI8("neg", -5);
    // Above the signed 32-bit maximum: formatted as signed it would read -294967296.
    m.addU32("big", 4000000000u);
    m.addI64("i64", -9000000000LL);
    m.addBool("yes", true);
    m.addString("s", "txt");
    // 0.25 and 1.5 are exact in binary, so rounding cannot blur the expected texts. A double
    // prints short, a float with six decimals.
    const double d = 0.25;
    m.addField(NetMsgField("dbl", 0, NETMSG_F64, &d));
    const float f = 1.5f;
    m.addField(NetMsgField("flt", 0, NETMSG_F32, &f));

    struct Case
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"blob", "opaque"},     {"neg", "-5"},       {"big", "4000000000"},
        {"i64", "-9000000000"}, {"yes", "true"},     {"s", "txt"},
        {"dbl", "0.25"},        {"flt", "1.500000"}, {"missing", "dflt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, m.getValueText(c.name, "dflt")) << c.name;
}

TEST(NetMsgText, NumbersIgnoreTheLocale)
{
    // A comma-decimal locale must not leak into text forms.
    const char* saved = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string that saved points to.
    const std::string restore = saved ? saved : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    NetMsg m;
    const double d = 2.5;
    m.addField(NetMsgField("d", 0, NETMSG_F64, &d));
    const float f = 0.5f;
    m.addField(NetMsgField("f", 0, NETMSG_F32, &f));
    const std::string dt = m.getValueText("d", "");
    const std::string ft = m.getValueText("f", "");
    // Both texts were made under the comma locale; it is put back before the checks.
    std::setlocale(LC_ALL, restore.c_str());
    EXPECT_EQ("2.5", dt);
    EXPECT_EQ("0.500000", ft);
}

TEST(NetMsgText, DateTimeForms)
{
    EXPECT_EQ("1970-01-01 00:00:00.000000z", NetMsgDt(0, 0).ToText());
    const NetMsgDt t(1709647629, 123);  // 2024-03-05 14:07:09 UTC
    EXPECT_EQ("2024-03-05 14:07:09.000123z", t.ToText());
    EXPECT_EQ("2024/03/05 Tue", t.Format("%Y/%m/%d %a"));

    // The written form reads back to the same value; offsets move the time.
    EXPECT_EQ(t, NetMsgDt::FromText(t.ToText().c_str()));
    // A clock at +01:00 runs ahead of UTC, so 3600 seconds come off; at -00:30, 1800 are added.
    EXPECT_EQ(NetMsgDt(1709647629 - 3600, 5), NetMsgDt::FromText("2024-03-05 14:07:09.5+01:00"));
    EXPECT_EQ(NetMsgDt(1709647629 + 1800, 0), NetMsgDt::FromText("2024-03-05 14:07:09.0-00:30"));
    EXPECT_EQ(NetMsgDt(0, 0), NetMsgDt::FromText("1970-01-01"));
}

TEST(NetMsgText, Equality)
{
    NetMsg a, b;
    a.addI32("A", 1);
    a.addString("B", "x");
    b.addString("B", "x");
    b.addI32("A", 1);
    EXPECT_TRUE(a.equals(b));  // order does not matter
    EXPECT_TRUE(a.equals(NetMsg(a)));

    NetMsg c(a);
    c.addI32("C", 3);
    EXPECT_FALSE(a.equals(c));

    NetMsg withNested;
    withNested.addMsg("N", NetMsg());
    // A message holding a nested one differs from its own copy, yet equals itself.
    EXPECT_FALSE(withNested.equals(NetMsg(withNested)));
    EXPECT_TRUE(withNested.equals(withNested));

    NetMsg anonymous;
    // A field without a name makes a message unequal even to itself.
    anonymous.addI32(nullptr, 1);
    EXPECT_FALSE(anonymous.equals(anonymous));
}

}  // namespace
