// SessionLinkHookup: the running session's queues and replicas on the game
// network.
#include "DurodIve/session/GameLinkHookup.h"

#include "DurodIve/session/GameNetworkLink.h"
#include "DurodIve/session/GameSession.h"
#include "TtGameLib/NetList.h"

// Fills or empties what the session borrows from the network: the sender table and two list
// pointers, which DropLists nulls while the senders can still carry the leaving messages.
void SessionLinkHookup::HookUp(const GameNetworkLink& link)
{
    m_session.Senders().Fill(link);
    m_session.SetLists(link.GetGameList(GAME_LIST_MEMBERS),
                       link.GetGameList(GAME_LIST_DATA_DICTIONARY));
}

void SessionLinkHookup::DropLists()
{
    m_session.SetLists(nullptr, nullptr);
}

void SessionLinkHookup::ClearQueues()
{
    // A shutdown can arrive without an earlier DropLists, so the lists are nulled here as well.
    m_session.Senders().Clear();
    m_session.SetLists(nullptr, nullptr);
}
