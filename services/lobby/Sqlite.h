// SqliteDb and SqliteStatement: a SQLite database connection and its prepared
// statements, as owning values. Every value goes in through a bound parameter;
// the SQL text of a statement is always a constant of the program.
//
//   SqliteDb db(path);                      // throws SqliteError
//   SqliteStatement find = db.Prepare("SELECT name FROM players WHERE player_id = ?1");
//   find.Bind(1, playerId);
//   while (find.Step())
//       name = find.Text(0);
//
// A statement goes back to its connection when it ends, reset and with its
// bindings cleared, and the next Prepare of the same text takes it again
// instead of compiling the text anew.
//
// Thread rules: a connection and its statements are used by one thread at a
// time (the owner serialises them).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A failed SQLite call: its text names the call and SQLite's message.
class SqliteError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

class SqliteStatementCache;

class SqliteStatement
{
  public:
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& o) noexcept;
    SqliteStatement& operator=(SqliteStatement&& o) noexcept;
    ~SqliteStatement();

    // Parameters are numbered from 1 ("?1"). Text and blobs are copied.
    SqliteStatement& Bind(int index, const std::string& text);
    SqliteStatement& Bind(int index, int64_t value);
    SqliteStatement& BindBlob(int index, const void* data, size_t size);
    SqliteStatement& BindNull(int index);

    // Runs to the next row: true with a row to read, false when done.
    // Throws SqliteError.
    bool Step();
    // Step to the end (for statements without rows); returns the number of
    // rows changed.
    int Run();

    // Columns of the current row, numbered from 0. NULL reads as empty, 0 or
    // nothing.
    std::string Text(int column) const;
    int64_t Int(int column) const;
    std::optional<int64_t> OptionalInt(int column) const;
    std::vector<uint8_t> Blob(int column) const;
    bool IsNull(int column) const;

  private:
    friend class SqliteDb;
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement, std::string sql,
                    std::weak_ptr<SqliteStatementCache> cache);
    void Check(int result, const char* what) const;
    // Gives the statement back to its connection's cache, or finalizes it.
    void Release() noexcept;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    std::string m_sql;
    std::weak_ptr<SqliteStatementCache> m_cache;
};

class SqliteDb
{
  public:
    // Opens (creating when missing) the database file; throws SqliteError.
    explicit SqliteDb(const std::string& path);
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    ~SqliteDb();

    // Runs constant SQL text of one or more statements without parameters;
    // throws SqliteError.
    void Exec(const char* sql);
    SqliteStatement Prepare(const char* sql);
    int64_t LastInsertRowId() const;

    // BEGIN IMMEDIATE ... COMMIT, rolled back when the scope ends without
    // Commit (also by an exception).
    class Transaction
    {
      public:
        explicit Transaction(SqliteDb& db);
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        ~Transaction();
        void Commit();

      private:
        SqliteDb& m_db;
        bool m_done = false;
    };

  private:
    sqlite3* m_db = nullptr;
    std::shared_ptr<SqliteStatementCache> m_cache;
};
