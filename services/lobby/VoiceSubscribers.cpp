// VoiceSubscribers: the registrar's per-player voice credentials.
#include "services/lobby/VoiceSubscribers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/lobby/LobbyRandom.h"
#include "services/lobby/Sqlite.h"

namespace {

// The file exists with mode 0600 before SQLite opens it.
const std::string& Private(const std::string& path)
{
    // Without O_TRUNC an existing database keeps its contents.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A failed open is not reported here; the SqliteDb constructor opens the same path next.
    if (fd >= 0)
        ::close(fd);
    return path;
}

constexpr size_t kPasswordBytes = 16;

}  // namespace

VoiceSubscribers::VoiceSubscribers(const std::string& path)
    : m_db(std::make_unique<SqliteDb>(Private(path)))
{
    // Each statement leaves existing tables and rows alone, so a restart keeps the stored
    // passwords.
    m_db->Exec(
        "CREATE TABLE IF NOT EXISTS version ("
        " table_name VARCHAR(32) NOT NULL, table_version INTEGER DEFAULT 0 NOT NULL,"
        " CONSTRAINT version_t_name_idx UNIQUE (table_name));"
        "CREATE TABLE IF NOT EXISTS subscriber ("
        " id INTEGER PRIMARY KEY NOT NULL,"
        " username VARCHAR(64) DEFAULT '' NOT NULL, domain VARCHAR(64) DEFAULT '' NOT NULL,"
        " password VARCHAR(64) DEFAULT '' NOT NULL, ha1 VARCHAR(128) DEFAULT '' NOT NULL,"
        " ha1b VARCHAR(128) DEFAULT '' NOT NULL,"
        " CONSTRAINT account_idx UNIQUE (username, domain));"
        "INSERT OR IGNORE INTO version (table_name, table_version) VALUES ('subscriber', 7);");
}

// Defined here because unique_ptr needs the complete SqliteDb to delete it, and the header only
// declares that class.
VoiceSubscribers::~VoiceSubscribers() = default;

std::string VoiceSubscribers::Provision(const std::string& playerId)
{
    // Drawn before the lock is taken, so that other log-ons wait only for the database write.
    const std::string password = RandomHex(kPasswordBytes);
    cms::MutexLock lock(m_lock);
    // The conflict target relies on the UNIQUE (username, domain) constraint. As domain is always
    // empty, a player has one row: the first call inserts it, later ones replace only its
    // password.
    m_db->Prepare(
            "INSERT INTO subscriber (username, domain, password) VALUES (?1, '', ?2)"
            " ON CONFLICT (username, domain) DO UPDATE SET password = excluded.password")
        .Bind(1, playerId)
        .Bind(2, password)
        .Run();
    return password;
}
