// DlgSelectImage: the modal chooser of a ruleset icon. It lists every
// catalogued asset whose "category" is "RULESETICON" (in any case) and that
// has an "id" and a picture, each as a 128 by 128 picture with its name,
// and returns the asset picked: selecting an item chooses it, activating it
// chooses it and ends the dialog with OK. GUI thread.
#pragma once

#include <memory>

#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/campaign/DlgAssetChooser.h"

class DlgSelectImage : public DlgAssetChooser
{
  public:
    // Lists the catalogue's ruleset icons (in id order); neither argument
    // is kept beyond the list's filling except the assets themselves.
    DlgSelectImage(wxWindow* parent, const wxString& title, const AppAssetStore& assets,
                   const PictureSource& pictures);
    ~DlgSelectImage() override;

    wxListCtrl* GetList() const { return m_list; }

  private:
    void FillList(const AppAssetStore& assets, const PictureSource& pictures);

    wxListCtrl* m_list = nullptr;
    std::unique_ptr<wxImageList> m_images;
};
