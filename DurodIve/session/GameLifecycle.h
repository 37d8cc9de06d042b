// GameLifecycle: starting, readying and leaving the game session, as the
// main frame owns it beside the session: the member's presence, the
// heartbeat, the watch of the lists, the start's order and leaving, over the
// session's parts and the game network. The frame owns the toolkit timers and
// binds their ticks to the forwards below. GUI thread.
#pragma once

#include "DurodIve/session/GameHeartbeat.h"
#include "DurodIve/session/GameLeaving.h"
#include "DurodIve/session/GameLinkHookup.h"
#include "DurodIve/session/GameListWatch.h"
#include "DurodIve/session/GamePresence.h"
#include "DurodIve/session/GameStartFlow.h"
#include "DurodIve/session/SessionTimer.h"

class AppConfig;
class GameLeaveView;
class GameNetworkLink;
class GameSession;
class GameStartView;
class wxTimer;

class GameLifecycle
{
  public:
    // The frame's timers behind the parts; not owned; all outlive this.
    struct Timers
    {
        wxTimer& heartbeat;  // repeating
        wxTimer& listWatch;
        wxTimer& shutdown;
        wxTimer& dataDictFlush;  // the data dictionary's flush timer
    };
    // None owned; all outlive this.
    GameLifecycle(GameSession& session, GameNetworkLink& link, AppConfig& config,
                  const Timers& timers, GameStartView& startView, GameLeaveView& leaveView);
    GameLifecycle(const GameLifecycle&) = delete;
    GameLifecycle& operator=(const GameLifecycle&) = delete;

    bool Start(const GameStartRequest& request) { return m_start.Start(request); }
    // The ready event: logs "Ready to go!" and seeds the dice and the ids'
    // first letter.
    void Ready();
    GameHeartbeat& Heartbeat() { return m_heartbeat; }
    GameListWatch& ListWatch() { return m_listWatch; }
    GameLeaving& Leaving() { return m_leaving; }
    const GameLeaving& Leaving() const { return m_leaving; }

  private:
    WxSessionTimer m_heartbeatTimer;
    WxSessionTimer m_listWatchTimer;
    WxSessionTimer m_shutdownTimer;
    WxSessionTimer m_flushTimer;
    SessionLinkHookup m_hookup;
    GamePresence m_presence;
    GameHeartbeat m_heartbeat;
    GameListWatch m_listWatch;
    GameStartFlow m_start;
    GameLeaving m_leaving;
};
