// RuleSetHost: what the ruleset loader needs of the main frame, which
// implements it: its directories, the current ruleset name, the referee flag,
// the ruleset database, the pick and lookup lists and the page map, and where
// the read menu items and conditions go (the frame makes its menus of them).
// RuleSetPage is one page of the game resources menu; FindRuleSetMenuChoice
// is what the frame's handler of that menu's commands (6050 to 6300) shows.
// GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include <wx/string.h>

#include "DurodIve/rules/RuleSetMenus.h"

class PickListStore;
class RuleSet;
class RuleSetList;

// One leaf page of the game resources menu.
struct RuleSetPage
{
    std::vector<wxString> Files;  // file paths in document order
    int32_t MenuId = 0;
    wxString Name;  // the menu text
};

// Menu id -> page; the first page of an id wins.
using RuleSetPageMap = std::map<int32_t, RuleSetPage>;

class RuleSetHost
{
  public:
    virtual ~RuleSetHost() = default;

    // The settings' rules directory (install directory, "Rules", ruleset
    // name), base of every ruleset-relative file name.
    virtual wxString GetRulesDirectory() const = 0;
    // The settings' user directory, where the condition icon strip is cached.
    virtual wxString GetUserDirectory() const = 0;

    // The name of the ruleset in use (a text of the application object); the
    // loader sets it once "ruleset.xml" has been read.
    virtual wxString GetCurrentRuleSetName() const = 0;
    virtual void SetCurrentRuleSetName(const wxString& name) = 0;

    // True when the local participant is the game's referee.
    virtual bool IsReferee() const = 0;

    virtual RuleSet& GetRuleSet() = 0;
    virtual PickListStore& GetPickLists() = 0;
    virtual RuleSetPageMap& GetPageMap() = 0;

    // The items of the game resources menu of a ruleset file that was read,
    // in document order, once its last element has been read; the frame
    // appends them to its "&Game Resources" menu.
    virtual void AddGameResourcesItems(const std::vector<RuleSetMenuItem>& items) = 0;

    // The conditions of one "conditions" element, as soon as it has been
    // read: the frame registers them in its condition icon store and makes
    // its new conditions menu of them. Answers the number of conditions the
    // icon store holds by id, which the loader logs.
    virtual size_t AddConditions(const RuleSetConditions& conditions) = 0;
};

// What a command of the game resources menu stands for: a list (its node,
// and the list itself while the database holds it) or else a page.
struct RuleSetMenuChoice
{
    const wxString* ListNode = nullptr;
    RuleSetList* List = nullptr;
    const RuleSetPage* Page = nullptr;
};

// The list recorded for the id in the database's list menu ids, else the
// page of the id; neither for an id outside 6050 to 6300 or unknown.
RuleSetMenuChoice FindRuleSetMenuChoice(const RuleSet& ruleSet, const RuleSetPageMap& pages,
                                        int32_t commandId);
