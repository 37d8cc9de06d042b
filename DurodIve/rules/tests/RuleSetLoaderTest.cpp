// Ruleset loading, without a display: the fixture ruleset for the referee
// and for a player, the game resources items and their menu ids, the page map
// and its dispatch, the inventory log lines, and rulesets that cannot be read.
#include "DurodIve/rules/RuleSetLoader.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>

#include "DurodIve/rules/tests/support/RuleSetTestHost.h"
#include "DurodIve/rules/tests/support/RuleSetTestSupport.h"

using rstest::FixtureDirectory;
using rstest::LogCapture;
using rstest::TempDir;
using rstest::TestHost;
using rstest::Texts;

namespace {

// One menu row without its nesting: position in the vector and depth stand for the tree, so a
// whole menu can be compared with a flat table of expected rows.
struct MenuLine
{
    int id;  // -1 for a group
    std::string label;
    // 0 at the top level, one more for each group around the item.
    int depth;
};

// Walks the tree depth first and appends to out, so a group's row comes directly before the rows
// of its contents. It also checks the shape of each item on the way, which means that every test
// using MenuTree checks these rules too.
void Flatten(const std::vector<RuleSetMenuItem>& items, int depth, std::vector<MenuLine>& out)
{
    for (const RuleSetMenuItem& item : items) {
        // MenuId 0 and Group go together in both directions: a group has no id, and an item that
        // can be chosen must have one.
        EXPECT_EQ(item.MenuId == 0, item.Group) << item.Text;
        out.push_back({item.Group ? -1 : item.MenuId, u8(item.Text), depth});
        if (item.Group)
            Flatten(item.Items, depth + 1, out);
        else
            EXPECT_TRUE(item.Items.empty()) << item.Text;
    }
}

// Starts the walk at depth 0 with an empty vector. A failed shape check in Flatten is reported but
// does not stop the walk, so the rows are still complete.
std::vector<MenuLine> MenuTree(const std::vector<RuleSetMenuItem>& items)
{
    std::vector<MenuLine> out;
    Flatten(items, 0, out);
    return out;
}

// The item of that id anywhere in the items, or null.
const RuleSetMenuItem* FindItem(const std::vector<RuleSetMenuItem>& items, int id)
{
    for (const RuleSetMenuItem& item : items) {
        // Groups are passed over by their flag and not by their id, so a search for 0 cannot
        // return a group.
        if (!item.Group && item.MenuId == id)
            return &item;
        // The search goes into an item's children before its next sibling, so the first match in
        // menu order wins. The pointer refers into the caller's vector and is good only while that
        // vector is unchanged.
        if (const RuleSetMenuItem* inner = FindItem(item.Items, id))
            return inner;
    }
    return nullptr;
}

// The keys come out in the container's own order, so comparisons with the result check the sorting
// as well as the content.
std::vector<std::string> Keys(const RuleSetList::Entries& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(u8(e.first));
    return out;
}

// The path goes through wxFileName to bring it into the form that wxFileName gives full paths, as
// the expected page files are compared as plain strings.
std::string Fixture(const char* relative)
{
    return u8(wxFileName(FixtureDirectory() + "/" + relative).GetFullPath());
}

// GoogleTest builds a new fixture object for each test, so no test sees lists, menus or pages
// loaded by another one.
class RuleSetLoaderTest : public ::testing::Test
{
  protected:
    // Declared before host and therefore destroyed after it: the folder object is still there
    // while the host is being torn down.
    TempDir user;
    TestHost host;

    void SetUp() override { host.userDirectory = user.path(); }
};

// A single load as the referee feeds all the checks below, from the lists down to the log lines.
// FixtureForAPlayer loads the same ruleset and looks at what changes with the role.
TEST_F(RuleSetLoaderTest, FixtureForTheReferee)
{
    // Has to exist before the load, because the log lines compared at the end of the test are
    // written while loading.
    LogCapture log;
    ASSERT_TRUE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "fixture"));
    EXPECT_EQ(u8(host.currentName), "fixture");

    // Lists registered under their node names; a second list of one node
    // adds to the first and keeps its name and default variable.
    const RuleSet& rs = host.ruleSet;
    std::vector<std::string> nodes;
    for (const auto& l : rs.GetLists())
        nodes.push_back(u8(l.first));
    // Four nodes, although five lists get menu items below: Weapons and Arms share the node weapon
    // and end up in one list.
    EXPECT_EQ(nodes, (std::vector<std::string>{"entry", "monster", "spell", "weapon"}));

    const RuleSetList* weapons = rs.FindList("weapon");
    ASSERT_NE(weapons, nullptr);
    EXPECT_EQ(u8(weapons->Name), "Weapons");
    EXPECT_EQ(u8(weapons->DefaultVariable), "weapon_choice");
    // Each key is a seven-character segment followed by the rest: "martial" fills the seven,
    // "simple" is padded with one blank, giving "simple Club". The last e of the accented name is
    // written \x65 because a plain e after \xa9 would be read as another hex digit of that escape.
    EXPECT_EQ(Keys(weapons->EntriesByKey),
              (std::vector<std::string>{"martialAxe", "martialBow", "martial\xc3\x89p\xc3\xa9\x65",
                                        "simple Club", "simple Dagger", "simple Second Dagger"}));
    EXPECT_TRUE(weapons->ChoosingEnabled);
    ASSERT_EQ(weapons->Headers.size(), 2u);  // the comment makes no column
    EXPECT_EQ(u8(weapons->Headers[0].Title), "Name");
    EXPECT_EQ(weapons->Headers[0].Width, 120);
    EXPECT_EQ(u8(weapons->Headers[1].Node), "damage_roll");
    ASSERT_EQ(weapons->KeySegments.size(), 2u);
    EXPECT_EQ(weapons->KeySegments[0].Length, 7);
    EXPECT_EQ(u8(weapons->KeySegments[1].Type), "string");
    // A length of -1 sets no limit: the segment takes the whole value, as "Second Dagger" in the
    // keys above shows.
    EXPECT_EQ(weapons->KeySegments[1].Length, -1);

    // Filters: the first of a node wins; values sorted once loaded.
    ASSERT_EQ(weapons->Filters.size(), 2u);
    const RuleSetFilter& category = weapons->Filters.at("category");
    EXPECT_EQ(u8(category.Label), "Category: ");
    EXPECT_EQ(Texts(category.Values), (std::vector<std::string>{"martial", "simple"}));
    // A filter's index has keys of its own. The entry filed as "simple Dagger" in the list is
    // "Dagger" here, and its key under "thrown" below is cut to four characters, "Dagg".
    EXPECT_EQ(Keys(category.Index.at("simple")),
              (std::vector<std::string>{"Club", "Dagger", "Second Dagger"}));
    const RuleSetFilter& properties = weapons->Filters.at("properties");
    EXPECT_EQ(u8(properties.Label), "Filter By: ");
    EXPECT_EQ(Texts(properties.Values), (std::vector<std::string>{"light", "thrown"}));
    EXPECT_EQ(Keys(properties.Index.at("thrown")), (std::vector<std::string>{"Dagg"}));

    // Entries, from the list element and from the inventory file.
    const RuleSetEntry* dagger = rs.FindEntry(TTID("WeapDagger"));
    ASSERT_NE(dagger, nullptr);
    EXPECT_EQ(u8(dagger->GetName()), "Dagger");  // the first of an id
    EXPECT_EQ(u8(dagger->NodeName), "weapon");
    const RuleSetEntry* bow = rs.FindEntry(TTID("WeapBow"));
    ASSERT_NE(bow, nullptr);
    // Descriptions keep their text as it stands, with the line feed at the end here, and with
    // inline markup and runs of blanks in the club's description below.
    EXPECT_EQ(u8(bow->Attributes.GetString("description")), "Shoots arrows.\n");
    EXPECT_EQ(bow->AreaShape, 4);
    EXPECT_EQ(u8(bow->ToAttack().Range), "80");
    EXPECT_EQ(u8(rs.FindEntry(TTID("WeapLatin"))->Attributes.GetString("description")),
              "Fine blade \xc3\xa9p\xc3\xa9\x65.");
    EXPECT_EQ(u8(rs.FindEntry(TTID("WeapClub"))->Attributes.GetString("description")),
              "A <b>heavy</b>   stick.");
    EXPECT_EQ(rs.FindEntry(TTID("ArmourNotAWeapon")), nullptr);

    // Table row and entry page.
    ASSERT_EQ(weapons->DataStore.Count(), 5u);
    // The row starts with the two columns that have headers, name and damage roll. Three more
    // cells follow them, and the fourth cell of the row holds the entry's id.
    const ListRow row = weapons->MakeListItem(*dagger);
    EXPECT_EQ(Texts(std::vector<wxString>(row.begin(), row.end())),
              (std::vector<std::string>{"Dagger", "1d4", "1", "WeapDagger", ""}));
    ASSERT_EQ(weapons->PageItems.size(), 3u);
    // The empty node element marks the place for the entry's value. With a LookupList set, the
    // value is translated through that list first, so the page below shows "Evocation", the text
    // that schools gives for "evo".
    EXPECT_EQ(u8(weapons->PageItems[1].Template), "<p>School: <node></node></p>");
    EXPECT_EQ(u8(weapons->PageItems[1].LookupList), "schools");
    // The three page items are joined in order inside one html and body pair, with nothing between
    // them.
    EXPECT_EQ(
        u8(MakeEntryHtmlPage(weapons->PageItems, *rs.FindEntry(TTID("WeapClub")), host.pickLists)),
        "<html><body><h1>Club</h1><p>School: Evocation</p><hr></hr></body></html>");

    const RuleSetList* spells = rs.FindList("spell");
    ASSERT_NE(spells, nullptr);
    EXPECT_EQ(Keys(spells->EntriesByKey),
              (std::vector<std::string>{"Fireball", "Light", "Shield"}));
    EXPECT_EQ(Texts(spells->Filters.at("school").Values),
              (std::vector<std::string>{"abjuration", "evocation"}));
    EXPECT_EQ(Texts(spells->Filters.at("classes").Values),
              (std::vector<std::string>{"sorcerer", "wizard"}));
    EXPECT_EQ(Keys(spells->Filters.at("classes").Index.at("wizard")),
              (std::vector<std::string>{"Fireball", "Shield"}));
    EXPECT_NE(rs.FindEntry(TTID("MonGoblin")), nullptr);
    const RuleSetList* things = rs.FindList("entry");
    ASSERT_NE(things, nullptr);
    EXPECT_EQ(Keys(things->EntriesByKey), (std::vector<std::string>{"Rope"}));
    // This entry is found by its id although the list above has no key but "Rope": being
    // registered by id does not depend on having a place in the list.
    EXPECT_NE(rs.FindEntry(TTID("ThingNoName")), nullptr);

    // Pick and lookup lists: the first of a name wins.
    EXPECT_EQ(Texts(host.pickLists.GetPickList("sizes")),
              (std::vector<std::string>{"Small", "", " Large "}));
    // The lookup list schools is not counted here, since pick lists and lookup lists are kept
    // apart.
    EXPECT_EQ(host.pickLists.GetPickLists().size(), 1u);
    EXPECT_EQ(u8(host.pickLists.GetLookupValue("schools", "evo")), "Evocation");
    EXPECT_EQ(u8(host.pickLists.GetLookupValue("schools", "abj")), "Abjuration");

    // The game resources items: lists and leaf pages share one counter;
    // handed over once, after the last element.
    EXPECT_EQ(host.gameMenusAdded, 1);
    const std::vector<MenuLine> menu = MenuTree(host.gameMenu);
    // The group Rules uses up no number: Things has 6054 and Combat, the first page inside the
    // group, has 6055.
    const std::vector<MenuLine> expected = {
        {6050, "Weapons", 0}, {6051, "Spells", 0},       {6052, "Monsters", 0}, {6053, "Arms", 0},
        {6054, "Things", 0},  {-1, "Rules", 0},          {6055, "Combat", 1},   {6056, "Magic", 1},
        {6057, "Credits", 0}, {6058, "Unnamed Page", 0},
    };
    // Stops the test when the sizes differ, because the loop indexes both vectors.
    ASSERT_EQ(menu.size(), expected.size());
    for (size_t i = 0; i < menu.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(menu[i].id, expected[i].id);
        EXPECT_EQ(menu[i].label, expected[i].label);
        EXPECT_EQ(menu[i].depth, expected[i].depth);
    }
    std::vector<std::pair<int, std::string>> listIds;
    for (const auto& m : rs.GetListMenuIds())
        listIds.emplace_back(m.first, u8(m.second));
    // Two ids lead to weapon, so an id gives one node but a node does not give one id. The ids of
    // pages, from 6055 on, are not in this map.
    EXPECT_EQ(listIds, (std::vector<std::pair<int, std::string>>{{6050, "weapon"},
                                                                 {6051, "spell"},
                                                                 {6052, "monster"},
                                                                 {6053, "weapon"},
                                                                 {6054, "entry"}}));

    // The page map.
    ASSERT_EQ(host.pages.size(), 4u);
    const RuleSetPage& combat = host.pages.at(6055);
    EXPECT_EQ(u8(combat.Name), "Combat");
    EXPECT_EQ(combat.MenuId, 6055);
    EXPECT_EQ(Texts(combat.Files), (std::vector<std::string>{Fixture("pages/combat.html"),
                                                             Fixture("pages/actions.html")}));
    EXPECT_EQ(Texts(host.pages.at(6056).Files),
              (std::vector<std::string>{Fixture("pages/missing.html")}));
    EXPECT_EQ(u8(host.pages.at(6058).Name), "Unnamed Page");
    // A page without files still gets its menu item and its place in the page map.
    EXPECT_TRUE(host.pages.at(6058).Files.empty());

    // The inventory and condition lines, in order (error and status levels);
    // the number of conditions is the host's answer (icon lines come from
    // the frame's icon store).
    EXPECT_EQ(log.Texts(wxLOG_Status), (std::vector<std::string>{
                                           "Loaded 7 condition(s) for fixture",
                                           "Loading Weapons inventory for fixture",
                                           "...Loaded 3 item(s)",
                                           "Could not loading inventory type 'weapon' for fixture.",
                                           "Loading Spells inventory for fixture",
                                           "...Loaded 3 item(s)",
                                       }));
    // rfind with position 0 matches at the start of the text alone, so "Could not loading" does
    // not count as a "Loading" line. Status lines and the error line carry different codes, and
    // records with other beginnings are not checked here.
    for (const auto& r : log.records) {
        if (r.text.rfind("Loading", 0) == 0 || r.text.rfind("...Loaded", 0) == 0 ||
            r.text.rfind("Loaded", 0) == 0) {
            EXPECT_EQ(r.level, wxLOG_Status) << r.text;
            EXPECT_EQ(r.code, 0xFE08101Eu) << r.text;
        } else if (r.text.rfind("Could not", 0) == 0) {
            EXPECT_EQ(r.level, wxLOG_Error);
            EXPECT_EQ(r.code, 0xFE0C101Fu);
        }
    }
}

// The monster list is left out for a player, with its entries, and this shifts the ids of all
// items after it.
TEST_F(RuleSetLoaderTest, FixtureForAPlayer)
{
    // Must be set before the load, since the role decides during loading which lists are taken.
    host.referee = false;
    ASSERT_TRUE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "fixture"));
    EXPECT_EQ(host.ruleSet.FindList("monster"), nullptr);
    EXPECT_EQ(host.ruleSet.FindEntry(TTID("MonGoblin")), nullptr);
    EXPECT_NE(host.ruleSet.FindList("weapon"), nullptr);
    // The skipped list takes no number.
    const std::vector<MenuLine> menu = MenuTree(host.gameMenu);
    const std::vector<std::pair<int, std::string>> expected = {
        {6050, "Weapons"}, {6051, "Spells"},  {6052, "Arms"},
        {6053, "Things"},  {-1, "Rules"},     {6054, "Combat"},
        {6055, "Magic"},   {6056, "Credits"}, {6057, "Unnamed Page"},
    };
    ASSERT_EQ(menu.size(), expected.size());
    for (size_t i = 0; i < menu.size(); ++i) {
        EXPECT_EQ(menu[i].id, expected[i].first);
        EXPECT_EQ(menu[i].label, expected[i].second);
    }
    // Arms has 6053 for the referee and 6052 here, as Monsters no longer takes a number. An id
    // therefore has a meaning only together with the load that gave it.
    EXPECT_EQ(u8(*host.ruleSet.FindListMenuId(6052)), "weapon");
    EXPECT_EQ(u8(host.pages.at(6054).Name), "Combat");
    // Conditions are for everyone.
    ASSERT_EQ(host.conditionSets.size(), 1u);
    // This counts the items handed to the host. The 7 in the referee test's log line is the host's
    // own answer and need not be equal to it.
    EXPECT_EQ(host.conditionSets[0].Items.size(), 8u);
}

// A choice holds either a list or a page. The other side stays null, and both are null for an id
// that nothing was given.
TEST_F(RuleSetLoaderTest, MenuDispatchFindsTheListOrThePage)
{
    ASSERT_TRUE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "fixture"));
    RuleSetMenuChoice arms = FindRuleSetMenuChoice(host.ruleSet, host.pages, 6053);
    ASSERT_NE(arms.ListNode, nullptr);
    EXPECT_EQ(u8(*arms.ListNode), "weapon");
    // Compares addresses: the choice points at the registered list itself and not at a copy.
    EXPECT_EQ(arms.List, host.ruleSet.FindList("weapon"));
    EXPECT_EQ(arms.Page, nullptr);

    RuleSetMenuChoice combat = FindRuleSetMenuChoice(host.ruleSet, host.pages, 6055);
    EXPECT_EQ(combat.ListNode, nullptr);
    ASSERT_NE(combat.Page, nullptr);
    EXPECT_EQ(u8(combat.Page->Name), "Combat");

    // One below the first id, one above the last one given (6058), the highest id a menu can use,
    // one far beyond it, and 0, which is the MenuId of groups.
    for (int id : {6049, 6059, 6300, 6464, 0}) {
        SCOPED_TRACE(id);
        const RuleSetMenuChoice none = FindRuleSetMenuChoice(host.ruleSet, host.pages, id);
        EXPECT_EQ(none.ListNode, nullptr);
        EXPECT_EQ(none.Page, nullptr);
    }
    // After the game shut down, the menu id still names the list's node.
    host.ruleSet.Clear();
    arms = FindRuleSetMenuChoice(host.ruleSet, host.pages, 6053);
    // A caller must be ready for a choice whose ListNode is set while its List is null, so testing
    // ListNode alone does not allow the use of List.
    ASSERT_NE(arms.ListNode, nullptr);
    EXPECT_EQ(arms.List, nullptr);
}

// A ruleset that cannot be read leaves everything as it was.
void ExpectNothingLoaded(const TestHost& host)
{
    EXPECT_TRUE(host.ruleSet.GetLists().empty());
    EXPECT_EQ(host.ruleSet.GetEntryCount(), 0u);
    EXPECT_TRUE(host.ruleSet.GetListMenuIds().empty());
    EXPECT_TRUE(host.gameMenu.empty());
    EXPECT_EQ(host.gameMenusAdded, 0);
    EXPECT_TRUE(host.pages.empty());
    EXPECT_TRUE(host.pickLists.GetPickLists().empty());
    EXPECT_TRUE(host.conditionSets.empty());
    // A failed load must not rename the current ruleset: "before" is the name the host has until a
    // load succeeds.
    EXPECT_EQ(u8(host.currentName), "before");
}

// One host goes through all four blocks, so each failed load has to leave it untouched for the
// next check. The load that succeeds comes last because it changes the current name.
TEST_F(RuleSetLoaderTest, MissingOrMalformedRuleset)
{
    TempDir rules;
    {
        // The inner block closes the file before the load, so its text is on disk by then.
        wxFFile bad(rules.path() + "/ruleset.xml", "w");
        // The weapon element is never closed, so the end tag of list does not match and the XML
        // reader rejects the document.
        bad.Write("<ruleset><list node='weapon'><weapon name='x'></list>");
    }
    host.rulesDirectory = rules.path();
    {
        // Each block has a capture of its own, so the records it counts come from one load.
        LogCapture log;
        EXPECT_FALSE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "broken"));
        ExpectNothingLoaded(host);
        ASSERT_FALSE(log.Texts(wxLOG_Error).empty());  // the XML reader's parse error
    }
    {
        LogCapture log;
        EXPECT_FALSE(RuleSetLoader(host).LoadRuleSet("missing.xml", "broken"));
        ExpectNothingLoaded(host);
        EXPECT_FALSE(log.Texts(wxLOG_Error).empty());
    }
    {
        LogCapture log;
        host.rulesDirectory = rules.path() + "/nothere";
        EXPECT_FALSE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "nothere"));
        ExpectNothingLoaded(host);
        // Exactly one record: the missing folder is noticed before any file is opened, and no
        // error of the XML reader follows.
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].text,
                  "Ruleset folder " + u8(host.rulesDirectory) + " does not exist");
        EXPECT_EQ(log.records[0].level, wxLOG_Error);
    }
    {
        // A root without children is a ruleset without anything.
        wxFFile empty(rules.path() + "/empty.xml", "w");
        empty.Write("<ruleset/>");
        // This file shares its block with the load, so it has to be closed by hand. Otherwise the
        // text could still be in the buffer when the loader reads the file.
        empty.Close();
        host.rulesDirectory = rules.path();
        EXPECT_TRUE(RuleSetLoader(host).LoadRuleSet("empty.xml", "empty"));
        EXPECT_EQ(u8(host.currentName), "empty");
        EXPECT_TRUE(host.ruleSet.GetLists().empty());
    }
}

// Each name goes through the bare check and through RuleSetDirectory, and the two must agree: a
// plain name gives a path and no log record, a refused one gives an empty path and one error.
TEST_F(RuleSetLoaderTest, RulesetNamesMustBePlainFolderNames)
{
    struct Case
    {
        std::string name;
        bool plain;
    };
    // Blanks and dots are accepted beside other characters but not alone, and 64 characters are
    // the longest name: 64 pass, 65 do not. Characters that look like separators or cannot be seen
    // are refused along with the ordinary separators and control characters.
    const Case cases[] = {
        {"fixture", true},
        {"5e-srd", true},
        {"My Rules", true},
        {"a..b", true},
        {" leading blank", true},
        {"Drachenh\u00f6hle", true},
        {"\u041f\u043e\u0434\u0437\u0435\u043c\u0435\u043b\u044c\u0435", true},
        {"\u9f8d\u306e\u5de3", true},
        {"Cafe\u0301", true},  // a combining accent is a letter's part
        {std::string(64, 'x'), true},
        {"", false},
        {".", false},
        {"..", false},
        {"...", false},
        {" ", false},
        {"   ", false},
        {" . ", false},
        {". .", false},
        {"\u00a0", false},        // no-break space alone
        {"\u3000\u3000", false},  // ideographic spaces alone
        {"\u2025", false},        // two-dot leader, drawn as ".."
        {"../fixture", false},
        {"a/b", false},
        {"a\\b", false},
        {"/etc", false},
        {"C:rules", false},
        {"rules\n", false},
        {"x\x7f", false},
        {"next\u0085line", false},
        {"line\u2028break", false},
        {"para\u2029break", false},
        {"evil\u202egnp.exe", false},  // right-to-left override
        {"\u200eleft-to-right", false},
        {"zero\u200bwidth", false},
        {"\ufeffbom", false},
        {"soft\u00adhyphen", false},
        {"tag\U000E0041", false},
        {"..\u2215etc", false},   // division slash
        {"..\u2044etc", false},   // fraction slash
        {"..\u29f8etc", false},   // big solidus
        {"..\uff0fetc", false},   // fullwidth solidus
        {"..\uff3cetc", false},   // fullwidth reverse solidus
        {"..\u29f5etc", false},   // reverse solidus operator
        {"C\uff1arules", false},  // fullwidth colon
        {std::string(65, 'x'), false},
        {std::string(5000, 'y'), false},
    };
    for (const Case& c : cases) {
        // Cuts the very long name down in failure messages. The limit of 70 still shows the name
        // of 65 characters in full.
        SCOPED_TRACE(c.name.size() > 70 ? c.name.substr(0, 70) + "..." : c.name);
        const wxString name = wxString::FromUTF8(c.name);
        // FromUTF8 gives an empty string for invalid input, and an empty name is refused. Without
        // this check a mistyped case could pass for the wrong reason.
        ASSERT_EQ(u8(name), c.name) << "valid UTF-8";
        EXPECT_EQ(IsPlainRuleSetName(name), c.plain);
        LogCapture log;
        const wxString dir = RuleSetDirectory("/opt/tt", name);
        if (c.plain) {
            // The name goes into the path unchanged: a leading blank stays, and a combining accent
            // is not merged with its letter.
            EXPECT_EQ(u8(dir), "/opt/tt/Rules/" + c.name);
            EXPECT_TRUE(log.records.empty());
        } else {
            EXPECT_TRUE(dir.empty());
            ASSERT_EQ(log.records.size(), 1u);
            EXPECT_EQ(log.records[0].level, wxLOG_Error);
            EXPECT_EQ(log.records[0].code, 0xFE0C1020u);
        }
    }
    LogCapture log;
    // The loader applies the same rule by itself, so a caller that skips the check still loads
    // nothing.
    EXPECT_FALSE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "../fixture"));
    ExpectNothingLoaded(host);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].text,
              "Refused ruleset name \"../fixture\": a ruleset is named by one plain folder name");
}

TEST_F(RuleSetLoaderTest, RefusedNamesAreLoggedLegiblyAndShort)
{
    LogCapture log;
    // A line feed would split the log line and let the rest look like a record of its own, so such
    // characters are written as their code points. The zs make the name too long to be shown
    // whole.
    EXPECT_FALSE(RuleSetLoader(host).LoadRuleSet(
        "ruleset.xml", wxString::FromUTF8("a\nFE-I-1015 forged\u202e") + wxString(200, 'z')));
    ASSERT_EQ(log.records.size(), 1u);
    // The cut counts characters of the original name, not of the text shown. The part before the
    // zs has 19: the a, the line feed, 16 for "FE-I-1015 forged" and the override. That leaves 64
    // - 19 = 45 zs before the dots.
    EXPECT_EQ(log.records[0].text, "Refused ruleset name \"a<U+000A>FE-I-1015 forged<U+202E>" +
                                       std::string(64 - 19, 'z') +
                                       "...\": a ruleset is named by one plain folder name");
    // Letters outside ASCII are shown as they are; being non-ASCII is no reason to write a code
    // point.
    EXPECT_EQ(u8(ShownRuleSetName(wxString::FromUTF8("Drachenh\u00f6hle"))), "Drachenh\u00f6hle");
}

// Writes a ruleset of count lists and then one leaf page.
void WriteManyLists(const wxString& dir, int count)
{
    wxString xml = "<ruleset>";
    // Each list has its own node, so no two are merged and the number of lists equals count.
    for (int i = 0; i < count; ++i)
        xml += wxString::Format("<list node='n%d' name='List %d'><n%d id='E%d' name='e'/></list>",
                                i, i, i, i);
    // The page stands last and gets a number only if the lists before it have left one.
    xml += "<page name='Late page'><file>late.html</file></page></ruleset>";
    wxFFile f(dir + "/ruleset.xml", "w");
    f.Write(xml);
}

// Running out of ids costs an item its place in the menu and gives a warning, but the load still
// succeeds.
TEST_F(RuleSetLoaderTest, MenuIdsStopAt6300)
{
    TempDir rules;
    // The ids 6050 to 6300 are 251 numbers. Of 260 lists the last nine get none, nor does the
    // page, which makes the ten warnings below.
    WriteManyLists(rules.path(), 260);
    host.rulesDirectory = rules.path();
    LogCapture log;
    ASSERT_TRUE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "many"));
    // Every list is loaded; 251 get menu items, 6050 to 6300.
    EXPECT_EQ(host.ruleSet.GetLists().size(), 260u);
    // The last list has no menu item, yet its entry is loaded and found.
    EXPECT_NE(host.ruleSet.FindEntry(TTID("E259")), nullptr);
    EXPECT_EQ(host.gameMenu.size(), 251u);
    EXPECT_EQ(host.ruleSet.GetListMenuIds().size(), 251u);
    EXPECT_EQ(host.ruleSet.GetListMenuIds().rbegin()->first, 6300);
    // The list with index i has the id 6050 + i, so 6300 belongs to index 250.
    EXPECT_EQ(u8(*host.ruleSet.FindListMenuId(6300)), "n250");
    EXPECT_EQ(FindItem(host.gameMenu, 6300)->Text, "List 250");
    EXPECT_EQ(FindItem(host.gameMenu, 6301), nullptr);
    // A page without an id is left out of the page map, which is keyed by id, so nothing can open
    // it from there.
    EXPECT_TRUE(host.pages.empty());

    const std::vector<std::string> warnings = log.Texts(wxLOG_Warning);
    ASSERT_EQ(warnings.size(), 10u);
    EXPECT_EQ(warnings.front(),
              "No menu id left for list \"List 251\" of many: it has no menu item");
    // The first warning is for list 251, so the one at index 8 is for list 259, the last list. The
    // page's warning comes after it.
    EXPECT_EQ(warnings[8], "No menu id left for list \"List 259\" of many: it has no menu item");
    EXPECT_EQ(warnings.back(),
              "No menu id left for page \"Late page\" of many: it has no menu item");

    // 250 lists leave 6300 for the page.
    TempDir fewer;
    // 250 lists take 6050 to 6299.
    WriteManyLists(fewer.path(), 250);
    TestHost other;
    other.userDirectory = user.path();
    other.rulesDirectory = fewer.path();
    LogCapture quiet;
    ASSERT_TRUE(RuleSetLoader(other).LoadRuleSet("ruleset.xml", "fewer"));
    ASSERT_EQ(other.pages.size(), 1u);
    EXPECT_EQ(other.pages.begin()->first, 6300);
    EXPECT_TRUE(quiet.Texts(wxLOG_Warning).empty());
}

// Two lists with unusual content: one whose node is chart, also the name of an element that
// describes a list, and one whose key comes between two of its entries.
TEST_F(RuleSetLoaderTest, ListElements)
{
    TempDir rules;
    {
        wxFFile f(rules.path() + "/ruleset.xml", "w");
        f.Write(
            "<ruleset>"
            "<list node='chart' name='Odd'><chart><filter node='x'/></chart>"
            "<file>odd.xml</file><search_nodes/></list>"
            "<list node='weapon'><weapon name='Late'/><key><segment node='name' length='2'/>"
            "</key><weapon name='Keyed'/><file>empty.xml</file></list>"
            "</ruleset>");
        wxFFile odd(rules.path() + "/odd.xml", "w");
        // The second element is not named after the list's node chart, so it makes no entry and is
        // not counted in the log line.
        odd.Write("<r><chart name='A' x='1'/><weapon name='B'/></r>");
        wxFFile empty(rules.path() + "/empty.xml", "w");
        empty.Write("<r><armour name='A'/></r>");
    }
    host.rulesDirectory = rules.path();
    LogCapture log;
    ASSERT_TRUE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "odd"));
    // A list whose node is one of the list's own elements takes its
    // entries from its inventory files only.
    const RuleSetList* odd = host.ruleSet.FindList("chart");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(Keys(odd->EntriesByKey), (std::vector<std::string>{"A"}));
    // The filter stands in the list's chart element, which was read as a description and not as an
    // entry. The value comes from the attribute x of the entry in the file.
    EXPECT_EQ(Texts(odd->Filters.at("x").Values), (std::vector<std::string>{"1"}));
    // Default name; entries filed before the key by name, after it by key.
    const RuleSetList* weapons = host.ruleSet.FindList("weapon");
    ASSERT_NE(weapons, nullptr);
    EXPECT_EQ(u8(weapons->Name), "Unnamed List");
    // "Late" was read before the key was known and keeps its full name. "Keyed" came after it and
    // is cut to the segment's two characters, "Ke". A later key does not file earlier entries
    // again.
    EXPECT_EQ(Keys(weapons->EntriesByKey), (std::vector<std::string>{"Ke", "Late"}));
    // An inventory without a matching element is no error: it is reported with 0 items.
    EXPECT_EQ(log.Texts(wxLOG_Status),
              (std::vector<std::string>{"Loading Odd inventory for odd", "...Loaded 1 item(s)",
                                        "Loading Unnamed List inventory for odd",
                                        "...Loaded 0 item(s)"}));

    std::vector<RuleSetKeySegment> segments;
    // The document owns its nodes, so doc must stay alive while the root is in use.
    auto doc = ParseXml("<keys><segment node='a'/></keys>");
    EXPECT_FALSE(RuleSetLoader::LoadRuleSetKey(doc->GetRoot(), segments));
    EXPECT_TRUE(segments.empty());
}

// An empty name is not the same as a missing one. A missing name is replaced in the list itself,
// as ListElements shows, while an empty one is stored as it is and replaced in the menu text
// alone.
TEST_F(RuleSetLoaderTest, EmptyNamesGetDefaultMenuTexts)
{
    TempDir rules;
    {
        wxFFile f(rules.path() + "/ruleset.xml", "w");
        // The outer page contains a page, which makes it a group without an id. The list takes
        // 6050 and the inner page 6051.
        f.Write("<ruleset><list node='a' name=''/><page name=''><page name=''/></page></ruleset>");
    }
    host.rulesDirectory = rules.path();
    ASSERT_TRUE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "empty-names"));
    EXPECT_EQ(u8(host.ruleSet.FindList("a")->Name), "");
    EXPECT_EQ(u8(host.pages.at(6051).Name), "");
    const std::vector<MenuLine> menu = MenuTree(host.gameMenu);
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].label, "Unnamed List");
    EXPECT_EQ(menu[1].label, "Unnamed Page");
    EXPECT_EQ(menu[2].label, "Unnamed Page");
    EXPECT_EQ(menu[2].id, 6051);
}

// The path is the base folder, then the dir attribute if there is one, then the element's text.
TEST_F(RuleSetLoaderTest, RuleSetPath)
{
    auto doc = ParseXml(
        "<r><file>a.xml</file><file dir='sub'>b.xml</file><file dir='x/y'> c.xml</file></r>");
    const wxXmlNode* a = doc->GetRoot()->GetChildren();
    EXPECT_EQ(u8(RuleSetPath("/base", a)), "/base/a.xml");
    EXPECT_EQ(u8(RuleSetPath("/base", a->GetNext())), "/base/sub/b.xml");
    // The blank before the file name is kept: the text of the element is not trimmed.
    EXPECT_EQ(u8(RuleSetPath("/base", a->GetNext()->GetNext())), "/base/x/y/ c.xml");
    // A null node is allowed and gives an empty path, not the base folder.
    EXPECT_EQ(u8(RuleSetPath("/base", nullptr)), "");
}

}  // namespace
