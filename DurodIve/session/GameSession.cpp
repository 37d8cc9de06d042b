// GameSession: the parts of the game being played.
#include "DurodIve/session/GameSession.h"

GameSession::GameSession(wxTimer& flushTimer, MembersView& members, PickListStore& pickLists)
    : m_flushTimer(flushTimer), m_members(members, pickLists, m_identity)
{
}

void GameSession::SetLists(NetList* members, NetList* dataDictionary)
{
    m_membersList = members;
    m_dataDict.SetLists(dataDictionary, members);
}
