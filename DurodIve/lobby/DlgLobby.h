// DlgLobby: the modal lobby dialog that the application object shows after
// the version check. Its only direct child is the page container (the pages,
// the friends panel and a header strip with the Welcome/Logout, Settings and
// Friends buttons), painted over the lobby picture. It switches pages by id,
// hides everything while a request is pending (the waiting state), follows
// the logged-on player's friends list, logs off, and ends its modal loop with
// 5100 (a game was activated), 16 (closed while logged on, 2500 ms after the
// log-off) or 5101 (closed while logged off). Its destructor deletes every
// lobby endpoint and shuts the lobby connection down. GUI thread.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/timer.h>

#include "DurodIve/lobby/LobbyGameInfo.h"
#include "DurodIve/lobby/LobbyHost.h"
#include "DurodIve/lobby/LobbyPage.h"
#include "DurodIve/lobby/LobbyRequest.h"
#include "DurodIve/lobby/LobbyRuleSystem.h"

class ButtonBkgd;
class LobbyPageMain;
class NetListEventReceive;

// Window ids and end codes of the dialog.
enum LobbyDialogId : int
{
    ID_LOBBY_WELCOME = 6357,
    ID_LOBBY_SETTINGS = 6358,
    ID_LOBBY_FRIENDS = 6359,
    LOBBY_END_CLOSED_LOGGED_ON = 16,
};

class DlgLobby : public wxDialog, public LobbyTokenImageSource
{
  public:
    // Titled "Game Lobby"; at least 800 by 600 and at most 800 by 2048. The
    // lobby picture ("lobby.jpg" of the image archive) is scaled to size.
    // Shows the login page.
    DlgLobby(LobbyHost& host, wxWindow* parent, wxWindowID id, const wxPoint& pos,
             const wxSize& size, long style);
    // Unbinds its handlers, drops the friends list, deletes every endpoint
    // of the lobby endpoint manager and shuts the lobby connection down.
    ~DlgLobby() override;

    // Hides the six task pages and shows the page of the id: 1 to 3 hide the
    // header, 4 and 6 show it, 5 and 7 leave it; 4 and 5 set the create
    // page's mode first. Any other id shows no page.
    void ShowPage(LobbyPageId page);
    // The waiting state: the header and the six task pages hidden; the
    // friends panel keeps its visibility.
    void ShowWaiting();
    // Shows (1120 wide) or hides (800 wide) the friends panel, keeping the
    // dialog's height.
    void ShowFriends(bool on);
    // Subscribes to "LOBBY.LIST.<own id>.FRIENDS" (key "FRIEND_ID") with the
    // friends panel as the events' sink, or drops the subscription. Nothing
    // when that is already so; no subscription for an id that cannot name a
    // list.
    void SetFriendsList(bool on);
    // Sends "PLAYER_ID" and "ACTIVE" false to the log-off queue (and to the
    // game's member-activation queue when there is a game), which ends the
    // session: the lobby's requests carry its token no more. Drops the
    // friends list and waits.
    void LogOff();
    void SetWelcomeLabel(const wxString& text);
    // Makes the dialog as large as its pages need, within the screen; the
    // pages call it when their controls have grown.
    void FitPages();

    LobbyHost& GetHost() { return m_host; }
    const wxImage& GetPicture() const { return m_picture; }
    LobbyPageMain* GetPageMain() const { return m_pageMain; }
    LobbyPage* GetHeader() const { return m_header; }
    ButtonBkgd* GetWelcomeButton() const { return m_welcomeButton; }
    ButtonBkgd* GetFriendsButton() const { return m_friendsButton; }
    NetListEventReceive* GetFriendsListReceiver() const { return m_friendsList.get(); }
    // The game being started, for the game session.
    GameStartInfo& GetStartInfo() { return m_startInfo; }
    // The game last selected in the games list; not valid until then.
    LobbyGameInfo& GetSelectedGame() { return m_selectedGame; }
    // The rule systems the service offers, filled by the create page.
    RuleSystemTable& GetRuleSystems() { return m_ruleSystems; }
    bool IsClosing() const { return m_closeTimer.IsRunning(); }

    // The host's token pictures, for the picture controls.
    wxBitmap GetTokenImage(const TTID& imageId, const wxSize& size) override;

    void OnSize(wxSizeEvent& event);
    // Logged off: the toolkit's close (the loop ends with 5101). Logged on:
    // logs off, hides the dialog while its modal loop goes on, and ends it
    // with 16 2500 ms later.
    void OnClose(wxCloseEvent& event);
    void OnLogOffButton(wxCommandEvent& event);
    void OnFriendsButton(wxCommandEvent& event);
    // Whatever the outcome: nobody is logged on, the friends panel closes
    // and the login page shows.
    void OnNetPlayerLogoff(NetServerSenderEvent& event);
    void OnCloseTimer(wxTimerEvent& event);

  private:
    void OnInitDialog(wxInitDialogEvent& event);
    void UnbindFriendsList();
    // Nobody logged on, the friends panel closed, the login page shown.
    void EndLogOff();
    void SetOwnPlayerId(const TTID& id);
    // The client height that shows the tallest task page whole.
    int NeededClientHeight() const;
    // Limits the dialog to a client area that wide (with the window's frame
    // around it) and at least as high as the pages need, and gives the
    // client area that width.
    void SetClientWidth(int width);
    // The width of the client area with the friends panel open: 1120, or
    // less where the screen is narrower.
    int WidthWithFriends() const;
    // The header as wide as the pages' area and its buttons placed in it,
    // each at least as large as its label.
    void LayOutHeader();

    LobbyHost& m_host;
    wxTimer m_closeTimer;
    LobbyPageMain* m_pageMain = nullptr;
    LobbyPage* m_header = nullptr;
    wxImage m_picture;
    ButtonBkgd* m_welcomeButton = nullptr;
    ButtonBkgd* m_settingsButton = nullptr;
    ButtonBkgd* m_friendsButton = nullptr;
    int m_headerUnit = 0;   // the width of "^LOG OFFy" in the dialog's font
    int m_clientWidth = 0;  // the client width the limits were set for
    wxSize m_frameExtent;   // the window's size less its client size then
    std::unique_ptr<NetListEventReceive> m_friendsList;
    LobbySender m_logoffSender;
    uint64_t m_awaitedLogoff = 0;
    GameStartInfo m_startInfo;
    LobbyGameInfo m_selectedGame;
    RuleSystemTable m_ruleSystems;
};
