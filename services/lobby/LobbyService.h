// LobbyService: the lobby's services on the broker. It answers every lobby
// request queue ("LOBBY.SERVICE.PLAYER.*", "LOBBY.SERVICE.GAME.*",
// "LOBBY.SERVICE.FRIENDS.*"), keeps the friends lists of the players who are
// logged on live, and posts the progress of new games to
// "LOBBY.SERVICE.GAME.NEW.PROGRESS.<game id>". Its state is the LobbyStore.
//
// Identity: the log-on reply carries "SESSION_TOKEN"; every request that
// needs an identity must carry a valid one (else CODE 2, "Not logged on"),
// and every field that names the requester ("PLAYER_ID", "REFEREE_ID") must
// name the token's player. Rights (referee only, own id only, friends only)
// are checked against that player, never against what the request says.
//
//   LobbyService lobby(host, options);   // opens the database; throws
//   lobby.Start();                       // serves; throws cms::CMSException
//   ...
//   host.Stop();                         // the lists stop with the host
//
// Thread rules: construction and Start on the main thread, before the host
// stops; the requests run on their listeners' delivery threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/game/GameService.h"
#include "services/lobby/FriendsLists.h"
#include "services/lobby/LobbyStore.h"
#include "services/lobby/LogonGate.h"
#include "services/lobby/PasswordHash.h"
#include "services/lobby/RuleSystems.h"
#include "services/lobby/VoiceSubscribers.h"

class LobbyRequest;
class NetMsg;
class ServiceHost;

// The password hashes that run at once (log-on).
constexpr int kHashSlots = 4;

struct LobbyOptions
{
    std::string databasePath;
    std::string rulesFolder;
    // PBKDF2 iterations of new password hashes.
    int32_t hashIterations = kDefaultHashIterations;
    // The voice registrar's accounts (VoiceSubscribers); empty: the log-on
    // reply carries no voice credential.
    std::string voiceSubscribersPath;
};

class LobbyService
{
  public:
    // Opens the database and reads the rules folder; throws
    // std::runtime_error when the database cannot be opened.
    LobbyService(ServiceHost& host, const LobbyOptions& options);
    LobbyService(const LobbyService&) = delete;
    LobbyService& operator=(const LobbyService&) = delete;
    ~LobbyService();

    // Listens on every lobby queue, publishes the friends lists of the
    // players whose sessions are still valid, and stops them when the host
    // stops. Throws cms::CMSException when the broker refuses a listener.
    void Start();
    // Publishes every friends list anew on the host's present connection,
    // rebuilt from the database (after the host got a new connection).
    void Reconnected();

    const RuleSystems& GetRuleSystems() const { return m_rules; }

  private:
    using Handler = void (LobbyService::*)(LobbyRequest&);
    // Listens on the queue with listeners delivery threads; a handler that
    // throws gets its request refused with CODE 8 and the failure logged.
    void Serve(const char* queue, Handler handler, int listeners = 1);
    // The token's player; refuses "Not logged on" without a valid token.
    bool Authenticate(LobbyRequest& request, std::string& playerId);
    // The token's player and the game named by "GAME_ID"; refuses without a
    // valid token (CODE 2), for no such game (CODE 4) and, with referee,
    // unless the player is the game's referee (CODE 3).
    bool RequestedGame(LobbyRequest& request, bool referee, std::string& playerId,
                       GameRecord& game);
    // One message on the game's progress queue.
    void Progress(const std::string& gameId, int32_t percent, const std::string& text,
                  bool complete, bool failure);
    // The game broker's address for the clients (the host's, without options).
    std::string GameBrokerUrl() const;
    static std::string DbConnect(const std::string& gameId);
    static int64_t Now();

    // Runs work (a password hash) on a hashing slot taken with standing (see
    // LogonGate); refuses as busy (CODE 8) when none comes free in time.
    bool Hashing(LobbyRequest& r, LogonGate::Standing standing, const std::function<void()>& work);
    // Player requests (LobbyPlayerRequests.cpp).
    void Logon(LobbyRequest& r);
    void Logoff(LobbyRequest& r);
    void Ping(LobbyRequest& r);
    void Password(LobbyRequest& r);
    void ResetPassword(LobbyRequest& r);
    void AddPlayer(LobbyRequest& r);
    void CheckUserName(LobbyRequest& r);
    void Confirm(LobbyRequest& r);
    // Game requests (LobbyGameRequests.cpp). OwnPlaceInGame reads what a
    // join or start of a game names (the player's own id, the game and the
    // character name) and the player's status in the game.
    bool OwnPlaceInGame(LobbyRequest& r, std::string& player, GameRecord& game,
                        std::string& characterName, std::optional<char>& status);
    void Directory(LobbyRequest& r);
    void Join(LobbyRequest& r);
    void Activate(LobbyRequest& r);
    void Leave(LobbyRequest& r);
    void RedeemInvite(LobbyRequest& r);
    void FetchRuleSystems(LobbyRequest& r);
    void NewGame(LobbyRequest& r);
    void UpdateGame(LobbyRequest& r);
    void DeleteGame(LobbyRequest& r);
    void Invite(LobbyRequest& r);
    // Friend requests (LobbyFriendRequests.cpp).
    void AddFriend(LobbyRequest& r);
    void RespondFriend(LobbyRequest& r);
    void DeleteFriend(LobbyRequest& r);
    void UnblockFriend(LobbyRequest& r);
    // Publishes both players' rows in each other's lists.
    void RefreshPair(const std::string& a, const std::string& b);

    ServiceHost& m_host;
    LobbyOptions m_options;
    LobbyStore m_store;
    RuleSystems m_rules;
    FriendsLists m_lists;
    GameService m_games;
    std::unique_ptr<VoiceSubscribers> m_voice;  // null without voiceSubscribersPath
    LogonGate m_logons{kHashSlots};
};
