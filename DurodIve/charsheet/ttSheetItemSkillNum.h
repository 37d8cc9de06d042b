// ttSheetItemSkillNum: the sheet item of a skill line ("skillnum"): a check
// box that marks the skill and writes the item's variable as the integer 0 or
// 1, a read-only number showing the item's expression as evaluated by the
// character's evaluator, with its sign, and the skill's name as a title
// button that raises the item's action once it has one. The controls keep
// the places given at construction. GUI thread.
#pragma once

#include "DurodIve/charsheet/ttSheetItem.h"

class ttTitleButton;
class wxCheckBox;
class wxTextCtrl;

class ttSheetItemSkillNum : public ttSheetItem
{
  public:
    // The item is as wide as "-[] 999 xConstitutionx-" in its font made 1.2
    // times larger and bold (the big font), and as high as the larger of that
    // text and its controls: the check box (window id 1) at the left, the
    // number (window id 3, in the big font, as wide as "+999" in the normal
    // font) after it, and the title (window id 1) from 4 pixels after the
    // number to the item's right edge, its label at the left and centred
    // vertically.
    ttSheetItemSkillNum(WndCharSheet* sheet, wxWindowID id, const wxString& label,
                        const wxPoint& pos, const wxSize& size, long style);
    ~ttSheetItemSkillNum() override;

    // Stores both texts; a non-empty action activates the title button.
    void SetAction(const wxString& action, const wxString& actionLabel) override;

    // Ticks the check box when the variable's stored value is not 0 (unticks
    // it otherwise), and shows the expression's value truncated toward zero:
    // "--" for 0, "%d" below 0, "+%d" above.
    void RefreshFromData() override;

    // Stores "1" (checked) or "0" as an integer, then refreshes the item.
    void OnCheckBox(wxCommandEvent& event);

    wxCheckBox* GetCheckBox() const { return m_checkBox; }
    wxTextCtrl* GetNumber() const { return m_number; }
    ttTitleButton* GetTitle() const { return m_title; }

  private:
    wxTextCtrl* m_number = nullptr;    // a child window
    ttTitleButton* m_title = nullptr;  // a child window
    wxCheckBox* m_checkBox = nullptr;  // a child window
};
