// GameListWatch: 30 s after a game starts, every list that has not yet
// delivered its first batch is named in an error line, so that a game that
// never becomes ready says why. GUI thread.
#pragma once

class GameNetworkLink;
class GameReadiness;
class SessionTimer;
struct GameIdentity;

class GameListWatch
{
  public:
    static constexpr int kDelayMs = 30000;

    // link, readiness, identity, timer: not owned; outlive this.
    GameListWatch(const GameNetworkLink& link, const GameReadiness& readiness,
                  const GameIdentity& identity, SessionTimer& timer);

    void Start();
    void Stop();
    // The timer's tick: "List <name> has not delivered 30 s after the start"
    // for each running list not heard from, in the lists' start order. The
    // number of lines.
    int Check();

  private:
    const GameNetworkLink& m_link;
    const GameReadiness& m_readiness;
    const GameIdentity& m_identity;
    SessionTimer& m_timer;
};
