// GameLinkHookup: how a starting game hooks the session's queues and list
// replicas to the open game network, and how leaving takes them back: the
// replicas when the lists stop, the queues when the endpoints are deleted.
// SessionLinkHookup is the running session's. GUI thread.
#pragma once

class GameNetworkLink;
class GameSession;

class GameLinkHookup
{
  public:
    virtual ~GameLinkHookup() = default;
    // Every queue and the replicas of the members and data-dictionary lists
    // from the open game network.
    virtual void HookUp(const GameNetworkLink& link) = 0;
    // The replicas go (their receivers are stopped); the queues stay.
    virtual void DropLists() = 0;
    // Every queue goes, and the replicas with them.
    virtual void ClearQueues() = 0;
};

class SessionLinkHookup : public GameLinkHookup
{
  public:
    // session: not owned; outlives this.
    explicit SessionLinkHookup(GameSession& session) : m_session(session) {}

    void HookUp(const GameNetworkLink& link) override;
    void DropLists() override;
    void ClearQueues() override;

  private:
    GameSession& m_session;
};
