// AppFrame: token files written into the local asset directory, the "Import
// Token" command, and what the token tree, the pets panels and the token
// editor ask of the frame.
#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/campaign/TokenAssetFile.h"
#include "DurodIve/campaign/TokenImport.h"
#include "DurodIve/charsheet/DlgAttackItem.h"

// Gives token dialogs and panels access to the frame's stores, directories and pictures. Saving
// bundles the loose values into one field record and writes it under the local asset directory.
// The chooser and the editor receive structures of callbacks and pointers instead of the frame
// itself, and the editor's image choice builds its chooser from the same sources.
AppAssetPtr AppFrame::SaveTokenAsset(const TTID& tokenId, const wxString& picturePath,
                                     const wxString& name, const wxString& category, float scale,
                                     const wxPoint& origin, int facing)
{
    const TokenAssetFields fields{name, category, scale, origin, facing};
    return SaveTokenDescription(m_assetStore, GetLocalAssetDirectory(), tokenId, picturePath,
                                fields);
}

void AppFrame::OnMenuImportToken(wxCommandEvent&)
{
    // Import is given the asset directory, not the local one that saved tokens go to.
    ImportToken(this, m_assetStore, m_config.Directories().asset);
}

wxString AppFrame::GetLocalAssetDirectory() const
{
    return m_config.Directories().localAsset;
}

wxImage AppFrame::GetAssetPicture(const TTID& assetId, const wxSize& size)
{
    // The lookup needs a place for an offset; callers of this method get the image alone.
    wxPoint offset;
    return GetAssetImage(assetId, 0, size, offset);
}

bool AppFrame::LoadAssetResource(const AppAsset& image)
{
    return m_resourceStore.LoadFromAssets(image);
}

DlgSelectAsset::Sources AppFrame::TokenChooserSources()
{
    DlgSelectAsset::Sources sources;
    // The store is passed by address and the callback below captures the frame, so both must
    // outlive whatever holds these sources.
    sources.assets = &m_assetStore;
    sources.pictures = [this](const TTID& id, const wxSize& size) {
        wxPoint offset;
        return GetTokenImage(id, 0, size, offset);
    };
    // Without a loading image the field keeps its default value.
    if (m_imageLoading)
        sources.loading = *m_imageLoading;
    sources.localAssetDirectory = GetLocalAssetDirectory();
    return sources;
}

TokenEditServices AppFrame::GetTokenEditServices()
{
    TokenEditServices services;
    services.pictures = [this](const TTID& id, const wxSize& size) {
        wxPoint offset;
        return GetTokenImage(id, 0, size, offset);
    };
    // Runs the chooser modally. The asset is read while the dialog still exists, and the dialog's
    // result goes back with it so that the caller can tell a confirmed choice from a cancelled
    // one.
    services.chooseImage = [this](wxWindow* parent, const wxString& category) {
        DlgSelectAsset chooser(parent, "Choose New Image", category,
                               DlgSelectAsset::kWithCategories | DlgSelectAsset::kWithImport,
                               TokenChooserSources());
        TokenImageChoice choice;
        choice.result = chooser.ShowModal();
        choice.asset = chooser.GetSelectedAsset();
        return choice;
    };
    services.editAttack = EditAttackDetails;
    return services;
}
