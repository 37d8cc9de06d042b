// ListDataStore: the fields (table columns) that an entry of a ruleset list
// contributes to a table row, in document order, with a look-up by name.
// ListDataField: one field, read from a "data" element. Value types; GUI
// thread, like the ruleset and the sheets that use them.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <wx/string.h>

class wxXmlNode;

// Where the value of a field is kept.
enum : int32_t
{
    LIST_STORE_NONE = 0,  // a "store" word the program does not know: no kind
    LIST_STORE_REMOTE = 1,
    LIST_STORE_LOCAL = 2,
    LIST_STORE_EXTERNAL = 3,
};

class ListDataField
{
  public:
    wxString Node;           // the entry attribute the field shows
    int32_t ColumnType = 1;  // ListColumn::ParseType of "type"
    wxString Name;           // defaults to Node
    int32_t StoreKind = LIST_STORE_REMOTE;

    // From the attributes "store" (default "remote"), "node" (default
    // empty), "type" (default "string") and "name" (default the node). The
    // element's name is not checked.
    explicit ListDataField(const wxXmlNode& element);
    ListDataField(const wxString& node, int32_t columnType, const wxString& name,
                  int32_t storeKind);
};

class ListDataStore
{
  public:
    // Appends the field and indexes its name unless the name is indexed
    // already (the later field is then reachable only by position).
    void Add(ListDataField field);

    // The position of the field indexed under that name; -1 when none.
    int FindField(const wxString& name) const;

    // The fields in the order they were added.
    const std::vector<ListDataField>& Fields() const { return m_fields; }
    bool IsEmpty() const { return m_fields.empty(); }
    size_t Count() const { return m_fields.size(); }

  private:
    std::vector<ListDataField> m_fields;
    std::map<wxString, int> m_index;  // name -> position; the first field of a name
};
