// Ruleset entries: reading an entry element, the conversions to attack,
// equipment and spellbook records, and the equipment search match.
#include "DurodIve/rules/RuleSetEntry.h"

#include <set>

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>

#include "DurodIve/rules/tests/support/RuleSetTestSupport.h"

namespace {

RuleSetEntry Read(const char* xml, const wxString& rulesDirectory = wxString())
{
    auto doc = ParseXml(xml);
    if (!doc) {
        // Marks the test as failed but lets it run on with a blank entry, because an ASSERT cannot
        // be used in a function that returns a value.
        ADD_FAILURE() << "not well-formed: " << xml;
        return RuleSetEntry();
    }
    // "weapon" is passed whatever the root element is called. An empty rules directory is enough
    // for entries that name no files.
    return RuleSetEntry::ReadXml(doc->GetRoot(), "weapon", rulesDirectory);
}

std::string Attr(const RuleSetEntry& e, const char* key)
{
    // The marker tells a missing attribute from one that is present but empty.
    return u8(e.Attributes.GetString(key, "<absent>"));
}

TEST(RuleSetEntryTest, NewEntryAndReset)
{
    RuleSetEntry e;
    EXPECT_EQ(u8(e.NodeName), "unknown");
    EXPECT_TRUE(e.Id.IsEmpty());
    EXPECT_TRUE(e.Attributes.empty());
    EXPECT_EQ(e.AreaShape, 0);
    e.AreaShape = 3;
    e.AreaP1 = 10;
    e.AreaP2 = 20;
    e.NodeName = "spell";
    e.Attributes.SetString("name", "Kept");
    e.Lists["x"].push_back("y");
    // Reset() restores the node name and the area of effect but leaves attributes and lists alone.
    // Reusing an entry for another element would therefore mix old attributes with the new ones.
    e.Reset();
    EXPECT_EQ(e.AreaShape, 0);
    EXPECT_EQ(e.AreaP1, 0);
    EXPECT_EQ(e.AreaP2, 0);
    EXPECT_EQ(u8(e.NodeName), "unknown");
    EXPECT_EQ(Attr(e, "name"), "Kept");
    EXPECT_TRUE(e.HasList("x"));
}

TEST(RuleSetEntryTest, AttributesBeforeChildrenFirstValueWins)
{
    // Name and cost are given both as attributes and as children to show which one wins. The
    // damage child has no text but an attribute of its own, and two ids sit below the root.
    const RuleSetEntry e = Read(
        "<weapon id='WeapDaggerWeapDagger-and-more' name='Dagger' cost='2'>"
        "<name>Knife</name><cost>3</cost><damage dice='2d6'/>"
        "<description>Hurls a <b>ball</b> of fire  </description><id>nope</id>"
        "<extra id='child-id' weight='1'/></weapon>");
    EXPECT_EQ(e.Id.str(), "WeapDaggerWeapDagger");  // the first 20 characters
    EXPECT_EQ(Attr(e, "name"), "Dagger");
    EXPECT_EQ(Attr(e, "cost"), "2");
    // Attributes of a child join those of the entry under their own names. The damage element has
    // no text and so adds no "damage" attribute.
    EXPECT_EQ(Attr(e, "dice"), "2d6");
    EXPECT_EQ(Attr(e, "damage"), "<absent>");
    // Markup inside the text is kept, while the white space at its end is trimmed.
    EXPECT_EQ(Attr(e, "description"), "Hurls a <b>ball</b> of fire");
    EXPECT_EQ(Attr(e, "weight"), "1");
    // The id lives in Id alone. Neither the id child nor the id attribute of another child becomes
    // an attribute or changes Id.
    EXPECT_FALSE(e.Attributes.Has("id"));
    // The node name stays for the database to set.
    EXPECT_EQ(u8(e.NodeName), "unknown");
}

TEST(RuleSetEntryTest, AreaOfEffect)
{
    struct Case
    {
        const char* xml;
        int shape, p1, p2;
    };
    // Five shape names map to 1 to 5 and are case-sensitive, so "Cone" gives 0. Other text is read
    // as a number, which is not limited to the named shapes: "7" stays 7. Missing sizes are 0, and
    // the sizes are read even when there is no type.
    const Case cases[] = {
        {"<e><area_of_effect type='sphere' p1='20'/></e>", 5, 20, 0},
        {"<e><area_of_effect type='cone' p1='15' p2='3'/></e>", 1, 15, 3},
        {"<e><area_of_effect type='cube'/></e>", 2, 0, 0},
        {"<e><area_of_effect type='cylinder'/></e>", 3, 0, 0},
        {"<e><area_of_effect type='line'/></e>", 4, 0, 0},
        {"<e><area_of_effect type='Cone'/></e>", 0, 0, 0},
        {"<e><area_of_effect type='7'/></e>", 7, 0, 0},
        {"<e><area_of_effect type='3'/></e>", 3, 0, 0},
        {"<e><area_of_effect p1='4'/></e>", 0, 4, 0},
        // found below other children too
        {"<e><stats><area_of_effect type='line' p1='60' p2='5'/></stats></e>", 4, 60, 5},
        {"<e name='none'/>", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const RuleSetEntry e = Read(c.xml);
        EXPECT_EQ(e.AreaShape, c.shape);
        EXPECT_EQ(e.AreaP1, c.p1);
        EXPECT_EQ(e.AreaP2, c.p2);
    }
    const RuleSetEntry e = Read("<e><area_of_effect type='sphere' p1='20'/></e>");
    // Unlike the attributes of other children, those of area_of_effect are not merged. An
    // attribute named "type" or "p1" would otherwise turn up in the entry.
    EXPECT_FALSE(e.Attributes.Has("type"));
    EXPECT_FALSE(e.Attributes.Has("p1"));
}

TEST(RuleSetEntryTest, ChildLists)
{
    // Two lists share the name "classes", and one contains a comment and an item element instead
    // of li.
    const RuleSetEntry e = Read(
        "<spell name='Fireball'>"
        "<list name='classes'><li> Wizard </li><!-- no item --><item>Sorcerer</item></list>"
        "<list name='classes'><li>Wizard</li></list>"
        "<list name='empty'></list>"
        "<list name='cdata'><li><![CDATA[ raw <text> ]]></li><li><b>bold</b></li></list>"
        "<list>unnamed list text</list>"
        "</spell>");
    EXPECT_TRUE(e.HasList("classes"));
    const std::vector<wxString>& classes = e.GetList("classes");
    // The second list is appended to the first and repeated values are kept: two items plus one.
    // The comment is no item, and the element name of an item does not matter.
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_EQ(u8(classes[0]), "Wizard");
    EXPECT_EQ(u8(classes[1]), "Sorcerer");
    EXPECT_EQ(u8(classes[2]), "Wizard");
    EXPECT_FALSE(e.Attributes.Has("classes"));
    // An empty list is still recorded, so HasList() can tell it from a list that was never given,
    // although GetList() is empty for both.
    EXPECT_TRUE(e.HasList("empty"));
    EXPECT_TRUE(e.GetList("empty").empty());
    ASSERT_EQ(e.GetList("cdata").size(), 2u);
    EXPECT_EQ(u8(e.GetList("cdata")[0]), "raw <text>");
    EXPECT_EQ(u8(e.GetList("cdata")[1]), "");  // an item's own text only
    // A list without a name is an ordinary child.
    EXPECT_EQ(Attr(e, "list"), "unnamed list text");

    EXPECT_FALSE(e.HasList("unknown"));
    EXPECT_TRUE(e.GetList("unknown").empty());
    RuleSetEntry other;
    // Compares addresses: different entries return the same empty vector for a missing list. The
    // reference is valid without the entry having to store anything.
    EXPECT_EQ(&e.GetList("unknown"), &other.GetList("another"));
}

TEST(RuleSetEntryTest, CdataChildGivesNoAttribute)
{
    // List items accept CDATA, but an ordinary child with nothing else gives no attribute, not
    // even an empty one.
    const RuleSetEntry e = Read("<e><notes><![CDATA[hidden]]></notes></e>");
    EXPECT_FALSE(e.Attributes.Has("notes"));
}

TEST(RuleSetEntryTest, TextFromFiles)
{
    const wxString dir = wxFileName::CreateTempFileName("rules");
    // CreateTempFileName() has created a file of that name, which must go before a directory can
    // take its place.
    wxRemoveFile(dir);
    ASSERT_TRUE(wxFileName::Mkdir(dir + "/sub", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    auto write = [&](const char* name, const std::string& bytes) {
        // Binary mode and an explicit size keep the bytes exactly as given, including the zero
        // bytes of the UTF-16 text.
        wxFFile f(dir + "/" + name, "wb");
        f.Write(bytes.data(), bytes.size());
    };
    write("utf8.txt", "caf\xc3\xa9 au lait");
    write("latin1.txt", "caf\xe9");
    // The length 6 is needed: two bytes of byte order mark and two for each letter. Without it the
    // string would end at the first zero byte, after "h".
    write("bom16.txt", std::string("\xff\xfe"
                                   "h\0i\0",
                                   6));
    write("sub/inner.txt", "  spaced  ");

    // The files are named relative to dir, and a path with ".." is accepted as long as it leads
    // back inside. The last child names a missing file and also has text.
    const RuleSetEntry e = Read(
        "<e><a file='utf8.txt'/><b file='latin1.txt'/><c file='bom16.txt'/>"
        "<d file='sub/../sub/./inner.txt'/><g file='missing.txt'>ignored text</g></e>",
        dir);
    EXPECT_EQ(Attr(e, "a"), "caf\xc3\xa9 au lait");
    // The lone byte E9 is not valid UTF-8, so it is read as a single-byte character and comes out
    // as the two bytes C3 A9.
    EXPECT_EQ(Attr(e, "b"), "caf\xc3\xa9");
    EXPECT_EQ(Attr(e, "c"), "hi");
    EXPECT_EQ(Attr(e, "d"), "  spaced  ");  // file text is kept as it is
    // The file attribute decides the source: when the file cannot be read, the element's own text
    // is not used in its place.
    EXPECT_FALSE(e.Attributes.Has("g"));
    EXPECT_EQ(Attr(e, "file"), "utf8.txt");  // the first child's attribute wins

    const RuleSetEntry missing = Read("<e><description file='nothere.txt'/></e>", dir);
    EXPECT_FALSE(missing.Attributes.Has("description"));
    EXPECT_EQ(Attr(missing, "file"), "nothere.txt");
    wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
}

TEST(RuleSetEntryTest, ToAttack)
{
    // Both range and range.feet are given, with different values, to show which one the attack
    // takes.
    const RuleSetEntry e = Read(
        "<weapon id='WeapBow' name='Bow' attack_bonus='+5' damage_roll='1d8' "
        "damage_type='piercing' saving_throw='dex' save_effect='half' range='60' "
        "range.feet='30' critical_range='2' critical_damage='2d8' notohit_flag='TRUE' "
        "level='3' uses_advantage='1'><area_of_effect type='cone' p1='15' p2='2'/></weapon>");
    const ttAttackListItem a = e.ToAttack();
    // The attack gets an id of its own, while SourceId points back to the entry.
    EXPECT_FALSE(a.AttackId.IsEmpty());
    EXPECT_EQ(a.SourceId.str(), "WeapBow");
    EXPECT_EQ(u8(a.Name), "Bow");
    EXPECT_EQ(u8(a.AttackBonus), "+5");
    EXPECT_EQ(u8(a.Damage), "1d8");
    EXPECT_EQ(u8(a.DamageType), "piercing");
    EXPECT_EQ(u8(a.SaveVersus), "dex");
    EXPECT_EQ(u8(a.SaveEffect), "half");
    // range.feet takes precedence over range, hence 30 and not 60.
    EXPECT_EQ(u8(a.Range), "30");
    EXPECT_EQ(a.CriticalRange, 2);
    EXPECT_EQ(u8(a.CriticalDamage), "2d8");
    EXPECT_EQ(a.AreaOfEffect, 1);
    EXPECT_EQ(a.AoeP1, 15);
    EXPECT_EQ(a.AoeP2, 2);
    // The flags come out as the numbers 1 and 0; "TRUE" and "1" both count as set.
    EXPECT_EQ(a.NoRollToHit, 1);
    EXPECT_EQ(a.Level, 3);
    EXPECT_EQ(a.UsesAdvantage, 1);
    EXPECT_TRUE(a.Notes.empty());
    EXPECT_FALSE(a.Valid);

    // Converting the same entry twice must give two attacks that can be told apart, so AttackId
    // differs while SourceId stays equal.
    const ttAttackListItem again = e.ToAttack();
    EXPECT_NE(again.AttackId, a.AttackId);
    EXPECT_EQ(again.SourceId, a.SourceId);
}

TEST(RuleSetEntryTest, ToAttackDefaults)
{
    // With range.feet absent the plain range is used. A missing critical range is 1 and a missing
    // level -1, which keeps it distinct from level 0.
    const ttAttackListItem a = Read("<e range='60'/>").ToAttack();
    EXPECT_TRUE(a.SourceId.IsEmpty());
    EXPECT_EQ(u8(a.Range), "60");
    EXPECT_EQ(a.CriticalRange, 1);
    EXPECT_EQ(a.Level, -1);
    EXPECT_EQ(a.NoRollToHit, 0);
    EXPECT_EQ(a.UsesAdvantage, 0);
    EXPECT_TRUE(a.Name.empty());

    // Present but empty is not the same as missing: an empty range.feet still hides range='60',
    // and an empty level is 0 rather than the default -1.
    const ttAttackListItem b = Read("<e range='60' range.feet='' level=''/>").ToAttack();
    EXPECT_EQ(u8(b.Range), "");
    EXPECT_EQ(b.Level, 0);
}

TEST(RuleSetEntryTest, ToEquipmentAndSpell)
{
    const RuleSetEntry e = Read(
        "<item id='ItemRope' name='Rope' quantity='3' weight='2.5' equip_action='a' "
        "unequip_action='b' notes='50 ft' level='2'/>");
    const ttEquipListItem item = e.ToEquipment();
    EXPECT_FALSE(item.ItemId.IsEmpty());
    EXPECT_EQ(item.SourceId.str(), "ItemRope");
    // A converted item starts out equipped.
    EXPECT_TRUE(item.Equipped);
    EXPECT_EQ(u8(item.Name), "Rope");
    EXPECT_EQ(item.Quantity, 3);
    EXPECT_FLOAT_EQ(item.Weight, 2.5f);
    EXPECT_EQ(u8(item.EquipAction), "a");
    EXPECT_EQ(u8(item.UnequipAction), "b");
    EXPECT_EQ(u8(item.Notes), "50 ft");

    const ttEquipListItem defaults = Read("<item/>").ToEquipment();
    // A missing quantity counts as one item, and a missing weight as 1.0.
    EXPECT_EQ(defaults.Quantity, 1);
    EXPECT_FLOAT_EQ(defaults.Weight, 1.0f);
    // An empty quantity is read as the number 0; the default of 1 applies only when the attribute
    // is absent.
    EXPECT_EQ(Read("<item quantity=''/>").ToEquipment().Quantity, 0);

    const ttSpellbookItem spell = e.ToSpell();
    // A spell keeps the id of its entry, unlike attacks and equipment, which get new ids. Two
    // conversions of one entry thus share their SpellId.
    EXPECT_EQ(spell.SpellId.str(), "ItemRope");
    EXPECT_EQ(spell.Level, 2);
    EXPECT_TRUE(spell.Flag);
    EXPECT_EQ(spell.Value, -1);
    EXPECT_EQ(u8(spell.Name), "Rope");
    EXPECT_EQ(u8(spell.Notes), "50 ft");
    EXPECT_EQ(Read("<s/>").ToSpell().Level, -1);
}

TEST(RuleSetEntryTest, MatchesFilterByNameIgnoringCase)
{
    // "poison" stands only in the notes, so the case searching for it shows that the name alone is
    // searched.
    const RuleSetEntry e = Read("<e name='Dagger of Venom' notes='poison'/>");
    struct Case
    {
        const char* text;
        bool match;
    };
    // The text may occur anywhere in the name, and the empty text matches. Punctuation is compared
    // like letters, so "Venom!" finds nothing.
    const Case cases[] = {
        {"dagger", true}, {"DAGGER", true}, {"of ven", true},  {"Dagger of Venom", true},
        {"", true},       {"sword", false}, {"poison", false}, {"Venom!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(e.MatchesFilter(c.text), c.match);
    }
    EXPECT_FALSE(Read("<e/>").MatchesFilter("x"));
    // Letters beyond ASCII fold too, whatever the process locale.
    const RuleSetEntry epee = Read(
        "<e name='\xc3\x89p\xc3\xa9\x65 \xc5\x81\xc3\xb3"
        "d\xc5\xba'/>");
    EXPECT_TRUE(epee.MatchesFilter(wxString::FromUTF8("\xc3\xa9p\xc3\x89")));
    EXPECT_TRUE(epee.MatchesFilter(wxString::FromUTF8("\xc5\x82\xc3\x93\x44\xc5\xb9")));
    // Only case is folded, not accents: plain "e" does not match its accented form.
    EXPECT_FALSE(epee.MatchesFilter("epee"));
}

TEST(RuleSetEntryTest, CopiesAreDeep)
{
    RuleSetEntry a = Read("<e name='A'><list name='l'><li>x</li></list></e>");
    RuleSetEntry b = a;
    // Both the list and the attributes are changed in the copy, as each container could be shared
    // separately. The original must keep its single item and its name.
    b.Lists["l"].push_back("y");
    b.Attributes.Erase("name");
    EXPECT_EQ(a.GetList("l").size(), 1u);
    EXPECT_EQ(Attr(a, "name"), "A");
}

}  // namespace
