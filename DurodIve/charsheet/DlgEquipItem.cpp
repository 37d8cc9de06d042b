// The equipment details dialog.
#include "DurodIve/charsheet/DlgEquipItem.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DurodIve/app/DlgTextEntry.h"
#include "DurodIve/charsheet/DlgColumns.h"
#include "DurodIve/rules/RuleSet.h"

// Edits one equipment record and offers a name search in a popup below the search field. The
// constructor builds the popup hidden, then the fields. TransferDataToWindow fills the fields and
// remembers what the two spin controls then show; TransferDataFromWindow compares against those
// remembered values to decide whether a number was changed. Searching runs beside this: each text
// change in the search field refills the popup from the ruleset list and leaves the record alone.
DlgEquipItem::DlgEquipItem(wxWindow* parent, ttEquipListItem* item, const wxString& listName,
                           const RuleSet* ruleSet)
    : wxDialog(parent, wxID_ANY, "Equipment Details", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      EquipItem(item),
      ListName(listName),
      m_ruleSet(ruleSet)
{
    m_search = new wxSearchCtrl(this, ID_EQUIP_SEARCH);
    SetDialogColumnWidth(m_search, 250);
    // Read after SetDialogColumnWidth, which sets this minimum width, so that the popup is as wide
    // as the search field. Its height is ten times the field's best height: 24 pixels give 240.
    const wxSize searchSize = m_search->GetMinSize();
    m_popup = new SearchPopup(this, ID_EQUIP_SEARCH_POPUP, wxPoint(0, 0),
                              wxSize(searchSize.x, 10 * m_search->GetBestSize().y),
                              wxDEFAULT_FRAME_STYLE, "searchPopup");
    m_popup->Hide();

    const long field = wxBORDER_SUNKEN;
    m_equipped = new wxCheckBox(this, ID_EQUIP_EQUIPPED, "Yes");
    m_name =
        new wxTextCtrl(this, ID_EQUIP_NAME, wxString(), wxDefaultPosition, wxDefaultSize, field);
    m_quantity = new wxSpinCtrl(this, ID_EQUIP_QUANTITY, wxString(), wxDefaultPosition,
                                wxDefaultSize, wxSP_ARROW_KEYS, 0, 10000, 0);
    m_weight = new wxSpinCtrlDouble(this, ID_EQUIP_WEIGHT, wxString(), wxDefaultPosition,
                                    wxDefaultSize, wxSP_ARROW_KEYS, 0, 1000, 0, 0.1);
    m_weight->SetDigits(2);
    m_equipAction =
        new wxTextCtrl(this, ID_EQUIP_ACTION, wxString(), wxDefaultPosition, wxDefaultSize, field);
    m_unequipAction = new wxTextCtrl(this, ID_EQUIP_UNEQUIP_ACTION, wxString(), wxDefaultPosition,
                                     wxDefaultSize, field);

    auto* fields = new wxBoxSizer(wxHORIZONTAL);
    const auto add = [&](const wxString& caption, wxWindow* control, int width) {
        fields->Add(MakeDialogColumn(this, wxID_ANY, caption, control, width), 0, wxEXPAND | wxALL,
                    kDialogColumnBorder);
    };
    add("Equipped?", m_equipped, 50);
    add("Name", m_name, 150);
    add("Quantity", m_quantity, 75);
    add("Weight", m_weight, 75);
    add("Equip Action", m_equipAction, 150);
    add("Unequip Action", m_unequipAction, 150);

    wxSizer* buttons = MakeDialogButtons(this);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_search, 0, wxALIGN_RIGHT | wxALL, wxSizerFlags::GetDefaultBorder());
    top->AddSpacer(kDialogColumnBorder);
    top->Add(fields, 1, wxEXPAND);
    top->AddSpacer(kDialogColumnBorder);
    top->Add(buttons, 0, wxALIGN_CENTER);
    SetSizerAndFit(top);

    // Bound to the search field's id alone, so typing in the name or action fields does not start
    // a search.
    Bind(wxEVT_TEXT, &DlgEquipItem::OnSearchText, this, ID_EQUIP_SEARCH);
    CentreOnParent();
}

DlgEquipItem::~DlgEquipItem()
{
    Unbind(wxEVT_TEXT, &DlgEquipItem::OnSearchText, this, ID_EQUIP_SEARCH);
}

bool DlgEquipItem::TransferDataToWindow()
{
    const bool result = wxDialog::TransferDataToWindow();
    const ttEquipListItem& item = *EquipItem;
    m_equipped->SetValue(item.Equipped);
    m_name->ChangeValue(item.Name);
    m_equipAction->ChangeValue(item.EquipAction);
    m_unequipAction->ChangeValue(item.UnequipAction);
    m_quantity->SetValue(item.Quantity);
    m_weight->SetValue(item.Weight);
    // Read back from the controls and not from the record, because a control may hold a limited or
    // rounded value. This must come after the SetValue calls.
    m_shownQuantity = m_quantity->GetValue();
    m_shownWeight = m_weight->GetValue();
    return result;
}

bool DlgEquipItem::TransferDataFromWindow()
{
    const bool result = wxDialog::TransferDataFromWindow();
    ttEquipListItem& item = *EquipItem;
    item.Equipped = m_equipped->GetValue();
    item.Name = m_name->GetValue();
    item.EquipAction = m_equipAction->GetValue();
    item.UnequipAction = m_unequipAction->GetValue();
    // A stored quantity of 12000 lies above the control's limit of 10000. If the user leaves the
    // control alone, its value still equals the remembered one and 12000 stays in the record.
    if (m_quantity->GetValue() != m_shownQuantity)
        item.Quantity = m_quantity->GetValue();
    // Both sides are doubles read from the control, so the record's float precision cannot make an
    // untouched weight look changed.
    if (m_weight->GetValue() != m_shownWeight)
        item.Weight = static_cast<float>(m_weight->GetValue());
    return result;
}

void DlgEquipItem::OnSearchText(wxCommandEvent&)
{
    // The popup is placed and shown only when hidden; later keystrokes just refill it.
    if (!m_popup->IsShown()) {
        // Showing the popup can take the focus, and getting it back can move the caret. Both are
        // restored so that the user can go on typing at the same place.
        const long caret = m_search->GetInsertionPoint();
        const wxPoint corner = m_search->ClientToScreen(wxPoint(0, 0));
        // One pixel less than the field's height makes the popup overlap the field's lower edge.
        m_popup->Move(corner.x, corner.y + m_search->GetSize().y - 1);
        m_popup->Show();
        m_search->SetFocus();
        m_search->SetInsertionPoint(caret);
    }
    wxArrayString names;
    // Without a ruleset or a list of this name, the names stay empty and the popup is still given
    // that empty result.
    const RuleSetList* list = m_ruleSet ? m_ruleSet->FindList(ListName) : nullptr;
    if (list) {
        const wxString text = m_search->GetValue();
        for (const auto& entry : list->EntriesByKey)
            if (entry.second->MatchesFilter(text))
                names.Add(entry.second->GetName());
    }
    m_popup->SetItems(names);
}
