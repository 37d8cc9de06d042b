// AppMainWindow: what the application object (AppDurodIve) needs of its main
// window, which the main frame implements: the identity of the game being
// played and of the logged-on player, showing the window once the lobby
// activated a game, and taking the log page out of the log targets before the
// application removes them. GUI thread.
#pragma once

#include "DurodIve/app/AppFrameTypes.h"
#include "TtGameLib/TTID.h"

class AppMainWindow
{
  public:
    virtual ~AppMainWindow() = default;

    // The game being played and the own player id; empty before a game.
    virtual const TTID& GetGameId() const = 0;
    virtual const TTID& GetPlayerId() const = 0;
    // The player logged on to the lobby (the own player id is the one above).
    virtual PlayerIdentity GetPlayerIdentity() const = 0;
    virtual void SetPlayerIdentity(const PlayerIdentity& player) = 0;

    // Shows the window: the lobby activated a game.
    virtual void ShowMainWindow() = 0;
    // The log page shows no further lines and its chain leaves the log
    // targets (the previous target becomes active again).
    virtual void ReleaseLogChain() = 0;
};
