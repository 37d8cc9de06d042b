// AppFrame: token files written into the asset directory, and the "Import
// Token" command.
#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/campaign/TokenAssetFile.h"
#include "DurodIve/campaign/TokenImport.h"

AppAssetPtr AppFrame::SaveTokenAsset(const TTID& tokenId, const wxString& picturePath,
                                     const wxString& name, const wxString& category, float scale,
                                     const wxPoint& origin, int facing)
{
    const TokenAssetFields fields{name, category, scale, origin, facing};
    return SaveTokenDescription(m_assetStore, m_config.Directories().asset, tokenId, picturePath,
                                fields);
}

void AppFrame::OnMenuImportToken(wxCommandEvent&)
{
    ImportToken(this, m_assetStore, m_config.Directories().asset);
}
