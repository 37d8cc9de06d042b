// LobbyPageNewPlayer and LobbyPageNewPlayerConfirm: the new account's pages.
#include "DurodIve/lobby/DlgLobbyNewPlayer.h"

LobbyPageNewPlayer::LobbyPageNewPlayer(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                                       const wxPoint& pos, const wxSize& size, long style,
                                       const wxString& name)
    : LobbyPage(parent, picture, dialog, pos, size, style, name)
{
}

LobbyPageNewPlayer::~LobbyPageNewPlayer() = default;

LobbyPageNewPlayerConfirm::LobbyPageNewPlayerConfirm(wxWindow* parent, const wxImage* picture,
                                                     DlgLobby* dialog, const wxPoint& pos,
                                                     const wxSize& size, long style,
                                                     const wxString& name)
    : LobbyPage(parent, picture, dialog, pos, size, style, name)
{
}

LobbyPageNewPlayerConfirm::~LobbyPageNewPlayerConfirm() = default;
