// A main frame stand-in for the ruleset loader's tests, without any window:
// a real ruleset database, pick lists and page map, directories and the
// referee flag set by the test, and what the loader hands over for the menus
// kept as it came.
#pragma once

#include <set>
#include <vector>

#include "DurodIve/rules/PickListStore.h"
#include "DurodIve/rules/RuleSet.h"
#include "DurodIve/rules/RuleSetHost.h"
#include "RuleSetTestSupport.h"

namespace rstest {

class TestHost : public RuleSetHost
{
  public:
    wxString rulesDirectory = FixtureDirectory();
    wxString userDirectory;
    wxString currentName = "before";
    bool referee = true;
    RuleSet ruleSet;
    PickListStore pickLists;
    RuleSetPageMap pages;
    // The game resources items handed over, appended as they came.
    std::vector<RuleSetMenuItem> gameMenu;
    int gameMenusAdded = 0;
    // Each conditions element's conditions, in order.
    std::vector<RuleSetConditions> conditionSets;
    // The ids of every condition handed over; their number is the answer to
    // AddConditions, as a condition icon store would count them.
    std::set<TTID> conditionIds;

    wxString GetRulesDirectory() const override { return rulesDirectory; }
    wxString GetUserDirectory() const override { return userDirectory; }
    wxString GetCurrentRuleSetName() const override { return currentName; }
    void SetCurrentRuleSetName(const wxString& name) override { currentName = name; }
    bool IsReferee() const override { return referee; }
    RuleSet& GetRuleSet() override { return ruleSet; }
    PickListStore& GetPickLists() override { return pickLists; }
    RuleSetPageMap& GetPageMap() override { return pages; }
    void AddGameResourcesItems(const std::vector<RuleSetMenuItem>& items) override
    {
        gameMenu.insert(gameMenu.end(), items.begin(), items.end());
        ++gameMenusAdded;
    }
    size_t AddConditions(const RuleSetConditions& conditions) override
    {
        conditionSets.push_back(conditions);
        for (const RuleSetCondition& c : conditions.Items)
            conditionIds.insert(c.Id);
        return conditionIds.size();
    }
};

}  // namespace rstest
