// LobbyPageJoinGame: the lobby's home page after log-on (page 6), where the
// user's game directory is to be shown. For now it shows nothing of its own.
// GUI thread.
#pragma once

#include "DurodIve/lobby/LobbyPage.h"

class LobbyPageJoinGame : public LobbyPage
{
  public:
    LobbyPageJoinGame(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                      const wxPoint& pos, const wxSize& size, long style, const wxString& name);
    ~LobbyPageJoinGame() override;
};
