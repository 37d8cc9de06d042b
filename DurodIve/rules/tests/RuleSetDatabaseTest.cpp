// The ruleset database: filing entries by key, id and filter values, sort
// keys, table rows, entry pages, and the pick and lookup lists.
#include "DurodIve/rules/RuleSet.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "DurodIve/rules/PickListStore.h"
#include "DurodIve/rules/tests/support/RuleSetTestSupport.h"

using rstest::Texts;

namespace {

// Files every child element of the document's root in the list of node.
void FileAll(RuleSet& rs, const char* xml, const wxString& node)
{
    auto doc = ParseXml(xml);
    // In a helper an ASSERT leaves only the helper. The calling test goes on with nothing filed
    // and fails at its own checks, next to this message.
    ASSERT_TRUE(doc) << xml;
    for (const wxXmlNode* c = doc->GetRoot()->GetChildren(); c; c = c->GetNext())
        rs.AddEntry(c, node);
}

std::vector<std::string> Names(const RuleSetList::Entries& entries)
{
    // Keeps the order of the map: sorted by key, entries with equal keys in the order they were
    // filed. Tests can therefore compare the result with a plain vector to check sorting.
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(u8(e.second->GetName()));
    return out;
}

RuleSetEntry EntryWith(const std::vector<std::pair<const char*, const char*>>& attributes)
{
    // Sets attributes directly, without reading XML, so the entry has an empty id, no lists and no
    // area of effect unless the test adds them.
    RuleSetEntry e;
    for (const auto& a : attributes)
        e.Attributes.SetString(a.first, a.second);
    return e;
}

TEST(RuleSetDatabaseTest, ListsAreRegisteredOncePerNode)
{
    RuleSet rs;
    RuleSetList* weapons = rs.AddList("weapon", "Weapons", "choice");
    ASSERT_NE(weapons, nullptr);
    EXPECT_EQ(u8(weapons->Name), "Weapons");
    EXPECT_EQ(u8(weapons->DefaultVariable), "choice");
    // A second registration of a node returns null and changes nothing, so a caller must not use
    // the result unchecked. The name read back below is still "Weapons", not "Arms".
    EXPECT_EQ(rs.AddList("weapon", "Arms", "other"), nullptr);
    EXPECT_EQ(rs.FindList("weapon"), weapons);
    EXPECT_EQ(u8(rs.FindList("weapon")->Name), "Weapons");
    // Lists are found by node name, not by their display name.
    EXPECT_EQ(rs.FindList("Weapons"), nullptr);
}

TEST(RuleSetDatabaseTest, EntriesByNameAndId)
{
    RuleSet rs;
    rs.AddList("weapon", "Weapons", "");
    // The six entries cover the awkward cases: names and ids that differ only in case, a full
    // duplicate of "Axe", an id without a name and a name without an id.
    FileAll(rs,
            "<r><weapon id='B' name='Bow'/><weapon id='a' name='axe'/><weapon id='A' name='Axe'/>"
            "<weapon id='A' name='Axe'/><weapon id='N'/><weapon name='Noid'/></r>",
            "weapon");
    const RuleSetList* list = rs.FindList("weapon");
    // Without key segments the key is the name as written. Comparison is by character code, so
    // capitals come first and "axe" ends up after "Noid". The entry with id N is missing because
    // it has no name.
    EXPECT_EQ(Names(list->EntriesByKey),
              (std::vector<std::string>{"Axe", "Axe", "Bow", "Noid", "axe"}));
    // Both entries of one key stay, in the order they were filed; the id
    // index keeps the first.
    const auto axes = list->EntriesByKey.equal_range("Axe");
    const RuleSetEntry* firstAxe = axes.first->second;
    EXPECT_EQ(rs.FindEntry(TTID("A")), firstAxe);
    EXPECT_NE(std::next(axes.first)->second, firstAxe);
    // Without a name the entry is found by id but is in no list.
    const RuleSetEntry* nameless = rs.FindEntry(TTID("N"));
    ASSERT_NE(nameless, nullptr);
    // Searched by pointer rather than by name, since the entry has no name to look for.
    for (const auto& e : list->EntriesByKey)
        EXPECT_NE(e.second, nameless);
    // The empty id is an id like any other.
    ASSERT_NE(rs.FindEntry(TTID()), nullptr);
    EXPECT_EQ(u8(rs.FindEntry(TTID())->GetName()), "Noid");
    EXPECT_EQ(u8(nameless->NodeName), "weapon");
    // Counts entries, not distinct ids: the second "Axe" and the nameless entry are included,
    // though the six entries have only five different ids.
    EXPECT_EQ(rs.GetEntryCount(), 6u);
    EXPECT_EQ(rs.FindEntry(TTID("missing")), nullptr);

    // No list of that node: nothing filed.
    auto doc = ParseXml("<spell id='S' name='Spell'/>");
    // AddList must come before AddEntry for a node; otherwise the entry is dropped with a null
    // result and cannot be found by id either.
    EXPECT_EQ(rs.AddEntry(doc->GetRoot(), "spell"), nullptr);
    EXPECT_EQ(rs.FindEntry(TTID("S")), nullptr);
}

TEST(RuleSetDatabaseTest, KeySegmentsOrderEntries)
{
    RuleSet rs;
    RuleSetList* list = rs.AddList("spell", "Spells", "");
    // The level is zero-padded to two digits because keys are compared as text. Unpadded, "10Bolt"
    // would sort before "1Ace". The length -1 leaves the name at its full length.
    list->KeySegments = {{"level", "int", 2}, {"name", "string", -1}};
    FileAll(rs,
            "<r><spell name='Zap' level='1'/><spell name='Bolt' level='10'/>"
            "<spell name='Ace' level='1'/><spell level='3'/></r>",
            "spell");
    std::vector<std::string> keys;
    for (const auto& e : list->EntriesByKey)
        keys.push_back(u8(e.first));
    // With key segments even an entry without a name is listed.
    EXPECT_EQ(keys, (std::vector<std::string>{"01Ace", "01Zap", "03", "10Bolt"}));
}

TEST(RuleSetDatabaseTest, MakeKey)
{
    const RuleSetEntry dagger = EntryWith({{"name", "Dagger of Venom"},
                                           {"n", "42"},
                                           {"r", "2.5"},
                                           {"one", "1"},
                                           {"flag", "TRUE"},
                                           {"short", "Axe"}});
    struct Case
    {
        RuleSetKeySegment segment;
        const char* key;
    };
    // The length means something different for each type. For int it is a minimum width that
    // includes the sign: -1 stands for an absent number, giving "-001", and 42 is not cut to one
    // digit. For real it is the number of decimals. In both, a length of -1 acts as 8. Boolean
    // ignores it. For the text types it is an exact width that cuts or pads, where -1 keeps the
    // whole text, 0 gives nothing and -20 pads 15 characters to 20.
    const Case cases[] = {
        {{"n", "int", 8}, "00000042"},
        {{"absent", "int", 4}, "-001"},
        {{"n", "int", -1}, "00000042"},
        {{"n", "int", 1}, "42"},
        {{"n", "int", -5}, "42   "},
        {{"r", "real", 4}, "2.5000"},
        {{"one", "real", -1}, "1.00000000"},
        {{"absent", "real", 3}, "0.000"},
        {{"flag", "boolean", 8}, "1"},
        {{"absent", "boolean", 8}, "0"},
        {{"name", "string", 6}, "Dagger"},
        {{"short", "string", 6}, "Axe   "},
        {{"name", "string", -1}, "Dagger of Venom"},
        {{"absent", "string", 3}, "   "},
        {{"name", "word", 0}, ""},
        {{"name", "text", -20}, "Dagger of Venom     "},
    };
    // The trace names node, type and length, as several cases share the same node and type and
    // differ only in length.
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(c.segment.Node + " " + c.segment.Type) + " " +
                     std::to_string(c.segment.Length));
        EXPECT_EQ(u8(RuleSetList::MakeKey({c.segment}, dagger)), c.key);
    }
    RuleSetEntry withId = dagger;
    withId.Id = TTID("WeapDagger");
    // An id segment ignores its length: all 10 characters of "WeapDagger" appear although 8 is
    // given. The unset id below gives "(invalid)" rather than an empty piece.
    EXPECT_EQ(u8(RuleSetList::MakeKey({{"", "ttid", 8}}, withId)), "WeapDagger");
    EXPECT_EQ(u8(RuleSetList::MakeKey({{"", "ttid", 8}}, dagger)), "(invalid)");
    // Segments are joined without a separator: 42 padded to "042", then "Axe" cut to "Ax". Fixed
    // widths are what keep the parts aligned when keys are compared.
    EXPECT_EQ(u8(RuleSetList::MakeKey({{"n", "int", 3}, {"short", "string", 2}}, dagger)), "042Ax");
    EXPECT_EQ(u8(RuleSetList::MakeKey({}, dagger)), "");
    // A runaway length stays bounded.
    EXPECT_EQ(RuleSetList::MakeKey({{"short", "string", 2000000000}}, dagger).length(), 4096u);
}

TEST(RuleSetDatabaseTest, Filters)
{
    RuleSet rs;
    RuleSetList* list = rs.AddList("spell", "Spells", "");
    // Filters must be in place before entries are filed, since filing is what fills their values
    // and index. This one has no key segments; the classes filter below orders its entries by
    // level.
    RuleSetFilter school;
    school.Node = "school";
    list->Filters.emplace("school", school);
    RuleSetFilter classes;
    classes.Node = "classes";
    classes.KeySegments = {{"level", "int", 1}};
    list->Filters.emplace("classes", classes);
    // The school is a plain attribute with one value, whereas the classes come from a child list,
    // so Fireball is filed under wizard and cleric alike.
    FileAll(rs,
            "<r><spell name='Fireball' school='evocation' level='3'>"
            "<list name='classes'><li>wizard</li><li>cleric</li></list></spell>"
            "<spell name='Shield' school='abjuration' level='1'>"
            "<list name='classes'><li>wizard</li></list></spell>"
            "<spell name='Mystery' school=''/><spell name='Plain'/></r>",
            "spell");
    // A reference, so the sorted order is visible through the same variable after
    // SortFilterValues() below.
    RuleSetFilter& bySchool = list->Filters.at("school");
    // Values stand in the order first met, not sorted. An empty school is a value of its own,
    // which Mystery has; Plain has no school attribute and adds none.
    EXPECT_EQ(Texts(bySchool.Values), (std::vector<std::string>{"evocation", "abjuration", ""}));
    EXPECT_EQ(Names(bySchool.Index.at("evocation")), (std::vector<std::string>{"Fireball"}));
    EXPECT_EQ(Names(bySchool.Index.at("")), (std::vector<std::string>{"Mystery"}));
    RuleSetFilter& byClass = list->Filters.at("classes");
    EXPECT_EQ(Texts(byClass.Values), (std::vector<std::string>{"wizard", "cleric"}));
    // Sorted by the filter's own key and not by filing order: Shield has key "1" and Fireball "3",
    // so Shield comes first though it was filed second.
    EXPECT_EQ(Names(byClass.Index.at("wizard")), (std::vector<std::string>{"Shield", "Fireball"}));
    EXPECT_EQ(byClass.Index.at("wizard").begin()->first, "1");
    EXPECT_EQ(Names(byClass.Index.at("cleric")), (std::vector<std::string>{"Fireball"}));
    // An entry without the attribute must be absent from every value, including the empty one.
    for (const auto& value : bySchool.Index) {
        const std::vector<std::string> names = Names(value.second);
        EXPECT_EQ(std::find(names.begin(), names.end(), "Plain"), names.end());
    }

    // Sorting is a separate step after filing; it reorders only the list of values, and the empty
    // value moves to the front.
    list->SortFilterValues();
    EXPECT_EQ(Texts(bySchool.Values), (std::vector<std::string>{"", "abjuration", "evocation"}));
}

TEST(RuleSetDatabaseTest, MakeListItem)
{
    RuleSetList list("Weapons", "");
    // Seven fields give seven cells in this order. Only remote fields are filled; local and
    // external ones keep an empty cell so that the later columns stay in place.
    list.DataStore.Add(ListDataField("name", TT_COLUMN_TEXT, "name", LIST_STORE_REMOTE));
    list.DataStore.Add(ListDataField("notes", TT_COLUMN_TEXT, "notes", LIST_STORE_LOCAL));
    list.DataStore.Add(ListDataField("finesse", TT_COLUMN_BOOL, "finesse", LIST_STORE_REMOTE));
    list.DataStore.Add(ListDataField("x", TT_COLUMN_TTID, "id", LIST_STORE_REMOTE));
    list.DataStore.Add(ListDataField("cost", TT_COLUMN_INT, "cost", LIST_STORE_EXTERNAL));
    list.DataStore.Add(ListDataField("absent", TT_COLUMN_INT, "absent", LIST_STORE_REMOTE));
    list.DataStore.Add(ListDataField("nobool", TT_COLUMN_BOOL, "nobool", LIST_STORE_REMOTE));
    RuleSetEntry e =
        EntryWith({{"name", "Rapier"}, {"notes", "n"}, {"finesse", "yes?1"}, {"cost", "25"}});
    // Neither this value nor the earlier "yes?1" reads as true, so the expected cell is "0"
    // whichever of them the entry holds.
    e.Attributes.SetString("finesse", "ignored");
    ListRow row = list.MakeListItem(e);
    ASSERT_EQ(row.GetCount(), 7u);
    EXPECT_EQ(u8(row[0]), "Rapier");
    EXPECT_EQ(u8(row[1]), "");
    EXPECT_EQ(u8(row[2]), "0");  // "yes?1" is not true
    // An id column shows the entry's own id whatever its node is, so the missing attribute "x"
    // does not matter. The id is still unset here.
    EXPECT_EQ(u8(row[3]), "(invalid)");
    EXPECT_EQ(u8(row[4]), "");
    // A missing number leaves the cell empty, but a missing boolean, checked next, is "0".
    EXPECT_EQ(u8(row[5]), "");
    EXPECT_EQ(u8(row[6]), "0");
    // MakeListItem() fills only the cells; the row's own key and id stay empty.
    EXPECT_TRUE(row.Key.empty());
    EXPECT_TRUE(row.Id.empty());

    e.Id = TTID("WeapRapier");
    // Erased before it is set again, so the result does not depend on how SetString() treats a key
    // that is already there.
    e.Attributes.Erase("finesse");
    e.Attributes.SetString("finesse", "TRUE");
    row = list.MakeListItem(e);
    EXPECT_EQ(u8(row[2]), "1");
    EXPECT_EQ(u8(row[3]), "WeapRapier");

    // Starts out blank so that a successful look-up can be seen to overwrite it.
    ListDataField found("", 0, "", 0);
    EXPECT_TRUE(list.FindDataField("finesse", found));
    EXPECT_EQ(found.ColumnType, TT_COLUMN_BOOL);
    EXPECT_TRUE(list.FindDataField("x", found));
    EXPECT_EQ(u8(found.Name), "id");
    EXPECT_FALSE(list.FindDataField("id", found));  // by node, not by name
    // Still the result of the previous look-up: a miss leaves the output field untouched, so the
    // return value has to be checked first.
    EXPECT_EQ(u8(found.Name), "id");
}

TEST(RuleSetDatabaseTest, EntryPage)
{
    PickListStore lookups;
    auto doc = ParseXml("<lookup-list name='schools'><li id='evo'>Evocation</li></lookup-list>");
    ASSERT_TRUE(lookups.ProcessLookupList(doc->GetRoot()));

    // The three attributes cover a value shown as it is, an id that the lookup list knows and one
    // that it does not. There is no level attribute.
    const RuleSetEntry e = EntryWith({{"name", "Fireball"}, {"school", "evo"}, {"kind", "odd"}});
    EXPECT_EQ(u8(MakeEntryHtmlPage({}, e, lookups)), "<html><body></body></html>");
    // Each placeholder in an item is replaced, hence "Evocation" twice. "odd" is not in the lookup
    // list, so its paragraph stays with an empty value. The level item disappears altogether,
    // since its attribute is absent. The last item is kept regardless because its flag is set, and
    // its placeholder is simply removed.
    const std::vector<RuleSetPageItem> items = {
        {"<h1><node></node></h1>", "name", "", false},
        {"<p><node></node> (<node></node>)</p>", "school", "schools", false},
        {"<p>Kind: <node></node></p>", "kind", "schools", false},
        {"<p>Level <node></node></p>", "level", "", false},
        {"<hr><node></node>", "", "", true},
    };
    EXPECT_EQ(u8(MakeEntryHtmlPage(items, e, lookups)),
              "<html><body><h1>Fireball</h1><p>Evocation (Evocation)</p><p>Kind: </p>"
              "<hr></body></html>");
}

TEST(RuleSetDatabaseTest, ClearEmptiesListsAndEntriesButKeepsMenuIds)
{
    RuleSet rs;
    rs.AddList("weapon", "Weapons", "");
    FileAll(rs, "<r><weapon id='W' name='Sword'/></r>", "weapon");
    rs.AddListMenuId(6050, "weapon");
    // The same menu id again, for another node. The first assignment stands, as the check for
    // "weapon" at the end shows.
    rs.AddListMenuId(6050, "other");
    rs.Clear();
    EXPECT_EQ(rs.FindList("weapon"), nullptr);
    // The id index has to be emptied together with the lists; otherwise it would still lead to an
    // entry that had been cleared.
    EXPECT_EQ(rs.FindEntry(TTID("W")), nullptr);
    EXPECT_EQ(rs.GetEntryCount(), 0u);
    EXPECT_TRUE(rs.GetLists().empty());
    // The menu ids outlive Clear(), so an id may name a node whose list no longer exists, and
    // FindList() must be checked after it.
    ASSERT_NE(rs.FindListMenuId(6050), nullptr);
    EXPECT_EQ(u8(*rs.FindListMenuId(6050)), "weapon");
    EXPECT_EQ(rs.FindListMenuId(6051), nullptr);
}

TEST(PickListStoreTest, PickLists)
{
    PickListStore store;
    // Covers what an item may look like: empty, padded with spaces, with inner markup and a line
    // break, and a child that is no li.
    auto first = ParseXml(
        "<picklist name='sizes'><li>Small</li><li/><li>  Large  </li>"
        "<li>two <b>bold</b>\n words</li><other>x</other></picklist>");
    auto second = ParseXml("<picklist name='sizes'><li>Other</li></picklist>");
    auto nameless = ParseXml("<picklist><li>x</li></picklist>");
    auto emptyName = ParseXml("<picklist name=''><li>e</li></picklist>");
    EXPECT_TRUE(store.ProcessPickList(first->GetRoot()));
    // A repeated name is reported as success, yet the first list stays as it was. False is kept
    // for a list with no name attribute at all; an empty name is accepted and can be looked up.
    EXPECT_TRUE(store.ProcessPickList(second->GetRoot()));
    EXPECT_FALSE(store.ProcessPickList(nameless->GetRoot()));
    EXPECT_TRUE(store.ProcessPickList(emptyName->GetRoot()));
    // Runs of white space shrink to one space but are not trimmed at the ends, so "  Large  "
    // keeps a space on either side. Inner markup is kept as text, the empty item keeps its place,
    // and the "other" element is skipped.
    EXPECT_EQ(Texts(store.GetPickList("sizes")),
              (std::vector<std::string>{"Small", "", " Large ", "two <b>bold</b> words"}));
    EXPECT_EQ(Texts(store.GetPickList("")), (std::vector<std::string>{"e"}));
    EXPECT_TRUE(store.GetPickList("unknown").empty());
    // The two are "sizes" and the empty name; asking for "unknown" did not create a third.
    EXPECT_EQ(store.GetPickLists().size(), 2u);  // nothing added by the look-up
}

TEST(PickListStoreTest, LookupLists)
{
    PickListStore store;
    // "evo" occurs twice and one item has no id, to show which items are kept.
    auto first = ParseXml(
        "<lookup-list name='schools'><li id='evo'>Evocation</li><li id='evo'>Second</li>"
        "<li>no id</li><li id='abj'> Abjuration </li></lookup-list>");
    auto second = ParseXml("<lookup-list name='schools'><li id='evo'>Other</li></lookup-list>");
    auto nameless = ParseXml("<lookup-list><li id='a'>b</li></lookup-list>");
    EXPECT_TRUE(store.ProcessLookupList(first->GetRoot()));
    EXPECT_TRUE(store.ProcessLookupList(second->GetRoot()));
    EXPECT_FALSE(store.ProcessLookupList(nameless->GetRoot()));
    // The first text for an id wins, both against a later item in the same list and against a
    // second list of the same name.
    EXPECT_EQ(u8(store.GetLookupValue("schools", "evo")), "Evocation");
    EXPECT_EQ(u8(store.GetLookupValue("schools", "abj")), " Abjuration ");
    // An unknown id and an unknown list both give an empty text, so a caller cannot tell the two
    // apart.
    EXPECT_EQ(u8(store.GetLookupValue("schools", "ill")), "");
    EXPECT_EQ(u8(store.GetLookupValue("colours", "evo")), "");
    // Only "evo" and "abj" remain of the four items: the repeated id and the item without an id
    // are dropped.
    EXPECT_EQ(store.GetLookupLists().at("schools").size(), 2u);
}

}  // namespace
