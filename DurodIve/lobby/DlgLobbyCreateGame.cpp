// LobbyPageCreateGame: the page of a new or edited game.
#include "DurodIve/lobby/DlgLobbyCreateGame.h"

LobbyPageCreateGame::LobbyPageCreateGame(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                                         const wxPoint& pos, const wxSize& size, long style,
                                         const wxString& name)
    : LobbyPage(parent, picture, dialog, pos, size, style, name)
{
}

LobbyPageCreateGame::~LobbyPageCreateGame() = default;
