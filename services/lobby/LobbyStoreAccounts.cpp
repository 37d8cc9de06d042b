// The lobby's accounts.
#include "services/lobby/LobbyRandom.h"
#include "services/lobby/LobbyStore.h"
#include "services/lobby/LobbyStoreRows.h"
#include "services/lobby/Sqlite.h"

namespace {

// GamerTag codes: four digits, so that "name#code" reads well.
constexpr int32_t kFirstUserNameCode = 1000;
constexpr int32_t kLastUserNameCode = 9999;

}  // namespace

// The name is compared through LobbyKey, the same key AddPlayer stores, so a name differing only
// in ASCII case counts as taken. The lock ends with the call, so the answer may be out of date by
// the time an account is made; AddPlayer therefore checks again itself.
bool LobbyStore::UserNameTaken(const std::string& userName)
{
    cms::MutexLock lock(m_lock);
    SqliteStatement read = m_db->Prepare("SELECT 1 FROM players WHERE username_key = ?1");
    read.Bind(1, LobbyKey(userName));
    return read.Step();
}

// Both checks and the insert run under one lock and in one transaction, so no other thread can
// take the name in between. The name is checked first: when name and address are both in use, the
// caller gets NameTaken. playerId is written only once both checks have passed.
LobbyStore::AddResult LobbyStore::AddPlayer(const NewAccount& account, int64_t now,
                                            std::string& playerId)
{
    cms::MutexLock lock(m_lock);
    SqliteDb::Transaction transaction(*m_db);
    {
        SqliteStatement name = m_db->Prepare("SELECT 1 FROM players WHERE username_key = ?1");
        name.Bind(1, LobbyKey(account.userName));
        if (name.Step())
            return AddResult::NameTaken;
        SqliteStatement address = m_db->Prepare("SELECT 1 FROM players WHERE email_key = ?1");
        address.Bind(1, LobbyKey(account.email));
        if (address.Step())
            return AddResult::AddressTaken;
    }
    // A fresh id; one already taken (never in practice) is drawn again.
    for (;;) {
        playerId = NewLobbyId();
        SqliteStatement taken = m_db->Prepare("SELECT 1 FROM players WHERE player_id = ?1");
        taken.Bind(1, playerId);
        if (!taken.Step())
            break;
    }
    // Twelve values fill fourteen columns: confirmed is a literal 0 and ?12 sets both created and
    // last_ping. Name and address are each stored twice, as typed for display and as a key for
    // lookups. The random code isn't checked against other players, since the name key is already
    // unique.
    m_db->Prepare(
            "INSERT INTO players(player_id, username, username_key, username_code, email, "
            "email_key, player_name, location, password_salt, password_hash, "
            "password_iterations, confirmed, created, last_ping) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 0, ?12, ?12)")
        .Bind(1, playerId)
        .Bind(2, account.userName)
        .Bind(3, LobbyKey(account.userName))
        .Bind(4, static_cast<int64_t>(RandomNumber(kFirstUserNameCode, kLastUserNameCode)))
        .Bind(5, account.email)
        .Bind(6, LobbyKey(account.email))
        .Bind(7, account.playerName)
        .Bind(8, account.location)
        .BindBlob(9, account.password.salt.data(), account.password.salt.size())
        .BindBlob(10, account.password.hash.data(), account.password.hash.size())
        .Bind(11, static_cast<int64_t>(account.password.iterations))
        .Bind(12, now)
        .Run();
    transaction.Commit();
    return AddResult::Added;
}

// Runs a whole SELECT given by the caller and returns its first row. It takes the lock itself, so
// the lookups below call it without holding it. The statement must use ?2 exactly when b is given.
std::optional<PlayerRecord> LobbyStore::OnePlayer(const char* sql, const std::string& a,
                                                  std::optional<int64_t> b, bool withPassword)
{
    cms::MutexLock lock(m_lock);
    SqliteStatement read = m_db->Prepare(sql);
    read.Bind(1, a);
    if (b)
        read.Bind(2, *b);
    if (!read.Step())
        return std::nullopt;
    return ReadPlayer(read, 0, withPassword);
}

std::optional<PlayerRecord> LobbyStore::PlayerById(const std::string& playerId)
{
    return OnePlayer("SELECT " LOBBY_PLAYER_COLUMNS " FROM players p WHERE p.player_id = ?1",
                     playerId, std::nullopt, false);
}

std::optional<PlayerRecord> LobbyStore::PlayerByUserName(const std::string& userName)
{
    // The only lookup here that asks for the password hash, as the log-on has to verify it.
    return OnePlayer("SELECT " LOBBY_PLAYER_COLUMNS " FROM players p WHERE p.username_key = ?1",
                     LobbyKey(userName), std::nullopt, true);
}

std::optional<PlayerRecord> LobbyStore::PlayerByEmail(const std::string& address)
{
    return OnePlayer("SELECT " LOBBY_PLAYER_COLUMNS " FROM players p WHERE p.email_key = ?1",
                     LobbyKey(address), std::nullopt, false);
}

// Name and code must both match: with "Ann" stored under code 1234, "ann" and 1234 finds her,
// while "ann" and 1235 finds nothing.
std::optional<PlayerRecord> LobbyStore::PlayerByGamerTag(const std::string& userName, int32_t code)
{
    return OnePlayer("SELECT " LOBBY_PLAYER_COLUMNS
                     " FROM players p WHERE p.username_key = ?1 AND p.username_code = ?2",
                     LobbyKey(userName), code, false);
}
