// LobbyPageProgress: the page that follows the creation of a game space
// (page 7). For now it shows nothing of its own. GUI thread.
#pragma once

#include "DurodIve/lobby/LobbyPage.h"

class LobbyPageProgress : public LobbyPage
{
  public:
    LobbyPageProgress(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                      const wxPoint& pos, const wxSize& size, long style, const wxString& name);
    ~LobbyPageProgress() override;
};
