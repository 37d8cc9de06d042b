// GameSession: the game being played, as the main frame owns it: who is who,
// the game's service queues, the lists' readiness, the data dictionary with its pending
// batch, the members, the chat log, the object sender and the durodive and handout lists. Each part
// does one job and talks to the game only through the queues (GameSenders) and the list replicas it
// is given, so the frame keeps its windows and forwards its game operations here. GUI thread.
#pragma once

#include "DurodIve/session/ChatLog.h"
#include "DurodIve/session/DataDictionary.h"
#include "DurodIve/session/DurodIveLists.h"
#include "DurodIve/session/GameIdentity.h"
#include "DurodIve/session/GameMembers.h"
#include "DurodIve/session/GameReadiness.h"
#include "DurodIve/session/GameSenders.h"
#include "DurodIve/session/ObjectSender.h"
#include "DurodIve/session/SessionTimer.h"
#include "TtGameLib/TTID.h"

class NetList;
class PickListStore;
class wxTimer;

class GameSession
{
  public:
    // flushTimer: the data dictionary's flush timer (the frame binds its
    // tick to DataDictionary::Flush); members, pickLists: the members' view
    // and the evaluators' pick lists; pages: the windows of the durodive
    // and handout lists. None owned; all outlive this.
    GameSession(wxTimer& flushTimer, MembersView& members, PickListStore& pickLists,
                DurodIvePages& pages);
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Who is who; the parts read it as it stands.
    GameIdentity& Identity() { return m_identity; }
    const GameIdentity& Identity() const { return m_identity; }
    // The replicas of the members and data-dictionary lists; null without a
    // game.
    void SetLists(NetList* members, NetList* dataDictionary);
    NetList* MembersList() const { return m_membersList; }

    GameSenderTable& Senders() { return m_senders; }
    DataDictionary& DataDict() { return m_dataDict; }
    const DataDictionary& DataDict() const { return m_dataDict; }
    GameReadiness& Readiness() { return m_readiness; }
    const GameReadiness& Readiness() const { return m_readiness; }
    GameMembers& Members() { return m_members; }
    const GameMembers& Members() const { return m_members; }
    ChatLog& Chat() { return m_chat; }
    const ChatLog& Chat() const { return m_chat; }
    ObjectSender& Objects() { return m_objects; }
    const ObjectSender& Objects() const { return m_objects; }
    DurodIveLists& DurodIves() { return m_durodives; }
    const DurodIveLists& DurodIves() const { return m_durodives; }

  private:
    GameIdentity m_identity;
    GameSenderTable m_senders;
    NetList* m_membersList = nullptr;
    WxSessionTimer m_flushTimer;
    DataDictionary m_dataDict{m_senders, m_flushTimer};
    GameReadiness m_readiness;
    GameMembers m_members;
    ChatLog m_chat{m_senders, m_identity};
    ObjectSender m_objects{m_senders, m_identity, m_members.OwnColour()};
    DurodIveLists m_durodives;
};
