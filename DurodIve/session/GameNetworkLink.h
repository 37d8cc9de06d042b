// GameNetworkLink: the game's broker connection as the game session and the
// main frame reach it: opening and closing it, and the senders and list
// receivers it holds (the application object owns them and implements this).
// Handed down by reference, so nothing in the session asks the application
// object for it. GUI thread.
#pragma once

#include <string>

#include "DurodIve/session/GameNetwork.h"

namespace cms {
class Connection;
}
class NetListEventReceive;
class NetSender;
class NetSenderEvt;

class GameNetworkLink
{
  public:
    virtual ~GameNetworkLink() = default;

    // Every request of the game carries the lobby's session token, then the
    // game connection opens with its endpoints and lists (see
    // AppDurodIve::StartGameNetwork). False, with reason set and nothing
    // left open, when it could not.
    virtual bool OpenGameNetwork(const std::string& connection, const std::string& sessionToken,
                                 std::string& reason) = 0;
    // The list receivers stop and go; senders and the connection stay.
    virtual bool StopGameNetwork() = 0;
    // Every endpoint goes and the connection closes; nothing without one.
    virtual void CloseGameNetwork() = 0;

    // The endpoints; null while no game network is open, or for an endpoint
    // of another kind.
    virtual NetSenderEvt* GetGameSender(GameEndpoint endpoint) const = 0;
    virtual NetSender* GetGamePlainSender(GameEndpoint endpoint) const = 0;
    // A list receiver; null while the lists are not running.
    virtual NetListEventReceive* GetGameList(GameList list) const = 0;
    // The game connection (the pages' object lists open on it); null
    // without a game network.
    virtual cms::Connection* GetGameConnection() const = 0;
    // Whether a game connection is held (opened and not yet closed).
    virtual bool IsGameNetworkOpen() const = 0;
};
