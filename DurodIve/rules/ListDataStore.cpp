// The fields of a ruleset list's data store.
#include "DurodIve/rules/ListDataStore.h"

#include <utility>

#include <wx/xml/xml.h>

#include "DurodIve/rules/ListTable.h"

ListDataField::ListDataField(const wxXmlNode& element)
{
    // A missing attribute means remote, whereas a present but unknown word, or an empty one, ends
    // as LIST_STORE_NONE.
    const wxString store = element.GetAttribute("store", "remote");
    if (store == "remote")
        StoreKind = LIST_STORE_REMOTE;
    else if (store == "local")
        StoreKind = LIST_STORE_LOCAL;
    else if (store == "external")
        StoreKind = LIST_STORE_EXTERNAL;
    else
        StoreKind = LIST_STORE_NONE;
    Node = element.GetAttribute("node");
    ColumnType = ListColumn::ParseType(element.GetAttribute("type", "string"));
    // Node must be read before this line, since it is the fallback name.
    Name = element.GetAttribute("name", Node);
}

ListDataField::ListDataField(const wxString& node, int32_t columnType, const wxString& name,
                             int32_t storeKind)
    : Node(node), ColumnType(columnType), Name(name), StoreKind(storeKind)
{
}

void ListDataStore::Add(ListDataField field)
{
    // Copied before the move below empties the field.
    const wxString name = field.Name;
    m_fields.push_back(std::move(field));
    // emplace keeps an existing entry: adding "hp", "ac", "hp" indexes hp at 0 and ac at 1, with
    // three fields stored.
    m_index.emplace(name, static_cast<int>(m_fields.size() - 1));
}

int ListDataStore::FindField(const wxString& name) const
{
    const auto it = m_index.find(name);
    return it == m_index.end() ? -1 : it->second;
}
