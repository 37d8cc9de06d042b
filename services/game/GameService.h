// GameService: the games the services host, one GameHost each. A game is
// hosted from the first start of a session of it on, and again after every
// restart of the services, until it is deleted.
//
//   GameService games(host, lobbyStore, databasePath);
//   games.StartStored();         // the games of the database
//   games.Host(gameId);          // a session of the game starts
//   games.PauseAll();            // the connection goes (a stop step)
//   games.RestartAll();          // on the new connection
//
// Thread rules: any thread; one lock serialises the set of games.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "cms/ThreadAnnotations.h"
#include "services/game/GameHost.h"
#include "services/game/GameStore.h"

class GameService
{
  public:
    // Opens the game tables of the database; throws std::runtime_error.
    GameService(ServiceHost& host, LobbyStore& lobby, const std::string& databasePath);
    ~GameService();
    GameService(const GameService&) = delete;
    GameService& operator=(const GameService&) = delete;

    // Hosts every game that had a session.
    void StartStored();
    // Hosts the game unless it is hosted already; false when there is no
    // such game. Throws cms::CMSException when the broker refuses.
    bool Host(const std::string& gameId);
    // Stops hosting the game (before it is deleted). Never on a delivery
    // thread of the game's own listeners.
    void Drop(const std::string& gameId);
    // Sets the player's member row inactive in the game, when it is hosted.
    void SetInactive(const std::string& gameId, const std::string& playerId);
    // Stops every game's listeners and lists but keeps the games.
    void PauseAll();
    // Starts every game again on the host's present connection.
    void RestartAll();

  private:
    ServiceHost& m_host;
    LobbyStore& m_lobby;
    GameStore m_store;
    cms::Mutex m_lock;
    std::map<std::string, std::unique_ptr<GameHost>> m_games GUARDED_BY(m_lock);
};
