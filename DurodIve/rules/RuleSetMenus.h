// What the ruleset loader reads for the main frame's menus, as plain records:
// the items of the "&Game Resources" menu (RuleSetMenuItem: lists, pages and
// groups of pages, with their command ids) and the conditions of one
// "conditions" element (RuleSetConditions: one RuleSetCondition per
// declaration, command ids 6464 + index). The frame makes the menus of them;
// nothing here touches a window. Value types.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "TtGameLib/TTID.h"

// Command ids of the game resources menu (lists and leaf pages share them)
// and of the conditions menu.
constexpr int32_t kRuleSetMenuFirstId = 6050;
constexpr int32_t kRuleSetMenuLastId = 6300;
constexpr int32_t kConditionMenuFirstId = 6464;
// The conditions menu's ids run from 6464 to 6564.
constexpr int32_t kConditionMenuCount = 101;

// The text of a menu item: the label, or the fallback when the label is
// empty (the toolkit takes an empty text for a stock item and complains).
inline wxString RuleSetMenuText(const wxString& label, const wxString& fallback)
{
    return label.empty() ? fallback : label;
}

// One item of the game resources menu: a list or a leaf page (a command with
// its id), or a group of pages (a submenu of its items, with no id of its
// own).
struct RuleSetMenuItem
{
    wxString Text;       // the menu text, never empty
    int32_t MenuId = 0;  // 6050 to 6300; 0 for a group
    bool Group = false;
    std::vector<RuleSetMenuItem> Items;  // a group's items in document order
};

// One condition declaration, as the condition icon store takes it.
struct RuleSetCondition
{
    TTID Id;             // the "id" attribute
    int32_t MenuId = 0;  // 6464 + the index in reading order
    wxString Label;      // the element's text, "*" appended when stack-left
    wxString IconPath;   // full path of the "file" attribute in the icon folder
    bool StackLeft = false;
    bool AlwaysFirst = false;
    wxString Replaces;

    // The text of the condition's menu item: the label, or the id's text
    // ("(invalid)" for the empty id) when the label is empty.
    wxString MenuText() const;
};

// The conditions of one "conditions" element of "ruleset.xml", in reading
// order, and where the icon strip of their menu is cached.
struct RuleSetConditions
{
    wxString CachePath;  // the user directory, a separator and "menu-cache" (see RuleSetCachePath)
    std::vector<RuleSetCondition> Items;
};
