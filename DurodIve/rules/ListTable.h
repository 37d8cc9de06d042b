// The table records of a ruleset list as the rules read them, without any
// window: the column type codes, one chart column (ListColumn, read from a
// "header" element) and one table row (ListRow: its cell texts, id and key).
// The sheets' list control builds its column (ttHeaderItem) and row
// (ttListItem) on these. Value types.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

class wxXmlNode;

// Column type codes, shared by the chart columns and the fields of a ruleset
// list's data store.
enum : int
{
    TT_COLUMN_TEXT = 1,  // any other word
    TT_COLUMN_BOOL = 2,  // "boolean", "bool", "checkbox"
    TT_COLUMN_LINK = 3,  // "link"
    TT_COLUMN_INT = 4,   // "integer", "int"
    TT_COLUMN_REAL = 5,  // "float", "real"
    TT_COLUMN_TTID = 6,  // "ttid", "key": a hidden id column
    TT_COLUMN_PICK = 7,  // "yoink", "pickme"
};

// One column of a list's chart.
struct ListColumn
{
    wxString Title;
    wxString Node;        // the data-store field whose value the column shows
    int Width = -1;       // pixels; -1: computed by the list
    int Pad = 0;          // pixels kept free at the right of every cell
    wxString WidthGuide;  // sample text whose width is used when Width is -1
    int Type = TT_COLUMN_TEXT;
    int Alignment = 0;  // 0 left, wxALIGN_RIGHT or wxALIGN_CENTER
    int Extra = 0;
    bool SortKey = false;  // the rows are sorted by this column
    bool Ascending = false;

    // A column from a "header" element: attributes "name", "node", "extra",
    // "width", "pad", "width-guide", "type" and "align" (integers read as
    // atoi does, so an empty "width" is 0). Any other node, or none, gives
    // the defaults.
    static ListColumn FromXml(const wxXmlNode* element);

    // The column type of a type word, compared whole after lower-casing;
    // TT_COLUMN_TEXT for any other word, the empty one included.
    static int ParseType(const wxString& word);
};

// One table row: the cells (the inherited texts) with the row's id and sort
// key, which the row's maker sets.
class ListRow : public wxArrayString
{
  public:
    wxString Id;   // names the row within its list; may be empty or repeated
    wxString Key;  // sort key when rows are sorted by key

    ListRow() = default;
    ListRow(const wxArrayString& cells, const wxString& id, const wxString& key)
        : wxArrayString(cells), Id(id), Key(key)
    {
    }
};
