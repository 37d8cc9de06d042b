// The radio item of character sheets.
#include "DurodIve/charsheet/ttSheetItemRadio.h"

#include <algorithm>

#include <wx/radiobut.h>

#include "DurodIve/charsheet/WndCharSheet.h"

namespace {

// Shows one variable as a column of radio buttons, each standing for the value at its own index.
// RefreshFromData goes from the variable to the button and OnRadio from the button to the
// variable. The hidden m_none shares the group and takes the selection when no value matches, so
// no visible option looks chosen.
constexpr int kFirstOptionId = 1;
constexpr int kLastOptionId = 100;

}  // namespace

ttSheetItemRadio::ttSheetItemRadio(WndCharSheet* sheet, wxWindowID id, const wxArrayString& labels,
                                   const wxArrayString& values, const wxPoint& pos,
                                   const wxSize& size, long style)
    : ttSheetItem(sheet, id, pos, size, style, wxString(), wxString()), m_values(values)
{
    wxASSERT_MSG(labels.size() == values.size(), "one value per option");
    int y = 0;
    int width = 0;
    int bottom = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
        // wxRB_GROUP on the first button opens the group, and the following ones join it; m_none
        // opens one itself only when there are no labels.
        auto* button = new wxRadioButton(this, int(i) + kFirstOptionId, labels[i], wxPoint(0, y),
                                         wxDefaultSize, i == 0 ? wxRB_GROUP : 0, wxDefaultValidator,
                                         "radioButton");
        const wxSize best = button->GetSize();
        width = std::max(width, best.x);
        bottom = y + best.y;
        y = bottom + 4;
        m_buttons.push_back(button);
    }
    m_none = new wxRadioButton(this, wxID_ANY, wxString(), wxPoint(0, 0), wxDefaultSize,
                               labels.empty() ? wxRB_GROUP : 0);
    m_none->Hide();

    Bind(wxEVT_RADIOBUTTON, &ttSheetItemRadio::OnRadio, this, kFirstOptionId, kLastOptionId);
    // The gap after the last button is not counted: two buttons 20 high end at 44, which gives a
    // height of 50.
    const wxSize own(width + 6, bottom + 6);
    SetInitialSize(own);
    SetMinSize(own);
}

ttSheetItemRadio::~ttSheetItemRadio()
{
    Unbind(wxEVT_RADIOBUTTON, &ttSheetItemRadio::OnRadio, this, kFirstOptionId, kLastOptionId);
}

void ttSheetItemRadio::RefreshFromData()
{
    const wxString value = GetSheet()->GetValue(GetVariableName());
    bool matched = false;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        // With duplicate values the first button wins.
        if (!matched && i < m_values.size() && m_values[i] == value) {
            m_buttons[i]->SetValue(true);
            matched = true;
        }
    }
    if (!matched)
        m_none->SetValue(true);
}

void ttSheetItemRadio::OnRadio(wxCommandEvent&)
{
    // m_none is not in m_buttons, so selecting it stores nothing.
    for (size_t i = 0; i < m_buttons.size() && i < m_values.size(); ++i) {
        if (m_buttons[i]->GetValue()) {
            SetSheetVariable(GetVariableName(), m_values[i], TREAT_AS_INT);
            return;
        }
    }
}
