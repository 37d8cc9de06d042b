// DlgInstantDurodIve: the referee picks a ready-made durodive ("*.kqx") from
// the "instant-durodives" folders of the game's ruleset and campaign. The
// files are listed as preview pictures, made one per timer tick; the chosen
// record's texts and sizes are shown below. The chosen record stays owned by
// the dialog. GUI thread.
#pragma once

#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/timer.h>

#include "TtGameLib/DurodIveFile.h"

class wxCheckBox;
class wxImageList;
class wxListCtrl;
class wxListEvent;
class wxStaticText;

class DlgInstantDurodIve : public wxDialog
{
  public:
    enum
    {
        ID_LIST = 1,
    };
    // The side of a large preview picture; the small ones are half of it.
    static constexpr int kPreviewSide = 400;

    // Where the ready-made durodives lie: the game's ruleset folder and its
    // campaign folder (their "instant-durodives" sub-folders are read;
    // either may be empty), and the picture shown when a file has none.
    struct Folders
    {
        wxString ruleset;
        wxString campaign;
        wxImage fallback;
    };

    // folder: the first folder to read; empty for the ruleset's.
    DlgInstantDurodIve(wxWindow* parent, const wxString& title, const wxString& folder,
                       const Folders& folders);
    ~DlgInstantDurodIve() override;

    // Lists the files of folder (the ruleset's when empty), then those of
    // the campaign's.
    void LoadList(const wxString& folder);

    // The record of the item last selected or activated, with "Start
    // Fogged" as it stood at OK or activation; null when none was.
    const DurodIveFile* GetChosen() const { return m_chosen; }

    int GetItemCount() const { return int(m_records.size()); }
    // Makes the next preview picture (one timer tick) in place of its blank
    // one; false once all are made.
    bool MakeNextPreview();
    // How many preview pictures are made.
    int GetPreviewsMade() const { return int(m_nextPreview); }
    // A picture for the large list: the thumbnail unscaled in the middle of
    // the square, else the map picture (else fallback) scaled into it.
    static wxImage PreviewPicture(const DurodIveFile& record, const wxImage& fallback);
    // picture (at most side by side) placed in the middle of a square of
    // side; parts outside are cut.
    static wxImage Centred(const wxImage& picture, int side);

    wxListCtrl* GetList() const { return m_list; }
    wxImageList* GetLargeImages() const { return m_large.get(); }
    wxImageList* GetSmallImages() const { return m_small.get(); }

  private:
    void Choose(long item);
    void ShowDetails(const DurodIveFile& record);

    void OnItemSelected(wxListEvent& event);
    void OnItemActivated(wxListEvent& event);
    void OnLargeImages(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);

    Folders m_folders;
    wxListCtrl* m_list = nullptr;
    wxStaticText* m_title = nullptr;
    wxStaticText* m_attribution = nullptr;
    wxStaticText* m_description = nullptr;
    wxStaticText* m_tags = nullptr;
    wxStaticText* m_mapSize = nullptr;
    wxStaticText* m_gridSize = nullptr;
    wxCheckBox* m_largeImages = nullptr;
    wxCheckBox* m_fogged = nullptr;
    std::unique_ptr<wxImageList> m_large;
    std::unique_ptr<wxImageList> m_small;
    std::vector<std::unique_ptr<DurodIveFile>> m_records;
    DurodIveFile* m_chosen = nullptr;
    size_t m_nextPreview = 0;
    wxTimer m_timer;
};
