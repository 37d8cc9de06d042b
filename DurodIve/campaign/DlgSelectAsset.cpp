// DlgSelectAsset: the token image chooser.
#include "DurodIve/campaign/DlgSelectAsset.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/xml/xml.h>

#include "DurodIve/campaign/TokenAssetFile.h"
#include "TtGameLib/ttFolders.h"
#include "TtGameLib/ttPath.h"
#include "TtGameLib/ttText.h"

namespace {

// A slider position, not a pixel size; Edge turns it into one.
constexpr int kInitialSize = 4;  // 64 pixels
constexpr int kThumbnailMs = 50;
// Pictures are made a few at a time so that the dialog stays responsive while a long list fills.
// At 3 per 50 ms tick, 100 assets need 34 ticks, about 1.7 seconds.
constexpr int kThumbnailsPerTick = 3;
const char* const kAllImages = "<All Images>";

}  // namespace

DlgSelectAsset::DlgSelectAsset(wxWindow* parent, const wxString& title, const wxString& category,
                               int flags, Sources sources)
    : DlgAssetChooser(parent, title),
      m_category(category),
      m_sources(std::move(sources)),
      m_timer(this)
{
    // Icon view shows no column header, and the toolkit's list takes no
    // column outside its report view.
    m_list = new wxListCtrl(this, 1, wxDefaultPosition, wxSize(320, 320),
                            wxLC_ICON | wxLC_AUTOARRANGE | wxLC_SINGLE_SEL, wxDefaultValidator,
                            "listCtrl");
    // The range ends at kSizeCount - 1 because the slider's value is used directly as the index
    // into kEdges and m_images.
    m_slider = new wxSlider(this, 2, kInitialSize, 0, kSizeCount - 1, wxDefaultPosition,
                            wxDefaultSize, wxSL_HORIZONTAL, wxDefaultValidator, "slider");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_list, 1, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_slider, 0, wxALL, 10);
    row->Add(new wxButton(this, wxID_OK), 0, wxALL, 10);
    row->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 10);
    if (flags & kWithImport) {
        m_import = new wxButton(this, kImported, "Import");
        row->Add(m_import, 0, wxALL, 10);
        m_import->Bind(wxEVT_BUTTON, &DlgSelectAsset::OnImport, this);
    }
    // The category choice exists only with this flag, so code that uses m_choice has to test it
    // first.
    if (flags & kWithCategories) {
        const wxString all[] = {kAllImages};
        m_choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 1, all, 0,
                                wxDefaultValidator, "choice");
        m_choice->SetSelection(0);
        row->Add(m_choice, 0, wxALL, 10);
        m_choice->Bind(wxEVT_CHOICE, &DlgSelectAsset::OnCategoryChoice, this);
    }
    column->Add(row, 0, wxALIGN_CENTRE_HORIZONTAL);
    m_slider->Bind(wxEVT_SLIDER, &DlgSelectAsset::OnSizeSlider, this);
    BindList(m_list);
    Bind(wxEVT_TIMER, &DlgSelectAsset::OnThumbnailTimer, this, m_timer.GetId());
    // Needs the list and the slider, whose value picks the size, and starts the timer, so it
    // follows the controls and the bindings.
    FillList();
    SetSizerAndFit(column);
    Centre(wxBOTH);
}

DlgSelectAsset::~DlgSelectAsset()
{
    // No tick may come once the image lists start to go away.
    m_timer.Stop();
    // The list lets go of the image list before the dialog frees them.
    m_list->SetImageList(nullptr, wxIMAGE_LIST_NORMAL);
}

int DlgSelectAsset::Edge() const
{
    return kEdges[m_slider->GetValue()];
}

void DlgSelectAsset::ForgetImageLists()
{
    // SetImageList leaves ownership with the dialog, so the list control must drop its pointer
    // before the image lists are freed.
    m_list->SetImageList(nullptr, wxIMAGE_LIST_NORMAL);
    for (auto& images : m_images)
        images.reset();
}

// Rebuilds the items for the current category and size. Each slider position keeps its own image
// list, so returning to a size shows the pictures already made. Picture n belongs to item n, and
// m_loaded is both the number of pictures in the current list and the next item that needs one.
void DlgSelectAsset::FillList()
{
    m_list->DeleteAllItems();
    m_items.Clear();
    m_timer.Stop();
    std::unique_ptr<wxImageList>& images = m_images[m_slider->GetValue()];
    if (images) {
        // A list left half filled is taken up where it stopped: with 7 pictures for 20 items,
        // items 0 to 6 show theirs at once and the timer goes on with item 7.
        m_loaded = images->GetImageCount();
    } else {
        images = std::make_unique<wxImageList>(Edge(), Edge(), true, 1);
        m_loaded = 0;
    }
    m_list->SetImageList(images.get(), wxIMAGE_LIST_NORMAL);
    if (m_sources.assets) {
        // Assets without an image id are left out, as there is no picture to ask for. The item
        // number comes from m_items, which keeps both numberings in step.
        for (const auto& entry : m_sources.assets->GetAssets()) {
            const AppAssetPtr& asset = entry.second;
            if (!asset || !AssetInCategory(*asset, m_category) ||
                !asset->attributes.Has("image_id"))
                continue;
            const long n = m_items.Add(asset);
            // An item shows its picture once the picture is in the list.
            m_list->InsertItem(n, asset->attributes.GetString("name", "Unknown"),
                               n < m_loaded ? int(n) : -1);
            m_list->SetItemData(n, n);
        }
    }
    // Started even when nothing is left to load; the first tick then stops it.
    m_timer.Start(kThumbnailMs);
}

void DlgSelectAsset::OnThumbnailTimer(wxTimerEvent&)
{
    const int edge = Edge();
    const int count = m_list->GetItemCount();
    wxImageList* images = m_images[m_slider->GetValue()].get();
    // Each pass must add exactly one picture, whatever the source gives, or later pictures would
    // land on the wrong items.
    for (int k = 0; k < kThumbnailsPerTick && m_loaded < count && images; ++k) {
        const AppAssetPtr asset = m_items.At(m_loaded);
        wxImage picture;
        if (asset && m_sources.pictures)
            picture = m_sources.pictures(asset->attributes.GetTTID("image_id"), wxSize(edge, edge));
        // Without a picture of its own the item gets the loading picture scaled to the edge, and
        // failing that a plain black square.
        if (!picture.IsOk() && m_sources.loading.IsOk())
            picture = m_sources.loading.Scale(edge, edge, wxIMAGE_QUALITY_NORMAL);
        if (!picture.IsOk())
            picture = wxImage(edge, edge);
        // Entries of an image list share one size, so a picture that is not edge by edge is
        // brought to it first.
        images->Add(ListPicture(picture, wxSize(edge, edge)));
        m_list->SetItemImage(m_loaded, m_loaded);
        m_list->RefreshItem(m_loaded);
        ++m_loaded;
    }
    // The list lays its items out again for the pictures they now have.
    if (images)
        m_list->SetImageList(images, wxIMAGE_LIST_NORMAL);
    // Also true for an empty list, where 0 >= 0 ends the timer at once.
    if (m_loaded >= count)
        m_timer.Stop();
}

void DlgSelectAsset::OnSizeSlider(wxCommandEvent& event)
{
    event.Skip();
    // The slider already holds its new position, so the refill picks that size's image list.
    FillList();
}

void DlgSelectAsset::OnCategoryChoice(wxCommandEvent&)
{
    // Another category puts other assets at the same item numbers, so the cached pictures of every
    // size would be wrong.
    ForgetImageLists();
    const int n = m_choice ? m_choice->GetSelection() : wxNOT_FOUND;
    if (n == 0)
        m_category.clear();
    else if (n != wxNOT_FOUND)
        m_category = m_choice->GetString(n);
    FillList();
}

void DlgSelectAsset::SetCategories(const wxArrayString& names, bool withAll)
{
    wxCHECK_RET(m_choice, "the chooser was built without a category choice");
    m_choice->Clear();
    if (withAll)
        m_choice->Append(kAllImages);
    m_choice->Append(names);
    // A category chosen earlier stays selected if the new names still hold it; otherwise it is
    // cleared and the first entry is shown.
    const int found = m_category.empty() ? wxNOT_FOUND : m_choice->FindString(m_category);
    if (found == wxNOT_FOUND) {
        m_category.clear();
        if (m_choice->GetCount() > 0)
            m_choice->SetSelection(0);
    } else {
        m_choice->SetSelection(found);
    }
}

void DlgSelectAsset::OnImport(wxCommandEvent&)
{
    wxString path;
    wxImage picture;
    if (!AskTokenPicture(this, m_sources.choosePicture, path, picture))
        return;
    // The new id goes into both file names, so importing the same picture twice does not collide.
    // For "orc.jpg" and id X the files are "orc-X.jpg" and "orc_jpg-X.xml".
    const TTID id = TTID::Generate();
    const wxString idText = ttFromUtf8(id.ToText());
    const wxFileName chosen(path);
    const wxString name = chosen.GetName();
    // A picture without an extension is kept as PNG, so that it has a format.
    const wxString ext = chosen.GetExt().empty() ? wxString("png") : chosen.GetExt();
    const wxString& folder = m_sources.localAssetDirectory;
    // "file" names the picture by its whole path, which the catalogue's
    // "directory" (always absolute) must contain.
    wxFileName imageName(ttJoinPath(folder, name + "-" + idText + "." + ext));
    imageName.MakeAbsolute();
    const wxString imagePath = imageName.GetFullPath();
    const wxString descriptionPath =
        ttJoinPath(folder, wxString::Format("%s_%s-%s.xml", name, ext, idText));

    wxXmlDocument document;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "ttasset");
    // The document owns the nodes from here on; image stays valid only as long as document does,
    // which covers its use in ReadAsset below.
    document.SetRoot(root);
    wxXmlNode* image = AddImageDescription(root, id, name, imagePath);
    // A description is only written for a picture that is there to be
    // loaded.
    wxString why;
    const AssetFilesSaved saved = SavePictureThenDescription(
        picture, imagePath, [&] { return SaveAssetDescription(document, descriptionPath); }, &why);
    // The chosen file, then the copy that could not be written and why.
    if (saved == AssetFilesSaved::kNoPicture)
        wxMessageBox(ttFailedSaveText(path, ttFailedSaveText(imagePath, why)),
                     "Could not save image file in local asset directory!", wxOK | wxCENTRE);
    // Unless both files were written the dialog stays open and the earlier choice is kept.
    if (saved != AssetFilesSaved::kBoth)
        return;
    if (m_sources.assets)
        m_selected = m_sources.assets->ReadAsset(id, "image", descriptionPath, *image);
    // A result of its own, distinct from wxID_OK, tells the caller that the asset was newly
    // imported rather than picked from the list.
    EndModal(kImported);
}
