// GamePresence: the own player's presence messages.
#include "DurodIve/session/GamePresence.h"

#include "DurodIve/session/GameIdentity.h"
#include "DurodIve/session/GameSenders.h"
#include "TtGameLib/NetMsg.h"

GamePresence::GamePresence(GameSenders& senders, const GameIdentity& identity)
    : m_senders(senders), m_identity(identity)
{
}

// Used for both directions: true when GameStartFlow::Start has the network open, false for the end
// of the membership. The result of Send is dropped, so without a sender for the queue the message
// is lost silently.
void GamePresence::Activate(bool active)
{
    NetMsg message;
    message.addString("PLAYER_ID", m_identity.player.str());
    message.addBool("ACTIVE", active);
    m_senders.Send(GameQueue::MemberActivate, message);
}

void GamePresence::AnnounceAudio(bool hasAudio)
{
    NetMsg message;
    message.addString("PLAYER_ID", m_identity.player.str());
    message.addBool("HAS_AUDIO", hasAudio);
    m_senders.Send(GameQueue::MemberUpdate, message);
}

// Must run while the queue still has its sender: after GameSenderTable::Clear, Send returns false
// and the lobby hears nothing.
void GamePresence::LogOff()
{
    NetMsg message;
    message.addString("PLAYER_ID", m_identity.player.str());
    message.addString("GAME_ID", m_identity.game.str());
    message.addBool("ACTIVE", false);
    m_senders.Send(GameQueue::PlayerLogoff, message);
}
