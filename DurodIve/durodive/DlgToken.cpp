// DlgToken: the token sheet dialog.
#include "DurodIve/durodive/DlgToken.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DurodIve/app/AppScreenArea.h"
#include "DurodIve/campaign/AppConditionIcons.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/TokenSheetHost.h"
#include "DurodIve/rules/CharParser.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttText.h"

namespace {

// Builds a form over one token, fills it from the host and turns each attack or condition change
// into a host call. The constructor lays out the controls from the given values; SetToken must
// follow before the lists hold anything or the handlers have a token to act on. Attack rows point
// at records owned by m_records, so adding, editing and removing touch the row, its record and the
// host together. Condition rows point at the host's catalogue entries. The numbers and the label
// cause no host call and are read back through GetProperties.
constexpr int kBorder = 10;
constexpr int kPictureSide = 100;

wxBitmap ArtBitmap(const wxArtID& id)
{
    return wxArtProvider::GetBitmap(id, wxART_OTHER, wxSize(24, 24));
}

// Pulls a number into the range of the spin fields: -5 becomes 0 and 250 becomes 100. Kept applies
// the same function, which is how it recognises an untouched field.
int Clamped(int32_t value)
{
    return std::clamp<int32_t>(value, 0, DlgToken::kSpinMax);
}

// The value a field gives back: the one it was given while it still shows
// what it showed of it.
int32_t Kept(const wxSpinCtrl& field, int32_t given)
{
    // With 250 given the field shows 100: while it reads 100 the result is 250, and once it reads
    // 60 the result is 60. Only values are compared, so going away and back to 100 gives 250
    // again.
    return field.GetValue() == Clamped(given) ? given : field.GetValue();
}

}  // namespace

std::array<wxString, 3> AttackColumnTexts(const ttAttackListItem& attack, CharParser* owner)
{
    std::array<wxString, 3> texts;
    texts[0] = attack.Name;
    if (attack.NoRollToHit != 0) {
        texts[1] = "--";
    } else if (owner) {
        // trunc cuts toward zero, so a formula worth 4.7 gives 4 and one worth -1.5 gives -1,
        // where floor would give -2.
        texts[1] =
            FormatBonus(static_cast<int>(std::trunc(owner->Parse(attack.AttackBonus))), false);
    } else {
        // atoi stops at the first character that is not part of a number and gives 0 when there is
        // none: "5 + 2" counts as 5, and a formula that starts with a name as 0.
        texts[1] = FormatBonus(std::atoi(attack.AttackBonus.utf8_string().c_str()), false);
    }
    // An attack without a damage text leaves the column empty even when it has a damage type, so a
    // type never stands there alone.
    if (!attack.Damage.empty()) {
        const wxString damage = owner ? owner->EvaluateText(attack.Damage) : attack.Damage;
        texts[2] = damage + " " + attack.DamageType;
    }
    return texts;
}

// The given values are kept whole in m_given beside the controls that show them clamped, because
// GetProperties needs both. The handlers are bound last, when the controls they use exist.
DlgToken::DlgToken(wxWindow* parent, TokenSheetHost& host, const DlgPopupProperties::Values& values,
                   const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_host(host),
      m_given(values)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);

    // The attacks.
    auto* attackBox = new wxStaticBoxSizer(wxVERTICAL, this, "Attacks && Spellcasting");
    // The static box is the parent, not the dialog, as wxWidgets wants for controls inside a
    // wxStaticBoxSizer.
    m_attacks = new wxListCtrl(attackBox->GetStaticBox(), ID_ATTACKS, wxDefaultPosition,
                               wxSize(240, 160), wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER);
    // wxLC_NO_HEADER hides these headings, but report mode needs the columns before cells can be
    // set. Their order is that of the array from AttackColumnTexts, and OnSize gives them their
    // widths.
    m_attacks->AppendColumn("Name", wxLIST_FORMAT_LEFT);
    m_attacks->AppendColumn("Attack", wxLIST_FORMAT_CENTRE);
    m_attacks->AppendColumn("Damage", wxLIST_FORMAT_CENTRE);
    attackBox->Add(m_attacks, 1, wxEXPAND | wxALL, kBorder);
    auto* attackButtons = new wxBoxSizer(wxHORIZONTAL);
    m_add = new wxButton(attackBox->GetStaticBox(), wxID_ADD);
    m_remove = new wxButton(attackBox->GetStaticBox(), wxID_REMOVE);
    m_edit = new wxButton(attackBox->GetStaticBox(), wxID_EDIT);
    m_add->SetBitmap(ArtBitmap(wxART_PLUS));
    m_remove->SetBitmap(ArtBitmap(wxART_MINUS));
    m_edit->SetBitmap(ArtBitmap(wxART_EDIT));
    for (wxButton* button : {m_add, m_remove, m_edit})
        attackButtons->Add(button, 0, wxRIGHT, kBorder / 2);
    // Both buttons act on the selected row, so they wait for OnAttackSelected; Add needs no
    // selection.
    m_remove->Disable();
    m_edit->Disable();
    attackBox->Add(attackButtons, 0, wxALIGN_CENTRE_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM,
                   kBorder);
    row->Add(attackBox, 1, wxEXPAND | wxALL, kBorder);

    // The numbers, the picture and the label.
    auto* middle = new wxBoxSizer(wxVERTICAL);
    auto* firstNumbers = new wxBoxSizer(wxHORIZONTAL);
    m_armourClass = spin("AC", *firstNumbers, values.ArmourClass);
    m_move = spin("Move", *firstNumbers, values.Move);
    m_move->SetIncrement(5);
    m_hitPoints = spin("HP", *firstNumbers, values.HitPointsCurrent);
    auto* secondNumbers = new wxBoxSizer(wxHORIZONTAL);
    m_spellDC = spin("Spell DC", *secondNumbers, values.SpellDC);
    m_hitPointsMaximum = spin("Max HP", *secondNumbers, values.HitPointsMaximum);
    middle->Add(firstNumbers, 0, wxALIGN_CENTRE_HORIZONTAL);
    middle->Add(secondNumbers, 0, wxALIGN_CENTRE_HORIZONTAL | wxTOP, kBorder / 2);
    // Fills the picture's place until SetToken has a better one. Without a valid loading picture
    // an empty image of the same side is used, so the layout is the same either way.
    wxImage loading = m_host.GetLoadingPicture();
    if (loading.IsOk())
        loading.Rescale(kPictureSide, kPictureSide);
    else
        loading = wxImage(kPictureSide, kPictureSide);
    m_picture = new wxStaticBitmap(this, wxID_ANY, wxBitmap(loading), wxDefaultPosition,
                                   wxSize(kPictureSide, kPictureSide));
    middle->Add(m_picture, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, kBorder);
    m_label = new wxTextCtrl(this, wxID_ANY, values.Label, wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "label");
    middle->Add(m_label, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);
    row->Add(middle, 0, wxEXPAND | wxTOP | wxBOTTOM, kBorder);

    // The conditions.
    auto* conditionBox = new wxStaticBoxSizer(wxVERTICAL, this, "Conditions");
    m_conditions = new wxCheckListBox(conditionBox->GetStaticBox(), ID_CONDITIONS,
                                      wxDefaultPosition, wxSize(120, 160));
    // This is the width the list falls back to when the yield below takes away its share of the
    // row.
    m_conditions->SetMinSize(wxSize(120, -1));
    conditionBox->Add(m_conditions, 1, wxEXPAND | wxALL, kBorder);
    auto* clear = new wxButton(conditionBox->GetStaticBox(), wxID_CLEAR, "Clear All");
    clear->SetBitmap(ArtBitmap(wxART_REFRESH));
    conditionBox->Add(clear, 0, wxALIGN_CENTRE_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    row->Add(conditionBox, 1, wxEXPAND | wxALL, kBorder);

    top->Add(row, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK), 0, wxALL, kBorder / 2);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, kBorder / 2);
    top->Add(buttons, 0, wxALIGN_CENTRE_HORIZONTAL | wxBOTTOM, kBorder);
    SetSizerAndFit(top);
    // The two boxes share the row's room equally, which asks twice the wider
    // one's width of the row: on a small screen the conditions keep their
    // least width and the attacks take the rest.
    const RoomYield yield = [row, conditionBox](const wxSize& excess) {
        // Too much height alone changes nothing here. With proportion 0 the conditions get their
        // minimum width, and the attacks box is left as the only item in the row that stretches.
        if (excess.x > 0)
            row->GetItem(conditionBox)->SetProportion(0);
    };
    FitContentsOnScreen(*this, yield);
    KeepOnScreenWhenFramed(*this, yield);
    CentreOnParent();

    Bind(wxEVT_BUTTON, &DlgToken::OnAddAttack, this, wxID_ADD);
    Bind(wxEVT_BUTTON, &DlgToken::OnRemoveAttack, this, wxID_REMOVE);
    Bind(wxEVT_BUTTON, &DlgToken::OnEditAttack, this, wxID_EDIT);
    Bind(wxEVT_BUTTON, &DlgToken::OnClearAll, this, wxID_CLEAR);
    Bind(wxEVT_LIST_ITEM_SELECTED, &DlgToken::OnAttackSelected, this, ID_ATTACKS);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &DlgToken::OnAttackActivated, this, ID_ATTACKS);
    Bind(wxEVT_CHECKLISTBOX, &DlgToken::OnConditionToggled, this, ID_CONDITIONS);
    Bind(wxEVT_SIZE, &DlgToken::OnSize, this);
}

DlgToken::~DlgToken() = default;

// Adds a captioned field to the row and returns it. The dialog owns the window and the row owns
// the sizer, so the caller only keeps a pointer.
wxSpinCtrl* DlgToken::spin(const char* caption, wxSizer& row, int value)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, caption), 0, wxALIGN_CENTRE_HORIZONTAL);
    auto* field = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxSP_ARROW_KEYS, 0, kSpinMax, 0);
    // The field must show exactly what Clamped gives, since Kept compares against that.
    field->SetValue(Clamped(value));
    column->Add(field, 0, wxEXPAND);
    row.Add(column, 0, wxLEFT | wxRIGHT, kBorder / 2);
    return field;
}

bool DlgToken::SetToken(const TTID& tokenId)
{
    // Stored before the lookup because filling the attack rows below reads it. It stays set even
    // when the lookup fails.
    m_tokenId = tokenId;
    const ObjectToken* token = m_host.FindSheetToken(tokenId);
    if (!token)
        return false;
    // Emptying the lists first allows a second call, for the same or another token, without
    // doubled rows.
    m_conditions->Clear();
    for (const ConditionIcon* condition : m_host.GetConditionCatalogue()) {
        const int at = m_conditions->Append(condition->Name);
        // The row borrows the catalogue entry: the list never deletes it, and it must outlive the
        // row. The const_cast only satisfies the untyped pointer parameter; the readers cast back
        // to const.
        m_conditions->SetClientData(at, const_cast<ConditionIcon*>(condition));
    }
    // The rows go before the records, so no row is left pointing at a freed one.
    m_attacks->DeleteAllItems();
    m_records.clear();
    for (const ttAttackListItem& attack : m_host.GetAttackList(GetAttackOwnerId()))
        AddAttackItem(attack);
    // The host's lists may have changed under the calls above: the token is
    // looked up again.
    token = m_host.FindSheetToken(tokenId);
    // The token was found at the start and its attacks are listed, so the answer stays true; only
    // the ticks and the picture are skipped.
    if (!token)
        return true;
    // Each held condition ticks the first row with its id; one the catalogue lacks matches no row
    // and is not shown. Check raises no event, so these ticks are not sent to the host.
    for (const TokenCondition& held : token->Conditions) {
        for (unsigned int n = 0; n < m_conditions->GetCount(); ++n) {
            const auto* condition =
                static_cast<const ConditionIcon*>(m_conditions->GetClientData(n));
            if (condition->Id == held.ConditionId) {
                m_conditions->Check(n);
                break;
            }
        }
    }
    const wxImage picture =
        m_host.GetTokenPicture(token->ResourceId, wxSize(kPictureSide, kPictureSide));
    // When the host has no valid picture, the one already shown stays.
    if (picture.IsOk())
        m_picture->SetBitmap(wxBitmap(picture));
    return true;
}

DlgPopupProperties::Values DlgToken::GetProperties() const
{
    DlgPopupProperties::Values values;
    values.HitPointsCurrent = Kept(*m_hitPoints, m_given.HitPointsCurrent);
    values.HitPointsMaximum = Kept(*m_hitPointsMaximum, m_given.HitPointsMaximum);
    values.Move = Kept(*m_move, m_given.Move);
    values.Initiative = DlgPopupProperties::NO_INITIATIVE;
    values.ArmourClass = Kept(*m_armourClass, m_given.ArmourClass);
    values.SpellDC = Kept(*m_spellDC, m_given.SpellDC);
    values.Label = m_label->GetValue();
    return values;
}

TTID DlgToken::GetAttackOwnerId() const
{
    // The token's own id is the default, and it stands as long as GetTokenOwner leaves owner alone
    // when it finds none.
    TTID owner = m_tokenId;
    m_host.GetTokenOwner(m_tokenId, owner);
    return owner;
}

std::array<wxString, 3> DlgToken::AttackColumns(const ttAttackListItem& attack) const
{
    // A token without an owner gets no parser here, rather than the fallback to its own id that
    // GetAttackOwnerId uses. Its texts then come from the unevaluated bonus and damage.
    TTID owner;
    CharParser* parser =
        m_host.GetTokenOwner(m_tokenId, owner) ? m_host.GetCharParser(owner) : nullptr;
    return AttackColumnTexts(attack, parser);
}

void DlgToken::AddAttackItem(const ttAttackListItem& attack)
{
    // Each record has its own heap block, so its address holds when the vector grows. The row
    // stores that address, which would dangle if the records lay in the vector itself.
    m_records.push_back(std::make_unique<ttAttackListItem>(attack));
    const long row = m_attacks->InsertItem(m_attacks->GetItemCount(), wxString());
    m_attacks->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(m_records.back().get()));
    SetRowTexts(row, attack);
}

void DlgToken::SetRowTexts(long row, const ttAttackListItem& attack)
{
    const std::array<wxString, 3> texts = AttackColumns(attack);
    for (int column = 0; column < 3; ++column)
        m_attacks->SetItem(row, column, texts[column]);
}

std::vector<ttAttackListItem> DlgToken::GetAttackRows() const
{
    std::vector<ttAttackListItem> rows;
    // Goes through the rows' pointers instead of m_records, so the order is the one the list
    // shows. The results are copies.
    for (long row = 0; row < m_attacks->GetItemCount(); ++row)
        rows.push_back(*RowAttack(row));
    return rows;
}

long DlgToken::SelectedRow() const
{
    // Starting at -1 searches from the top. The list is single-selection, so the first hit is the
    // only one.
    return m_attacks->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

ttAttackListItem* DlgToken::RowAttack(long row) const
{
    // The row must exist, since callers use the pointer without a null check. They first test
    // SelectedRow for -1 or count up to GetItemCount.
    return reinterpret_cast<ttAttackListItem*>(m_attacks->GetItemData(row));
}

void DlgToken::OnAddAttack(wxCommandEvent&)
{
    ttAttackListItem attack;
    // The id is made before the copies are, so the row's record and the attack handed to the host
    // carry the same one.
    attack.AttackId = TTID::Generate();
    if (!m_host.EditAttack(GetParent(), attack))
        return;
    AddAttackItem(attack);
    m_host.AddAttack(GetAttackOwnerId(), attack);
}

void DlgToken::OnEditAttack(wxCommandEvent&)
{
    const long row = SelectedRow();
    if (row < 0)
        return;
    // The editor works on a copy, so cancelling leaves the record and the row as they were.
    ttAttackListItem edited = *RowAttack(row);
    if (!m_host.EditAttack(GetParent(), edited))
        return;
    *RowAttack(row) = edited;
    SetRowTexts(row, edited);
    m_host.ReplaceAttack(GetAttackOwnerId(), edited);
}

void DlgToken::OnRemoveAttack(wxCommandEvent&)
{
    const long row = SelectedRow();
    if (row < 0)
        return;
    ttAttackListItem* record = RowAttack(row);
    // The order matters: the host reads the record first, then the row that points to it goes, and
    // the record is freed last.
    m_host.RemoveAttack(GetAttackOwnerId(), *record);
    m_attacks->DeleteItem(row);
    // The search is by address, the only link between row and record. It finds a match because
    // every row's pointer was taken from m_records.
    m_records.erase(std::find_if(m_records.begin(), m_records.end(),
                                 [record](const auto& kept) { return kept.get() == record; }));
}

void DlgToken::OnAttackSelected(wxListEvent&)
{
    m_remove->Enable();
    m_edit->Enable();
}

void DlgToken::OnAttackActivated(wxListEvent&)
{
    if (SelectedRow() < 0)
        return;
    // An empty event serves only to fit the handler's signature; OnEditAttack does not read it.
    wxCommandEvent edit;
    OnEditAttack(edit);
}

void DlgToken::OnConditionToggled(wxCommandEvent& event)
{
    // For a check list event this is the index of the toggled row.
    const int row = event.GetInt();
    if (row < 0 || row >= int(m_conditions->GetCount()))
        return;
    // A token that left every durodive meanwhile gets nothing.
    const ObjectToken* token = m_host.FindSheetToken(m_tokenId);
    if (!token)
        return;
    const auto* condition = static_cast<const ConditionIcon*>(m_conditions->GetClientData(row));
    NetMsg message;
    message.addString("OBJECT_ID", token->Id.str());
    message.addString("CONDITION_ID", condition->Id.str());
    message.addBool("STACK_LEFT_FLAG", condition->StackLeft);
    message.addBool("ON_TOP_FLAG", condition->AlwaysFirst);
    message.addString("DURODIVE_ID", token->GetDurodIveId().str());
    // An empty Replaces text leaves the key out of the message instead of sending an empty string.
    if (!condition->Replaces.empty())
        message.addString("REPLACES_LIST", ttToUtf8(condition->Replaces));
    // The box has already changed when the event arrives, so IsChecked gives the new state, true
    // for a condition just ticked.
    m_host.SendCondition(message, m_conditions->IsChecked(row));
}

void DlgToken::OnClearAll(wxCommandEvent&)
{
    const ObjectToken* token = m_host.FindSheetToken(m_tokenId);
    if (token) {
        NetMsg message;
        message.addString("OBJECT_ID", token->Id.str());
        message.addString("DURODIVE_ID", token->GetDurodIveId().str());
        message.addBool("REMOVE_ALL_FLAG", true);
        m_host.ClearConditions(message);
    }
    // The ticks go even when the token is gone. Check raises no event, so the single message above
    // is not followed by one for each row.
    for (unsigned int n = 0; n < m_conditions->GetCount(); ++n)
        m_conditions->Check(n, false);
}

void DlgToken::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // The list's width follows the sizers, which the default handling would
    // only lay out after this.
    Layout();
    // Eight pixels are set aside and the rest is split into eighths: three for the name, one for
    // the attack, four for the damage. A client width of 248 gives x = 30 and columns of 90, 30
    // and 120.
    const double x = (m_attacks->GetClientSize().x - 8) / 8.0;
    // At 8 pixels or less nothing is left to share, and the columns keep their widths.
    if (x <= 0)
        return;
    m_attacks->SetColumnWidth(0, int(x * 3));
    m_attacks->SetColumnWidth(1, int(x));
    m_attacks->SetColumnWidth(2, int(x * 4));
}
