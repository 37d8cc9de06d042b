// The ruleset state of a game forgets everything of it between games and
// keeps the parts it handed out.
#include <gtest/gtest.h>

#include <wx/xml/xml.h>

#include "DurodIve/session/GameRules.h"

namespace {

TEST(GameRulesTest, ResetForgetsTheGamesRulesetButKeepsItsParts)
{
    GameRules rules;
    PickListStore& pickLists = rules.PickLists();
    AppConditionIcons& conditions = rules.Conditions();

    wxXmlNode picklist(wxXML_ELEMENT_NODE, "picklist");
    picklist.AddAttribute("name", "alignments");
    auto* item = new wxXmlNode(&picklist, wxXML_ELEMENT_NODE, "li");
    new wxXmlNode(item, wxXML_TEXT_NODE, "", "lawful");
    ASSERT_TRUE(pickLists.ProcessPickList(&picklist));
    conditions.AddCondition(TTID("Cond0000000000000001"), 6464, "Prone", "prone.png", false, false,
                            wxString());
    rules.Rules().AddListMenuId(6050, "spells");
    RuleSetPage page;
    page.Name = "Rules";
    rules.Pages()[6051] = page;
    rules.SetName("fixture");

    rules.Reset();
    EXPECT_TRUE(rules.Name().empty());
    EXPECT_TRUE(rules.Pages().empty());
    EXPECT_EQ(nullptr, rules.Rules().FindListMenuId(6050));
    EXPECT_TRUE(rules.Rules().GetLists().empty());
    EXPECT_TRUE(pickLists.GetPickList("alignments").empty());
    EXPECT_EQ(0u, conditions.GetCount());
    EXPECT_EQ(nullptr, conditions.FindByMenuId(6464));
    EXPECT_EQ(nullptr, conditions.FindByName("Prone"));
    EXPECT_EQ(&pickLists, &rules.PickLists());
    EXPECT_EQ(&conditions, &rules.Conditions());

    // The next game's ruleset fills the same parts.
    ASSERT_TRUE(pickLists.ProcessPickList(&picklist));
    EXPECT_EQ(1u, rules.PickLists().GetPickList("alignments").size());
}

}  // namespace
