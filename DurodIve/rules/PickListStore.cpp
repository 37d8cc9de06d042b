/*
 * Fills the pick and lookup lists from XML elements and answers queries by name. Both readers
 * gather a whole list in a local container and then emplace it, which leaves a list already stored
 * under that name untouched. The getters search with find instead of the index operator, so asking
 * for an unknown name adds nothing to the maps.
 */
#include "DurodIve/rules/PickListStore.h"

#include <wx/xml/xml.h>

#include "TtGameLib/XmlHelpers.h"

namespace {

bool IsItem(const wxXmlNode* node)
{
    return node->GetType() == wxXML_ELEMENT_NODE && node->GetName() == "li";
}

}  // namespace

bool PickListStore::ProcessPickList(const wxXmlNode* element)
{
    wxString name;
    if (!element || !element->GetAttribute("name", &name))
        return false;
    std::vector<wxString> items;
    for (const wxXmlNode* n = element->GetChildren(); n; n = n->GetNext()) {
        if (IsItem(n))
            items.push_back(XmlNodeToPlainText(n->GetChildren()));
    }
    m_pickLists.emplace(name, std::move(items));
    return true;
}

bool PickListStore::ProcessLookupList(const wxXmlNode* element)
{
    wxString name;
    if (!element || !element->GetAttribute("name", &name))
        return false;
    LookupList values;
    for (const wxXmlNode* n = element->GetChildren(); n; n = n->GetNext()) {
        wxString key;
        if (IsItem(n) && n->GetAttribute("id", &key))
            values.emplace(key, XmlNodeToPlainText(n->GetChildren()));
    }
    m_lookupLists.emplace(name, std::move(values));
    return true;
}

std::vector<wxString> PickListStore::GetPickList(const wxString& name) const
{
    const auto it = m_pickLists.find(name);
    return it == m_pickLists.end() ? std::vector<wxString>() : it->second;
}

wxString PickListStore::GetLookupValue(const wxString& listName, const wxString& key) const
{
    const auto list = m_lookupLists.find(listName);
    // An unknown list and an unknown key both give empty text, so a caller cannot tell either from
    // a stored empty value.
    if (list == m_lookupLists.end())
        return wxString();
    const auto value = list->second.find(key);
    return value == list->second.end() ? wxString() : value->second;
}
