// RuleSetLoader: reads a game's ruleset ("ruleset.xml" in the rules
// directory and the files it names) into the main frame through its
// RuleSetHost: the ruleset database, the game resources menu and the page
// map, the pick and lookup lists, the conditions with their icon store and
// the conditions menu. Runs once per game start, on the GUI thread.
//
// A ruleset is one folder under the install directory's "Rules"; its name
// comes with the game from the lobby and is accepted only as one plain folder
// name (see IsPlainRuleSetName).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/string.h>

#include "DurodIve/rules/RuleSet.h"
#include "DurodIve/rules/RuleSetHost.h"

class wxMenu;
class wxXmlNode;

// Slots of the condition icon strip; conditions past them show a placeholder.
constexpr int kConditionStripCells = 100;
// Conditions per submenu when the conditions menu is laid out in groups.
constexpr int kConditionMenuGroup = 20;

// True for one plain folder name: not empty, no path separator ("/" or "\"),
// no drive colon, no control character, not made of dots only ("." and ".."),
// not absolute.
bool IsPlainRuleSetName(const wxString& name);

// The folder of the named ruleset below the install directory:
// installDirectory, a separator, "Rules", a separator, name. Empty, with the
// refusal logged, when the name is not a plain folder name.
wxString RuleSetDirectory(const wxString& installDirectory, const wxString& name);

// The full path of a file name (which may hold sub-folders, "." and "..") in a
// directory; an absolute name stays as it is.
wxString RuleSetFullPath(const wxString& directory, const wxString& name);

// The full path of a file named by an element: its text content (first text
// or CDATA child, not trimmed) in the base directory, or in the sub-folder
// named by its "dir" attribute. Empty for a null element.
wxString RuleSetPath(const wxString& baseDirectory, const wxXmlNode* element);

// The text of a menu item: the label, or the fallback when the label is
// empty (the toolkit takes an empty text for a stock item and complains).
inline wxString RuleSetMenuText(const wxString& label, const wxString& fallback)
{
    return label.empty() ? fallback : label;
}

// Side of the square condition icons for a menu-bar height.
inline int ConditionIconSize(int menuBarHeight)
{
    return menuBarHeight + 4;
}

class RuleSetLoader
{
  public:
    explicit RuleSetLoader(RuleSetHost& host);

    // Loads the file of that name from the host's rules directory. False,
    // with nothing loaded and the current ruleset name unchanged, when the
    // name is refused, the directory does not exist or the file has no root
    // element (missing, unreadable, not well-formed). Otherwise sets the
    // current ruleset name and reads, in document order, "conditions",
    // "picklist", "lookup-list", "list" and "page" children of the root.
    // Lists and leaf pages take menu ids from 6050 on; past 6300 a list is
    // still loaded but gets no menu item, which is logged.
    bool LoadRuleSet(const wxString& fileName, const wxString& ruleSetName);

    // Fills the list registered under node (registering it with name and
    // default variable when new) from the children starting at first:
    // "file" (inventory files, read last), "chart", "page", "key",
    // "data-store" and entry elements named node. Logs each inventory file
    // read, or the one that could not be. Sorts the filter values. True.
    bool LoadRuleSetList(const wxXmlNode* first, const wxString& node, const wxString& name,
                         const wxString& defaultVariable);

    // Appends a page (a leaf with its files, taking id nextId) or a group
    // (a submenu of its "page" children, taking no id) to the menu. Returns
    // the next free id.
    int32_t LoadRuleSetPage(const wxXmlNode* page, wxMenu* menu, int32_t nextId);

    // Appends one segment per "segment" child of a "key" element. False,
    // adding nothing, for an element of another name.
    static bool LoadRuleSetKey(const wxXmlNode* key, std::vector<RuleSetKeySegment>& segments);

    // Reads the conditions below one "conditions" element of "ruleset.xml"
    // (first: its first child) into the icon store and makes the new
    // conditions menu: item ids 6464 + index, labels with "*" for stack-left
    // conditions, pictures cut from the icon strip cached as PNG at
    // cachePath (redrawn and saved when missing, unreadable or of another
    // icon size). Up to 20 conditions make plain items; more are laid out in
    // submenus of 20. True.
    bool LoadRuleSetConditions(const wxXmlNode* first, const wxString& cachePath);

    // Reads the declarations of the sequence starting at first ("condition"
    // and nested "conditions"), icons relative to iconFolder; returns the
    // index after the last condition read.
    int ParseRuleSetConditions(const wxXmlNode* first, int index, bool redraw, wxImage& strip,
                               const wxString& iconFolder);

  private:
    struct ConditionItem
    {
        int32_t MenuId;
        wxString Label;
        wxImage Picture;
    };

    std::unique_ptr<wxMenu> MakeConditionsMenu() const;

    RuleSetHost& m_host;
    int m_iconSize = 0;
    std::vector<ConditionItem> m_conditionItems;
};
