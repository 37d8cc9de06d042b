// LobbyHost: what the lobby dialog and its pages need of the application
// object and its main frame, which the application object implements: the
// lobby connection and its endpoint manager, the settings with the image
// archive, the program's icon and version, the logged-on player, the game's
// member-activation sender and the token pictures. GUI thread.
#pragma once

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/versioninfo.h>

#include "DurodIve/app/AppFrameTypes.h"
#include "TtGameLib/TTID.h"

class AppConfig;
class NetSenderEvt;
class NetServer;
class wxEvtHandler;
class wxIcon;
class wxWindow;

namespace cms {
class Connection;
}  // namespace cms

// The token pictures that the lobby's picture controls show.
class LobbyTokenImageSource
{
  public:
    virtual ~LobbyTokenImageSource() = default;

    // The token picture of an image id, fitted to size; an invalid bitmap
    // when there is none.
    virtual wxBitmap GetTokenImage(const TTID& imageId, const wxSize& size) = 0;
};

class LobbyHost : public LobbyTokenImageSource
{
  public:
    // The endpoint manager of the lobby connection: every lobby sender and
    // the friends list receiver are made on it, and it owns the senders.
    virtual NetServer& GetLobbyServer() = 0;
    // The lobby connection; null when there is none.
    virtual cms::Connection* GetLobbyConnection() const = 0;
    // Deletes every lobby endpoint, then takes the application off the
    // connection as its exception listener, stops, closes and deletes it
    // (each step's broker exception is caught and ignored) and forgets it.
    // Harmless when there is no connection.
    virtual void ShutDownLobbyConnection() = 0;

    virtual AppConfig& GetConfig() = 0;
    // The application's window icon.
    virtual const wxIcon& GetIcon() = 0;
    virtual const wxVersionInfo& GetProgramVersion() const = 0;

    // The logged-on player (in the main frame), read and set by the lobby.
    virtual PlayerIdentity GetPlayer() const = 0;
    virtual void SetPlayer(const PlayerIdentity& player) = 0;
    // The game's ".SERVICE.MEMBER.ACTIVATE" sender; null without a game.
    virtual NetSenderEvt* GetMemberActivateSender() = 0;
    // Where the join page publishes the selected game (the main frame);
    // null when there is nowhere.
    virtual wxEvtHandler* GetGameSelectionTarget() = 0;
    // Lets the user pick one of the catalogued ruleset icons in a modal
    // chooser over parent; true with the chosen icon's id when it ended
    // with OK and an icon was chosen.
    virtual bool ChooseRulesetIcon(wxWindow* parent, TTID& chosen) = 0;
};
