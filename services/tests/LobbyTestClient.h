// A scripted lobby client for the tests of the lobby services: its own
// endpoint manager on the test connection (so its own session token), one
// event sender per queue, its friends list receiver and functions that walk the
// account road. Names are given without the test's prefix.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/tests/support/NetTestSupport.h"

namespace cms {
class Connection;
}

// The password of every test account.
extern const char* const kTestPassword;

// The outcome of one request as the lobby pages judge it.
using LobbyOutcome = RequestOutcome;

class LobbyTestClient
{
  public:
    explicit LobbyTestClient(cms::Connection* connection);
    ~LobbyTestClient();
    LobbyTestClient(const LobbyTestClient&) = delete;
    LobbyTestClient& operator=(const LobbyTestClient&) = delete;

    // Sends the request on the queue, directly (7000 ms) or as a queued send
    // (3500 ms), and waits for its outcome.
    LobbyOutcome Call(const std::string& queue, const NetMsg& request, bool queued = false);

    // Logs on; on success keeps the token and the player id.
    LobbyOutcome Logon(const std::string& userName, const std::string& password = kTestPassword);
    LobbyOutcome Logoff();
    // Subscribes to the own friends list; its events go to friendsEvents.
    void WatchFriends();
    // Waits until the friends list holds (or lacks, for 0) the row of
    // otherId with this status.
    bool WaitFriend(const std::string& otherId, char status, int timeoutMs = 5000);
    // The row of otherId in the friends list; empty when there is none.
    NetMsg FriendRow(const std::string& otherId);

    NetServer manager;
    EventRecorder events;
    EventRecorder friendsEvents;
    std::unique_ptr<NetListEventReceive> friends;
    std::string playerId;
    std::string userName;
    std::string gamerTag;

  private:
    cms::Connection* m_connection;
    std::map<std::string, NetSenderEvt*> m_senders;
};

// The test's prefix put before a destination.
std::string Prefixed(const std::string& name);
// The player fields of a request: "PLAYER_ID" and more.
NetMsg Fields(std::initializer_list<std::pair<const char*, std::string>> texts);
// The nested messages of a reply, in order.
std::vector<const NetMsg*> Rows(const NetMsg& reply);
