// DlgSelectImage: the ruleset icon chooser.
#include "DurodIve/campaign/DlgSelectImage.h"

#include <wx/button.h>
#include <wx/sizer.h>

namespace {

// Lists the catalogue's ruleset icons in an icon-mode list. The constructor creates the list and
// buttons, passes the list to BindList and then fills it, asking the picture source for each
// matching asset's picture. The list only borrows the image list, which this dialog owns and
// detaches in its destructor.
constexpr int kPicture = 128;

}  // namespace

DlgSelectImage::DlgSelectImage(wxWindow* parent, const wxString& title, const AppAssetStore& assets,
                               const PictureSource& pictures)
    : DlgAssetChooser(parent, title)
{
    m_list = new wxListCtrl(this, 1, wxDefaultPosition, wxSize(480, 480),
                            wxLC_ICON | wxLC_SINGLE_SEL | wxLC_AUTOARRANGE, wxDefaultValidator,
                            "listCtrl");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_list, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK), 0, wxALL, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 10);
    column->Add(buttons, 0, wxALIGN_CENTRE_HORIZONTAL);
    BindList(m_list);
    FillList(assets, pictures);
    SetSizerAndFit(column);
    Centre(wxBOTH);
}

DlgSelectImage::~DlgSelectImage()
{
    // The list lets go of the image list before the dialog frees it.
    m_list->SetImageList(nullptr, wxIMAGE_LIST_NORMAL);
}

// Catalogue entries that are null, of another category, without an "id" or without a usable
// picture are skipped before anything is added, so they leave no gap in the numbering.
void DlgSelectImage::FillList(const AppAssetStore& assets, const PictureSource& pictures)
{
    m_list->ClearAll();
    m_items.Clear();
    if (!m_images) {
        m_images = std::make_unique<wxImageList>(kPicture, kPicture, true);
        m_list->SetImageList(m_images.get(), wxIMAGE_LIST_NORMAL);
    }
    for (const auto& entry : assets.GetAssets()) {
        const AppAssetPtr& asset = entry.second;
        if (!asset || !AssetInCategory(*asset, "RULESETICON") || !asset->attributes.Has("id"))
            continue;
        const wxImage picture = pictures(asset->id, wxSize(kPicture, kPicture));
        if (!picture.IsOk())
            continue;
        // Picture, m_items entry and list row are added together, so one number n serves as row,
        // image index and item data. If the second of three assets has no picture, the third gets
        // 1 for all of them.
        m_images->Add(ListPicture(picture, wxSize(kPicture, kPicture)));
        const long n = m_items.Add(asset);
        m_list->InsertItem(n, asset->attributes.GetString("name", "Unknown"), int(n));
        m_list->SetItemData(n, n);
    }
}
