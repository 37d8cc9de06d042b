// What the lobby dialog's tests give it: a host with its own connection to
// the lobby tests' broker, settings files in a folder of the test's own and
// version 1.2.0.0; and a recorder of the requests that reach one queue, which
// answers them as it is told. GUI thread, except where noted.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/icon.h>
#include <wx/versioninfo.h>

#include "DurodIve/app/AppConfig.h"
#include "DurodIve/lobby/LobbyHost.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/tests/support/NetTestSupport.h"

class NetListEventDelayedSend;

namespace cms {
class Connection;
}  // namespace cms

// The broker of the lobby's tests (the lobby's queues have no prefix, so
// nothing else may serve them while a test runs); empty when there is none.
std::string LobbyTestBrokerUrl();

class LobbyTestHost : public LobbyHost
{
  public:
    // Connects to the lobby tests' broker; the settings live in a fresh
    // folder below the test's scratch folder.
    LobbyTestHost();
    ~LobbyTestHost() override;

    NetServer& GetLobbyServer() override { return m_server; }
    cms::Connection* GetLobbyConnection() const override { return m_connection.get(); }
    void ShutDownLobbyConnection() override;
    AppConfig& GetConfig() override { return *m_config; }
    const wxIcon& GetIcon() override { return m_icon; }
    const wxVersionInfo& GetProgramVersion() const override { return m_version; }
    PlayerIdentity GetPlayer() const override { return player; }
    void SetPlayer(const PlayerIdentity& p) override { player = p; }
    NetSenderEvt* GetMemberActivateSender() override { return memberActivate; }
    wxEvtHandler* GetGameSelectionTarget() override { return &selections; }
    // chosenIcon when it is set; false when it is empty.
    bool ChooseRulesetIcon(wxWindow*, TTID& chosen) override
    {
        chosen = chosenIcon;
        return !chosenIcon.IsEmpty();
    }
    // tokenImage for every id (none at first).
    wxBitmap GetTokenImage(const TTID& imageId, const wxSize& size) override { return tokenImage; }

    // The settings again, as a later start of the program reads them.
    std::unique_ptr<AppConfig> ReopenConfig() const;
    // Reads the settings file anew (before a dialog is made).
    void ReloadConfig() { m_config = ReopenConfig(); }
    // A new lobby connection once a dialog has shut the last one down, as a
    // new start of the program has.
    void Reconnect();
    const wxString& GetSettingsFile() const { return m_settingsFile; }
    // A connection of its own to the same broker as the service account, for
    // the test's services.
    cms::Connection& GetServiceConnection() { return *m_serviceConnection; }
    NetServer& GetServiceServer() { return m_serviceServer; }

    PlayerIdentity player;
    NetSenderEvt* memberActivate = nullptr;  // owned by the lobby server
    int shutdowns = 0;
    wxBitmap tokenImage;
    TTID chosenIcon;  // what the icon chooser returns (none at first)
    // Where the join page publishes the selected game.
    wxEvtHandler selections;

  private:
    void OnDelayedSend(NetListEventDelayedSend& event);

    wxString m_dir;
    wxString m_settingsFile;
    std::unique_ptr<AppConfig> m_config;
    wxIcon m_icon;
    wxVersionInfo m_version;
    std::unique_ptr<cms::Connection> m_serviceConnection;
    NetServer m_serviceServer;
    std::unique_ptr<cms::Connection> m_connection;
    NetServer m_server;
};

// Records the requests of one queue; answers each with the code, reason and
// body set (0: success; no body at first), or not at all when silent.
class QueueRecorder
{
  public:
    // silent: answers nothing until told to.
    QueueRecorder(NetServer& server, const std::string& queue, bool silent = false);
    ~QueueRecorder();

    // Thread-safe.
    void Answer(int code, const std::string& reason, const NetMsg* body = nullptr);
    void Silence();
    size_t Count() const;
    std::vector<NetMsg> Requests() const;

  private:
    void OnRequest(TestService& service, const NetMsg& request);

    mutable std::mutex m_lock;
    std::vector<NetMsg> m_requests;
    bool m_silent = false;
    int m_code = 0;
    std::string m_reason;
    std::unique_ptr<NetMsg> m_body;
    std::unique_ptr<TestService> m_service;
};

// The names of the message's fields in order, each with its type code, as
// "NAME:0x81".
std::vector<std::string> FieldsOf(const NetMsg& message);
// A string field's text, or "<none>".
std::string StringOf(const NetMsg& message, const char* name);
