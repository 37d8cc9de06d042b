// LobbyPageJoinGame: the page of the game directory.
#include "DurodIve/lobby/DlgLobbyJoinGame.h"

LobbyPageJoinGame::LobbyPageJoinGame(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                                     const wxPoint& pos, const wxSize& size, long style,
                                     const wxString& name)
    : LobbyPage(parent, picture, dialog, pos, size, style, name)
{
}

LobbyPageJoinGame::~LobbyPageJoinGame() = default;
