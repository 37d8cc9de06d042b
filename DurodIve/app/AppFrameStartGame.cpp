// AppFrame: starting a game and its readiness, as the game's lifecycle
// (GameLifecycle) runs them: the window's part of the start (the failure
// box, the stores' cache, the ruleset and assets, the list handlers) and the
// forwards of the ready event and the heartbeat's and list watch's ticks.
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppFrameTypes.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

// StartGame hands the request to m_lifecycle, and the methods here do the window's share of it.
// BindGameLists connects the network lists; the end of each batch is then reported to the
// session's readiness, and once that is satisfied a queued EVT_READY_TO_GO leads to OnReadyToGo.
// The player's identity lives in the session, so it has to be set before steps that read it, such
// as UseGameCache. UnbindGameLists ends the list subscriptions that BindGameLists made.
wxDEFINE_EVENT(EVT_READY_TO_GO, wxCommandEvent);

namespace {

constexpr uint32_t kAssetLoadCode = 0xFE08100F;

}  // namespace

void AppFrame::SetOwnPlayer(const TTID& id, const wxString& name)
{
    // Only the id and the name change here; location, gamer tag and voice password keep their
    // values. SetPlayerIdentity sets all five.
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
    // The braces fill the request by position, so their order must match its fields. Several
    // neighbours are of the same string type, and the compiler would not notice a swap.
    return m_lifecycle.Start(
        {game, referee, ruleSystem, label, connection, inviteCode, sessionToken});
}

void AppFrame::ShowJoinFailure(const std::string& reason)
{
    // The box is modal: the call returns only when the user has closed it.
    wxMessageBox(wxString::Format("Cannot Join Game!\n\n%s", ttFromUtf8(reason)),
                 "Cannot Join Game!", wxOK | wxICON_ERROR, this);
}

void AppFrame::UseGameCache(const wxString& cache)
{
    // With an empty path the stores keep the setup they have, while the transfer learns the own
    // player either way.
    if (!cache.empty()) {
        m_resourceStore.SetCacheDirectory(cache);
        m_assetStore.SetResourceStore(&m_resourceStore);
    }
    m_transfer.SetOwnPlayer(GetPlayerId());
}

void AppFrame::LoadGameRuleSet(const wxString& ruleSystem)
{
    // The result is not looked at, so a ruleset that fails to load does not stop the start at this
    // step.
    LoadRuleSet(this, "ruleset.xml", ruleSystem);
}

void AppFrame::BindGameLists()
{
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
    // A list the network does not provide is skipped. The binding uses the list's event id, which
    // keeps the batches of different lists apart although they share one event type.
    for (const GameListEntry& entry : GameLists())
        if (NetListEventReceive* list = m_network.GetGameList(entry.list))
            m_listSubscriptions.Bind(EVT_NET_LIST_BATCH, list->GetEventId(),
                                     &AppFrame::OnListReady);
    // Only the lists in the table have an item handler here; the others count towards readiness
    // alone.
    for (const ItemHandler& item : kItemHandlers)
        if (NetListEventReceive* list = m_network.GetGameList(item.list))
            m_listSubscriptions.Bind(EVT_NET_LIST_ITEM, list->GetEventId(), item.handler);
    StartDurodIveLists();
    Bind(EVT_READY_TO_GO, &AppFrame::OnReadyToGo, this);
    Bind(EVT_GAME_SETTING, &AppFrame::OnGameSettingChange, this);
}

void AppFrame::OnListReady(NetListEvent& event)
{
    event.Skip();
    // Only the end of a batch says that a list's rows have arrived, and while the window closes
    // nothing more is counted.
    if (!IsClosing() && event.GetKind() == NetListEventBatchEnd)
        TestReadyToGo(event.GetId());
}

bool AppFrame::TestReadyToGo(int listId)
{
    if (!m_session.Readiness().Heard(listId))
        return false;
    // The event is queued rather than handled at once, so the ready work starts after the current
    // list event has been dealt with.
    QueueEvent(new wxCommandEvent(EVT_READY_TO_GO, 0));
    return true;
}

void AppFrame::OnReadyToGo(wxCommandEvent&)
{
    // The lifecycle is told first; the own sheet and the initiative check then work on a game
    // already marked ready.
    m_lifecycle.Ready();
    InitialiseOwnSheet();
    CheckInitiative("STARTUP");
}

void AppFrame::OnListWatchTimer(wxTimerEvent&)
{
    m_lifecycle.ListWatch().Check();
}

void AppFrame::OnHeartBeatTimer(wxTimerEvent&)
{
    m_lifecycle.Heartbeat().Beat();
}

void AppFrame::UnbindGameLists()
{
    // The subscriptions go first, so their handlers are no longer called while the durodive lists
    // are being stopped.
    m_listSubscriptions.UnbindAll();
    StopDurodIveLists();
}

void AppFrame::LoadGameAssets()
{
    const AppDirectories& dirs = m_config.Directories();
    const auto load = [this](const wxString& directory) {
        // Every directory is loaded through this lambda, so each asset reported by the store
        // reaches OnNewAsset in the same way.
        m_assetStore.LoadDirectory(directory, [this](const AppAssetPtr& a) { OnNewAsset(a); });
    };
    if (!dirs.asset.empty() && wxDirExists(dirs.asset)) {
        TT_LOG(wxLOG_Status, kAssetLoadCode, "Loading game assets from %s", dirs.asset);
        load(dirs.asset);
    }
    // The two settings may name the same directory, and the comparison keeps its assets from being
    // loaded twice.
    if (!dirs.localAsset.empty() && wxDirExists(dirs.localAsset) && dirs.localAsset != dirs.asset) {
        TT_LOG(wxLOG_Status, kAssetLoadCode, "Loading local game assets from %s", dirs.localAsset);
        load(dirs.localAsset);
    }
    // Players stop here; the campaign's records and assets are loaded for the referee only.
    if (!IsReferee())
        return;
    LoadCampaignRecords(m_config.GetCampaignFile(GetGameId()));
    const wxString campaign = m_config.GetCampaignAssetDirectory(GetGameId());
    // Mkdir creates missing parents too, with access for the owner alone. It can fail, so the
    // directory is tested again before it is loaded.
    if (!campaign.empty() && !wxDirExists(campaign))
        wxFileName::Mkdir(campaign, 0700, wxPATH_MKDIR_FULL);
    if (!campaign.empty() && wxDirExists(campaign) && campaign != dirs.asset) {
        TT_LOG(wxLOG_Status, kAssetLoadCode, "Loading campaign assets from %s", campaign);
        load(campaign);
    }
}
