// DlgTokenEdit: the token template editor.
#include "DurodIve/durodive/DlgTokenEdit.h"

#include <cstdlib>
#include <memory>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DurodIve/app/AppScreenArea.h"
#include "DurodIve/campaign/DlgSelectAsset.h"
#include "DurodIve/charsheet/FormatBonus.h"
#include "TtGameLib/ttText.h"

// Edits a private copy of a token template in a form and builds the resulting template on request.
// The constructor makes the controls, fills the attack list and the picture, then records what the
// limited fields really show, so that GetTokenTemplate can tell a user's change from a value the
// field could not hold. Each attack row owns its record and the handlers change the rows directly,
// so the list, not m_template, holds the current attacks. Pictures, the image chooser and the
// attack editor come from the callbacks in TokenEditServices.
const char* const CreatureSizeNames[kCreatureSizeCount] = {"Tiny",  "Small", "Medium",
                                                           "Large", "Huge",  "Gargantuan"};
// Shares its index with CreatureSizeNames, so "Large" is 2.0. These values are exact in binary,
// which lets MakeNamesRow compare them with ==.
const float TokenScaleValues[kCreatureSizeCount] = {0.25f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f};

namespace {

constexpr int kPictureEdge = 100;
constexpr int kToolEdge = 24;

// An attack row's own copy of its record.
class AttackData : public wxClientData
{
  public:
    explicit AttackData(const ttAttackListItem& attack) : record(attack) {}
    // As wxClientData the object belongs to the list box, which deletes it, record included, when
    // the row or the list goes.
    ttAttackListItem record;
};

// A caption centred above its field.
wxSizer* Captioned(wxWindow* parent, const wxString& caption, wxWindow* field)
{
    // The field must already be a child of parent, as the caption is. The caller hands the
    // returned column on by adding it to another sizer.
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(parent, wxID_ANY, caption), 0, wxALIGN_CENTRE_HORIZONTAL);
    column->Add(field, 0, wxEXPAND | wxTOP, 2);
    return column;
}

wxSpinCtrl* Spin(wxWindow* parent, int low, int high, int value)
{
    auto* spin = new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, low, high, value);
    // The control limits a value outside low to high, so what it shows can differ from what was
    // passed in.
    spin->SetValue(value);
    return spin;
}

// A tool button of the attack list: its stock art when the theme has it,
// else the stock label.
wxButton* ToolButton(wxWindow* parent, wxWindowID id, const wxArtID& art)
{
    const wxBitmap bitmap =
        wxArtProvider::GetBitmap(art, wxART_OTHER, wxSize(kToolEdge, kToolEdge));
    if (bitmap.IsOk())
        return new wxBitmapButton(parent, id, bitmap);
    return new wxButton(parent, id);
}

}  // namespace

// The template and the services are taken by value and moved into members, so editing does not
// touch the caller's template.
DlgTokenEdit::DlgTokenEdit(wxWindow* parent, TokenTemplate tokenTemplate, const wxString& title,
                           TokenEditServices services)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_template(std::move(tokenTemplate)),
      m_services(std::move(services))
{
    auto* main = new wxBoxSizer(wxHORIZONTAL);
    main->Add(MakeAttacksBox(), 1, wxEXPAND | wxALL, 5);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(MakeNumbersRow(), 0, wxEXPAND);
    // This bitmap only gives the button its size; ShowPicture replaces it further down.
    m_picture = new wxBitmapButton(this, kImageButtonId, wxBitmap(kPictureEdge, kPictureEdge),
                                   wxDefaultPosition, wxDefaultSize);
    m_picture->SetToolTip("Choose New Image");
    right->Add(m_picture, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    right->Add(MakeNamesRow(), 0, wxEXPAND);
    // Read-only, so the text can be selected and copied but not changed. No member keeps the
    // control because nothing is read back from it.
    auto* source = new wxTextCtrl(this, wxID_ANY, m_template.sourceFile, wxDefaultPosition,
                                  wxDefaultSize, wxTE_READONLY | wxBORDER_SUNKEN);
    right->Add(source, 1, wxEXPAND | wxTOP, 5);
    main->Add(right, 0, wxEXPAND | wxALL, 5);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(main, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK), 0, wxALL, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 10);
    top->Add(buttons, 0, wxALIGN_CENTRE_HORIZONTAL);

    for (const ttAttackListItem& attack : m_template.attacks)
        AddAttack(attack);
    ShowPicture(m_template.imageId);

    // Read from the controls, not the template, since a control may limit or round its value. This
    // must come after the fields are filled and before the user can change them. Hit points, name
    // and category are free text and need no such record.
    m_shownArmourClass = m_armourClass->GetValue();
    m_shownMove = m_move->GetValue();
    m_shownSpellDc = m_spellDc->GetValue();
    m_shownChallengeRating = m_challengeRating->GetValue();
    m_shownExperience = m_experience->GetValue();

    Bind(wxEVT_BUTTON, &DlgTokenEdit::OnAddAttack, this, wxID_ADD);
    Bind(wxEVT_BUTTON, &DlgTokenEdit::OnRemoveAttack, this, wxID_REMOVE);
    Bind(wxEVT_BUTTON, &DlgTokenEdit::OnEditAttack, this, wxID_EDIT);
    Bind(wxEVT_BUTTON, &DlgTokenEdit::OnChooseNewImage, this, kImageButtonId);
    Bind(wxEVT_LISTBOX, &DlgTokenEdit::OnAttackSelected, this, kAttackListId);
    // A double click arrives as a command event too, so it can share the handler of the Edit
    // button.
    Bind(wxEVT_LISTBOX_DCLICK, &DlgTokenEdit::OnEditAttack, this, kAttackListId);

    SetSizerAndFit(top);
    // Where the screen is too narrow for the number fields in one row, they
    // take two rows of three.
    const RoomYield wrap = [this](const wxSize& excess) {
        // The column count doubles as the record of whether the wrap was done: after it there are
        // three columns, and a later call returns here. Without this test the growable marks would
        // be removed a second time.
        if (excess.x <= 0 || m_numbers->GetCols() != kNumberFields)
            return;
        m_numbers->SetCols(kNumberFields / 2);
        // Columns 0 to 2 stay growable; 3 to 5 no longer exist and lose the mark MakeNumbersRow
        // gave them.
        for (int column = kNumberFields / 2; column < kNumberFields; ++column)
            m_numbers->RemoveGrowableCol(column);
    };
    FitContentsOnScreen(*this, wrap);
    KeepOnScreenWhenFramed(*this, wrap);
    CentreOnParent();
}

wxSizer* DlgTokenEdit::MakeAttacksBox()
{
    // The doubled ampersand shows as a single one; one alone would mark a shortcut letter.
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Attacks && Spellcasting");
    wxWindow* inside = box->GetStaticBox();
    // wxLB_SORT places rows by their text, so a row's index is not the attack's place in the
    // template. The handlers therefore reach a record through its row's client object.
    m_attacks = new wxListBox(inside, kAttackListId, wxDefaultPosition, wxSize(260, 200), 0,
                              nullptr, wxLB_SINGLE | wxLB_SORT);
    box->Add(m_attacks, 1, wxEXPAND | wxALL, 5);
    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    m_add = ToolButton(inside, wxID_ADD, wxART_PLUS);
    m_remove = ToolButton(inside, wxID_REMOVE, wxART_MINUS);
    m_edit = ToolButton(inside, wxID_EDIT, wxART_EDIT);
    for (wxButton* button : {m_add, m_remove, m_edit})
        tools->Add(button, 0, wxALL, 2);
    m_remove->Disable();
    m_edit->Disable();
    box->Add(tools, 0, wxALIGN_CENTRE_HORIZONTAL);
    return box;
}

wxSizer* DlgTokenEdit::MakeNumbersRow()
{
    const TokenTemplate& t = m_template;
    m_armourClass = Spin(this, 0, 100, t.armourClass);
    m_move = Spin(this, 0, 100, t.move);
    m_move->SetIncrement(5);
    // A text field without a range: what is typed goes back into the template as it stands.
    m_hitPoints = new wxTextCtrl(this, wxID_ANY, t.hitPoints);
    m_spellDc = Spin(this, 0, 100, t.spellDc);
    m_challengeRating =
        new wxSpinCtrlDouble(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxSP_ARROW_KEYS, 0.0, 100.0, t.challengeRating, 1.0);
    // Three decimals let a value such as 0.125 show in full, although the arrows step by 1. The
    // value is set again afterwards so that it appears with these digits.
    m_challengeRating->SetDigits(3);
    m_challengeRating->SetValue(t.challengeRating);
    m_experience = Spin(this, 0, 200000, t.experience);
    m_numbers = new wxFlexGridSizer(kNumberFields);
    m_numbers->Add(Captioned(this, "AC", m_armourClass), 1, wxEXPAND | wxALL, 2);
    m_numbers->Add(Captioned(this, "Move", m_move), 1, wxEXPAND | wxALL, 2);
    m_numbers->Add(Captioned(this, "HP", m_hitPoints), 1, wxEXPAND | wxALL, 2);
    m_numbers->Add(Captioned(this, "Spell DC", m_spellDc), 1, wxEXPAND | wxALL, 2);
    m_numbers->Add(Captioned(this, "CR", m_challengeRating), 1, wxEXPAND | wxALL, 2);
    m_numbers->Add(Captioned(this, "Experience", m_experience), 1, wxEXPAND | wxALL, 2);
    for (int column = 0; column < kNumberFields; ++column)
        m_numbers->AddGrowableCol(column, 1);
    return m_numbers;
}

wxSizer* DlgTokenEdit::MakeNamesRow()
{
    const TokenTemplate& t = m_template;
    m_name = new wxTextCtrl(this, wxID_ANY, t.name);
    m_category = new wxComboBox(this, wxID_ANY, t.category);
    wxArrayString sizes;
    // The names go in by array order, so the choice's index is also the index into
    // TokenScaleValues. GetTokenTemplate relies on that.
    for (const char* size : CreatureSizeNames)
        sizes.Add(size);
    m_scale = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, sizes);
    // A scale of 2.0 selects index 3, "Large". One such as 1.5 matches none and leaves the choice
    // without a selection.
    for (int i = 0; i < kCreatureSizeCount; ++i)
        if (TokenScaleValues[i] == t.scale) {
            m_scale->SetSelection(i);
            break;
        }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(Captioned(this, "Name", m_name), 1, wxALL, 2);
    row->Add(Captioned(this, "Category", m_category), 1, wxALL, 2);
    row->Add(Captioned(this, "Default Scale", m_scale), 1, wxALL, 2);
    return row;
}

TokenTemplate DlgTokenEdit::GetTokenTemplate() const
{
    TokenTemplate t = m_template;
    // A picture chosen in the dialog replaces the template's image id. Its file is not part of
    // this result and is fetched through GetNewImage.
    if (HasNewImage())
        t.imageId = m_newImage;
    t.hitPoints = m_hitPoints->GetValue();
    t.name = m_name->GetValue();
    t.category = m_category->GetValue();
    // With a given move of 150 the field shows 100 and m_shownMove is 100: left alone, the result
    // keeps 150, and changed to 60 it is 60. The fields below follow the same rule.
    if (m_move->GetValue() != m_shownMove)
        t.move = m_move->GetValue();
    if (m_armourClass->GetValue() != m_shownArmourClass)
        t.armourClass = m_armourClass->GetValue();
    if (m_spellDc->GetValue() != m_shownSpellDc)
        t.spellDc = m_spellDc->GetValue();
    if (m_experience->GetValue() != m_shownExperience)
        t.experience = m_experience->GetValue();
    // Both sides were read from the same control, so the exact comparison holds for an untouched
    // field. The cast to float happens only for a changed value.
    if (m_challengeRating->GetValue() != m_shownChallengeRating)
        t.challengeRating = float(m_challengeRating->GetValue());
    // No size shown and none picked: the given scale stays.
    const int size = m_scale->GetSelection();
    if (size != wxNOT_FOUND)
        t.scale = TokenScaleValues[size];
    // The rows replace the template's attacks as a whole, since any of them may have been added,
    // edited or removed. They come out in the list's order, not the given one.
    t.attacks.clear();
    for (unsigned i = 0; i < m_attacks->GetCount(); ++i)
        t.attacks.push_back(static_cast<AttackData*>(m_attacks->GetClientObject(i))->record);
    return t;
}

void DlgTokenEdit::AddAttack(const ttAttackListItem& attack)
{
    // The list box takes over the new object. It holds a copy, so the caller's attack need not
    // outlive the call.
    m_attacks->Append(AttackText(attack), new AttackData(attack));
}

wxString DlgTokenEdit::AttackText(const ttAttackListItem& attack)
{
    // strtol takes the leading decimal integer and gives 0 when there is none, so "5+2" counts as
    // 5. Formulas are not evaluated here.
    const wxString hit =
        attack.NoRollToHit
            ? wxString("--")
            : FormatBonus(int(std::strtol(ttToUtf8(attack.AttackBonus).c_str(), nullptr, 10)));
    const wxString damage =
        attack.Damage.empty() ? wxString() : attack.Damage + " " + attack.DamageType;
    // The damage part may be empty: an attack "Bless" without roll or damage reads "Bless \t  (--
    // )".
    return wxString::Format("%s \t  (%s  %s)", attack.Name, hit, damage);
}

bool DlgTokenEdit::GetNewImage(TTID& id, wxString& file) const
{
    // On false neither id nor file is written, so the caller must test the result before using
    // them.
    if (!HasNewImage())
        return false;
    id = m_newImage;
    file = m_newImageFile;
    return true;
}

int DlgTokenEdit::GetAttackSelection() const
{
    return m_attacks->GetSelection();
}

void DlgTokenEdit::EnableAttackButtons(bool enable)
{
    // Add is left out because it works without a selection.
    m_remove->Enable(enable);
    m_edit->Enable(enable);
}

void DlgTokenEdit::OnAttackSelected(wxCommandEvent&)
{
    EnableAttackButtons(GetAttackSelection() != wxNOT_FOUND);
}

void DlgTokenEdit::OnAddAttack(wxCommandEvent&)
{
    if (!m_services.editAttack)
        return;
    ttAttackListItem attack;
    attack.AttackId = TTID::Generate();
    // The row is made only after the editor ends with OK, so a cancelled attack leaves no trace.
    if (m_services.editAttack(GetParent(), attack))
        AddAttack(attack);
}

void DlgTokenEdit::OnEditAttack(wxCommandEvent&)
{
    const int row = GetAttackSelection();
    if (row == wxNOT_FOUND || !m_services.editAttack)
        return;
    auto* data = static_cast<AttackData*>(m_attacks->GetClientObject(unsigned(row)));
    // The editor gets the row's own record, not a copy, so it must leave the record unchanged when
    // it returns false. The row text is rebuilt only on true.
    if (m_services.editAttack(GetParent(), data->record))
        m_attacks->SetString(unsigned(row), AttackText(data->record));
}

void DlgTokenEdit::OnRemoveAttack(wxCommandEvent&)
{
    const int row = GetAttackSelection();
    if (row == wxNOT_FOUND)
        return;
    // This also deletes the row's AttackData, so no pointer to its record may be used afterwards.
    m_attacks->Delete(unsigned(row));
    // The selection is asked for again because the deletion can leave none, and then both buttons
    // must go grey.
    EnableAttackButtons(GetAttackSelection() != wxNOT_FOUND);
}

void DlgTokenEdit::OnChooseNewImage(wxCommandEvent&)
{
    if (!m_services.chooseImage)
        return;
    // Passes the category as it now stands in the form, which may differ from the template's.
    const TokenImageChoice choice = m_services.chooseImage(this, m_category->GetValue());
    if (!choice.asset)
        return;
    // An imported asset is the picture itself, so its own id and file are taken. A catalogued one
    // names its picture in image_id, and the file is cleared so that one from an earlier import is
    // not returned with the new id. Any other outcome keeps the earlier choice.
    if (choice.result == DlgSelectAsset::kImported) {
        m_newImage = choice.asset->id;
        m_newImageFile = choice.asset->attributes.GetString("file");
    } else if (choice.result == wxID_OK && choice.asset->attributes.Has("image_id")) {
        m_newImage = choice.asset->attributes.GetTTID("image_id");
        m_newImageFile.clear();
    } else {
        return;
    }
    ShowPicture(m_newImage);
}

void DlgTokenEdit::ShowPicture(const TTID& imageId)
{
    const wxSize edge(kPictureEdge, kPictureEdge);
    wxImage picture;
    // The callback may be unset. That case and an invalid picture both end in the grey square
    // below, which has the same size as a real picture.
    if (m_services.pictures)
        picture = m_services.pictures(imageId, edge);
    if (!picture.IsOk()) {
        picture = wxImage(edge);
        picture.SetRGB(wxRect(edge), 200, 200, 200);
    }
    m_picture->SetBitmap(wxBitmap(picture));
}
