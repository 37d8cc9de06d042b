// LobbyPageFriends: the friends panel.
#include "DurodIve/lobby/DlgLobbyFriends.h"

#include <wx/checklst.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>
#include <wx/splitter.h>
#include <wx/textdlg.h>

#include "DurodIve/lobby/DlgLobby.h"
#include "DurodIve/lobby/DlgLobbyJoinGame.h"
#include "DurodIve/lobby/DurodIveBkgd.h"
#include "DurodIve/lobby/LobbyFriendInfo.h"
#include "DurodIve/lobby/LobbyFriendsList.h"
#include "DurodIve/lobby/LobbyGameInfo.h"
#include "DurodIve/lobby/LobbyHost.h"
#include "DurodIve/lobby/LobbyValidation.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

const char kAddQueue[] = "LOBBY.SERVICE.FRIENDS.ADD";
const char kDeleteQueue[] = "LOBBY.SERVICE.FRIENDS.DELETE";
const char kRespondQueue[] = "LOBBY.SERVICE.FRIENDS.ADD_RESPOND";
const char kUnblockQueue[] = "LOBBY.SERVICE.FRIENDS.UNBLOCK";
const char kInviteQueue[] = "LOBBY.SERVICE.GAME.INVITE";
const char kLeaveQueue[] = "LOBBY.SERVICE.GAME.LEAVE";

std::string Text(const wxString& text)
{
    return ttToUtf8(text);
}

wxString LogId(const TTID& id)
{
    return ttFromUtf8(id.ToText());
}

}  // namespace

FriendMenuState FriendMenuState::For(const LobbyFriendInfo& info, const LobbyGameInfo& game,
                                     const TTID& ownId)
{
    FriendMenuState state;
    const char s = info.status;
    state.accept = s == 'I';
    state.decline = s == 'I';
    state.unfriend = s == 'P' || s == 'F';
    state.block = s != 'B';
    state.unblock = s == 'B';
    state.report = s == 'I' || s == 'F';
    if (game.valid) {
        if (info.FindGame(game.gameId))
            state.kick = ownId == game.refereeId;
        else
            state.invite = true;
    }
    return state;
}

bool FriendAddRequest(const wxString& entry, const TTID& ownId, NetMsg& request)
{
    if (IsValidEmail(entry)) {
        request.addString("EMAIL_ADDRESS", Text(entry));
        TT_LOG(wxLOG_Info, 0xFE061040, "Friend Request by email address %s", entry);
    } else if (IsValidGamerTag(entry)) {
        const wxString name = entry.BeforeFirst('#');
        const wxString digits = entry.AfterFirst('#');
        long code = 0;
        // A GamerTag's number is a 32-bit one (checked above).
        digits.ToLong(&code);
        request.addString("USERNAME", Text(name));
        request.addI32("USERNAME_CODE", static_cast<int32_t>(code));
        TT_LOG(wxLOG_Info, 0xFE061040, "Friend Request by GamerTag %s#%d", name,
               static_cast<int>(code));
    } else {
        return false;
    }
    request.addString("PLAYER_ID", ownId.str());
    return true;
}

NetMsg FriendKickRequest(const LobbyGameInfo& game, const LobbyFriendInfo& info)
{
    NetMsg request;
    request.addString("GAME_ID", game.gameId.str());
    request.addString("PLAYER_ID", info.friendId.str());
    request.addString("PLAYER_NAME", Text(info.playerName));
    request.addString("DB_CONNECT", Text(game.databaseConnection));
    request.addBool("KICKED_FLAG", true);
    return request;
}

LobbyPageFriends::LobbyPageFriends(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                                   const wxPoint& pos, const wxSize& size, long style,
                                   const wxString& name)
    : LobbyPage(parent, picture, dialog, pos, size, style, name)
{
    wxFont labelFont = GetFont();
    labelFont.SetPointSize(14);
    wxClientDC dc(this);
    dc.SetFont(labelFont);
    const int labelHeight = dc.GetTextExtent("GamerTag#1122").y;
    m_label = new StaticTextBkgd(this, wxID_ANY, dialog->GetHost().GetPlayer().gamerTag, picture,
                                 dialog, wxPoint(0, 2), wxSize(size.x, labelHeight),
                                 wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL);
    m_label->SetFont(labelFont);
    // Its width follows the page's (OnSize), narrower than made where the
    // screen leaves the page less room: the width it was made with is no
    // least size.
    m_label->SetMinSize(wxDefaultSize);
    m_label->SetToolTip(
        "This is your GamerTag. Share it with your friends (or not; I'm not the "
        "boss of you).");
    m_add = new ButtonBkgd(this, ID_LOBBY_ADD_FRIEND, "Add Friend", picture, dialog,
                           wxPoint(0, m_label->GetRect().GetBottom() + 1 + 1),
                           wxSize(86, GetStandardSize().y * 3 / 4));
    m_splitter =
        new wxSplitterWindow(this, wxID_ANY, wxPoint(0, m_add->GetRect().GetBottom() + 1 + 3),
                             wxSize(size.x, size.y / 2), wxSP_3D | wxSP_BORDER);
    auto* upper = new wxCheckListBox(m_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0,
                                     nullptr, 0, wxDefaultValidator, "listBox");
    m_list = new LobbyFriendsList(m_splitter, ID_LOBBY_FRIENDS_LIST, wxDefaultPosition,
                                  wxDefaultSize, 0, "wxVListBox");
    m_splitter->SplitHorizontally(upper, m_list);

    m_menu.Append(ID_FRIEND_ACCEPT, "Accept Friend Request");
    m_menu.Append(ID_FRIEND_DECLINE, "Decline Request");
    m_menu.Append(ID_FRIEND_NOTE, "Note");
    m_menu.Append(ID_FRIEND_CHAT, "Chat");
    m_menu.AppendCheckItem(ID_FRIEND_FAVOURITE, "Favourite");
    m_menu.Append(ID_FRIEND_INVITE, "Invite to Game");
    m_menu.Append(ID_FRIEND_KICK, "Kick from Game");
    m_menu.Append(ID_FRIEND_UNFRIEND, "Unfriend");
    m_menu.Append(ID_FRIEND_BLOCK, "Block");
    m_menu.Append(ID_FRIEND_UNBLOCK, "Unblock");
    m_menu.Append(ID_FRIEND_REPORT, "Report");
    for (const int never : {ID_FRIEND_NOTE, ID_FRIEND_CHAT, ID_FRIEND_FAVOURITE})
        m_menu.Enable(never, false);
    m_list->SetContextMenu(&m_menu);

    m_list->Bind(wxEVT_MENU_OPEN, &LobbyPageFriends::OnFriendSelected, this);
    Bind(wxEVT_MENU_OPEN, &LobbyPageFriends::OnFriendSelected, this);
    Bind(wxEVT_BUTTON, &LobbyPageFriends::OnMenuAddFriend, this, ID_LOBBY_ADD_FRIEND);
    const struct
    {
        int id;
        void (LobbyPageFriends::*handler)(wxCommandEvent&);
    } commands[] = {
        {ID_FRIEND_ACCEPT, &LobbyPageFriends::OnMenuAccept},
        {ID_FRIEND_DECLINE, &LobbyPageFriends::OnMenuDecline},
        {ID_FRIEND_UNFRIEND, &LobbyPageFriends::OnMenuUnfriend},
        {ID_FRIEND_BLOCK, &LobbyPageFriends::OnMenuBlock},
        {ID_FRIEND_UNBLOCK, &LobbyPageFriends::OnMenuUnblock},
        {ID_FRIEND_INVITE, &LobbyPageFriends::OnMenuInviteFriend},
        {ID_FRIEND_KICK, &LobbyPageFriends::OnMenuGameKickFriend},
    };
    // The list pops the menu up: its commands go to the list first.
    for (const auto& c : commands) {
        m_list->Bind(wxEVT_MENU, c.handler, this, c.id);
        Bind(wxEVT_MENU, c.handler, this, c.id);
    }

    NetServer& server = dialog->GetHost().GetLobbyServer();
    m_addSender = MakeLobbySender(server, this, kAddQueue, &LobbyPageFriends::OnReply);
    m_deleteSender = MakeLobbySender(server, this, kDeleteQueue, &LobbyPageFriends::OnReply);
    m_respondSender = MakeLobbySender(server, this, kRespondQueue, &LobbyPageFriends::OnReply);
    m_unblockSender = MakeLobbySender(server, this, kUnblockQueue, &LobbyPageFriends::OnReply);
    m_inviteSender = MakeLobbySender(server, this, kInviteQueue, &LobbyPageFriends::OnReply);
    m_kickSender = MakeLobbySender(server, this, kLeaveQueue, &LobbyPageFriends::OnReply);
    if (wxEvtHandler* target = dialog->GetHost().GetGameSelectionTarget())
        target->Bind(EVT_LOBBY_GAME_SELECT, &LobbyPageFriends::OnGameSelect, this);
}

LobbyPageFriends::~LobbyPageFriends()
{
    if (wxEvtHandler* target = GetDialog()->GetHost().GetGameSelectionTarget())
        target->Unbind(EVT_LOBBY_GAME_SELECT, &LobbyPageFriends::OnGameSelect, this);
    m_list->SetContextMenu(nullptr);
    for (const LobbySender* sender : {&m_addSender, &m_deleteSender, &m_respondSender,
                                      &m_unblockSender, &m_inviteSender, &m_kickSender})
        UnbindLobbySender(*sender, this, &LobbyPageFriends::OnReply);
}

void LobbyPageFriends::OnReply(NetServerSenderEvent&)
{
    // The replicated friends list and the game directory show the outcome.
}

void LobbyPageFriends::OnShow(wxShowEvent& event)
{
    const PlayerIdentity player = GetDialog()->GetHost().GetPlayer();
    m_label->SetLabel(player.gamerTag +
                      wxString::Format("/%-5.5s", ttFromUtf8(player.playerId.ToText())));
    m_label->Refresh();
    event.Skip();
}

void LobbyPageFriends::OnSize(wxSizeEvent& event)
{
    LobbyPage::OnSize(event);
    const int W = event.GetSize().x;
    const int H = event.GetSize().y;
    const int top = m_splitter->GetPosition().y;
    m_splitter->SetSize(0, top, std::max(W - 15, 1), std::max(H - top, 1));
    m_label->SetSize(std::max(W - 15, 1), m_label->GetSize().y);
}

void LobbyPageFriends::OnFriendsListEvent(NetListEvent& event)
{
    event.Skip();
    const char* id = nullptr;
    switch (event.GetKind()) {
        case NetListEventAdded:
        case NetListEventChanged: {
            const NetMsg* row = event.GetNewItem();
            if (!row || row->getString("FRIEND_ID", id) != NETMSG_OK || !id)
                return;
            const LobbyFriendInfo info = LobbyFriendInfo::FromRow(*row);
            if (event.GetKind() == NetListEventAdded)
                m_list->AddFriend(info);
            else
                m_list->UpdateFriend(info);
            return;
        }
        case NetListEventDeleted: {
            const NetMsg* row = event.GetOldItem();
            if (row && row->getString("FRIEND_ID", id) == NETMSG_OK && id)
                m_list->RemoveFriend(TTID(id));
            return;
        }
        default:
            return;
    }
}

void LobbyPageFriends::OnGameSelect(LobbyGameSelectEvent& event)
{
    m_list->SetCurrentGame(event.GetGame());
    event.Skip();
}

const LobbyFriendInfo* LobbyPageFriends::Selected() const
{
    return m_list->GetSelectedFriend();
}

void LobbyPageFriends::OnFriendSelected(wxMenuEvent& event)
{
    event.Skip();
    const LobbyFriendInfo* info = Selected();
    if (!info)
        return;
    const FriendMenuState state = FriendMenuState::For(*info, GetDialog()->GetSelectedGame(),
                                                       GetDialog()->GetHost().GetPlayer().playerId);
    m_menu.Enable(ID_FRIEND_ACCEPT, state.accept);
    m_menu.Enable(ID_FRIEND_DECLINE, state.decline);
    m_menu.Enable(ID_FRIEND_UNFRIEND, state.unfriend);
    m_menu.Enable(ID_FRIEND_BLOCK, state.block);
    m_menu.Enable(ID_FRIEND_UNBLOCK, state.unblock);
    m_menu.Enable(ID_FRIEND_REPORT, state.report);
    m_menu.Enable(ID_FRIEND_INVITE, state.invite);
    m_menu.Enable(ID_FRIEND_KICK, state.kick);
}

void LobbyPageFriends::OnMenuAddFriend(wxCommandEvent&)
{
    wxTextEntryDialog entry(this, "Enter the GamerTag or Email Address of your friend",
                            "Add Friend", wxString(), wxOK | wxCANCEL | wxCENTRE);
    if (entry.ShowModal() != wxID_OK)
        return;
    NetMsg request;
    if (FriendAddRequest(entry.GetValue(), GetDialog()->GetHost().GetPlayer().playerId, request))
        SendLobbyRequest(m_addSender, request);
}

void LobbyPageFriends::Respond(const LobbySender& sender, const char* action)
{
    const LobbyFriendInfo* info = Selected();
    NetMsg request;
    request.addString("PLAYER_ID", GetDialog()->GetHost().GetPlayer().playerId.str());
    request.addString("FRIEND_ID", info ? info->friendId.str() : std::string());
    if (action)
        request.addString("ACTION", action);
    SendLobbyRequestLater(sender, request);
}

bool LobbyPageFriends::Ask(const char* title, const char* text)
{
    return wxMessageBox(text, title, wxYES_NO | wxCANCEL, this) == wxYES;
}

void LobbyPageFriends::OnMenuAccept(wxCommandEvent&)
{
    Respond(m_respondSender, "ACCEPT");
}

void LobbyPageFriends::OnMenuDecline(wxCommandEvent&)
{
    Respond(m_respondSender, "REJECT");
}

void LobbyPageFriends::OnMenuUnblock(wxCommandEvent&)
{
    Respond(m_unblockSender, nullptr);
}

void LobbyPageFriends::OnMenuBlock(wxCommandEvent&)
{
    if (Ask("BLOCK",
            "Remove this person from your friends list\r\nand prevent them from "
            "refriending or contacting you?\r\n\r\nYou will disappear from their "
            "friends list but no notice will be given."))
        Respond(m_deleteSender, "BLOCK");
}

void LobbyPageFriends::OnMenuUnfriend(wxCommandEvent&)
{
    if (Ask("UNFRIEND",
            "Remove this person from your friends list?\r\n\r\nThis action cannot "
            "be undone.  To become friends with them again,\r\nyou will have to ask "
            "again or respond to their request."))
        Respond(m_deleteSender, "REMOVE");
}

void LobbyPageFriends::OnMenuInviteFriend(wxCommandEvent&)
{
    const LobbyGameInfo game = GetDialog()->GetSelectedGame();
    const LobbyFriendInfo* info = Selected();
    if (!info || !game.valid)
        return;
    NetMsg request;
    request.addString("GAME_ID", game.gameId.str());
    request.addString("PLAYER_ID", info->friendId.str());
    SendLobbyRequest(m_inviteSender, request);
}

void LobbyPageFriends::OnMenuGameKickFriend(wxCommandEvent&)
{
    if (!Ask("REMOVE FROM GAME",
             "Remove this person from your game?\r\n\r\nThis cannot be undone and historic "
             "information about this player\r\nmay not be available even if they rejoin at a "
             "later time."))
        return;
    const LobbyGameInfo game = GetDialog()->GetSelectedGame();
    const LobbyFriendInfo* info = Selected();
    if (!info || !game.valid)
        return;
    TT_LOG(wxLOG_Info, 0xFE06101B, "Kicked From Game %s for %s", LogId(game.gameId),
           LogId(info->friendId));
    SendLobbyRequest(m_kickSender, FriendKickRequest(game, *info));
}
