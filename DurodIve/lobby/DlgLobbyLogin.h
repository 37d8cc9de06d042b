// LobbyPageLogin: the lobby's first page (page 1). The user logs on with an
// account name and a password, which the page can remember in the settings
// (the password only sealed), asks for a forgotten password to be reset, or
// goes to the new-account page. A log-on sets the logged-on player in the
// main frame, shows the join page and subscribes the dialog to the player's
// friends list. GUI thread.
#pragma once

#include <cstdint>

#include "DurodIve/lobby/LobbyPage.h"
#include "DurodIve/lobby/LobbyRequest.h"

class CheckBoxBkgd;
class StaticTextBkgd;
class wxTextCtrl;

// Window ids of the page.
enum LobbyLoginId : int
{
    ID_LOBBY_LOGIN = 6355,
    ID_LOBBY_CREATE_ACCOUNT = 6356,
    ID_LOBBY_ACCOUNT_NAME = 6372,
    ID_LOBBY_PASSWORD = 6373,
    ID_LOBBY_FORGOTTEN_PASSWORD = 6375,
    ID_LOBBY_REMEMBER_ACCOUNT = 6385,
    ID_LOBBY_REMEMBER_PASSWORD = 6386,
};

class LobbyPageLogin : public LobbyPage
{
  public:
    // Lays out the fields, boxes and buttons in one column, fills them from
    // the remembered settings and makes the log-on and password senders.
    LobbyPageLogin(wxWindow* parent, const wxImage* picture, DlgLobby* dialog, const wxPoint& pos,
                   const wxSize& size, long style, const wxString& name);
    ~LobbyPageLogin() override;

    void OnSize(wxSizeEvent& event) override;
    // When the page is hidden: stores the remembered account name and
    // password (the values last taken from the fields, by LOG IN or at
    // construction) as the boxes say; an unticked box stores the empty text.
    void OnShow(wxShowEvent& event) override;

    // LOG IN (6355): sends "USERNAME" and "PASSWORD" and waits.
    void OnMenuLogin(wxCommandEvent& event);
    // The log-on reply: a time-out and every other failure, also a success
    // without "PLAYER_ID", show their boxes and page 1; a success shows page
    // 6, keeps the session's "SESSION_TOKEN" on the lobby endpoint manager,
    // sets the player from "LOCATION", "NAME", "PLAYER_ID" and "GAMER_TAG"
    // (those present), the header's "Logout <name>" and subscribes to the
    // friends list.
    void OnNetPlayerLogon(NetServerSenderEvent& event);
    // "Forgotten Password?" (6375): asks for the player id and sends it with
    // the reset pass phrase; the page stays as it is.
    void OnMenuForgottenPassword(wxCommandEvent& event);
    void OnNetPlayerPassword(NetServerSenderEvent& event);
    // "Create Account" (6356): page 2.
    void OnMenuCreateAccount(wxCommandEvent& event);

    const wxString& GetAccountName() const { return m_accountName; }

    // A line under the buttons that tells the user what has just happened
    // (an account confirmed); it is emptied when the page is hidden.
    void SetNotice(const wxString& text);
    StaticTextBkgd* GetNotice() const { return m_notice; }

    // The settings of the page.
    static const char* const kRememberUsernameKey;  // "Remember-Username"
    static const char* const kUsernameKey;          // "Username"
    static const char* const kRememberPasswordKey;  // "Remember-Password"
    static const char* const kPasswordKey;          // "Password", sealed
    static const char* const kResetPassPhraseKey;   // "reset-pass-phrase"
    // The pass phrase the reset request carries unless the setting says
    // otherwise.
    static const char* const kDefaultResetPassPhrase;

  private:
    void StoreRemembered();

    LobbySender m_logonSender;
    LobbySender m_passwordSender;
    uint64_t m_awaitedLogon = 0;  // the log-on request whose outcome is awaited
    uint64_t m_awaitedPassword = 0;
    wxString m_accountName;
    wxString m_password;
    wxTextCtrl* m_accountField = nullptr;
    wxTextCtrl* m_passwordField = nullptr;
    CheckBoxBkgd* m_rememberAccount = nullptr;
    CheckBoxBkgd* m_rememberPassword = nullptr;
    StaticTextBkgd* m_notice = nullptr;
};
