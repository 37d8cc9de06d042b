// SQLite connections and prepared statements.
#include "services/lobby/Sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace {

[[noreturn]] void Fail(sqlite3* db, const char* what)
{
    throw SqliteError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, sqlite3_stmt* statement)
    : m_db(db), m_statement(statement)
{
}

SqliteStatement::SqliteStatement(SqliteStatement&& o) noexcept
    : m_db(std::exchange(o.m_db, nullptr)), m_statement(std::exchange(o.m_statement, nullptr))
{
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& o) noexcept
{
    if (this != &o) {
        sqlite3_finalize(m_statement);
        m_db = std::exchange(o.m_db, nullptr);
        m_statement = std::exchange(o.m_statement, nullptr);
    }
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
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
}

SqliteDb::~SqliteDb()
{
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
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
        Fail(m_db, "prepare");
    return SqliteStatement(m_db, statement);
}

int64_t SqliteDb::LastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

SqliteDb::Transaction::Transaction(SqliteDb& db) : m_db(db)
{
    m_db.Exec("BEGIN IMMEDIATE");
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
    m_db.Exec("COMMIT");
    m_done = true;
}
