// DlgPopupProperties: the small captionless popup over a token with its six
// combat numbers in coloured boxes (armour class, spell DC, move,
// initiative, current and maximum hit points), its label, a button to the
// full token dialog and one to the ruleset's condition menu. The popup
// changes nothing itself: its opener compares the values before and after,
// applies the differences to the token (ApplyToToken) and sends them
// (BuildUpdate). GUI thread.
#pragma once

#include <cstdint>
#include <string>

#include <wx/dialog.h>
#include <wx/string.h>

#include "DurodIve/durodive/DurodIveHost.h"
class NetMsg;
class ObjectToken;
class TTID;
class wxBitmapButton;
class wxTextCtrl;

class DlgPopupProperties : public wxDialog
{
  public:
    // A token's quick values; an initiative of NO_INITIATIVE means none.
    static constexpr int32_t NO_INITIATIVE = -999;
    struct Values
    {
        int32_t HitPointsCurrent = 0;
        int32_t HitPointsMaximum = 0;
        int32_t Move = 0;
        int32_t Initiative = NO_INITIATIVE;
        int32_t ArmourClass = 0;
        int32_t SpellDC = 0;
        wxString Label;

        bool operator==(const Values& o) const;
        bool operator!=(const Values& o) const { return !(*this == o); }
    };
    // The values of token, its initiative none.
    static Values FromToken(const ObjectToken& token);

    enum
    {
        ID_EDIT_TOKEN = wxID_MORE,  // ends the popup: open the full token dialog
        ID_ARMOUR_CLASS = 6455,
        ID_SPELL_DC = 6456,
        ID_MOVE = 6457,
        ID_INITIATIVE = 6458,
        ID_HIT_POINTS = 6459,
        ID_HIT_POINTS_MAXIMUM = 6460,
        ID_LABEL = 6461,
        ID_CONDITIONS = 6463,
    };

    // A popup of size at (0, 0) over parent, in the parent's font; the host
    // gives the button pictures and the condition menu.
    DlgPopupProperties(wxWindow* parent, const DurodIveHost& host, wxWindowID id,
                       const wxSize& size);

    // Fills the controls with values, centres the popup on point (the
    // parent's client coordinates), focuses the hit points with their text
    // selected and runs it modally; the id that ended it (wxID_OK,
    // wxID_CANCEL or ID_EDIT_TOKEN). When the parent is destroyed meanwhile,
    // the popup leaves it (its opener still owns it) and ends with
    // wxID_CANCEL.
    virtual int ShowModalAt(const wxPoint& point, const Values& values);
    // The values the controls hold: each number the leading decimal integer
    // of its text (0 without one); an empty initiative is none.
    Values GetValues() const;
    // Leaves the initiative as it was given: its box takes no input.
    void DisableInitiative();

    // Calls the token's setters for what differs between before and after
    // (both hit points when either differs).
    static void ApplyToToken(const Values& before, ObjectToken& token, const Values& after);
    // Adds to update what differs, in this order: "LABEL", "HITPOINTS_CURRENT",
    // "HITPOINTS_MAXIMUM", "MOVE", "ARMOUR_CLASS", "SPELL_DC", "INITIATIVE";
    // then always "OBJECT_ID". True.
    static bool BuildUpdate(const Values& before, NetMsg& update, const TTID& objectId,
                            const Values& after);
    // The leading decimal integer of text (leading blanks skipped, an
    // optional sign, digits); 0 without one.
    static int32_t LeadingInteger(const wxString& text);

    // The stat box's width and height and the gap between the two rows, in
    // pixels.
    int GetBoxWidth() const { return m_boxWidth; }
    int GetBoxHeight() const { return m_boxHeight; }
    int GetBoxGap() const { return m_boxGap; }

  private:
    void OnPaint(wxPaintEvent& event);
    void OnEditToken(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnConditions(wxCommandEvent& event);
    void OnConditionMenu(wxCommandEvent& event);
    wxTextCtrl* valueControl(int id, const wxColour& background, const wxColour& text);
    // Places the controls at the heights the toolkit gives them: the boxes
    // grow to hold their caption over their value control, and the popup
    // grows downwards to hold the buttons above its bottom row.
    void LayOut();

    const DurodIveHost m_host;
    int m_boxWidth = 0;
    int m_boxHeight = 0;
    int m_boxGap = 0;
    int m_captionHeight = 0;
    wxTextCtrl* m_label = nullptr;
    wxTextCtrl* m_hitPoints = nullptr;
    wxTextCtrl* m_hitPointsMaximum = nullptr;
    wxTextCtrl* m_move = nullptr;
    wxTextCtrl* m_armourClass = nullptr;
    wxTextCtrl* m_spellDC = nullptr;
    wxTextCtrl* m_initiative = nullptr;
    wxBitmapButton* m_edit = nullptr;
    wxBitmapButton* m_conditions = nullptr;
    wxBitmapButton* m_ok = nullptr;
    wxBitmapButton* m_cancel = nullptr;
};
