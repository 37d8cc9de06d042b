// GameStore: the state of the hosted games in the services' database (the
// tables made by LobbyStore): members, data dictionary, chat, handouts,
// durodives, the durodives' object lists, and the owners of the characters. Each row is the row of
// the game's list, stored whole as a serialised message under its list key, so that a restart
// publishes exactly what was acknowledged. The owners' rows
// ({CHARACTER_ID, OWNER_ID}) are the services' own and never published.
//
//   GameStore store(path);                 // after LobbyStore made the schema
//   store.Write(GameTable::Members, gameId, {row}, {});
//   for (const NetMsg& row : store.Rows(GameTable::Members, gameId)) ...
//
// Thread rules: any thread; every method runs under the store's lock.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TtGameLib/NetMsg.h"
#include "cms/ThreadAnnotations.h"

class SqliteDb;

enum class GameTable
{
    Members,
    Data,
    Chat,
    Handouts,
    Durodives,
    Characters,  // who owns each character id; not a published list
    Resources,   // the shared resources' descriptions and the blocks held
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

    // The object lists of the game's durodives that were started (list id =
    // durodive id), in id order.
    std::vector<std::string> ObjectLists(const std::string& gameId);
    // Records a started list (no rows change).
    void AddObjectList(const std::string& gameId, const std::string& listId);
    // Forgets a list and every object in it.
    void RemoveObjectList(const std::string& gameId, const std::string& listId);
    // Every object row of the list.
    std::vector<NetMsg> ObjectRows(const std::string& gameId, const std::string& listId);
    // Write for the objects of one list, keyed by "OBJECT_ID".
    void WriteObjects(const std::string& gameId, const std::string& listId,
                      const std::vector<NetMsg>& rows, const std::vector<std::string>& removedKeys);

    // The pieces of shared resources, one file each in the folder beside the
    // database ("<database>.pieces/<game id>/<resource id>.<block>"). Ids
    // are used only when they are 20 letters and digits; false otherwise or
    // on a failed write.
    bool PutPiece(const std::string& gameId, const std::string& resourceId, uint32_t block,
                  const std::vector<uint8_t>& bytes);
    // The piece's bytes; none when it is not held.
    std::optional<std::vector<uint8_t>> Piece(const std::string& gameId,
                                              const std::string& resourceId, uint32_t block);
    // Removes every piece of the resource.
    void RemovePieces(const std::string& gameId, const std::string& resourceId);

  private:
    // The stored form of a row, and back (false when it does not read whole).
    static std::vector<uint8_t> RowBytes(const NetMsg& row);
    static bool ReadRow(const std::vector<uint8_t>& bytes, NetMsg& row);

    std::string m_piecesFolder;
    cms::Mutex m_lock;
    std::unique_ptr<SqliteDb> m_db GUARDED_BY(m_lock);
};
