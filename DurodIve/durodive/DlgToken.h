// DlgToken: the modal token sheet ("Edit Token") of one token on a durodive:
// its label and five numbers, its attacks with add, remove and edit, its
// picture and a check list of the ruleset's conditions with "Clear All".
// Attack and condition changes are sent the moment they are made; the label
// and numbers are only read back by the opener after OK (GetProperties).
// FormatBonus: the signed bonus text of the attack lists. GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "DurodIve/charsheet/FormatBonus.h"
#include "DurodIve/durodive/DlgPopupProperties.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/ttAttackListItem.h"

class CharParser;
class TokenSheetHost;
class wxButton;
class wxCheckListBox;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;
class wxSizeEvent;
class wxSpinCtrl;
class wxStaticBitmap;
class wxTextCtrl;

// The name, attack and damage texts of an attack's row: the attack "--"
// without a roll to hit, else FormatBonus of the bonus text's leading
// integer; the damage text and its type joined by a blank (empty without a
// damage text). With the owner's evaluator the bonus is its formula's value
// (truncated) and the damage text is evaluated as text.
std::array<wxString, 3> AttackColumnTexts(const ttAttackListItem& attack, CharParser* owner);

class DlgToken : public wxDialog
{
  public:
    enum
    {
        ID_ATTACKS = 1000,
        ID_CONDITIONS = 1001,
    };
    // The spin fields take 0 to 100.
    static constexpr int kSpinMax = 100;

    // The form over parent, its numbers and label from values.
    DlgToken(wxWindow* parent, TokenSheetHost& host, const DlgPopupProperties::Values& values,
             const wxString& title);
    ~DlgToken() override;

    // Binds the dialog to the token: its conditions checked in the ruleset's
    // list, its attacks (those of GetAttackOwnerId) listed and its picture
    // shown. False, with nothing else done, when no open durodive holds it.
    bool SetToken(const TTID& tokenId);
    // The fields as values, initiative none. A field the user left at the
    // value it showed gives the value it was given, also one outside 0 to
    // 100 that the field could not show.
    DlgPopupProperties::Values GetProperties() const;
    // Appends a row for the attack (AttackColumns), keeping a copy of it.
    void AddAttackItem(const ttAttackListItem& attack);
    // AttackColumnTexts with the token owner's evaluator, when it has one.
    std::array<wxString, 3> AttackColumns(const ttAttackListItem& attack) const;
    // The owner of the token's attacks: the player whose entry holds the
    // token, else the token itself.
    TTID GetAttackOwnerId() const;

    // The attacks of the rows, in row order.
    std::vector<ttAttackListItem> GetAttackRows() const;
    wxListCtrl* GetAttackList() const { return m_attacks; }
    wxCheckListBox* GetConditionList() const { return m_conditions; }

  private:
    void OnAddAttack(wxCommandEvent& event);
    void OnRemoveAttack(wxCommandEvent& event);
    void OnEditAttack(wxCommandEvent& event);
    void OnClearAll(wxCommandEvent& event);
    void OnAttackSelected(wxListEvent& event);
    void OnAttackActivated(wxListEvent& event);
    void OnConditionToggled(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    // The row of the first selected attack, or -1.
    long SelectedRow() const;
    // The record a row's data points to.
    ttAttackListItem* RowAttack(long row) const;
    void SetRowTexts(long row, const ttAttackListItem& attack);
    wxSpinCtrl* spin(const char* caption, wxSizer& row, int value);

    TokenSheetHost& m_host;
    TTID m_tokenId;
    DlgPopupProperties::Values m_given;
    // The rows' records; each row's data points to its own.
    std::vector<std::unique_ptr<ttAttackListItem>> m_records;
    wxListCtrl* m_attacks = nullptr;
    wxButton* m_add = nullptr;
    wxButton* m_remove = nullptr;
    wxButton* m_edit = nullptr;
    wxSpinCtrl* m_armourClass = nullptr;
    wxSpinCtrl* m_move = nullptr;
    wxSpinCtrl* m_hitPoints = nullptr;
    wxSpinCtrl* m_spellDC = nullptr;
    wxSpinCtrl* m_hitPointsMaximum = nullptr;
    wxStaticBitmap* m_picture = nullptr;
    wxTextCtrl* m_label = nullptr;
    wxCheckListBox* m_conditions = nullptr;
};
