// GamePresence: what the game's services hear of the own player's presence:
// the member's activation when the game starts and its end when the player
// leaves, whether the player has voice, and the log-off from the lobby.
// GUI thread.
#pragma once

class GameSenders;
struct GameIdentity;

class GamePresence
{
  public:
    // senders, identity: not owned; outlive this.
    GamePresence(GameSenders& senders, const GameIdentity& identity);

    // "PLAYER_ID" and "ACTIVE" on the member activation queue.
    void Activate(bool active);
    // "PLAYER_ID" and "HAS_AUDIO" on the member update queue.
    void AnnounceAudio(bool hasAudio);
    // "PLAYER_ID", "GAME_ID" and "ACTIVE" false on the lobby's log-off queue.
    void LogOff();

  private:
    GameSenders& m_senders;
    const GameIdentity& m_identity;
};
