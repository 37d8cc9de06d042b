// BenchHost: a frame's worth of durodive window services for the
// benchmarks of durodive windows, without a game behind them. GUI thread.
#pragma once

#include <map>
#include <string>

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/image.h>

#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveParameters.h"

// A frame's worth of services: one record, its map, token pictures and
// condition icons made once and kept, as the frame's caches keep them; no
// game, chat, assets or combat behind them.
class BenchHost : public DurodIveHostRoles
{
  public:
    // Implicit, so that a benchmark can hand the BenchHost itself to code that takes a
    // DurodIveHost.
    operator DurodIveHost() { return Roles(nullptr); }

    DurodIveParameters* FindDurodIveParameters(const TTID& id) override
    {
        // The id is compared at each call, so the benchmark must have set record.DurodIveId to the
        // id its window asks for. The pointer leads to the member itself: changes made through it
        // stay in the host, and it is valid only as long as the host.
        return id == record.DurodIveId ? &record : nullptr;
    }
    const TTID& GetPlayerId() const override { return player; }
    bool IsReferee() const override { return referee; }
    wxColour GetPlayerColour() override { return *wxRED; }
    // Target and broadcast source are the same handler, so an event sent to the one also reaches
    // what is bound to the other.
    wxEvtHandler* GetEventTarget() override { return &sink; }
    wxEvtHandler& GetBroadcastSource() override { return sink; }
    bool IsShiftDown() const override { return false; }
    void Bell() override {}
    TTID GetRefereeId() const override { return TTID(); }
    // Ownership alone decides; setting referee does not widen it.
    bool CanControl(const TTID& owner) const override { return owner == player; }
    bool GetMemberColour(const TTID&, wxColour&) override { return false; }
    bool IsPlayerToken(const TTID&, const TTID&) override { return false; }
    bool GetMemberTokenRow(const TTID&, MemberTokenRow&) override { return false; }
    // With no dictionary behind it, each lookup yields the caller's own default.
    int32_t DataDictGetInt(const TTID&, const wxString&, int32_t def) override { return def; }
    DurodIveDisplayOptions GetDisplayOptions() override { return {}; }
    wxImage GetArchiveImage(const wxString&) override { return wxImage(); }
    void UploadResource(const TTID&) override {}
    bool GetUploadProgress(const TTID&, int&, int&) override { return false; }
    const FileShareItem* GetShareRecord(const TTID&) override { return nullptr; }
    TTID GetCurrentAssetId() override { return TTID(); }
    int GetAssetCount() override { return 0; }
    TTID GetAssetId(int) override { return TTID(); }
    bool HasAsset(const TTID&) override { return false; }
    bool GetAssetAttribute(const TTID&, const wxString&, wxString&) override { return false; }
    void SendObject(const ttObject&, int) override {}
    void SendObjectUpdate(const NetMsg&) override {}
    void SendObjectMessage(int, const NetMsg&) override {}
    void SendMemberUpdate(const NetMsg&) override {}
    void SendFogMask(const NetMsg&) override {}
    void SendDoodle(const TTID&, const std::vector<ttPoint>&) override {}
    void Send_DurodIvePing(const TTID&, const std::vector<PingMark>&) override {}
    void SetHover(const TTID&, const wxColour&) override {}
    TTID GetHoverId() const override { return TTID(); }
    wxColour GetHoverColour() const override { return *wxWHITE; }
    void SetCurrentTokenId(const TTID&) override {}
    TTID GetCurrentTokenId() const override { return TTID(); }
    void LoadChatRecipients(wxChoice&, wxTextCtrl&) override {}
    void ChatCommand(const wxString&) override {}
    void SelectPlayer(const TTID&) override {}
    size_t GetChatEntryCount() const override { return 0; }
    wxString FormatChatMessage(size_t, bool) override { return wxString(); }
    bool EnterNoteText(const wxPoint&, const wxFont&, wxString&, wxSize&) override { return false; }
    wxMenu* GetConditionMenu() override { return nullptr; }
    void DoMenuChooseCondition(int) override {}
    // The map is there when its bytes are (a window may be handed its
    // picture instead).
    bool HasResource(const TTID& id) override { return id == record.ImageId && !bytes.empty(); }
    // Copies the encoded bytes on each call, so a benchmark that loads the map pays for that copy
    // too. For another id, out and type stay untouched.
    bool GetResource(const TTID& id, std::string& out, wxBitmapType& type) override
    {
        if (id != record.ImageId)
            return false;
        out = bytes;
        type = bytesType;
        return true;
    }
    const wxImage* GetLoadingImage() override { return nullptr; }
    const wxBitmap* GetConditionIcon(const TTID&, int width, int height) override
    {
        // Width and height packed into one key: 32 by 48 gives 32 * 65536 + 48 = 2097200. Keys
        // stay distinct while the height is below 65536, and the product fits an int while the
        // width is below 32768. The id is not part of the key, so all conditions share one icon
        // per size.
        wxBitmap& icon = icons[width * 65536 + height];
        // operator[] has just put an invalid bitmap there when the size is new; only then is the
        // picture drawn, so later calls cost a map lookup.
        if (!icon.IsOk()) {
            wxImage image(width, height);
            image.SetRGB(wxRect(0, 0, width, height), 200, 40, 200);
            icon = wxBitmap(image);
        }
        // A std::map does not move its elements when others are added, so this pointer stays valid
        // until the host goes.
        return &icon;
    }
    const wxBitmap* GetTokenImage(const TTID&, uint8_t, const wxSize& size,
                                  wxPoint& offset) override
    {
        // Set on each call, cached or not, since the caller's variable may hold an earlier offset.
        offset = wxPoint(0, 0);
        // The same key as for the icons, in a map of its own, so that a token and an icon of equal
        // size do not take each other's picture. Neither the token's id nor the uint8_t argument
        // changes the result.
        wxBitmap& picture = pictures[size.x * 65536 + size.y];
        if (!picture.IsOk()) {
            wxImage image(size.x, size.y);
            image.SetRGB(wxRect(size), 250, 130, 10);
            picture = wxBitmap(image);
        }
        return &picture;
    }

    DurodIveParameters record;
    TTID player{"PlayerPlayerPlayer01"};
    bool referee = false;
    // Handed out beside bytes without a look at them, so it must be set to match whenever they
    // hold something other than a PNG.
    wxBitmapType bytesType = wxBITMAP_TYPE_PNG;
    std::string bytes;
    wxEvtHandler sink;
    // Both caches keep one bitmap for each size asked for and drop none before the host goes; a
    // benchmark that steps through many sizes fills them accordingly.
    std::map<int, wxBitmap> icons;
    std::map<int, wxBitmap> pictures;
};
