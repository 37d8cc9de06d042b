// GameHeartbeat: the player's ping while in the game.
#include "DurodIve/session/GameHeartbeat.h"

#include <wx/log.h>

#include "DurodIve/session/GameIdentity.h"
#include "DurodIve/session/GameSenders.h"
#include "DurodIve/session/SessionTimer.h"
#include "TtGameLib/NetMsg.h"

// Start and Stop drive a borrowed repeating timer, and Beat builds a fresh message from the shared
// identity at the moment it runs, so ids changed between two ticks go out with the next ping.
GameHeartbeat::GameHeartbeat(GameSenders& senders, const GameIdentity& identity,
                             RepeatingSessionTimer& timer)
    : m_senders(senders), m_identity(identity), m_timer(timer)
{
}

void GameHeartbeat::Start()
{
    m_timer.Start(kPeriodMs);
}

void GameHeartbeat::Stop()
{
    m_timer.Stop();
}

void GameHeartbeat::Beat()
{
    wxLogGeneric(wxLOG_Trace, "Sending ping");
    NetMsg message;
    message.addString("PLAYER_ID", m_identity.player.str());
    message.addString("GAME_ID", m_identity.game.str());
    // The result is ignored: a ping that finds no queue is lost, and the timer keeps running.
    m_senders.Send(GameQueue::PlayerPing, message);
}
