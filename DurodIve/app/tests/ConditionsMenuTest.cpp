// The conditions menu of a loaded ruleset: the condition records in the
// icon store, the menu with its ids, labels, pictures and submenus, and the
// icon strip cache.
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/menu.h>

#include "DurodIve/rules/RuleSetLoader.h"
#include "DurodIve/rules/tests/support/RuleSetTestSupport.h"
#include "GuiTestSupport.h"
#include "RuleSetMenusTestHost.h"

using rstest::FixtureDirectory;
using rstest::LogCapture;
using rstest::TempDir;
using TestHost = rstest::MenusTestHost;

namespace {

struct Rgb
{
    int r, g, b;
    // Equal up to 2 in each channel: scaling may round a channel either way.
    bool operator==(const Rgb& o) const
    {
        return std::abs(r - o.r) <= 2 && std::abs(g - o.g) <= 2 && std::abs(b - o.b) <= 2;
    }
};

std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// The colour in the middle of an image.
Rgb Centre(const wxImage& image)
{
    const int x = image.GetWidth() / 2;
    const int y = image.GetHeight() / 2;
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

Rgb CentreOf(const wxMenuItem* item)
{
    return Centre(item->GetBitmap().ConvertToImage());
}

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0},
    kMagenta{255, 0, 255}, kGrey{128, 128, 128}, kCyan{0, 255, 255},
    kPlaceholderCell{160, 160, 160};

std::vector<const wxMenuItem*> Items(const wxMenu* menu)
{
    std::vector<const wxMenuItem*> out;
    for (const wxMenuItem* item : menu->GetMenuItems())
        out.push_back(item);
    return out;
}

wxString CachePath(const TestHost& host)
{
    return host.userDirectory + "/fixture-icons.png";
}

wxImage Solid(int width, int height, const Rgb& c)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), c.r, c.g, c.b);
    return image;
}

class ConditionsMenuTest : public ::testing::Test
{
  protected:
    // The fixture holds unreadable icons and inventories on purpose.
    guitest::ScopedExpectLogErrors errors;
    TempDir user;

    // Loads the fixture ruleset into a new host on the test's user folder.
    std::unique_ptr<TestHost> Load(int menuBarHeight = 20)
    {
        auto host = std::make_unique<TestHost>();
        host->userDirectory = user.path();
        host->menuBarHeight = menuBarHeight;
        EXPECT_TRUE(RuleSetLoader(*host).LoadRuleSet("ruleset.xml", "fixture"));
        return host;
    }
};

TEST_F(ConditionsMenuTest, RecordsAndMenu)
{
    LogCapture log;
    auto host = Load();
    const AppConditionIcons& icons = host->icons;
    EXPECT_EQ(icons.GetCount(), 7u);

    struct Expected
    {
        int menuId;
        const char* label;
        const char* id;
        const char* icon;  // relative to the fixture folder
        bool stackLeft;
        Rgb colour;
    };
    const Expected expected[] = {
        {6464, "Blinded", "CondBlinded", "icons/blinded.png", false, kRed},
        {6465, "Prone*", "CondProne", "icons/prone.png", true, kGreen},
        {6466, "Nested*", "CondNested", "icons/nested.png", true, kBlue},
        {6467, "Extra", "CondExtra", "conditions/extra.png", false, kYellow},
        {6468, "Broken", "CondBroken", "conditions/../icons/broken.png", false, kMagenta},
        {6469, "No file", "CondNoFile", "conditions/", false, kMagenta},
        // a second record of an id takes the icon of the first
        {6470, "Blinded again", "CondBlinded", "conditions/extra.png", false, kRed},
        {6471, "Ghost", "CondGhost", "icons/ghost.png", false, kGrey},
    };
    ASSERT_NE(host->conditionsMenu, nullptr);
    EXPECT_EQ(host->conditionsMenusSet, 1);
    const std::vector<const wxMenuItem*> items = Items(host->conditionsMenu.get());
    ASSERT_EQ(items.size(), 8u);
    for (size_t i = 0; i < items.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.label);
        const ConditionIcon* record = icons.FindByMenuId(e.menuId);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(u8(record->Name), e.label);
        EXPECT_EQ(record->Id.str(), e.id);
        EXPECT_EQ(record->StackLeft, e.stackLeft);
        EXPECT_EQ(u8(record->IconPath), u8(RuleSetFullPath(FixtureDirectory(), e.icon)));
        EXPECT_EQ(items[i]->GetId(), e.menuId);
        EXPECT_EQ(u8(items[i]->GetItemLabel()), e.label);
        EXPECT_TRUE(items[i]->GetHelp().empty());
        EXPECT_EQ(items[i]->GetKind(), wxITEM_NORMAL);
        ASSERT_TRUE(items[i]->GetBitmap().IsOk());
        EXPECT_EQ(items[i]->GetBitmap().GetWidth(), 24);
        EXPECT_EQ(items[i]->GetBitmap().GetHeight(), 24);
        EXPECT_EQ(CentreOf(items[i]), e.colour);
    }
    const ConditionIcon* prone = icons.FindById(TTID("CondProne"));
    ASSERT_NE(prone, nullptr);
    EXPECT_TRUE(prone->AlwaysFirst);
    EXPECT_EQ(u8(prone->Replaces), "CondStanding");
    EXPECT_FALSE(icons.FindByMenuId(6464)->AlwaysFirst);
    EXPECT_EQ(u8(icons.FindById(TTID("CondBlinded"))->Name), "Blinded");
    // Declarations directly under the ruleset's conditions element, and
    // elements that are no conditions, add nothing.
    EXPECT_EQ(icons.FindByName("Ignored"), nullptr);
    EXPECT_EQ(icons.FindByName("Not one"), nullptr);
    EXPECT_EQ(icons.FindById(TTID("x")), nullptr);  // from the broken conditions file

    // The strip was drawn and cached: 100 cells of 24 pixels, cell i holding
    // the icon of menu id 6464 + i, the rest black.
    wxImage strip;
    ASSERT_TRUE(strip.LoadFile(CachePath(*host), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(strip.GetWidth(), 2400);
    EXPECT_EQ(strip.GetHeight(), 24);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(Centre(strip.GetSubImage(wxRect(24 * i, 0, 24, 24))), expected[i].colour);
    EXPECT_EQ(Centre(strip.GetSubImage(wxRect(24 * 8, 0, 24, 24))), (Rgb{0, 0, 0}));

    // The conditions files that cannot be read are skipped without a word.
    for (const std::string& text : log.Texts(wxLOG_Warning))
        EXPECT_EQ(text.find("conditions.xml"), std::string::npos) << text;
}

TEST_F(ConditionsMenuTest, CachedStripIsReusedUntilStale)
{
    const wxString cache = user.path() + "/fixture-icons.png";
    Load();
    ASSERT_TRUE(wxFileName::FileExists(cache));

    // A cache of the right height is used as it is: no icon is drawn, and
    // its cells become the menu pictures even when they show other icons.
    ASSERT_TRUE(Solid(2400, 24, kCyan).SaveFile(cache, wxBITMAP_TYPE_PNG));
    const wxDateTime written = wxFileName(cache).GetModificationTime();
    {
        LogCapture log;
        auto host = Load();
        EXPECT_EQ(host->iconRequests, 0);
        for (const wxMenuItem* item : Items(host->conditionsMenu.get()))
            EXPECT_EQ(CentreOf(item), kCyan);
        for (const std::string& text : log.Texts(wxLOG_Error))  // no icon file was opened
            EXPECT_EQ(text.find("condition icon"), std::string::npos) << text;
        wxImage kept;
        ASSERT_TRUE(kept.LoadFile(cache, wxBITMAP_TYPE_PNG));
        EXPECT_EQ(Centre(kept), kCyan);
        EXPECT_EQ(wxFileName(cache).GetModificationTime(), written);
    }

    // Deleting the cache forces a redraw.
    ASSERT_TRUE(wxRemoveFile(cache));
    {
        auto host = Load();
        EXPECT_EQ(host->iconRequests, 8);
        EXPECT_EQ(CentreOf(Items(host->conditionsMenu.get())[0]), kRed);
        EXPECT_TRUE(wxFileName::FileExists(cache));
    }

    // Another menu height makes the cache stale: redrawn and saved anew.
    {
        auto host = Load(24);
        EXPECT_EQ(host->iconRequests, 8);
        const wxMenuItem* first = Items(host->conditionsMenu.get())[0];
        EXPECT_EQ(first->GetBitmap().GetHeight(), 28);
        EXPECT_EQ(CentreOf(first), kRed);
        wxImage strip;
        ASSERT_TRUE(strip.LoadFile(cache, wxBITMAP_TYPE_PNG));
        EXPECT_EQ(strip.GetHeight(), 28);
        EXPECT_EQ(strip.GetWidth(), 2800);
    }

    // An unreadable cache, or one too narrow for 100 cells, is redrawn.
    {
        wxFFile garbage(cache, "wb");
        garbage.Write("not a picture", 13);
    }
    {
        LogCapture log;
        auto host = Load(24);
        EXPECT_EQ(host->iconRequests, 8);
        EXPECT_EQ(CentreOf(Items(host->conditionsMenu.get())[1]), kGreen);
    }
    ASSERT_TRUE(Solid(24 * 5, 24, kCyan).SaveFile(cache, wxBITMAP_TYPE_PNG));
    {
        auto host = Load();
        EXPECT_EQ(host->iconRequests, 8);
        EXPECT_EQ(CentreOf(Items(host->conditionsMenu.get())[2]), kBlue);
    }
}

// A ruleset of count conditions, nested two deep, all with the red icon.
void WriteConditions(const wxString& dir, const std::vector<int>& counts)
{
    wxFileName::Mkdir(dir + "/icons", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxCopyFile(FixtureDirectory() + "/icons/blinded.png", dir + "/icons/red.png");
    rstest::WriteConditions(dir, counts, " menu-cache='strip.png'");
}

std::unique_ptr<TestHost> LoadConditions(const wxString& rules, const wxString& user)
{
    auto host = std::make_unique<TestHost>();
    host->rulesDirectory = rules;
    host->userDirectory = user;
    EXPECT_TRUE(RuleSetLoader(*host).LoadRuleSet("ruleset.xml", "conds"));
    return host;
}

TEST_F(ConditionsMenuTest, TwentyConditionsMakeAPlainMenu)
{
    TempDir rules;
    WriteConditions(rules.path(), {20});
    auto host = LoadConditions(rules.path(), user.path());
    const std::vector<const wxMenuItem*> items = Items(host->conditionsMenu.get());
    ASSERT_EQ(items.size(), 20u);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_FALSE(items[i]->IsSubMenu());
        EXPECT_EQ(items[i]->GetId(), 6464 + static_cast<int>(i));
    }
}

TEST_F(ConditionsMenuTest, TheTwentyFirstConditionHeadsTheSecondSubmenu)
{
    TempDir rules;
    WriteConditions(rules.path(), {21});
    auto host = LoadConditions(rules.path(), user.path());
    const std::vector<const wxMenuItem*> groups = Items(host->conditionsMenu.get());
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_TRUE(groups[0]->IsSubMenu());
    ASSERT_TRUE(groups[1]->IsSubMenu());
    EXPECT_EQ(u8(groups[0]->GetItemLabel()), "C0 - C19");
    EXPECT_EQ(u8(groups[1]->GetItemLabel()), "C20 - C20");
    EXPECT_EQ(groups[0]->GetSubMenu()->GetMenuItemCount(), 20u);
    const std::vector<const wxMenuItem*> second = Items(groups[1]->GetSubMenu());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]->GetId(), 6484);
    EXPECT_EQ(CentreOf(second[0]), kRed);
}

TEST_F(ConditionsMenuTest, LongMenusGoIntoSubmenusOfTwentyUpToTheLastConditionId)
{
    TempDir rules;
    WriteConditions(rules.path(), {105});
    LogCapture log;
    auto host = LoadConditions(rules.path(), user.path());
    // The menu's ids end at 6564: the conditions after the 101st are left
    // out, with one warning, rather than offered under ids nothing serves.
    EXPECT_EQ(host->icons.GetCount(), 101u);
    const std::vector<const wxMenuItem*> groups = Items(host->conditionsMenu.get());
    ASSERT_EQ(groups.size(), 6u);
    int id = 6464;
    for (size_t g = 0; g < groups.size(); ++g) {
        SCOPED_TRACE(g);
        ASSERT_TRUE(groups[g]->IsSubMenu());
        const std::vector<const wxMenuItem*> items = Items(groups[g]->GetSubMenu());
        ASSERT_EQ(items.size(), g < 5 ? 20u : 1u);
        EXPECT_EQ(u8(groups[g]->GetItemLabel()),
                  wxString::Format("C%d - C%d", id - 6464, id - 6464 + int(items.size()) - 1)
                      .utf8_string());
        for (const wxMenuItem* item : items) {
            EXPECT_EQ(item->GetId(), id);
            EXPECT_EQ(u8(item->GetItemLabel()), wxString::Format("C%d", id - 6464).utf8_string());
            // The strip has 100 cells; later conditions show a placeholder.
            EXPECT_EQ(CentreOf(item), id - 6464 < 100 ? kRed : kPlaceholderCell) << id;
            ++id;
        }
    }
    // Every id reaches its item through the top menu.
    for (int i = 6464; i <= 6564; ++i)
        EXPECT_NE(host->conditionsMenu->FindItem(i), nullptr) << i;
    EXPECT_EQ(host->conditionsMenu->FindItem(6565), nullptr);
    EXPECT_EQ(host->iconRequests, 100);
    wxImage strip;
    ASSERT_TRUE(strip.LoadFile(user.path() + "/strip.png", wxBITMAP_TYPE_PNG));
    EXPECT_EQ(strip.GetWidth(), 2400);
    EXPECT_EQ(u8(log.Texts(wxLOG_Status).back()), "Loaded 101 condition(s) for conds");
    const std::vector<std::string> warnings = log.Texts(wxLOG_Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "The ruleset has more than 101 conditions; \"C101\" and the rest are left out");
}

TEST_F(ConditionsMenuTest, EachConditionsElementMakesANewMenu)
{
    TempDir rules;
    WriteConditions(rules.path(), {3, 2});
    auto host = LoadConditions(rules.path(), user.path());
    EXPECT_EQ(host->conditionsMenusSet, 2);
    const std::vector<const wxMenuItem*> items = Items(host->conditionsMenu.get());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->GetId(), 6464);
    EXPECT_EQ(u8(items[0]->GetItemLabel()), "C3");
    EXPECT_EQ(items[1]->GetId(), 6465);
    // The store keeps the first record of each menu id.
    EXPECT_EQ(u8(host->icons.FindByMenuId(6464)->Name), "C0");
    EXPECT_EQ(u8(host->icons.FindByMenuId(6466)->Name), "C2");
    EXPECT_EQ(u8(host->icons.FindByName("C4")->Name), "C4");
    EXPECT_EQ(host->icons.GetCount(), 5u);
}

}  // namespace

namespace {

TEST(ConditionsMenuEmpty, ConditionWithoutTextOrId)
{
    guitest::ScopedExpectLogErrors errors;  // the icons name no file
    TempDir rules;
    TempDir user;
    {
        wxFFile f(rules.path() + "/ruleset.xml", "w");
        f.Write(
            "<ruleset><conditions><conditions><condition/><condition id='Quiet'/>"
            "</conditions></conditions></ruleset>");
    }
    auto host = LoadConditions(rules.path(), user.path());
    const std::vector<const wxMenuItem*> items = Items(host->conditionsMenu.get());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->GetId(), 6464);
    EXPECT_EQ(items[1]->GetId(), 6465);
    EXPECT_EQ(u8(host->icons.FindByMenuId(6464)->Name), "");
    // The menu shows the id of a condition without text.
    EXPECT_EQ(u8(items[0]->GetItemLabel()), "(invalid)");
    EXPECT_EQ(u8(items[1]->GetItemLabel()), "Quiet");
}

}  // namespace
