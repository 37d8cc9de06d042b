// The data-dictionary replica as the list fills it: plain look-ups with and
// without a value or kind, the element walk (its key range, the rows of a
// longer name and of another owner, renumbering, the first row winning) and
// the C numerics of values.
#include <clocale>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "DurodIve/session/DataDictReplica.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"

namespace {

const TTID kOwner("Owner000000000000001");
const TTID kOther("Owner000000000000002");

class Replica : public NetList
{
  public:
    Replica() : NetList("KEY") {}
    std::string GetName() const override { return "replica"; }

    // One row as the service writes it; a null field is left out.
    void Row(const std::string& key, const TTID& owner, const char* variable, const char* index,
             const char* value, const int32_t* treatAs)
    {
        NetMsg row;
        row.addString("KEY", key);
        row.addString("PLAYER_ID", owner.str());
        if (variable)
            row.addString("VARIABLE", variable);
        if (index)
            row.addString("INDEX", index);
        if (value)
            row.addString("VALUE", value);
        if (treatAs)
            row.addI32("TREAT_AS", *treatAs);
        (*this)[key] = std::move(row);
    }
    void Plain(const TTID& owner, const char* variable, const char* value, int32_t treatAs)
    {
        Row(DataDictKey(owner, variable), owner, variable, "", value, &treatAs);
    }
    void Element(const TTID& owner, const char* variable, const char* index, const char* value)
    {
        const int32_t text = 2;
        Row(DataDictKey(owner, variable) + "." + index, owner, variable, index, value, &text);
    }
};

TEST(DataDictReplicaTest, PlainLookUpCopiesWhatTheRowHolds)
{
    Replica list;
    list.Plain(kOwner, "current_hp", "17", 1);
    list.Row(DataDictKey(kOwner, "bare"), kOwner, "bare", "", nullptr, nullptr);

    const auto hp = DataDictFind(list, kOwner, "current_hp");
    ASSERT_TRUE(hp);
    EXPECT_EQ(hp->value, std::optional<std::string>("17"));
    EXPECT_EQ(hp->treatAs, std::optional<int32_t>(1));

    // A row without value or kind exists; it reads as nothing of either.
    const auto bare = DataDictFind(list, kOwner, "bare");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->value);
    EXPECT_FALSE(bare->treatAs);

    // Names compare exactly; another owner's row is not this owner's.
    EXPECT_FALSE(DataDictFind(list, kOwner, "Current_hp"));
    EXPECT_FALSE(DataDictFind(list, kOther, "current_hp"));
    EXPECT_FALSE(DataDictFind(list, TTID(), "current_hp"));
}

TEST(DataDictReplicaTest, ElementsOfOneVariableOnlyInIndexOrder)
{
    Replica list;
    list.Element(kOwner, "#attack", "00000002", "bite");
    list.Element(kOwner, "#attack", "00000001", "claw");
    // A longer name in the same key range, and the plain row of the name.
    list.Element(kOwner, "#attack_item", "00000001", "sword");
    list.Plain(kOwner, "#attack", "plain", 2);
    // Another owner whose id begins the same way is out of range anyway;
    // a forged row of another owner inside the range is passed over.
    list.Element(kOther, "#attack", "00000001", "other");
    list.Row(DataDictKey(kOwner, "#attack") + ".00000003", kOther, "#attack", "00000003", "forged",
             nullptr);
    // Rows without INDEX or VALUE are passed over.
    list.Row(DataDictKey(kOwner, "#attack") + ".x", kOwner, "#attack", nullptr, "no index",
             nullptr);
    list.Row(DataDictKey(kOwner, "#attack") + ".y", kOwner, "#attack", "00000009", nullptr,
             nullptr);

    // The plain row's key is the bare prefix, below the range: no element.
    EXPECT_EQ(DataDictElements(list, kOwner, "#attack", false),
              (std::map<std::string, std::string>{{"00000001", "claw"}, {"00000002", "bite"}}));
    EXPECT_EQ(DataDictElements(list, kOwner, "#attack_item", false),
              (std::map<std::string, std::string>{{"00000001", "sword"}}));
    EXPECT_TRUE(DataDictElements(list, kOwner, "#missing", false).empty());
}

TEST(DataDictReplicaTest, RenumberingMakesOneIndexOfSevenAndTheFirstRowWins)
{
    Replica list;
    // Key order: ".00000007" sorts before ".7".
    list.Element(kOwner, "@gear", "00000007", "first");
    list.Element(kOwner, "@gear", "7", "second");
    list.Element(kOwner, "@gear", "rope", "third");

    EXPECT_EQ(DataDictElements(list, kOwner, "@gear", false),
              (std::map<std::string, std::string>{
                  {"00000007", "first"}, {"7", "second"}, {"rope", "third"}}));
    // "rope" has no leading number: index 0.
    EXPECT_EQ(DataDictElements(list, kOwner, "@gear", true),
              (std::map<std::string, std::string>{{"00000000", "third"}, {"00000007", "first"}}));
}

TEST(DataDictReplicaTest, NumbersAreWrittenAndReadWithCNumerics)
{
    // A locale with a decimal comma must change nothing.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");

    const struct
    {
        const char* text;
        int32_t asInt;
        double asFloat;
    } reads[] = {
        {"12", 12, 12.0},  {"12.5", 12, 12.5}, {"-3x", -3, -3.0},
        {" 7", 7, 7.0},    {"x7", 0, 0.0},     {"", 0, 0.0},
        {"1e2", 1, 100.0}, {"12,5", 12, 12.0}, {"+4.25", 4, 4.25},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(DataDictInt(r.text), r.asInt);
        EXPECT_DOUBLE_EQ(DataDictFloat(r.text), r.asFloat);
    }
    EXPECT_EQ(DataDictFloatText(12.5), "12.500000");
    EXPECT_EQ(DataDictFloatText(-0.25), "-0.250000");
    EXPECT_EQ(DataDictIntText(-42), "-42");
    EXPECT_EQ(DataDictElementIndex(3), "00000003");

    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
