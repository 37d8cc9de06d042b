// GameListWatch: the lists not heard from after the start.
#include "DurodIve/session/GameListWatch.h"

#include <wx/log.h>

#include "DurodIve/session/GameIdentity.h"
#include "DurodIve/session/GameNetworkLink.h"
#include "DurodIve/session/GameReadiness.h"
#include "DurodIve/session/SessionTimer.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

// Start arms a one-shot timer; Check, meant for its tick, walks the table of game lists and
// compares the link's replicas with what the readiness object has heard. Leaving calls Stop before
// it stops the game network.
constexpr uint32_t kListWatchErrorCode = 0xFE0C101C;

}  // namespace

GameListWatch::GameListWatch(const GameNetworkLink& link, const GameReadiness& readiness,
                             const GameIdentity& identity, SessionTimer& timer)
    : m_link(link), m_readiness(readiness), m_identity(identity), m_timer(timer)
{
}

void GameListWatch::Start()
{
    m_timer.StartOnce(kDelayMs);
}

void GameListWatch::Stop()
{
    m_timer.Stop();
}

int GameListWatch::Check()
{
    int silent = 0;
    for (const GameListEntry& entry : GameLists()) {
        const NetListEventReceive* list = m_link.GetGameList(entry.list);
        // A list without a replica is not running, so it is not counted as silent; a running one
        // is looked up by its event id.
        if (!list || m_readiness.HasHeard(list->GetEventId()))
            continue;
        // The 30 s is fixed text, so it has to change together with kDelayMs.
        TT_LOG(wxLOG_Error, kListWatchErrorCode, "List %s has not delivered 30 s after the start",
               ttFromUtf8(GameListName(m_identity.game, entry.list)));
        ++silent;
    }
    return silent;
}
