// LobbyPageJoinGame: the game directory, joining, starting and leaving games,
// invite codes; LobbyGameSelectEvent.
#include "DurodIve/lobby/DlgLobbyJoinGame.h"

#include <wx/textdlg.h>

#include "DurodIve/app/SharedPicture.h"
#include "DurodIve/lobby/DlgLobby.h"
#include "DurodIve/lobby/DurodIveBkgd.h"
#include "DurodIve/lobby/LobbyGamesList.h"
#include "DurodIve/lobby/LobbyHost.h"
#include "DurodIve/lobby/LobbyPageMain.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

wxDEFINE_EVENT(EVT_LOBBY_GAME_SELECT, LobbyGameSelectEvent);

namespace {

const char kDirectoryQueue[] = "LOBBY.SERVICE.GAME.DIRECTORY";
const char kActivateQueue[] = "LOBBY.SERVICE.GAME.ACTIVATE";
const char kJoinQueue[] = "LOBBY.SERVICE.GAME.JOIN";
const char kRedeemQueue[] = "LOBBY.SERVICE.GAME.REDEEM_INVITE";
const char kLeaveQueue[] = "LOBBY.SERVICE.GAME.LEAVE";
const char kCannotJoin[] = "Cannot Join Game!";
constexpr int kTokenPicture = 256;

std::string Text(const wxString& text)
{
    return ttToUtf8(text);
}

std::string IdText(const TTID& id)
{
    return id.str();
}

wxString LogId(const TTID& id)
{
    return ttFromUtf8(id.ToText());
}

// A string field's text; false when the message has none.
bool StringOf(const NetMsg& message, const char* name, const char*& text)
{
    return message.getString(name, text) == NETMSG_OK && text;
}

}  // namespace

LobbyGameSelectEvent::LobbyGameSelectEvent(const LobbyGameInfo& game)
    : wxCommandEvent(EVT_LOBBY_GAME_SELECT, 0), m_game(game)
{
    // A command event: it propagates without limit.
}

NetMsg GameJoinRequest(const LobbyGameInfo& game, const PlayerIdentity& player)
{
    NetMsg request;
    request.addString("GAME_ID", IdText(game.gameId));
    request.addString("PLAYER_ID", IdText(player.playerId));
    request.addString("LOCATION", Text(player.location));
    // The lobby names no character.
    request.addString("CHARACTER_NAME", "");
    request.addString("PLAYER_NAME", Text(player.name));
    request.addString("DB_CONNECT", Text(game.databaseConnection));
    request.addBool("NPC_FLAG", false);
    return request;
}

NetMsg JoinAfterRedeemRequest(const NetMsg& redeemReply, const PlayerIdentity& player)
{
    NetMsg request;
    const char* text = nullptr;
    if (StringOf(redeemReply, "DB_CONNECT", text))
        request.addString("DB_CONNECT", text);
    request.addString("GAME_ID", StringOf(redeemReply, "GAME_ID", text) ? text : "");
    request.addString("PLAYER_ID", IdText(player.playerId));
    request.addString("CHARACTER_NAME", "Not Set");
    request.addString("LOCATION", Text(player.location));
    request.addString("PLAYER_NAME", Text(player.name));
    return request;
}

bool ReadDirectoryRow(const NetMsg& row, LobbyTokenImageSource& images, LobbyGameInfo& game)
{
    const char* text = nullptr;
    if (!StringOf(row, "GAME_ID", text)) {
        TT_LOG(wxLOG_Error, 0xFE0C1006, "Required field 'GAME_ID' is missing");
        return false;
    }
    if (!StringOf(row, "LABEL", text))
        return false;
    game = LobbyGameInfo::FromDirectoryRow(row);
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    if (row.getOpaque("IMAGE_DATA", data, length) == NETMSG_OK && data && length > 0) {
        // Picture bytes decide, also when they do not decode or are refused.
        const wxImage picture = DecodePicture(data, length, wxBITMAP_TYPE_ANY);
        if (picture.IsOk()) {
            game.SetIcon(picture);
            TT_LOG(wxLOG_Info, 0xFE06103D, "Campaign icon image size is %d",
                   static_cast<int>(length));
        }
        return true;
    }
    if (!StringOf(row, "IMAGE_ID", text) && !StringOf(row, "DEFAULT_IMAGE_ID", text))
        return true;
    const TTID imageId(text);
    if (imageId.IsEmpty())
        return true;
    const wxBitmap token = images.GetTokenImage(imageId, wxSize(kTokenPicture, kTokenPicture));
    if (token.IsOk())
        game.SetIcon(token.ConvertToImage());
    return true;
}

LobbyPageJoinGame::LobbyPageJoinGame(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                                     const wxPoint& pos, const wxSize& size, long style,
                                     const wxString& name)
    : LobbyPage(parent, picture, dialog, pos, size, style, name)
{
    const wxSize standard = GetStandardSize();
    const wxSize large = GetLargeButtonSize();
    m_title = new StaticTextBkgd(this, wxID_ANY, "Available Games", picture, dialog,
                                 wxPoint(0, large.y), standard);
    m_title->SetFont(GetTitleFont());
    m_list = new LobbyGamesList(this, ID_LOBBY_GAMES_LIST,
                                wxPoint(0, m_title->GetRect().GetBottom() + 1 + 9),
                                wxSize(size.x, 100), wxBORDER_SIMPLE);
    m_list->SetFont(GetTextFont());
    if (dialog)
        m_list->SetRuleSystems(&dialog->GetRuleSystems());
    m_refresh = new ButtonBkgd(this, ID_LOBBY_REFRESH_GAMES, "Refresh List", picture, dialog,
                               wxDefaultPosition, wxSize(standard.x / 3, standard.y * 3 / 4));
    m_refresh->SetFont(GetTextFont());
    const auto bigButton = [&](int id, const char* label) {
        auto* button = new ButtonBkgd(this, id, label, picture, dialog, wxDefaultPosition, large);
        button->SetFont(GetTitleFont());
        return button;
    };
    m_join = bigButton(ID_LOBBY_JOIN_GAME, "JOIN");
    m_join->Enable(false);
    m_edit = bigButton(ID_LOBBY_EDIT_GAME, "Edit Game");
    m_edit->Enable(false);
    m_leave = bigButton(ID_LOBBY_LEAVE_GAME, "Leave Game");
    m_leave->Hide();
    m_create = bigButton(ID_LOBBY_CREATE_GAME, "CREATE");
    m_invite = bigButton(ID_LOBBY_REDEEM_INVITE, "Use Invite Code");
    for (wxWindow* control : GetChildren())
        GrowToBestSize(control);

    Bind(wxEVT_LIST_ITEM_SELECTED, &LobbyPageJoinGame::OnGameSelected, this, ID_LOBBY_GAMES_LIST);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &LobbyPageJoinGame::OnGameDoubleClick, this,
         ID_LOBBY_GAMES_LIST);
    Bind(wxEVT_BUTTON, &LobbyPageJoinGame::OnMenuRefreshGameList, this, ID_LOBBY_REFRESH_GAMES);
    Bind(wxEVT_BUTTON, &LobbyPageJoinGame::OnMenuJoinGame, this, ID_LOBBY_JOIN_GAME);
    Bind(wxEVT_BUTTON, &LobbyPageJoinGame::OnMenuEditGame, this, ID_LOBBY_EDIT_GAME);
    Bind(wxEVT_BUTTON, &LobbyPageJoinGame::OnMenuLeaveGame, this, ID_LOBBY_LEAVE_GAME);
    Bind(wxEVT_BUTTON, &LobbyPageJoinGame::OnMenuCreateGame, this, ID_LOBBY_CREATE_GAME);
    Bind(wxEVT_BUTTON, &LobbyPageJoinGame::OnMenuReedemInviteCode, this, ID_LOBBY_REDEEM_INVITE);

    NetServer& server = dialog->GetHost().GetLobbyServer();
    m_directorySender =
        MakeLobbySender(server, this, kDirectoryQueue, &LobbyPageJoinGame::OnNetGameDirectory);
    m_activateSender =
        MakeLobbySender(server, this, kActivateQueue, &LobbyPageJoinGame::OnNetGameActivate);
    m_joinSender = MakeLobbySender(server, this, kJoinQueue, &LobbyPageJoinGame::OnNetGameJoin);
    m_redeemSender =
        MakeLobbySender(server, this, kRedeemQueue, &LobbyPageJoinGame::OnNetGameRedeemInvite);
    m_leaveSender = MakeLobbySender(server, this, kLeaveQueue, &LobbyPageJoinGame::OnNetGameLeave);
}

LobbyPageJoinGame::~LobbyPageJoinGame()
{
    UnbindLobbySender(m_directorySender, this, &LobbyPageJoinGame::OnNetGameDirectory);
    UnbindLobbySender(m_activateSender, this, &LobbyPageJoinGame::OnNetGameActivate);
    UnbindLobbySender(m_joinSender, this, &LobbyPageJoinGame::OnNetGameJoin);
    UnbindLobbySender(m_redeemSender, this, &LobbyPageJoinGame::OnNetGameRedeemInvite);
    UnbindLobbySender(m_leaveSender, this, &LobbyPageJoinGame::OnNetGameLeave);
}

void LobbyPageJoinGame::OnSize(wxSizeEvent& event)
{
    LobbyPage::OnSize(event);
    const int W = event.GetSize().x;
    const int H = event.GetSize().y;
    const int L = GetLargeButtonSize().y;
    const wxPoint at = m_list->GetPosition();
    m_list->SetSize(at.x, at.y, W, H - L - at.y - 12);
    const int bottom = m_list->GetRect().GetBottom() + 1 + 9;
    const int middle = W / 2 - m_create->GetSize().x / 2;
    m_join->Move(0, bottom);
    m_edit->Move(middle, bottom);
    m_leave->Move(middle, bottom);
    m_refresh->Move(W - m_refresh->GetSize().x, bottom);
    m_create->Move(middle, 0);
    m_invite->Move(W - m_invite->GetSize().x, 0);
    for (wxWindow* moved : {static_cast<wxWindow*>(m_join), static_cast<wxWindow*>(m_edit),
                            static_cast<wxWindow*>(m_leave), static_cast<wxWindow*>(m_refresh),
                            static_cast<wxWindow*>(m_create), static_cast<wxWindow*>(m_invite)})
        moved->Refresh();
}

void LobbyPageJoinGame::OnShow(wxShowEvent& event)
{
    if (event.IsShown())
        QueueCommand(ID_LOBBY_REFRESH_GAMES);
    event.Skip();
}

void LobbyPageJoinGame::QueueCommand(int id)
{
    wxQueueEvent(this, new wxCommandEvent(wxEVT_BUTTON, id));
}

void LobbyPageJoinGame::PublishSelection(const LobbyGameInfo& game)
{
    if (wxEvtHandler* target = GetDialog()->GetHost().GetGameSelectionTarget())
        wxQueueEvent(target, new LobbyGameSelectEvent(game));
}

void LobbyPageJoinGame::OnMenuRefreshGameList(wxCommandEvent&)
{
    const PlayerIdentity player = GetDialog()->GetHost().GetPlayer();
    NetMsg request;
    request.addString("PLAYER_ID", IdText(player.playerId));
    TT_LOG(wxLOG_Info, 0xFE061010, "Fetching directory for %s", LogId(player.playerId));
    m_list->Clear();
    m_join->Enable(false);
    m_awaitedDirectory = SendLobbyRequest(m_directorySender, request);
    PublishSelection(LobbyGameInfo());
}

void LobbyPageJoinGame::OnNetGameDirectory(NetServerSenderEvent& event)
{
    // Only the last request's outcome fills the list.
    if (!TakeAwaitedReply(m_awaitedDirectory, event))
        return;
    m_list->Clear();
    m_join->Enable(false);
    m_edit->Enable(false);
    m_leave->Hide();
    m_edit->Show();
    if (event.IsStatus())
        return;
    GetDialog()->GetSelectedGame() = LobbyGameInfo();
    const NetMsg* reply = event.GetReply();
    if (!reply)
        return;
    int32_t count = 0;
    if (reply->getI32("COUNT", count) != NETMSG_OK || count < 1)
        return;
    LobbyTokenImageSource& images = GetDialog()->GetHost();
    for (uint32_t i = 0; i < reply->getFieldCount(); ++i) {
        const NetMsgField& field = reply->fieldAt(i);
        const NetMsg* row = field.getType() == NETMSG_MSG ? field.msgValue() : nullptr;
        if (!row)
            continue;
        ttLogger::LogNetMsg(wxLOG_Trace, *row, 0, false);
        LobbyGameInfo game;
        if (ReadDirectoryRow(*row, images, game))
            m_list->AddGame(game);
    }
}

void LobbyPageJoinGame::OnGameSelected(wxListEvent& event)
{
    if (const LobbyGameInfo* game = m_list->GetSelectedGame()) {
        m_join->SetLabel(game->statusCode == 'I' ? "JOIN GAME" : "PLAY GAME");
        m_edit->Enable(game->statusCode == 'R');
        m_leave->Enable(game->statusCode != 'R');
        m_edit->Show(m_edit->IsEnabled());
        m_leave->Show(m_leave->IsEnabled());
        GetDialog()->GetSelectedGame() = *game;
        PublishSelection(*game);
    }
    m_join->Enable(true);
    m_join->Refresh();
    event.Skip();
}

void LobbyPageJoinGame::OnGameDoubleClick(wxListEvent& event)
{
    QueueCommand(ID_LOBBY_JOIN_GAME);
    event.Skip();
}

void LobbyPageJoinGame::OnMenuJoinGame(wxCommandEvent&)
{
    const LobbyGameInfo* game = m_list->GetSelectedGame();
    if (!game)
        return;
    DlgLobby* dialog = GetDialog();
    const PlayerIdentity player = dialog->GetHost().GetPlayer();
    const NetMsg request = GameJoinRequest(*game, player);
    GameStartInfo& start = dialog->GetStartInfo();
    start.gameId = game->gameId;
    start.refereeId = game->refereeId;
    start.label = game->label;
    start.brokerConnection = game->brokerConnection;
    start.ruleSystemId = game->ruleSystemId;
    start.inviteCode = game->inviteCode;
    if (game->statusCode == 'I') {
        TT_LOG(wxLOG_Info, 0xFE061011, "Joining Game %s for %s", LogId(game->gameId),
               LogId(player.playerId));
        SendLobbyRequest(m_joinSender, request);
        return;
    }
    dialog->ShowWaiting();
    TT_LOG(wxLOG_Info, 0xFE06101B, "Activating Game %s for %s", LogId(game->gameId),
           LogId(player.playerId));
    m_awaitedActivate = SendLobbyRequest(m_activateSender, request);
}

void LobbyPageJoinGame::OnNetGameActivate(NetServerSenderEvent& event)
{
    if (!TakeAwaitedReply(m_awaitedActivate, event))
        return;
    DlgLobby* dialog = GetDialog();
    if (LobbyReplyFailed(event)) {
        LobbyMessageBox(LobbyErrorText(event), "Cannot Start Game!");
        dialog->ShowPage(LobbyPageId::JoinGame);
        return;
    }
    if (dialog->IsModal())
        dialog->EndModal(wxID_OK);
    else
        dialog->SetReturnCode(wxID_OK);
}

void LobbyPageJoinGame::OnNetGameJoin(NetServerSenderEvent& event)
{
    if (LobbyReplyFailed(event)) {
        LobbyMessageBox(LobbyErrorText(event), kCannotJoin);
        return;
    }
    const NetMsg* reply = event.GetReply();
    const char* label = nullptr;
    const char* referee = nullptr;
    const wxString labelText =
        reply && StringOf(*reply, "LABEL", label) ? ttFromUtf8(label) : wxString("Unknown");
    const wxString refereeText = reply && StringOf(*reply, "REFEREE_NAME", referee)
                                     ? ttFromUtf8(referee)
                                     : wxString("Unknown");
    LobbyMessageBox(
        wxString::Format("You have joined the game\r\n%s\r\nBy %s", labelText, refereeText),
        "Select the game and press 'Play Game'");
    QueueCommand(ID_LOBBY_REFRESH_GAMES);
}

void LobbyPageJoinGame::OnMenuLeaveGame(wxCommandEvent&)
{
    const LobbyGameInfo* game = m_list->GetSelectedGame();
    if (!game)
        return;
    DlgLobby* dialog = GetDialog();
    const PlayerIdentity player = dialog->GetHost().GetPlayer();
    NetMsg request;
    request.addString("GAME_ID", IdText(game->gameId));
    request.addString("PLAYER_ID", IdText(player.playerId));
    request.addString("PLAYER_NAME", Text(player.name));
    request.addString("DB_CONNECT", Text(game->databaseConnection));
    dialog->ShowWaiting();
    TT_LOG(wxLOG_Info, 0xFE06101B, "Leaving Game %s for %s", LogId(game->gameId),
           LogId(player.playerId));
    m_awaitedLeave = SendLobbyRequest(m_leaveSender, request);
}

void LobbyPageJoinGame::OnNetGameLeave(NetServerSenderEvent& event)
{
    if (!TakeAwaitedReply(m_awaitedLeave, event))
        return;
    if (LobbyReplyFailed(event))
        LobbyMessageBox(LobbyErrorText(event), "Cannot Leave Game!");
    GetDialog()->ShowPage(LobbyPageId::JoinGame);
}

void LobbyPageJoinGame::OnMenuEditGame(wxCommandEvent&)
{
    const LobbyGameInfo* game = m_list->GetSelectedGame();
    if (!game)
        return;
    const LobbyGameInfo edited = *game;
    GetDialog()->ShowPage(LobbyPageId::EditGame);
    GetDialog()->GetPageMain()->EditGame(edited);
}

void LobbyPageJoinGame::OnMenuCreateGame(wxCommandEvent&)
{
    GetDialog()->ShowPage(LobbyPageId::CreateGame);
}

std::unique_ptr<wxTextEntryDialog> MakeInviteCodeEntry(wxWindow* parent)
{
    return std::make_unique<wxTextEntryDialog>(parent, "Enter your invite code", "Input Text",
                                               wxString(), wxOK | wxCANCEL | wxCENTRE);
}

void LobbyPageJoinGame::OnMenuReedemInviteCode(wxCommandEvent&)
{
    const std::unique_ptr<wxTextEntryDialog> entry = MakeInviteCodeEntry(this);
    if (entry->ShowModal() != wxID_OK)
        return;
    const wxString code = entry->GetValue().Upper();
    const PlayerIdentity player = GetDialog()->GetHost().GetPlayer();
    NetMsg request;
    request.addString("PLAYER_ID", IdText(player.playerId));
    request.addString("INVITE_CODE", Text(code));
    TT_LOG(wxLOG_Info, 0xFE061011, "Redeeming invite code %s for %s", code, LogId(player.playerId));
    m_awaitedRedeem = SendLobbyRequest(m_redeemSender, request);
}

void LobbyPageJoinGame::OnNetGameRedeemInvite(NetServerSenderEvent& event)
{
    if (!TakeAwaitedReply(m_awaitedRedeem, event))
        return;
    if (LobbyReplyFailed(event)) {
        LobbyMessageBox(LobbyErrorText(event), kCannotJoin);
        return;
    }
    const NetMsg* reply = event.GetReply();
    const char* gameId = nullptr;
    if (!reply || !StringOf(*reply, "GAME_ID", gameId))
        return;
    const PlayerIdentity player = GetDialog()->GetHost().GetPlayer();
    TT_LOG(wxLOG_Info, 0xFE061011, "Joining Game %s for %s", ttFromUtf8(gameId),
           LogId(player.playerId));
    SendLobbyRequest(m_joinSender, JoinAfterRedeemRequest(*reply, player));
}
