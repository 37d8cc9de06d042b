// One participant's requests to the lobby services: its own endpoint manager
// on a connection to the broker, which carries its session token on every
// request once it has logged on; and the lobby's steps that make accounts
// and a game with its members. The names have no prefix: the services run on
// a broker of their own, as in a deployment. Tests only; GUI thread (the
// replies arrive as events while the event loop runs).
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/tests/support/NetTestSupport.h"

namespace cms {
class Connection;
}

// The outcome of one request.
using LobbyReply = RequestOutcome;

// A message of text fields.
NetMsg LobbyFields(std::initializer_list<std::pair<const char*, std::string>> texts);

class LobbyCaller
{
  public:
    LobbyCaller() = default;
    explicit LobbyCaller(cms::Connection* connection);
    ~LobbyCaller();
    void SetConnection(cms::Connection* connection);
    // Ends every sender of the manager.
    void DeleteAll();
    LobbyCaller(const LobbyCaller&) = delete;
    LobbyCaller& operator=(const LobbyCaller&) = delete;

    // Sends the request on queue and waits up to 9 s for its outcome.
    LobbyReply Call(const std::string& queue, const NetMsg& request);
    // "LOBBY.SERVICE.PLAYER.LOGON"; on success keeps the id, the session
    // token (given to the manager) and the voice credential.
    LobbyReply Logon(const std::string& userName, const std::string& password);

    std::string playerId;
    std::string token;
    std::string voicePassword;

  private:
    NetServer m_manager;
    EventRecorder m_events;
};

// The lobby's steps; each answers the outcome of its (last) request.
// A confirmed account: "PLAYER.ADD" with password, then "PLAYER.CONFIRM" with
// the code mailed into the stand-in's database; the new id in id.
LobbyReply MakeAccount(LobbyCaller& c, const std::string& database, const std::string& userName,
                       const std::string& password, const std::string& playerName, std::string& id);
// The logged-on referee's game "Table" (rule system "Sample"), the referee
// playing "Dungeon Master" as refereeName.
LobbyReply CreateGame(LobbyCaller& referee, const std::string& gameId,
                      const std::string& refereeName);
// The game's invite code from the referee's directory; "" without one.
std::string InviteCode(LobbyCaller& referee, const std::string& gameId);
// The logged-on player redeems the code and joins the game as character.
LobbyReply JoinByInvite(LobbyCaller& player, const std::string& gameId, const std::string& code,
                        const std::string& character, const std::string& playerName);
// The member's fields of the lobby's game requests.
NetMsg MemberFields(const LobbyCaller& member, const std::string& gameId,
                    const std::string& playerName);
// The member activates the game in the lobby, so that the services host it.
LobbyReply ActivateGame(LobbyCaller& member, const std::string& gameId,
                        const std::string& playerName);
