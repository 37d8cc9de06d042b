// List rows and columns of the sheets' list control.
#include "DurodIve/charsheet/ttListItem.h"

#include <string>

#include <wx/bitmap.h>
#include <wx/defs.h>

#include "TtGameLib/ttScan.h"
#include "TtGameLib/ttText.h"

namespace {

// printf's zero padding to width 12: zeros after the sign for numbers,
// blanks in front of an infinity or NaN.
wxString padTo12(std::string digits)
{
    // A text already 12 characters or longer passes unchanged. Otherwise "-5" gets ten zeros after
    // its sign and becomes "-00000000005", and "3.50" gets eight in front and becomes
    // "000000003.50".
    const size_t width = 12;
    if (digits.size() < width) {
        const size_t fill = width - digits.size();
        // The last character tells a number from "inf" or "nan": a formatted number ends in a
        // digit, the others in a letter.
        const bool number = !digits.empty() && (digits.back() >= '0' && digits.back() <= '9');
        if (!number)
            digits.insert(0, fill, ' ');
        else if (digits[0] == '-')
            digits.insert(1, fill, '0');
        else
            digits.insert(0, fill, '0');
    }
    return wxString::FromAscii(digits.c_str());
}

// The sort text of a cell, empty for a cell the row lacks.
wxString cellSortText(const ttListItem& row, int index, int columnType)
{
    if (index < 0 || static_cast<size_t>(index) >= row.GetCount())
        return wxString();
    return row.GetAtAs(index, columnType);
}

int columnType(const std::vector<ttHeaderItem>& columns, int index)
{
    // Both bounds are checked before the cast, as a negative index would turn into a huge unsigned
    // one. After the assertion the sort still goes on, reading the cell as plain text.
    if (index < 0 || static_cast<size_t>(index) >= columns.size()) {
        wxFAIL_MSG("sort column must be a column of the list");
        return TT_COLUMN_TEXT;
    }
    return columns[static_cast<size_t>(index)].Type;
}

wxString rowSortText(const ttListItem& row, int column, const std::vector<ttHeaderItem>& columns)
{
    // Joining the two texts lets column 0 decide between rows whose sort cells are equal: "Sword"
    // and "Axe" under the same "x" compare as "xSword" and "xAxe".
    return cellSortText(row, column, columnType(columns, column)) +
           cellSortText(row, 0, columnType(columns, 0));
}

bool isNumberColumn(int type)
{
    return type == TT_COLUMN_INT || type == TT_COLUMN_REAL;
}

// A number cell's value as its column reads it; a cell the row lacks is 0.
double cellNumber(const ttListItem& row, int index, int type)
{
    if (index < 0 || static_cast<size_t>(index) >= row.GetCount())
        return 0;
    const wxString& cell = row[static_cast<size_t>(index)];
    return type == TT_COLUMN_INT ? double(ttScanInt(cell)) : ttScanDouble(cell);
}

// -1, 0 or 1 as a's cell of the column comes before, with or after b's.
int compareCells(const ttListItem& a, const ttListItem& b, int column, int type)
{
    if (isNumberColumn(type)) {
        const double x = cellNumber(a, column, type);
        const double y = cellNumber(b, column, type);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Reached for a text column 0 that breaks a tie between numbers; the number columns have
    // returned above.
    return cellSortText(a, column, type).compare(cellSortText(b, column, type));
}

}  // namespace

ttHeaderItem ttHeaderItem::FromXml(const wxXmlNode* element)
{
    return ttHeaderItem(ListColumn::FromXml(element));
}

int ttHeaderItem::ParseColumnType(const wxString& word)
{
    return ListColumn::ParseType(word);
}

wxBitmap ttHeaderItem::GetBitmap() const
{
    // An invalid bitmap tells the header control that the column has no image.
    return wxBitmap();
}

ttListItem::ttListItem(const wxArrayString& cells, const wxString& id, const wxString& key,
                       void* data)
    : ListRow(cells, id, key), Data(data)
{
}

wxString ttListItem::GetAt(int index) const
{
    wxCHECK_MSG(index >= 0 && static_cast<size_t>(index) < GetCount(), wxString(),
                "Index must be within bounds");
    return Item(static_cast<size_t>(index));
}

wxString ttListItem::GetAtAs(int index, int columnType) const
{
    wxCHECK_MSG(index >= 0 && static_cast<size_t>(index) < GetCount(), wxString(),
                "Index must be within bounds");
    const wxString& cell = Item(static_cast<size_t>(index));
    switch (columnType) {
        case TT_COLUMN_INT:
            // Equal widths make text order follow number order for values from zero up: 9 and 10
            // become "000000000009" and "000000000010", where the bare texts would sort "10"
            // first.
            return padTo12(std::to_string(ttScanInt(cell)));
        case TT_COLUMN_REAL:
            return padTo12(ttFormatFixed(ttScanDouble(cell), 2));
        default:
            return cell;
    }
}

wxString ttListItem::GetKey() const
{
    // The assertion only reports; the empty key is still returned and sorts before other keys.
    wxASSERT_MSG(!Key.IsEmpty(), "!Key.IsEmpty()");
    return Key;
}

wxString ttListItem::ToText() const
{
    wxString text;
    for (const wxString& cell : *this) {
        text += cell;
        text += '|';
    }
    return text;
}

bool ttListItem::CompareBy(const ttListItem& a, const ttListItem& b, int sortColumn, bool ascending,
                           const std::vector<ttHeaderItem>& columns)
{
    int order;
    // A negative sortColumn means the key, so it must not reach columnType, which would report it
    // as a bad column.
    const int type = sortColumn < 0 ? TT_COLUMN_TEXT : columnType(columns, sortColumn);
    if (sortColumn < 0) {
        order = a.GetKey().compare(b.GetKey());
    } else if (isNumberColumn(type)) {
        // Numbers order by value (their padded sort texts would put -5
        // before -10); ties go by column 0.
        order = compareCells(a, b, sortColumn, type);
        // Two rows with 7 in the sort column are ordered by their first cells, read by column 0's
        // own type rather than by the sort column's.
        if (order == 0)
            order = compareCells(a, b, 0, columnType(columns, 0));
    } else {
        order = rowSortText(a, sortColumn, columns).compare(rowSortText(b, sortColumn, columns));
    }
    // Both directions use a strict comparison because the standard sorts need one: equal rows give
    // order 0 and answer false either way. Negating the ascending answer for descending would
    // claim that each of two equal rows comes first.
    return ascending ? order < 0 : order > 0;
}
