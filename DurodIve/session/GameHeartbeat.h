// GameHeartbeat: the lobby hears every 180000 ms that the player is still in
// the game: "PLAYER_ID" and "GAME_ID" on the player ping queue, the first
// one period after the start. GUI thread.
#pragma once

class GameSenders;
class RepeatingSessionTimer;
struct GameIdentity;

class GameHeartbeat
{
  public:
    static constexpr int kPeriodMs = 180000;

    // senders, identity, timer: not owned; outlive this.
    GameHeartbeat(GameSenders& senders, const GameIdentity& identity, RepeatingSessionTimer& timer);

    void Start();
    void Stop();
    // The timer's tick: logs "Sending ping" at trace level and sends the
    // ping (nothing without the queue).
    void Beat();

  private:
    GameSenders& m_senders;
    const GameIdentity& m_identity;
    RepeatingSessionTimer& m_timer;
};
