// PickListStore: the pick lists (name -> ordered texts) and lookup lists
// (name -> key -> text) that rulesets and sheet definitions declare. The main
// frame keeps one for the whole run; it only grows, and the first list of a
// name wins, so a file read later never changes a list read earlier.
// Names and keys compare case-sensitively. GUI thread only; no lock.
#pragma once

#include <map>
#include <vector>

#include <wx/string.h>

#include "DurodIve/rules/CharParser.h"

class wxXmlNode;

class PickListStore : public PickListHandler
{
  public:
    using PickLists = std::map<wxString, std::vector<wxString>>;
    using LookupList = std::map<wxString, wxString>;
    using LookupLists = std::map<wxString, LookupList>;

    // A "picklist" element: its items are the texts of its "li" children in
    // document order (each written back as markup with white space runs
    // collapsed to one blank, nothing trimmed; an empty "li" is an empty
    // item). False, storing nothing, when the element has no "name"
    // attribute; true otherwise, also when the name was taken and the new list
    // was dropped.
    bool ProcessPickList(const wxXmlNode* element) override;

    // A "lookup-list" element: every "li" child with an "id" attribute maps
    // that id to its text (the first item of a key wins); "li" without "id"
    // are ignored. Same result rule as ProcessPickList.
    bool ProcessLookupList(const wxXmlNode* element);

    // A copy of the named list; empty when no list has that name.
    std::vector<wxString> GetPickList(const wxString& name) const;

    // The key's value in the named lookup list; empty when the list or the
    // key is unknown.
    wxString GetLookupValue(const wxString& listName, const wxString& key) const;

    const PickLists& GetPickLists() const { return m_pickLists; }
    // Forgets every pick and lookup list.
    void Clear()
    {
        m_pickLists.clear();
        m_lookupLists.clear();
    }
    const LookupLists& GetLookupLists() const { return m_lookupLists; }

  private:
    PickLists m_pickLists;
    LookupLists m_lookupLists;
};
