// Equipment and spellbook records: text forms.
#include "TtGameLib/ttEquipListItem.h"

#include <string>

#include <gtest/gtest.h>

#include "TtGameLib/tests/support/XmlTestSupport.h"

namespace {

// Nine fields, each closed by a bar: both ids, the equipped flag, name, quantity, weight, the two
// actions and the notes. That is why an empty record still ends in four bars after its weight.
TEST(EquipListItemTest, DefaultTextForm)
{
    EXPECT_EQ(u8(ttEquipListItem().ToText()), "(invalid)||0||0|  0.00||||");
}

// The weight is padded on the left to six characters with two decimals, and six is a minimum:
// 100000 takes nine and isn't cut.
TEST(EquipListItemTest, WeightIsWrittenInSixCharactersOrMore)
{
    struct Case
    {
        float weight;
        const char* field;
    };
    // 0.125 is exact in binary, so two decimals is a true tie, and the expected 0.12 has it go to
    // the even digit. The sign of -3 uses up one place of padding.
    const Case cases[] = {
        {12.5f, " 12.50"}, {0.125f, "  0.12"},       {1234.5f, "1234.50"},
        {-3.0f, " -3.00"}, {100000.0f, "100000.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ttEquipListItem e;
        e.Weight = c.weight;
        const std::string text = u8(e.ToText());
        EXPECT_EQ(text, std::string("(invalid)||0||0|") + c.field + "||||");
    }
}

TEST(EquipListItemTest, TextFormRoundTrip)
{
    // Nearly every field gets its own value, so two fields swapped in writing or reading would
    // show up.
    ttEquipListItem e;
    e.ItemId = TTID("ItemItemItemItemItem");
    e.SourceId = TTID("SrcSrcSrcSrcSrcSrc01");
    e.Equipped = true;
    e.Name = "Rope, hempen (50 feet)";
    e.Quantity = 2;
    e.Weight = 10.25f;
    e.EquipAction = "wear";
    e.UnequipAction = "drop";
    e.Notes = "knotted";
    EXPECT_EQ(
        u8(e.ToText()),
        "ItemItemItemItemItem|SrcSrcSrcSrcSrcSrc01|1|Rope, hempen (50 feet)|2| 10.25|wear|drop|"
        "knotted|");
    const ttEquipListItem b = ttEquipListItem::FromText(e.ToText());
    EXPECT_EQ(b.ItemId, e.ItemId);
    EXPECT_EQ(b.SourceId, e.SourceId);
    EXPECT_TRUE(b.Equipped);
    EXPECT_EQ(u8(b.Name), u8(e.Name));
    EXPECT_EQ(b.Quantity, 2);
    // 10.25 fits two decimals exactly. A weight such as 0.125 would come back as 0.12.
    EXPECT_FLOAT_EQ(b.Weight, 10.25f);
    EXPECT_EQ(u8(b.EquipAction), "wear");
    EXPECT_EQ(u8(b.UnequipAction), "drop");
    EXPECT_EQ(u8(b.Notes), "knotted");
}

TEST(EquipListItemTest, FromTextFields)
{
    // A flag of 2 also counts as equipped, and the notes need no closing bar.
    const ttEquipListItem two = ttEquipListItem::FromText("a|b|2|Shield|1|  6.00|||");
    EXPECT_TRUE(two.Equipped);
    EXPECT_FLOAT_EQ(two.Weight, 6.0f);
    EXPECT_EQ(u8(two.Notes), "");
    // Text that isn't a number reads as 0, and the text may stop right after the weight.
    const ttEquipListItem zero = ttEquipListItem::FromText("a|b|0|Shield|x|heavy|");
    EXPECT_FALSE(zero.Equipped);
    EXPECT_EQ(zero.Quantity, 0);
    EXPECT_FLOAT_EQ(zero.Weight, 0.0f);
    const ttEquipListItem empty = ttEquipListItem::FromText("");
    EXPECT_TRUE(empty.ItemId.IsEmpty());
    EXPECT_EQ(empty.Quantity, 0);
    // The round trip isn't symmetric here: the default item id is written as "(invalid)" and comes
    // back as an id with that literal text, while the source id is written as nothing and stays
    // empty.
    const ttEquipListItem back = ttEquipListItem::FromText(ttEquipListItem().ToText());
    EXPECT_EQ(back.ItemId.str(), "(invalid)");
    EXPECT_TRUE(back.SourceId.IsEmpty());
}

TEST(EquipListItemTest, BarInsideATextFieldKeepsTheOtherFieldsInPlace)
{
    // A bar inside a text would shift the fields after it, so it is written as a slash. The change
    // is lasting: reading doesn't turn the slash back.
    ttEquipListItem e;
    e.ItemId = TTID("i");
    e.Name = "Bag|of|holding";
    e.Quantity = 3;
    e.Weight = 15.0f;
    e.EquipAction = "a|b";
    e.Notes = "end";
    const ttEquipListItem b = ttEquipListItem::FromText(e.ToText());
    EXPECT_EQ(u8(b.Name), "Bag/of/holding");
    EXPECT_EQ(b.Quantity, 3);
    EXPECT_FLOAT_EQ(b.Weight, 15.0f);
    EXPECT_EQ(u8(b.EquipAction), "a/b");
    EXPECT_EQ(u8(b.Notes), "end");
}

TEST(SpellbookItemTest, DefaultTextForm)
{
    // Six fields, again each closed by a bar. An unset spell id is written as nothing, so unlike
    // the equipment id it comes back empty.
    const ttSpellbookItem s;
    EXPECT_EQ(s.Value, -1);
    EXPECT_EQ(u8(s.ToText()), "|0|0|-1|||");
    const ttSpellbookItem back = ttSpellbookItem::FromText(s.ToText());
    EXPECT_TRUE(back.SpellId.IsEmpty());
    EXPECT_EQ(back.Value, -1);
}

TEST(SpellbookItemTest, TextFormRoundTrip)
{
    ttSpellbookItem s;
    s.SpellId = TTID("SpellSpellSpellSpell");
    s.Level = 3;
    s.Flag = true;
    s.Value = 7;
    s.Name = "Fireball";
    s.Notes = "big";
    EXPECT_EQ(u8(s.ToText()), "SpellSpellSpellSpell|3|1|7|Fireball|big|");
    const ttSpellbookItem b = ttSpellbookItem::FromText(s.ToText());
    EXPECT_EQ(b.SpellId, s.SpellId);
    EXPECT_EQ(b.Level, 3);
    EXPECT_TRUE(b.Flag);
    EXPECT_EQ(b.Value, 7);
    EXPECT_EQ(u8(b.Name), "Fireball");
    EXPECT_EQ(u8(b.Notes), "big");
}

TEST(SpellbookItemTest, PartialTextsAndBarsInNames)
{
    // The text ends inside the fifth field, with no bar after it: the name is still taken whole
    // and the notes stay empty.
    const ttSpellbookItem five = ttSpellbookItem::FromText("id|1|0|2|Light");
    EXPECT_EQ(u8(five.Name), "Light");
    EXPECT_EQ(u8(five.Notes), "");

    ttSpellbookItem s;
    s.Name = "Melf|s Acid Arrow";
    s.Notes = "n";
    const ttSpellbookItem b = ttSpellbookItem::FromText(s.ToText());
    EXPECT_EQ(u8(b.Name), "Melf/s Acid Arrow");
    EXPECT_EQ(u8(b.Notes), "n");
}

}  // namespace
