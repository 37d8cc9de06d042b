// LobbyPageCreateGame: the page on which a game is described, in create mode
// (page 4) or edit mode (page 5). For now it keeps its mode and the record of
// the game being edited and shows nothing of its own. GUI thread.
#pragma once

#include "DurodIve/lobby/LobbyGameInfo.h"
#include "DurodIve/lobby/LobbyPage.h"

class LobbyPageCreateGame : public LobbyPage
{
  public:
    LobbyPageCreateGame(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                        const wxPoint& pos, const wxSize& size, long style, const wxString& name);
    ~LobbyPageCreateGame() override;

    // 4 creates a game, 5 edits one; 4 at first.
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    // The game to edit.
    void SetGame(const LobbyGameInfo& game) { m_game = game; }
    const LobbyGameInfo& GetGame() const { return m_game; }

  private:
    int m_mode = 4;
    LobbyGameInfo m_game;
};
