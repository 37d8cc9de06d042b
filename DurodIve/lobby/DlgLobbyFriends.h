// LobbyPageFriends: the friends panel beside the other pages, shown and
// hidden by the header's friends button: the user's GamerTag, "Add Friend"
// and the friends list, kept in step with the replicated friends list that
// the lobby dialog binds to OnFriendsListEvent. Its context menu answers
// friend requests, unfriends, blocks and unblocks, and invites the friend
// to (or removes them from) the game selected on the join page. The page
// ignores the replies: the replicated list and the game directory show the
// outcome. GUI thread.
#pragma once

#include <wx/event.h>
#include <wx/menu.h>

#include "DurodIve/lobby/LobbyPage.h"
#include "DurodIve/lobby/LobbyRequest.h"
#include "TtGameLib/TTID.h"

class ButtonBkgd;
class LobbyFriendsList;
class LobbyGameSelectEvent;
class NetListEvent;
class NetMsg;
class StaticTextBkgd;
class wxSplitterWindow;
struct LobbyFriendInfo;
struct LobbyGameInfo;

// Window and menu ids of the page.
enum LobbyFriendsId : int
{
    ID_LOBBY_ADD_FRIEND = 6394,
    ID_FRIEND_UNFRIEND = 6395,
    ID_FRIEND_BLOCK = 6396,
    ID_FRIEND_UNBLOCK = 6397,
    ID_FRIEND_REPORT = 6398,
    ID_FRIEND_CHAT = 6399,
    ID_LOBBY_FRIENDS_LIST = 6400,
    ID_FRIEND_INVITE = 6401,
    ID_FRIEND_KICK = 6402,
    ID_FRIEND_FAVOURITE = 6403,
    ID_FRIEND_ACCEPT = 6404,
    ID_FRIEND_DECLINE = 6405,
    ID_FRIEND_NOTE = 6406,
};

// Which context-menu items a friend row enables.
struct FriendMenuState
{
    bool accept = false;
    bool decline = false;
    bool unfriend = false;
    bool block = false;
    bool unblock = false;
    bool report = false;
    bool invite = false;
    bool kick = false;

    // By the friend's status, and, when the lobby's selected game is valid,
    // whether the friend is in it and the user is its referee.
    static FriendMenuState For(const LobbyFriendInfo& info, const LobbyGameInfo& selectedGame,
                               const TTID& ownId);
};

// The add request for an entry: "EMAIL_ADDRESS" for an e-mail address, else
// "USERNAME" and "USERNAME_CODE" for a GamerTag, then "PLAYER_ID"; false
// (nothing added) for any other text.
bool FriendAddRequest(const wxString& entry, const TTID& ownId, NetMsg& request);
// The kick request: "GAME_ID", "PLAYER_ID" (the friend), "PLAYER_NAME",
// "DB_CONNECT" and "KICKED_FLAG" true.
NetMsg FriendKickRequest(const LobbyGameInfo& game, const LobbyFriendInfo& info);

class LobbyPageFriends : public LobbyPage
{
  public:
    // The label, the button, the splitter with the friends list, the menu
    // and the six senders; follows the selections of the join page.
    LobbyPageFriends(wxWindow* parent, const wxImage* picture, DlgLobby* dialog, const wxPoint& pos,
                     const wxSize& size, long style, const wxString& name);
    ~LobbyPageFriends() override;

    // One change of the friends list "LOBBY.LIST.<own id>.FRIENDS" (row
    // events and batch events); it goes on to other handlers.
    void OnFriendsListEvent(NetListEvent& event);
    // The label shows the user's GamerTag and the first five characters of
    // the own id.
    void OnShow(wxShowEvent& event) override;
    void OnSize(wxSizeEvent& event) override;

    // The menu is opening: its items by the selected friend.
    void OnFriendSelected(wxMenuEvent& event);
    void OnMenuAddFriend(wxCommandEvent& event);
    void OnMenuAccept(wxCommandEvent& event);
    void OnMenuDecline(wxCommandEvent& event);
    void OnMenuUnfriend(wxCommandEvent& event);
    void OnMenuBlock(wxCommandEvent& event);
    void OnMenuUnblock(wxCommandEvent& event);
    void OnMenuInviteFriend(wxCommandEvent& event);
    void OnMenuGameKickFriend(wxCommandEvent& event);
    void OnGameSelect(LobbyGameSelectEvent& event);

    LobbyFriendsList* GetFriendsList() const { return m_list; }
    wxMenu& GetMenu() { return m_menu; }
    StaticTextBkgd* GetGamerTagLabel() const { return m_label; }

  private:
    void OnReply(NetServerSenderEvent& event);
    // The selected friend; null with none.
    const LobbyFriendInfo* Selected() const;
    void Respond(const LobbySender& sender, const char* action);
    bool Ask(const char* title, const char* text);

    StaticTextBkgd* m_label = nullptr;
    ButtonBkgd* m_add = nullptr;
    wxSplitterWindow* m_splitter = nullptr;
    LobbyFriendsList* m_list = nullptr;
    wxMenu m_menu;
    LobbySender m_addSender;
    LobbySender m_deleteSender;
    LobbySender m_respondSender;
    LobbySender m_unblockSender;
    LobbySender m_inviteSender;
    LobbySender m_kickSender;
};
