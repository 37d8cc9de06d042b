// RuleSetLoader: reads a game's ruleset ("ruleset.xml" in the rules
// directory and the files it names) into the main frame through its
// RuleSetHost: the ruleset database, the page map, the pick and lookup lists,
// the items of the game resources menu and the conditions, the last two as
// plain records of which the frame makes its menus. Reads files only: no
// window, menu or picture. Runs once per game start, on the GUI thread.
//
// A ruleset is one folder under the install directory's "Rules"; its name
// comes with the game from the lobby and is accepted only as one plain folder
// name (see IsPlainRuleSetName).
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "DurodIve/rules/RuleSet.h"
#include "DurodIve/rules/RuleSetHost.h"
#include "DurodIve/rules/RuleSetMenus.h"
#include "DurodIve/rules/RuleSetNames.h"

class wxXmlNode;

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

class RuleSetLoader
{
  public:
    explicit RuleSetLoader(RuleSetHost& host);

    // Loads the file of that name from the host's rules directory. False,
    // with nothing loaded and the current ruleset name unchanged, when the
    // name is refused, the directory does not exist or the file has no root
    // element (missing, unreadable, not well-formed). Otherwise sets the
    // current ruleset name and reads, in document order, "conditions",
    // "picklist", "lookup-list", "list" and "page" children of the root, then
    // hands the host the items of the game resources menu. Lists and leaf
    // pages take menu ids from 6050 on; past 6300 a list is still loaded but
    // gets no menu item, which is logged.
    bool LoadRuleSet(const wxString& fileName, const wxString& ruleSetName);

    // Fills the list registered under node (registering it with name and
    // default variable when new) from the children starting at first:
    // "file" (inventory files, read last), "chart", "page", "key",
    // "data-store" and entry elements named node. Logs each inventory file
    // read, or the one that could not be. Sorts the filter values. True.
    bool LoadRuleSetList(const wxXmlNode* first, const wxString& node, const wxString& name,
                         const wxString& defaultVariable);

    // Appends to menu a page (a leaf with its files, taking id nextId, also
    // entered in the host's page map) or a group (with the items of its
    // "page" children, taking no id). Returns the next free id.
    int32_t LoadRuleSetPage(const wxXmlNode* page, std::vector<RuleSetMenuItem>& menu,
                            int32_t nextId);

    // Appends one segment per "segment" child of a "key" element. False,
    // adding nothing, for an element of another name.
    static bool LoadRuleSetKey(const wxXmlNode* key, std::vector<RuleSetKeySegment>& segments);

    // Reads the conditions below one "conditions" element of "ruleset.xml"
    // (first: its first child): "file" children name conditions files (icons
    // relative to the file's folder; a file that cannot be read is skipped
    // silently), "conditions" children hold declarations (icons relative to
    // the rules directory). Hands them with the icon strip cache path to the
    // host and logs the number of conditions the host then knows. True.
    bool LoadRuleSetConditions(const wxXmlNode* first, const wxString& cachePath);

    // Appends the declarations of the sequence starting at first ("condition"
    // and, depth first, nested "conditions") to conditions, menu ids 6464 +
    // index, labels with "*" for stack-left conditions, icons relative to
    // iconFolder; returns the index after the last condition read.
    static int ParseRuleSetConditions(const wxXmlNode* first, int index, const wxString& iconFolder,
                                      std::vector<RuleSetCondition>& conditions);

  private:
    RuleSetHost& m_host;
};
