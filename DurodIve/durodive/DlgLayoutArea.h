// DlgLayoutArea: the referee's modeless editor of one map layout area of a
// durodive: its name, CR, experience, the description read to the players
// and private GM notes. The area shown is the current area of the durodive's
// record, which the dialog finds through its finder; a stored edit and a
// move to another area are announced to the parent (the main frame) with
// DurodIveLayoutEvents. OK and Cancel hide it. GUI thread.
#pragma once

#include <functional>

#include <wx/dialog.h>

#include "TtGameLib/TTID.h"

class DurodIveParameters;
class wxTextCtrl;

class DlgLayoutArea : public wxDialog
{
  public:
    enum
    {
        ID_NEXT = 6431,
        ID_PREVIOUS = 6432,
    };
    // The record of a durodive of the game, or null.
    using Finder = std::function<DurodIveParameters*(const TTID& durodiveId)>;

    // Built hidden; without a finder no area is ever found.
    DlgLayoutArea(wxWindow* parent, const wxString& title, Finder finder = Finder());

    void SetFinder(Finder finder) { m_finder = std::move(finder); }

    // Shows that area's texts and makes it the current one; false, and the
    // dialog as it was, when the durodive or the area is not found.
    bool LoadArea(const TTID& durodiveId, const TTID& areaId);
    // Compares the texts with the current area. Equal: true. Otherwise with
    // ask the user confirms leaving without saving (true) or not (false);
    // without ask the texts are stored, the record marked modified and
    // EVT_DURODIVE_AREA_CHANGED queued; true. True also without a durodive
    // or a current area.
    bool CheckSave(bool ask);
    // Saves, moves step areas on (wrapping round) and shows that area, and
    // queues EVT_DURODIVE_AREA_SELECTED; the area now current. Nothing (the
    // empty id) without a durodive, areas or a current area.
    TTID Navigate(int step);

    const TTID& GetDurodIveId() const { return m_durodiveId; }

    // The index step areas on from index among count areas: -1 from the
    // first is the last, +1 from the last the first. REQUIRES: count > 0.
    static int StepIndex(int index, int step, int count);

  private:
    DurodIveParameters* Parameters() const;
    void ShowTexts(const DurodIveParameters& parameters);
    void Announce(wxEventType type, const TTID& areaId);

    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnNext(wxCommandEvent& event);
    void OnPrevious(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    Finder m_finder;
    TTID m_durodiveId;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_cr = nullptr;
    wxTextCtrl* m_experience = nullptr;
    wxTextCtrl* m_narrate = nullptr;
    wxTextCtrl* m_gmNotes = nullptr;
};
