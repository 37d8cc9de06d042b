// GameLeaving: the close of a running game and its shutdown.
#include "DurodIve/session/GameLeaving.h"

#include "DurodIve/session/DataDictionary.h"
#include "DurodIve/session/GameHeartbeat.h"
#include "DurodIve/session/GameLeaveView.h"
#include "DurodIve/session/GameLinkHookup.h"
#include "DurodIve/session/GameListWatch.h"
#include "DurodIve/session/GameNetworkLink.h"
#include "DurodIve/session/GamePresence.h"
#include "DurodIve/session/SessionTimer.h"

GameLeaving::GameLeaving(const Parts& parts, GameLeaveView& view) : m_parts(parts), m_view(view) {}

GameLeaving::CloseOutcome GameLeaving::Close(bool canVeto)
{
    m_closing = true;
    if (!m_parts.link.IsGameNetworkOpen())
        return CloseOutcome::PassOn;
    if (m_state != State::Playing)
        return CloseOutcome::Wait;
    m_state = State::Leaving;

    m_view.HideWindow();
    m_parts.listWatch.Stop();
    m_parts.link.StopGameNetwork();
    // The receivers are gone: the replicas and the handlers with them.
    m_parts.hookup.DropLists();
    m_view.UnbindGameLists();
    m_view.StopVoice();
    m_parts.heartbeat.Stop();
    m_view.StopLogPanel();
    m_view.CloseGamePages();

    // The pending sets go out before the player is marked inactive.
    m_parts.flushTimer.Stop();
    m_parts.dataDict.Flush();
    m_parts.presence.Activate(false);
    m_parts.presence.LogOff();

    if (!canVeto) {
        // Nothing may outlive the window: shut down now.
        Shutdown();
        return CloseOutcome::ShutDown;
    }
    m_parts.shutdownTimer.StartOnce(kShutdownDelayMs);
    return CloseOutcome::Veto;
}

void GameLeaving::Shutdown()
{
    if (m_state == State::ShutDown)
        return;
    m_state = State::ShutDown;
    m_parts.shutdownTimer.Stop();
    m_parts.flushTimer.Stop();
    m_parts.hookup.ClearQueues();
    m_parts.link.CloseGameNetwork();
    m_view.ClearGameStores();
    m_view.DestroyWindow();
}
