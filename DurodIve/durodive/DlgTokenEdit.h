// DlgTokenEdit: the modal editor of a token asset's definition (its attacks
// and spells, AC, move, hit points, spell DC, CR, experience, name, category,
// default scale and picture). It takes a TokenTemplate by value and hands the
// edited one back; it sends nothing and writes nothing itself. GUI thread.
#pragma once

#include <functional>

#include <wx/dialog.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/campaign/DlgAssetChooser.h"
#include "DurodIve/durodive/TokenTemplate.h"

class wxBitmapButton;
class wxButton;
class wxChoice;
class wxComboBox;
class wxFlexGridSizer;
class wxListBox;
class wxSpinCtrl;
class wxSpinCtrlDouble;
class wxTextCtrl;

// The six creature sizes of "Default Scale" and the scale each stands for.
constexpr int kCreatureSizeCount = 6;
extern const char* const CreatureSizeNames[kCreatureSizeCount];
extern const float TokenScaleValues[kCreatureSizeCount];

// What the image chooser came to: its modal result and the asset picked or
// imported (null when none).
struct TokenImageChoice
{
    int result = wxID_CANCEL;
    AppAssetPtr asset;
};

// What the editor needs of its owner.
struct TokenEditServices
{
    // The token picture of an image id at a size; invalid when there is none.
    DlgAssetChooser::PictureSource pictures;
    // Shows the token image chooser titled "Choose New Image" over parent,
    // listing category.
    std::function<TokenImageChoice(wxWindow* parent, const wxString& category)> chooseImage;
    // Shows the attack editor on the record over parent (edited in place);
    // true when it ended with OK. Required: the editor adds and edits
    // attacks with it.
    std::function<bool(wxWindow* parent, ttAttackListItem& attack)> editAttack;
};

class DlgTokenEdit : public wxDialog
{
  public:
    static constexpr int kAttackListId = 6434;
    static constexpr int kImageButtonId = 6435;

    DlgTokenEdit(wxWindow* parent, TokenTemplate tokenTemplate, const wxString& title,
                 TokenEditServices services);

    // The edited template: the form's values over the given template's
    // (asset id, origin, facing, source file and the unused field kept). A
    // field the user left as it was shown returns the given value, also
    // when it lay outside the field's range or between its steps; so does an
    // untouched "Default Scale" that showed no size.
    TokenTemplate GetTokenTemplate() const;

    // Appends an attack row (sorted into place by its text).
    void AddAttack(const ttAttackListItem& attack);
    // The row text of an attack: "<name> \t  (<attack>  <damage>)".
    static wxString AttackText(const ttAttackListItem& attack);

    // The picture chosen through "Choose New Image" and its file (empty for
    // a catalogued picture); false when none was chosen.
    bool GetNewImage(TTID& id, wxString& file) const;
    bool HasNewImage() const { return !m_newImage.IsEmpty(); }
    int GetAttackSelection() const;

    wxListBox* GetAttackList() const { return m_attacks; }
    wxSpinCtrl* GetArmourClass() const { return m_armourClass; }
    wxSpinCtrl* GetMove() const { return m_move; }
    wxTextCtrl* GetHitPoints() const { return m_hitPoints; }
    wxSpinCtrl* GetSpellDc() const { return m_spellDc; }
    wxSpinCtrlDouble* GetChallengeRating() const { return m_challengeRating; }
    wxSpinCtrl* GetExperience() const { return m_experience; }
    wxTextCtrl* GetNameField() const { return m_name; }
    wxComboBox* GetCategory() const { return m_category; }
    wxChoice* GetScale() const { return m_scale; }

    void OnAddAttack(wxCommandEvent& event);
    void OnRemoveAttack(wxCommandEvent& event);
    void OnEditAttack(wxCommandEvent& event);
    void OnChooseNewImage(wxCommandEvent& event);
    void OnAttackSelected(wxCommandEvent& event);

  private:
    // The captioned number fields: AC, Move, HP, Spell DC, CR and Experience.
    static constexpr int kNumberFields = 6;

    wxSizer* MakeAttacksBox();
    wxSizer* MakeNumbersRow();
    wxSizer* MakeNamesRow();
    void ShowPicture(const TTID& imageId);
    void EnableAttackButtons(bool enable);

    TokenTemplate m_template;
    TokenEditServices m_services;
    TTID m_newImage;
    wxString m_newImageFile;

    wxListBox* m_attacks = nullptr;
    wxButton* m_add = nullptr;
    wxButton* m_remove = nullptr;
    wxButton* m_edit = nullptr;
    wxSpinCtrl* m_armourClass = nullptr;
    wxSpinCtrl* m_move = nullptr;
    wxTextCtrl* m_hitPoints = nullptr;
    wxSpinCtrl* m_spellDc = nullptr;
    wxSpinCtrlDouble* m_challengeRating = nullptr;
    wxSpinCtrl* m_experience = nullptr;
    wxBitmapButton* m_picture = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxComboBox* m_category = nullptr;
    wxChoice* m_scale = nullptr;
    wxFlexGridSizer* m_numbers = nullptr;

    // What the fields showed when the dialog was built.
    int m_shownArmourClass = 0;
    int m_shownMove = 0;
    int m_shownSpellDc = 0;
    double m_shownChallengeRating = 0.0;
    int m_shownExperience = 0;
};
