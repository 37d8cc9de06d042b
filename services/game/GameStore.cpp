// The hosted games' rows in the services' database.
#include "services/game/GameStore.h"

#include "TtGameLib/NetList.h"
#include "services/lobby/Sqlite.h"

namespace {

// Reads and writes the rows of hosted games in SQLite, one serialised message for each game id and
// list key text. A GameTable value selects a set of SQL texts, which Rows and Write prepare and
// run with bound values under m_lock. Write makes the stored bytes with RowBytes and Rows reads
// them back with ReadRow, so these two must change together.
struct TableSql
{
    const char* key;
    const char* select;
    const char* put;
    const char* remove;
};

// SQLite cannot bind a table name, so it is joined into the text at compile time and must be a
// string literal. In all three statements ?1 is the game id; ON CONFLICT needs a unique index or
// primary key over game_id and row_key.
#define GAME_TABLE_SQL(table, keyField)                                            \
    TableSql                                                                       \
    {                                                                              \
        keyField, "SELECT row FROM " table " WHERE game_id = ?1 ORDER BY row_key", \
            "INSERT INTO " table                                                   \
            "(game_id, row_key, row) VALUES(?1, ?2, ?3) "                          \
            "ON CONFLICT(game_id, row_key) DO UPDATE SET row = ?3",                \
            "DELETE FROM " table " WHERE game_id = ?1 AND row_key = ?2"            \
    }

const TableSql& Sql(GameTable table)
{
    // The entries must stand in the order of the GameTable enumerators, as the value is the index:
    // Chat is 2 and gives "game_chat" with "INDEX".
    static const TableSql tables[] = {
        GAME_TABLE_SQL("game_members", "PLAYER_ID"),
        GAME_TABLE_SQL("game_data", "KEY"),
        GAME_TABLE_SQL("game_chat", "INDEX"),
        GAME_TABLE_SQL("game_handouts", "HANDOUT_ID"),
        GAME_TABLE_SQL("game_durodives", "DURODIVE_ID"),
        GAME_TABLE_SQL("game_characters", "CHARACTER_ID"),
        GAME_TABLE_SQL("game_resources", "RESOURCE_ID"),
    };
    return tables[static_cast<int>(table)];
}

}  // namespace

const char* GameTableKeyField(GameTable table)
{
    return Sql(table).key;
}

// The pieces folder is named after the database file: "games.db" gets "games.db.pieces".
GameStore::GameStore(const std::string& path)
    : m_piecesFolder(path + ".pieces"), m_db(std::make_unique<SqliteDb>(path))
{
    m_db->Exec("PRAGMA synchronous = NORMAL");
    // The pages of big object lists stay in memory: a change reads the few
    // pages of its key's path, not the disk's.
    m_db->Exec("PRAGMA cache_size = -32768");
}

// Defined here because the header only forward-declares SqliteDb, and unique_ptr needs the
// complete type to delete it.
GameStore::~GameStore() = default;

std::vector<NetMsg> GameStore::Rows(GameTable table, const std::string& gameId)
{
    cms::MutexLock lock(m_lock);
    SqliteStatement read = m_db->Prepare(Sql(table).select);
    read.Bind(1, gameId);
    std::vector<NetMsg> rows;
    while (read.Step()) {
        NetMsg row;
        // A row that does not read is left out and the others are still returned.
        if (ReadRow(read.Blob(0), row))
            rows.push_back(std::move(row));
    }
    return rows;
}

void GameStore::Write(GameTable table, const std::string& gameId, const std::vector<NetMsg>& rows,
                      const std::vector<std::string>& removedKeys)
{
    const TableSql& sql = Sql(table);
    cms::MutexLock lock(m_lock);
    SqliteDb::Transaction transaction(*m_db);
    // Removals run before the puts, so a key in both arguments ends up stored.
    for (const std::string& key : removedKeys)
        m_db->Prepare(sql.remove).Bind(1, gameId).Bind(2, key).Run();
    for (const NetMsg& row : rows) {
        std::string key;
        // The key text comes from the same NetList::KeyText that PublishThenStore uses, so row_key
        // matches the keys passed for removal.
        if (!NetList::KeyText(row, sql.key, key))
            continue;
        const std::vector<uint8_t> bytes = RowBytes(row);
        m_db->Prepare(sql.put)
            .Bind(1, gameId)
            .Bind(2, key)
            .BindBlob(3, bytes.data(), bytes.size())
            .Run();
    }
    transaction.Commit();
}

std::vector<uint8_t> GameStore::RowBytes(const NetMsg& row)
{
    uint32_t written = 0;
    std::vector<uint8_t> bytes = row.newBuffer();
    // A buffer of the size bound always holds the row.
    (void)row.writeMsg(bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
    // newBuffer gives an upper bound; cutting to written keeps unused bytes out of the database.
    bytes.resize(written);
    return bytes;
}

bool GameStore::ReadRow(const std::vector<uint8_t>& bytes, NetMsg& row)
{
    return row.readMsg(bytes.data(), static_cast<uint32_t>(bytes.size())) == NETMSG_OK;
}
