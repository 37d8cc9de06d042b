// Attack record: text form, XML form, area-of-effect table.
#include "TtGameLib/ttAttackListItem.h"

#include <string>

#include <gtest/gtest.h>
#include <wx/xml/xml.h>

#include "TtGameLib/tests/support/XmlTestSupport.h"

namespace {

// Every field set here differs from the default record (CriticalRange 2 rather than 1, Level 3
// rather than -1), so a field that a copy or a conversion drops shows up as a mismatch. Both ids
// are exactly 20 characters long, the most an id keeps, so they come back uncut.
ttAttackListItem sample()
{
    ttAttackListItem a;
    a.AttackId = TTID("AttackAttackAttack01");
    a.SourceId = TTID("SourceSourceSource01");
    a.Name = "Longsword";
    a.AttackBonus = "str_mod+prof";
    a.Damage = "1d8+str_mod";
    a.DamageType = "slashing";
    a.SaveVersus = "dex";
    a.SaveEffect = "half";
    a.Range = "5 ft";
    a.AreaOfEffect = 3;
    a.AoeP1 = 20;
    a.AoeP2 = 40;
    a.NoRollToHit = 1;
    a.CriticalRange = 2;
    a.CriticalDamage = "2d8+str_mod";
    // The text form leaves Notes out. Setting it lets the copy test see that it is carried along
    // and the round-trip test see that it comes back empty.
    a.Notes = "not in the text form";
    a.Level = 3;
    a.UsesAdvantage = 1;
    return a;
}

// Compares with EXPECT rather than ASSERT, so one run reports all the fields that differ. Valid is
// not compared, because sample() fills its record by hand and never sets it, while FromText does;
// callers check it themselves. Pass withNotes as false when one of the records went through the
// text form.
void expectSameFields(const ttAttackListItem& a, const ttAttackListItem& b, bool withNotes)
{
    EXPECT_EQ(a.AttackId, b.AttackId);
    EXPECT_EQ(a.SourceId, b.SourceId);
    EXPECT_EQ(u8(a.Name), u8(b.Name));
    EXPECT_EQ(u8(a.AttackBonus), u8(b.AttackBonus));
    EXPECT_EQ(u8(a.Damage), u8(b.Damage));
    EXPECT_EQ(u8(a.DamageType), u8(b.DamageType));
    EXPECT_EQ(u8(a.SaveVersus), u8(b.SaveVersus));
    EXPECT_EQ(u8(a.SaveEffect), u8(b.SaveEffect));
    EXPECT_EQ(u8(a.Range), u8(b.Range));
    EXPECT_EQ(a.AreaOfEffect, b.AreaOfEffect);
    EXPECT_EQ(a.AoeP1, b.AoeP1);
    EXPECT_EQ(a.AoeP2, b.AoeP2);
    EXPECT_EQ(a.NoRollToHit, b.NoRollToHit);
    EXPECT_EQ(a.CriticalRange, b.CriticalRange);
    EXPECT_EQ(u8(a.CriticalDamage), u8(b.CriticalDamage));
    EXPECT_EQ(a.Level, b.Level);
    EXPECT_EQ(a.UsesAdvantage, b.UsesAdvantage);
    if (withNotes) {
        EXPECT_EQ(u8(a.Notes), u8(b.Notes));
    }
}

TEST(AttackListItemTest, DefaultRecordAndItsTextForm)
{
    const ttAttackListItem a;
    EXPECT_FALSE(a.Valid);
    EXPECT_EQ(a.CriticalRange, 1);
    EXPECT_EQ(a.Level, -1);
    // Seventeen fields, each closed by a bar. The two ids differ when empty: the attack id is
    // written as "(invalid)", the source id as nothing. The numbers start at the tenth field; the
    // 1 is CriticalRange (14th) and the -1 is Level (16th), with the empty CriticalDamage between
    // them.
    EXPECT_EQ(u8(a.ToText()), "(invalid)|||||||||0|0|0|0|1||-1|0|");
}

TEST(AttackListItemTest, TextFormRoundTrip)
{
    const ttAttackListItem a = sample();
    // Pins the order of the fields, on which FromText relies since the text has no names. The
    // numbers 3, 20, 40, 1, 2 are AreaOfEffect, AoeP1, AoeP2, NoRollToHit and CriticalRange; after
    // CriticalDamage follow Level 3 and UsesAdvantage 1.
    EXPECT_EQ(u8(a.ToText()),
              "AttackAttackAttack01|SourceSourceSource01|Longsword|str_mod+prof|1d8+str_mod|"
              "slashing|dex|half|5 ft|3|20|40|1|2|2d8+str_mod|3|1|");
    const ttAttackListItem b = ttAttackListItem::FromText(a.ToText());
    EXPECT_TRUE(b.Valid);
    expectSameFields(a, b, false);
    EXPECT_EQ(u8(b.Notes), "");
}

TEST(AttackListItemTest, EmptyIdsReadBackDifferently)
{
    const ttAttackListItem b = ttAttackListItem::FromText(ttAttackListItem().ToText());
    // The word "(invalid)" is read as ordinary characters, so an empty attack id comes back as a
    // nine-character id for which IsEmpty is false. The source id stays empty.
    EXPECT_EQ(b.AttackId.str(), "(invalid)");
    EXPECT_TRUE(b.SourceId.IsEmpty());
    EXPECT_EQ(b.Level, -1);
    EXPECT_EQ(b.CriticalRange, 1);
}

TEST(AttackListItemTest, IdsCutInsideACharacterSurviveTheTextForm)
{
    // An id made from text keeps its first 20 bytes, which may end inside a
    // character; the text form must read back to the same id, and be written
    // the same way again.
    struct Case
    {
        const char* label;
        const char* text;  // UTF-8
    };
    // With 19 letters before the two bytes C3 A9, the 20-byte limit keeps C3 and drops A9, leaving
    // an incomplete character at the end of the id. The last entry is split into two literals
    // because a hex escape takes in all hex digits that follow it, so the letter "a" would become
    // part of \xa6.
    const Case cases[] = {
        {"two-byte character cut", "aaaaaaaaaaaaaaaaaaa\xc3\xa9|x|"},
        {"three-byte character cut after one byte", "aaaaaaaaaaaaaaaaaaa\xe4\xb8\xad|"},
        {"three-byte character cut after two bytes", "aaaaaaaaaaaaaaaaaa\xe4\xb8\xad|"},
        {"E0 sequence cut after its lead", "aaaaaaaaaaaaaaaaaaa\xe0\xa0\x80|"},
        {"four-byte character cut after its lead", "aaaaaaaaaaaaaaaaaaa\xf0\x9f\x98\x80|"},
        {"four-byte character cut after three bytes", "aaaaaaaaaaaaaaaaa\xf0\x9f\x98\x80|"},
        {"found by fuzzing",
         "\xc2\xa6"
         "a\xc3\x90\xc3\xa7\xc2\xad<nequip(aa\xc3\x90\xc3\xa7\xc2\xad<nequ|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The first reading cuts the id, the second reads what was written from the cut id. Ids
        // and texts are both compared, so that a further save and load cannot change the record
        // again.
        const ttAttackListItem first = ttAttackListItem::FromText(wxString::FromUTF8(c.text));
        const wxString once = first.ToText();
        const ttAttackListItem second = ttAttackListItem::FromText(once);
        EXPECT_EQ(first.AttackId, second.AttackId);
        EXPECT_EQ(u8(once), u8(second.ToText()));
    }
}

TEST(AttackListItemTest, FromTextOfPartialTexts)
{
    // A text may stop after any field; those not reached keep the defaults of a new record, here
    // CriticalRange 1 and Level -1 rather than 0.
    const ttAttackListItem three = ttAttackListItem::FromText("id1|src1|Bite");
    EXPECT_TRUE(three.Valid);
    EXPECT_EQ(three.AttackId, TTID("id1"));
    EXPECT_EQ(three.SourceId, TTID("src1"));
    EXPECT_EQ(u8(three.Name), "Bite");
    EXPECT_EQ(u8(three.Damage), "");
    EXPECT_EQ(three.CriticalRange, 1);
    EXPECT_EQ(three.Level, -1);

    // Without any field the record stays invalid, which is how a caller tells an empty text from a
    // record.
    const ttAttackListItem empty = ttAttackListItem::FromText("");
    EXPECT_FALSE(empty.Valid);
    EXPECT_TRUE(empty.AttackId.IsEmpty());

    // Empty fields count only when something follows them.
    const ttAttackListItem trailing = ttAttackListItem::FromText("a||||||||||||||||||");
    EXPECT_EQ(trailing.CriticalRange, 1);
    EXPECT_EQ(trailing.Level, -1);
    const ttAttackListItem crit = ttAttackListItem::FromText("a|||||||||||||||x|");
    EXPECT_EQ(crit.CriticalRange, 0);  // the empty 14th field was seen: no number gives 0

    // Fields beyond the seventeenth are ignored.
    const ttAttackListItem extra =
        ttAttackListItem::FromText("a|b|n|||||||0|0|0|0|1||2|1|surplus|more|");
    // In this text 2 is the 16th field and 1 the 17th; "surplus" and "more" come after them and
    // must not shift or replace anything.
    EXPECT_EQ(extra.Level, 2);
    EXPECT_EQ(extra.UsesAdvantage, 1);
}

TEST(AttackListItemTest, LevelAndNumberFields)
{
    struct Case
    {
        const char* level;
        int expected;
    };
    // An empty level means -1, the default, even though the field after it is filled; an empty
    // critical range in that position gives 0. A text without a leading number gives 0, and
    // otherwise blanks before the number and characters behind it are dropped, so "5th" is 5.
    const Case cases[] = {{"", -1}, {"0", 0}, {" 4", 4}, {"5th", 5}, {"x", 0}, {"-2", -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // The level goes into the 16th field, so the bars in this format have to be kept in
        // number.
        const wxString text =
            wxString::Format("a||n|||||||0|0|0|0|1||%s|1|", wxString::FromUTF8(c.level));
        EXPECT_EQ(ttAttackListItem::FromText(text).Level, c.expected);
    }
    EXPECT_EQ(ttAttackListItem::FromText("a||n|||||||  7yards|0|0|0|1||1|0|").AreaOfEffect, 7);
}

TEST(AttackListItemTest, BarInsideATextFieldKeepsTheOtherFieldsInPlace)
{
    ttAttackListItem a = sample();
    a.Name = wxString::FromUTF8("\u00c9p\u00e9e|of|Bars");
    a.CriticalDamage = "2d8|x";
    const wxString text = a.ToText();
    // Each bar inside a text is written as a slash, as the form has no escape for its separator;
    // "a|b" left alone would read as two fields and move all later ones by one. Searching with the
    // bars on both sides shows that the name is still a single field.
    EXPECT_NE(u8(text).find("|\u00c9p\u00e9e/of/Bars|"), std::string::npos);
    const ttAttackListItem b = ttAttackListItem::FromText(text);
    EXPECT_EQ(u8(b.Name), "\u00c9p\u00e9e/of/Bars");
    EXPECT_EQ(u8(b.CriticalDamage), "2d8/x");
    // The replacement is not undone on reading, so the expected record differs from the original
    // in just the two texts that held bars.
    ttAttackListItem expected = a;
    expected.Name = wxString::FromUTF8("\u00c9p\u00e9e/of/Bars");
    expected.CriticalDamage = "2d8/x";
    expectSameFields(expected, b, false);
}

TEST(AttackListItemTest, CopyKeepsEveryField)
{
    const ttAttackListItem a = sample();
    // Construction and assignment are checked separately, both with Notes, which no round trip
    // through text or XML would cover.
    ttAttackListItem b(a);
    expectSameFields(a, b, true);
    ttAttackListItem c;
    c = a;
    expectSameFields(a, c, true);
}

TEST(AttackListItemTest, XmlFormRoundTrip)
{
    const ttAttackListItem a = sample();
    // The caller owns the returned element, and deleting it deletes its children too. It has no
    // parent, so it can be added to a tree; the pointer must then be released, since the tree owns
    // its nodes.
    std::unique_ptr<wxXmlNode> e = a.WriteXml();
    ASSERT_TRUE(e);
    EXPECT_EQ(u8(e->GetName()), "attack");
    EXPECT_EQ(e->GetParent(), nullptr);
    EXPECT_EQ(e->GetAttributes(), nullptr);
    std::vector<std::string> names;
    for (wxXmlNode* c = e->GetChildren(); c; c = c->GetNext())
        names.push_back(u8(c->GetName()));
    // Pins the order of the elements. All of them appear because sample() fills the optional
    // texts, which are left out when empty.
    EXPECT_EQ(names, (std::vector<std::string>{"name", "attack-bonus", "damage", "critical-damage",
                                               "damage-type", "save-versus", "save-effect", "range",
                                               "notes", "level", "critical-range", "uses-advantage",
                                               "no-roll-to-hit"}));
    // ReadXml takes the first child of the attack element, not the element itself.
    const ttAttackListItem b = ttAttackListItem::ReadXml(e->GetChildren());
    EXPECT_TRUE(b.Valid);
    EXPECT_EQ(u8(b.Name), "Longsword");
    EXPECT_EQ(u8(b.Notes), "");  // written, never read
    EXPECT_EQ(b.Level, 3);
    EXPECT_EQ(b.CriticalRange, 2);
    EXPECT_EQ(b.UsesAdvantage, 1);
    EXPECT_EQ(b.NoRollToHit, 1);
    EXPECT_EQ(u8(b.CriticalDamage), "2d8+str_mod");
    EXPECT_EQ(u8(b.Range), "5 ft");
    // Neither ids nor the area of effect travel in XML.
    EXPECT_TRUE(b.AttackId.IsEmpty());
    EXPECT_EQ(b.AreaOfEffect, 0);
    EXPECT_EQ(b.AoeP1, 0);
}

TEST(AttackListItemTest, XmlOfTheDefaultRecordWritesOnlyTheAlwaysFields)
{
    std::unique_ptr<wxXmlNode> e = ttAttackListItem().WriteXml();
    std::vector<std::string> children;
    for (wxXmlNode* c = e->GetChildren(); c; c = c->GetNext())
        children.push_back(u8(c->GetName()) + "=" + u8(c->GetNodeContent()));
    // Empty texts get no element, except for the name. The four numbers are written even at their
    // defaults.
    EXPECT_EQ(children, (std::vector<std::string>{"name=", "level=-1", "critical-range=1",
                                                  "uses-advantage=0", "no-roll-to-hit=0"}));
}

TEST(AttackListItemTest, ReadXmlKnowsChildrenByName)
{
    auto notesOnly = ParseXmlKeepingWhitespace("<attack><notes>n</notes></attack>");
    ASSERT_TRUE(notesOnly);
    const ttAttackListItem a = ttAttackListItem::ReadXml(notesOnly->GetRoot()->GetChildren());
    // A notes element alone does not make a record, because ReadXml passes over it.
    EXPECT_FALSE(a.Valid);
    EXPECT_EQ(u8(a.Notes), "");

    // Children may come in any order, and unknown elements and comments are skipped. Of two names
    // the later one wins, and "3 or more" is read as 3.
    auto mixed = ParseXmlKeepingWhitespace(
        "<attack><level>2</level><unknown>x</unknown><!-- c --><name>First</name>"
        "<name>Second</name><critical-range>3 or more</critical-range></attack>");
    ASSERT_TRUE(mixed);
    const ttAttackListItem b = ttAttackListItem::ReadXml(mixed->GetRoot()->GetChildren());
    EXPECT_TRUE(b.Valid);
    EXPECT_EQ(u8(b.Name), "Second");
    EXPECT_EQ(b.Level, 2);
    EXPECT_EQ(b.CriticalRange, 3);

    EXPECT_FALSE(ttAttackListItem::ReadXml(nullptr).Valid);
}

TEST(AttackListItemTest, AreaOfEffectShapes)
{
    struct Row
    {
        const char* shape;
        const char* first;
        const char* second;
    };
    // The position in the table matters, as the rows are compared by index. Entry 0 is the blank
    // shape, and only Cylinder and Line have a second size.
    const Row rows[AREA_OF_EFFECT_SHAPE_COUNT] = {
        {"", "", ""},
        {"Cone", "Width", ""},
        {"Cube", "Length", ""},
        {"Cylinder", "Radius", "Height"},
        {"Line", "Length", "Width"},
        {"Sphere", "Radius", ""},
    };
    for (int i = 0; i < AREA_OF_EFFECT_SHAPE_COUNT; ++i) {
        SCOPED_TRACE(i);
        // EXPECT_STREQ treats null and "" as different, so unused sizes in the table must be empty
        // texts, not null pointers.
        EXPECT_STREQ(AreaOfEffectShape[i].Shape, rows[i].shape);
        EXPECT_STREQ(AreaOfEffectShape[i].FirstSize, rows[i].first);
        EXPECT_STREQ(AreaOfEffectShape[i].SecondSize, rows[i].second);
    }
}

}  // namespace
