// ttListItem (one row of the sheets' list control: cell texts, id, sort key)
// and ttHeaderItem (one column: title, data-store node, width, type, ...),
// with the column types, the reading of a "header" element and the row order.
// Value types; GUI thread, like the list control that holds them.
#pragma once

#include <vector>

#include <wx/arrstr.h>
#include <wx/headercol.h>
#include <wx/string.h>

class wxXmlNode;

// Column type codes, shared with the fields of a ruleset list's data store.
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

class ttHeaderItem : public wxHeaderColumn
{
  public:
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

    ttHeaderItem() = default;

    // A column from a sheet definition's "header" element: attributes
    // "name", "node", "extra", "width", "pad", "width-guide", "type" and
    // "align". Any other node, or none, gives the defaults.
    static ttHeaderItem FromXml(const wxXmlNode* element);

    // The column type of a type word, compared whole after lower-casing;
    // TT_COLUMN_TEXT for any other word, the empty one included.
    static int ParseColumnType(const wxString& word);

    // What the toolkit's header control asks of a column.
    wxString GetTitle() const override { return Title; }
    wxBitmap GetBitmap() const override;
    int GetWidth() const override { return Width; }
    int GetMinWidth() const override { return 20; }
    wxAlignment GetAlignment() const override { return static_cast<wxAlignment>(Alignment); }
    // Resizable and reorderable; neither sortable nor hidden.
    int GetFlags() const override { return wxCOL_RESIZABLE | wxCOL_REORDERABLE; }
    bool IsSortKey() const override { return SortKey; }
    bool IsSortOrderAscending() const override { return Ascending; }
};

class ttListItem : public wxArrayString
{
  public:
    wxString Id;           // names the row within its list; may be empty or repeated
    wxString Key;          // sort key when rows are sorted by key
    void* Data = nullptr;  // the record the row stands for; not owned
    bool Checked = false;  // drawn in bold, with a check mark in check mode

    ttListItem() = default;
    ttListItem(const wxArrayString& cells, const wxString& id, const wxString& key, void* data);

    // The cell at index.
    // REQUIRES: 0 <= index < GetCount(); otherwise an assertion "Index must
    // be within bounds" is reported and the empty text returned.
    wxString GetAt(int index) const;

    // The cell's sort text for a column type: "%012d" of the cell read as an
    // integer for TT_COLUMN_INT, "%012.2f" of it read as a real for
    // TT_COLUMN_REAL, the text itself otherwise. Same REQUIRES as GetAt.
    wxString GetAtAs(int index, int columnType) const;

    // The sort key. An empty key reports the assertion "!Key.IsEmpty()".
    wxString GetKey() const;

    // Every cell followed by "|" ("a|b|c|"); the empty text without cells.
    wxString ToText() const;

    // True when a comes before b. Sorted by key when sortColumn < 0,
    // otherwise by the sort text of column sortColumn followed by that of
    // column 0, each typed by its column in columns (a cell a row lacks
    // counts as the empty text). Texts are compared by character code;
    // descending reverses the order. Equal texts: false either way.
    static bool CompareBy(const ttListItem& a, const ttListItem& b, int sortColumn, bool ascending,
                          const std::vector<ttHeaderItem>& columns);
};
