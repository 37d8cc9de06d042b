// A frame that stands in for the main frame in token drags: the durodive
// window in front as the test sets it, blank pictures of the asked size, a
// catalogue and a local player from members. GUI thread.
#pragma once

#include <map>
#include <vector>

#include <wx/frame.h>
#include <wx/image.h>

#include "DurodIve/panels/TokenDragHost.h"

namespace tokendragtest {

// The main frame's part in a drag: the durodive in front, pictures, the
// catalogue and the local player.
class DragHostFrame : public wxFrame, public TokenDragHost
{
  public:
    DragHostFrame() : wxFrame(nullptr, wxID_ANY, "Tokens") {}
    WndDurodIve* GetCurrentDurodIve(bool) override { return front; }
    wxImage GetDragPicture(const TTID& imageId, const wxSize& size) override
    {
        pictureSizes.push_back(size);
        return wxImage(size);
    }
    AppAssetPtr GetCatalogueAsset(const TTID& id) override
    {
        auto it = catalogue.find(id);
        return it == catalogue.end() ? nullptr : it->second;
    }
    const TTID& GetPlayerId() const override { return player; }
    bool CanControl(const TTID& owner) const override { return referee || owner == player; }

    WndDurodIve* front = nullptr;
    std::vector<wxSize> pictureSizes;
    std::map<TTID, AppAssetPtr> catalogue;
    TTID player{"PlayerPlayerPlayer01"};
    bool referee = false;
};

}  // namespace tokendragtest
