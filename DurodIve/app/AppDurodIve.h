// AppDurodIve: the one application object. Its start-up settles the command
// line, the environment and the working directories, installs the file logger
// and the log level, registers the private fonts, shows the splash image and
// creates the main frame; then it connects to the lobby broker, checks the
// version, offers and installs an update or opens the lobby, and at the end
// shuts the lobby side down. Every other part reaches the settings, the main
// frame and the lobby's endpoints through it (wxGetApp); the lobby dialog sees
// it as its LobbyHost. It manages the game's endpoints itself (its NetServer
// base) and is the lobby connection's exception listener. GUI thread, except
// onException.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <cms/Connection.h>
#include <cms/Listeners.h>
#include <wx/app.h>
#include <wx/icon.h>
#include <wx/versioninfo.h>
#include <wx/weakref.h>

#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppMainWindow.h"
#include "DurodIve/app/AppStartup.h"
#include "DurodIve/app/AppUpdater.h"
#include "DurodIve/lobby/LobbyHost.h"
#include "DurodIve/session/GameNetwork.h"
#include "DurodIve/session/GameNetworkLink.h"
#include "TtGameLib/NetServer.h"

class AppFrame;
class NetListEventDelayedSend;
class NetListEventReceive;
class NetListenerEvt;
class NetSender;
class NetSenderEvt;
class NetServerListenerEvent;
class NetServerSenderEvent;
class ttLogger;
class wxSplashScreen;

namespace cms {
class CMSException;
}  // namespace cms

// An accepted update offer: the offered release and the details of the
// version reply ("DESCRIPTION", "DESTINATION_DIR"; empty when absent).
class TriggerUpdateEvent : public wxCommandEvent
{
  public:
    TriggerUpdateEvent(int major, int minor, int revision, const wxString& description,
                       const wxString& destinationDir);
    ~TriggerUpdateEvent() override;
    wxEvent* Clone() const override { return new TriggerUpdateEvent(*this); }

    int GetMajor() const { return m_major; }
    int GetMinor() const { return m_minor; }
    int GetRevision() const { return m_revision; }
    const wxString& GetDescription() const { return m_description; }
    const wxString& GetDestinationDir() const { return m_destinationDir; }

  private:
    int m_major;
    int m_minor;
    int m_revision;
    wxString m_description;
    wxString m_destinationDir;
};

// Start-up stages the application object queues to itself (id 0).
wxDECLARE_EVENT(EVT_APP_POST_CREATE, wxCommandEvent);
wxDECLARE_EVENT(EVT_APP_SHOW_LOBBY, wxCommandEvent);
wxDECLARE_EVENT(EVT_APP_TRIGGER_UPDATE, TriggerUpdateEvent);

class AppDurodIve : public wxApp,
                    public cms::ExceptionListener,
                    public NetServer,
                    public LobbyHost,
                    public GameNetworkLink
{
  public:
    // Sets up the transfer library's process-wide state (released last, by
    // the destructor), gives the toolkit the application name and creates
    // the settings object (its per-user and machine-wide files at their
    // default places, the image archive "tavrinel.zip" of the working
    // directory).
    AppDurodIve();
    // Deletes the settings object first.
    ~AppDurodIve() override;

    // Parses the command line (false, before any window, on a bad option or a
    // "log" value outside 1 to 9), creates the missing log, local asset and
    // campaign directories (mode 0700), installs the file logger and the log
    // level, registers the fonts, shows the splash unless "no-splash", creates
    // the hidden main frame and queues EVT_APP_POST_CREATE.
    bool OnInit() override;
    // Deletes the lobby's endpoints, stops, closes and deletes the lobby
    // connection, removes the log targets, then the toolkit's own exit
    // processing.
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    // Runs once the event loop has started: logs the versions, connects to the
    // lobby broker and sends the version request (7000 ms). Without a
    // connection: "Cannot Connect!" and the program ends.
    void OnPostCreate(wxCommandEvent& event);
    // The version reply (or its time-out or failure): offers a newer release,
    // else queues EVT_APP_SHOW_LOBBY.
    void OnNetFetchVersionInfo(NetServerSenderEvent& event);
    // Runs the updater; the program ends once the update script has started,
    // else the lobby opens.
    void OnTriggerUpdate(TriggerUpdateEvent& event);
    // The modal lobby dialog; closed without a game, the program ends.
    void OnShowLobby(wxCommandEvent& event);
    // A send queued for the GUI thread by any sender.
    void OnNetDelayedSend(NetListEventDelayedSend& event);
    // Broker-client thread: logs the exception.
    void onException(const cms::CMSException& ex) override;

    // Last resort for an exception that escaped an event handler: it is
    // logged as an error and the event loop goes on (true).
    bool OnExceptionInMainLoop() override;
    // An exception that escaped outside the event loop: logged as an error.
    void OnUnhandledException() override;
    // The program's assertion handler (installed by main): a failed check is
    // logged as an error with its place, never shown in a modal dialog, so
    // that bad bytes from a peer cannot stop the program.
    static void LogAssertFailure(const wxString& file, int line, const wxString& func,
                                 const wxString& cond, const wxString& msg);

    // Downloads the release's package, checks its signature, writes and starts
    // the update script. True once the script runs (the program is to end);
    // false after a failure that the user has been shown. The product name is
    // not used.
    bool InstallUpdate(const wxString& product, int major, int minor, int build);
    // Downloads the package with a progress dialog into the user directory,
    // refusing one larger than the "update-max-size" setting; on success
    // fileName is the package's name (not its path) and package what its
    // signature must cover. The dialog is kept alive while the transfer
    // waits; a transfer that stalls ends in a failure box.
    bool DownloadInstallerUpdate(int major, int minor, int build, wxString& fileName,
                                 UpdatePackageDigest& package);
    // When the updater's transfers give up; the defaults of
    // UpdateTransferLimits until set.
    const UpdateTransferLimits& GetUpdateTransferLimits() const { return m_updateLimits; }
    void SetUpdateTransferLimits(const UpdateTransferLimits& limits) { m_updateLimits = limits; }

    // The lobby's endpoints and connection (null before the post-create step
    // connected, and once the lobby dialog or OnExit shut it down).
    NetServer& GetLobbyServer() override { return m_lobbyServer; }
    cms::Connection* GetLobbyConnection() const override { return m_lobbyConnection.get(); }
    void ShutDownLobbyConnection() override { ShutDownLobby(); }

    AppConfig& GetConfig() override { return *m_config; }
    // The main frame's logged-on player; while there is no main frame, one
    // of the application's own.
    PlayerIdentity GetPlayer() const override;
    void SetPlayer(const PlayerIdentity& player) override;
    // The game's member-activation sender (GetGameSender).
    NetSenderEvt* GetMemberActivateSender() override;
    // The main frame; null before it exists.
    wxEvtHandler* GetGameSelectionTarget() override;
    // The chooser over the main frame's asset catalogue; false without a
    // main frame.
    bool ChooseRulesetIcon(wxWindow* parent, TTID& chosen) override;
    // The unturned token picture of the image at size from the main frame's
    // token image cache (the placeholder while the resource is not held);
    // the null bitmap without a main frame.
    wxBitmap GetTokenImage(const TTID& imageId, const wxSize& size) override;
    // The main frame, seen as what the application needs of it; null before
    // OnInit made it and after it was destroyed.
    AppMainWindow* GetMainFrame() const { return m_mainFrame; }
    void SetMainFrame(AppMainWindow* frame) { m_mainFrame = frame; }
    // The file logger; null when the log setting removed it.
    ttLogger* GetFileLogger() const { return m_logger; }
    wxSplashScreen* GetSplash() const { return m_splash.get(); }
    // Closes the splash screen when one is shown.
    void CloseSplash();

    // The application icon (32 by 32). REQUIRES: the GUI is initialised.
    const wxIcon& GetIcon() override;
    const wxVersionInfo& GetProgramVersion() const override { return m_version; }
    // The lobby broker's address (narrow text).
    const std::string& GetLobbyAddress() const { return m_lobbyAddress; }
    int GetLogSetting() const { return m_logSetting; }
    const wxString& GetTuneFile() const { return m_tuneFile; }
    void SetTuneFile(const wxString& file) { m_tuneFile = file; }

    // An image of the archive (see ttZipResource::GetImage).
    wxImage LoadArchiveImage(const wxString& name, wxBitmapType type);

    // What start-up reads besides the command line, from this process.
    StartupInputs GatherStartupInputs() const;

    // The game network. The main frame's methods that endpoints' traffic
    // reaches (null: nobody handles it).
    using FrameReplyHandler = void (AppFrame::*)(NetServerSenderEvent&);
    using FrameMessageHandler = void (AppFrame::*)(NetServerListenerEvent&);

    // Opens the game connection for the main frame's game id (the connection
    // string as the lobby handed it over) and creates every game endpoint and
    // the six list receivers, which are started in their order; a list that
    // cannot be started is logged as an error. False, with no connection and
    // no endpoint left, when the broker refused the connection (logged with
    // the reason, which reason gets when given) or the game id names no
    // destination. REQUIRES: no game network is open.
    bool StartGameNetwork(const std::string& connection, std::string* reason = nullptr);
    // SetSessionToken, then StartGameNetwork.
    bool OpenGameNetwork(const std::string& connection, const std::string& sessionToken,
                         std::string& reason) override;
    // Stops and deletes the six list receivers (senders, listeners and the
    // connection stay); always true, also when there are none.
    bool StopGameNetwork() override;
    // Deletes every game endpoint, then removes the exception listener from
    // the game connection, stops, closes and deletes it; nothing without one.
    void CloseGameNetwork() override;
    // A request sender of the game manager whose events reach handler on the
    // main frame (when given, on a queue, and while the frame exists).
    NetSenderEvt* CreateSender(const std::string& name, FrameReplyHandler handler, bool topic);
    // A listener of the game manager whose messages reach handler on the main
    // frame (when given, while the frame exists); it listens at once.
    NetListenerEvt* CreateListener(const std::string& name, FrameMessageHandler handler,
                                   bool topic);

    // The game connection; null while no game network is open.
    cms::Connection* GetGameConnection() const override { return m_gameConnection.get(); }
    bool IsGameNetworkOpen() const override { return m_gameConnection != nullptr; }
    // The request sender of an endpoint; null for a plain sender or a
    // listener, and while no game network is open.
    NetSenderEvt* GetGameSender(GameEndpoint endpoint) const override;
    // The plain sender of an endpoint ("LOBBY.SERVICE.GAME.UPDATE",
    // "LOBBY.SERVICE.PLAYER.LOGOFF"); null otherwise.
    NetSender* GetGamePlainSender(GameEndpoint endpoint) const override;
    // The broadcast listener of an endpoint; null otherwise.
    NetListenerEvt* GetGameListener(GameEndpoint endpoint) const;
    // A list receiver; null while the lists are not running.
    NetListEventReceive* GetGameList(GameList list) const override;

  private:
    void CreateDirectories();
    // The main frame as the frame it is; null without one.
    AppFrame* GetGameFrame() const;
    std::unique_ptr<NetListEventReceive>& GameListSlot(GameList list);
    void ForgetGameEndpoints();
    // The events of the game's senders and listeners, handed to the main
    // frame's handler of the endpoint while both exist.
    void OnGameSenderEvent(NetServerSenderEvent& event);
    void OnGameListenerEvent(NetServerListenerEvent& event);
    // The broker part of the post-create step; false when the program ends.
    bool ConnectToLobby();
    void EndWithoutLobby();
    void ShutDownLobby();
    // The program's arguments without its name, for a restart.
    std::vector<std::string> ProgramArguments() const;
    void InstallLogger();
    void RegisterFonts();
    void ShowSplash();

    // The transfer library's process-wide state, for the whole life of the
    // application object: set up before anything else, released last.
    UpdateTransferLibrary m_transferLibrary;
    UpdateTransferLimits m_updateLimits;
    wxVersionInfo m_version;
    std::string m_lobbyAddress;
    // Declared before the lobby's endpoint manager, so that its endpoints go
    // before the connection they live on.
    std::unique_ptr<cms::Connection> m_lobbyConnection;
    NetServer m_lobbyServer;
    NetSenderEvt* m_versionSender = nullptr;  // owned by m_lobbyServer
    bool m_versionChecked = false;            // the version reply has been handled
    int m_logSetting = 0;
    wxIcon m_icon;
    AppMainWindow* m_mainFrame = nullptr;
    PlayerIdentity m_playerWithoutFrame;
    wxWeakRef<wxSplashScreen> m_splash;
    wxString m_appName;
    std::unique_ptr<AppConfig> m_config;
    wxString m_tuneFile;
    ttLogger* m_logger = nullptr;  // owned by the toolkit's log while active
    StartupInputs m_startupInputs;
    StartupSettings m_startup;

    // The game connection; its endpoints (the NetServer base) are deleted
    // before it closes.
    std::unique_ptr<cms::Connection> m_gameConnection;
    // The game endpoints by GameEndpoint, owned by the NetServer base.
    std::array<NetSenderEvt*, GAME_ENDPOINT_COUNT> m_gameSenders{};
    std::array<NetSender*, GAME_ENDPOINT_COUNT> m_gamePlainSenders{};
    std::array<NetListenerEvt*, GAME_ENDPOINT_COUNT> m_gameListeners{};
    std::map<int, FrameReplyHandler> m_gameReplyHandlers;      // by sender id
    std::map<int, FrameMessageHandler> m_gameMessageHandlers;  // by listener id
    // The six list receivers, owned here (not by the endpoint manager).
    std::unique_ptr<NetListEventReceive> nlResources;
    std::unique_ptr<NetListEventReceive> nlDurodIves;
    std::unique_ptr<NetListEventReceive> nlMembers;
    std::unique_ptr<NetListEventReceive> nlDataDictionary;
    std::unique_ptr<NetListEventReceive> nlChat;
    std::unique_ptr<NetListEventReceive> nlHandouts;
};

wxDECLARE_APP(AppDurodIve);
