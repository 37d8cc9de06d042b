// GameSession: the parts of the game being played.
#include "DurodIve/session/GameSession.h"

// Members are built in declaration order, not in the order written here. m_identity and m_senders
// must stay declared before the parts that take them, and m_members before m_objects, whose
// initialiser calls OwnColour().
GameSession::GameSession(wxTimer& flushTimer, MembersView& members, PickListStore& pickLists,
                         DurodIvePages& pages)
    : m_flushTimer(flushTimer),
      m_members(members, pickLists, m_identity),
      m_durodives(m_senders, m_identity, pages)
{
}

// The data dictionary needs the members list too, and takes the two in the opposite order.
void GameSession::SetLists(NetList* members, NetList* dataDictionary)
{
    m_membersList = members;
    m_dataDict.SetLists(dataDictionary, members);
}
