// The scripted lobby client of the lobby services' tests.
#include "services/tests/LobbyTestClient.h"

#include <gtest/gtest.h>

#include <sstream>

#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/tests/support/NetTestApp.h"
#include "services/tests/support/StandIn.h"

// Plays one client of the lobby in a test. Requests go through Call, which keeps one sender per
// queue and waits for the outcome recorded in events; Logon and Logoff build on it and set or
// clear the session token. WatchFriends starts the receiver that FriendRow and WaitFriend read,
// and its list name needs the playerId that Logon stores. The free functions at the end build
// names and requests and take replies apart.
const char* const kTestPassword = "Secret99";

LobbyTestClient::LobbyTestClient(cms::Connection* connection) : m_connection(connection)
{
    manager.SetConnection(connection);
}

// The work is done in the body because events, the sink given to the senders, is declared after
// manager and so is destroyed before it.
LobbyTestClient::~LobbyTestClient()
{
    if (friends)
        friends->Stop();
    manager.DeleteAll();
}

LobbyOutcome LobbyTestClient::Call(const std::string& queue, const NetMsg& request, bool queued)
{
    // A reference to the map's slot, so the sender created below is kept and reused by the next
    // call on the same queue.
    NetSenderEvt*& sender = m_senders[queue];
    if (!sender)
        sender = manager.CreateSenderEvt(&events, Prefixed(queue), false);
    // Taken before the send, so that outcomes of earlier calls in the same recorder are not
    // mistaken for this one.
    const size_t before = events.sender.size();
    if (queued) {
        SetAppDelayedSendHandler([](NetListEventDelayedSend& e) { e.Send(); });
        // The delayed send goes to the application object when the sink does
        // not take it; the recorder takes only sender events.
        sender->SendDelayed(request);
    } else {
        sender->Send(request, kRequestTimeoutMs);
    }
    return AwaitOutcome(events, before, RunLoopUntil);
}

LobbyOutcome LobbyTestClient::Logon(const std::string& name, const std::string& password)
{
    NetMsg request;
    request.addString("USERNAME", name);
    request.addString("PASSWORD", password);
    LobbyOutcome outcome = Call("LOBBY.SERVICE.PLAYER.LOGON", request);
    // A refused or unanswered logon leaves the token, playerId and names as they were.
    if (outcome.answered && outcome.code == 0) {
        manager.SetSessionToken(outcome.Text("SESSION_TOKEN"));
        playerId = outcome.Text("PLAYER_ID");
        userName = name;
        gamerTag = outcome.Text("GAMER_TAG");
    }
    return outcome;
}

LobbyOutcome LobbyTestClient::Logoff()
{
    NetMsg request;
    request.addString("PLAYER_ID", playerId);
    request.addBool("ACTIVE", false);
    LobbyOutcome outcome = Call("LOBBY.SERVICE.PLAYER.LOGOFF", request);
    // Cleared only after the call, so the logoff request still goes out under the session, and
    // cleared whatever the outcome. The playerId stays.
    manager.ClearSessionToken();
    return outcome;
}

void LobbyTestClient::WatchFriends()
{
    friends = std::make_unique<NetListEventReceive>(&friendsEvents, "FRIEND_ID");
    ASSERT_TRUE(friends->Start(m_connection, Prefixed("LOBBY.LIST." + playerId + ".FRIENDS")));
}

NetMsg LobbyTestClient::FriendRow(const std::string& otherId)
{
    // The lock covers both the search and the copy into the return value; the caller's row no
    // longer depends on the list.
    std::lock_guard<NetList> lock(*friends);
    auto it = friends->find(otherId);
    return it == friends->end() ? NetMsg() : it->second;
}

bool LobbyTestClient::WaitFriend(const std::string& otherId, char status, int timeoutMs)
{
    return RunLoopUntil(
        [&] {
            const NetMsg row = FriendRow(otherId);
            // Status 0 asks for absence, which FriendRow shows as a message without fields.
            if (status == 0)
                return row.getFieldCount() == 0;
            return row.getValueText("STATUS", "") == std::string(1, status);
        },
        timeoutMs);
}

std::string Prefixed(const std::string& name)
{
    return TestPrefix() + name;
}

NetMsg Fields(std::initializer_list<std::pair<const char*, std::string>> texts)
{
    NetMsg m;
    for (const auto& [name, value] : texts)
        m.addString(name, value);
    return m;
}

std::vector<const NetMsg*> Rows(const NetMsg& reply)
{
    // The pointers come from the reply's own fields, so the reply must outlive the result. Fields
    // of other types and null messages are skipped.
    std::vector<const NetMsg*> rows;
    for (uint32_t i = 0; i < reply.getFieldCount(); ++i)
        if (reply.fieldAt(i).getType() == NETMSG_MSG && reply.fieldAt(i).msgValue())
            rows.push_back(reply.fieldAt(i).msgValue());
    return rows;
}
