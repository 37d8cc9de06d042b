// The string item of character sheets.
#include "DurodIve/charsheet/ttSheetItemString.h"

#include <algorithm>

#include <wx/arrstr.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DurodIve/charsheet/WndCharSheet.h"
#include "TtGameLib/ttScan.h"

namespace {

// Shows one sheet variable in an edit control under a caption and stores it again on each text
// event. The constructor chooses among three kinds of control and keeps the choice in two flags.
// OnTextChanged and RefreshFromData test those flags in the same order to cast m_edit back to its
// real type. The first carries the control's value to the sheet, the second the sheet's value to
// the control.
constexpr wxWindowID ID_CAPTION = 1;
constexpr wxWindowID ID_EDIT = 2;

// Puts the text into the entry without a change event, keeping its caret.
void ReplaceKeepingCaret(wxTextEntry* entry, const wxString& text)
{
    // The caret is read first because replacing the text moves it. It is then held within the new
    // text: a caret at 8 ends at 5 when the new text has 5 characters.
    const long caret = entry->GetInsertionPoint();
    entry->ChangeValue(text);
    entry->SetInsertionPoint(caret < entry->GetLastPosition() ? caret : entry->GetLastPosition());
}

}  // namespace

ttSheetItemString::ttSheetItemString(WndCharSheet* sheet, wxWindowID id, const wxString& label,
                                     const std::vector<wxString>& pickList, const wxPoint& pos,
                                     const wxSize& size, long style, bool numberMode)
    : ttSheetItem(sheet, id, pos, size, style & wxBORDER_SIMPLE, wxString(), wxString()),
      m_hasPickList(!pickList.empty()),
      m_numberMode(numberMode)
{
    m_label = label;

    int tw = 0;
    int th = 0;
    GetTextExtent("AbCdEfGhIjKlMnOpQrStUvWxYz", &tw, &th);
    const int bx = ttSystemMetric(wxSYS_BORDER_X, this, 1);
    const int by = ttSystemMetric(wxSYS_BORDER_Y, this, 1);
    int w = tw;
    // The width acts as a percentage of the sample text: 50 with a sample of 200 pixels and a
    // border of 1 gives 100 - 2 = 98.
    if (size.x != -1)
        w = static_cast<int>(static_cast<double>(size.x) * tw / 100.0 - 2.0 * bx);
    int h = static_cast<int>(th * 2.4);

    m_caption = new wxStaticText(this, ID_CAPTION, label, wxPoint(2, 0), wxDefaultSize, 0);
    m_caption->SetFont(GetFont().Scaled(0.8333f));
    m_caption->SetInitialSize();  // a font set after creation does not resize the text
    const int lh = m_caption->GetSize().y;

    // What the caption and borders leave over: w 98, h 38, a caption of 14 and borders of 1 give
    // 96 by 22. The combo box works out its own, narrower size.
    wxSize editSize(w - 2 * bx, h - 2 * by - lh);
    // A pick list wins over number mode, so an item given both holds a combo box.
    if (m_hasPickList) {
        wxArrayString choices;
        for (const wxString& entry : pickList)
            choices.Add(entry);
        m_edit = new wxComboBox(this, ID_EDIT, wxString(), wxPoint(wxDefaultCoord, lh),
                                wxSize(w - 4 * bx, h - 2 * by - lh), choices,
                                wxBORDER_SIMPLE | wxTE_PROCESS_ENTER | wxCB_DROPDOWN);
    } else if (m_numberMode) {
        m_edit = new wxSpinCtrl(this, ID_EDIT, wxString(), wxPoint(0, lh), wxDefaultSize,
                                wxBORDER_NONE | wxSP_ARROW_KEYS, 0, 100, 0);
        // A spin control is never smaller than its text and arrows need
        // (some toolkits draw the arrows side by side, taller than a line):
        // the item grows to hold it.
        const wxSize least = m_edit->GetBestSize();
        // Raises either dimension that is too small. If the control needs 120 by 30 where 96 by 22
        // was planned, the item of 98 by 38 becomes 122 by 46.
        editSize.IncTo(least);
        m_edit->SetSize(editSize);
        w = std::max(w, editSize.x + 2 * bx);
        h = std::max(h, editSize.y + 2 * by + lh);
    } else {
        m_edit = new wxTextCtrl(this, ID_EDIT, wxString(), wxPoint(0, lh), editSize,
                                wxBORDER_NONE | wxTE_PROCESS_ENTER);
    }
    Bind(wxEVT_TEXT, &ttSheetItemString::OnTextChanged, this, ID_EDIT);

    SetInitialSize(wxSize(w, h));
}

ttSheetItemString::~ttSheetItemString()
{
    Unbind(wxEVT_TEXT, &ttSheetItemString::OnTextChanged, this, ID_EDIT);
}

void ttSheetItemString::OnTextChanged(wxCommandEvent&)
{
    // The pick list must be tested before number mode, as in the constructor: with both flags set
    // m_edit is a combo box, and casting it to a spin control would be undefined behaviour.
    wxString value;
    if (m_hasPickList)
        value = static_cast<wxComboBox*>(m_edit)->GetValue();
    else if (m_numberMode)
        value = wxString::Format("%d", static_cast<wxSpinCtrl*>(m_edit)->GetValue());
    else
        value = static_cast<wxTextCtrl*>(m_edit)->GetValue();
    SetSheetVariable(GetVariableName(), value, TREAT_AS_STRING);
}

void ttSheetItemString::RefreshFromData()
{
    const wxString value = GetSheet()->GetValue(GetVariableName());
    // The text kinds are replaced without a change event, which would otherwise send the value
    // just read straight back to the sheet through OnTextChanged.
    if (m_hasPickList)
        ReplaceKeepingCaret(static_cast<wxComboBox*>(m_edit), value);
    else if (m_numberMode)
        static_cast<wxSpinCtrl*>(m_edit)->SetValue(ttScanInt(value));
    else
        ReplaceKeepingCaret(static_cast<wxTextCtrl*>(m_edit), value);
}
