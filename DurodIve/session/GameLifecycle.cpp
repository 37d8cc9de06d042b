// GameLifecycle: the start and leave parts over the running session.
#include "DurodIve/session/GameLifecycle.h"

#include <ctime>

#include <wx/log.h>

#include "DurodIve/session/GameSession.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttRandom.h"

namespace {

constexpr uint32_t kReadyLogCode = 0xFE06101A;

}  // namespace

GameLifecycle::GameLifecycle(GameSession& session, GameNetworkLink& link, AppConfig& config,
                             const Timers& timers, GameStartView& startView,
                             GameLeaveView& leaveView)
    : m_heartbeatTimer(timers.heartbeat),
      m_listWatchTimer(timers.listWatch),
      m_shutdownTimer(timers.shutdown),
      m_flushTimer(timers.dataDictFlush),
      m_hookup(session),
      m_presence(session.Senders(), session.Identity()),
      m_heartbeat(session.Senders(), session.Identity(), m_heartbeatTimer),
      m_listWatch(link, session.Readiness(), session.Identity(), m_listWatchTimer),
      m_start({session.Identity(), link, m_hookup, m_presence, m_heartbeat, m_listWatch}, config,
              startView),
      m_leaving({link, m_hookup, m_presence, m_heartbeat, m_listWatch, session.DataDict(),
                 m_flushTimer, m_shutdownTimer},
                leaveView)
{
}

void GameLifecycle::Ready()
{
    TT_LOG(wxLOG_Info, kReadyLogCode, "Ready to go!");
    // The time alone would give two players who become ready in the same
    // second the same rolls; the device's draw tells them apart.
    ttSrand(uint32_t(std::time(nullptr)) ^ ttDeviceSeed());
}
