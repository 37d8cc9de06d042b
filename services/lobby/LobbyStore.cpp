// The lobby's database: schema, sessions, one-time codes, attempt limits and
// the outbox. Accounts, games and friendships are in LobbyStore*.cpp.
#include "services/lobby/LobbyStore.h"

#include <iterator>
#include <stdexcept>

#include "services/lobby/LobbyRandom.h"
#include "services/lobby/LobbyStoreRows.h"
#include "services/lobby/LobbyText.h"
#include "services/lobby/Sqlite.h"

namespace {

// The schema, version 1. A later version adds its steps after this one and
// raises kSchemaVersion; the store runs the steps a database lacks.
const char* const kSchemaV1 = R"sql(
CREATE TABLE players(
    player_id TEXT PRIMARY KEY,
    username TEXT NOT NULL,
    username_key TEXT NOT NULL UNIQUE,
    username_code INTEGER NOT NULL,
    email TEXT NOT NULL,
    email_key TEXT NOT NULL UNIQUE,
    player_name TEXT NOT NULL,
    location TEXT NOT NULL,
    password_salt BLOB NOT NULL,
    password_hash BLOB NOT NULL,
    password_iterations INTEGER NOT NULL,
    confirmed INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL,
    last_ping INTEGER NOT NULL,
    active_game_id TEXT NOT NULL DEFAULT ''
);
CREATE TABLE sessions(
    token_hash TEXT PRIMARY KEY,
    player_id TEXT NOT NULL REFERENCES players ON DELETE CASCADE,
    created INTEGER NOT NULL,
    last_used INTEGER NOT NULL
);
CREATE INDEX sessions_by_player ON sessions(player_id);
CREATE TABLE codes(
    player_id TEXT NOT NULL REFERENCES players ON DELETE CASCADE,
    kind TEXT NOT NULL,
    code_hash TEXT NOT NULL,
    expires INTEGER NOT NULL,
    PRIMARY KEY(player_id, kind)
);
CREATE TABLE attempts(
    attempt_key TEXT NOT NULL,
    kind TEXT NOT NULL,
    window_start INTEGER NOT NULL,
    failures INTEGER NOT NULL,
    PRIMARY KEY(attempt_key, kind)
);
CREATE TABLE games(
    game_id TEXT PRIMARY KEY,
    referee_id TEXT NOT NULL REFERENCES players,
    label TEXT NOT NULL,
    description TEXT NOT NULL,
    rule_system_id TEXT NOT NULL,
    image_id TEXT NOT NULL DEFAULT '',
    image_data BLOB,
    invite_code TEXT NOT NULL UNIQUE,
    created INTEGER NOT NULL,
    last_session INTEGER
);
CREATE TABLE memberships(
    game_id TEXT NOT NULL REFERENCES games ON DELETE CASCADE,
    player_id TEXT NOT NULL REFERENCES players ON DELETE CASCADE,
    status TEXT NOT NULL CHECK(status IN ('I', 'P', 'R')),
    character_name TEXT NOT NULL DEFAULT '',
    colour INTEGER NOT NULL DEFAULT 0,
    last_session INTEGER,
    PRIMARY KEY(game_id, player_id)
);
CREATE INDEX memberships_by_player ON memberships(player_id);
CREATE TABLE friendships(
    owner_id TEXT NOT NULL REFERENCES players ON DELETE CASCADE,
    other_id TEXT NOT NULL REFERENCES players ON DELETE CASCADE,
    status TEXT NOT NULL CHECK(status IN ('F', 'I', 'P', 'B')),
    link_date INTEGER NOT NULL,
    note TEXT NOT NULL DEFAULT '',
    PRIMARY KEY(owner_id, other_id)
);
CREATE INDEX friendships_by_other ON friendships(other_id);
CREATE TABLE outbox(
    id INTEGER PRIMARY KEY,
    created INTEGER NOT NULL,
    player_id TEXT NOT NULL,
    address TEXT NOT NULL,
    subject TEXT NOT NULL,
    body TEXT NOT NULL
);
)sql";

// Version 2: each hosted game's state. Every row is the list row the
// services publish, stored whole as a serialised message under its list key.
const char* const kSchemaV2 = R"sql(
CREATE TABLE game_members(
    game_id TEXT NOT NULL,
    row_key TEXT NOT NULL,
    row BLOB NOT NULL,
    PRIMARY KEY(game_id, row_key)
);
CREATE TABLE game_data(
    game_id TEXT NOT NULL,
    row_key TEXT NOT NULL,
    row BLOB NOT NULL,
    PRIMARY KEY(game_id, row_key)
);
CREATE TABLE game_chat(
    game_id TEXT NOT NULL,
    row_key TEXT NOT NULL,
    row BLOB NOT NULL,
    PRIMARY KEY(game_id, row_key)
);
CREATE TABLE game_handouts(
    game_id TEXT NOT NULL,
    row_key TEXT NOT NULL,
    row BLOB NOT NULL,
    PRIMARY KEY(game_id, row_key)
);
CREATE TABLE game_durodives(
    game_id TEXT NOT NULL,
    row_key TEXT NOT NULL,
    row BLOB NOT NULL,
    PRIMARY KEY(game_id, row_key)
);
)sql";

// Version 3: who owns each character of a hosted game (its first writer).
const char* const kSchemaV3 = R"sql(
CREATE TABLE game_characters(
    game_id TEXT NOT NULL,
    row_key TEXT NOT NULL,
    row BLOB NOT NULL,
    PRIMARY KEY(game_id, row_key)
);
)sql";

// Version 4: the shared resources' descriptions (made by older programs when
// missing, hence IF NOT EXISTS), the durodives' object lists that were
// started, and the objects of each list, keyed by list (durodive id) and
// object id.
const char* const kSchemaV4 = R"sql(
CREATE TABLE IF NOT EXISTS game_resources(
    game_id TEXT NOT NULL,
    row_key TEXT NOT NULL,
    row BLOB NOT NULL,
    PRIMARY KEY(game_id, row_key)
);
CREATE TABLE game_object_lists(
    game_id TEXT NOT NULL,
    list_id TEXT NOT NULL,
    PRIMARY KEY(game_id, list_id)
);
CREATE TABLE game_objects(
    game_id TEXT NOT NULL,
    list_id TEXT NOT NULL,
    row_key TEXT NOT NULL,
    row BLOB NOT NULL,
    PRIMARY KEY(game_id, list_id, row_key)
);
)sql";

// CreateSchema writes this number after its steps and accepts no higher one. Raising it without
// adding a step would mark databases as current that lack the new tables.
constexpr int kSchemaVersion = 4;

// These words are stored in the kind columns of codes and attempts, so changing one would cut off
// the rows already written under it.
const char* KindText(LobbyStore::CodeKind kind)
{
    return kind == LobbyStore::CodeKind::Confirm ? "confirm" : "reset";
}

// Shares the attempts table with the kinds of KindText; its own word keeps a player's redeem
// failures apart from the failures with confirm and reset codes.
const char* const kRedeemKind = "redeem";

}  // namespace

// Columns are read by position, so the SELECT must list them in exactly this order, beginning at
// first. With first = 2, for example, the id is in column 2 and lastPing in column 9. Other
// columns of a join can stand before them.
PlayerRecord ReadPlayer(const SqliteStatement& row, int first, bool withPassword)
{
    PlayerRecord p;
    p.playerId = row.Text(first);
    p.userName = row.Text(first + 1);
    p.userNameCode = static_cast<int32_t>(row.Int(first + 2));
    p.email = row.Text(first + 3);
    p.playerName = row.Text(first + 4);
    p.location = row.Text(first + 5);
    p.confirmed = row.Int(first + 6) != 0;
    p.lastPing = row.Int(first + 7);
    p.activeGameId = row.Text(first + 8);
    // Without withPassword the query may leave out the last three columns, and the record's
    // password is not filled in.
    if (withPassword) {
        p.password.salt = row.Blob(first + 9);
        p.password.hash = row.Blob(first + 10);
        p.password.iterations = static_cast<int32_t>(row.Int(first + 11));
    }
    return p;
}

// The CHECK constraints on memberships and friendships allow one-letter statuses only, so the
// first character is the whole status. Empty text gives the number 0, not the digit '0'.
char StatusAt(const SqliteStatement& row, int column)
{
    const std::string status = row.Text(column);
    return status.empty() ? 0 : status[0];
}

std::string LobbyKey(const std::string& text)
{
    return AsciiLower(text);
}

// The code is not padded: name "Ann" with code 7 gives "Ann#7".
std::string PlayerRecord::GamerTag() const
{
    return userName + "#" + std::to_string(userNameCode);
}

LobbyStore::LobbyStore(const std::string& path)
{
    try {
        m_db = std::make_unique<SqliteDb>(path);
        m_db->Exec("PRAGMA journal_mode = WAL");
        // In WAL mode NORMAL loses nothing that was committed when the
        // process ends, however it ends; only a crash of the machine may
        // take the last commits.
        m_db->Exec("PRAGMA synchronous = NORMAL");
        // SQLite keeps this setting per connection, so it must be made at every opening. Without
        // it the ON DELETE CASCADE clauses would do nothing, and deleting a player would leave
        // sessions and codes behind.
        m_db->Exec("PRAGMA foreign_keys = ON");
        CreateSchema();
    } catch (const SqliteError& ex) {
        // Turns the database error into the std::runtime_error that LobbyService promises its
        // caller, with the path added.
        throw std::runtime_error(std::string("The lobby database ") + path + ": " + ex.what());
    }
}

LobbyStore::~LobbyStore() = default;

int LobbyStore::SchemaVersion()
{
    return kSchemaVersion;
}

// Brings a database of any older version up to date in one go: a file at version 2 gets steps 3
// and 4, a new file gets all four.
void LobbyStore::CreateSchema()
{
    SqliteStatement read = m_db->Prepare("PRAGMA user_version");
    // SQLite reports 0 for a database in which user_version was never set, so a new file counts as
    // version 0.
    const int version = read.Step() ? static_cast<int>(read.Int(0)) : 0;
    // Refused before anything is changed, since this program cannot know what a newer schema
    // means. Throwing SqliteError lets the constructor add the path.
    if (version > kSchemaVersion)
        throw SqliteError("its schema version " + std::to_string(version) +
                          " is newer than this program's " + std::to_string(kSchemaVersion));
    if (version == kSchemaVersion)
        return;
    // The steps and the new version number are committed together. If a step throws, Commit is not
    // reached, so no database is left with half its tables under a raised number.
    SqliteDb::Transaction transaction(*m_db);
    if (version < 1)
        m_db->Exec(kSchemaV1);
    if (version < 2)
        m_db->Exec(kSchemaV2);
    if (version < 3)
        m_db->Exec(kSchemaV3);
    if (version < 4)
        m_db->Exec(kSchemaV4);
    m_db->Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    transaction.Commit();
}

// ---------------------------------------------------------------------------
// One-time codes and attempt limits.

void LobbyStore::PutCode(const std::string& playerId, CodeKind kind, const std::string& code,
                         int64_t expires)
{
    // The primary key allows one code per player and kind, so a new code replaces the old one,
    // which stops working at once. The attempts row is left alone: asking for a new code gives no
    // fresh tries.
    cms::MutexLock lock(m_lock);
    // The code is put in upper case before hashing, just as CheckCode does, so "ab2c" is accepted
    // for "AB2C". Both places must fold alike or no code would match.
    m_db->Prepare(
            "INSERT INTO codes(player_id, kind, code_hash, expires) VALUES(?1, ?2, ?3, ?4) "
            "ON CONFLICT(player_id, kind) DO UPDATE SET code_hash = ?3, expires = ?4")
        .Bind(1, playerId)
        .Bind(2, std::string(KindText(kind)))
        .Bind(3, Sha256Hex(AsciiUpper(code)))
        .Bind(4, expires)
        .Run();
}

// Takes no lock, so the caller must hold m_lock. It only reads; failures are counted by
// NoteFailure.
bool LobbyStore::AttemptAllowed(const std::string& key, const char* kind, int64_t now)
{
    SqliteStatement read = m_db->Prepare(
        "SELECT window_start, failures FROM attempts WHERE attempt_key = ?1 AND kind = ?2");
    read.Bind(1, key).Bind(2, std::string(kind));
    if (!read.Step())
        return true;
    // The limit applies only while the window is open. If the window were 600 seconds and began at
    // 1000, a full count would still block at 1599 and no longer at 1600.
    return read.Int(0) + kAttemptWindowSeconds <= now || read.Int(1) < kMaxCodeFailures;
}

// The caller must hold m_lock. The order of the two statements matters: an expired row for this
// key has to go first, or the insert would add to its old count instead of starting a new window
// at 1.
void LobbyStore::NoteFailure(const std::string& key, const char* kind, int64_t now)
{
    // Windows that have passed are dropped, so the table stays small
    // whatever ids are tried.
    m_db->Prepare("DELETE FROM attempts WHERE window_start + ?1 <= ?2")
        .Bind(1, kAttemptWindowSeconds)
        .Bind(2, now)
        .Run();
    // A conflict raises the count but leaves window_start alone, so the window runs from its first
    // failure and further failures do not prolong it.
    m_db->Prepare(
            "INSERT INTO attempts(attempt_key, kind, window_start, failures) VALUES(?1, ?2, ?3, 1) "
            "ON CONFLICT(attempt_key, kind) DO UPDATE SET failures = failures + 1")
        .Bind(1, key)
        .Bind(2, std::string(kind))
        .Bind(3, now)
        .Run();
}

void LobbyStore::ClearFailures(const std::string& key, const char* kind)
{
    m_db->Prepare("DELETE FROM attempts WHERE attempt_key = ?1 AND kind = ?2")
        .Bind(1, key)
        .Bind(2, std::string(kind))
        .Run();
}

// The caller must hold m_lock and have a transaction open. A right code is used up here and a
// wrong one is counted, so the caller has to commit whatever the result is.
LobbyStore::CodeResult LobbyStore::CheckCode(const std::string& playerId, CodeKind kind,
                                             const std::string& code, int64_t now)
{
    const char* kindText = KindText(kind);
    // Comes before the code is looked at: once the limit is reached even the right code is
    // refused, and such a try is not counted.
    if (!AttemptAllowed(playerId, kindText, now))
        return CodeResult::TooManyAttempts;
    SqliteStatement read =
        m_db->Prepare("SELECT code_hash, expires FROM codes WHERE player_id = ?1 AND kind = ?2");
    read.Bind(1, playerId).Bind(2, std::string(kindText));
    // The digest of the given code is compared with the stored one in
    // constant time; a missing code costs the same digest.
    const std::string given = Sha256Hex(AsciiUpper(code));
    const bool found = read.Step();
    const std::string stored = found ? read.Text(0) : std::string(given.size(), '-');
    // A code is no longer valid in the very second it expires: with expires = 1000 it passes at
    // 999 and fails at 1000.
    const bool fresh = found && read.Int(1) > now;
    // Wrong, expired, missing and empty codes all count as a failure and give the same result, so
    // the caller cannot tell which it was.
    if (!SameSecret(given, stored) || !fresh || code.empty()) {
        NoteFailure(playerId, kindText, now);
        return CodeResult::Wrong;
    }
    // Removing the row is what makes the code work only once.
    m_db->Prepare("DELETE FROM codes WHERE player_id = ?1 AND kind = ?2")
        .Bind(1, playerId)
        .Bind(2, std::string(kindText))
        .Run();
    // Earlier mistypes then do not count against the player's next code of this kind.
    ClearFailures(playerId, kindText);
    return CodeResult::Accepted;
}

LobbyStore::CodeResult LobbyStore::ConfirmAccount(const std::string& playerId,
                                                  const std::string& code, int64_t now)
{
    cms::MutexLock lock(m_lock);
    SqliteDb::Transaction transaction(*m_db);
    const CodeResult result = CheckCode(playerId, CodeKind::Confirm, code, now);
    if (result == CodeResult::Accepted)
        m_db->Prepare("UPDATE players SET confirmed = 1 WHERE player_id = ?1")
            .Bind(1, playerId)
            .Run();
    // Commits for a wrong code too; otherwise the failure noted by CheckCode would be lost and the
    // limit would not take hold.
    transaction.Commit();
    return result;
}

// The password arrives already hashed, so the slow hashing is not done under m_lock. Salt, hash
// and iterations are replaced together, because a password can be checked only with the values its
// hash was made with.
LobbyStore::CodeResult LobbyStore::ResetPassword(const std::string& playerId,
                                                 const std::string& code,
                                                 const PasswordHash& password, int64_t now)
{
    cms::MutexLock lock(m_lock);
    SqliteDb::Transaction transaction(*m_db);
    const CodeResult result = CheckCode(playerId, CodeKind::Reset, code, now);
    if (result == CodeResult::Accepted) {
        m_db->Prepare(
                "UPDATE players SET password_salt = ?2, password_hash = ?3, "
                "password_iterations = ?4 WHERE player_id = ?1")
            .Bind(1, playerId)
            .BindBlob(2, password.salt.data(), password.salt.size())
            .BindBlob(3, password.hash.data(), password.hash.size())
            .Bind(4, static_cast<int64_t>(password.iterations))
            .Run();
        // A new password ends every session of the player, so whoever held an old token must log
        // on again.
        m_db->Prepare("DELETE FROM sessions WHERE player_id = ?1").Bind(1, playerId).Run();
        // SessionPlayer answers from m_sessions without reading the table, so an entry left here
        // would keep a deleted session working. If the commit then fails, the entries are simply
        // read again from the table.
        for (auto it = m_sessions.begin(); it != m_sessions.end();)
            it = it->second.playerId == playerId ? m_sessions.erase(it) : std::next(it);
    }
    transaction.Commit();
    return result;
}

// Unlike CheckCode, this only asks; the count rises when the caller reports a failed try through
// NoteRedeemFailure.
bool LobbyStore::RedeemAllowed(const std::string& playerId, int64_t now)
{
    cms::MutexLock lock(m_lock);
    return AttemptAllowed(playerId, kRedeemKind, now);
}

void LobbyStore::NoteRedeemFailure(const std::string& playerId, int64_t now)
{
    cms::MutexLock lock(m_lock);
    NoteFailure(playerId, kRedeemKind, now);
}

// ---------------------------------------------------------------------------
// Sessions.

std::string LobbyStore::CreateSession(const std::string& playerId, int64_t now)
{
    // 32 bytes become 64 digits, the length that SessionPlayer insists on; the two must change
    // together.
    const std::string token = RandomHex(32);
    cms::MutexLock lock(m_lock);
    // Only the digest is stored, so the token exists nowhere but in the value returned here.
    // m_sessions is not filled; the first SessionPlayer call loads the row.
    m_db->Prepare(
            "INSERT INTO sessions(token_hash, player_id, created, last_used) VALUES(?1, ?2, ?3, "
            "?3)")
        .Bind(1, Sha256Hex(token))
        .Bind(2, playerId)
        .Bind(3, now)
        .Run();
    return token;
}

// Looks in m_sessions first and in the table only for a digest it does not know, so a busy session
// needs no query for most requests.
std::optional<std::string> LobbyStore::SessionPlayer(const std::string& token, int64_t now)
{
    // Turns away malformed tokens before any hashing or locking, among them the empty text that
    // LobbyRequest::SessionToken gives when there is none.
    if (token.size() != 64)
        return std::nullopt;
    const std::string digest = Sha256Hex(token);
    cms::MutexLock lock(m_lock);
    auto known = m_sessions.find(digest);
    if (known == m_sessions.end()) {
        SqliteStatement read =
            m_db->Prepare("SELECT player_id, last_used FROM sessions WHERE token_hash = ?1");
        read.Bind(1, digest);
        if (!read.Step())
            return std::nullopt;
        // A full map is emptied instead of choosing an entry to drop. Nothing is lost, because
        // lastUsed changes in memory only together with its row.
        if (m_sessions.size() >= kKnownSessions)
            m_sessions.clear();
        known = m_sessions.emplace(digest, KnownSession{read.Text(0), read.Int(1)}).first;
    }
    KnownSession& session = known->second;
    // A session idle for exactly the limit has ended, which agrees with the strict comparison in
    // SessionAlive. The row is not deleted here.
    if (session.lastUsed + kSessionIdleSeconds <= now)
        return std::nullopt;
    // Written at most once a minute, so that busy sessions do not write on
    // every request.
    if (now - session.lastUsed >= 60) {
        // The table is written before the copy in memory. If the write throws, lastUsed keeps its
        // old value and the next request tries again.
        m_db->Prepare("UPDATE sessions SET last_used = ?2 WHERE token_hash = ?1")
            .Bind(1, digest)
            .Bind(2, now)
            .Run();
        session.lastUsed = now;
    }
    // The id is copied out while the lock is still held, so another thread that clears the map
    // cannot affect the result.
    return session.playerId;
}

// Removes the session from both places, since either one alone would let SessionPlayer accept the
// token. False means that no such row existed, as when the session was ended before.
bool LobbyStore::EndSession(const std::string& token)
{
    const std::string digest = Sha256Hex(token);
    cms::MutexLock lock(m_lock);
    m_sessions.erase(digest);
    return m_db->Prepare("DELETE FROM sessions WHERE token_hash = ?1").Bind(1, digest).Run() > 0;
}

// Takes no lock, so the caller must hold m_lock; HasSession is the form that locks. It asks the
// table, because m_sessions holds just the sessions used lately.
bool LobbyStore::SessionAlive(const std::string& playerId, int64_t now)
{
    SqliteStatement read =
        m_db->Prepare("SELECT 1 FROM sessions WHERE player_id = ?1 AND last_used + ?2 > ?3");
    read.Bind(1, playerId).Bind(2, kSessionIdleSeconds).Bind(3, now);
    return read.Step();
}

bool LobbyStore::HasSession(const std::string& playerId, int64_t now)
{
    cms::MutexLock lock(m_lock);
    return SessionAlive(playerId, now);
}

std::vector<std::string> LobbyStore::PlayersWithSessions(int64_t now)
{
    cms::MutexLock lock(m_lock);
    // DISTINCT because a player may have several sessions; LobbyService::Start opens one friends
    // list for each id returned.
    SqliteStatement read = m_db->Prepare(
        "SELECT DISTINCT player_id FROM sessions WHERE last_used + ?1 > ?2 ORDER BY player_id");
    read.Bind(1, kSessionIdleSeconds).Bind(2, now);
    std::vector<std::string> players;
    while (read.Step())
        players.push_back(read.Text(0));
    return players;
}

void LobbyStore::SetLastPing(const std::string& playerId, int64_t now)
{
    cms::MutexLock lock(m_lock);
    m_db->Prepare("UPDATE players SET last_ping = ?2 WHERE player_id = ?1")
        .Bind(1, playerId)
        .Bind(2, now)
        .Run();
}

void LobbyStore::SetActiveGame(const std::string& playerId, const std::string& gameId)
{
    cms::MutexLock lock(m_lock);
    // active_game_id has no foreign key, so the database does not check that the game exists. The
    // empty text is the column's default. An unknown player changes nothing and raises no error.
    m_db->Prepare("UPDATE players SET active_game_id = ?2 WHERE player_id = ?1")
        .Bind(1, playerId)
        .Bind(2, gameId)
        .Run();
}

// ---------------------------------------------------------------------------
// The outbox.

void LobbyStore::Mail(const std::string& playerId, const std::string& address,
                      const std::string& subject, const std::string& body, int64_t now)
{
    // Only stores the mail; nothing is sent here. The outbox has no foreign key to players, so a
    // mail stays when its player is deleted.
    cms::MutexLock lock(m_lock);
    m_db->Prepare(
            "INSERT INTO outbox(created, player_id, address, subject, body) "
            "VALUES(?1, ?2, ?3, ?4, ?5)")
        .Bind(1, now)
        .Bind(2, playerId)
        .Bind(3, address)
        .Bind(4, subject)
        .Bind(5, body)
        .Run();
}

// Gives the mails in the order of their ids and leaves the rows in place, so another call returns
// the same mails again.
std::vector<OutboxMail> LobbyStore::Outbox()
{
    cms::MutexLock lock(m_lock);
    SqliteStatement read = m_db->Prepare(
        "SELECT id, created, player_id, address, subject, body FROM outbox ORDER BY id");
    std::vector<OutboxMail> mails;
    while (read.Step()) {
        OutboxMail mail;
        mail.id = read.Int(0);
        mail.created = read.Int(1);
        mail.playerId = read.Text(2);
        mail.address = read.Text(3);
        mail.subject = read.Text(4);
        mail.body = read.Text(5);
        mails.push_back(std::move(mail));
    }
    return mails;
}
