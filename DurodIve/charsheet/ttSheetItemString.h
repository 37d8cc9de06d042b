// ttSheetItemString: the sheet item of the "string" and "number" elements: a
// small caption above one edit control that shows and edits the item's
// variable. The control is a combo box when the element names a pick list
// with entries, a spin control (0 to 100) for a number, a text field
// otherwise. Every edit is stored at once as a string-kind value. GUI thread.
#pragma once

#include <vector>

#include "DurodIve/charsheet/ttSheetItem.h"

class wxComboBox;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;

class ttSheetItemString : public ttSheetItem
{
  public:
    // Of the style only the simple-border bit is used. The item is as wide as
    // the text "AbCdEfGhIjKlMnOpQrStUvWxYz" in its font, or, when size's
    // width is not -1, that width times width / 100 less twice the border
    // width; 2.4 times the text's height high (size's height is not used).
    // The caption (window id 1) shows the label in five sixths of the font's
    // size; the edit control has window id 2.
    ttSheetItemString(WndCharSheet* sheet, wxWindowID id, const wxString& label,
                      const std::vector<wxString>& pickList, const wxPoint& pos, const wxSize& size,
                      long style, bool numberMode);
    ~ttSheetItemString() override;

    // Puts the variable's stored value into the edit control without raising
    // its change event; a text field or combo box keeps its caret.
    void RefreshFromData() override;

    // Stores the control's value (the spin control's as "%d") as a string.
    void OnTextChanged(wxCommandEvent& event);

    bool HasPickList() const { return m_hasPickList; }
    bool IsNumberMode() const { return m_numberMode; }
    // The edit control: a wxComboBox, wxSpinCtrl or wxTextCtrl.
    wxWindow* GetEditControl() const { return m_edit; }
    wxStaticText* GetCaption() const { return m_caption; }

  private:
    wxWindow* m_edit = nullptr;  // a child window
    bool m_hasPickList;
    bool m_numberMode;
    wxStaticText* m_caption = nullptr;  // a child window
};
