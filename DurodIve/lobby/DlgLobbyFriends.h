// LobbyPageFriends: the friends panel beside the other pages, shown and
// hidden by the header's friends button. The lobby dialog binds its handler
// to the replicated friends list of the logged-on player. For now it shows
// nothing of its own and lets the list's events go on. GUI thread.
#pragma once

#include "DurodIve/lobby/LobbyPage.h"

class NetListEvent;

class LobbyPageFriends : public LobbyPage
{
  public:
    LobbyPageFriends(wxWindow* parent, const wxImage* picture, DlgLobby* dialog, const wxPoint& pos,
                     const wxSize& size, long style, const wxString& name);
    ~LobbyPageFriends() override;

    // One change of the friends list "LOBBY.LIST.<own id>.FRIENDS" (row
    // events and batch events); it goes on to other handlers.
    void OnFriendsListEvent(NetListEvent& event);
};
