// LobbyPageNewPlayer and LobbyPageNewPlayerConfirm: the pages of a new
// account (page 2) and of its confirmation code (page 3). For now they show
// nothing of their own. GUI thread.
#pragma once

#include "DurodIve/lobby/LobbyPage.h"

class LobbyPageNewPlayer : public LobbyPage
{
  public:
    LobbyPageNewPlayer(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                       const wxPoint& pos, const wxSize& size, long style, const wxString& name);
    ~LobbyPageNewPlayer() override;
};

class LobbyPageNewPlayerConfirm : public LobbyPage
{
  public:
    LobbyPageNewPlayerConfirm(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                              const wxPoint& pos, const wxSize& size, long style,
                              const wxString& name);
    ~LobbyPageNewPlayerConfirm() override;
};
