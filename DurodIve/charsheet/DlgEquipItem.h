// DlgEquipItem: the modal "Equipment Details" dialog in which the user
// writes one piece of a character's equipment (equipped, name, quantity,
// weight, the equip and unequip actions), with a search field over the names
// of a ruleset list above the fields. It writes the caller's record on OK;
// the ids and notes are kept. GUI thread.
#pragma once

#include <wx/dialog.h>

#include "TtGameLib/ttEquipListItem.h"

class RuleSet;
class SearchPopup;
class wxCheckBox;
class wxSearchCtrl;
class wxSpinCtrl;
class wxSpinCtrlDouble;
class wxTextCtrl;

enum
{
    ID_EQUIP_SEARCH = 1000,
    ID_EQUIP_SEARCH_POPUP = 1001,
    ID_EQUIP_NAME = 1002,
    ID_EQUIP_EQUIPPED = 1003,
    ID_EQUIP_QUANTITY = 1004,
    ID_EQUIP_WEIGHT = 1005,
    ID_EQUIP_ACTION = 1006,
    ID_EQUIP_UNEQUIP_ACTION = 1007
};

class DlgEquipItem : public wxDialog
{
  public:
    // Builds the form and the hidden search popup, centred on parent; reads
    // nothing from the record yet. The search walks the list listName of
    // ruleSet (none: it finds nothing).
    // REQUIRES: item (and ruleSet, when given) outlive the dialog.
    DlgEquipItem(wxWindow* parent, ttEquipListItem* item, const wxString& listName,
                 const RuleSet* ruleSet = nullptr);
    ~DlgEquipItem() override;

    bool TransferDataToWindow() override;
    // Writes the fields into the record. A quantity or weight that the spin
    // controls could not show (beyond their ranges, or a weight with more
    // than two decimals) is kept as stored while the user leaves its control
    // at the value it showed.
    bool TransferDataFromWindow() override;

    // Shows the popup under the search field, filled with the names of the
    // list's entries that match the search text, in the list's order.
    void OnSearchText(wxCommandEvent& event);

    SearchPopup* GetSearchPopup() const { return m_popup; }

  private:
    ttEquipListItem* EquipItem;  // the caller's
    wxString ListName;
    const RuleSet* m_ruleSet;
    wxSearchCtrl* m_search;
    SearchPopup* m_popup;
    wxCheckBox* m_equipped;
    wxTextCtrl* m_name;
    wxSpinCtrl* m_quantity;
    wxSpinCtrlDouble* m_weight;
    wxTextCtrl* m_equipAction;
    wxTextCtrl* m_unequipAction;
    int m_shownQuantity = 0;
    double m_shownWeight = 0;
};
