// DlgAssetChooser: the base of the modal dialogs that pick one catalogued
// asset from a list control: a resizable dialog named "dialog" whose list
// items show assets (item n showing asset n). Selecting an item chooses its
// asset; activating one chooses it and ends the dialog with OK. GUI thread.
#pragma once

#include <functional>

#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/listctrl.h>

#include "DurodIve/campaign/AssetListItems.h"

class DlgAssetChooser : public wxDialog
{
  public:
    // The picture of an image id at a size; an invalid image when there is
    // none.
    using PictureSource = std::function<wxImage(const TTID& imageId, const wxSize& size)>;

    // The asset last chosen; null until one was.
    AppAssetPtr GetSelectedAsset() const { return m_selected; }

    void OnItemSelected(wxListEvent& event);
    void OnItemActivated(wxListEvent& event);

  protected:
    DlgAssetChooser(wxWindow* parent, const wxString& title);

    // Sends the list's selection and activation to the handlers above.
    void BindList(wxListCtrl* list);

    AssetListItems m_items;
    AppAssetPtr m_selected;
};
