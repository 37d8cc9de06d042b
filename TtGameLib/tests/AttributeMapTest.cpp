// Attribute map: insert-only setters, typed getters, list keys.
#include "TtGameLib/AttributeMap.h"

#include <gtest/gtest.h>

#include "TtGameLib/tests/support/XmlTestSupport.h"

namespace {

TEST(AttributeMapTest, FirstValueOfAKeyWins)
{
    AttributeMap m;
    // Stores "5" under the key; the setters below, whatever their type, find the key taken and
    // leave it alone. To change a value, erase the key first, as done further down.
    m.SetInt("n", 5);
    m.SetInt("n", 7);
    m.SetString("n", "9");
    m.SetFloat("n", 1.5f);
    m.SetTTID("n", TTID_GAME);
    m.SetPoint("n", ttPoint(1, 2));
    EXPECT_EQ(m.GetInt("n", 0), 5);
    EXPECT_EQ(u8(m.GetString("n")), "5");
    EXPECT_EQ(m.size(), 1u);

    // Erase reports whether the key was there, hence false the second time.
    EXPECT_TRUE(m.Erase("n"));
    EXPECT_FALSE(m.Erase("n"));
    m.SetInt("n", 7);
    EXPECT_EQ(m.GetInt("n", 0), 7);
}

TEST(AttributeMapTest, SettersWriteTheirTextForms)
{
    AttributeMap m;
    m.SetInt("int", -42);
    m.SetFloat("float", 2.5f);
    m.SetFloat("third", 1.0f / 3.0f);
    m.SetTTID("id", TTID_GAME);
    m.SetTTID("empty-id", TTID());
    m.SetPoint("point", ttPoint(-3, 4));
    m.SetString("text", "a b");
    // All values are kept as text, so typed values lose what the text does not show: a float has
    // six decimals, and one third comes back as 0.333333.
    EXPECT_EQ(u8(m.GetString("int")), "-42");
    EXPECT_EQ(u8(m.GetString("float")), "2.500000");
    EXPECT_EQ(u8(m.GetString("third")), "0.333333");
    EXPECT_EQ(u8(m.GetString("id")), "GameGameGameGameGame");
    // An empty id is not stored as an empty text, so reading it back does not give an empty id;
    // GetTTIDTakesTheFirstTwentyCharacters shows the result.
    EXPECT_EQ(u8(m.GetString("empty-id")), "(invalid)");
    EXPECT_EQ(u8(m.GetString("point")), "-3,4");
    EXPECT_EQ(u8(m.GetString("text")), "a b");
}

TEST(AttributeMapTest, GetIntReadsTheLeadingInteger)
{
    struct Case
    {
        const char* value;
        int expected;
    };
    // Reading stops at the first character that does not belong to the integer, so "1.9" gives 1.
    // In "- 1" the blank parts the sign from the digit, which leaves no number and gives 0.
    const Case cases[] = {
        {"12abc", 12}, {"abc", 0}, {"  -7", -7}, {"+3", 3}, {"", 0}, {"1.9", 1}, {"- 1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        AttributeMap m;
        m.SetString("k", c.value);
        // The default of 99 is none of the expected values. It is used only when the key is
        // absent; a value without a number gives 0.
        EXPECT_EQ(m.GetInt("k", 99), c.expected);
    }
    EXPECT_EQ(AttributeMap().GetInt("absent", 99), 99);
}

TEST(AttributeMapTest, GetFloatReadsLikeAtof)
{
    struct Case
    {
        const char* value;
        float expected;
    };
    // As with integers, text after the number is ignored and a value without one gives 0, not the
    // default. Exponents count, so "1e2" is 100.
    const Case cases[] = {
        {"2.5", 2.5f}, {" -0.25kg", -0.25f}, {"1e2", 100.0f}, {"abc", 0.0f}, {"+4.", 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        AttributeMap m;
        m.SetString("k", c.value);
        EXPECT_FLOAT_EQ(m.GetFloat("k", 9.0f), c.expected);
    }
    EXPECT_FLOAT_EQ(AttributeMap().GetFloat("absent", 9.0f), 9.0f);
}

TEST(AttributeMapTest, GetBool)
{
    struct Case
    {
        const char* value;
        bool expected;
    };
    // The word "true" counts in any letter case but is not trimmed, so " true" fails. Other texts
    // are true when their leading integer is not zero, as in "2" and "-1". ParseBool in
    // XmlHelpers.h has different rules: it trims, accepts "yes" and refuses "2".
    const Case cases[] = {
        {"true", true},   {"True", true},   {"TRUE", true}, {"tRuE", true}, {"false", false},
        {"FALSE", false}, {"2", true},      {"0", false},   {"no", false},  {"", false},
        {"-1", true},     {" true", false}, {"yes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        AttributeMap m;
        m.SetString("k", c.value);
        // The default passed is the opposite of the expected result, so falling back to it would
        // fail the test.
        EXPECT_EQ(m.GetBool("k", !c.expected), c.expected);
    }
    EXPECT_TRUE(AttributeMap().GetBool("absent", true));
    EXPECT_FALSE(AttributeMap().GetBool("absent", false));
}

TEST(AttributeMapTest, GetTTIDTakesTheFirstTwentyCharacters)
{
    AttributeMap m;
    m.SetTTID("empty", TTID());
    m.SetString("long", "abcdefghijklmnopqrstuvwxyz");
    m.SetString("short", "abc");
    // The stored "(invalid)" becomes a nine-character id that is not empty. Only an absent key
    // gives an empty id.
    EXPECT_EQ(m.GetTTID("empty"), TTID("(invalid)"));
    EXPECT_EQ(m.GetTTID("empty").str(), "(invalid)");
    EXPECT_EQ(m.GetTTID("long").str(), "abcdefghijklmnopqrst");
    EXPECT_EQ(m.GetTTID("short"), TTID("abc"));
    EXPECT_TRUE(m.GetTTID("absent").IsEmpty());
}

TEST(AttributeMapTest, GetPoint)
{
    struct Case
    {
        const char* value;
        ttPoint expected;
    };
    const ttPoint dflt(-1, -1);
    // Unlike the number getters, GetPoint also returns the default when the key exists but its
    // text does not yield two numbers, as with "7". Blanks before a number and text after the
    // second one do no harm.
    const Case cases[] = {
        {"-3,4", ttPoint(-3, 4)}, {"1,2,3", ttPoint(1, 2)}, {"7", dflt},
        {"x1,2", dflt},           {" 5, 6", ttPoint(5, 6)}, {"", dflt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        AttributeMap m;
        m.SetString("k", c.value);
        EXPECT_EQ(m.GetPoint("k", dflt), c.expected);
    }
    EXPECT_EQ(AttributeMap().GetPoint("absent", dflt), dflt);
}

TEST(AttributeMapTest, KeysAreCaseSensitiveAndOrdered)
{
    AttributeMap m;
    m.SetString("name", "lower");
    m.SetString("Name", "upper");
    m.SetString("b", "2");
    EXPECT_EQ(u8(m.GetString("name")), "lower");
    EXPECT_EQ(u8(m.GetString("Name")), "upper");
    EXPECT_FALSE(m.Has("NAME"));
    EXPECT_EQ(u8(m.GetString("NAME", "dflt")), "dflt");
    std::vector<std::string> keys;
    for (const auto& kv : m)
        keys.push_back(u8(kv.first));
    // Keys are ordered by character code, in which capitals precede small letters, so "Name" comes
    // before "b".
    EXPECT_EQ(keys, (std::vector<std::string>{"Name", "b", "name"}));
}

TEST(AttributeMapTest, IndexedKey)
{
    // The index is padded to three digits, so keys up to 999 sort in numeric order within the map.
    // A larger index is written in full rather than cut, and then sorts by its digits: attack1000
    // comes before attack101.
    EXPECT_EQ(u8(AttributeMap::IndexedKey("attack", "name", 7)), "attack007.name");
    EXPECT_EQ(u8(AttributeMap::IndexedKey("attack", "name", 0)), "attack000.name");
    EXPECT_EQ(u8(AttributeMap::IndexedKey("attack", "name", 1000)), "attack1000.name");
}

}  // namespace
