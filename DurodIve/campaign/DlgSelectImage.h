// DlgSelectImage: the modal chooser of a ruleset icon. It lists every
// catalogued asset whose "category" is "RULESETICON" (in any case) and that
// has an "id" and a picture, each as a 128 by 128 picture with its name,
// and returns the asset picked: selecting an item chooses it, activating it
// chooses it and ends the dialog with OK. GUI thread.
#pragma once

#include <functional>
#include <memory>

#include <wx/dialog.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/campaign/AssetListItems.h"

class DlgSelectImage : public wxDialog
{
  public:
    // The picture of an image id at a size; an invalid image when there is
    // none.
    using PictureSource = std::function<wxImage(const TTID& imageId, const wxSize& size)>;

    // Lists the catalogue's ruleset icons (in id order); neither argument
    // is kept beyond the list's filling except the assets themselves.
    DlgSelectImage(wxWindow* parent, const wxString& title, const AppAssetStore& assets,
                   const PictureSource& pictures);
    ~DlgSelectImage() override;

    // The chosen asset; null until an item was selected.
    AppAssetPtr GetSelectedAsset() const { return m_chosen; }
    wxListCtrl* GetList() const { return m_list; }

    void OnItemSelected(wxListEvent& event);
    void OnItemActivated(wxListEvent& event);

  private:
    void FillList(const AppAssetStore& assets, const PictureSource& pictures);

    wxListCtrl* m_list = nullptr;
    std::unique_ptr<wxImageList> m_images;
    AssetListItems m_shown;
    AppAssetPtr m_chosen;
};
