// The ruleset database of a game: every list a ruleset declares
// (RuleSetList: weapons, spells, equipment ...) with its entries indexed by a
// sort key, by id and by the values of filter attributes, plus the records a
// list is made of (sort key segments, filters, entry page blocks).
// Filled by the ruleset loader when a game starts, read by the sheets, the
// panels and the game session, emptied when the game shuts down.
// GUI thread only; no lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "DurodIve/rules/ListDataStore.h"
#include "DurodIve/rules/ListTable.h"
#include "DurodIve/rules/RuleSetEntry.h"
#include "TtGameLib/TTID.h"

class PickListStore;
class wxXmlNode;

// One part of a sort key.
struct RuleSetKeySegment
{
    wxString Node;             // entry attribute the segment reads
    wxString Type = "string";  // "int", "real", "boolean", "ttid"; else text
    int32_t Length = -1;       // segment width; -1 counts as 8
};

// One way of browsing a list by the values of one attribute (or child list).
struct RuleSetFilter
{
    using Entries = std::multimap<wxString, const RuleSetEntry*>;

    // Key of the entries inside one value; none: the entry's name.
    std::vector<RuleSetKeySegment> KeySegments;
    wxString Node;                   // the attribute whose values are offered
    wxString Label = "Filter By: ";  // caption of the filter's choices
    // Distinct values in order of first appearance while loading; sorted
    // once the list is loaded.
    std::vector<wxString> Values;
    // Value -> the entries having it, in key order (not owned).
    std::map<wxString, Entries> Index;
};

// One block of the HTML page of a list's entries.
struct RuleSetPageItem
{
    wxString Template;    // markup in which each "<node></node>" stands for the value
    wxString Node;        // entry attribute shown; empty: always shown, value empty
    wxString LookupList;  // lookup list turning the value into the text shown
    bool Chart = false;   // read from the file; not used
};

class RuleSetList
{
  public:
    using Entries = std::multimap<wxString, const RuleSetEntry*>;

    // In key order (case-sensitive character order); equal keys keep the
    // order they were added in. Not owned.
    Entries EntriesByKey;
    wxString Name;                    // display name, the menu text
    wxString DefaultVariable;         // the list's "defvar"
    std::vector<ListColumn> Headers;  // the chart columns in document order
    bool ChoosingEnabled = false;
    // One filter per node; the first filter of a node wins.
    std::map<wxString, RuleSetFilter> Filters;
    std::vector<RuleSetPageItem> PageItems;
    std::vector<RuleSetKeySegment> KeySegments;
    ListDataStore DataStore;

    RuleSetList(const wxString& name, const wxString& defaultVariable);

    // The sort key of an entry under key segments, each appended without
    // separator, d being the segment's length (8 for -1):
    //   "int"     "%0*d" of (d, the attribute as integer, -1 when absent)
    //   "real"    "%*.*f" of (d, d, the attribute as real, 0 when absent)
    //   "boolean" "1" or "0"
    //   "ttid"    the entry's id text, "(invalid)" for the empty id
    //   other     length -1: the attribute's text; else "%-*.*s" of (d, d, text)
    // Widths are limited to 4096 characters, real precisions to 100 decimals.
    static wxString MakeKey(const std::vector<RuleSetKeySegment>& segments,
                            const RuleSetEntry& entry);

    // The table row of an entry: one cell per data-store field, in order.
    // Remote fields show "1"/"0" for true/false columns, the id text for id
    // columns and the attribute named by the field's node otherwise; local
    // and external fields give empty cells. The row's id and key stay
    // empty; the caller sets the key (and makes the list control's row of it).
    ListRow MakeListItem(const RuleSetEntry& entry) const;

    // Copies the data-store field whose node equals name; false when none.
    bool FindDataField(const wxString& name, ListDataField& field) const;

    // Sorts every filter's values in ascending character order.
    void SortFilterValues();
};

class RuleSet
{
  public:
    using Lists = std::map<wxString, std::unique_ptr<RuleSetList>>;

    RuleSet() = default;
    RuleSet(const RuleSet&) = delete;
    RuleSet& operator=(const RuleSet&) = delete;

    // A new empty list registered under the node name (the element name of
    // its entries); null, changing nothing, when the node name is taken.
    RuleSetList* AddList(const wxString& node, const wxString& name,
                         const wxString& defaultVariable);
    RuleSetList* FindList(const wxString& node) const;
    const RuleSetEntry* FindEntry(const TTID& id) const;

    // Reads an entry element (see RuleSetEntry::ReadXml, files resolved
    // against rulesDirectory) and files it in the list registered under node:
    // by its sort key (the list's key segments, else its name; an entry with
    // neither segments nor name is in no list's entries), by id (the first
    // entry of an id wins) and under each filter value it has. Null when no
    // list has that node name, nothing filed.
    const RuleSetEntry* AddEntry(const wxXmlNode* element, const wxString& node,
                                 const wxString& rulesDirectory = wxString());

    // Destroys every list and every entry and empties both indexes. The list
    // menu ids stay.
    void Clear();

    // Menu command id -> list node name of the game resources menu; an id
    // already recorded keeps its node.
    void AddListMenuId(int32_t menuId, const wxString& node);
    // The node recorded for the id, or null.
    const wxString* FindListMenuId(int32_t menuId) const;
    const std::map<int32_t, wxString>& GetListMenuIds() const { return m_listMenuIds; }
    // Forgets every list menu id (the game resources menu goes with its game).
    void ClearListMenuIds() { m_listMenuIds.clear(); }

    const Lists& GetLists() const { return m_lists; }
    size_t GetEntryCount() const { return m_entries.size(); }
    const std::map<TTID, const RuleSetEntry*>& GetEntriesById() const { return m_byId; }

  private:
    std::vector<std::unique_ptr<RuleSetEntry>> m_entries;
    std::map<TTID, const RuleSetEntry*> m_byId;
    Lists m_lists;
    std::map<int32_t, wxString> m_listMenuIds;
};

// The HTML page of an entry: "<html><body>", then each page item whose node
// is empty or names an attribute the entry has, with every "<node></node>"
// of its template replaced by the attribute's value (translated through the
// item's lookup list when it names one), then "</body></html>".
wxString MakeEntryHtmlPage(const std::vector<RuleSetPageItem>& items, const RuleSetEntry& entry,
                           const PickListStore& lookups);
