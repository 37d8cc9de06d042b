// LobbyPageFriends: the friends panel.
#include "DurodIve/lobby/DlgLobbyFriends.h"

#include "TtGameLib/NetList.h"

LobbyPageFriends::LobbyPageFriends(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                                   const wxPoint& pos, const wxSize& size, long style,
                                   const wxString& name)
    : LobbyPage(parent, picture, dialog, pos, size, style, name)
{
}

LobbyPageFriends::~LobbyPageFriends() = default;

void LobbyPageFriends::OnFriendsListEvent(NetListEvent& event)
{
    event.Skip();
}
