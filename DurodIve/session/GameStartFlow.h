// GameStartFlow: the order in which a game starts: who is who, the title,
// the game network, the queues and replicas from it, the cache and rules
// folders, the ruleset and assets, the list handlers, the menus, the
// member's activation, the heartbeat, voice and the audio state, and the
// watch of the lists. GUI thread.
#pragma once

#include <string>

#include <wx/string.h>

#include "TtGameLib/TTID.h"

class AppConfig;
class GameHeartbeat;
class GameLinkHookup;
class GameListWatch;
class GameNetworkLink;
class GamePresence;
class GameStartView;
struct GameIdentity;

// The lobby's hand-over of the game to play.
struct GameStartRequest
{
    TTID game;
    TTID referee;
    wxString ruleSystem;
    wxString label;
    std::string connection;    // the game broker's address
    wxString inviteCode;       // kept by the referee only
    std::string sessionToken;  // carried by every request of the game
};

class GameStartFlow
{
  public:
    // The session's parts it drives; not owned; all outlive this.
    struct Parts
    {
        GameIdentity& identity;
        GameNetworkLink& link;
        GameLinkHookup& hookup;
        GamePresence& presence;
        GameHeartbeat& heartbeat;
        GameListWatch& listWatch;
    };
    // config: the settings whose folders the game sets; view: the window.
    // Not owned; outlive this.
    GameStartFlow(const Parts& parts, AppConfig& config, GameStartView& view);

    // Starts the game. False, after the view showed the reason and with
    // nothing sent, when the game network did not open; the identity and
    // the title are set by then.
    bool Start(const GameStartRequest& request);

  private:
    // The cache and rules folders into the settings, the ruleset and the
    // asset folders, and the folders' log lines.
    void SetUpFolders();

    Parts m_parts;
    AppConfig& m_config;
    GameStartView& m_view;
};
