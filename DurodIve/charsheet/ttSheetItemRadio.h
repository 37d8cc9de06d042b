// ttSheetItemRadio: the sheet item of one choice among fixed options
// ("radio"): one radio button per option, one under the other; choosing an
// option stores its value text in the item's integer variable as a formula,
// and a refresh sets the button whose value equals the stored text exactly
// (no button when none does). GUI thread.
#pragma once

#include <vector>

#include <wx/arrstr.h>

#include "DurodIve/charsheet/ttSheetItem.h"

class wxRadioButton;

class ttSheetItemRadio : public ttSheetItem
{
  public:
    // Option i gets the window id i + 1; the buttons are 4 pixels apart and
    // the item is 6 pixels wider than the widest and lower than the last
    // (6 by 6 without options). Clicks of ids 1 to 100 are taken.
    // REQUIRES: labels and values have the same length.
    ttSheetItemRadio(WndCharSheet* sheet, wxWindowID id, const wxArrayString& labels,
                     const wxArrayString& values, const wxPoint& pos, const wxSize& size,
                     long style);
    ~ttSheetItemRadio() override;

    void RefreshFromData() override;
    // The first set button's value goes to the sheet; nothing when none is set.
    void OnRadio(wxCommandEvent& event);

    const std::vector<wxRadioButton*>& GetButtons() const { return m_buttons; }
    const wxArrayString& GetValues() const { return m_values; }

  private:
    std::vector<wxRadioButton*> m_buttons;
    // A group always has one button set; this hidden one stands for "none".
    wxRadioButton* m_none;
    wxArrayString m_values;
};
