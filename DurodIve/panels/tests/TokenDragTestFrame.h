// A frame that stands in for the main frame in token drags: the durodive
// window in front as the test sets it, blank pictures of the asked size, a
// catalogue and a local player from members. GUI thread.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/image.h>

#include "DurodIve/campaign/TokenAssetFile.h"
#include "DurodIve/panels/PlayerListHost.h"
#include "DurodIve/panels/TokenAssetHost.h"
#include "TtGameLib/NetMsg.h"

namespace tokendragtest {

// The main frame's part in a drag: the durodive in front, pictures, the
// catalogue and the local player; and the players list's other needs,
// recorded: data-dictionary values as the test sets them, initiative
// checks, hovers, member updates, mutes, voice levels by slot; and the
// token panels' assets: a catalogue of its own, token files written by the
// program's own writer into a folder the test sets, resources recorded.
class DragHostFrame : public wxFrame, public PlayerListHost, public TokenAssetHost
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

    int32_t DataDictGetInt(const TTID& owner, const wxString& name, int32_t def) override
    {
        auto it = values.find(owner.str() + "/" + name.utf8_string());
        return it == values.end() ? def : int32_t(std::atoi(it->second.c_str()));
    }
    wxString DataDictGetString(const TTID& owner, const wxString& name,
                               const wxString& def) override
    {
        auto it = values.find(owner.str() + "/" + name.utf8_string());
        return it == values.end() ? def : wxString::FromUTF8(it->second);
    }
    void CheckInitiative(const char* reason) override { initiativeChecks.push_back(reason); }
    bool FindTokenImageId(const TTID&, TTID&) override { return false; }
    const wxBitmap* GetTokenImage(const TTID&, uint8_t, const wxSize&, wxPoint&) override
    {
        return nullptr;
    }
    void SetHover(const TTID& objectId, const wxColour&) override { hovered = objectId; }
    bool CentreOnToken(const TTID& tokenId) override
    {
        centred.push_back(tokenId);
        return true;
    }
    void SendMemberUpdate(const NetMsg& message) override { memberUpdates.push_back(message); }
    bool AddResourceDescription(NetMsg&, const TTID&) override { return false; }
    std::optional<TTID> ChooseTokenPicture(wxWindow*) override { return chosenPicture; }
    void MuteAudio(bool muted) override { mutes.push_back(muted); }
    bool NoAudio() override { return noAudio; }
    std::optional<int> VoiceSignalLevel(int slot, bool) override
    {
        auto it = signals.find(slot);
        if (it == signals.end())
            return std::nullopt;
        return it->second;
    }

    AppAssetStore& GetAssetStore() override { return store; }
    wxString GetLocalAssetDirectory() const override { return localAssets; }
    wxImage GetAssetPicture(const TTID& assetId, const wxSize& size) override
    {
        assetPictures.push_back(assetId);
        return wxImage(size);
    }
    AppAssetPtr SaveTokenAsset(const TTID& tokenId, const wxString& picturePath,
                               const wxString& name, const wxString& category, float scale,
                               const wxPoint& origin, int facing) override
    {
        return SaveTokenDescription(store, localAssets, tokenId, picturePath,
                                    TokenAssetFields{name, category, scale, origin, facing});
    }
    bool LoadAssetResource(const AppAsset& image) override
    {
        resources.push_back(image.id);
        return true;
    }
    TokenEditServices GetTokenEditServices() override { return editServices; }

    WndDurodIve* front = nullptr;
    std::map<std::string, std::string> values;  // "<owner>/<name>"
    std::vector<std::string> initiativeChecks;
    TTID hovered;
    std::vector<TTID> centred;
    std::vector<NetMsg> memberUpdates;
    std::optional<TTID> chosenPicture;
    std::vector<bool> mutes;
    bool noAudio = false;
    std::map<int, int> signals;  // by slot
    std::vector<wxSize> pictureSizes;
    std::map<TTID, AppAssetPtr> catalogue;
    TTID player{"PlayerPlayerPlayer01"};
    AppAssetStore store;
    wxString localAssets;
    std::vector<TTID> assetPictures;
    std::vector<TTID> resources;
    TokenEditServices editServices;
    bool referee = false;
};

}  // namespace tokendragtest
