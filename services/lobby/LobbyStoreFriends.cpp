// The lobby's friendships: one row per player in each friends list.
#include "services/lobby/LobbyStore.h"
#include "services/lobby/LobbyStoreRows.h"
#include "services/lobby/Sqlite.h"

namespace {

// Keeps each relation as up to two directed rows, where the row (owner, other) holds the owner's
// view: 'P' faces 'I' while a request is open, 'F' faces 'F' between friends, and 'B' belongs to
// the blocking side alone. The public methods take the lock, read the present status, decide, and
// then write both directions in one transaction, so a pair is never left half changed. A refused
// change returns Nothing before any write. The local helpers take the database by reference and
// count on the caller holding the lock. The list methods share one query and add online state and
// games for friends.
std::optional<char> Status(SqliteDb& db, const std::string& ownerId, const std::string& otherId)
{
    SqliteStatement read =
        db.Prepare("SELECT status FROM friendships WHERE owner_id = ?1 AND other_id = ?2");
    read.Bind(1, ownerId).Bind(2, otherId);
    if (!read.Step())
        return std::nullopt;
    return StatusAt(read, 0);
}

// Inserts the row or changes the one already there. An update touches only status and link_date,
// so a note survives when, say, 'P' becomes 'F'; link_date thus tells when the status was last
// set.
void Put(SqliteDb& db, const std::string& ownerId, const std::string& otherId, char status,
         int64_t now)
{
    db.Prepare(
          "INSERT INTO friendships(owner_id, other_id, status, link_date) VALUES(?1, ?2, ?3, ?4) "
          "ON CONFLICT(owner_id, other_id) DO UPDATE SET status = ?3, link_date = ?4")
        .Bind(1, ownerId)
        .Bind(2, otherId)
        .Bind(3, std::string(1, status))
        .Bind(4, now)
        .Run();
}

// Deletes the row unless it is a block (which only its owner lifts).
void DropUnlessBlock(SqliteDb& db, const std::string& ownerId, const std::string& otherId)
{
    db.Prepare("DELETE FROM friendships WHERE owner_id = ?1 AND other_id = ?2 AND status <> 'B'")
        .Bind(1, ownerId)
        .Bind(2, otherId)
        .Run();
}

bool PlayerExists(SqliteDb& db, const std::string& playerId)
{
    SqliteStatement read = db.Prepare("SELECT 1 FROM players WHERE player_id = ?1");
    read.Bind(1, playerId);
    return read.Step();
}

}  // namespace

// Reads one direction only: for an open request the requester's row gives 'P', while the same call
// with the ids swapped gives 'I'.
std::optional<char> LobbyStore::FriendStatus(const std::string& ownerId, const std::string& otherId)
{
    cms::MutexLock lock(m_lock);
    return Status(*m_db, ownerId, otherId);
}

LobbyStore::FriendResult LobbyStore::RequestFriend(const std::string& requesterId,
                                                   const std::string& targetId, int64_t now)
{
    cms::MutexLock lock(m_lock);
    if (requesterId == targetId)
        return FriendResult::Nothing;
    SqliteDb::Transaction transaction(*m_db);
    // Both directions are needed, because a block removes the other side's row: a blocked
    // requester has no row of its own, and only the target's row shows the 'B'.
    const std::optional<char> mine = Status(*m_db, requesterId, targetId);
    const std::optional<char> theirs = Status(*m_db, targetId, requesterId);
    if (mine == 'B' || theirs == 'B')
        return FriendResult::Nothing;
    if (mine == 'I') {
        // The target asked first: asking back is accepting.
        Put(*m_db, requesterId, targetId, 'F', now);
        Put(*m_db, targetId, requesterId, 'F', now);
    } else if (mine || theirs) {
        // Already friends or already asked: repeating a request changes nothing, not even the link
        // date.
        return FriendResult::Nothing;
    } else {
        // When Ann asks Bob, Ann's row becomes 'P' and Bob's 'I'. If Bob then asks Ann, his own
        // row reads 'I' and the branch above makes both 'F'.
        Put(*m_db, requesterId, targetId, 'P', now);
        Put(*m_db, targetId, requesterId, 'I', now);
    }
    transaction.Commit();
    return FriendResult::Done;
}

LobbyStore::FriendResult LobbyStore::RespondFriend(const std::string& ownerId,
                                                   const std::string& otherId, bool accept,
                                                   int64_t now)
{
    cms::MutexLock lock(m_lock);
    SqliteDb::Transaction transaction(*m_db);
    // Only the side that received the request can answer it. The requester's own row is 'P', so it
    // can't accept for the other; a missing row also compares unequal to 'I' and ends here.
    if (Status(*m_db, ownerId, otherId) != 'I')
        return FriendResult::Nothing;
    if (accept) {
        Put(*m_db, ownerId, otherId, 'F', now);
        Put(*m_db, otherId, ownerId, 'F', now);
    } else {
        // With both rows gone the pair is back to having no relation, so a later request is
        // possible again.
        DropUnlessBlock(*m_db, ownerId, otherId);
        DropUnlessBlock(*m_db, otherId, ownerId);
    }
    transaction.Commit();
    return FriendResult::Done;
}

// Refuses only a missing row or the owner's own block, which Unblock lifts. It therefore also
// withdraws a request the owner sent ('P') and turns down one received ('I').
LobbyStore::FriendResult LobbyStore::RemoveFriend(const std::string& ownerId,
                                                  const std::string& otherId)
{
    cms::MutexLock lock(m_lock);
    SqliteDb::Transaction transaction(*m_db);
    const std::optional<char> mine = Status(*m_db, ownerId, otherId);
    if (!mine || mine == 'B')
        return FriendResult::Nothing;
    DropUnlessBlock(*m_db, ownerId, otherId);
    DropUnlessBlock(*m_db, otherId, ownerId);
    transaction.Commit();
    return FriendResult::Done;
}

LobbyStore::FriendResult LobbyStore::Block(const std::string& ownerId, const std::string& otherId,
                                           int64_t now)
{
    cms::MutexLock lock(m_lock);
    if (ownerId == otherId)
        return FriendResult::Nothing;
    SqliteDb::Transaction transaction(*m_db);
    // Blocking again returns Nothing and so keeps the date of the first block.
    if (!PlayerExists(*m_db, otherId) || Status(*m_db, ownerId, otherId) == 'B')
        return FriendResult::Nothing;
    // Overwrites whatever the owner's row held, friend or request, and creates the row when there
    // was none.
    Put(*m_db, ownerId, otherId, 'B', now);
    // The blocked player's list loses the owner altogether. If that player had blocked the owner
    // too, both 'B' rows stand and each side lifts its own.
    DropUnlessBlock(*m_db, otherId, ownerId);
    transaction.Commit();
    return FriendResult::Done;
}

// Deletes the block without bringing back an earlier friendship; the pair has to start over with a
// request. The count of deleted rows tells whether there was a block at all.
LobbyStore::FriendResult LobbyStore::Unblock(const std::string& ownerId, const std::string& otherId)
{
    cms::MutexLock lock(m_lock);
    const int removed =
        m_db->Prepare(
                "DELETE FROM friendships WHERE owner_id = ?1 AND other_id = ?2 AND status = 'B'")
            .Bind(1, ownerId)
            .Bind(2, otherId)
            .Run();
    return removed > 0 ? FriendResult::Done : FriendResult::Nothing;
}

std::vector<FriendRow> LobbyStore::FriendRows(const std::string& ownerId, int64_t now)
{
    cms::MutexLock lock(m_lock);
    return ReadFriendRows(ownerId, nullptr, now);
}

std::optional<FriendRow> LobbyStore::FriendRowOf(const std::string& ownerId,
                                                 const std::string& otherId, int64_t now)
{
    cms::MutexLock lock(m_lock);
    std::vector<FriendRow> rows = ReadFriendRows(ownerId, &otherId, now);
    if (rows.empty())
        return std::nullopt;
    // The front element is a reference into the local vector, so without the move the row would be
    // copied, games included.
    return std::move(rows.front());
}

std::vector<FriendRow> LobbyStore::ReadFriendRows(const std::string& ownerId,
                                                  const std::string* otherId, int64_t now)
{
    // One statement serves both callers: a null ?2 switches the filter off and gives the whole
    // list. The friendship's own columns take indexes 0 to 2, so ReadPlayer starts at 3; a column
    // added before the player's must shift that number.
    SqliteStatement read = m_db->Prepare(
        "SELECT f.status, f.link_date, f.note, " LOBBY_PLAYER_COLUMNS
        " FROM friendships f JOIN players p ON p.player_id = f.other_id "
        "WHERE f.owner_id = ?1 AND (?2 IS NULL OR f.other_id = ?2) ORDER BY f.other_id");
    read.Bind(1, ownerId);
    if (otherId)
        read.Bind(2, *otherId);
    else
        read.BindNull(2);
    std::vector<FriendRow> rows;
    while (read.Step()) {
        FriendRow row;
        row.status = StatusAt(read, 0);
        row.linkDate = read.Int(1);
        row.note = read.Text(2);
        row.other = ReadPlayer(read, 3, false);
        rows.push_back(std::move(row));
    }
    // Only friends see whether the other is online and in which games.
    for (FriendRow& row : rows) {
        if (row.status != 'F')
            continue;
        // Both helpers are asked once per friend, under the lock the caller already holds.
        row.online = SessionAlive(row.other.playerId, now);
        row.games = Memberships(row.other.playerId);
    }
    return rows;
}

// Looks from the other side: whose lists hold the player, not whom the player lists. Rows of every
// status count, so owners with an open request or a block are included.
std::vector<std::string> LobbyStore::ListsShowing(const std::string& playerId)
{
    cms::MutexLock lock(m_lock);
    SqliteStatement read =
        m_db->Prepare("SELECT owner_id FROM friendships WHERE other_id = ?1 ORDER BY owner_id");
    read.Bind(1, playerId);
    std::vector<std::string> owners;
    while (read.Step())
        owners.push_back(read.Text(0));
    return owners;
}
