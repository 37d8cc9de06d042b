// FriendsLists: the live friends lists of the players who are logged on, one
// replicated list "LOBBY.LIST.<player id>.FRIENDS" each, keyed by "FRIEND_ID".
// Every row is built from the store (FriendRowMessage), so a list can always
// be rebuilt from the database: after a restart for the players whose
// sessions are still valid, and after a new broker connection (RestartAll).
//
// A change is published by refreshing the rows it touched: each is read from
// the store and published as a change of the held row (kind 1), an addition,
// or a deletion when the store no longer has it; rows that did not change
// are not sent. A key is never deleted and added in one batch.
//
// Thread rules: any thread. One lock serialises every list operation, and the
// rows are read from the store under it, so the row published last is always
// the store's latest.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TtGameLib/NetMsg.h"
#include "cms/ThreadAnnotations.h"
#include "services/lobby/LobbyStore.h"

class NetListSend;

namespace cms {
class Connection;
}

// The row of a friends list for the store's row.
NetMsg FriendRowMessage(const FriendRow& row);

class FriendsLists
{
  public:
    // name: the full topic name of a destination (the host's prefix first).
    FriendsLists(LobbyStore& store, std::function<std::string(const std::string&)> name);
    // StopAll.
    ~FriendsLists();
    FriendsLists(const FriendsLists&) = delete;
    FriendsLists& operator=(const FriendsLists&) = delete;

    // The connection the lists are published on (not owned).
    void SetConnection(cms::Connection* connection);

    // Starts publishing the player's list, filled from the store, unless it
    // is published already. False when the broker refused it (logged).
    bool Open(const std::string& playerId, int64_t now);
    // Stops publishing the player's list.
    void Close(const std::string& playerId);
    bool IsOpen(const std::string& playerId);

    // Publishes, in owner's list when it is open, the rows of others as the
    // store has them now.
    void Refresh(const std::string& ownerId, const std::vector<std::string>& others, int64_t now);
    // The player's row in every open list that shows the player.
    void RefreshEverywhere(const std::string& playerId, int64_t now);
    // Every open list rebuilt from the store and started anew on connection
    // (a new broker connection): receivers get a full snapshot.
    void RestartAll(cms::Connection* connection, int64_t now);
    // Stops every list but keeps it, with its rows, for RestartAll (the
    // connection is going).
    void PauseAll();
    // Stops every list.
    void StopAll();

  private:
    // Makes the held rows of the list equal to the store's, in one batch.
    void Rebuild(NetListSend& list, const std::string& ownerId, int64_t now);

    LobbyStore& m_store;
    std::function<std::string(const std::string&)> m_name;
    cms::Mutex m_lock;
    cms::Connection* m_connection GUARDED_BY(m_lock) = nullptr;
    std::map<std::string, std::unique_ptr<NetListSend>> m_lists GUARDED_BY(m_lock);
};
