// LobbyPageProgress: the page of a game space's creation.
#include "DurodIve/lobby/DlgLobbyProgress.h"

LobbyPageProgress::LobbyPageProgress(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                                     const wxPoint& pos, const wxSize& size, long style,
                                     const wxString& name)
    : LobbyPage(parent, picture, dialog, pos, size, style, name)
{
}

LobbyPageProgress::~LobbyPageProgress() = default;
