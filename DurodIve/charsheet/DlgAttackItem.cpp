// The attack details dialog.
#include "DurodIve/charsheet/DlgAttackItem.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DurodIve/app/AppScreenArea.h"
#include "DurodIve/charsheet/DlgColumns.h"
#include "TtGameLib/ttScan.h"

namespace {

// Builds the attack form, fills it from the caller's record and writes the record back once its
// checks pass. The constructor creates the controls first, then arranges them in three bands of
// columns and finally sets the empty area entry. ShowModal then drives the rest:
// TransferDataToWindow runs as the dialog opens and TransferDataFromWindow when OK is pressed,
// where false keeps the dialog open. The area choice and its two dimension fields are kept in step
// by OnAreaOfEffect, which the constructor, the fill and the choice event all go through.
const char* const kDamageTypes[] = {"Acid",      "Bludgeoning", "Cold",     "Fire",   "Force",
                                    "Lightning", "Necrotic",    "Piercing", "Poison", "Psychic",
                                    "Radiant",   "Slashing",    "Thunder"};
// The position in this table is the value stored in CriticalRange: 0 is "Does Not Crit" and 3 is
// "Triple (18-20)". Reordering the entries would change the meaning of stored attacks.
const char* const kCriticalRanges[] = {"Does Not Crit", "Normal (20)", "Double (19-20)",
                                       "Triple (18-20)"};

// The "%d" text of a value, or empty for zero.
wxString NumberOrEmpty(int value)
{
    return value == 0 ? wxString() : wxString::Format("%d", value);
}

// Guards each index into AreaOfEffectShape that comes from a record or an event; 0 passes, as it
// is the empty entry.
bool IsShape(int shape)
{
    return shape >= 0 && shape < AREA_OF_EFFECT_SHAPE_COUNT;
}

}  // namespace

DlgAttackItem::DlgAttackItem(wxWindow* parent, ttAttackListItem* attack, bool requireLevel)
    : wxDialog(parent, wxID_ANY, "Weapon, Spell, or Item Details", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      AttackItem(attack),
      RequireLevel(requireLevel)
{
    const long field = wxBORDER_SUNKEN;
    // Captures by reference, so it may be used only while the constructor runs. The dialog is the
    // parent of each control made here and destroys it.
    auto text = [&](wxWindowID id) {
        return new wxTextCtrl(this, id, wxString(), wxDefaultPosition, wxDefaultSize, field);
    };
    m_name = text(ID_ATTACK_NAME);
    m_bonus = text(ID_ATTACK_BONUS);
    m_damage = text(ID_ATTACK_DAMAGE);
    wxArrayString damageTypes;
    for (const char* type : kDamageTypes)
        damageTypes.Add(type);
    // Without wxCB_READONLY the list only suggests: the user may type a damage type that is not in
    // it, and the text is stored as it stands.
    m_damageType = new wxComboBox(this, ID_ATTACK_DAMAGE_TYPE, wxString(), wxDefaultPosition,
                                  wxDefaultSize, damageTypes, field | wxCB_DROPDOWN);
    m_criticalDamage = text(ID_ATTACK_CRITICAL_DAMAGE);
    m_level = text(ID_ATTACK_LEVEL);
    m_range = text(ID_ATTACK_RANGE);
    m_saveVersus = text(ID_ATTACK_SAVE_VERSUS);
    m_saveEffect = text(ID_ATTACK_SAVE_EFFECT);
    wxArrayString shapes;
    // The empty entry takes position 0 and the loop starts at 1, so a position in the choice
    // equals the shape's index in the table and needs no conversion in either direction.
    shapes.Add(wxString());
    for (int shape = 1; shape < AREA_OF_EFFECT_SHAPE_COUNT; ++shape)
        shapes.Add(AreaOfEffectShape[shape].Shape);
    m_area = new wxChoice(this, ID_ATTACK_AREA, wxDefaultPosition, wxDefaultSize, shapes, field);
    m_first = text(ID_ATTACK_AREA_FIRST);
    m_second = text(ID_ATTACK_AREA_SECOND);
    m_noRoll = new wxCheckBox(this, ID_ATTACK_NO_ROLL, "No Roll");
    m_usesAdvantage = new wxCheckBox(this, ID_ATTACK_USES_ADVANTAGE, "Uses Adv/Disadv");
    wxArrayString ranges;
    for (const char* range : kCriticalRanges)
        ranges.Add(range);
    m_criticalRange = new wxChoice(this, ID_ATTACK_CRITICAL_RANGE, wxDefaultPosition, wxDefaultSize,
                                   ranges, field);
    m_notes = text(ID_ATTACK_NOTES);

    // For example, the caption of field 1012 gets id 1112. The two dimension captions are looked
    // up by this id below.
    const auto caption = [](wxWindowID id) { return id + ID_ATTACK_LABEL_OFFSET; };
    auto* first = new wxBoxSizer(wxHORIZONTAL);
    const auto add = [](wxSizer* band, wxSizer* column) {
        band->Add(column, 0, wxEXPAND | wxALL, kDialogColumnBorder);
    };
    add(first, MakeDialogColumn(this, caption(ID_ATTACK_NAME), "Name", m_name, 150,
                                {"Dagger", "Magic Missile (Lvl 1)", "Long Sword + 1"}));
    add(first, MakeDialogColumn(this, caption(ID_ATTACK_BONUS), "Attack Bonus", m_bonus, 150,
                                {"dex_mod+prof_bonus", "--", "str_mod+prof_bonus+1"}));
    add(first, MakeDialogColumn(this, caption(ID_ATTACK_DAMAGE), "Damage", m_damage, 150,
                                {"d4+dex_mod", "3d4+3", "d8+dex_mod+prof_bonus+1"}));
    add(first, MakeDialogColumn(this, caption(ID_ATTACK_DAMAGE_TYPE), "Damage Type", m_damageType,
                                150, {"Piercing", "Force", "Slashing"}));
    add(first,
        MakeDialogColumn(this, caption(ID_ATTACK_CRITICAL_DAMAGE), "Crit. Hit Damage",
                         m_criticalDamage, 150, {"2d4+dex_mod", "", "2d8+dex_mod+prof_bonus+1"}));

    auto* second = new wxBoxSizer(wxHORIZONTAL);
    // This column has no field of its own: an empty text stands in the control's place, so that
    // the three example names line up with the example lines of the columns beside it.
    add(second,
        MakeDialogColumn(this, wxID_ANY, wxString(), new wxStaticText(this, wxID_ANY, wxString()),
                         75, {"Dagger", "Magic Missile", "Fireball"}));
    add(second,
        MakeDialogColumn(this, caption(ID_ATTACK_LEVEL), "Level", m_level, 65, {"", "1", "3"}));
    add(second, MakeDialogColumn(this, caption(ID_ATTACK_RANGE), "Range", m_range, 75,
                                 {"20/60", "120", "150"}));
    add(second, MakeDialogColumn(this, caption(ID_ATTACK_SAVE_VERSUS), "Save Vs.", m_saveVersus,
                                 150, {"--", "None", "vs Dexterity"}));
    add(second, MakeDialogColumn(this, caption(ID_ATTACK_SAVE_EFFECT), "Save Effect", m_saveEffect,
                                 150, {"--", "--", "Half Damage"}));
    add(second, MakeDialogColumn(this, caption(ID_ATTACK_AREA), "Area of Effect", m_area, 75,
                                 {"--", "--", "20' Sphere"}));
    add(second, MakeDialogColumn(this, caption(ID_ATTACK_AREA_FIRST), wxString(), m_first, 50,
                                 {"", "", ""}));
    add(second, MakeDialogColumn(this, caption(ID_ATTACK_AREA_SECOND), wxString(), m_second, 50,
                                 {"", "", ""}));
    // The lookup works only after MakeDialogColumn has created the captions. The cast holds
    // because that function makes a wxStaticText under the caption id. Both start empty and get
    // their text from OnAreaOfEffect.
    m_firstLabel = static_cast<wxStaticText*>(FindWindow(caption(ID_ATTACK_AREA_FIRST)));
    m_secondLabel = static_cast<wxStaticText*>(FindWindow(caption(ID_ATTACK_AREA_SECOND)));

    auto* third = new wxBoxSizer(wxHORIZONTAL);
    add(third, MakeDialogColumn(this, caption(ID_ATTACK_NO_ROLL), "Hits Automatically?", m_noRoll,
                                125, {}));
    add(third, MakeDialogColumn(this, caption(ID_ATTACK_USES_ADVANTAGE), "Can Use Advantage?",
                                m_usesAdvantage, 125, {}));
    add(third, MakeDialogColumn(this, caption(ID_ATTACK_CRITICAL_RANGE), "Critical Range",
                                m_criticalRange, 125, {}));
    add(third, MakeDialogColumn(this, caption(ID_ATTACK_NOTES), "Notes", m_notes, 400, {}));

    wxSizer* buttons = MakeDialogButtons(this);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(first, 1, wxEXPAND);
    top->AddSpacer(kDialogColumnBorder);
    top->Add(second, 1, wxEXPAND);
    top->AddSpacer(kDialogColumnBorder);
    top->Add(third, 1, wxEXPAND);
    top->Add(buttons, 0, wxALIGN_CENTER);
    SetSizerAndFit(top);
    // On a small screen the widest band's columns stand closer, down to half
    // their usual gap.
    const RoomYield yield = [second](const wxSize& excess) {
        // Each column has a border on its left and on its right, so eight columns give 16 gaps.
        // The excess is divided by that and rounded up: 40 pixels too many give (40 + 15) / 16 =
        // 3, the borders go from 10 to 7, and 48 pixels are freed. No border goes below 5.
        const int gaps = 2 * static_cast<int>(second->GetItemCount());
        for (wxSizerItem* column : second->GetChildren())
            column->SetBorder(std::max(kDialogColumnBorder / 2,
                                       column->GetBorder() - (excess.x + gaps - 1) / gaps));
    };
    FitContentsOnScreen(*this, yield);
    KeepOnScreenWhenFramed(*this, yield);

    // SetSelection sends no choice event, so OnAreaOfEffect is called by hand to bring the
    // captions and the enabled state in line with the empty entry.
    m_area->SetSelection(0);
    m_criticalRange->SetSelection(0);
    OnAreaOfEffect(0);
    Bind(wxEVT_CHOICE, &DlgAttackItem::OnAreaChoice, this, ID_ATTACK_AREA);
    CentreOnParent();
}

DlgAttackItem::~DlgAttackItem()
{
    // Unbind finds the handler only if event type, method, object and id are the same as in the
    // constructor's Bind; change the two together.
    Unbind(wxEVT_CHOICE, &DlgAttackItem::OnAreaChoice, this, ID_ATTACK_AREA);
}

// The texts are set with ChangeValue, which, unlike SetValue, sends no text event for a change the
// user did not make.
bool DlgAttackItem::TransferDataToWindow()
{
    const bool result = wxDialog::TransferDataToWindow();
    const ttAttackListItem& attack = *AttackItem;
    m_name->ChangeValue(attack.Name);
    m_bonus->ChangeValue(attack.AttackBonus);
    m_damage->ChangeValue(attack.Damage);
    m_damageType->ChangeValue(attack.DamageType);
    m_criticalDamage->ChangeValue(attack.CriticalDamage);
    m_range->ChangeValue(attack.Range);
    m_saveVersus->ChangeValue(attack.SaveVersus);
    m_saveEffect->ChangeValue(attack.SaveEffect);
    m_notes->ChangeValue(attack.Notes);
    m_noRoll->SetValue(attack.NoRollToHit != 0);
    m_usesAdvantage->SetValue(attack.UsesAdvantage != 0);
    // A stored value that has no entry in the choice, such as 7 with four entries, is shown as
    // entry 0.
    const int range = attack.CriticalRange;
    m_criticalRange->SetSelection(range >= 0 && range < int(m_criticalRange->GetCount()) ? range
                                                                                         : 0);
    // The same checked shape goes to the choice and to OnAreaOfEffect, so the captions belong to
    // the entry that is shown.
    const int shape = IsShape(attack.AreaOfEffect) ? attack.AreaOfEffect : 0;
    m_area->SetSelection(shape);
    OnAreaOfEffect(shape);
    m_first->ChangeValue(NumberOrEmpty(attack.AoeP1));
    m_second->ChangeValue(NumberOrEmpty(attack.AoeP2));
    // Only -1 means "no level" here; level 0 is a real value and shows as "0", unlike a dimension
    // of 0, which shows as empty.
    m_level->ChangeValue(attack.Level == -1 ? wxString() : wxString::Format("%d", attack.Level));
    return result;
}

bool DlgAttackItem::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    // Starting from a copy of the record keeps the members that have no field in this form, and
    // lets the level check below refuse the input before the caller's record is touched.
    ttAttackListItem attack = *AttackItem;
    attack.Name = m_name->GetValue();
    attack.AttackBonus = m_bonus->GetValue();
    attack.Damage = m_damage->GetValue();
    attack.DamageType = m_damageType->GetValue();
    attack.CriticalDamage = m_criticalDamage->GetValue();
    attack.Range = m_range->GetValue();
    attack.SaveVersus = m_saveVersus->GetValue();
    attack.SaveEffect = m_saveEffect->GetValue();
    attack.Notes = m_notes->GetValue();
    attack.NoRollToHit = m_noRoll->GetValue() ? 1 : 0;
    attack.UsesAdvantage = m_usesAdvantage->GetValue() ? 1 : 0;
    // GetSelection gives wxNOT_FOUND (-1) when nothing is selected; max turns that into 0.
    attack.CriticalRange = std::max(0, m_criticalRange->GetSelection());

    // Cleared first, so that the empty entry, or no selection at all, stores no dimensions even if
    // the two fields still hold text from an earlier shape.
    attack.AreaOfEffect = 0;
    attack.AoeP1 = 0;
    attack.AoeP2 = 0;
    const int shape = m_area->GetSelection();
    if (shape > 0) {
        attack.AreaOfEffect = shape;
        attack.AoeP1 = ttScanInt(m_first->GetValue());
        attack.AoeP2 = ttScanInt(m_second->GetValue());
    }

    wxString level = m_level->GetValue();
    // Trims the right end, then the left, so that a field of blanks counts as empty and gives -1.
    level.Trim(true).Trim(false);
    attack.Level = level.empty() ? -1 : ttScanInt(level);
    // Levels 0 to 9 pass in both modes. Without RequireLevel an empty level passes too, as -1,
    // while 10 is refused either way. The record is assigned only after this test.
    if ((RequireLevel && attack.Level < 0) || attack.Level > 9)
        return false;
    *AttackItem = attack;
    return true;
}

void DlgAttackItem::OnAreaOfEffect(int shape)
{
    if (!IsShape(shape))
        return;
    // The reference is taken only after the index check. An empty size text in the table means
    // that the shape lacks that dimension; the pointers must not be null, since their first
    // character is read. Disabling a field leaves its text in place.
    const AreaOfEffectShapeInfo& info = AreaOfEffectShape[shape];
    m_firstLabel->SetLabel(info.FirstSize);
    m_secondLabel->SetLabel(info.SecondSize);
    m_first->Enable(*info.FirstSize != 0);
    m_second->Enable(*info.SecondSize != 0);
}

void DlgAttackItem::OnAreaChoice(wxCommandEvent& event)
{
    OnAreaOfEffect(event.GetSelection());
}

bool EditAttackDetails(wxWindow* parent, ttAttackListItem& attack)
{
    // The dialog can live on the stack because ShowModal returns only once it is closed. It ends
    // with wxID_OK only after TransferDataFromWindow has answered true, so the record is already
    // written by then.
    DlgAttackItem dialog(parent, &attack, false);
    return dialog.ShowModal() == wxID_OK;
}
