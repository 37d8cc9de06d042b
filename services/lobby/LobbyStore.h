// LobbyStore: everything the lobby services keep, in one SQLite database:
// accounts (salted PBKDF2 hashes), session tokens, one-time confirmation and
// reset codes with their attempt limits, games with their memberships,
// invitations and invite codes, friendships, and the outbox that stands in
// for mail. Every change is committed before the method returns, so a
// request that was answered survives a restart of the services.
//
// The database runs in WAL mode (another process may read the outbox while
// the services run), with foreign keys on; its schema version is
// PRAGMA user_version (see LobbyStore.cpp). Every value goes into SQL through
// a bound parameter. Tokens and codes are stored only as their SHA-256.
//
// Times are seconds since 1970 UTC, passed in by the caller.
//
// Thread rules: any thread; every method runs under the store's lock and none
// does costly work (passwords are hashed by the caller, outside it).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cms/ThreadAnnotations.h"
#include "services/lobby/PasswordHash.h"

class SqliteDb;

// An account. The password is filled only by the lookups that log on.
struct PlayerRecord
{
    std::string playerId;
    std::string userName;
    int32_t userNameCode = 0;
    std::string email;
    std::string playerName;
    std::string location;
    bool confirmed = false;
    int64_t lastPing = 0;
    std::string activeGameId;
    PasswordHash password;

    // "name#code", the form friends find the player by.
    std::string GamerTag() const;
};

struct NewAccount
{
    std::string userName;
    std::string email;
    std::string playerName;
    std::string location;
    PasswordHash password;
};

struct GameRecord
{
    std::string gameId;
    std::string refereeId;
    std::string label;
    std::string description;
    std::string ruleSystemId;
    std::string imageId;
    std::vector<uint8_t> imageData;  // a picture (takes precedence over imageId)
    std::string inviteCode;
    std::optional<int64_t> lastSession;
};

// Fields of a game that an update sets; absent ones stay as they are. A
// picture replaces the image id and the other way round.
struct GameChanges
{
    std::optional<std::string> label;
    std::optional<std::string> description;
    std::optional<std::string> ruleSystemId;
    std::optional<std::string> imageId;
    std::optional<std::vector<uint8_t>> imageData;
};

// One game of a player: 'I' invited, 'P' player, 'R' referee.
struct Membership
{
    std::string gameId;
    char status = 0;
    std::optional<int64_t> lastSession;  // the player's own
};

// A member's place in a game.
struct GameMember
{
    char status = 0;  // 'I', 'P' or 'R' as in Membership
    std::string characterName;
    uint32_t colour = 0;
};

struct DirectoryEntry
{
    GameRecord game;
    char status = 0;
};

// One row of a player's friends list: the other player as the owner sees
// them. Online state and games are filled for friends ('F') only.
struct FriendRow
{
    PlayerRecord other;  // without the password
    char status = 0;     // 'F' friend, 'I' request received, 'P' request sent, 'B' blocked
    int64_t linkDate = 0;
    std::string note;
    bool online = false;
    std::vector<Membership> games;
};

struct OutboxMail
{
    int64_t id = 0;
    int64_t created = 0;
    std::string playerId;
    std::string address;
    std::string subject;
    std::string body;
};

class LobbyStore
{
  public:
    // One-time codes: what they are for.
    enum class CodeKind
    {
        Confirm,
        Reset,
    };
    enum class CodeResult
    {
        Accepted,
        Wrong,            // no such code for the player, used, expired or not equal
        TooManyAttempts,  // refused whatever the code, until the window passes
    };
    enum class AddResult
    {
        Added,
        NameTaken,
        AddressTaken,
    };
    enum class FriendResult
    {
        Done,
        Nothing,  // nothing to do (unknown, blocked, already so)
    };

    // How long a session stays valid without a request, and how long codes
    // live.
    static constexpr int64_t kSessionIdleSeconds = 24 * 3600;
    static constexpr int64_t kConfirmCodeSeconds = 24 * 3600;
    static constexpr int64_t kResetCodeSeconds = 3600;
    // Wrong codes allowed per player id and kind within the window.
    static constexpr int kMaxCodeFailures = 5;
    static constexpr int64_t kAttemptWindowSeconds = 15 * 60;

    // Opens or creates the database file and brings its schema up to date;
    // throws std::runtime_error (also for a database of a newer schema).
    explicit LobbyStore(const std::string& path);
    ~LobbyStore();
    LobbyStore(const LobbyStore&) = delete;
    LobbyStore& operator=(const LobbyStore&) = delete;

    // The schema version this build writes (PRAGMA user_version).
    static int SchemaVersion();

    // Accounts.
    bool UserNameTaken(const std::string& userName);
    // Creates an unconfirmed player with a fresh id and GamerTag code; user
    // names and addresses are unique regardless of ASCII case.
    AddResult AddPlayer(const NewAccount& account, int64_t now, std::string& playerId);
    std::optional<PlayerRecord> PlayerById(const std::string& playerId);
    // With the password hash, for the log-on.
    std::optional<PlayerRecord> PlayerByUserName(const std::string& userName);
    std::optional<PlayerRecord> PlayerByEmail(const std::string& address);
    std::optional<PlayerRecord> PlayerByGamerTag(const std::string& userName, int32_t code);

    // One-time codes: the code replaces any earlier one of its kind; codes
    // are compared without regard to ASCII case.
    void PutCode(const std::string& playerId, CodeKind kind, const std::string& code,
                 int64_t expires);
    // Confirms the account with its code (the code is used up).
    CodeResult ConfirmAccount(const std::string& playerId, const std::string& code, int64_t now);
    // Sets a new password with the reset code (the code is used up, and every
    // session of the player ends).
    CodeResult ResetPassword(const std::string& playerId, const std::string& code,
                             const PasswordHash& password, int64_t now);

    // Invite-code attempts of a player, limited like codes.
    bool RedeemAllowed(const std::string& playerId, int64_t now);
    void NoteRedeemFailure(const std::string& playerId, int64_t now);

    // Sessions. The token is 64 hexadecimal digits of 32 random bytes.
    std::string CreateSession(const std::string& playerId, int64_t now);
    // The player of a valid token, or nothing. Every game request asks, so
    // the sessions looked up are also kept in memory (this store is the only
    // writer of its sessions; ending one, or a password reset, drops it).
    std::optional<std::string> SessionPlayer(const std::string& token, int64_t now);
    // False when the token was not valid.
    bool EndSession(const std::string& token);
    bool HasSession(const std::string& playerId, int64_t now);
    // Players with a valid session, in id order.
    std::vector<std::string> PlayersWithSessions(int64_t now);
    void SetLastPing(const std::string& playerId, int64_t now);
    void SetActiveGame(const std::string& playerId, const std::string& gameId);

    // The outbox.
    void Mail(const std::string& playerId, const std::string& address, const std::string& subject,
              const std::string& body, int64_t now);
    std::vector<OutboxMail> Outbox();

    // Games. CreateGame makes the game with a fresh invite code (written into
    // game.inviteCode) and the referee's membership; false when the id exists.
    bool CreateGame(GameRecord& game, uint32_t refereeColour, const std::string& characterName,
                    int64_t now);
    std::optional<GameRecord> Game(const std::string& gameId);
    // Every game the player is invited to, plays in or referees, by label.
    std::vector<DirectoryEntry> Directory(const std::string& playerId);
    // The player's status in the game ('I', 'P' or 'R'), or nothing. Every
    // game request asks, so the answers are kept in memory until a
    // membership changes.
    std::optional<char> MemberStatus(const std::string& gameId, const std::string& playerId);
    std::optional<GameMember> Member(const std::string& gameId, const std::string& playerId);
    std::optional<std::string> GameByInviteCode(const std::string& code);
    // An invitation unless the player is already in the game; true when added.
    bool Invite(const std::string& gameId, const std::string& playerId);
    // An invitation becomes membership 'P'; false when not invited.
    bool Join(const std::string& gameId, const std::string& playerId,
              const std::string& characterName);
    // A player or the referee starts a session of the game.
    void Activate(const std::string& gameId, const std::string& playerId,
                  const std::string& characterName, int64_t now);
    // Removes a membership or invitation; false when there was none.
    bool RemoveMember(const std::string& gameId, const std::string& playerId);
    void UpdateGame(const std::string& gameId, const GameChanges& changes);
    // The games that had a session, in id order.
    std::vector<std::string> StartedGames();
    // Deletes the game with its memberships and its state (the game tables);
    // returns who was in it.
    std::vector<std::string> DeleteGame(const std::string& gameId);

    // Friendships. Each player has one row per other player in the list.
    std::optional<char> FriendStatus(const std::string& ownerId, const std::string& otherId);
    // A request from requester to target: requester's row 'P', target's 'I';
    // when the target asked first, both become friends. Nothing for a pair
    // with a block, or one that already has rows.
    FriendResult RequestFriend(const std::string& requesterId, const std::string& targetId,
                               int64_t now);
    // The answer to a request received from other: accept makes both rows
    // 'F', reject deletes both.
    FriendResult RespondFriend(const std::string& ownerId, const std::string& otherId, bool accept,
                               int64_t now);
    // Removes both rows (a block of the other side stays).
    FriendResult RemoveFriend(const std::string& ownerId, const std::string& otherId);
    // The owner's row becomes 'B'; the other side's row goes (unless it is a
    // block of its own).
    FriendResult Block(const std::string& ownerId, const std::string& otherId, int64_t now);
    FriendResult Unblock(const std::string& ownerId, const std::string& otherId);
    // The rows of a list, in the other players' id order.
    std::vector<FriendRow> FriendRows(const std::string& ownerId, int64_t now);
    std::optional<FriendRow> FriendRowOf(const std::string& ownerId, const std::string& otherId,
                                         int64_t now);
    // The owners of the lists that hold a row of the player.
    std::vector<std::string> ListsShowing(const std::string& playerId);

  private:
    void CreateSchema() REQUIRES(m_lock);
    CodeResult CheckCode(const std::string& playerId, CodeKind kind, const std::string& code,
                         int64_t now) REQUIRES(m_lock);
    bool AttemptAllowed(const std::string& key, const char* kind, int64_t now) REQUIRES(m_lock);
    void NoteFailure(const std::string& key, const char* kind, int64_t now) REQUIRES(m_lock);
    void ClearFailures(const std::string& key, const char* kind) REQUIRES(m_lock);
    std::optional<PlayerRecord> OnePlayer(const char* where, const std::string& a,
                                          std::optional<int64_t> b, bool withPassword);
    std::vector<Membership> Memberships(const std::string& playerId) REQUIRES(m_lock);
    // The rows of a list, or of one other player in it when otherId is given.
    std::vector<FriendRow> ReadFriendRows(const std::string& ownerId, const std::string* otherId,
                                          int64_t now) REQUIRES(m_lock);
    bool SessionAlive(const std::string& playerId, int64_t now) REQUIRES(m_lock);

    // A session as stored: its player and when it was last used.
    struct KnownSession
    {
        std::string playerId;
        int64_t lastUsed = 0;
    };
    // At most so many sessions (and member statuses) are kept in memory;
    // beyond, they start over.
    static constexpr size_t kKnownSessions = 4096;

    // Every use of the database holds it; the private helpers need it held.
    cms::Mutex m_lock;
    std::unique_ptr<SqliteDb> m_db GUARDED_BY(m_lock);
    // The sessions looked up, by token hash, as the database holds them.
    std::unordered_map<std::string, KnownSession> m_sessions GUARDED_BY(m_lock);
    // The member statuses looked up, by game id and player id, as the
    // database holds them (nothing: not a member).
    std::unordered_map<std::string, std::optional<char>> m_statuses GUARDED_BY(m_lock);
};
