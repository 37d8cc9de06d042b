// A durodive host for the tests: records by durodive id, a local player that
// a test sets, a held Shift key on request, resources from memory, settings
// and shared variables from maps, solid-colour icons and token pictures,
// doodles, object and fog-mask sends, bells, notes, assets and uploads
// recorded, one share record, the game services of the durodive page and
// popup recorded, and a recorder standing in for the main frame that keeps
// every event queued to it. It answers every role of a durodive host and
// converts to the DurodIveHost of them, with the initiative role unless a
// test clears withInitiative. GUI thread.
#pragma once

#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/choice.h>
#include <wx/clntdata.h>
#include <wx/event.h>
#include <wx/font.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include "DurodIve/campaign/FileShareItem.h"
#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/DurodIveState.h"
#include "DurodIve/durodive/ttObject.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttGeometry.h"

namespace durodivetest {

class EventRecorder : public wxEvtHandler
{
  public:
    void QueueEvent(wxEvent* event) override { events.emplace_back(event); }
    size_t Count(wxEventType type) const
    {
        size_t n = 0;
        for (const auto& e : events)
            n += e->GetEventType() == type ? 1 : 0;
        return n;
    }
    std::vector<std::unique_ptr<wxEvent>> events;
};

class TestHost : public DurodIveHostRoles, public DurodIveInitiative
{
  public:
    operator DurodIveHost() { return Roles(withInitiative ? this : nullptr); }

    DurodIveParameters* FindDurodIveParameters(const TTID& id) override
    {
        auto it = records.find(id);
        return it == records.end() ? nullptr : &it->second;
    }
    const TTID& GetPlayerId() const override { return player; }
    bool IsReferee() const override { return referee; }
    wxColour GetPlayerColour() override { return colour; }
    wxEvtHandler* GetEventTarget() override { return &frame; }
    // The program's broadcasts come through the application object here.
    wxEvtHandler& GetBroadcastSource() override { return wxTheApp ? *wxTheApp : broadcasts; }
    bool IsShiftDown() const override { return shift; }
    bool CanControl(const TTID& owner) const override { return referee || owner == player; }
    bool HasResource(const TTID& id) override { return resources.count(id) != 0; }
    bool GetResource(const TTID& id, std::string& bytes, wxBitmapType& type) override
    {
        auto it = resources.find(id);
        if (it == resources.end())
            return false;
        bytes = it->second;
        type = wxBITMAP_TYPE_PNG;
        return true;
    }
    const wxImage* GetLoadingImage() override { return loading.IsOk() ? &loading : nullptr; }
    // The options from the settings and shared variables by their keys.
    DurodIveDisplayOptions GetDisplayOptions() override
    {
        const auto value = [](const std::map<std::string, int>& from, const char* key,
                              int fallback) {
            auto it = from.find(key);
            return it == from.end() ? fallback : it->second;
        };
        DurodIveDisplayOptions o;
        o.chatOverBoard = value(settings, "chat-over-game-board", o.chatOverBoard) != 0;
        o.chatOverBoardLines = value(settings, "chat-over-game-board-lines", o.chatOverBoardLines);
        o.hideConditions = value(settings, "token-hide-conditions", o.hideConditions) != 0;
        o.hideHitPoints = value(settings, "token-hide-hps", o.hideHitPoints) != 0;
        o.hideNames = value(settings, "token-hide-name", o.hideNames) != 0;
        o.ownTokenHitPointMode = value(settings, "my-token-display-hps", o.ownTokenHitPointMode);
        o.refereeNpcHitPointMode = value(shared, "gm_token_npc_hp_mode", o.refereeNpcHitPointMode);
        o.refereePcHitPointMode = value(shared, "gm_token_pc_hp_mode", o.refereePcHitPointMode);
        return o;
    }
    TTID GetRefereeId() const override { return refereeId; }
    // Icons: a solid square of the condition's colour in icons, cached by
    // condition and size.
    const wxBitmap* GetConditionIcon(const TTID& id, int width, int height) override
    {
        auto colour = icons.find(id);
        if (colour == icons.end())
            return nullptr;
        ++iconRequests[id];
        wxBitmap& icon = iconCache[{id, width * 65536 + height}];
        if (!icon.IsOk()) {
            wxImage image(width, height);
            image.SetRGB(wxRect(0, 0, width, height), colour->second.Red(), colour->second.Green(),
                         colour->second.Blue());
            icon = wxBitmap(image);
        }
        return &icon;
    }
    // Token pictures: the lower half of the asked size in tokenColour (as a
    // fitted picture with its offset), leaving the top free for the bar; the
    // headings asked for are kept.
    const wxBitmap* GetTokenImage(const TTID&, uint8_t heading, const wxSize& size,
                                  wxPoint& offset) override
    {
        headings.push_back(heading);
        const wxSize half(size.x, size.y / 2);
        offset = wxPoint(0, size.y - half.y);
        if (!tokenPicture.IsOk() || tokenPicture.GetSize() != half) {
            wxImage image(half.x, half.y);
            image.SetRGB(wxRect(half), tokenColour.Red(), tokenColour.Green(), tokenColour.Blue());
            tokenPicture = wxBitmap(image);
        }
        return &tokenPicture;
    }
    void SendDoodle(const TTID&, const std::vector<ttPoint>& points) override
    {
        doodles.push_back(points);
    }
    // Each object as its message, with the operation.
    void SendObject(const ttObject& object, int operation) override
    {
        SentObject sent;
        sent.operation = operation;
        object.MsgEncode(sent.message);
        sentObjects.push_back(std::move(sent));
    }
    void SendFogMask(const NetMsg& message) override { masks.push_back(message); }
    void Bell() override { ++bells; }
    bool EnterNoteText(const wxPoint&, const wxFont& font, wxString& text, wxSize& size) override
    {
        noteFonts.push_back(font);
        if (noteText.empty())
            return false;
        text = wxString::FromUTF8(noteText);
        size = wxSize(140, 35);
        return true;
    }
    wxImage GetArchiveImage(const wxString& name) override
    {
        auto it = archive.find(name.utf8_string());
        return it == archive.end() ? wxImage() : it->second;
    }
    wxMenu* GetConditionMenu() override { return conditionMenu; }
    void DoMenuChooseCondition(int menuId) override { chosenConditions.push_back(menuId); }
    TTID GetCurrentAssetId() override { return currentAsset; }
    void SetHover(const TTID& id, const wxColour& colour) override
    {
        hoverId = id;
        hoverColour = colour;
    }
    TTID GetHoverId() const override { return hoverId; }
    wxColour GetHoverColour() const override { return hoverColour; }
    void SetCurrentTokenId(const TTID& id) override { currentToken = id; }
    TTID GetCurrentTokenId() const override { return currentToken; }
    std::vector<TokenOrderEntry> GetTokenOrder() const override { return tokenOrder; }
    bool GetMemberColour(const TTID& playerId, wxColour& colour) override
    {
        auto it = memberColours.find(playerId);
        if (it == memberColours.end())
            return false;
        colour = it->second;
        return true;
    }
    // The catalogue is the assets in id order.
    int GetAssetCount() override { return int(assets.size()); }
    TTID GetAssetId(int index) override { return std::next(assets.begin(), index)->first; }
    bool HasAsset(const TTID& id) override { return assets.count(id) != 0; }
    bool GetAssetAttribute(const TTID& id, const wxString& key, wxString& value) override
    {
        auto asset = assets.find(id);
        if (asset == assets.end())
            return false;
        auto it = asset->second.find(key.utf8_string());
        if (it == asset->second.end())
            return false;
        value = wxString::FromUTF8(it->second);
        return true;
    }
    void UploadResource(const TTID& id) override { uploads.push_back(id); }
    bool GetUploadProgress(const TTID&, int& blocks, int& onServer) override
    {
        if (uploadBlocks == 0)
            return false;
        blocks = uploadBlocks;
        onServer = uploadOnServer;
        return true;
    }
    const FileShareItem* GetShareRecord(const TTID& id) override
    {
        return share && share->resourceId == id ? &*share : nullptr;
    }

    // The page's and popups' game services: calls recorded, the chat
    // history and the recipients from the members below.
    void CheckInitiative(const char* reason) override { initiativeChecks.push_back(reason); }
    void ChooseNextToken(bool forward) override { nextTokens.push_back(forward); }
    void LoadChatRecipients(wxChoice& choice, wxTextCtrl& entry) override
    {
        ++recipientLoads;
        choice.Clear();
        for (const auto& r : recipients)
            choice.Append(wxString::FromUTF8(r.second),
                          new wxStringClientData(wxString::FromUTF8(r.first.str())));
        entry.SetHint("(to everyone)");
    }
    void ChatCommand(const wxString& text) override { chatCommands.push_back(text.utf8_string()); }
    void SelectPlayer(const TTID& id) override { selectedPlayers.push_back(id); }
    size_t GetChatEntryCount() const override { return chat.size(); }
    wxString FormatChatMessage(size_t index, bool) override
    {
        return wxString::FromUTF8(chat.at(index));
    }
    void SendObjectUpdate(const NetMsg& update) override { updates.push_back(update); }
    void Send_DurodIvePing(const TTID& id, const std::vector<PingMark>& marks) override
    {
        pingDurodives.push_back(id);
        pings.push_back(marks);
    }
    bool IsPlayerToken(const TTID& playerId, const TTID& tokenId) override
    {
        auto it = playerTokens.find(playerId);
        return it != playerTokens.end() && it->second == tokenId;
    }
    void SetPlayerInitiative(const TTID& playerId, int32_t value) override
    {
        playerInitiatives.emplace_back(playerId, value);
    }

    // A dropped player token's game: member rows and the players' shared
    // values from maps, the raw object and member sends recorded in order.
    bool GetMemberTokenRow(const TTID& playerId, MemberTokenRow& row) override
    {
        auto it = memberRows.find(playerId);
        if (it == memberRows.end())
            return false;
        row = it->second;
        return true;
    }
    int32_t DataDictGetInt(const TTID& owner, const wxString& name, int32_t def) override
    {
        auto it = ownerValues.find({owner, name.utf8_string()});
        return it == ownerValues.end() ? def : it->second;
    }
    void SendObjectMessage(int operation, const NetMsg& message) override
    {
        gameSends.push_back({operation, message});
    }
    void SendMemberUpdate(const NetMsg& message) override
    {
        gameSends.push_back({kMemberUpdate, message});
    }

    // A record under its own durodive id: grid 70 x 70, map cells x rows,
    // fog as given; returned for the test to adjust.
    DurodIveParameters& AddRecord(int columns, int rows, bool fog)
    {
        DurodIveParameters p;
        p.GridSize = ttSize(70, 70);
        p.MapSize = ttSize(columns, rows);
        p.HasMask = fog;
        const TTID id = p.DurodIveId;
        return records.emplace(id, p).first->second;
    }

    std::map<TTID, DurodIveParameters> records;
    std::map<TTID, std::string> resources;  // PNG bytes
    TTID player{"PlayerPlayerPlayer01"};
    bool referee = false;
    bool shift = false;
    wxColour colour{10, 20, 30};
    wxImage loading;
    EventRecorder frame;
    wxEvtHandler broadcasts;  // without an application object
    bool withInitiative = true;

    std::map<std::string, int> settings;
    std::map<std::string, int> shared;  // the game's shared variables
    TTID refereeId{"RefereeRefereeRefere"};
    std::map<TTID, wxColour> icons;  // conditions with an icon
    std::map<TTID, int> iconRequests;
    std::map<std::pair<TTID, int>, wxBitmap> iconCache;
    wxColour tokenColour{250, 130, 10};
    wxBitmap tokenPicture;
    std::vector<uint8_t> headings;
    std::vector<std::vector<ttPoint>> doodles;
    struct SentObject
    {
        int operation = -1;
        NetMsg message;
    };
    std::vector<SentObject> sentObjects;
    std::vector<NetMsg> masks;
    int bells = 0;
    std::string noteText;
    std::vector<wxFont> noteFonts;
    TTID currentAsset;
    std::map<std::string, wxImage> archive;  // pictures of the image archive by name
    wxMenu* conditionMenu = nullptr;         // not owned
    std::vector<int> chosenConditions;
    TTID currentToken;                        // the frame's current token
    std::vector<TokenOrderEntry> tokenOrder;  // the combat's token order
    TTID hoverId;                             // the hovered object
    wxColour hoverColour = *wxWHITE;          // and its colour
    std::map<TTID, wxColour> memberColours;   // players-panel colours by player id
    std::map<TTID, std::map<std::string, std::string>> assets;
    std::vector<TTID> uploads;
    int uploadBlocks = 0;
    int uploadOnServer = 0;
    std::optional<FileShareItem> share;  // the one resource being shared

    std::vector<std::string> initiativeChecks;
    std::vector<bool> nextTokens;
    int recipientLoads = 0;
    std::vector<std::pair<TTID, std::string>> recipients;  // player id, shown name
    std::vector<std::string> chatCommands;
    std::vector<TTID> selectedPlayers;
    std::vector<std::string> chat;  // the history, oldest first, as HTML
    std::vector<NetMsg> updates;
    std::vector<TTID> pingDurodives;
    std::vector<std::vector<PingMark>> pings;
    std::map<TTID, TTID> playerTokens;  // player id to own token id
    std::vector<std::pair<TTID, int32_t>> playerInitiatives;
    std::map<TTID, MemberTokenRow> memberRows;
    std::map<std::pair<TTID, std::string>, int32_t> ownerValues;
    static constexpr int kMemberUpdate = 100;  // the operation recorded for a member update
    std::vector<SentObject> gameSends;         // object operations and kMemberUpdate
};

}  // namespace durodivetest
