// AppDurodIve: the lobby connection, the version check and the update offer,
// the lobby dialog and what it needs of the application, delayed sends,
// broker exceptions and the lobby's shutdown.
#include <exception>
#include <optional>

#include <cms/cms.h>
#include <wx/msgdlg.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppUpdaterOffer.h"
#include "DurodIve/campaign/DlgSelectImage.h"
#include "DurodIve/lobby/DlgLobby.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

wxDEFINE_EVENT(EVT_APP_TRIGGER_UPDATE, TriggerUpdateEvent);

namespace {

const char kVersionQueue[] = "LOBBY.SERVICE.FETCH_VERSION_INFO";
const char kProgramTitle[] = "Tavrinel Virtual Table Top";

}  // namespace

TriggerUpdateEvent::TriggerUpdateEvent(int major, int minor, int revision,
                                       const wxString& description, const wxString& destinationDir)
    : wxCommandEvent(EVT_APP_TRIGGER_UPDATE, 0),
      m_major(major),
      m_minor(minor),
      m_revision(revision),
      m_description(description),
      m_destinationDir(destinationDir)
{
}

TriggerUpdateEvent::~TriggerUpdateEvent() = default;

bool AppDurodIve::ConnectToLobby()
{
    try {
        cms::ConnectionFactory factory(m_lobbyAddress, std::string(), std::string());
        factory.setAlwaysSessionAsync(true);
        factory.setUseAsyncSend(true);
        factory.setDispatchAsync(true);
        m_lobbyConnection = factory.createConnection();
        m_lobbyConnection->setExceptionListener(this);
        m_lobbyConnection->start();
    } catch (const cms::CMSException& ex) {
        CloseSplash();
        TT_LOG(wxLOG_Error, 0xC020C, "Exception %s", ttFromUtf8(ex.getMessage()));
        EndWithoutLobby();
        return false;
    } catch (const std::exception& ex) {
        // Without a connection there is nothing to go on with.
        CloseSplash();
        TT_LOG(wxLOG_Error, 0xC020C, "Exception %s", ttFromUtf8(ex.what()));
        EndWithoutLobby();
        return false;
    } catch (...) {
        CloseSplash();
        wxFAIL_MSG("unknown exception while connecting to the lobby broker");
        EndWithoutLobby();
        return false;
    }
    TT_LOG(wxLOG_Info, 0xFE061015, "ActiveMQ connection made to lobby %s",
           ttFromUtf8(m_lobbyAddress));

    m_lobbyServer.SetConnection(m_lobbyConnection.get());
    try {
        m_versionSender = m_lobbyServer.CreateSenderEvt(this, kVersionQueue, false);
    } catch (const cms::CMSException& ex) {
        CloseSplash();
        TT_LOG(wxLOG_Error, 0xC020C, "Exception %s", ttFromUtf8(ex.getMessage()));
        EndWithoutLobby();
        return false;
    }
    Bind(EVT_NET_SENDER, &AppDurodIve::OnNetFetchVersionInfo, this, m_versionSender->GetId());
    Bind(EVT_NET_DELAYED_SEND, &AppDurodIve::OnNetDelayedSend, this);

    NetMsg request;
    request.addI16("DUMMY", 0);
    m_versionSender->Send(request, kRequestTimeoutMs);
    return true;
}

void AppDurodIve::EndWithoutLobby()
{
    wxMessageBox(
        "Cannot Connect!\r\n\r\nPossibly you are not connected to the Internet, or the servers "
        "are not responding.",
        kProgramTitle, wxOK | wxICON_ERROR);
    ExitMainLoop();
}

void AppDurodIve::OnNetFetchVersionInfo(NetServerSenderEvent& event)
{
    // The first outcome decides; a reply that comes after its time-out has
    // already sent the user to the lobby.
    if (m_versionChecked)
        return;
    m_versionChecked = true;

    if (!event.IsTimedOut() && !event.IsStatus() && event.GetCode() == 0) {
        const std::optional<UpdateOffer> offer =
            event.GetReply() ? ReadVersionReply(*event.GetReply()) : std::nullopt;
        if (!offer) {
            TT_LOG(wxLOG_Info, 0xFE06103B, "Bad or Missing Version Info!");
        } else {
            TT_LOG(wxLOG_Info, 0xFE06103B, "Version Info: <%s> %d.%d.%d", offer->component,
                   offer->major, offer->minor, offer->revision);
            if (IsNewerRelease(*offer, m_version.GetMajor(), m_version.GetMinor(),
                               m_version.GetRevision())) {
                const int answer = wxMessageBox(
                    wxString::Format("There is an update available.\r\n\r\nYou are using version "
                                     "%d.%d.%d, and latest version is %d.%d.%d.\r\n\r\nUPDATE NOW?",
                                     m_version.GetMajor(), m_version.GetMinor(),
                                     m_version.GetRevision(), offer->major, offer->minor,
                                     offer->revision),
                    "UPDATE AVAILABLE!", wxYES_NO | wxCANCEL);
                if (answer == wxYES) {
                    wxQueueEvent(this,
                                 new TriggerUpdateEvent(offer->major, offer->minor, offer->revision,
                                                        offer->description, offer->destinationDir));
                    return;
                }
            }
        }
    }
    wxQueueEvent(this, new wxCommandEvent(EVT_APP_SHOW_LOBBY, 0));
}

void AppDurodIve::OnTriggerUpdate(TriggerUpdateEvent& event)
{
    CloseSplash();
    if (InstallUpdate(m_appName, event.GetMajor(), event.GetMinor(), event.GetRevision()))
        ExitMainLoop();
    else
        wxQueueEvent(this, new wxCommandEvent(EVT_APP_SHOW_LOBBY, 0));
}

void AppDurodIve::OnShowLobby(wxCommandEvent&)
{
    DlgLobby dialog(*this, nullptr, wxID_ANY, wxDefaultPosition, wxSize(800, 600),
                    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    CloseSplash();
    if (dialog.ShowModal() != wxID_OK) {
        ExitMainLoop();
        return;
    }
    // A game was activated: the main frame plays it, with the lobby's
    // session.
    if (m_mainFrame)
        m_mainFrame->ShowMainWindow();
    if (auto* frame = dynamic_cast<AppFrame*>(m_mainFrame)) {
        const GameStartInfo& start = dialog.GetStartInfo();
        frame->StartGame(start.gameId, start.refereeId, start.ruleSystemId, start.label,
                         ttToUtf8(start.brokerConnection), start.inviteCode,
                         m_lobbyServer.GetSessionToken());
    }
}

wxEvtHandler* AppDurodIve::GetGameSelectionTarget()
{
    return dynamic_cast<wxEvtHandler*>(m_mainFrame);
}

PlayerIdentity AppDurodIve::GetPlayer() const
{
    return m_mainFrame ? m_mainFrame->GetPlayerIdentity() : m_playerWithoutFrame;
}

void AppDurodIve::SetPlayer(const PlayerIdentity& player)
{
    if (m_mainFrame)
        m_mainFrame->SetPlayerIdentity(player);
    else
        m_playerWithoutFrame = player;
}

NetSenderEvt* AppDurodIve::GetMemberActivateSender()
{
    return GetGameSender(GAME_MEMBER_ACTIVATE);
}

bool AppDurodIve::ChooseRulesetIcon(wxWindow* parent, TTID& chosen)
{
    auto* frame = dynamic_cast<AppFrame*>(m_mainFrame);
    if (!frame)
        return false;
    DlgSelectImage chooser(parent, "Select Image", frame->GetAssetStore(),
                           [frame](const TTID& id, const wxSize& size) {
                               wxPoint offset;
                               return frame->GetTokenImage(id, 0, size, offset);
                           });
    if (chooser.ShowModal() != wxID_OK || !chooser.GetSelectedAsset())
        return false;
    chosen = chooser.GetSelectedAsset()->id;
    return true;
}

wxBitmap AppDurodIve::GetTokenImage(const TTID& imageId, const wxSize& size)
{
    AppFrame* frame = GetGameFrame();
    if (!frame)
        return wxBitmap();
    wxPoint offset;
    const wxImage picture = frame->GetTokenImage(imageId, 0, size, offset);
    return picture.IsOk() ? wxBitmap(picture) : wxBitmap();
}

void AppDurodIve::OnNetDelayedSend(NetListEventDelayedSend& event)
{
    wxLogGeneric(wxLOG_Trace, "OnNetDelayedSend");
    event.Send();
}

void AppDurodIve::onException(const cms::CMSException& ex)
{
    TT_LOG(wxLOG_Error, 0xC0201, "ActiveMQ Exception: %s", ttFromUtf8(ex.getMessage()));
}

void AppDurodIve::ShutDownLobby()
{
    m_lobbyServer.DeleteAll();
    m_versionSender = nullptr;
    if (!m_lobbyConnection)
        return;
    try {
        m_lobbyConnection->setExceptionListener(nullptr);
        m_lobbyConnection->stop();
        m_lobbyConnection->close();
    } catch (...) {
        // The connection goes all the same.
    }
    m_lobbyConnection.reset();
}
