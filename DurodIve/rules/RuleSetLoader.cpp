// The ruleset loader: "ruleset.xml", its lists, pages and keys.
#include "DurodIve/rules/RuleSetLoader.h"

#include <utility>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "DurodIve/rules/ListDataStore.h"
#include "DurodIve/rules/ListTable.h"
#include "DurodIve/rules/PickListStore.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttPath.h"
#include "TtGameLib/ttScan.h"

namespace {

constexpr uint32_t LOG_RULESET_STATUS = 0xFE08101E;
constexpr uint32_t LOG_INVENTORY_FAILED = 0xFE0C101F;
constexpr uint32_t LOG_RULESET_NAME_REFUSED = 0xFE0C1020;
constexpr uint32_t LOG_RULESET_FOLDER_MISSING = 0xFE0C1021;
constexpr uint32_t LOG_MENU_IDS_EXHAUSTED = 0xFE0B1022;

// The node type is tested as well as the name, so a text, CDATA or comment node can't pass for an
// element. Names compare case-sensitively.
bool IsElement(const wxXmlNode* node, const char* name)
{
    return node->GetType() == wxXML_ELEMENT_NODE && node->GetName() == name;
}

// Reads an XML file when it exists; the toolkit reports a parse error itself.
bool LoadXmlFile(const wxString& path, wxXmlDocument& doc)
{
    // The existence test comes first, so an absent file is a quiet false and the parser never sees
    // it. The root test lets callers use GetRoot() without a check of their own.
    return wxFileName::FileExists(path) && LoadXmlDocument(doc, path) && doc.GetRoot();
}

// The gate shared by RuleSetDirectory and LoadRuleSet, so a name refused in either place leaves
// the same log line. The name is logged through ShownRuleSetName, which cuts long names and writes
// out control characters.
bool CheckRuleSetName(const wxString& name)
{
    if (IsPlainRuleSetName(name))
        return true;
    TT_LOG(wxLOG_Error, LOG_RULESET_NAME_REFUSED,
           "Refused ruleset name \"%s\": a ruleset is named by one plain folder name",
           ShownRuleSetName(name));
    return false;
}

}  // namespace

// The pointers in the result lead into the ruleset database and the page map instead of holding
// copies, so they last only as long as those entries do.
RuleSetMenuChoice FindRuleSetMenuChoice(const RuleSet& ruleSet, const RuleSetPageMap& pages,
                                        int32_t commandId)
{
    RuleSetMenuChoice choice;
    if (commandId < kRuleSetMenuFirstId || commandId > kRuleSetMenuLastId)
        return choice;
    // A recorded list id settles the choice: pages aren't searched, even when FindList gives null.
    // The caller must therefore expect ListNode set with List null.
    if (const wxString* node = ruleSet.FindListMenuId(commandId)) {
        choice.ListNode = node;
        choice.List = ruleSet.FindList(*node);
        return choice;
    }
    const auto page = pages.find(commandId);
    if (page != pages.end())
        choice.Page = &page->second;
    return choice;
}

wxString RuleSetDirectory(const wxString& installDirectory, const wxString& name)
{
    if (!CheckRuleSetName(name))
        return wxString();
    return ttJoinPath(installDirectory, "Rules", name);
}

wxString RuleSetFullPath(const wxString& directory, const wxString& name)
{
    wxFileName path(name);
    // Only dots and relative names are resolved; environment variables, "~" and letter case stay
    // as written. With directory /r, "a/../b.xml" becomes /r/b.xml.
    path.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE, directory);
    return path.GetFullPath();
}

wxString RuleSetPath(const wxString& baseDirectory, const wxXmlNode* element)
{
    if (!element)
        return wxString();
    wxString directory = baseDirectory;
    wxString sub;
    // The sub-folder applies to this element alone. With base /r, dir="items" and the text
    // "arms.xml", the path is /r/items/arms.xml.
    if (element->GetAttribute("dir", &sub))
        directory = ttJoinPath(directory, sub);
    return RuleSetFullPath(directory, element->GetNodeContent());
}

RuleSetLoader::RuleSetLoader(RuleSetHost& host) : m_host(host) {}

// Every check that can fail comes before the first change to the host, so a false return leaves it
// as it was. ruleSetName is only checked and stored; the files are found through the host's rules
// directory.
bool RuleSetLoader::LoadRuleSet(const wxString& fileName, const wxString& ruleSetName)
{
    if (!CheckRuleSetName(ruleSetName))
        return false;
    const wxString rulesDirectory = m_host.GetRulesDirectory();
    if (!wxFileName::DirExists(rulesDirectory)) {
        TT_LOG(wxLOG_Error, LOG_RULESET_FOLDER_MISSING, "Ruleset folder %s does not exist",
               rulesDirectory);
        return false;
    }
    wxXmlDocument doc;
    if (!LoadXmlDocument(doc, RuleSetFullPath(rulesDirectory, fileName)) || !doc.GetRoot())
        return false;

    // Set before any child is read, because the log lines written while lists and pages load quote
    // the current name.
    m_host.SetCurrentRuleSetName(ruleSetName);
    std::vector<RuleSetMenuItem> menu;
    RuleSet& ruleSet = m_host.GetRuleSet();
    // One counter serves lists and leaf pages alike, so ids follow document order and no two menu
    // items of one load share an id.
    int32_t nextId = kRuleSetMenuFirstId;
    for (const wxXmlNode* child = doc.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        if (IsElement(child, "conditions")) {
            LoadRuleSetConditions(
                child->GetChildren(),
                RuleSetCachePath(m_host.GetUserDirectory(),
                                 child->GetAttribute("menu-cache", kDefaultMenuCacheName)));
        } else if (IsElement(child, "picklist")) {
            m_host.GetPickLists().ProcessPickList(child);
        } else if (IsElement(child, "lookup-list")) {
            m_host.GetPickLists().ProcessLookupList(child);
        } else if (IsElement(child, "list")) {
            const wxString node = child->GetAttribute("node", "entry");
            const wxString name = child->GetAttribute("name", "Unnamed List");
            // For anyone but the referee the list is neither loaded nor given an id, so later ids
            // shift. If the first of two lists is referee-only, the second gets 6051 for the
            // referee and 6050 for the others.
            if (ParseBool(child->GetAttribute("referee-only", "false")) && !m_host.IsReferee())
                continue;
            LoadRuleSetList(child->GetChildren(), node, name, child->GetAttribute("defvar", ""));
            // Tested after the list is loaded, so running out of ids costs only the menu item.
            // Once 6300 is given out, nextId stays at 6301 for the rest of the load.
            if (nextId > kRuleSetMenuLastId) {
                TT_LOG(wxLOG_Warning, LOG_MENU_IDS_EXHAUSTED,
                       "No menu id left for list \"%s\" of %s: it has no menu item", name,
                       m_host.GetCurrentRuleSetName());
                continue;
            }
            RuleSetMenuItem item;
            // The "Unnamed List" default above covers a missing attribute only; name="" still
            // arrives here empty and needs the fallback.
            item.Text = RuleSetMenuText(name, "Unnamed List");
            item.MenuId = nextId;
            menu.push_back(std::move(item));
            // The id is tied to the node, not to the list object; FindRuleSetMenuChoice looks the
            // list up again by node when the command comes.
            ruleSet.AddListMenuId(nextId, node);
            ++nextId;
        } else if (IsElement(child, "page")) {
            nextId = LoadRuleSetPage(child, menu, nextId);
        }
    }
    // Handed over once, after the loop, so the host gets lists, pages and groups in document
    // order. Conditions have already gone to it one element at a time.
    m_host.AddGameResourcesItems(menu);
    return true;
}

bool RuleSetLoader::LoadRuleSetList(const wxXmlNode* first, const wxString& node,
                                    const wxString& name, const wxString& defaultVariable)
{
    RuleSet& ruleSet = m_host.GetRuleSet();
    // A second "list" element with the same node adds to the list already there: headers, page
    // items and key segments are appended, while its name and default variable aren't used for the
    // list.
    RuleSetList* list = ruleSet.FindList(node);
    if (!list)
        list = ruleSet.AddList(node, name, defaultVariable);
    const wxString rulesDirectory = m_host.GetRulesDirectory();

    // Inventory files wait until all children have been read, so the list's chart, keys and data
    // fields are in place before their entries, wherever the "file" elements stand.
    std::vector<wxString> inventoryFiles;
    for (const wxXmlNode* child = first; child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        if (IsElement(child, "file")) {
            const wxString path = RuleSetPath(rulesDirectory, child);
            if (!path.empty())
                inventoryFiles.push_back(path);
        } else if (IsElement(child, "search_nodes")) {
            // accepted; nothing to keep
        } else if (IsElement(child, "chart")) {
            for (const wxXmlNode* c = child->GetChildren(); c; c = c->GetNext()) {
                if (IsElement(c, "headers")) {
                    list->ChoosingEnabled = ParseBool(c->GetAttribute("enable-choose", "false"));
                    for (const wxXmlNode* h = c->GetChildren(); h; h = h->GetNext()) {
                        // Each child but a comment becomes a column, whatever its element name.
                        if (h->GetType() != wxXML_COMMENT_NODE)
                            list->Headers.push_back(ListColumn::FromXml(h));
                    }
                } else if (IsElement(c, "filter")) {
                    RuleSetFilter filter;
                    filter.Label = c->GetAttribute("name", "Filter By: ");
                    filter.Node = c->GetAttribute("node", "");
                    for (const wxXmlNode* k = c->GetChildren(); k; k = k->GetNext()) {
                        // LoadRuleSetKey appends, so several "key" children of one filter run
                        // together into one sequence of segments.
                        if (IsElement(k, "key"))
                            LoadRuleSetKey(k, filter.KeySegments);
                    }
                    list->Filters.emplace(filter.Node, std::move(filter));
                }
            }
        } else if (IsElement(child, "page")) {
            for (const wxXmlNode* c = child->GetChildren(); c; c = c->GetNext()) {
                if (!IsElement(c, "entry"))
                    continue;
                RuleSetPageItem item;
                item.Template = XmlNodeToPlainText(c->GetChildren());
                item.Node = c->GetAttribute("node", "");
                item.LookupList = c->GetAttribute("lookup-list", "");
                item.Chart = ParseBool(c->GetAttribute("chart", "false"));
                list->PageItems.push_back(std::move(item));
            }
        } else if (IsElement(child, "key")) {
            LoadRuleSetKey(child, list->KeySegments);
        } else if (IsElement(child, "data-store")) {
            for (const wxXmlNode* c = child->GetChildren(); c; c = c->GetNext()) {
                if (IsElement(c, "data"))
                    list->DataStore.Add(ListDataField(*c));
            }
        } else if (child->GetName() == node) {
            // Tested last, so the fixed child names win: a node called "page" or "key" would have
            // its inline elements read as those. Inventory files have no such names, and there the
            // node name alone decides.
            ruleSet.AddEntry(child, node, rulesDirectory);
        }
    }

    for (const wxString& path : inventoryFiles) {
        wxXmlDocument doc;
        if (!LoadXmlFile(path, doc)) {
            TT_LOG(wxLOG_Error, LOG_INVENTORY_FAILED,
                   "Could not loading inventory type '%s' for %s.", node,
                   m_host.GetCurrentRuleSetName());
            // One unreadable file doesn't stop the others, and the list keeps what it has so far.
            continue;
        }
        TT_LOG(wxLOG_Status, LOG_RULESET_STATUS, "Loading %s inventory for %s", name,
               m_host.GetCurrentRuleSetName());
        int count = 0;
        // Only direct children of the root count as entries; the root's own name doesn't matter.
        for (const wxXmlNode* c = doc.GetRoot()->GetChildren(); c; c = c->GetNext()) {
            if (c->GetType() == wxXML_ELEMENT_NODE && c->GetName() == node) {
                ruleSet.AddEntry(c, node, rulesDirectory);
                ++count;
            }
        }
        TT_LOG(wxLOG_Status, LOG_RULESET_STATUS, "...Loaded %d item(s)", count);
    }

    // Done once, after both the inline entries and those from inventory files are in.
    list->SortFilterValues();
    return true;
}

// Calls itself for nested pages and passes the id counter through, so the caller must go on with
// the returned value. A group entered at 6052 with two leaf pages gives them 6052 and 6053 and
// returns 6054.
int32_t RuleSetLoader::LoadRuleSetPage(const wxXmlNode* page, std::vector<RuleSetMenuItem>& menu,
                                       int32_t nextId)
{
    const wxString name = page->GetAttribute("name", "Unnamed Page");
    // A page with pages below it becomes a group: only its "page" children are read, and any
    // "file" children of its own are passed over.
    if (FindXmlNode("page", page->GetChildren())) {
        RuleSetMenuItem group;
        group.Text = RuleSetMenuText(name, "Unnamed Page");
        group.Group = true;
        for (const wxXmlNode* child = page->GetChildren(); child; child = child->GetNext()) {
            if (IsElement(child, "page"))
                nextId = LoadRuleSetPage(child, group.Items, nextId);
        }
        menu.push_back(std::move(group));
        return nextId;
    }

    if (nextId > kRuleSetMenuLastId) {
        TT_LOG(wxLOG_Warning, LOG_MENU_IDS_EXHAUSTED,
               "No menu id left for page \"%s\" of %s: it has no menu item", name,
               m_host.GetCurrentRuleSetName());
        // The id comes back unchanged, so each later leaf page is turned away here too. The page
        // isn't put in the page map either.
        return nextId;
    }
    RuleSetMenuItem item;
    item.Text = RuleSetMenuText(name, "Unnamed Page");
    item.MenuId = nextId;
    menu.push_back(std::move(item));
    RuleSetPage record;
    record.MenuId = nextId;
    // Keeps the name as declared, which may be empty; only the menu text takes the fallback.
    record.Name = name;
    const wxString rulesDirectory = m_host.GetRulesDirectory();
    for (const wxXmlNode* child = page->GetChildren(); child; child = child->GetNext()) {
        if (IsElement(child, "file"))
            record.Files.push_back(RuleSetPath(rulesDirectory, child));
    }
    // The entry is filed under the same id as the menu item, which is how FindRuleSetMenuChoice
    // gets from the command to the page's files.
    m_host.GetPageMap().emplace(nextId, std::move(record));
    return nextId + 1;
}

// Serves both a list's own key and the keys of its filters; segments already in the vector stay,
// and their order is document order.
bool RuleSetLoader::LoadRuleSetKey(const wxXmlNode* key, std::vector<RuleSetKeySegment>& segments)
{
    if (!key || !IsElement(key, "key"))
        return false;
    for (const wxXmlNode* c = key->GetChildren(); c; c = c->GetNext()) {
        if (!IsElement(c, "segment"))
            continue;
        RuleSetKeySegment segment;
        segment.Node = c->GetAttribute("node", "");
        segment.Type = c->GetAttribute("type", "string");
        // A segment without a "length" is read as "-1", which keeps it distinct from one that
        // declares 0.
        segment.Length = ttScanInt(c->GetAttribute("length", "-1"));
        segments.push_back(std::move(segment));
    }
    return true;
}
