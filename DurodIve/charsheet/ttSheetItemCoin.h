// ttSheetItemCoin: the sheet item of an amount of one coin kind ("coin"): a
// label over a narrow right-aligned box whose text is stored as it stands,
// as a string, at every change; it is never evaluated. GUI thread.
#pragma once

#include "DurodIve/charsheet/ttSheetItem.h"

class wxStaticText;
class wxTextCtrl;

class ttSheetItemCoin : public ttSheetItem
{
  public:
    // As wide as "9,999,999X" in the item's font and three of its lines high
    // (more when the box needs it); the label is shown, centred, above the
    // box (window id 2) but not kept as the item's label. size is not used.
    ttSheetItemCoin(WndCharSheet* sheet, wxWindowID id, const wxString& label, const wxPoint& pos,
                    const wxSize& size, long style);
    ~ttSheetItemCoin() override;

    // The variable's stored text into the box, without a change event.
    void RefreshFromData() override;
    // The box first, then the item; the item's result.
    bool SetBackgroundColour(const wxColour& colour) override;
    bool AcceptsFocus() const override { return true; }

    void OnText(wxCommandEvent& event);
    // A click on the label or the item's free space puts the caret in the box.
    void OnClick(wxMouseEvent& event);

    wxTextCtrl* GetBox() const { return m_text; }
    wxStaticText* GetCaption() const { return m_labelText; }

  private:
    wxStaticText* m_labelText;
    wxTextCtrl* m_text;
};
