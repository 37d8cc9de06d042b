// DlgGenericListAdd: the "Add/Edit Entry" dialog of a sheet's list item, in
// which the user types the cells of one row by hand: one labelled field per
// column of the ruleset list's chart, over OK and Cancel. The dialog edits
// a copy of the row; the caller reads it back after OK. OK is refused, with
// the reason shown in the dialog, while a field holds a "|" (the bar ends a
// cell in the stored form of a row) or the first field is empty (a new row
// is stored under it). GUI thread.
#pragma once

#include <vector>

#include <wx/dialog.h>

#include "DurodIve/charsheet/ttListItem.h"

class RuleSetList;
class wxStaticText;
class wxTextCtrl;

class DlgGenericListAdd : public wxDialog
{
  public:
    static constexpr wxWindowID ID_FIRST_FIELD = 1000;

    // list: the ruleset list whose chart columns give the fields (not kept
    // beyond the constructor); row: the row shown, copied.
    DlgGenericListAdd(wxWindow* parent, const RuleSetList& list, const ttListItem& row,
                      const wxString& title);

    // The base transfer, then each field's text into its cell of the row;
    // false, changing nothing, when a field is refused (see above).
    bool TransferDataFromWindow() override;

    // The cell that chart column i edits: the cell of the data-store field
    // of the column's node when the list has a data store (-1 when it has
    // no such field), else cell i.
    static int CellOfColumn(const RuleSetList& list, size_t column);

    const ttListItem& GetRow() const { return m_row; }
    // The field of chart column i; null when the column has no cell.
    wxTextCtrl* GetField(size_t column) const;
    const wxString& GetError() const { return m_errorText; }

  private:
    void ShowError(const wxString& text);

    ttListItem m_row;
    std::vector<wxTextCtrl*> m_fields;  // per chart column; null without a cell
    std::vector<int> m_cells;           // per chart column: the cell it edits
    wxStaticText* m_error;
    wxString m_errorText;
};
