// DlgSelectAsset: the modal chooser of a token's picture. It lists the
// catalogued assets that have an "image_id" (optionally of one category) as
// thumbnails of a size the slider sets, made by a timer three at a time, and
// can import a picture from disk into the local asset folder as a new image
// asset. Ends with wxID_OK (an item activated, or OK: the selected asset or
// none), wxID_CANCEL, or kImported after an import (the new image asset is
// selected). GUI thread.
#pragma once

#include <array>
#include <memory>

#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/timer.h>

#include "DurodIve/campaign/DlgAssetChooser.h"
#include "DurodIve/campaign/TokenAssetFile.h"

class wxButton;
class wxChoice;
class wxSlider;

class DlgSelectAsset : public DlgAssetChooser
{
  public:
    enum Flags
    {
        kWithCategories = 2,  // a category choice
        kWithImport = 4,      // the Import button
    };
    static constexpr int kImported = 6436;  // the Import button's id and result
    static constexpr int kSizeCount = 9;
    // Thumbnail edge lengths by slider position.
    static constexpr int kEdges[kSizeCount] = {16, 24, 32, 48, 64, 96, 128, 160, 256};

    // Where the dialog gets its assets and pictures. The catalogue must
    // outlive the dialog; an import adds to it.
    struct Sources
    {
        AppAssetStore* assets = nullptr;
        PictureSource pictures;            // by image id, at edge by edge
        wxImage loading;                   // drawn where a picture is missing
        wxString localAssetDirectory;      // where imports are written
        PictureFileChooser choosePicture;  // the file dialog when empty
    };

    // Lists the assets of category (empty: all; letter case ignored) and
    // starts making thumbnails.
    DlgSelectAsset(wxWindow* parent, const wxString& title, const wxString& category, int flags,
                   Sources sources);
    ~DlgSelectAsset() override;

    // Fills the category choice with names (after "<All Images>" when
    // withAll) and selects the current category's entry; when there is none
    // the category becomes empty and entry 0 is selected. The list is not
    // filled again. REQUIRES: built with kWithCategories.
    void SetCategories(const wxArrayString& names, bool withAll);

    // GetSelectedAsset: the asset last selected, activated or imported.
    const wxString& GetCategory() const { return m_category; }

    wxListCtrl* GetList() const { return m_list; }
    wxSlider* GetSlider() const { return m_slider; }
    wxChoice* GetChoice() const { return m_choice; }
    // The thumbnails of a size position made so far; null when none were.
    const wxImageList* GetImageList(int sizeIndex) const { return m_images[sizeIndex].get(); }
    int GetLoadedCount() const { return m_loaded; }
    bool IsMakingThumbnails() const { return m_timer.IsRunning(); }

    void OnSizeSlider(wxCommandEvent& event);
    void OnCategoryChoice(wxCommandEvent& event);
    void OnImport(wxCommandEvent& event);
    void OnThumbnailTimer(wxTimerEvent& event);

  private:
    void FillList();
    int Edge() const;
    void ForgetImageLists();

    wxListCtrl* m_list = nullptr;
    wxSlider* m_slider = nullptr;
    wxChoice* m_choice = nullptr;
    wxButton* m_import = nullptr;
    std::array<std::unique_ptr<wxImageList>, kSizeCount> m_images;
    int m_loaded = 0;
    wxString m_category;
    Sources m_sources;
    wxTimer m_timer;
};
