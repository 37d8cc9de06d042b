// One participant's requests to the lobby services: its own endpoint manager
// on a connection to the broker, which carries its session token on every
// request once it has logged on. Tests only; GUI thread (the replies arrive
// as events while the event loop runs).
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
struct LobbyReply
{
    bool answered = false;  // a reply came (no time-out, no failed send)
    int code = -1;
    std::string reason;
    NetMsg reply;
    std::string Text(const char* field) const { return reply.getValueText(field, ""); }
};

// A message of text fields.
NetMsg LobbyFields(std::initializer_list<std::pair<const char*, std::string>> texts);

class LobbyCaller
{
  public:
    explicit LobbyCaller(cms::Connection* connection);
    ~LobbyCaller();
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
