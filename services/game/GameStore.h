// GameStore: the state of the hosted games in the services' database (the
// tables made by LobbyStore): members, data dictionary, chat, handouts,
// durodives, and the owners of the characters. Each row is the row of the
// game's list, stored whole as a serialised message under its list key, so
// that a restart publishes exactly what was acknowledged. The owners' rows
// ({CHARACTER_ID, OWNER_ID}) are the services' own and never published.
//
//   GameStore store(path);                 // after LobbyStore made the schema
//   store.Write(GameTable::Members, gameId, {row}, {});
//   for (const NetMsg& row : store.Rows(GameTable::Members, gameId)) ...
//
// Thread rules: any thread; every method runs under the store's lock.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TtGameLib/NetMsg.h"

class SqliteDb;

enum class GameTable
{
    Members,
    Data,
    Chat,
    Handouts,
    Durodives,
    Characters,  // who owns each character id; not a published list
};

// The key field of a table's list ("PLAYER_ID", "KEY", ...).
const char* GameTableKeyField(GameTable table);

class GameStore
{
  public:
    // Opens the database file; throws std::runtime_error.
    explicit GameStore(const std::string& path);
    ~GameStore();
    GameStore(const GameStore&) = delete;
    GameStore& operator=(const GameStore&) = delete;

    // Every row of the game's table.
    std::vector<NetMsg> Rows(GameTable table, const std::string& gameId);
    // Stores rows (by their key field, replacing a row of the same key) and
    // removes the rows of keys (list key texts), in one transaction. A row
    // without its key field is skipped.
    void Write(GameTable table, const std::string& gameId, const std::vector<NetMsg>& rows,
               const std::vector<std::string>& removedKeys);

  private:
    std::mutex m_lock;
    std::unique_ptr<SqliteDb> m_db;  // guarded by m_lock
};
