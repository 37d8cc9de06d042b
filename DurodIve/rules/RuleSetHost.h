// RuleSetHost: what the ruleset loader needs of the main frame, which
// implements it: its directories, the referee flag, the game resources menu,
// the conditions menu, the ruleset database, the pick and lookup lists, the
// page map and the condition icon store. RuleSetPage is one page of the game
// resources menu; FindRuleSetMenuChoice is what the frame's handler of that
// menu's commands (6050 to 6300) shows. GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "TtGameLib/TTID.h"

class PickListStore;
class RuleSet;
class RuleSetList;
class wxImage;
class wxMenu;

// Command ids of the game resources menu (lists and leaf pages share them)
// and of the conditions menu.
constexpr int32_t kRuleSetMenuFirstId = 6050;
constexpr int32_t kRuleSetMenuLastId = 6300;
constexpr int32_t kConditionMenuFirstId = 6464;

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

    // The "&Game Resources" menu made with the frame; the loader appends a
    // list item per loaded list and a page item per page. Owned by the frame.
    virtual wxMenu* GetGameResourcesMenu() = 0;
    // Replaces the frame's conditions menu (the one the durodive pops up on
    // a token) by a new one; the frame owns it from then on.
    virtual void SetConditionsMenu(std::unique_ptr<wxMenu> menu) = 0;

    virtual RuleSet& GetRuleSet() = 0;
    virtual PickListStore& GetPickLists() = 0;
    virtual RuleSetPageMap& GetPageMap() = 0;

    // The condition icon store (AppConditionIcons): registers a condition,
    // gives its icon at a size (null for an unknown id) and counts the
    // conditions held by id.
    virtual void AddCondition(const TTID& id, int32_t menuId, const wxString& label,
                              const wxString& iconPath, bool stackLeft, bool alwaysFirst,
                              const wxString& replaces) = 0;
    virtual const wxImage* GetConditionIcon(const TTID& id, int width, int height) = 0;
    virtual size_t GetConditionCount() const = 0;

    // The system's menu-bar height in pixels; condition icons are squares of
    // this height plus 4. Where the toolkit does not know it (GTK), 20.
    virtual int GetMenuBarHeight() const;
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
