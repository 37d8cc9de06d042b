// The lobby's games, memberships, invitations and invite codes.
#include "services/lobby/LobbyRandom.h"
#include "services/lobby/LobbyStore.h"
#include "services/lobby/LobbyStoreRows.h"
#include "services/lobby/LobbyText.h"
#include "services/lobby/Sqlite.h"

namespace {

// CreateGame draws a code of this many characters and draws again while another game has it.
constexpr size_t kInviteCodeLength = 8;

// Member colours (red + green * 256 + blue * 65536) given in order of
// joining, after the referee's own.
constexpr uint32_t kMemberColours[] = {
    0x00C000, 0xC00000, 0x00C0C0, 0xC000C0, 0xC0C000, 0x0080FF, 0xFF8000, 0x8000FF,
};

// ReadGame reads these columns by position, from 0 to 8, so a change here must be made there in
// the same order. Directory puts the membership status after them and reads it as column 9, a
// number that moves when a column is added. The queries must call the games table "g".
#define LOBBY_GAME_COLUMNS                                                            \
    "g.game_id, g.referee_id, g.label, g.description, g.rule_system_id, g.image_id, " \
    "g.image_data, g.invite_code, g.last_session"

GameRecord ReadGame(const SqliteStatement& row)
{
    GameRecord g;
    g.gameId = row.Text(0);
    g.refereeId = row.Text(1);
    g.label = row.Text(2);
    g.description = row.Text(3);
    g.ruleSystemId = row.Text(4);
    g.imageId = row.Text(5);
    g.imageData = row.Blob(6);
    g.inviteCode = row.Text(7);
    // The column is NULL until Activate first runs for the game, hence the optional read.
    g.lastSession = row.OptionalInt(8);
    return g;
}

}  // namespace

// Writes the game and its referee's membership in one transaction, so that no game exists without
// its referee. Returns false, with nothing inserted, when the game id is in use. The invite code
// in game is replaced by the one drawn here, which is how the caller learns it.
bool LobbyStore::CreateGame(GameRecord& game, uint32_t refereeColour,
                            const std::string& characterName, int64_t now)
{
    cms::MutexLock lock(m_lock);
    m_statuses.clear();  // a membership changes
    SqliteDb::Transaction transaction(*m_db);
    {
        SqliteStatement exists = m_db->Prepare("SELECT 1 FROM games WHERE game_id = ?1");
        exists.Bind(1, game.gameId);
        if (exists.Step())
            return false;
    }
    // Each round draws a new code and leaves the loop once no game has it. The lock stays held
    // from this check to the insert, so a second CreateGame on this store cannot take the same
    // code in between.
    for (;;) {
        game.inviteCode = NewLobbyCode(kInviteCodeLength);
        SqliteStatement taken = m_db->Prepare("SELECT 1 FROM games WHERE invite_code = ?1");
        taken.Bind(1, game.inviteCode);
        if (!taken.Step())
            break;
    }
    SqliteStatement insert = m_db->Prepare(
        "INSERT INTO games(game_id, referee_id, label, description, rule_system_id, image_id, "
        "image_data, invite_code, created) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    insert.Bind(1, game.gameId)
        .Bind(2, game.refereeId)
        .Bind(3, game.label)
        .Bind(4, game.description)
        .Bind(5, game.ruleSystemId)
        .Bind(6, game.imageId)
        .Bind(8, game.inviteCode)
        .Bind(9, now);
    // A game without a picture gets NULL, the same value that UpdateGame writes when a game
    // changes to an image id.
    if (game.imageData.empty())
        insert.BindNull(7);
    else
        insert.BindBlob(7, game.imageData.data(), game.imageData.size());
    insert.Run();
    // The referee is a member like the others, with status 'R'. Directory therefore lists the game
    // for its referee too, and the count in Invite includes this row.
    m_db->Prepare(
            "INSERT INTO memberships(game_id, player_id, status, character_name, colour) "
            "VALUES(?1, ?2, 'R', ?3, ?4)")
        .Bind(1, game.gameId)
        .Bind(2, game.refereeId)
        .Bind(3, characterName)
        .Bind(4, static_cast<int64_t>(refereeColour))
        .Run();
    transaction.Commit();
    return true;
}

std::optional<GameRecord> LobbyStore::Game(const std::string& gameId)
{
    cms::MutexLock lock(m_lock);
    SqliteStatement read =
        m_db->Prepare("SELECT " LOBBY_GAME_COLUMNS " FROM games g WHERE g.game_id = ?1");
    read.Bind(1, gameId);
    if (!read.Step())
        return std::nullopt;
    return ReadGame(read);
}

std::vector<DirectoryEntry> LobbyStore::Directory(const std::string& playerId)
{
    cms::MutexLock lock(m_lock);
    // The join starts from the player's memberships, so games the player is only invited to are
    // listed as well, with their status. Ordering by id after the label keeps games of the same
    // label in a stable order.
    SqliteStatement read =
        m_db->Prepare("SELECT " LOBBY_GAME_COLUMNS
                      ", m.status FROM memberships m "
                      "JOIN games g ON g.game_id = m.game_id WHERE m.player_id = ?1 "
                      "ORDER BY g.label, g.game_id");
    read.Bind(1, playerId);
    std::vector<DirectoryEntry> entries;
    while (read.Step()) {
        DirectoryEntry entry;
        entry.game = ReadGame(read);
        entry.status = StatusAt(read, 9);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Answers from m_statuses where it can and reads the table only for a pair not asked about since
// the last clear. The methods here that add, change or delete a membership's status clear that map
// under the same lock; a new one must do so too, or this returns an outdated status.
std::optional<char> LobbyStore::MemberStatus(const std::string& gameId, const std::string& playerId)
{
    // The line break keeps the two ids apart: without it "ab" with "c" and "a" with "bc" would
    // share a key. Ids that pass IsLobbyId cannot contain one.
    const std::string key = gameId + '\n' + playerId;
    cms::MutexLock lock(m_lock);
    auto known = m_statuses.find(key);
    if (known != m_statuses.end())
        return known->second;
    SqliteStatement read =
        m_db->Prepare("SELECT status FROM memberships WHERE game_id = ?1 AND player_id = ?2");
    read.Bind(1, gameId).Bind(2, playerId);
    std::optional<char> status;
    if (read.Step())
        status = StatusAt(read, 0);
    // A full map is emptied as a whole instead of dropping single entries. This costs only new
    // reads, since every entry can be read from the table again.
    if (m_statuses.size() >= kKnownSessions)
        m_statuses.clear();
    // An empty status, meaning no membership, is remembered as well. Repeated questions about a
    // stranger then need no query, and this is why adding a member must clear the map and not just
    // changing one.
    m_statuses.emplace(key, status);
    return status;
}

std::vector<std::string> LobbyStore::StartedGames()
{
    cms::MutexLock lock(m_lock);
    // CreateGame leaves last_session out and Activate sets it, so a game counts as started from
    // its first activation.
    SqliteStatement read =
        m_db->Prepare("SELECT game_id FROM games WHERE last_session IS NOT NULL ORDER BY game_id");
    std::vector<std::string> games;
    while (read.Step())
        games.push_back(read.Text(0));
    return games;
}

// Reads the table every time, because m_statuses holds only the status and not the character name
// or the colour. Empty when the player has no membership of any status in the game.
std::optional<GameMember> LobbyStore::Member(const std::string& gameId, const std::string& playerId)
{
    cms::MutexLock lock(m_lock);
    SqliteStatement read = m_db->Prepare(
        "SELECT status, character_name, colour FROM memberships "
        "WHERE game_id = ?1 AND player_id = ?2");
    read.Bind(1, gameId).Bind(2, playerId);
    if (!read.Step())
        return std::nullopt;
    GameMember member;
    member.status = StatusAt(read, 0);
    member.characterName = read.Text(1);
    // The colour is stored as a 64-bit integer, so values with the top bit of the 32 set stay
    // positive in the table and come back unchanged here.
    member.colour = static_cast<uint32_t>(read.Int(2));
    return member;
}

std::optional<std::string> LobbyStore::GameByInviteCode(const std::string& code)
{
    cms::MutexLock lock(m_lock);
    SqliteStatement read = m_db->Prepare("SELECT game_id FROM games WHERE invite_code = ?1");
    // The code is raised to upper case first, so a player may type it in either case: "ab12" and
    // "AB12" look for the same game.
    read.Bind(1, AsciiUpper(code));
    if (!read.Step())
        return std::nullopt;
    return read.Text(0);
}

// Adds a membership with status 'I' and a colour; the character name waits for Join. Returns false
// when the player already has a membership in the game, whatever its status, and leaves that row
// as it was.
bool LobbyStore::Invite(const std::string& gameId, const std::string& playerId)
{
    cms::MutexLock lock(m_lock);
    m_statuses.clear();  // a membership changes
    SqliteDb::Transaction transaction(*m_db);
    SqliteStatement count = m_db->Prepare("SELECT COUNT(*) FROM memberships WHERE game_id = ?1");
    count.Bind(1, gameId);
    const int64_t members = count.Step() ? count.Int(0) : 0;
    // The count covers every membership row, the referee's and open invitations included, and the
    // remainder wraps it round the eight colours. Counts of 1 and 9 both give index 1, 0xC00000.
    // As RemoveMember lowers the count, two members can have the same colour.
    const uint32_t colour =
        kMemberColours[static_cast<size_t>(members) % (sizeof kMemberColours / sizeof(uint32_t))];
    // The conflict clause makes a repeated invitation change no row instead of failing, and the
    // row count then tells the two cases apart. SQLite accepts this clause only with a unique key
    // over exactly these two columns.
    const bool added = m_db->Prepare(
                               "INSERT INTO memberships(game_id, player_id, status, colour) "
                               "VALUES(?1, ?2, 'I', ?3) ON CONFLICT(game_id, player_id) DO NOTHING")
                           .Bind(1, gameId)
                           .Bind(2, playerId)
                           .Bind(3, static_cast<int64_t>(colour))
                           .Run() > 0;
    transaction.Commit();
    return added;
}

// Turns an invitation into a full membership and keeps the colour that Invite chose. Returns false
// when there is no open invitation.
bool LobbyStore::Join(const std::string& gameId, const std::string& playerId,
                      const std::string& characterName)
{
    cms::MutexLock lock(m_lock);
    m_statuses.clear();  // a membership changes
    // The test for 'I' is part of the update, so check and change are one step. It also keeps a
    // referee's 'R' from becoming 'P', and a second Join from changing the name of a player who
    // has joined.
    return m_db->Prepare(
                   "UPDATE memberships SET status = 'P', character_name = ?3 "
                   "WHERE game_id = ?1 AND player_id = ?2 AND status = 'I'")
               .Bind(1, gameId)
               .Bind(2, playerId)
               .Bind(3, characterName)
               .Run() > 0;
}

// Records a session start in three tables within one transaction: the member's and the game's last
// session, and the player's active game. m_statuses can stay as it is, because no status is
// written.
void LobbyStore::Activate(const std::string& gameId, const std::string& playerId,
                          const std::string& characterName, int64_t now)
{
    cms::MutexLock lock(m_lock);
    SqliteDb::Transaction transaction(*m_db);
    // An empty characterName means no new name, so the CASE writes the stored one back.
    m_db->Prepare(
            "UPDATE memberships SET last_session = ?3, character_name = "
            "CASE WHEN ?4 <> '' THEN ?4 ELSE character_name END "
            "WHERE game_id = ?1 AND player_id = ?2")
        .Bind(1, gameId)
        .Bind(2, playerId)
        .Bind(3, now)
        .Bind(4, characterName)
        .Run();
    m_db->Prepare("UPDATE games SET last_session = ?2 WHERE game_id = ?1")
        .Bind(1, gameId)
        .Bind(2, now)
        .Run();
    m_db->Prepare("UPDATE players SET active_game_id = ?2 WHERE player_id = ?1")
        .Bind(1, playerId)
        .Bind(2, gameId)
        .Run();
    transaction.Commit();
}

// Deletes the membership whatever its status, so it withdraws an open invitation as well as
// removing a player who joined. The result tells whether there was a row.
bool LobbyStore::RemoveMember(const std::string& gameId, const std::string& playerId)
{
    cms::MutexLock lock(m_lock);
    m_statuses.clear();  // a membership changes
    SqliteDb::Transaction transaction(*m_db);
    const bool removed =
        m_db->Prepare("DELETE FROM memberships WHERE game_id = ?1 AND player_id = ?2")
            .Bind(1, gameId)
            .Bind(2, playerId)
            .Run() > 0;
    // An empty text stands for no active game. The test on active_game_id leaves the player alone
    // when another game is the active one.
    m_db->Prepare(
            "UPDATE players SET active_game_id = '' WHERE player_id = ?2 AND active_game_id = ?1")
        .Bind(1, gameId)
        .Bind(2, playerId)
        .Run();
    transaction.Commit();
    return removed;
}

// Writes only the fields that are set in changes, all in one transaction. A field set to an empty
// text is still a change and clears the column; only an unset one keeps its value.
void LobbyStore::UpdateGame(const std::string& gameId, const GameChanges& changes)
{
    cms::MutexLock lock(m_lock);
    SqliteDb& db = *m_db;
    SqliteDb::Transaction transaction(db);
    // The statements passed here must take the game id as ?1 and the new value as ?2.
    const auto set = [&](const char* sql, const std::string& value) {
        db.Prepare(sql).Bind(1, gameId).Bind(2, value).Run();
    };
    if (changes.label)
        set("UPDATE games SET label = ?2 WHERE game_id = ?1", *changes.label);
    if (changes.description)
        set("UPDATE games SET description = ?2 WHERE game_id = ?1", *changes.description);
    if (changes.ruleSystemId)
        set("UPDATE games SET rule_system_id = ?2 WHERE game_id = ?1", *changes.ruleSystemId);
    // A game shows either its own picture or one named by id, so setting one clears the other.
    // When both are given the picture data wins and the id is ignored.
    if (changes.imageData) {
        SqliteStatement picture =
            m_db->Prepare("UPDATE games SET image_data = ?2, image_id = '' WHERE game_id = ?1");
        picture.Bind(1, gameId).BindBlob(2, changes.imageData->data(), changes.imageData->size());
        picture.Run();
    } else if (changes.imageId) {
        set("UPDATE games SET image_id = ?2, image_data = NULL WHERE game_id = ?1",
            *changes.imageId);
    }
    transaction.Commit();
}

// Returns the ids of all who had a membership, the referee and invited players included, so the
// caller still has them once the game is gone.
std::vector<std::string> LobbyStore::DeleteGame(const std::string& gameId)
{
    cms::MutexLock lock(m_lock);
    m_statuses.clear();  // a membership changes
    SqliteDb::Transaction transaction(*m_db);
    std::vector<std::string> members;
    {
        // Read before the deletes below, while the membership rows are sure to be there.
        SqliteStatement read = m_db->Prepare(
            "SELECT player_id FROM memberships WHERE game_id = ?1 ORDER BY player_id");
        read.Bind(1, gameId);
        while (read.Step())
            members.push_back(read.Text(0));
    }
    // Players who had this game active are set to none, so that no account points at a deleted
    // game.
    m_db->Prepare("UPDATE players SET active_game_id = '' WHERE active_game_id = ?1")
        .Bind(1, gameId)
        .Run();
    m_db->Prepare("DELETE FROM games WHERE game_id = ?1").Bind(1, gameId).Run();
    // The state of the game goes with it.
    for (const char* sql :
         {"DELETE FROM game_members WHERE game_id = ?1", "DELETE FROM game_data WHERE game_id = ?1",
          "DELETE FROM game_chat WHERE game_id = ?1",
          "DELETE FROM game_handouts WHERE game_id = ?1",
          "DELETE FROM game_durodives WHERE game_id = ?1",
          "DELETE FROM game_object_lists WHERE game_id = ?1",
          "DELETE FROM game_objects WHERE game_id = ?1"})
        m_db->Prepare(sql).Bind(1, gameId).Run();
    transaction.Commit();
    return members;
}

std::vector<Membership> LobbyStore::Memberships(const std::string& playerId)
{
    // Reads the memberships alone, without the join that Directory makes, so no game texts or
    // pictures are loaded.
    SqliteStatement read = m_db->Prepare(
        "SELECT game_id, status, last_session FROM memberships WHERE player_id = ?1 "
        "ORDER BY game_id");
    read.Bind(1, playerId);
    std::vector<Membership> games;
    while (read.Step()) {
        Membership m;
        m.gameId = read.Text(0);
        m.status = StatusAt(read, 1);
        // This is the player's own last session in the game, not the game's; it is empty until
        // Activate runs for that player.
        m.lastSession = read.OptionalInt(2);
        games.push_back(std::move(m));
    }
    return games;
}
