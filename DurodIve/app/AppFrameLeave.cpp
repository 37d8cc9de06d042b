// AppFrame: leaving a game. The first close stops the lists and the
// heartbeat, sends the pending data-dictionary batch, marks the player
// inactive, logs off and vetoes the close; 2500 ms later the shutdown
// deletes the game endpoints, closes the game connection and destroys the
// frame. A close that cannot be vetoed runs the shutdown at once.
#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppPanelLog.h"
#include "DurodIve/app/AppVoice.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetTimeouts.h"

namespace {

constexpr int kShutdownDelayMs = 2500;

}  // namespace

void AppFrame::OnClose(wxCloseEvent& event)
{
    m_closing = true;
    if (!m_network.GetGameConnection()) {
        event.Skip();
        return;
    }
    if (m_shutdownTimer)
        return;

    Hide();
    m_listWatchTimer.Stop();
    m_network.StopGameNetwork();
    // The receivers are gone: the replica links with them.
    m_session.SetLists(nullptr, nullptr);
    UnbindGameLists();
    SetVoice(nullptr);
    m_heartBeatTimer.Stop();
    if (m_panelLog)
        m_panelLog->StopLogging();
    CloseDurodIvePages();
    while (m_notebook && m_notebook->GetPageCount() > 0)
        m_notebook->DeletePage(0);

    // The pending sets go out before the player is marked inactive.
    m_dataDictTimer.Stop();
    m_session.DataDict().Flush();

    if (NetSenderEvt* activate = m_network.GetGameSender(GAME_MEMBER_ACTIVATE)) {
        NetMsg message;
        message.addString("PLAYER_ID", GetPlayerId().str());
        message.addBool("ACTIVE", false);
        activate->Send(message, kRequestTimeoutMs);
    }
    if (NetSender* logoff = m_network.GetGamePlainSender(GAME_PLAYER_LOGOFF)) {
        NetMsg message;
        message.addString("PLAYER_ID", GetPlayerId().str());
        message.addString("GAME_ID", GetGameId().str());
        message.addBool("ACTIVE", false);
        logoff->Send(message, kRequestTimeoutMs);
    }

    m_shutdownTimer = std::make_unique<wxTimer>(this, wxID_ANY);
    Bind(wxEVT_TIMER, &AppFrame::OnShutdownTimer, this, m_shutdownTimer->GetId());
    if (event.CanVeto()) {
        m_shutdownTimer->StartOnce(kShutdownDelayMs);
        event.Veto();
    } else {
        // Nothing may outlive the frame: shut down now.
        RunShutdown();
    }
}

void AppFrame::OnShutdownTimer(wxTimerEvent&)
{
    RunShutdown();
}

void AppFrame::RunShutdown()
{
    if (m_shutdownTimer)
        m_shutdownTimer->Stop();
    m_dataDictTimer.Stop();
    SetGameLinks(AppGameLinks());
    m_session.Senders().Clear();
    m_network.CloseGameNetwork();
    m_rules.Reset();
    m_tokenImages.Clear();
    m_tokenBitmaps.Clear();
    m_transfer.Clear();
    m_uploadTimer.Stop();
    m_downloadTimer.Stop();
    m_resourceStore.Clear();
    m_assetStore.Clear();
    Destroy();
}
