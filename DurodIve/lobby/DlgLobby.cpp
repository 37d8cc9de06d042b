// DlgLobby: the lobby dialog, its page switch, friends panel, log-off and
// close path.
#include "DurodIve/lobby/DlgLobby.h"

#include <algorithm>
#include <initializer_list>

#include <wx/icon.h>

#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppScreenArea.h"
#include "DurodIve/lobby/DlgLobbyCreateGame.h"
#include "DurodIve/lobby/DlgLobbyFriends.h"
#include "DurodIve/lobby/DlgLobbyJoinGame.h"
#include "DurodIve/lobby/DlgLobbyLogin.h"
#include "DurodIve/lobby/DlgLobbyNewPlayer.h"
#include "DurodIve/lobby/DlgLobbyProgress.h"
#include "DurodIve/lobby/DurodIveBkgd.h"
#include "DurodIve/lobby/LobbyPageMain.h"
#include "TtGameLib/NetDestination.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

const char kLogoffQueue[] = "LOBBY.SERVICE.PLAYER.LOGOFF";
// The time between a log-off started by closing the dialog and the end of the dialog; a reply can
// still arrive meanwhile.
constexpr int kCloseDelayMs = 2500;
constexpr int kWidth = 800;
// An upper limit: WidthWithFriends goes below it on a narrow screen.
constexpr int kWidthWithFriends = 1120;
constexpr int kMinHeight = 600;
constexpr int kMaxHeight = 2048;

}  // namespace

DlgLobby::DlgLobby(LobbyHost& host, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                   const wxSize& size, long style)
    : wxDialog(parent, id, "Game Lobby", pos, size, style, "dialog"),
      m_host(host),
      m_closeTimer(this)
{
    SetMinSize(wxSize(kWidth, kMinHeight));
    SetMaxSize(wxSize(kWidth, kMaxHeight));
    int w = 0;
    int h = 0;
    GetTextExtent("^LOG OFFy", &w, &h);
    // Both factors truncate: a text height of 16 gives 19, then a button height of 22.
    const int h1 = static_cast<int>(1.2 * h);
    const int buttonHeight = static_cast<int>(1.2 * h1);

    SetIcon(host.GetIcon());
    // The caller may pass a default size, so the picture then takes the size the dialog really
    // got.
    const wxSize pictureSize = size.IsFullySpecified() ? size : GetSize();
    m_picture = host.GetConfig().GetImage("lobby.jpg", wxBITMAP_TYPE_JPEG);
    if (m_picture.IsOk())
        m_picture.Rescale(pictureSize.x, pictureSize.y, wxIMAGE_QUALITY_HIGH);

    // The windows made with new belong to their wx parents, which delete them; the header is a
    // child of the page container, not of the dialog.
    m_pageMain = new LobbyPageMain(this, &m_picture, this, wxPoint(0, 0), pictureSize, 0, "panel");
    m_header = new LobbyPage(m_pageMain, &m_picture, this, wxPoint(0, 0),
                             wxSize(pictureSize.x, 100), wxTAB_TRAVERSAL, "panel");
    ShowWaiting();

    // LayOutHeader places the buttons by this width, so it must be set before the first call.
    m_headerUnit = w;
    m_welcomeButton = new ButtonBkgd(m_header, ID_LOBBY_WELCOME, "Welcome", &m_picture, this,
                                     wxPoint(2, 2), wxSize(4 * w, buttonHeight));
    // Created for its place in the strip; it does nothing.
    m_settingsButton = new ButtonBkgd(m_header, ID_LOBBY_SETTINGS, "Settings", &m_picture, this,
                                      wxPoint(0, 2), wxSize(2 * w, buttonHeight));
    m_friendsButton =
        new ButtonBkgd(m_header, ID_LOBBY_FRIENDS, wxString::FromUTF8("Friends \xC2\xBB"),
                       &m_picture, this, wxPoint(0, 2), wxSize(2 * w, buttonHeight));
    LayOutHeader();
    m_header->Hide();

    // Bound only now, when the pages and buttons exist, so the handlers do not run for events of
    // the construction above.
    Bind(wxEVT_SIZE, &DlgLobby::OnSize, this);
    Bind(wxEVT_INIT_DIALOG, &DlgLobby::OnInitDialog, this);
    Bind(wxEVT_CLOSE_WINDOW, &DlgLobby::OnClose, this);
    Bind(wxEVT_BUTTON, &DlgLobby::OnLogOffButton, this, ID_LOBBY_WELCOME);
    Bind(wxEVT_BUTTON, &DlgLobby::OnFriendsButton, this, ID_LOBBY_FRIENDS);
    Bind(wxEVT_TIMER, &DlgLobby::OnCloseTimer, this, m_closeTimer.GetId());

    m_logoffSender =
        MakeLobbySender(host.GetLobbyServer(), this, kLogoffQueue, &DlgLobby::OnNetPlayerLogoff);
    ShowPage(LobbyPageId::Login);
    SetClientWidth(kWidth);
    // The picture fills a dialog that the pages made taller.
    if (GetClientSize().y > pictureSize.y) {
        // Loaded again instead of stretching the copy already scaled, which would lose quality a
        // second time.
        m_picture = host.GetConfig().GetImage("lobby.jpg", wxBITMAP_TYPE_JPEG);
        if (m_picture.IsOk())
            m_picture.Rescale(pictureSize.x, GetClientSize().y, wxIMAGE_QUALITY_HIGH);
    }
    if (pos == wxDefaultPosition)
        Centre();
    // Comes last because the calls above may have changed both the size and the position.
    KeepOnScreen(*this);
}

// Handlers are detached before the things they serve go away. The pages are still alive here, as
// wx deletes child windows only in the base destructor, so SetFriendsList can still unbind from
// the friends page.
DlgLobby::~DlgLobby()
{
    m_closeTimer.Stop();
    Unbind(wxEVT_SIZE, &DlgLobby::OnSize, this);
    Unbind(wxEVT_INIT_DIALOG, &DlgLobby::OnInitDialog, this);
    Unbind(wxEVT_BUTTON, &DlgLobby::OnLogOffButton, this, ID_LOBBY_WELCOME);
    UnbindLobbySender(m_logoffSender, this, &DlgLobby::OnNetPlayerLogoff);
    // The list's subscription goes before the connection it lives on.
    SetFriendsList(false);
    m_host.GetLobbyServer().DeleteAll();
    m_logoffSender = LobbySender();
    if (m_host.GetLobbyConnection())
        m_host.ShutDownLobbyConnection();
}

// Not calling event.Skip() is what keeps wx's own handler, which would do the transfer, from
// running.
void DlgLobby::OnInitDialog(wxInitDialogEvent&)
{
    // No transfer into the pages' fields: they hold what the pages put there.
}

// Hides all six task pages first, so at most one is visible afterwards. The friends page is not
// among them and keeps its state.
void DlgLobby::ShowPage(LobbyPageId page)
{
    LobbyPageMain& main = *m_pageMain;
    for (wxWindow* task : std::initializer_list<wxWindow*>{
             main.GetLoginPage(), main.GetNewPlayerPage(), main.GetCreateGamePage(),
             main.GetJoinGamePage(), main.GetProgressPage(), main.GetConfirmPage()})
        task->Hide();
    switch (page) {
        case LobbyPageId::Login:
            main.GetLoginPage()->Show();
            m_header->Hide();
            break;
        case LobbyPageId::NewPlayer:
            main.GetNewPlayerPage()->Show();
            m_header->Hide();
            break;
        case LobbyPageId::NewPlayerConfirm:
            main.GetConfirmPage()->Show();
            m_header->Hide();
            break;
        // Both share one page, which learns from the enum value which of the two it is. EditGame
        // leaves the header as it was.
        case LobbyPageId::CreateGame:
        case LobbyPageId::EditGame:
            main.GetCreateGamePage()->SetMode(static_cast<int>(page));
            main.GetCreateGamePage()->Show();
            if (page == LobbyPageId::CreateGame)
                m_header->Show();
            break;
        case LobbyPageId::JoinGame:
            main.GetJoinGamePage()->Show();
            m_header->Show();
            break;
        // The header stays as the page before left it.
        case LobbyPageId::Progress:
            main.GetProgressPage()->Show();
            break;
        default:
            break;
    }
}

// Leaves no task page and no header to click while a reply is awaited. A later ShowPage ends this
// state.
void DlgLobby::ShowWaiting()
{
    LobbyPageMain& main = *m_pageMain;
    if (m_header)
        m_header->Hide();
    for (wxWindow* task : std::initializer_list<wxWindow*>{
             main.GetLoginPage(), main.GetNewPlayerPage(), main.GetCreateGamePage(),
             main.GetJoinGamePage(), main.GetProgressPage(), main.GetConfirmPage()})
        task->Hide();
}

// The dialog is widened before the panel appears, and moved afterwards because the added width may
// pass the edge of the screen.
void DlgLobby::ShowFriends(bool on)
{
    SetClientWidth(on ? WidthWithFriends() : kWidth);
    m_pageMain->GetFriendsPage()->Show(on);
    KeepOnScreen(*this);
}

// Measures hidden pages too, so the height suits each task page and need not change on a switch. A
// tallest page of 520 starting at 100 needs 100 + 520 + 50 = 670.
int DlgLobby::NeededClientHeight() const
{
    int tallest = 0;
    const LobbyPageMain& main = *m_pageMain;
    for (const LobbyPage* page : std::initializer_list<const LobbyPage*>{
             main.GetLoginPage(), main.GetNewPlayerPage(), main.GetCreateGamePage(),
             main.GetJoinGamePage(), main.GetProgressPage(), main.GetConfirmPage()})
        tallest = std::max(tallest, page->GetContentHeight());
    // The pages start 100 pixels down and end 50 above the bottom.
    return main.GetLoginPage()->GetPosition().y + tallest + 50;
}

void DlgLobby::FitPages()
{
    SetClientWidth(m_clientWidth);
    KeepOnScreen(*this);
}

// Size hints count the frame and the client size does not, so the frame is added for one and taken
// off for the other. With a frame 39 high and 670 needed, the minimum is 709 outside and 670
// inside. Equal minimum and maximum widths let the user change only the height, and a height
// already larger is kept.
void DlgLobby::SetClientWidth(int width)
{
    const wxSize frame = GetSize() - GetClientSize();
    // OnSize compares the current frame with this value. Storing it here keeps FitPages from being
    // queued again for the same frame.
    m_frameExtent = frame;
    m_clientWidth = width;
    const int minHeight = std::max(kMinHeight, NeededClientHeight() + frame.y);
    // Set before the client size, because the limits of the former width could hold the new one
    // back.
    SetSizeHints(wxSize(width + frame.x, minHeight), wxSize(width + frame.x, kMaxHeight));
    SetClientSize(width, std::max(GetClientSize().y, minHeight - frame.y));
}

// With a frame 16 wide, a screen area of 1920 gives 1120 and one of 1024 gives 1008; an area of
// 700 still gives 800, as the pages need that much.
int DlgLobby::WidthWithFriends() const
{
    const wxRect area = ScreenAreaOf(*this);
    const int frame = GetSize().x - GetClientSize().x;
    return std::max(kWidth, std::min(kWidthWithFriends, area.width - frame));
}

void DlgLobby::LayOutHeader()
{
    // Capped at 800, so the buttons stay where they are when the friends panel widens the dialog.
    const int cw = std::min(kWidth, m_pageMain->GetClientSize().x);
    m_header->SetSize(cw, m_header->GetSize().y);
    for (ButtonBkgd* button : {m_welcomeButton, m_settingsButton, m_friendsButton})
        LobbyPage::GrowToBestSize(button);
    const int w = m_headerUnit;
    m_settingsButton->Move(cw / 2 - w, 2);
    // Two units from the right edge, or further left when the label needs more: with cw 800 and a
    // unit of 90 the button starts at 620, but at 600 if it has grown to 200.
    m_friendsButton->Move(std::min(cw - 2 * w, cw - m_friendsButton->GetSize().x), 2);
}

// May be called again in the same state: switching off without a list, or on with one, does
// nothing. Switching on requires the own player id to be set already, since the list's name is
// built from it.
void DlgLobby::SetFriendsList(bool on)
{
    LobbyPageFriends* friends = m_pageMain ? m_pageMain->GetFriendsPage() : nullptr;
    if (!on) {
        if (!m_friendsList)
            return;
        // Must come before the reset, because the event id needed for unbinding is read from the
        // list.
        UnbindFriendsList();
        m_friendsList->Stop();
        m_friendsList.reset();
        return;
    }
    if (m_friendsList || !friends)
        return;
    const TTID own = m_host.GetPlayer().playerId;
    const std::string player = NetDestination(own, ".FRIENDS");
    if (player.empty()) {
        TT_LOG(wxLOG_Error, 0xFE0C1003, "No friends list for the player id %s",
               ttFromUtf8(own.ToText()));
        return;
    }
    m_friendsList = std::make_unique<NetListEventReceive>(friends, "FRIEND_ID");
    const int id = m_friendsList->GetEventId();
    // Bound before Start, so that the first items find their handler.
    friends->Bind(EVT_NET_LIST_ITEM, &LobbyPageFriends::OnFriendsListEvent, friends, id);
    friends->Bind(EVT_NET_LIST_BATCH, &LobbyPageFriends::OnFriendsListEvent, friends, id);
    // A failed start is the messaging library's to report.
    m_friendsList->Start(m_host.GetLobbyConnection(), "LOBBY.LIST." + player, "FRIEND_ID");
}

// Unbind only matches the same event type, method, object and id as the Bind in SetFriendsList, so
// the two must change together. REQUIRES: a friends list.
void DlgLobby::UnbindFriendsList()
{
    LobbyPageFriends* friends = m_pageMain->GetFriendsPage();
    const int id = m_friendsList->GetEventId();
    friends->Unbind(EVT_NET_LIST_ITEM, &LobbyPageFriends::OnFriendsListEvent, friends, id);
    friends->Unbind(EVT_NET_LIST_BATCH, &LobbyPageFriends::OnFriendsListEvent, friends, id);
}

// Starts the log-off; EndLogOff completes it, normally from the reply in OnNetPlayerLogoff. Until
// then the host still holds the player id.
void DlgLobby::LogOff()
{
    const TTID own = m_host.GetPlayer().playerId;
    NetMsg request;
    request.addString("PLAYER_ID", own.str());
    request.addBool("ACTIVE", false);
    TT_LOG(wxLOG_Info, 0xFE061003, "Logout attempt for %s", ttFromUtf8(own.ToText()));
    SetFriendsList(false);
    // Kept so that OnNetPlayerLogoff can tell the reply to this request from an older one.
    m_awaitedLogoff = SendLobbyRequest(m_logoffSender, request);
    // The log-off has gone out with the session's token, which it ends.
    m_host.GetLobbyServer().ClearSessionToken();
    if (NetSenderEvt* activate = m_host.GetMemberActivateSender())
        activate->Send(request, kRequestTimeoutMs);
    // Has to precede EndLogOff, which may follow at once and shows the login page; the other way
    // round that page would be hidden again.
    ShowWaiting();
    if (!m_awaitedLogoff)
        EndLogOff();  // without a sender no reply comes
}

// Reads the whole identity and writes it back, so the player's other fields survive the change of
// id.
void DlgLobby::SetOwnPlayerId(const TTID& id)
{
    PlayerIdentity player = m_host.GetPlayer();
    player.playerId = id;
    m_host.SetPlayer(player);
}

// With the id cleared, the next close passes OnClose without another log-off.
void DlgLobby::EndLogOff()
{
    SetOwnPlayerId(TTID_NONE);
    SetClientWidth(kWidth);
    m_pageMain->GetFriendsPage()->Hide();
    ShowPage(LobbyPageId::Login);
}

void DlgLobby::SetWelcomeLabel(const wxString& text)
{
    m_welcomeButton->SetLabel(text);
    m_welcomeButton->Refresh();
}

wxBitmap DlgLobby::GetTokenImage(const TTID& imageId, const wxSize& size)
{
    return m_host.GetTokenImage(imageId, size);
}

// The test on the last button made skips the layout until the whole header strip exists.
void DlgLobby::OnSize(wxSizeEvent& event)
{
    if (m_pageMain && m_friendsButton) {
        // The container fills the client area, whatever frame the window
        // manager draws around it.
        m_pageMain->SetSize(GetClientSize());
        LayOutHeader();
        // The frame is known only once the window manager has drawn it: the
        // limits then make room for it.
        if (GetSize() - GetClientSize() != m_frameExtent)
            CallAfter(&DlgLobby::FitPages);
    }
    event.Skip();
}

// A close while logged on is put off: the dialog logs off, hides and is vetoed, and OnCloseTimer
// ends it later. With the timer running, further closes are refused where they can be.
void DlgLobby::OnClose(wxCloseEvent& event)
{
    if (m_closeTimer.IsRunning()) {
        // Already on its way out.
        if (event.CanVeto())
            event.Veto();
        return;
    }
    // With nobody logged on, or when the close cannot be refused, wx's own handler takes over at
    // once and no log-off is sent from here.
    if (m_host.GetPlayer().playerId.IsEmpty() || !event.CanVeto()) {
        event.Skip();
        return;
    }
    LogOff();
    // The dialog's own Show(false) would end the modal loop at once on this
    // toolkit; the top-level window's hides it and the loop goes on.
    wxDialogBase::Show(false);
    m_closeTimer.StartOnce(kCloseDelayMs);
    // Without the veto the close would count as done now, before the timer has ended the dialog.
    event.Veto();
}

// Unlike OnClose, this keeps the dialog open, and it returns to the login page once the log-off
// has ended.
void DlgLobby::OnLogOffButton(wxCommandEvent&)
{
    LogOff();
}

void DlgLobby::OnFriendsButton(wxCommandEvent&)
{
    // Goes by what is on screen, so it stays right after EndLogOff has hidden the panel.
    ShowFriends(!m_pageMain->GetFriendsPage()->IsShown());
}

void DlgLobby::OnNetPlayerLogoff(NetServerSenderEvent& event)
{
    // Only the outcome of the latest log-off: a reply that comes after its
    // time-out, when the user may have logged on again, changes nothing.
    if (TakeAwaitedReply(m_awaitedLogoff, event))
        EndLogOff();
}

// Clears the player id itself, since the log-off reply may not have come within the delay.
void DlgLobby::OnCloseTimer(wxTimerEvent&)
{
    SetOwnPlayerId(TTID());
    // EndModal is allowed only in a modal loop; a dialog shown without one gets the same return
    // code and is hidden.
    if (IsModal()) {
        EndModal(LOBBY_END_CLOSED_LOGGED_ON);
    } else {
        SetReturnCode(LOBBY_END_CLOSED_LOGGED_ON);
        Hide();
    }
}
