// AppFrame: starting a game and its readiness. The game's values, the game
// network, the cache and rules folders, the list handlers, the game's menus,
// the member's activation, the heartbeat, and the count of the lists that
// have delivered their first batch.
#include <ctime>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/session/GameStartPaths.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttRandom.h"
#include "TtGameLib/ttText.h"

wxDEFINE_EVENT(EVT_READY_TO_GO, wxCommandEvent);

namespace {

constexpr int kHeartBeatMs = 180000;
constexpr int kListWatchMs = 30000;
constexpr uint32_t kGameInfoCode = 0xFE061015;
constexpr uint32_t kCacheErrorCode = 0xFE0C1000;
constexpr uint32_t kListErrorCode = 0xFE0C101C;
constexpr uint32_t kReadyCode = 0xFE06101A;
constexpr uint32_t kAssetLoadCode = 0xFE08100F;

}  // namespace

void AppFrame::SetOwnPlayer(const TTID& id, const wxString& name)
{
    m_session.Identity().player = id;
    m_session.Identity().playerName = name;
}

PlayerIdentity AppFrame::GetPlayerIdentity() const
{
    PlayerIdentity player;
    const GameIdentity& identity = m_session.Identity();
    player.playerId = identity.player;
    player.name = identity.playerName;
    player.location = identity.playerLocation;
    player.gamerTag = identity.gamerTag;
    player.voicePassword = identity.voicePassword;
    return player;
}

void AppFrame::SetPlayerIdentity(const PlayerIdentity& player)
{
    SetOwnPlayer(player.playerId, player.name);
    GameIdentity& identity = m_session.Identity();
    identity.playerLocation = player.location;
    identity.gamerTag = player.gamerTag;
    identity.voicePassword = player.voicePassword;
}

bool AppFrame::StartGame(const TTID& game, const TTID& referee, const wxString& ruleSystem,
                         const wxString& label, const std::string& connection,
                         const wxString& inviteCode, const std::string& sessionToken)
{
    GameIdentity& identity = m_session.Identity();
    identity.gameLabel = label;
    SetGameIdentity(game, identity.player, referee);
    identity.ruleSystem = ruleSystem;
    if (IsReferee())
        identity.inviteCode = inviteCode;
    identity.chatRecipient = TTID_EVERYONE;

    wxLogGeneric(wxLOG_Trace, "My Id: %s -- Referee Id: %s ", ttFromUtf8(GetPlayerId().ToText()),
                 ttFromUtf8(GetRefereeId().ToText()));
    wxLogGeneric(wxLOG_Trace, "Joining game %s / %s", label, ttFromUtf8(GetGameId().ToText()));
    UpdateTitle();

    // Every request of the game carries the lobby's session token.
    std::string reason;
    if (!m_network.OpenGameNetwork(connection, sessionToken, reason)) {
        wxMessageBox(wxString::Format("Cannot Join Game!\n\n%s", ttFromUtf8(reason)),
                     "Cannot Join Game!", wxOK | wxICON_ERROR, this);
        return false;
    }
    AppGameLinks links;
    links.memberUpdate = m_network.GetGameSender(GAME_MEMBER_UPDATE);
    links.chat = m_network.GetGameSender(GAME_CHAT);
    links.combatStatus = m_network.GetGameSender(GAME_COMBAT_STATUS);
    links.dataDictionarySet = m_network.GetGameSender(GAME_DATA_DICTIONARY_SET);
    links.dataDictionaryDelete = m_network.GetGameSender(GAME_DATA_DICTIONARY_DELETE);
    links.dataDictionaryArrayAdd = m_network.GetGameSender(GAME_DATA_DICTIONARY_ARRAY_ADD);
    links.dataDictionaryArrayDelete = m_network.GetGameSender(GAME_DATA_DICTIONARY_ARRAY_DELETE);
    links.members = m_network.GetGameList(GAME_LIST_MEMBERS);
    links.dataDictionary = m_network.GetGameList(GAME_LIST_DATA_DICTIONARY);
    SetGameLinks(links);
    SetDurodIveSenders(GameDurodIveSenders());

    AppDirectories& dirs = m_config.Directories();
    // The cache folder is made of the two ids only when both are plain.
    const wxString cache = GameCacheDirectory(dirs.user, GetPlayerId(), GetGameId());
    dirs.cache = cache;
    if (MakeGameCacheDirectory(cache)) {
        TT_LOG(wxLOG_Info, kGameInfoCode, "Setting file cache to : %s", cache);
        m_resourceStore.SetCacheDirectory(cache);
        m_assetStore.SetResourceStore(&m_resourceStore);
    } else {
        TT_LOG(wxLOG_Info, kCacheErrorCode, "Could not access cache folder %s", cache);
    }
    m_transfer.SetOwnPlayer(GetPlayerId());

    const wxString rulesRoot = dirs.install + wxFileName::GetPathSeparator() + "Rules";
    dirs.rules = GameRuleSystemDirectory(rulesRoot, ruleSystem);
    TT_LOG(wxLOG_Info, kGameInfoCode, "Attempting to load ruleset %s from %s", ruleSystem,
           dirs.rules);
    if (!dirs.rules.empty())
        LoadRuleSet(this, "ruleset.xml", ruleSystem);
    LoadGameAssets();

    TT_LOG(wxLOG_Info, kGameInfoCode, "User Directory %s", dirs.user);
    TT_LOG(wxLOG_Info, kGameInfoCode, "Install Directory %s", dirs.install);
    TT_LOG(wxLOG_Info, kGameInfoCode, "Log Directory %s", dirs.log);
    TT_LOG(wxLOG_Info, kGameInfoCode, "Asset Directory %s", dirs.asset);
    TT_LOG(wxLOG_Info, kGameInfoCode, "Local Asset Directory %s", dirs.localAsset);
    TT_LOG(wxLOG_Info, kGameInfoCode, "Campaign Directory %s",
           m_config.GetCampaignDirectory(GetGameId()));
    TT_LOG(wxLOG_Info, kGameInfoCode, "Cache Directory %s", dirs.cache);

    // The lists' events arrive at the application object: every list's
    // batches count towards readiness, and its items go to its handler.
    struct ItemHandler
    {
        GameList list;
        void (AppFrame::*handler)(NetListEvent&);
    };
    static const ItemHandler kItemHandlers[] = {
        {GAME_LIST_RESOURCES, &AppFrame::OnListResourceUpdate},
        {GAME_LIST_DATA_DICTIONARY, &AppFrame::OnListDataDictionaryUpdate},
        {GAME_LIST_MEMBERS, &AppFrame::OnListLoginUpdate},
        {GAME_LIST_CHAT, &AppFrame::OnListChatUpdate},
        {GAME_LIST_DURODIVES, &AppFrame::OnListDurodIveUpdate},
        {GAME_LIST_HANDOUTS, &AppFrame::OnListHandoutUpdate},
    };
    for (const GameListEntry& entry : GameLists())
        if (NetListEventReceive* list = m_network.GetGameList(entry.list))
            m_listSubscriptions.Bind(EVT_NET_LIST_BATCH, list->GetEventId(),
                                     &AppFrame::OnListReady);
    for (const ItemHandler& item : kItemHandlers)
        if (NetListEventReceive* list = m_network.GetGameList(item.list))
            m_listSubscriptions.Bind(EVT_NET_LIST_ITEM, list->GetEventId(), item.handler);
    StartDurodIveLists();
    Bind(EVT_READY_TO_GO, &AppFrame::OnReadyToGo, this);
    Bind(EVT_GAME_SETTING, &AppFrame::OnGameSettingChange, this);

    AttachGameMenus();

    if (NetSenderEvt* activate = m_network.GetGameSender(GAME_MEMBER_ACTIVATE)) {
        NetMsg message;
        message.addString("PLAYER_ID", GetPlayerId().str());
        message.addBool("ACTIVE", true);
        activate->Send(message, kRequestTimeoutMs);
    }
    m_heartBeatTimer.Start(kHeartBeatMs);
    const bool audio = SetUpVoice();
    if (NetSenderEvt* update = m_network.GetGameSender(GAME_MEMBER_UPDATE)) {
        NetMsg message;
        message.addString("PLAYER_ID", GetPlayerId().str());
        message.addBool("HAS_AUDIO", audio);
        update->Send(message, kRequestTimeoutMs);
    }
    m_listWatchTimer.SetOwner(this);
    Bind(wxEVT_TIMER, &AppFrame::OnListWatchTimer, this, m_listWatchTimer.GetId());
    m_listWatchTimer.StartOnce(kListWatchMs);
    return true;
}

void AppFrame::OnListReady(NetListEvent& event)
{
    event.Skip();
    if (m_closing)
        return;
    if (event.GetKind() == NetListEventBatchEnd)
        TestReadyToGo(event.GetId());
}

bool AppFrame::TestReadyToGo(int listId)
{
    if (!m_session.Readiness().Heard(listId))
        return false;
    QueueEvent(new wxCommandEvent(EVT_READY_TO_GO, 0));
    return true;
}

void AppFrame::OnReadyToGo(wxCommandEvent&)
{
    TT_LOG(wxLOG_Info, kReadyCode, "Ready to go!");
    // The time alone would give two players who become ready in the same
    // second the same rolls; the device's draw tells them apart.
    ttSrand(uint32_t(std::time(nullptr)) ^ ttDeviceSeed());
}

void AppFrame::OnListWatchTimer(wxTimerEvent&)
{
    for (const GameListEntry& entry : GameLists()) {
        NetListEventReceive* list = m_network.GetGameList(entry.list);
        if (list && !m_session.Readiness().HasHeard(list->GetEventId()))
            TT_LOG(wxLOG_Error, kListErrorCode, "List %s has not delivered 30 s after the start",
                   ttFromUtf8(GameListName(GetGameId(), entry.list)));
    }
}

void AppFrame::OnHeartBeatTimer(wxTimerEvent&)
{
    wxLogGeneric(wxLOG_Trace, "Sending ping");
    if (NetSenderEvt* ping = m_network.GetGameSender(GAME_PLAYER_PING)) {
        NetMsg message;
        message.addString("PLAYER_ID", GetPlayerId().str());
        message.addString("GAME_ID", GetGameId().str());
        ping->Send(message, kRequestTimeoutMs);
    }
}

void AppFrame::UnbindGameLists()
{
    m_listSubscriptions.UnbindAll();
    StopDurodIveLists();
}

void AppFrame::LoadGameAssets()
{
    const AppDirectories& dirs = m_config.Directories();
    const auto load = [this](const wxString& directory) {
        m_assetStore.LoadDirectory(directory, [this](const AppAssetPtr& a) { OnNewAsset(a); });
    };
    if (!dirs.asset.empty() && wxDirExists(dirs.asset)) {
        TT_LOG(wxLOG_Status, kAssetLoadCode, "Loading game assets from %s", dirs.asset);
        load(dirs.asset);
    }
    if (!dirs.localAsset.empty() && wxDirExists(dirs.localAsset) && dirs.localAsset != dirs.asset) {
        TT_LOG(wxLOG_Status, kAssetLoadCode, "Loading local game assets from %s", dirs.localAsset);
        load(dirs.localAsset);
    }
    if (!IsReferee())
        return;
    const wxString campaign = m_config.GetCampaignAssetDirectory(GetGameId());
    if (!campaign.empty() && !wxDirExists(campaign))
        wxFileName::Mkdir(campaign, 0700, wxPATH_MKDIR_FULL);
    if (!campaign.empty() && wxDirExists(campaign) && campaign != dirs.asset) {
        TT_LOG(wxLOG_Status, kAssetLoadCode, "Loading campaign assets from %s", campaign);
        load(campaign);
    }
}
