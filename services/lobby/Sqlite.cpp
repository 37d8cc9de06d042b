// SQLite connections and prepared statements.
#include "services/lobby/Sqlite.h"

#include <sqlite3.h>

#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

[[noreturn]] void Fail(sqlite3* db, const char* what)
{
    throw SqliteError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// Statements kept for reuse: at most one idle statement per text, and at most
// so many texts (the program's SQL is constant text, so this is never reached
// in practice).
constexpr size_t kMaxCachedStatements = 256;

}  // namespace

// The idle statements of one connection by their SQL text. Statements hold a
// weak reference, so one that outlives its connection finalizes itself.
class SqliteStatementCache
{
  public:
    SqliteStatementCache() = default;
    SqliteStatementCache(const SqliteStatementCache&) = delete;
    SqliteStatementCache& operator=(const SqliteStatementCache&) = delete;
    ~SqliteStatementCache() { FinalizeAll(); }

    // The idle statement of the text, taken out of the cache; null when none.
    sqlite3_stmt* Take(const std::string& sql)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_idle.find(sql);
        if (found == m_idle.end() || !found->second)
            return nullptr;
        return std::exchange(found->second, nullptr);
    }

    // Keeps a reset statement for the next Take of its text; false (the
    // caller finalizes it) when one is kept already, or the cache is full or
    // closed.
    bool Keep(const std::string& sql, sqlite3_stmt* statement)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return false;
        auto found = m_idle.find(sql);
        if (found == m_idle.end()) {
            if (m_idle.size() >= kMaxCachedStatements)
                return false;
            m_idle.emplace(sql, statement);
            return true;
        }
        if (found->second)
            return false;
        found->second = statement;
        return true;
    }

    // Finalizes every idle statement and keeps no more (the connection closes).
    void FinalizeAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [sql, statement] : m_idle)
            sqlite3_finalize(statement);
        m_idle.clear();
        m_closed = true;
    }

  private:
    std::mutex m_mutex;
    std::unordered_map<std::string, sqlite3_stmt*> m_idle;
    bool m_closed = false;
};

SqliteStatement::SqliteStatement(sqlite3* db, sqlite3_stmt* statement, std::string sql,
                                 std::weak_ptr<SqliteStatementCache> cache)
    : m_db(db), m_statement(statement), m_sql(std::move(sql)), m_cache(std::move(cache))
{
}

SqliteStatement::SqliteStatement(SqliteStatement&& o) noexcept
    : m_db(std::exchange(o.m_db, nullptr)),
      m_statement(std::exchange(o.m_statement, nullptr)),
      m_sql(std::move(o.m_sql)),
      m_cache(std::move(o.m_cache))
{
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& o) noexcept
{
    if (this != &o) {
        Release();
        m_db = std::exchange(o.m_db, nullptr);
        m_statement = std::exchange(o.m_statement, nullptr);
        m_sql = std::move(o.m_sql);
        m_cache = std::move(o.m_cache);
    }
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    Release();
}

void SqliteStatement::Release() noexcept
{
    sqlite3_stmt* statement = std::exchange(m_statement, nullptr);
    if (!statement)
        return;
    // Reset ends the statement's read of the database (a row half read, a
    // failed step) before it waits for its next use.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    try {
        if (auto cache = m_cache.lock(); cache && cache->Keep(m_sql, statement))
            return;
    } catch (...) {
        // No room for the cache entry: the statement is finalized instead.
    }
    sqlite3_finalize(statement);
}

void SqliteStatement::Check(int result, const char* what) const
{
    if (result != SQLITE_OK)
        Fail(m_db, what);
}

SqliteStatement& SqliteStatement::Bind(int index, const std::string& text)
{
    Check(sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8),
          "bind text");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, int64_t value)
{
    Check(sqlite3_bind_int64(m_statement, index, value), "bind integer");
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, const void* data, size_t size)
{
    // A zero-length blob is a blob, not NULL.
    static const char kNothing = 0;
    Check(sqlite3_bind_blob64(m_statement, index, size ? data : &kNothing, size, SQLITE_TRANSIENT),
          "bind blob");
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index)
{
    Check(sqlite3_bind_null(m_statement, index), "bind null");
    return *this;
}

bool SqliteStatement::Step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    Fail(m_db, "step");
}

int SqliteStatement::Run()
{
    while (Step()) {
    }
    return sqlite3_changes(m_db);
}

std::string SqliteStatement::Text(int column) const
{
    const auto* text = sqlite3_column_text(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size))
                : std::string();
}

int64_t SqliteStatement::Int(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

std::optional<int64_t> SqliteStatement::OptionalInt(int column) const
{
    if (IsNull(column))
        return std::nullopt;
    return Int(column);
}

std::vector<uint8_t> SqliteStatement::Blob(int column) const
{
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

bool SqliteStatement::IsNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

// ---------------------------------------------------------------------------

SqliteDb::SqliteDb(const std::string& path)
{
    const int result = sqlite3_open_v2(
        path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    if (result != SQLITE_OK) {
        const std::string text = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError("open " + path + ": " + text);
    }
    // Another process (printing the outbox) may hold a lock for a moment.
    sqlite3_busy_timeout(m_db, 5000);
    m_cache = std::make_shared<SqliteStatementCache>();
}

SqliteDb::~SqliteDb()
{
    // A statement still in use finalizes itself; the connection closes with
    // the last of them.
    m_cache->FinalizeAll();
    sqlite3_close_v2(m_db);
}

void SqliteDb::Exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw SqliteError("exec: " + text);
    }
}

SqliteStatement SqliteDb::Prepare(const char* sql)
{
    std::string text(sql);
    if (sqlite3_stmt* kept = m_cache->Take(text))
        return SqliteStatement(m_db, kept, std::move(text), m_cache);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK)
        Fail(m_db, "prepare");
    return SqliteStatement(m_db, statement, std::move(text), m_cache);
}

int64_t SqliteDb::LastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

SqliteDb::Transaction::Transaction(SqliteDb& db) : m_db(db)
{
    m_db.Prepare("BEGIN IMMEDIATE").Run();
}

SqliteDb::Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.Exec("ROLLBACK");
        } catch (const SqliteError&) {
            // Nothing is left to undo when SQLite rolled back on its own.
        }
    }
}

void SqliteDb::Transaction::Commit()
{
    m_db.Prepare("COMMIT").Run();
    m_done = true;
}
