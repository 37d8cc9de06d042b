// The games the services host.
#include "services/game/GameService.h"

#include <cms/CMSException.h>

#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"
#include "services/ServiceLog.h"

// Keeps a map from game id to its GameHost and passes start, stop and inactivity calls on to it
// under one lock. StartStored sends the lobby store's started games through Host, which enters a
// game in the map only after its Start has returned. PauseAll and RestartAll stop and start the
// same GameHost objects, so the map outlives a change of connection.
GameService::GameService(ServiceHost& host, LobbyStore& lobby, const std::string& databasePath)
    : m_host(host), m_lobby(lobby), m_store(databasePath)
{
}

GameService::~GameService()
{
    PauseAll();
}

void GameService::StartStored()
{
    for (const std::string& gameId : m_lobby.StartedGames()) {
        // A CMSException costs only the game it came from; the loop goes on with the next id.
        try {
            Host(gameId);
        } catch (const cms::CMSException& ex) {
            TT_LOG(wxLOG_Error, SV_LOG_SERVICE_FAILED, "Cannot host game %s: %s",
                   ttFromUtf8(gameId), ttFromUtf8(ex.getMessage()));
        }
    }
}

bool GameService::Host(const std::string& gameId)
{
    cms::MutexLock lock(m_lock);
    if (m_games.count(gameId))
        return true;
    std::optional<GameRecord> game = m_lobby.Game(gameId);
    if (!game)
        return false;
    // If Start throws, the new GameHost is destroyed and the map stays unchanged, so a later Host
    // call tries again.
    auto hosted = std::make_unique<GameHost>(m_host, m_lobby, m_store, std::move(*game));
    hosted->Start();
    m_games.emplace(gameId, std::move(hosted));
    return true;
}

void GameService::Drop(const std::string& gameId)
{
    // Declared outside the locked block so that Stop and the destruction run without m_lock, and
    // calls for other games need not wait for them.
    std::unique_ptr<GameHost> dropped;
    {
        cms::MutexLock lock(m_lock);
        auto it = m_games.find(gameId);
        if (it == m_games.end())
            return;
        dropped = std::move(it->second);
        m_games.erase(it);
    }
    dropped->Stop();
}

void GameService::SetInactive(const std::string& gameId, const std::string& playerId)
{
    cms::MutexLock lock(m_lock);
    auto it = m_games.find(gameId);
    if (it != m_games.end())
        it->second->SetActive(playerId, false);
}

void GameService::PauseAll()
{
    cms::MutexLock lock(m_lock);
    for (auto& entry : m_games)
        entry.second->Stop();
}

void GameService::RestartAll()
{
    cms::MutexLock lock(m_lock);
    for (auto& entry : m_games) {
        // A game that fails to start stays in the map, so the next RestartAll tries it again.
        try {
            entry.second->Start();
        } catch (const cms::CMSException& ex) {
            TT_LOG(wxLOG_Error, SV_LOG_SERVICE_FAILED, "Cannot host game %s: %s",
                   ttFromUtf8(entry.first), ttFromUtf8(ex.getMessage()));
        }
    }
}
