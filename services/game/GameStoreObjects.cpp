// The object lists of the hosted games' durodives in the services'
// database: which lists were started, and their rows keyed by list and
// object id.
#include "TtGameLib/NetList.h"
#include "services/game/GameStore.h"
#include "services/lobby/Sqlite.h"

// Records which object lists of a game were started, and stores the objects of each. The two are
// separate tables, so a started list is remembered even while it has no objects. Object rows use
// the same byte form as the other game rows, through RowBytes and ReadRow. Each method holds
// m_lock for its whole run, and the two that run several statements put them in one transaction.
std::vector<std::string> GameStore::ObjectLists(const std::string& gameId)
{
    cms::MutexLock lock(m_lock);
    SqliteStatement read =
        m_db->Prepare("SELECT list_id FROM game_object_lists WHERE game_id = ?1 ORDER BY list_id");
    read.Bind(1, gameId);
    std::vector<std::string> lists;
    while (read.Step())
        lists.push_back(read.Text(0));
    return lists;
}

void GameStore::AddObjectList(const std::string& gameId, const std::string& listId)
{
    cms::MutexLock lock(m_lock);
    // OR IGNORE lets a list that is already recorded be added again without an error.
    m_db->Prepare("INSERT OR IGNORE INTO game_object_lists(game_id, list_id) VALUES(?1, ?2)")
        .Bind(1, gameId)
        .Bind(2, listId)
        .Run();
}

void GameStore::RemoveObjectList(const std::string& gameId, const std::string& listId)
{
    cms::MutexLock lock(m_lock);
    SqliteDb::Transaction transaction(*m_db);
    // Objects and list entry go in one transaction, so that no objects are left behind under a
    // list that ObjectLists no longer names.
    for (const char* sql : {"DELETE FROM game_objects WHERE game_id = ?1 AND list_id = ?2",
                            "DELETE FROM game_object_lists WHERE game_id = ?1 AND list_id = ?2"})
        m_db->Prepare(sql).Bind(1, gameId).Bind(2, listId).Run();
    transaction.Commit();
}

std::vector<NetMsg> GameStore::ObjectRows(const std::string& gameId, const std::string& listId)
{
    cms::MutexLock lock(m_lock);
    SqliteStatement read = m_db->Prepare(
        "SELECT row FROM game_objects WHERE game_id = ?1 AND list_id = ?2 ORDER BY row_key");
    read.Bind(1, gameId).Bind(2, listId);
    std::vector<NetMsg> rows;
    while (read.Step()) {
        NetMsg row;
        // An unreadable row is skipped, so the result can be shorter than the table's count for
        // this list.
        if (ReadRow(read.Blob(0), row))
            rows.push_back(std::move(row));
    }
    return rows;
}

void GameStore::WriteObjects(const std::string& gameId, const std::string& listId,
                             const std::vector<NetMsg>& rows,
                             const std::vector<std::string>& removedKeys)
{
    cms::MutexLock lock(m_lock);
    SqliteDb::Transaction transaction(*m_db);
    // Deleting first means that an object id in both removedKeys and rows is stored at the end,
    // not removed.
    for (const std::string& key : removedKeys)
        m_db->Prepare(
                "DELETE FROM game_objects WHERE game_id = ?1 AND list_id = ?2 AND row_key = ?3")
            .Bind(1, gameId)
            .Bind(2, listId)
            .Bind(3, key)
            .Run();
    for (const NetMsg& row : rows) {
        std::string key;
        // A row without key text for OBJECT_ID is passed over while the rest of the transaction
        // goes on.
        if (!NetList::KeyText(row, "OBJECT_ID", key))
            continue;
        const std::vector<uint8_t> bytes = RowBytes(row);
        // The conflict key includes list_id, so the same object id can stand in two lists of one
        // game without one replacing the other. ?4 is used twice but bound once, as numbered
        // parameters share their value.
        m_db->Prepare(
                "INSERT INTO game_objects(game_id, list_id, row_key, row) "
                "VALUES(?1, ?2, ?3, ?4) "
                "ON CONFLICT(game_id, list_id, row_key) DO UPDATE SET row = ?4")
            .Bind(1, gameId)
            .Bind(2, listId)
            .Bind(3, key)
            .BindBlob(4, bytes.data(), bytes.size())
            .Run();
    }
    transaction.Commit();
}
