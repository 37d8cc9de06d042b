// Ruleset conditions, without a display: the condition records the loader
// hands to the frame (ids 6464 + index, labels with "*", icon paths, flags,
// reading order across nested elements and files), one set per conditions
// element, and the icon strip cache path.
#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>

#include "DurodIve/rules/RuleSetLoader.h"
#include "DurodIve/rules/tests/support/RuleSetTestHost.h"
#include "DurodIve/rules/tests/support/RuleSetTestSupport.h"

using rstest::FixtureDirectory;
using rstest::LogCapture;
using rstest::TempDir;
using rstest::TestHost;
using rstest::WriteConditions;

namespace {

TEST(RuleSetConditionsTest, FixtureRecords)
{
    TempDir user;
    TestHost host;
    // Only the user directory is set, so the cache path is expected in the temporary folder while
    // the icons are expected in the fixture folder.
    host.userDirectory = user.path();
    LogCapture log;
    ASSERT_TRUE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "fixture"));

    struct Expected
    {
        int menuId;
        const char* label;
        const char* id;
        const char* icon;  // relative to the fixture folder
        bool stackLeft;
        bool alwaysFirst;
        const char* replaces;
    };
    // In these rows the star in the label goes with stackLeft: "Prone*" and "Nested*" have both,
    // the others neither. Icons are relative to the folder of the file that declares them, hence
    // the "conditions/" prefix, and "conditions/../icons/broken.png" shows that the path is joined
    // without being simplified. A condition with no icon file keeps just the folder.
    const Expected expected[] = {
        {6464, "Blinded", "CondBlinded", "icons/blinded.png", false, false, ""},
        {6465, "Prone*", "CondProne", "icons/prone.png", true, true, "CondStanding"},
        {6466, "Nested*", "CondNested", "icons/nested.png", true, false, ""},
        {6467, "Extra", "CondExtra", "conditions/extra.png", false, false, ""},
        {6468, "Broken", "CondBroken", "conditions/../icons/broken.png", false, false, ""},
        {6469, "No file", "CondNoFile", "conditions/", false, false, ""},
        {6470, "Blinded again", "CondBlinded", "conditions/extra.png", false, false, ""},
        {6471, "Ghost", "CondGhost", "icons/ghost.png", false, false, ""},
    };
    ASSERT_EQ(host.conditionSets.size(), 1u);
    const RuleSetConditions& set = host.conditionSets[0];
    EXPECT_EQ(u8(set.CachePath), u8(user.path() + "/fixture-icons.png"));
    // Must be an ASSERT: the loop below indexes expected by the position in Items, so a longer
    // list would read past the end of the array.
    ASSERT_EQ(set.Items.size(), 8u);
    for (size_t i = 0; i < set.Items.size(); ++i) {
        const Expected& e = expected[i];
        const RuleSetCondition& c = set.Items[i];
        SCOPED_TRACE(e.label);
        EXPECT_EQ(c.MenuId, e.menuId);
        EXPECT_EQ(u8(c.Label), e.label);
        // The menu text equals the label here because none of these labels is empty.
        EXPECT_EQ(u8(c.MenuText()), e.label);
        EXPECT_EQ(c.Id.str(), e.id);
        EXPECT_EQ(u8(c.IconPath), u8(RuleSetFullPath(FixtureDirectory(), e.icon)));
        EXPECT_EQ(c.StackLeft, e.stackLeft);
        EXPECT_EQ(c.AlwaysFirst, e.alwaysFirst);
        EXPECT_EQ(u8(c.Replaces), e.replaces);
    }
    // Declarations directly under the ruleset's conditions element, elements
    // that are no conditions and the broken conditions file add nothing,
    // without a word about the files that cannot be read.
    for (const RuleSetCondition& c : set.Items) {
        EXPECT_NE(u8(c.Label), "Ignored");
        EXPECT_NE(u8(c.Label), "Not one");
        EXPECT_NE(c.Id.str(), "x");
    }
    for (const std::string& text : log.Texts(wxLOG_Warning))
        EXPECT_EQ(text.find("conditions.xml"), std::string::npos) << text;
    // The host knows 7 conditions by id; the line reports its answer.
    ASSERT_FALSE(log.Texts(wxLOG_Status).empty());
    // Eight records were handed over but seven ids are known, as CondBlinded occurs twice, at 6464
    // and again at 6470.
    EXPECT_EQ(log.Texts(wxLOG_Status).front(), "Loaded 7 condition(s) for fixture");
    for (const auto& r : log.records) {
        // rfind with start position 0 can match only at the beginning of the text, which makes it
        // a prefix test.
        if (r.text.rfind("Loaded", 0) == 0) {
            EXPECT_EQ(r.level, wxLOG_Status);
            EXPECT_EQ(r.code, 0xFE08101Eu);
        }
    }
}

TEST(RuleSetConditionsTest, EachConditionsElementStartsAgainAt6464)
{
    TempDir rules;
    TempDir user;
    // Writes two conditions elements, the first with 3 conditions and the second with 2, both
    // naming strip.png as the icon strip.
    WriteConditions(rules.path(), {3, 2}, " menu-cache='strip.png'");
    TestHost host;
    host.rulesDirectory = rules.path();
    host.userDirectory = user.path();
    LogCapture log;
    ASSERT_TRUE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "conds"));
    ASSERT_EQ(host.conditionSets.size(), 2u);
    // Pairs of id and label let one comparison check the numbering and the reading order together.
    std::vector<std::pair<int, std::string>> first, second;
    for (const RuleSetCondition& c : host.conditionSets[0].Items)
        first.emplace_back(c.MenuId, u8(c.Label));
    for (const RuleSetCondition& c : host.conditionSets[1].Items)
        second.emplace_back(c.MenuId, u8(c.Label));
    // Nested declarations are read depth first, in reading order.
    EXPECT_EQ(first,
              (std::vector<std::pair<int, std::string>>{{6464, "C0"}, {6465, "C1"}, {6466, "C2"}}));
    // Menu ids restart with the set while the labels run on through the file: C3 is the fourth
    // condition but the first of its set, so it gets 6464 again. An id therefore identifies a
    // condition only within its own set.
    EXPECT_EQ(second, (std::vector<std::pair<int, std::string>>{{6464, "C3"}, {6465, "C4"}}));
    EXPECT_EQ(u8(host.conditionSets[1].CachePath), u8(user.path() + "/strip.png"));
    EXPECT_EQ(u8(host.conditionSets[1].Items[0].IconPath), u8(rules.path() + "/icons/red.png"));
    // The second line says 5, not 2: the count is the host's running total, 3 + 2, and not the
    // size of the set just handed over.
    EXPECT_EQ(log.Texts(wxLOG_Status),
              (std::vector<std::string>{"Loaded 3 condition(s) for conds",
                                        "Loaded 5 condition(s) for conds"}));
}

TEST(RuleSetConditionsTest, DefaultCacheNameAndConditionsWithoutTextOrId)
{
    TempDir rules;
    // The inner scope closes the file, and so flushes it, before the loader opens it.
    TempDir user;
    {
        wxFFile f(rules.path() + "/ruleset.xml", "w");
        f.Write(
            "<ruleset><conditions><conditions><condition/><condition id='Quiet'/>"
            "</conditions></conditions></ruleset>");
    }
    TestHost host;
    host.rulesDirectory = rules.path();
    host.userDirectory = user.path();
    ASSERT_TRUE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "quiet"));
    ASSERT_EQ(host.conditionSets.size(), 1u);
    const RuleSetConditions& set = host.conditionSets[0];
    // With no menu-cache attribute the strip gets the default name in the user folder.
    EXPECT_EQ(u8(set.CachePath), u8(user.path() + "/menu-icons.png"));
    ASSERT_EQ(set.Items.size(), 2u);
    EXPECT_EQ(set.Items[0].MenuId, 6464);
    EXPECT_EQ(set.Items[1].MenuId, 6465);
    // The record keeps the empty label; the replacement text comes from MenuText() alone. The
    // first condition has no id either, so its empty id is shown as "(invalid)".
    EXPECT_EQ(u8(set.Items[0].Label), "");
    // The menu shows the id of a condition without text.
    EXPECT_EQ(u8(set.Items[0].MenuText()), "(invalid)");
    EXPECT_EQ(u8(set.Items[1].MenuText()), "Quiet");
}

TEST(RuleSetConditionsTest, IconCacheStaysInTheUserFolderUnderAPlainName)
{
    TempDir rules;
    TempDir user;
    struct Case
    {
        std::string attribute;  // as written in the XML
        std::string cached;     // the file name in the user folder
    };
    // Refused names fall back to menu-icons.png. Path separators of either kind are refused
    // wherever they lead, so "sub/strip.png" fails as well as "../outside.png", and so are
    // look-alike slashes and direction marks given as character references. A 104-character name
    // is too long, and a blank or empty one is refused too. The extension decides in the last
    // rows: "Strip.PNG" passes with its case kept, while .sh and .key do not.
    const Case cases[] = {
        {"strip.png", "strip.png"},
        {"Symbole-Drachenh&#xF6;hle.png", "Symbole-Drachenh\u00f6hle.png"},
        {"../outside.png", "menu-icons.png"},
        {"icons/../../outside.png", "menu-icons.png"},
        {"/tmp/outside.png", "menu-icons.png"},
        {"sub/strip.png", "menu-icons.png"},
        {"sub\\strip.png", "menu-icons.png"},
        {"..", "menu-icons.png"},
        {"", "menu-icons.png"},
        {" ", "menu-icons.png"},
        {"..&#x2215;outside.png", "menu-icons.png"},
        {"x&#x202E;gnp.png", "menu-icons.png"},
        {std::string(100, 'c') + ".png", "menu-icons.png"},
        {"Strip.PNG", "Strip.PNG"},
        {"kqxupd.sh", "menu-icons.png"},
        {"tavrinel.key", "menu-icons.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        {
            wxFFile f(rules.path() + "/ruleset.xml", "w");
            // The attribute is pasted in unescaped, which lets a case use character references
            // such as &#xF6;; the XML parser resolves them before the name is judged.
            f.Write(wxString::FromUTF8("<ruleset><conditions menu-cache='" + c.attribute +
                                       "'/></ruleset>"));
        }
        // A new host for each case, so that conditionSets holds just the set of this load.
        TestHost host;
        host.rulesDirectory = rules.path();
        host.userDirectory = user.path();
        LogCapture log;
        ASSERT_TRUE(RuleSetLoader(host).LoadRuleSet("ruleset.xml", "cache"));
        ASSERT_EQ(host.conditionSets.size(), 1u);
        EXPECT_EQ(u8(host.conditionSets[0].CachePath), u8(user.path()) + "/" + c.cached);
        // The expected name doubles as the sign of a refusal. A case with menu-icons.png itself as
        // the attribute could not be told apart from one.
        const bool refused = c.cached == "menu-icons.png";
        // An accepted name must load without a warning, a refused one with exactly one. The ASSERT
        // also guarantees that records[0] exists below.
        ASSERT_EQ(log.Texts(wxLOG_Warning).size(), refused ? 1u : 0u);
        if (refused) {
            // records holds messages of all levels in order, so this also requires the refusal to
            // be the first thing logged.
            EXPECT_EQ(log.records[0].code, 0xFE0B1024u);
            EXPECT_EQ(log.records[0].text.rfind("Refused icon cache name \"", 0), 0u)
                << log.records[0].text;
        }
    }
}

}  // namespace
