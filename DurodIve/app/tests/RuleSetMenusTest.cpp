// The game resources menu of a loaded ruleset, for the referee and for a
// player, with its ids, submenus and default texts; the log lines of a load
// with the icon store's own in their place; a ruleset that cannot be read
// leaving the menus alone; and the ruleset shipped with the program loading
// without complaint.
#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/menu.h>

#include "DurodIve/rules/RuleSetLoader.h"
#include "DurodIve/rules/tests/support/RuleSetTestSupport.h"
#include "GuiTestSupport.h"
#include "RuleSetMenusTestHost.h"

using rstest::LogCapture;
using rstest::TempDir;
using TestHost = rstest::MenusTestHost;

namespace {

struct MenuLine
{
    int id;  // -1 for a submenu
    std::string label;
    int depth;
};

void Flatten(const wxMenu* menu, int depth, std::vector<MenuLine>& out)
{
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        out.push_back({item->IsSubMenu() ? -1 : item->GetId(), u8(item->GetItemLabel()), depth});
        if (item->IsSubMenu())
            Flatten(item->GetSubMenu(), depth + 1, out);
    }
}

std::vector<MenuLine> MenuTree(const wxMenu* menu)
{
    std::vector<MenuLine> out;
    Flatten(menu, 0, out);
    return out;
}

class RuleSetMenusTest : public ::testing::Test
{
  protected:
    // The fixture holds unreadable icons and inventories on purpose.
    guitest::ScopedExpectLogErrors errors;
    TempDir user;
    TestHost host;

    void SetUp() override { host.userDirectory = user.path(); }
};

TEST_F(RuleSetMenusTest, FixtureForTheReferee)
{
    LogCapture log;
    ASSERT_TRUE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "fixture"));

    // The game resources menu: lists and leaf pages share one counter.
    const std::vector<MenuLine> menu = MenuTree(host.gameMenu.get());
    const std::vector<MenuLine> expected = {
        {6050, "Weapons", 0}, {6051, "Spells", 0},       {6052, "Monsters", 0}, {6053, "Arms", 0},
        {6054, "Things", 0},  {-1, "Rules", 0},          {6055, "Combat", 1},   {6056, "Magic", 1},
        {6057, "Credits", 0}, {6058, "Unnamed Page", 0},
    };
    ASSERT_EQ(menu.size(), expected.size());
    for (size_t i = 0; i < menu.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(menu[i].id, expected[i].id);
        EXPECT_EQ(menu[i].label, expected[i].label);
        EXPECT_EQ(menu[i].depth, expected[i].depth);
    }
    EXPECT_EQ(host.icons.GetCount(), 7u);

    // The inventory and condition lines, in order (error and status levels):
    // the icon store's lines come while the conditions element is read.
    EXPECT_EQ(log.Texts(wxLOG_Status), (std::vector<std::string>{
                                           "Cannot load condition icon: CondBroken/Broken",
                                           "Cannot load condition icon: CondNoFile/No file",
                                           "Loaded 7 condition(s) for fixture",
                                           "Loading Weapons inventory for fixture",
                                           "...Loaded 3 item(s)",
                                           "Could not loading inventory type 'weapon' for fixture.",
                                           "Loading Spells inventory for fixture",
                                           "...Loaded 3 item(s)",
                                       }));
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

TEST_F(RuleSetMenusTest, FixtureForAPlayer)
{
    host.referee = false;
    ASSERT_TRUE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "fixture"));
    // The skipped list takes no number.
    const std::vector<MenuLine> menu = MenuTree(host.gameMenu.get());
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
    EXPECT_EQ(host.icons.GetCount(), 7u);  // conditions are for everyone
}

TEST_F(RuleSetMenusTest, MissingRulesetLeavesTheMenusAlone)
{
    EXPECT_FALSE(RuleSetLoader(host).LoadRuleSet("missing.xml", "fixture"));
    EXPECT_FALSE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "../fixture"));
    EXPECT_EQ(host.gameMenu->GetMenuItemCount(), 0u);
    EXPECT_EQ(host.icons.GetCount(), 0u);
    EXPECT_EQ(host.conditionsMenusSet, 0);
}

// Writes a ruleset of count lists and then one leaf page.
void WriteManyLists(const wxString& dir, int count)
{
    wxString xml = "<ruleset>";
    for (int i = 0; i < count; ++i)
        xml += wxString::Format("<list node='n%d' name='List %d'><n%d id='E%d' name='e'/></list>",
                                i, i, i, i);
    xml += "<page name='Late page'><file>late.html</file></page></ruleset>";
    wxFFile f(dir + "/ruleset.xml", "w");
    f.Write(xml);
}

TEST_F(RuleSetMenusTest, MenuIdsStopAt6300)
{
    TempDir rules;
    WriteManyLists(rules.path(), 260);
    host.rulesDirectory = rules.path();
    LogCapture log;
    ASSERT_TRUE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "many"));
    // 251 lists get menu items, 6050 to 6300.
    EXPECT_EQ(host.gameMenu->GetMenuItemCount(), 251u);
    ASSERT_NE(host.gameMenu->FindItem(6300), nullptr);
    EXPECT_EQ(u8(host.gameMenu->FindItem(6300)->GetItemLabel()), "List 250");
    EXPECT_EQ(host.gameMenu->FindItem(6301), nullptr);
    EXPECT_EQ(log.Texts(wxLOG_Warning).size(), 10u);
}

TEST_F(RuleSetMenusTest, EmptyNamesGetDefaultMenuTexts)
{
    TempDir rules;
    {
        wxFFile f(rules.path() + "/ruleset.xml", "w");
        f.Write("<ruleset><list node='a' name=''/><page name=''><page name=''/></page></ruleset>");
    }
    host.rulesDirectory = rules.path();
    ASSERT_TRUE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "empty-names"));
    const std::vector<MenuLine> menu = MenuTree(host.gameMenu.get());
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[0].label, "Unnamed List");
    EXPECT_EQ(menu[1].label, "Unnamed Page");
    EXPECT_EQ(menu[1].id, -1);
    EXPECT_EQ(menu[2].label, "Unnamed Page");
    EXPECT_EQ(menu[2].id, 6051);
}

// The ruleset the build puts beside the program loads whole, without one error or warning.
TEST(ShippedRuleSetTest, LoadsWithoutComplaint)
{
    TempDir user;
    TestHost host;
    host.userDirectory = user.path();
    host.rulesDirectory = TT_TEST_RUNTIME_DIR "/Rules/Sample";
    LogCapture log;
    ASSERT_TRUE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "Sample"));
    EXPECT_EQ(log.Texts(wxLOG_Warning), std::vector<std::string>{});
    const std::vector<MenuLine> menu = MenuTree(host.gameMenu.get());
    std::vector<std::string> labels;
    for (const MenuLine& line : menu)
        labels.push_back(line.label);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Weapons", "Armour", "Equipment", "Spells", "Talents",
                                        "Rules", "Combat", "Conditions", "Carrying"}));
    EXPECT_EQ(host.icons.GetCount(), 4u);
    EXPECT_TRUE(wxFileExists(user.path() + "/sample-icons.png"));
}

}  // namespace
