// GameSession: the parts of the game being played.
#include "DurodIve/session/GameSession.h"

GameSession::GameSession(wxTimer& flushTimer, MembersView& members, PickListStore& pickLists)
    : m_flushTimer(flushTimer), m_members(members, pickLists)
{
}

void GameSession::SetIdentity(const TTID& player, bool referee)
{
    m_members.SetIdentity(player, referee);
    m_chat.SetOwnPlayer(player);
    m_objects.SetOwnPlayer(player);
}

void GameSession::SetLists(NetList* members, NetList* dataDictionary)
{
    m_dataDict.SetLists(dataDictionary, members);
}
