// AppFrame: the client's main window. Its constructor builds the pane layout,
// the page notebook with the log page, the side panels, the tool bar, the menu
// bar and the menus kept for a running game, the status bar with its gauge and
// end-of-turn button, the accelerators, the timers and the bindings of the game
// session. What the frame does in a game (commands, timers' work, list
// handlers) is the game session's part of this class. GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/app/AppMainWindow.h"
#include "DurodIve/app/AppPanel.h"
#include "DurodIve/app/AppRuleSetMenus.h"
#include "DurodIve/app/AppSetupHost.h"
#include "DurodIve/app/AppVoiceCalls.h"
#include "DurodIve/app/AppVoiceHost.h"
#include "DurodIve/app/CoveredPaintFilter.h"
#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/campaign/AppConditionIcons.h"
#include "DurodIve/campaign/AppResourceStore.h"
#include "DurodIve/campaign/CampaignHost.h"
#include "DurodIve/campaign/DlgSelectAsset.h"
#include "DurodIve/campaign/ResourceTransfer.h"
#include "DurodIve/charsheet/AppPanelGameSpecific.h"
#include "DurodIve/charsheet/SheetActionHost.h"
#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/TokenSheetHost.h"
#include "DurodIve/panels/AppPanelDiceRoll.h"
#include "DurodIve/panels/AppPanelFileShare.h"
#include "DurodIve/panels/ChatHost.h"
#include "DurodIve/panels/DungeonLayoutHost.h"
#include "DurodIve/panels/PlayerListHost.h"
#include "DurodIve/panels/TokenAssetHost.h"
#include "DurodIve/panels/TokenDragHost.h"
#include "DurodIve/rules/CharParser.h"
#include "DurodIve/rules/PickListStore.h"
#include "DurodIve/rules/RuleSet.h"
#include "DurodIve/session/ChatCommands.h"
#include "DurodIve/session/ChatRow.h"
#include "DurodIve/session/CombatRounds.h"
#include "DurodIve/session/DurodIvePages.h"
#include "DurodIve/session/GameLeaveView.h"
#include "DurodIve/session/GameLifecycle.h"
#include "DurodIve/session/GameNetworkLink.h"
#include "DurodIve/session/GameRules.h"
#include "DurodIve/session/GameSession.h"
#include "DurodIve/session/GameSheetData.h"
#include "DurodIve/session/GameStartView.h"
#include "DurodIve/session/ListSubscriptions.h"
#include "DurodIve/session/PerIdCache.h"
#include "DurodIve/session/PlayersMenuIds.h"
#include "DurodIve/session/ResourceSenders.h"
#include "DurodIve/session/SheetActions.h"
#include "DurodIve/session/TokenImageCache.h"
#include "DurodIve/session/VoiceDialer.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/ttAttackListItem.h"
#include "TtGameLib/ttLogger.h"

namespace cms {
class Connection;
}
class AppConfig;
class AppPanelChat;
class AppPanelCampaign;
class AppPanelDurodIve;
class wxXmlNode;
class AppVoice;
struct MemberRow;
class NetList;
class NetSenderEvt;
class NetServerSenderEvent;
class NetListEvent;
// Of the durodive's marks and object sends.
class NetServerListenerEvent;
class DurodIveState;
class ttObject;
class ObjectToken;
struct ttPoint;
// Of the commands on the current durodive.
class DurodIveFile;
class WndDurodIve;
class WorkQueue;

// The ready event: queued once to the frame when all six lists were heard.
wxDECLARE_EVENT(EVT_READY_TO_GO, wxCommandEvent);
struct PlayerEntry;
class AppPanelDiceRoll;
class AppPanelDungeonLayout;
class AppPanelFileShare;
class AppPanelLog;
class AppPanelObjects;
class AppPanelPlayers;
class DlgLayoutArea;
class wxAuiNotebook;
class wxAuiNotebookEvent;
class wxAuiToolBar;
class wxButton;
class wxGauge;
class wxMenu;
class AppPanel;
class AppPanelCharSheet;
struct AppCommandState;
enum class AppFrameMenu;

// What a page with an undo queue tells the frame's Undo and Redo tools; the
// durodive pages implement it.
class AppUndoSource
{
  public:
    virtual ~AppUndoSource() = default;
    virtual bool CanUndo() const = 0;
    virtual bool CanRedo() const = 0;
};

// The game's endpoints that the frame's own operations use, none of them
// owned here (the game's endpoint manager and the application object own
// them); each is null while there is no game or no such endpoint.
struct AppGameLinks
{
    NetSenderEvt* memberUpdate = nullptr;               // ".SERVICE.MEMBER.UPDATE"
    NetSenderEvt* chat = nullptr;                       // ".SERVICE.CHAT"
    NetSenderEvt* combatStatus = nullptr;               // ".SERVICE.COMBAT_STATUS"
    NetSenderEvt* dataDictionarySet = nullptr;          // ".SERVICE.DATA_DICTIONARY.SET"
    NetSenderEvt* dataDictionaryDelete = nullptr;       // ".SERVICE.DATA_DICTIONARY.DELETE"
    NetSenderEvt* dataDictionaryArrayAdd = nullptr;     // ".SERVICE.DATA_DICTIONARY.ARRAY_ADD"
    NetSenderEvt* dataDictionaryArrayDelete = nullptr;  // ".SERVICE.DATA_DICTIONARY.ARRAY_DELETE"
    NetList* members = nullptr;                         // replica of ".LIST.MEMBERS"
    NetList* dataDictionary = nullptr;                  // replica of ".LIST.DATA_DICTIONARY"
};

// Command ids of the frame's menus, tools and accelerators (their labels,
// keys, pictures, conditions and handlers: AppFrameCommandTable.h).
enum AppFrameCommand : int
{
    ID_SETUP = 6000,
    ID_CREATE_DURODIVE_FROM_FILE = 6001,
    ID_CREATE_DYNAMIC_DURODIVE = 6002,
    ID_SPARE_TIMER_TOGGLE = 6003,
    ID_RECENT_DURODIVES = 6004,
    ID_LOAD_INSTANT_DURODIVE = 6005,
    ID_UNLOAD_DURODIVE = 6006,
    ID_IMPORT_HANDOUT = 6007,
    ID_CREATE_HANDOUT = 6008,
    ID_GENERATE_TTIDS = 6009,
    ID_IMPORT_TOKEN = 6010,
    ID_EXPORT_CHARACTER = 6011,
    ID_MANAGE_CAMPAIGN = 6012,
    ID_BEGIN_COMBAT = 6014,
    ID_NEXT_PLAYER = 6015,
    ID_PREVIOUS_PLAYER = 6016,
    ID_END_COMBAT = 6017,
    ID_END_MY_ROUND = 6018,
    ID_NEXT_TOKEN = 6019,
    ID_FULL_SCREEN = 6020,
    ID_TOGGLE_DICE_ROLLER = 6021,
    ID_TOGGLE_PLAYERS = 6022,
    ID_TOGGLE_CHAT = 6023,
    ID_TOGGLE_FILE_SHARE = 6024,
    ID_TOGGLE_OBJECTS = 6025,
    ID_TOGGLE_TOOLBAR = 6026,
    ID_TOGGLE_MAP_LAYOUT = 6027,
    ID_PANEL_OBJECTS = 6029,
    ID_PANEL_PLAYERS = 6030,
    ID_PANEL_CHAT = 6031,
    ID_PANEL_FILE_SHARE = 6032,
    ID_PANEL_DICE_ROLL = 6037,
    ID_TOOL_REVEAL_AREA = 6041,
    ID_TOOL_SELECT = 6042,
    ID_TOOL_UNDO = 6043,
    ID_TOOL_REDO = 6044,
    ID_TOOL_PRIVATE_NOTE = 6045,
    ID_TOOL_PUBLIC_NOTE = 6046,
    ID_TOOL_DOODLE = 6047,
    ID_TOOL_ADD_MARKER = 6048,
    ID_TOOL_NO_MOUSE_ACTION = 6049,
    ID_ADD_PET = 6666,
    ID_ADD_SPELL_EFFECT = 6667,
};

// Besides the toolkit's frame, the main frame is the file logger's status
// window and the host of its neighbours, each of which sees it through its own
// interface: the application object (AppMainWindow), the ruleset loader
// (RuleSetHost, with the ruleset's menus made by AppRuleSetMenus), the voice
// chat's callbacks (AppVoiceHost), the settings dialog (AppSetupHost),
// the chat commands (ChatCommandsView), the sheet actions
// (SheetActionsView, and SheetActionHost for the sheets' rows), the resource transfer's timers,
// notices and gauge (ResourceTransferHost), the durodive windows (every role of DurodIveHost) and
// the combat rounds (CombatView); it is the window that starting and leaving a game (GameLifecycle)
// ask of (GameStartView, GameLeaveView).
class AppFrame : public wxFrame,
                 public ttLogStatusSink,
                 public AppRuleSetMenus,
                 public AppMainWindow,
                 public AppVoiceHost,
                 public AppSetupHost,
                 public ResourceTransferHost,
                 public DurodIveHostRoles,
                 public TokenSheetHost,
                 public PlayerListHost,
                 public TokenAssetHost,
                 public ChatHost,
                 public DiceRollHost,
                 public FileShareHost,
                 public MembersView,
                 public GameStartView,
                 public GameLeaveView,
                 public ChatCommandsView,
                 public SheetActionsView,
                 public SheetActionHost,
                 public DurodIvePages,
                 public RuleSetBrowserHost,
                 public CampaignHost,
                 public CombatView,
                 public DurodIveInitiative,
                 public DungeonLayoutHost
{
  public:
    // The toolkit frame's arguments. Stores the frame in the application
    // object's main-frame slot before any panel is built. Leaves the frame
    // hidden.
    AppFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
             const wxSize& size, long style, const wxString& name = wxFrameNameStr);
    // Stops the file logger's status lines and clears the main-frame slot,
    // then un-initialises the pane manager before the panels go.
    ~AppFrame() override;

    // The first show comes at the frame's size at once (ShowAtItsSize).
    bool Show(bool show = true) override;

    // Status lines of the file logger go to status field 0.
    void ShowLogStatus(const wxString& line) override;

    // UpdateCommands, which brings Undo (6043) and Redo (6044) up to date
    // with the current page's undo queue, then applies the pane layout when
    // the panes changed since it was last applied.
    void UpdateEditMenu() override;
    // Applies the panes' layout (the manager's Update) and notes the panes
    // as applied.
    void ApplyPaneLayout();
    // Enables every entry of the frame's menus, every tool and the status
    // bar's button by its row of the command table (AppFrameCommandTable.h):
    // enabled when the row has a handler and its condition holds over the
    // frame's state; an entry without a row is disabled.
    void UpdateCommands();
    // Places the gauge in status field 2 and the button in field 1.
    void OnStatusBarSize(wxSizeEvent& event);
    // The gauge and the end-of-turn button in their fields of the status bar.
    void PlaceStatusBarControls();

    // Handlers bound by the constructor; their work is the game session's.
    void OnHeartBeatTimer(wxTimerEvent& event);
    void OnSpareTimer(wxTimerEvent& event);
    void OnDataDictTimer(wxTimerEvent& event);
    void UploadPieceTimer(wxTimerEvent& event);
    void OnDownloadQueueTimer(wxTimerEvent& event);
    void OnDurodIveContextMenu(wxEvent& event);
    // EVT_SIP_REGISTERED: queues the send of "PLAYER_ID" (the id inside the
    // event's address) and "SIP_ADDRESS" (the address) on the member-update
    // sender; nothing without one.
    void OnSipRegistration(wxCommandEvent& event);
    void OnWorkQueueChanged(wxCommandEvent& event);
    // A sheet list item's request (CharSheetShowListEvent): ShowRuleSetList
    // for the event's list, character and item, then the pane layout.
    void OnCharSheetShowList(wxEvent& event);
    // The action of a CharSheetActionEvent (a sheet's roll, an attack, the
    // damage of an attack line): rolled and posted by the game session's
    // sheet actions, with the referee's dice visibility settings.
    void OnCharSheetAction(wxEvent& event);
    // An attack of a sheet or of a token's menu, aimed at the hovered token,
    // from the token whose turn it is (whose owner is then the acting
    // player, else playerId): queued to the frame as an action event, or a
    // spell without attack or damage announced at once. damageOnly: the
    // damage of the attack.
    void QueueAttackAction(const ttAttackListItem& attack, const TTID& playerId,
                           bool damageOnly) override;
    // A spell cast from a sheet's spell list, announced in the chat.
    void CastSpell(const TTID& playerId, const TTID& spellId, const wxString& name) override;
    // The report of a game request without a reply handler of its own: logs
    // "API Result: [SUCCESS|FAILED] <destination>  <<text>>" at trace level
    // and shows it in status field 0 when the request did not succeed.
    void OnNetReportStatus(NetServerSenderEvent& event);

    // Exit (5006): closes the frame.
    void OnMenuExit(wxCommandEvent& event);
    // Setup (6000): the modal settings dialog "Game Settings".
    void OnMenuSetup(wxCommandEvent& event);

    // The game being played: its id, the own player id and the referee id;
    // the referee flag follows from the last two.
    void SetGameIdentity(const TTID& game, const TTID& player, const TTID& referee);
    // The game session's queues and replicas of these.
    void SetGameLinks(const AppGameLinks& links);

    // Voice chat of the running game; null when none runs. SetVoice stops the
    // one running before (null only stops it).
    void SetVoice(std::unique_ptr<AppVoice> voice);
    // The running voice chat's engine; null when none runs.
    voice::Engine* GetVoiceEngine() override;
    // Mute the microphone (nothing is sent to the calls) or the speaker
    // (nothing is heard) of the voice chat, present and later calls; nothing
    // without a voice chat.
    void MuteAudio(bool muted) override;
    void MuteSpeaker(bool muted) override;

    // The players-panel row of a participant (TTID_NONE: the own player), or
    // null. REQUIRES: LockPlayers() is held, on any thread; the row is valid
    // while it stays held. Never call into the voice engine while holding it.
    PlayerEntry* FindPlayer(const TTID& playerId) override;
    std::unique_lock<std::mutex> LockPlayers() override;

    // The voice call of each participant. Any thread (own lock).
    AppVoiceCalls& GetVoiceCalls() override { return m_session.Members().Calls(); }
    // Queues the event to this frame. Any thread.
    void QueueVoiceEvent(std::unique_ptr<wxEvent> event) override;

    // Shows the frame; the lobby activated a game.
    void ShowMainWindow() override;
    // Hands the log page's chain back (AppPanelLog::ReleaseLogChain).
    void ReleaseLogChain() override;

    // Data dictionary. Owners and sources are ids; an empty source adds no
    // "UPDATE_SOURCE_ID". Sets never change the replica: a value becomes
    // readable when the list delivers the service's change.
    //
    // DataDictSet: "character_name" is also sent at once as the member's
    // "CHARACTER_NAME" on the member-update sender, "initiative" goes only to
    // the combat-status sender as "INITIATIVE", and every other plain set
    // joins the pending batch, which the flush timer sends 250 ms after its
    // first set. DataDictSetInt and DataDictSetFloat format the value ("%d",
    // kind 1; "%f", kind 3, C numerics) for DataDictSet. The indexed sets
    // (kind 2) join the batch directly: DataDictArraySet under "%08d" of the
    // element number, DataDictSetIndexed and DataDictSetListItem under the
    // index text.
    void DataDictSet(const TTID& owner, const wxString& name, const wxString& value,
                     int32_t treatAs, const TTID& source);
    void DataDictSetInt(const TTID& owner, const wxString& name, int32_t value,
                        const TTID& source) override;
    void DataDictSetFloat(const TTID& owner, const wxString& name, double value,
                          const TTID& source);
    void DataDictArraySet(const TTID& owner, const wxString& name, int32_t element,
                          const wxString& value, const TTID& source);
    void DataDictSetIndexed(const TTID& owner, const wxString& name, const wxString& index,
                            const wxString& value, const TTID& source);
    void DataDictSetListItem(const TTID& owner, const wxString& name, const wxString& index,
                             const wxString& value, const TTID& source);
    // Single requests, sent at once (7000 ms): an array append (kind 2, the
    // service places it), an element removal, and the deletes of one element
    // (with "INDEX") or of the whole variable (without).
    void DataDictArrayAdd(const TTID& owner, const wxString& name, const wxString& value,
                          const TTID& source);
    void DataDictArrayDelete(const TTID& owner, const wxString& name, int32_t element,
                             const TTID& source);
    void DataDictDeleteIndexed(const TTID& owner, const wxString& name, const wxString& index,
                               const TTID& source);
    void DataDictDelete(const TTID& owner, const wxString& name, const TTID& source);
    void DoDataDictDelete(const TTID& owner, const wxString& name, const wxString& index,
                          const TTID& source);

    // Reads of the replica. DataDictGetValue: true when the row exists, then
    // value and treatAs are copied when the row has them (else left as
    // they are). The typed getters convert a row's value (no value reads as
    // 0 or empty) and give the default only when there is no row.
    bool DataDictGetValue(const TTID& owner, const wxString& name, wxString& value,
                          int32_t& treatAs);
    bool DataDictHas(const TTID& owner, const wxString& name);
    int32_t DataDictGetInt(const TTID& owner, const wxString& name, int32_t def) override;
    double DataDictGetFloat(const TTID& owner, const wxString& name, double def);
    wxString DataDictGetString(const TTID& owner, const wxString& name,
                               const wxString& def) override;
    // The elements of an indexed variable of this owner (index text, or
    // "%08d" of its number with renumber, to value); the values in index
    // order.
    std::map<wxString, wxString> DataDictGetArray(const TTID& owner, const wxString& name,
                                                  bool renumber);
    std::vector<wxString> DataDictGetList(const TTID& owner, const wxString& name);
    // The game's "initiative_marker" (0), "initiative_phase" (0) and
    // "initiative_secondary" (empty).
    double GetInitiativeMarker();
    int32_t GetInitiativePhase();
    wxString GetInitiativeSecondary();

    // Item events of the data-dictionary list: passed on; a game row that is
    // added or changed is queued as a GameSettingEvent; for the referee, a
    // change of "initiative_phase" from 1 to 2 queues "Next Player" (6015).
    void OnListDataDictionaryUpdate(NetListEvent& event);
    // Logs "Variable Updated: %s->%s %d".
    void OnGameSettingChange(GameSettingEvent& event);

    // Starting a game: records who is who (the referee keeps the invite
    // code), titles the frame, gives the session token to the game endpoint
    // manager and opens the game network; on failure shows "Cannot Join
    // Game!" with the reason and returns false. Then the cache folder (only
    // of plain ids, mode 0700) and the rules folder (only an existing plain
    // folder of "Rules"; its ruleset is loaded), the list handlers, the
    // referee's menus, the "&Game Resources" and "&Window" menus, the
    // member's activation and audio state, the heartbeat and the 30 s watch
    // of the lists.
    bool StartGame(const TTID& game, const TTID& referee, const wxString& ruleSystem,
                   const wxString& label, const std::string& connection, const wxString& inviteCode,
                   const std::string& sessionToken);
    // The logged-in player (from the lobby's login).
    void SetOwnPlayer(const TTID& id, const wxString& name);
    // Batch events of the six lists: a batch end counts its list once; the
    // sixth distinct list queues the ready event once.
    void OnListReady(NetListEvent& event);
    bool TestReadyToGo(int listId);
    void OnReadyToGo(wxCommandEvent& event);
    // 30 s after the start: an error line for each list not heard from.
    void OnListWatchTimer(wxTimerEvent& event);
    // Leaving: the first close of a running game stops the lists, flushes the
    // pending data-dictionary batch, sends "ACTIVE" false and the log-off,
    // and starts the 2500 ms shutdown (at once when the close cannot be
    // vetoed); a second close does nothing; without a game the frame closes.
    void OnClose(wxCloseEvent& event);
    void OnShutdownTimer(wxTimerEvent& event);
    const wxString& GetGameLabel() const { return m_session.Identity().gameLabel; }
    const wxString& GetRuleSystemId() const { return m_session.Identity().ruleSystem; }
    const wxString& GetInviteCode() const override { return m_session.Identity().inviteCode; }
    const TTID& GetChatRecipient() const { return m_session.Identity().chatRecipient; }
    bool IsReady() const { return m_session.Readiness().IsReady(); }

    // The menus; those of a running game are attached by the game session.
    wxMenu* GetGameResourcesMenu() const { return m_menuGameResources; }
    wxMenu* GetGameResourcesMenu() override { return m_menuGameResources; }
    wxMenu* GetConditionsMenu() const { return m_menuConditions.get(); }

    // Images the durodive window and the dialogs draw.
    const wxImage& GetImageLoadingImage() const { return *m_imageImageLoading; }
    const wxImage& GetTargetImage() const { return *m_imageTarget; }
    const wxImage& GetResizeGridImage() const { return *m_imageResizeGrid; }

    const TTID& GetGameId() const override { return m_session.Identity().game; }
    const TTID& GetPlayerId() const override { return m_session.Identity().player; }
    // The logged-on player as the lobby's log-on named them; setting it is
    // SetOwnPlayer with the location and GamerTag besides.
    PlayerIdentity GetPlayerIdentity() const override;
    void SetPlayerIdentity(const PlayerIdentity& player) override;
    TTID GetRefereeId() const override { return m_session.Identity().referee; }
    bool IsReferee() const override { return m_session.Identity().IsReferee(); }
    bool IsClosing() const { return m_lifecycle.Leaving().IsClosing(); }
    int GetExpectedGameListCount() const { return m_session.Readiness().ExpectedLists(); }

    AppResourceStore& GetResourceStore() { return m_resourceStore; }
    AppAssetStore& GetAssetStore() override { return m_assetStore; }
    ResourceTransfer& GetResourceTransfer() { return m_transfer; }

    // Shared resources (see ResourceTransfer): shares the file of an asset;
    // puts a known resource into the download queue again.
    bool UploadResource(const TTID& id, bool refresh) override;
    bool QueueDownload(const TTID& id);
    // The transfer record of a listed resource, or null.
    const FileShareItem* GetResource(const TTID& id) const { return m_transfer.GetRecord(id); }
    // Appends the resource description of an asset; false without the asset.
    bool BuildResourceMsg(NetMsg& message, const TTID& id) const;
    // The token picture of an image id at an orientation (0 to 7; any other,
    // such as 255 for a token without facing, is the unturned picture) and
    // size.
    wxImage GetTokenImage(const TTID& id, int orientation, const wxSize& size, wxPoint& offset);
    // The picture of a token asset; shares it first when the store lacks it.
    wxImage GetAssetImage(const TTID& assetId, int orientation, const wxSize& size,
                          wxPoint& offset);
    // A resource's bytes arrived or changed: forgets its token picture and
    // queues EVT_RESOURCE_LOADED to the frame.
    void UpdateTokenCache(const TTID& id);
    void NotifyResourceLoaded(const TTID& id);
    // Every asset the catalogue adds: an image's picture goes into the
    // resource store (from the cache folder when it holds it, else from the
    // asset's file), a token into the token browser (FileToken); other kinds
    // change nothing.
    void OnNewAsset(const AppAssetPtr& asset);
    void OnListResourceUpdate(NetListEvent& event);
    void OnNetResourceUploadPiece(NetServerSenderEvent& event);
    void OnNetResourceDownloadPiece(NetServerSenderEvent& event);
    // The ruleset state of the game, reset when it ends.
    GameRules& GetRules() { return m_rules; }
    RuleSet& GetRuleSet() override { return m_rules.Rules(); }
    AppConditionIcons& GetConditionIcons() override { return m_rules.Conditions(); }
    PickListStore& GetPickLists() override { return m_rules.PickLists(); }
    RuleSetPageMap& GetPageMap() override { return m_rules.Pages(); }

    // The ruleset of a game: loads the file of that name from the rules
    // directory into the frame's ruleset database, page map, pick and lookup
    // lists and conditions (see RuleSetLoader), and makes the game resources
    // menu items and the conditions menu of it (see AppRuleSetMenus).
    static bool LoadRuleSet(AppFrame* frame, const wxString& fileName, const wxString& ruleSetName);
    // Commands 6050 to 6300 of the game resources menu: the list the
    // command stands for in the ruleset browser for the own player without a
    // requesting item, else its page.
    void OnMenuRuleSetList(wxCommandEvent& event);
    // The ruleset browser of the list (node name) in the floating pane of
    // that name (800 by 600), made on first use and else focused; either way
    // it answers the item of that window id (wxID_NONE: it browses) for the
    // player. Captioned with the list's name for the own player, "<name>
    // (for <character>)" for a member the players panel knows, else empty.
    void ShowRuleSetList(const wxString& listName, const TTID& playerId, wxWindowID itemId);
    // The page's first file in the pane "html_blurb" (800 by 600),
    // captioned with the page's name; only files inside the rules folder.
    void ShowRuleSetPage(const RuleSetPage& page);
    // A ruleset page's link: "entry:<id>" shows that entry's page in the
    // spell pane; any other address is logged and left alone.
    void OpenRuleSetLink(const wxString& href) override;

    // What the ruleset loader and its menus need besides the members above.
    wxString GetRulesDirectory() const override;
    wxString GetUserDirectory() const override;
    wxString GetCurrentRuleSetName() const override;
    void SetCurrentRuleSetName(const wxString& name) override;
    void SetConditionsMenu(std::unique_ptr<wxMenu> menu) override;

    // Members. Item events of the members list: an inserted row gets a
    // "&Players" entry (6565 on, at most 101, the rest only logged), an
    // evaluator and a players-panel row; a changed row updates the entry's
    // label, the evaluator's names and the panel row; the own row sets the
    // own colour. Entries are enabled for the members the own player may
    // control. Voice: the member with the greater id calls the other when
    // both are present, not NPCs, and the row's address is the member's own
    // in the voice domain; the caller hangs up ("You left!") when the member
    // becomes inactive, and any call with a member whose row is deleted is
    // hung up. The event is passed on.
    void OnListLoginUpdate(NetListEvent& event);
    // Commands 6565 to 6665: the member's character sheet (OpenSheetPage
    // under the entry's label).
    void OnMenuPlayerSheet(wxCommandEvent& event);

    // Character sheets of the game (AppFrameCharSheets.cpp). The member's
    // sheet page: selected when open, else made over the member's evaluator
    // with the member's default sheet, set up first (and
    // "charsheet_initialized" set) when the member has no
    // "charsheet_initialized" yet; null without an evaluator.
    AppPanelCharSheet* OpenSheetPage(const TTID& member, const wxString& title);
    // The open sheet page of the member, or null.
    AppPanelCharSheet* FindSheetPage(const TTID& member) const;
    // When the game is ready: the own character's sheet is set up once, in a
    // panel never shown, unless "charsheet_initialized" says it was (or the
    // ruleset has no such sheet: then the first opening sets it up).
    void InitialiseOwnSheet();
    // The member's open sheet page takes the member's label.
    void RetitleSheetPage(const TTID& member, const wxString& label) override;
    // An item event of the data-dictionary list: the open sheet of the row's
    // character follows the row.
    void SheetsFollowDataDict(int kind, const NetMsg* newRow, const NetMsg* oldRow);
    // Every sheet page goes.
    void CloseSheetPages();
    // 6011: the current sheet page's character written to the file the user
    // chooses ("Save <name> file", default "<name>.xml"); nothing without a
    // sheet page, for a character not in the players list, or when no file
    // was chosen. The menu's label names the page's character
    // (LabelExportCharacter, when "&File" opens).
    void OnMenuExportCharacter(wxCommandEvent& event);
    void LabelExportCharacter();
    // Asks where a character named name is exported; the empty text when
    // nothing was chosen. Unset, the toolkit's save-file selector asks.
    using CharacterFileChooser = std::function<wxString(wxWindow* parent, const wxString& name)>;
    void SetCharacterFileChooser(CharacterFileChooser chooser)
    {
        m_characterFileChooser = std::move(chooser);
    }
    // The member's default sheet file in the rules directory (an empty id
    // is the own player): "dd5e-referee.xml" for the referee, else
    // "dd5e-generic.xml".
    wxString GetDefaultCharSheet(const TTID& playerId) const override;
    // The member's evaluator (an empty id is the own player), or null.
    CharParser* GetCharParser(const TTID& playerId) override;
    // The own member row's colour, fully opaque.
    const wxColour& GetOwnColour() const { return m_session.Members().OwnColour(); }
    // The voice registrar's credential of this session (from the log-on);
    // empty when the lobby gave none.
    const std::string& GetVoicePassword() const { return m_session.Identity().voicePassword; }
    // Voice of a game, set up last when it starts: none with "no-audio" or
    // without the deployment's "voice-domain"; else the engine with a UDP
    // transport ("voice-port", 5060) and the account "sip:<own id>@<domain>"
    // at the registrar "sip:<domain>", its digest password the log-on's voice
    // credential (the sealed "voice-password" only without one); made by
    // AppVoiceSetUp, which plays the "tune" file too. True when voice is
    // available.
    bool SetUpVoice();
    static constexpr int kVoicePort = 5060;
    // The voice domain the members' addresses must be in; empty: no calls.
    void SetVoiceDomain(const std::string& domain) { m_session.Members().SetVoiceDomain(domain); }
    // Who places and ends calls with members; null goes back to the voice
    // chat's engine.
    void SetVoiceDialer(std::unique_ptr<VoiceDialer> dialer);

    // Chat. Send_Chat queues the row of a line on the chat sender (deferred,
    // 3500 ms); the line shows only when the list brings it back. The
    // others fill in the line: SendPrivateChat a typed line (code 2),
    // SendSystemChat an announcement without sender (4), SendChatText a
    // player's text with dice (1; an empty sender is the own player),
    // SendChatNotice a notice from the own player to everyone (3).
    // AddLocalChat (10) and AddLocalNotice (3) keep a line to the own player
    // without sending it.
    void Send_Chat(const ChatSend& line);
    void SendPrivateChat(const wxString& message, const TTID& sender, const TTID& addressee);
    void SendSystemChat(const wxString& message);
    void SendChatText(const wxString& message, const TTID& sender,
                      const std::vector<DieRoll>& rolls, const TTID& sourceToken,
                      const TTID& destToken);
    void SendChatNotice(const wxString& message) override;
    void AddLocalChat(const wxString& message);
    void AddLocalNotice(const wxString& message);
    // Item events of the chat list: added rows become entries; changes and
    // deletes are ignored. The event is passed on.
    void OnListChatUpdate(NetListEvent& event);
    // Keeps the entry when it is to everyone, to the own player or from
    // them, and has the chat panel refresh (see ChatRefreshPacer).
    void AddChatEntry(const ChatEntry& entry);
    // The HTML of entry index with its sender and addressee (FormatChatLine
    // over the players panel's character names).
    wxString FormatChatMessage(size_t index, bool stripLinks) override;
    size_t GetChatEntryCount() const override { return m_session.Chat().Count(); }
    const ChatEntry& GetChatEntry(size_t index) const override
    {
        return m_session.Chat().Entry(index);
    }

    // Chat commands (see ChatCommand.h). A typed chat line is escaped and
    // sent to the current recipient (or the referee); rolls go through
    // ChatDiceRoll.
    void ChatCommand(const wxString& text) override;
    // Evaluates the expression with the player's evaluator (empty: the own
    // player) and posts "<name> has rolled <b>n</b> (<text form>)" with its
    // dice; the referee's rolls follow "gm-attack-dice-visibility". False
    // without an evaluator or when the expression failed (its error becomes
    // a local line). Without an own players-panel row the roll is shown
    // only locally.
    bool ChatDiceRoll(const wxString& expression, const TTID& playerId) override;
    // Empties the own evaluator's list of dice rolled.
    void ClearCharParser() override;
    // One die of sides sides; 0, with a local line, for fewer than one side.
    int Roll1d(int sides) override;

    // Token files (AppFrameTokens.cpp). SaveTokenAsset writes the token
    // description "<token id>.xml" into the local asset directory (see
    // SaveTokenDescription) and returns the catalogued image asset, or null
    // when nothing was written; the picture is not copied. The "Import
    // Token" command (ImportToken) writes a token from a picture file.
    AppAssetPtr SaveTokenAsset(const TTID& tokenId, const wxString& picturePath,
                               const wxString& name, const wxString& category, float scale,
                               const wxPoint& origin, int facing) override;
    void OnMenuImportToken(wxCommandEvent& event);
    // The token tree's and pets panels' assets (AppFrameTokens.cpp).
    wxString GetLocalAssetDirectory() const override;
    wxImage GetAssetPicture(const TTID& assetId, const wxSize& size) override;
    bool LoadAssetResource(const AppAsset& image) override;
    // The token editor's pictures and its "Choose New Image" chooser. No
    // attack editor is offered yet, so the editor keeps and removes attacks.
    TokenEditServices GetTokenEditServices() override;
    // The token image chooser's catalogue, pictures and import folder.
    DlgSelectAsset::Sources TokenChooserSources();

    // Frame commands (AppFrameCommands.cpp). BindCommands binds the handler
    // of every row of the command table. The referee-only ones (the map
    // layout pane 6027, the Reveal 6041 and Marker 6048 tools) check the
    // referee flag themselves, since a queued command reaches them whatever
    // the menus and tools offer.
    //
    // A menu opens: "&Window" checks 6020 in full-screen mode and each view
    // toggle whose pane is shown; "&File" puts back the label "Export
    // Character" without a character-sheet page. Then UpdateCommands.
    void OnMenuOpen(wxMenuEvent& event);
    // 6021 to 6027: flips the hidden state of the command's pane.
    void OnMenuTogglePane(wxCommandEvent& event);
    // 6020: full-screen mode on or off (menu bar, tool and status bars,
    // border and caption hidden).
    void OnMenuFullScreen(wxCommandEvent& event);
    // 6041, 6042, 6045 to 6049: queues an EVT_TOOL_MODE event with the mode
    // of the command (an unknown command gives 0) to the frame, which leaves
    // it to the application object, then UpdateEditMenu.
    void OnToolMode(wxCommandEvent& event);
    // 6009: ten new ids, each ended by CR LF, onto the clipboard as text when
    // it opens; then the message box "Ten ID's copied to clipboard!".
    void OnMenuGenerateTTIDs(wxCommandEvent& event);
    // 6003: stops the spare timer when it runs, else starts it (500 ms).
    void OnMenuToggleTimer(wxCommandEvent& event);
    // The current notebook page when it is of that kind; otherwise the first
    // page of that kind that holds the keyboard focus; otherwise null.
    AppPanel* GetAppPanel(int32_t kind);
    // A menu label with a key hint shown after it ("Begin Combat  <F5>").
    // The toolkit takes a text after a tab for an accelerator and drops it
    // when it names none, as "<F5>" does, so the hint goes after spaces.
    static wxString KeyHintLabel(const char* text, const char* key);

    // The referee's tools, Reveal (6041) and Marker (6048), at the end of
    // the tool bar; the game start adds them once. Then UpdateCommands.
    void AddRefereeTools();
    // The game start's menus and tools: for the referee "&Referee",
    // "&Campaign" and the referee's tools, then for everybody "&Game
    // Resources" and "&Window", each appended once; then UpdateCommands and
    // the pane layout.
    void AttachGameMenus();

  private:
    void BindCommands();
    // What the command table's conditions look at.
    AppCommandState CommandState();
    // A tool picture of the image archive, scaled to 24 by 24.
    static wxBitmap ToolPicture(const wxString& name);

  public:
    // Commands on the current durodive (AppFrameDurodIveCommands.cpp),
    // bound by BindCommands. The referee-only ones, 6005 and 6006, check the
    // referee flag themselves.
    //
    // The window of the durodive page in front, or null. includeCampaign
    // lets the campaign page's offline window count while that page is in
    // front; there is no campaign page yet, so it changes nothing.
    WndDurodIve* GetCurrentDurodIve(bool includeCampaign) override;
    // 6043, 6044: undoes the newest edit of the current durodive's work
    // queue, or redoes the newest undone one, and when that was done
    // UpdateEditMenu. Nothing without a current durodive.
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    // 6006 (referee): DoUnloadDurodIve of the current durodive page's
    // durodive; nothing without one.
    void OnMenuUnloadDurodIve(wxCommandEvent& event);
    // Asks the referee for a ready-made durodive (parent, title); true with
    // the chosen record, false when nothing was chosen.
    using InstantDurodIveChooser =
        std::function<bool(wxWindow* parent, const wxString& title, DurodIveFile& chosen)>;
    // The chooser 6005 asks; none (the command does nothing) until set.
    void SetInstantDurodIveChooser(InstantDurodIveChooser chooser)
    {
        m_instantDurodIveChooser = std::move(chooser);
    }
    // 6005 (referee): asks the chooser ("Choose Battle Map") and plays the
    // record it gives.
    void OnMenuInstantDurodIve(wxCommandEvent& event);
    // Loads the area of the durodive into the frame's layout area dialog and
    // shows it (what a double click on an area of the map layout panel
    // asks); false when the durodive or the area is not found.
    bool ShowLayoutArea(const TTID& durodiveId, const TTID& areaId) override;
    // The same without showing the dialog (the map layout panel follows an
    // edited area); the open dialog's typed texts are stored first.
    bool LoadLayoutArea(const TTID& durodiveId, const TTID& areaId) override;
    // The queue of GetCurrentDurodIve(true), or null.
    WorkQueue* GetCurrentLayoutQueue() override;
    // A narration from the map layout panel: SendChatText from the own
    // player, without dice or tokens.
    void SendNarration(const wxString& html) override;
    // Status field 0.
    void ShowStatus(const wxString& text) override { SetStatusText(text, 0); }
    // The frame's own chooser: the ready-made durodives of the game's
    // ruleset and campaign folders in DlgInstantDurodIve.
    bool ChooseInstantDurodIve(wxWindow* parent, const wxString& title, DurodIveFile& chosen);
    // The campaign's durodive import: the picture's grid measured in the new
    // durodive dialog; false when it was not saved.
    bool MeasureDurodIve(wxWindow* parent, const wxString& picture, DurodIveParameters& record);
    // Catalogues the record's image and durodive assets and sends the add
    // request of the durodive asset; false when the assets were not made or
    // nothing was sent.
    bool PlayInstantDurodIve(const DurodIveFile& record);

  private:
    InstantDurodIveChooser m_instantDurodIveChooser;
    std::function<bool(wxWindow*, const wxString&, DurodIveParameters&)> m_durodiveMeasure;
    // Character transfers waiting for the service to delete their arrays:
    // the delete requests not yet answered, and what is sent then.
    struct PendingTransfer
    {
        std::set<uint64_t> requests;
        std::function<void()> send;
    };
    std::vector<PendingTransfer> m_pendingTransfers;
    void OnTransferDeleteAnswered(uint64_t requestId);

  public:
    // Doodles, pings and object sends (AppFrameObjects.cpp). The senders
    // they use, null while there is no game (nothing is sent then).
    struct DurodIveSenders
    {
        NetSenderEvt* object[3] = {};            // ".SERVICE.OBJECT.ADD", ".UPDATE", ".DELETE"
        NetSenderEvt* doodle = nullptr;          // ".SERVICE.DURODIVE.DOODLE"
        NetSenderEvt* ping = nullptr;            // ".SERVICE.DURODIVE.PING"
        NetSenderEvt* durodiveUpdate = nullptr;  // ".SERVICE.DURODIVE.UPDATE"
    };
    void SetDurodIveSenders(const DurodIveSenders& senders);
    // The running game's senders of these (all null without a game network).
    DurodIveSenders GameDurodIveSenders() const;
    // Sends the object's own message on the object service of the
    // operation (0 add, 1 update, 2 delete, 7000 ms); another operation is
    // reported ("oa >= 0 && oa <= 2") and nothing is sent.
    void Send_Object(const ttObject& object, int operation);
    // Sends the points as one doodle request in the own colour (logged at
    // trace level), then empties them, sent or not.
    void Send_DurodIveDoodle(const TTID& durodiveId, std::vector<ttPoint>& points);
    // Sends one ping request of the points in the own colour; the own ping
    // is drawn when its broadcast comes back.
    void Send_DurodIvePing(const TTID& durodiveId, const std::vector<ttPoint>& points);
    // Sends a durodive's fog-mask message to the durodive update service.
    void Send_DurodIveMask(const NetMsg& message);
    // The doodle broadcast: another participant's doodle goes to the shown
    // page of its durodive (the own ones are on the map already). The ping
    // broadcast: each point becomes a ping there, the own pings included.
    // Messages without "PLAYER_ID", and those of a durodive that has no shown
    // page, are dropped; a count is believed only as far as the points go.
    void OnNetDurodIveDoodle(NetServerListenerEvent& event);
    void OnNetDurodIvePing(NetServerListenerEvent& event);
    // What the durodive windows and their work queues send (DurodIveSends):
    // Send_Object, Send_DurodIveMask, and Send_DurodIveDoodle of a copy of
    // the points.
    void SendObject(const ttObject& object, int operation) override;
    void SendFogMask(const NetMsg& message) override;
    void SendDoodle(const TTID& durodiveId, const std::vector<ttPoint>& points) override;
    // The window's pings (their points) and the quick-properties popup's
    // partial object update (".SERVICE.OBJECT.UPDATE").
    void Send_DurodIvePing(const TTID& durodiveId, const std::vector<PingMark>& pings) override;
    void SendObjectUpdate(const NetMsg& update) override;

  private:
    // The window of the shown page of that durodive, or null.
    DurodIveState* ShownDurodIveWindow(const TTID& durodiveId);

  private:
    // Lets the window tests look at the frame's windows, menus and timers.
    friend struct AppFrameTestAccess;

    // The table's panels (AppFrameTablePanels.cpp): what the players, chat,
    // dice and file-share panels ask of the frame.
  public:
    // The token object of that id on an open durodive page (shown or
    // hidden), with the page; null when none shows it.
    ttObject* FindObject(const TTID& objectId, AppPanelDurodIve** page = nullptr);
    // Brings the page of the durodive to the front.
    void SelectDurodIve(const TTID& durodiveId);
    // The combat's initiative check (CombatRounds::Check): sorting, the
    // current rows, the token order and the turn commands. The reason goes
    // to the log.
    void CheckInitiative(const char* reason) override;

    // Combat rounds (AppFrameCombat.cpp). Begin (6014), Next (6015),
    // Previous (6016) and End Combat (6017); End My Round (6018, F9 and the
    // status bar's button) queues Next; Next Token (6019) and Tab step to the
    // next own token of the turn, Shift+Tab to the previous one.
    void OnMenuRefereeCombat(wxCommandEvent& event);
    void OnMenuPlayerEndRound(wxCommandEvent& event);
    void OnMenuNextToken(wxCommandEvent& event);
    bool IsMyTurn() { return m_combat.IsMyTurn(); }
    void ChooseNextToken(bool forward) override { m_combat.ChooseNextToken(forward); }
    void BuildTokenOrder(double marker) { m_combat.BuildTokenOrder(marker); }
    void ClearTokenOrder() { m_combat.ClearTokenOrder(); }
    // DurodIveInitiative: the popup's initiative of a player's own token is
    // the player's "initiative"; the windows ring the token order.
    void SetPlayerInitiative(const TTID& playerId, int32_t initiative) override;
    std::vector<TokenOrderEntry> GetTokenOrder() const override;
    // CombatView: the players panel's rows and the open durodive pages.
    std::vector<CombatParticipant> CombatParticipants() override;
    std::vector<CombatToken> CombatTokens() override;
    void SortParticipants() override;
    void MarkTurn(double marker, bool clear) override;
    void ShowTurn(bool myTurn) override;
    std::optional<TTID> CurrentDurodIveId() override;
    std::optional<TTID> DurodIveOfToken(const TTID& tokenId) override;
    void ShowToken(const TTID& durodiveId, const TTID& tokenId) override;
    void QueueCommand(int commandId) override;

    bool FindTokenImageId(const TTID& tokenId, TTID& imageId) override;
    bool CentreOnToken(const TTID& tokenId) override;
    bool AddResourceDescription(NetMsg& message, const TTID& resourceId) override;
    // DlgSelectAsset "Select your Token!" over the token categories: the
    // image of the chosen token asset, or the imported picture.
    std::optional<TTID> ChooseTokenPicture(wxWindow* parent) override;
    std::optional<int> VoiceSignalLevel(int slot, bool transmit) override;
    bool FindChatToken(const TTID& tokenId, ChatTokenInfo& token) override;
    bool DisplaySpellEntry(const TTID& entryId) override;
    std::optional<wxString> OwnPlayerName() override;
    void SendPlainChat(const wxString& message) override;
    std::optional<wxString> MemberName(const TTID& playerId) override;
    void RefreshUpload(const TTID& resourceId) override { UploadResource(resourceId, true); }
    void RequeueDownload(const TTID& resourceId) override { QueueDownload(resourceId); }

    AppPanelPlayers* GetPlayersPanel() const { return m_panelPlayers; }
    AppPanelChat* GetChatPanel() const { return m_panelChat; }
    AppPanelDiceRoll* GetDiceRollPanel() const { return m_panelDiceRoll; }
    AppPanelFileShare* GetFileSharePanel() const { return m_panelFileShare; }

  private:
    void BuildStatusBar();
    // The menus, the tool bar and the accelerators as the command table and
    // its layouts give them; the tool bar without the referee's tools.
    void BuildToolBar();
    void AddTools(bool refereeTools);
    void BuildMenus();
    void AppendCommand(wxMenu& menu, int id);
    void BuildAccelerators();
    // The member that holds that menu.
    wxMenu*& MenuOf(AppFrameMenu menu);
    void AddPanes();
    void BindGameEvents();
    void LoadLobbyIcons();
    // The asset folders of a starting game into the catalogue: the asset
    // folder, the local one, and the referee's campaign assets.
    void LoadGameAssets();

    // ResourceTransferHost: the frame's transfer timers, the notices (the
    // broadcast source's, but the sent pieces', which pass through the
    // frame) and the status-bar gauge.
    void StartUploadTimer(bool retry) override;
    void StartDownloadTimer(bool retry) override;
    void ResourceUpdated(const TTID& id) override;
    void PieceReceived(const TTID& id) override;
    void PieceSent(const TTID& id) override;
    void ResourceLoaded(const TTID& id) override;
    void AddGaugeRange(uint64_t bytes) override;
    void AddGaugeValue(uint64_t bytes) override;
    void ShowGauge();

    // The game's broker connection and the settings, both the application
    // object's, handed to the frame's parts by reference.
    GameNetworkLink& m_network;
    AppConfig& m_config;
    // The application object as the target of the broadcasts that the panels
    // and the durodive windows bind (resources, tool modes).
    wxEvtHandler& m_broadcast;
    // The "tune" option's sound file, played once voice is up.
    const wxString& m_tuneFile;

    wxAuiManager m_mgr;
    // Ahead of the manager's handler: a repaint within a pane's window does
    // not draw the pane decorations again.
    std::optional<CoveredPaintFilter> m_coveredPaint;
    // The panes (their perspective) as the layout was last applied.
    wxString m_appliedPanes;
    wxAuiNotebook* m_notebook = nullptr;
    // The same ahead of the notebook's own pane manager: a repaint within
    // the page it shows does not draw the notebook's decorations again.
    std::optional<CoveredPaintFilter> m_coveredNotebookPaint;

    // The ruleset of the game: its database, the pages of the "&Game
    // Resources" menu, the pick and lookup lists, the conditions and its name.
    GameRules m_rules;

    DlgLayoutArea* m_dlgLayoutArea = nullptr;
    wxAuiToolBar* m_toolBar = nullptr;
    AppPanelLog* m_panelLog = nullptr;
    AppPanelPlayers* m_panelPlayers = nullptr;
    AppPanelObjects* m_panelObjects = nullptr;
    AppPanelFileShare* m_panelFileShare = nullptr;
    AppPanelChat* m_panelChat = nullptr;
    AppPanelDiceRoll* m_panelDiceRoll = nullptr;
    AppPanelDungeonLayout* m_panelDungeonLayout = nullptr;

    wxMenuBar* m_menuBar = nullptr;
    wxMenu* m_menuFile = nullptr;
    wxMenu* m_menuCampaign = nullptr;
    wxMenu* m_menuPlayers = nullptr;
    wxMenu* m_menuDurodIves = nullptr;
    wxMenu* m_menuRecentDurodIves = nullptr;
    wxMenu* m_menuHandouts = nullptr;
    wxMenu* m_menuReferee = nullptr;
    wxMenu* m_menuGameResources = nullptr;
    wxMenu* m_menuWindow = nullptr;
    // Built from the ruleset when a game starts.
    std::unique_ptr<wxMenu> m_menuConditions;

    wxGauge* m_gauge = nullptr;
    wxButton* m_endTurnButton = nullptr;

    wxTimer m_heartBeatTimer;
    wxTimer m_spareTimer;
    wxTimer m_uploadTimer;
    wxTimer m_downloadTimer;
    wxTimer m_shutdownTimer;  // leaving's 2500 ms
    wxTimer m_dataDictTimer;
    // The game being played: its queues, data dictionary, members, chat log,
    // object sender and durodive lists.
    GameSession m_session{m_dataDictTimer, *this, m_rules.PickLists(), *this};
    // The data dictionary as the game's character sheets reach it.
    GameSheetData m_sheetData{m_session.DataDict(), m_session.Identity()};
    CharacterFileChooser m_characterFileChooser;
    AppPanelCharSheet* CurrentSheetPage();
    // The typed lines and dice rolls of the game.
    ChatCommands m_chatCommands{
        m_session.Chat(), m_session.Members(), m_session.Identity(), *this, m_network, *this};
    // Attacks, damage, spells and sheet rolls into the chat.
    SheetActions m_sheetActions{m_session.Chat(),
                                m_session.Members(),
                                m_session.DataDict(),
                                m_session.Identity(),
                                *this,
                                *this};
    // SheetActionsView (AppFrameSheetActions.cpp): tokens on the open pages
    // and the ruleset's entries.
    std::optional<ActionToken> FindActionToken(const TTID& tokenId) override;
    bool KnowsRuleSetEntry(const TTID& entryId) override;
    // Combat rounds in initiative order, the token order of the turn and the
    // current token.
    CombatRounds m_combat{m_session.Senders(), m_session.DataDict(), m_session.Chat(),
                          m_session.Identity(), *this};

    wxTimer m_listWatchTimer;
    // The game lists' handlers bound on the application object.
    ListSubscriptions<AppFrame> m_listSubscriptions{*wxTheApp, *this};
    // Starting and leaving the game, with the heartbeat and the lists' watch.
    GameLifecycle m_lifecycle{
        m_session, m_network,
        m_config,  {m_heartBeatTimer, m_listWatchTimer, m_shutdownTimer, m_dataDictTimer},
        *this,     *this};

    // GameStartView (AppFrameStartGame.cpp) and GameLeaveView
    // (AppFrameLeave.cpp): the frame's windows, menus and stores.
    void ShowJoinFailure(const std::string& reason) override;
    void ShowGameTitle() override { UpdateTitle(); }
    void UseGameCache(const wxString& cache) override;
    void LoadGameRuleSet(const wxString& ruleSystem) override;
    void LoadGameAssetFolders() override { LoadGameAssets(); }
    void BindGameLists() override;
    void ShowGameMenus() override { AttachGameMenus(); }
    bool StartVoice() override { return SetUpVoice(); }
    void HideWindow() override { Hide(); }
    // Takes back the list handlers bound on the application object.
    void UnbindGameLists() override;
    void StopVoice() override;
    void StopLogPanel() override;
    void CloseGamePages() override;
    void ClearGameStores() override;
    void DestroyWindow() override { Destroy(); }

    // Chat: the list panel's refresh, paced by the chat log.
    wxTimer m_chatRefreshTimer;
    void OnChatRefreshTimer(wxTimerEvent& event);
    void RefreshChatSoon();
    // ChatCommandsView: the local lines' refresh and the voice calls' details.
    void LocalLineKept() override;
    std::optional<std::vector<wxString>> CallDetails(int32_t callId) override;
    // MembersView: the "&Players" menu, the players panel, the settings and
    // the dialer over the voice engine (made on first use).
    void AppendPlayersEntry(int id, const wxString& label) override;
    void SetPlayersEntryLabel(int id, const wxString& label) override;
    void EnablePlayersEntry(int id, bool enabled) override;
    std::optional<PlayerEntry> FindPlayerRow(const TTID& playerId) override;
    void AddPlayerRow(const PlayerEntry& entry) override;
    void UpdatePlayerRow(const PlayerEntry& entry) override;
    void RemovePlayerRow(const TTID& playerId) override;
    void MembersChanged() override;
    bool NoAudio() override;
    wxString RulesDirectory() override { return GetRulesDirectory(); }
    VoiceDialer& EngineDialer() override;
    std::unique_ptr<VoiceDialer> m_engineDialer;
    // A refill of the chat recipients is queued: the changes of one burst of
    // member rows (a snapshot of many) refill them once.
    bool m_recipientsQueued = false;

    AppResourceStore m_resourceStore;
    AppAssetStore m_assetStore;
    TokenImageCache m_tokenImages{m_resourceStore, wxImage()};
    // The transfer's requests on the game's resource queues.
    ResourceSenders m_resourceSends{m_session.Senders(), m_network};
    ResourceTransfer m_transfer{m_resourceStore, m_assetStore, m_resourceSends, *this};
    // The transfers' totals in bytes; the gauge shows them in KiB.
    uint64_t m_gaugeRange = 0;
    uint64_t m_gaugeValue = 0;

    std::unique_ptr<wxImage> m_imageLoading;       // "loading.png"
    std::unique_ptr<wxImage> m_imageImageLoading;  // "image_loading.png"
    std::unique_ptr<wxImage> m_imageTarget;        // "target-32.png"
    std::unique_ptr<wxImage> m_imageResizeGrid;    // "resize_grid.png"

    // Stopped first by the destructor, so that no voice callback runs while
    // the frame goes.
    std::unique_ptr<AppVoice> m_voice;

    // Durodives and handouts in play: what the durodive windows ask of the
    // frame (AppFrameDurodIveHost.cpp).
  public:
    // The roles the frame answers, handed to each durodive page, the
    // combat's initiative included.
    DurodIveHost DurodIveRoles();
    // The record of a durodive in use (kept per durodive id; never removed
    // while the frame lives), or null.
    DurodIveParameters* FindDurodIveParameters(const TTID& durodiveId) override;
    // The own member row's colour.
    wxColour GetPlayerColour() override { return m_session.Members().OwnColour(); }
    wxEvtHandler* GetEventTarget() override { return this; }
    // The application object, where the resource and tool-mode broadcasts
    // are queued.
    wxEvtHandler& GetBroadcastSource() override;
    // The keyboard's Shift key and the system bell.
    bool IsShiftDown() const override;
    void Bell() override;
    // The resource store's bytes of a map image.
    bool HasResource(const TTID& resourceId) override;
    bool GetResource(const TTID& resourceId, std::string& bytes, wxBitmapType& type) override;
    // "loading.png" of the image archive; null when it did not load.
    const wxImage* GetLoadingImage() override;
    // The personal options of the settings and the game-scope hit-point
    // modes of the data dictionary.
    DurodIveDisplayOptions GetDisplayOptions() override;
    // The note text popup (DlgTextEntry with a resize border only), modal.
    bool EnterNoteText(const wxPoint& screenPoint, const wxFont& font, wxString& text,
                       wxSize& clientSize) override;
    // The condition's icon of the conditions catalogue at that size, as a
    // bitmap kept per size; null for an unknown condition.
    const wxBitmap* GetConditionIcon(const TTID& conditionId, int width, int height) override;
    // The token image cache's picture at heading 0 to 7 (255, no facing, is
    // the unturned picture), as a bitmap kept per orientation and size.
    const wxBitmap* GetTokenImage(const TTID& resourceId, uint8_t heading, const wxSize& size,
                                  wxPoint& offset) override;
    // The asset the marker tool places (set by the token browser).
    TTID GetCurrentAssetId() override { return m_currentAssetId; }
    // The hovered object that the durodive windows set and draw.
    void SetHover(const TTID& objectId, const wxColour& colour) override
    {
        m_hoverObjectId = objectId;
        m_hoverColour = colour;
    }
    TTID GetHoverId() const override { return m_hoverObjectId; }
    // The current token: set by an Alt+click on a token and by the combat's
    // turns.
    void SetCurrentTokenId(const TTID& tokenId) override { m_combat.SetCurrentToken(tokenId); }
    TTID GetCurrentTokenId() const override { return m_combat.CurrentToken(); }
    wxColour GetHoverColour() const override { return m_hoverColour; }
    // The colour of the member's players-panel entry.
    bool GetMemberColour(const TTID& playerId, wxColour& colour) override;
    void SetCurrentAssetId(const TTID& assetId) { m_currentAssetId = assetId; }
    // The asset catalogue in id order.
    int GetAssetCount() override { return int(m_assetStore.GetCount()); }
    TTID GetAssetId(int index) override;
    bool HasAsset(const TTID& assetId) override;
    bool GetAssetAttribute(const TTID& assetId, const wxString& key, wxString& value) override;
    // Shares the resource of an asset (no refresh).
    void UploadResource(const TTID& resourceId) override;
    // The resource transfer's record: its block count and the blocks the
    // service holds; false without a record or for an empty file.
    bool GetUploadProgress(const TTID& resourceId, int& blocks, int& onServer) override;
    // The resource transfer's record of that resource, or null.
    const FileShareItem* GetShareRecord(const TTID& resourceId) override
    {
        return m_transfer.GetRecord(resourceId);
    }

    // Durodive list and pages (AppFrameDurodIves.cpp): the game session's
    // durodive and handout lists (DurodIveLists) decide, and ask the
    // frame's windows through DurodIvePages. Item events of the durodive
    // list go there, then are passed on.
    void OnListDurodIveUpdate(NetListEvent& event);
    // DurodIveLists::Open: a new page for the row (a handout page with
    // handout). True.
    bool OpenDurodIve(const TTID& id, const NetMsg& row, bool handout);
    // Selects the durodive's shown page, or opens one from its list row
    // (nothing without a row); then UpdateEditMenu.
    void DisplayDurodIve(const TTID& id) override;
    // hidden: the shown page leaves the notebook but stays open, with its
    // entry. Otherwise the page (shown or hidden) and the entry go. The
    // record stays.
    void RemoveDurodIve(const TTID& id, bool hidden);
    // Unloads the durodive that the current page shows: asks, saves a copy
    // into the campaign folder when asked (named by the durodive and the
    // time; a copy that fails stops the unload), and sends the
    // delete request (DurodIveLists::Unload).
    void DoUnloadDurodIve(const TTID& id);
    // Sends the add request of a catalogued durodive asset (queued), with
    // its map image's description when the image is catalogued; false
    // without the asset or without a game.
    bool Send_DurodIveAdd(const TTID& assetId);
    // The same with the referee's prepared fog mask (the campaign's Share).
    bool ShareCampaignDurodIve(const TTID& assetId, const std::vector<uint8_t>* mask) override;
    // Catalogues the durodive file (its image and durodive assets), shares
    // its map image and sends its add request; false, with a status line,
    // when the file holds no durodive.
    bool AddDurodIveFile(const wxString& path);
    // The add reply: on success the durodive's object list is started on
    // the server; a failure shows in the status bar.
    void OnNetDurodIveAdd(NetServerSenderEvent& event);
    // The shown page whose object id is id, or null (hidden pages do not
    // count); its notebook index, or -1.
    AppPanel* IsPageOpen(const TTID& id) const;
    int GetPageIndex(const TTID& id) const;
    // The open page (shown or hidden) of a durodive or handout, or null.
    AppPanelDurodIve* FindDurodIvePage(const TTID& id) const;
    // The chat recipient chosen on any page, told to every open page.
    void SelectPlayer(const TTID& playerId) override;
    // Commands 6874 to 6974 and 6975 to 7075: the entry's durodive or
    // handout.
    void OnMenuDurodIve(wxCommandEvent& event);
    void OnMenuHandout(wxCommandEvent& event);

    // Handout list and pages (AppFrameDurodIves.cpp). Item events of the
    // handout list go to DurodIveLists, then are passed on.
    void OnListHandoutUpdate(NetListEvent& event);
    // Selects the handout's shown page or opens one from its list row.
    void DisplayHandout(const TTID& id);

    // The game's endpoints of the durodive and handout lists and pages, none
    // owned; each null without a game. Set when a game starts: the senders
    // become the session's queues, the replicas and the connection its
    // lists'.
    struct DurodIveLinks
    {
        NetSenderEvt* add = nullptr;            // ".SERVICE.DURODIVE.ADD"
        NetSenderEvt* remove = nullptr;         // ".SERVICE.DURODIVE.DELETE"
        NetSenderEvt* startDynamic = nullptr;   // ".SERVICE.NETLIST.START_DYNAMIC"
        NetSenderEvt* listDelete = nullptr;     // ".SERVICE.NETLIST.DELETE"
        NetList* durodives = nullptr;           // replica of ".LIST.DURODIVES"
        NetList* handouts = nullptr;            // replica of ".LIST.HANDOUTS"
        cms::Connection* connection = nullptr;  // for the pages' object lists
    };
    void SetDurodIveLinks(const DurodIveLinks& links);

  private:
    // The game's links and the two lists' item events (game start), and
    // their end (leaving).
    void StartDurodIveLists();
    void StopDurodIveLists();
    // Every durodive and handout page goes (leaving the game).
    void CloseDurodIvePages();
    // The open page of the id goes, shown or hidden.
    void DestroyOpenPage(const TTID& id);
    // The menu of a page's entries.
    wxMenu* PageEntries(PageMenu menu) const;

    // The windows of the durodive and handout lists (DurodIvePages), in
    // AppFrameDurodIves.cpp: the notebook's pages by id, the two menus'
    // entries, the status line, and the unload's question and copy.
    bool IsPageShown(const TTID& id) const override { return IsPageOpen(id) != nullptr; }
    void SelectPage(const TTID& id) override;
    void OpenPage(const DurodIveParameters& parameters, cms::Connection* objects) override;
    void RetitlePage(const TTID& id, const wxString& label) override;
    void ApplyPageMask(const TTID& id, const std::vector<uint8_t>& mask) override;
    void HidePage(const TTID& id) override;
    bool ClosePage(const TTID& id) override;
    void AddPageEntry(PageMenu menu, int menuId, const wxString& label) override;
    void RetitlePageEntry(PageMenu menu, int menuId, const wxString& label) override;
    void DropPageEntry(PageMenu menu, int menuId) override;
    void ShowPageStatus(const wxString& text) override { SetStatusText(text, 0); }
    std::optional<ShownDurodIve> CurrentDurodIvePage() const override;
    std::optional<UnloadChoice> AskUnload(const TTID& id) override;
    bool SaveUnloadCopy(DurodIveParameters& parameters) override;

    // The open pages by durodive or handout id; a page the notebook
    // destroys drops out by itself.
    std::map<TTID, wxWeakRef<AppPanel>> m_openPages;

  private:
    struct PictureBitmap
    {
        wxBitmap bitmap;
        wxPoint offset;
    };
    TTID m_currentAssetId;
    TTID m_hoverObjectId;
    wxColour m_hoverColour = *wxWHITE;
    PerIdCache<PictureBitmap> m_tokenBitmaps{8 * TokenImageCache::kMaxSizesPerPicture};
    PerIdCache<wxBitmap> m_conditionBitmaps{16};

    // What the durodive pages' token popup asks of the frame
    // (AppFrameDurodIvePage.cpp).
  public:
    // A PNG picture of the image archive.
    wxImage GetArchiveImage(const wxString& name) override;
    // The ruleset's condition menu; null before a ruleset is loaded.
    wxMenu* GetConditionMenu() override { return m_menuConditions.get(); }
    // Toggles the condition of that menu id on the hovered token: a removal
    // (".SERVICE.CONDITION.DELETE") when a page's token has it, else an add;
    // nothing without a hovered object, for an unknown id, or when the own
    // player may not control the object (an object no page shows: only the
    // referee's change is sent).
    void DoMenuChooseCondition(int menuId) override;

    // The notebook's pages and the floating panes made on demand
    // (AppFramePanels.cpp), and the token browser's tree that the new-asset
    // handler fills (AppFrameTokenBrowser.cpp).
  public:
    // Selects the first notebook page of that kind; false when there is none.
    bool SelectAppPanel(int32_t kind);
    // The map layout pane follows the durodive: captioned "Layout", or the
    // label of the durodive's shown page, and shown when hidden (not
    // focused); the panel points at the durodive.
    void ShowDungeonLayout(const TTID& durodiveId) override;
    // When the map layout pane has its window: captioned "Layout Not
    // Available" and the panel points at the empty id.
    void ClearDungeonLayout();
    // The notebook's current page changed (nothing while the frame closes):
    // for a durodive page of the referee the map layout pane follows its
    // durodive, any other page clears it; then UpdateEditMenu. Passed on.
    void OnNotebookPageChanged(wxAuiNotebookEvent& event);
    // A page's close button: the notebook's own close is vetoed. A durodive
    // page is hidden with its entry kept (RemoveDurodIve); the campaign page
    // writes its pending changes and is destroyed, as is a character sheet
    // or a handout page (its "&Handouts" entry opens a new one); any other
    // page (the log) leaves the notebook and is hidden.
    void OnNotebookPageClose(wxAuiNotebookEvent& event);
    void OnNotebookPageClosed(wxAuiNotebookEvent& event);
    // Refills a recipient choice (the chat panel's or a durodive page's):
    // "Everyone" (TTID_EVERYONE), then each active member of the players
    // panel that is not an NPC, by character name, in the panel's order. The
    // item of the frame's chat recipient is selected and the entry's hint
    // becomes "(to <its text>)"; without such an item there is no selection
    // and the hint stays.
    void LoadChatRecipients(wxChoice& choice, wxTextCtrl& entry) override;
    // The frame's title: "<game label> (<own player name>)".
    void UpdateTitle();

    // The campaign page (AppFrameCampaign.cpp). "Manage Campaign" (6012)
    // selects it, or makes it and loads the game's campaign file;
    // DisplayCampaignPanel does the same and is true. "Create Table Top
    // from &File" (6001) and "Import Handout" (6007) show it first and
    // import a picture as a durodive or a handout.
    void OnMenuManageCampaign(wxCommandEvent& event);
    void OnMenuCreateDurodIveFromFile(wxCommandEvent& event);
    void OnMenuImportHandout(wxCommandEvent& event);
    bool DisplayCampaignPanel();
    // The campaign page, or null.
    AppPanelCampaign* GetCampaignPanel();
    // The campaign page written and destroyed (the frame goes).
    void CloseCampaignPanel();
    // The durodive import's dialog: measures a picture into a record.
    // Without one the durodive import is not offered.
    void SetDurodIveMeasure(
        std::function<bool(wxWindow*, const wxString&, DurodIveParameters&)> measure);
    bool HasDurodIveMeasure() const { return bool(m_durodiveMeasure); }
    // The game start reads one item element of the campaign file (in any
    // folder): a durodive's or handout's record is loaded into the frame's
    // list (NPCs need nothing).
    void ProcessCampaignItem(const wxXmlNode& element);
    // Loads the records of every item of the campaign file.
    void LoadCampaignRecords(const wxString& campaignFile);
    // Writes the values of the character file into the data dictionary
    // under the character's id (format 1, XML, only). Its "#" arrays are
    // deleted first; done runs once the service answered those deletes and
    // the values are sent (at once without arrays). False, with nothing
    // sent, when the file cannot be read or names another character.
    bool TransferCharacterToServer(const wxString& file, const TTID& characterId, int format,
                                   std::function<void()> done) override;

    // CampaignHost.
    wxString GetCampaignGameLabel() const override { return GetGameLabel(); }
    wxString GetCampaignFolder() const override;
    DurodIveParameters* KeepDurodIveParameters(const TTID& durodiveId,
                                               const DurodIveParameters& record) override;
    // The campaign's offline durodives take no part in the game's combat.
    DurodIveHost GetCampaignDurodIveRoles() override { return Roles(nullptr); }
    wxEvtHandler* GetCampaignEventTarget() override { return this; }
    void ShowCampaignStatus(const wxString& text) override { SetStatusText(text, 0); }
    void CatalogueDurodIve(const DurodIveFile& record) override;
    CampaignPresence GetPresence(CampaignList list, const TTID& id) override;
    bool SendCampaignRequest(CampaignQueue queue, const NetMsg& message) override;
    void RenameGame(const wxString& label) override;
    // "Add Pet" (6666) and "Add Spell Effect" (6667): the floating pane of
    // that category ("Pets", "Spell Effects"), made on first use (480 by
    // 320) and else focused and re-captioned; then refreshed.
    void OnMenuAddPetOrEffect(wxCommandEvent& event);
    // The entry's description in the pane "game_spell" (480 by 320), made on
    // first use and else focused; captioned with the entry's "name"
    // ("Spell"). The page layout is that of the entry's ruleset list.
    // Its links go to OpenRuleSetLink, its images load from the rules folder.
    void DisplaySpell(const std::vector<RuleSetPageItem>& page, const RuleSetEntry& entry) override;

  private:
    void BindPanels();
    // The floating pane of that name made on demand (see FloatingPane in
    // AppFramePanels.cpp): its window focused and re-captioned when it has
    // one, else the panel that make returns added as a new pane. The pane's
    // window.
    wxWindow* ShowFloatingPane(const wxString& name, const wxString& caption, const wxSize& best,
                               const std::function<wxWindow*()>& make);
    // Files a token into the token browser: a group token (one with
    // "children") and an ungrouped token under the item of its "category"
    // ("Unknown"), a grouped token under its group's item when both the
    // catalogue and the groups map know the group, else nowhere.
    void FileToken(const AppAssetPtr& token);
    // The category's item under the tree's root, made on first use.
    wxTreeItemId TokenCategoryItem(const wxString& category);

    // Kept for the whole life of the frame, over every game it plays, so
    // that a category or group once filed keeps its item.
    std::map<wxString, wxTreeItemId> m_tokenCategories;
    std::map<TTID, wxTreeItemId> m_tokenGroups;

    // Token drags (AppFrameTokenDrag.cpp): what the panels that start them
    // and the durodive window that takes the drop ask of the frame.
  public:
    // The token image cache's unturned picture.
    wxImage GetDragPicture(const TTID& imageId, const wxSize& size) override;
    AppAssetPtr GetCatalogueAsset(const TTID& assetId) override;
    // The referee and the owner.
    bool CanControl(const TTID& owner) const override { return CanControl(owner, TTID_NONE); }
    // The members list replica's row of the player.
    bool GetMemberTokenRow(const TTID& playerId, MemberTokenRow& row) override;
    // Whether that row names the token as the player's.
    bool IsPlayerToken(const TTID& playerId, const TTID& tokenId) override;
    // On the game's object senders (AppFrameObjects.cpp) and its
    // member-update sender; nothing without them.
    void SendObjectMessage(int operation, const NetMsg& message) override;
    void SendMemberUpdate(const NetMsg& message) override;
    // The token context menu, the control right and the attacks of players,
    // tokens and assets (AppFrameContextMenu.cpp).
  public:
    // Whether player (TTID_NONE: the own player) may control what owner
    // owns: the referee anything, everyone else their own.
    bool CanControl(const TTID& owner, const TTID& player) const;
    // The player whose players-panel entry names the token as theirs (the
    // first in the panel's order); false, with playerId untouched, when none.
    bool GetTokenOwner(const TTID& tokenId, TTID& playerId) override;
    // On the current durodive page (none while the campaign page is in
    // front): the hovered object and the current token, each null when not
    // there; either may be omitted. True.
    bool GetTurnObjects(ttObject** hovered, ttObject** turn);
    // The "#attack_item" elements of a player or token, in index order.
    std::vector<ttAttackListItem> GetAttackList(const TTID& id) override;
    // The attacks an asset's attributes describe (see ::AttacksFromAsset).
    static std::vector<ttAttackListItem> AttacksFromAsset(const AppAsset& asset);
    // The attacks of the current token: its owner's when a member names it as
    // their token, else its own; without any, those of its parent asset and
    // of that asset's "parent_id".
    std::vector<ttAttackListItem> TurnTokenAttacks(const ObjectToken& turn);
    // Empties the attack menu map, then, with a current token and the clicked
    // token on the current page, fills it and returns the menu: the generic
    // attack (6668) and the current token's attacks (6669 on). Null without a
    // current token or without the clicked one.
    std::unique_ptr<wxMenu> BuildAttackMenu(const TTID& clickedTokenId);
    // OnDurodIveContextMenu (bound with the game's handlers above): a right
    // press on a token, BuildAttackMenu popped up where the window was
    // clicked.
    // 6668 to 6768: the chosen entry's attack as the own player's
    // (QueueAttackAction).
    void OnMenuPlayerContext(wxCommandEvent& event);
    // The attack of the last menu built, by command id.
    const std::map<int, ttAttackListItem>& CurrentAttackMenuMap() const
    {
        return m_currentAttackMenuMap;
    }

  private:
    std::map<int, ttAttackListItem> m_currentAttackMenuMap;
    // The token sheet dialog's side of the game (AppFrameTokenSheet.cpp):
    // see TokenSheetHost. Attacks are kept under the "#attack_item" element
    // that holds their id; condition requests go only for an object on an
    // open page that the own player may control.
  public:
    const ObjectToken* FindSheetToken(const TTID& tokenId) override;
    void AddAttack(const TTID& owner, const ttAttackListItem& attack) override;
    void ReplaceAttack(const TTID& owner, const ttAttackListItem& attack) override;
    void RemoveAttack(const TTID& owner, const ttAttackListItem& attack) override;
    // Attacks are edited in the attack details dialog.
    bool EditAttack(wxWindow* parent, ttAttackListItem& attack) override;
    std::vector<const ConditionIcon*> GetConditionCatalogue() override;
    void SendCondition(const NetMsg& message, bool add) override;
    void ClearConditions(const NetMsg& message) override;
    wxImage GetTokenPicture(const TTID& resourceId, const wxSize& size) override;
    wxImage GetLoadingPicture() override;

  private:
    // The number of owner's "#attack_item" element that holds the attack of
    // that id; none without one.
    std::optional<int32_t> AttackElement(const TTID& owner, const TTID& attackId);
    // Whether the message's OBJECT_ID is on an open page and the own player
    // may control it.
    bool MayChangeConditions(const NetMsg& message);
};
