// The skill number item of character sheets.
#include "DurodIve/charsheet/ttSheetItemSkillNum.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "DurodIve/charsheet/WndCharSheet.h"
#include "DurodIve/charsheet/ttTitleButton.h"
#include "DurodIve/rules/CharParser.h"
#include "TtGameLib/ttScan.h"

namespace {

// Shows a skill as a tick, a signed number and a title, laid out once in the constructor.
// RefreshFromData takes the tick from the item's variable and the number from its expression. A
// click on the check box goes the other way: OnCheckBox stores the new state and then refreshes,
// so the controls end up showing stored data.
constexpr wxWindowID ID_CHECK = 1;
constexpr wxWindowID ID_TITLE = 1;
constexpr wxWindowID ID_NUMBER = 3;

}  // namespace

ttSheetItemSkillNum::ttSheetItemSkillNum(WndCharSheet* sheet, wxWindowID id, const wxString& label,
                                         const wxPoint& pos, const wxSize& size, long style)
    : ttSheetItem(sheet, id, pos, size, style, wxString(), wxString())
{
    // GetTextExtent measures in the window's current font, so the big font is set just for the
    // sample text and the normal one put back before the number's width is measured.
    const wxFont normal = GetFont();
    const wxFont big = normal.Scaled(1.2f).Bold();
    SetFont(big);
    int w = 0;
    int h = 0;
    GetTextExtent("-[] 999 xConstitutionx-", &w, &h);
    SetFont(normal);

    m_label = label;

    m_checkBox = new wxCheckBox(this, ID_CHECK, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "check");
    h = std::max(h, m_checkBox->GetSize().y);

    const int checkWidth = m_checkBox->GetSize().x;
    const int numberWidth = GetTextExtent("+999").x;
    m_number =
        new wxTextCtrl(this, ID_NUMBER, wxString(), wxPoint(checkWidth, 0), wxSize(numberWidth, h),
                       wxBORDER_NONE | wxTE_CENTRE | wxTE_READONLY, wxDefaultValidator, "text");
    m_number->SetFont(big);
    h = std::max(h, m_number->GetSize().y);

    // The title takes what is left of the width: with w 200, a check box of 20 and a number of 40,
    // x is 64 and the title 136 wide.
    const int x = checkWidth + numberWidth + 4;
    m_title = new ttTitleButton(this, ID_TITLE, label, wxPoint(x, 0), wxSize(w - x, wxDefaultCoord),
                                wxALIGN_CENTER_VERTICAL);
    h = std::max(h, m_title->GetSize().y);

    // Check box and title share window id 1; the two event types keep their handlers apart.
    Bind(wxEVT_CHECKBOX, &ttSheetItemSkillNum::OnCheckBox, this);
    Bind(ttEVT_TITLE_BUTTON_CLICK, &ttSheetItemSkillNum::OnActionClick, this, ID_TITLE);

    SetInitialSize(wxSize(w, h));
    SetMinSize(wxSize(w, h));
}

ttSheetItemSkillNum::~ttSheetItemSkillNum()
{
    Unbind(wxEVT_CHECKBOX, &ttSheetItemSkillNum::OnCheckBox, this);
    Unbind(ttEVT_TITLE_BUTTON_CLICK, &ttSheetItemSkillNum::OnActionClick, this, ID_TITLE);
}

void ttSheetItemSkillNum::SetAction(const wxString& action, const wxString& actionLabel)
{
    ttSheetItem::SetAction(action, actionLabel);
    if (!action.empty())
        m_title->Active = true;
}

void ttSheetItemSkillNum::RefreshFromData()
{
    // An item without a variable keeps the tick it has.
    if (!GetVariableName().empty())
        m_checkBox->SetValue(ttScanDouble(GetSheet()->GetValue(GetVariableName())) != 0);
    m_checkBox->Refresh();

    // The value is truncated before its sign is tested, so 2.9 shows as "+2" and -0.5 as "--".
    const int v = ttTruncateToInt(GetParser().Parse(GetExpression()));
    wxString text;
    if (v == 0)
        text = "--";
    else if (v < 0)
        text = wxString::Format("%d", v);
    else
        text = wxString::Format("+%d", v);
    m_number->ChangeValue(text);
}

void ttSheetItemSkillNum::OnCheckBox(wxCommandEvent& event)
{
    // Stored before the refresh, which reads the variable back.
    SetSheetVariable(GetVariableName(), event.GetInt() != 0 ? "1" : "0", TREAT_AS_INT);
    RefreshFromData();
}
