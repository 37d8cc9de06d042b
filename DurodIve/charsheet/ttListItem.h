// ttListItem (one row of the sheets' list control: cell texts, id, sort key,
// data and check flag) and ttHeaderItem (one column: title, data-store node,
// width, type, ... and what the toolkit's header control asks of it), built
// on the rules' table records (ListRow, ListColumn, the column types), with
// the reading of a "header" element and the row order. Value types; GUI
// thread, like the list control that holds them.
#pragma once

#include <vector>

#include <wx/headercol.h>
#include <wx/string.h>

#include "DurodIve/rules/ListTable.h"

class wxXmlNode;

class ttHeaderItem : public wxHeaderColumn, public ListColumn
{
  public:
    ttHeaderItem() = default;
    // The column of a ruleset list's chart.
    explicit ttHeaderItem(const ListColumn& column) : ListColumn(column) {}

    // A column from a sheet definition's "header" element (see
    // ListColumn::FromXml).
    static ttHeaderItem FromXml(const wxXmlNode* element);

    // The column type of a type word (see ListColumn::ParseType).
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

class ttListItem : public ListRow
{
  public:
    void* Data = nullptr;  // the record the row stands for; not owned
    bool Checked = false;  // drawn in bold, with a check mark in check mode

    ttListItem() = default;
    ttListItem(const wxArrayString& cells, const wxString& id, const wxString& key, void* data);
    // The row of a ruleset list's entry, with its cells, id and key.
    explicit ttListItem(const ListRow& row, void* data = nullptr) : ListRow(row), Data(data) {}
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

    // True when a comes before b. Sorted by key when sortColumn < 0; by the
    // cells' values when sortColumn is an integer or real column, ties going
    // by column 0 (a cell a row lacks counts as 0); otherwise by the sort
    // text of column sortColumn followed by that of column 0, each typed by
    // its column in columns (a cell a row lacks counts as the empty text).
    // Texts are compared by character code; descending reverses the order.
    // Equal: false either way.
    static bool CompareBy(const ttListItem& a, const ttListItem& b, int sortColumn, bool ascending,
                          const std::vector<ttHeaderItem>& columns);
};
