// The entry dialog of the sheets' list items.
#include "DurodIve/charsheet/DlgGenericListAdd.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DurodIve/rules/RuleSet.h"

namespace {

// Builds one text field per chart column that has a cell, and writes the texts into the dialog's
// own copy of the row on OK. CellOfColumn decides which cell a column edits; the constructor
// records the answer in m_cells beside the field in m_fields, and both stay indexed by chart
// column. TransferDataFromWindow first checks all fields and only then stores them, reporting a
// refusal through ShowError.
constexpr int kLabelWidth = 100;
// A column that gives no width guide nor width still gets a usable field.
constexpr int kFallbackFieldWidth = 150;

}  // namespace

int DlgGenericListAdd::CellOfColumn(const RuleSetList& list, size_t column)
{
    if (list.DataStore.IsEmpty())
        return int(column);
    const std::vector<ListDataField>& fields = list.DataStore.Fields();
    // Columns and data fields may be in different orders, so they are matched by node: a column
    // whose node is third among the fields edits cell 2. The column index is not checked and must
    // be within Headers.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].Node == list.Headers[column].Node)
            return int(i);
    return -1;
}

DlgGenericListAdd::DlgGenericListAdd(wxWindow* parent, const RuleSetList& list,
                                     const ttListItem& row, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialog"),
      m_row(row)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    for (size_t i = 0; i < list.Headers.size(); ++i) {
        const ListColumn& column = list.Headers[i];
        const int cell = CellOfColumn(list, i);
        m_cells.push_back(cell);
        if (cell < 0) {
            // A null keeps m_fields as long as m_cells, so that one index serves both.
            m_fields.push_back(nullptr);
            continue;
        }
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        auto* label = new wxStaticText(this, wxID_ANY, column.Title, wxDefaultPosition,
                                       wxDefaultSize, wxALIGN_RIGHT, "staticText");
        label->SetMinSize(wxSize(std::max(kLabelWidth, label->GetBestSize().x), wxDefaultCoord));
        // A width guide is a sample text, measured in the dialog's font; it takes precedence over
        // the column's width.
        int width = column.WidthGuide.empty() ? column.Width : GetTextExtent(column.WidthGuide).x;
        if (width <= 0)
            width = kFallbackFieldWidth;
        // A row may have fewer cells than the chart needs; a missing cell shows as empty.
        const wxString value = size_t(cell) < m_row.GetCount() ? m_row[size_t(cell)] : wxString();
        // The id follows the chart column, not the count of fields made: column 2 gets 1002 even
        // if column 1 was skipped.
        auto* field = new wxTextCtrl(this, ID_FIRST_FIELD + int(i), value, wxDefaultPosition,
                                     wxDefaultSize, wxBORDER_SUNKEN, wxDefaultValidator, "text");
        field->SetMinSize(wxSize(std::max(width, field->GetBestSize().x), wxDefaultCoord));
        line->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        line->AddSpacer(10);
        line->Add(field, 1, wxEXPAND);
        top->Add(line, 0, wxALL | wxEXPAND, 5);
        m_fields.push_back(field);
    }

    m_error = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                               "staticText");
    m_error->SetForegroundColour(wxColour(160, 0, 0));
    m_error->Hide();
    top->Add(m_error, 0, wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK), 0, wxALL, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 10);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);

    SetSizerAndFit(top);
    CentreOnParent();
}

wxTextCtrl* DlgGenericListAdd::GetField(size_t column) const
{
    return column < m_fields.size() ? m_fields[column] : nullptr;
}

void DlgGenericListAdd::ShowError(const wxString& text)
{
    m_errorText = text;
    m_error->SetLabel(text);
    m_error->Show();
    // A hidden text takes no room in the sizer, so once it is shown the dialog must be fitted
    // again to make space for it.
    GetSizer()->SetSizeHints(this);
    Layout();
}

bool DlgGenericListAdd::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    // Refers to the first field that exists, which need not be chart column 0.
    bool first = true;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (!m_fields[i])
            continue;
        const wxString text = m_fields[i]->GetValue();
        if (text.find('|') != wxString::npos) {
            ShowError("A field cannot hold \"|\".");
            m_fields[i]->SetFocus();
            return false;
        }
        if (first && text.empty()) {
            ShowError("The first field must not be empty.");
            m_fields[i]->SetFocus();
            return false;
        }
        first = false;
    }
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (!m_fields[i])
            continue;
        const size_t cell = size_t(m_cells[i]);
        // Pads a short row: with one cell present and cell 3 to write, three empty cells are added
        // first.
        while (m_row.GetCount() <= cell)
            m_row.Add(wxString());
        m_row[cell] = m_fields[i]->GetValue();
    }
    return true;
}
