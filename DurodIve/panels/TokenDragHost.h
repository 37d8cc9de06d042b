// TokenDragHost: what the panels that start token drags (the token tree,
// the player list) need of the main frame: the durodive window in front,
// token pictures, the catalogue and the local player. The main frame
// implements it and hands itself to each panel it makes. GUI thread.
#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "TtGameLib/TTID.h"

class WndDurodIve;
class wxWindow;

class TokenDragHost
{
  public:
    virtual ~TokenDragHost() = default;

    // The window of the durodive page in front (with editing, a campaign
    // durodive opened for editing counts too), or null.
    virtual WndDurodIve* GetCurrentDurodIve(bool editing) = 0;
    // The token picture of an image resource at size, unturned; invalid
    // while there is none.
    virtual wxImage GetDragPicture(const TTID& imageId, const wxSize& size) = 0;
    // The catalogue's asset of that id, or null.
    virtual AppAssetPtr GetCatalogueAsset(const TTID& assetId) = 0;
    virtual const TTID& GetPlayerId() const = 0;
    // Whether the local player may control what owner owns.
    virtual bool CanControl(const TTID& owner) const = 0;
};

// The size of a drag picture: the system cursor's (32 x 32 when the system
// names none).
wxSize DragPictureSize(wxWindow* window);
