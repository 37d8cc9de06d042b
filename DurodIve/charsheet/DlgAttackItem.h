// DlgAttackItem: the modal "Weapon, Spell, or Item Details" dialog in which
// the user writes one attack (a weapon, a spell or an item used against a
// target), with three worked examples in grey under the fields of its first
// two bands. It edits a copy of the caller's record and writes the record
// only when OK is accepted, so that Cancel after a refused OK changes
// nothing. Formula fields are stored as typed. GUI thread.
#pragma once

#include <wx/dialog.h>

#include "TtGameLib/ttAttackListItem.h"

class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;

// Window ids of the controls; each field's caption has its id plus 100.
enum
{
    ID_ATTACK_NAME = 1002,
    ID_ATTACK_BONUS = 1003,
    ID_ATTACK_DAMAGE = 1004,
    ID_ATTACK_DAMAGE_TYPE = 1005,
    ID_ATTACK_CRITICAL_DAMAGE = 1006,
    ID_ATTACK_LEVEL = 1007,
    ID_ATTACK_RANGE = 1008,
    ID_ATTACK_SAVE_VERSUS = 1009,
    ID_ATTACK_SAVE_EFFECT = 1010,
    ID_ATTACK_AREA = 1011,
    ID_ATTACK_AREA_FIRST = 1012,
    ID_ATTACK_AREA_SECOND = 1013,
    ID_ATTACK_NO_ROLL = 1014,
    ID_ATTACK_USES_ADVANTAGE = 1015,
    ID_ATTACK_CRITICAL_RANGE = 1016,
    ID_ATTACK_NOTES = 1017,
    ID_ATTACK_LABEL_OFFSET = 100
};

class DlgAttackItem : public wxDialog
{
  public:
    // Builds the form, centred on parent; reads nothing from the record yet.
    // requireLevel: an empty level is refused.
    // REQUIRES: attack outlives the dialog.
    DlgAttackItem(wxWindow* parent, ttAttackListItem* attack, bool requireLevel);
    ~DlgAttackItem() override;

    // Shows the record: texts, flags, critical range, the area of effect
    // (a stored shape outside the table shows the empty entry), dimensions
    // and level ("" for 0 dimensions and for level -1).
    bool TransferDataToWindow() override;
    // Reads the form into a copy of the record. False, leaving the record as
    // it was, when the level is above 9 or (with the level required) empty
    // or below 0; otherwise writes the record and answers true.
    bool TransferDataFromWindow() override;

    // Shows the dimension captions of the shape and enables the dimension
    // fields that have one; -1 or a shape outside the table changes nothing.
    void OnAreaOfEffect(int shape);

  private:
    void OnAreaChoice(wxCommandEvent& event);

    ttAttackListItem* AttackItem;  // the caller's; written only on an accepted OK
    bool RequireLevel;
    wxTextCtrl* m_name;
    wxTextCtrl* m_bonus;
    wxTextCtrl* m_damage;
    wxComboBox* m_damageType;
    wxTextCtrl* m_criticalDamage;
    wxTextCtrl* m_level;
    wxTextCtrl* m_range;
    wxTextCtrl* m_saveVersus;
    wxTextCtrl* m_saveEffect;
    wxChoice* m_area;
    wxTextCtrl* m_first;
    wxTextCtrl* m_second;
    wxStaticText* m_firstLabel;
    wxStaticText* m_secondLabel;
    wxCheckBox* m_noRoll;
    wxCheckBox* m_usesAdvantage;
    wxChoice* m_criticalRange;
    wxTextCtrl* m_notes;
};

// Edits the attack in the dialog (no level required), centred on parent:
// true when OK was accepted and the attack holds the edit.
bool EditAttackDetails(wxWindow* parent, ttAttackListItem& attack);
