// LobbyPageMain: the lobby dialog's page container, its only direct child.
// It holds the version label and the seven pages: login, join game, new
// account, confirmation, create and edit, progress (each at (50, 100)) and
// the friends panel (at x = 800, hidden), and lays them out when it is
// resized. The dialog's header strip is a child of it too. GUI thread.
#pragma once

#include "DurodIve/lobby/LobbyPage.h"

struct LobbyGameInfo;
class LobbyPageCreateGame;
class LobbyPageFriends;
class LobbyPageJoinGame;
class LobbyPageLogin;
class LobbyPageNewPlayer;
class LobbyPageNewPlayerConfirm;
class LobbyPageProgress;
class StaticTextBkgd;

class LobbyPageMain : public LobbyPage
{
  public:
    // The version label reads "<notice>  v<major>.<minor>.<revision> *BETA*"
    // from the dialog's host.
    LobbyPageMain(wxWindow* parent, const wxImage* picture, DlgLobby* dialog, const wxPoint& pos,
                  const wxSize& size, long style, const wxString& name);
    // Destroys the label and the seven pages.
    ~LobbyPageMain() override;

    // Each task page 700 wide, from its place down to 50 above the bottom;
    // the friends panel 320 wide and as high as the container; the version
    // label at the bottom right. The event goes on.
    void OnSize(wxSizeEvent& event) override;

    // Hands the game to the create-and-edit page.
    void EditGame(const LobbyGameInfo& game);

    StaticTextBkgd* GetVersionLabel() const { return m_versionLabel; }
    LobbyPageLogin* GetLoginPage() const { return m_login; }
    LobbyPageJoinGame* GetJoinGamePage() const { return m_joinGame; }
    LobbyPageNewPlayer* GetNewPlayerPage() const { return m_newPlayer; }
    LobbyPageNewPlayerConfirm* GetConfirmPage() const { return m_confirm; }
    LobbyPageCreateGame* GetCreateGamePage() const { return m_createGame; }
    LobbyPageProgress* GetProgressPage() const { return m_progress; }
    LobbyPageFriends* GetFriendsPage() const { return m_friends; }

    // The version label's text for a version.
    static wxString VersionText(const wxVersionInfo& version);

  private:
    StaticTextBkgd* m_versionLabel = nullptr;
    LobbyPageLogin* m_login = nullptr;
    LobbyPageJoinGame* m_joinGame = nullptr;
    LobbyPageNewPlayer* m_newPlayer = nullptr;
    LobbyPageNewPlayerConfirm* m_confirm = nullptr;
    LobbyPageCreateGame* m_createGame = nullptr;
    LobbyPageProgress* m_progress = nullptr;
    LobbyPageFriends* m_friends = nullptr;
};
