// TokenAssetHost: what the token tree and the pets panels need of the main
// frame besides their drags: the catalogue, the folder where new token
// files go, token pictures shared on demand, token files made from pictures,
// the game's resources, and the token editor's services. The main frame
// implements it. GUI thread.
#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/durodive/DlgTokenEdit.h"

class TokenAssetHost
{
  public:
    virtual ~TokenAssetHost() = default;

    // The catalogue the panels list and the edited tokens are read back into.
    virtual AppAssetStore& GetAssetStore() = 0;
    // The user's own asset folder, where the program writes token files.
    virtual wxString GetLocalAssetDirectory() const = 0;
    // The picture of a token asset's "image_id" at size, shared with the
    // game first when this client does not hold it; invalid when none.
    virtual wxImage GetAssetPicture(const TTID& assetId, const wxSize& size) = 0;
    // Writes a token file for a picture (the picture itself is not copied)
    // and catalogues it; the catalogued image asset, or null when the file
    // could not be written (then nothing is catalogued).
    virtual AppAssetPtr SaveTokenAsset(const TTID& tokenId, const wxString& picturePath,
                                       const wxString& name, const wxString& category, float scale,
                                       const wxPoint& origin, int facing) = 0;
    // Makes the picture of an image asset a resource of the game; false
    // when its file cannot be read.
    virtual bool LoadAssetResource(const AppAsset& image) = 0;
    // Pictures, the image chooser and the attack editor for the token editor.
    virtual TokenEditServices GetTokenEditServices() = 0;
};
