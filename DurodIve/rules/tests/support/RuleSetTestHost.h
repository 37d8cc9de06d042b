// Main frame stand-ins for the ruleset loader's tests: what every stand-in
// keeps (a real ruleset database, pick lists and page map, directories, the
// ruleset's name and the referee flag set by the test), and the loader's own
// stand-in without any window, which keeps what the loader hands over for the
// menus as it came.
#pragma once

#include <set>
#include <vector>

#include "DurodIve/rules/PickListStore.h"
#include "DurodIve/rules/RuleSet.h"
#include "DurodIve/rules/RuleSetHost.h"
#include "DurodIve/rules/tests/support/RuleSetTestSupport.h"

namespace rstest {

// The state and answers of a stand-in of the frame over Host (RuleSetHost or
// a class derived from it). Needs TT_RULES_TEST_DATA for the fixture folder.
template <class Host>
class HostState : public Host
{
  public:
    wxString rulesDirectory = FixtureDirectory();
    wxString userDirectory;
    wxString currentName = "before";
    bool referee = true;
    RuleSet ruleSet;
    PickListStore pickLists;
    RuleSetPageMap pages;

    wxString GetRulesDirectory() const override { return rulesDirectory; }
    wxString GetUserDirectory() const override { return userDirectory; }
    wxString GetCurrentRuleSetName() const override { return currentName; }
    void SetCurrentRuleSetName(const wxString& name) override { currentName = name; }
    bool IsReferee() const override { return referee; }
    RuleSet& GetRuleSet() override { return ruleSet; }
    PickListStore& GetPickLists() override { return pickLists; }
    RuleSetPageMap& GetPageMap() override { return pages; }
};

class TestHost : public HostState<RuleSetHost>
{
  public:
    // The game resources items handed over, appended as they came.
    std::vector<RuleSetMenuItem> gameMenu;
    int gameMenusAdded = 0;
    // Each conditions element's conditions, in order.
    std::vector<RuleSetConditions> conditionSets;
    // The ids of every condition handed over; their number is the answer to
    // AddConditions, as a condition icon store would count them.
    std::set<TTID> conditionIds;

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
