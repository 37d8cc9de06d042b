// LobbyPageNewPlayer and LobbyPageNewPlayerConfirm: the pages of a new
// account (page 2) and of its confirmation code (page 3). The first collects
// the user name, e-mail address, password (twice), display name and
// location, gives live hints while the user types, asks the lobby service
// whether a user name is free, checks every field by the account rules and
// sends the account; the service mails a confirmation code, which the second
// page sends back, after which the login page shows again. GUI thread.
#pragma once

#include <wx/event.h>
#include <wx/timer.h>

#include "DurodIve/lobby/LobbyPage.h"
#include "DurodIve/lobby/LobbyRequest.h"
#include "TtGameLib/TTID.h"

class ButtonBkgd;
class StaticTextBkgd;
class wxTextCtrl;

// Window ids of the two pages.
enum LobbyNewPlayerId : int
{
    ID_LOBBY_NEW_CREATE = 6370,
    ID_LOBBY_NEW_CANCEL = 6371,
    ID_LOBBY_NEW_USER_NAME = 6372,
    ID_LOBBY_NEW_CHECK = 6374,
    ID_LOBBY_NEW_PASSWORD = 6379,
    ID_LOBBY_NEW_REPEAT_PASSWORD = 6380,
    ID_LOBBY_NEW_DISPLAY_NAME = 6381,
    ID_LOBBY_NEW_LOCATION = 6382,
    ID_LOBBY_NEW_EMAIL = 6383,
    ID_LOBBY_CONFIRM_CODE = 6393,
    ID_LOBBY_CONFIRM_SEND = 6378,
};

// The live hint for a user name: empty when the account rules accept it,
// else why not, judged by its length in characters (dots and dashes
// counted), then its first character (a digit, "+", "-" or "_"), then a
// final "_", else its symbols.
wxString UserNameHint(const wxString& userName);
// The live hint for a password: empty when the password rule accepts it.
wxString PasswordRuleHint(const wxString& password);
// The first rule that CREATE finds broken, in its order (e-mail, no blank or
// tab in the password, the password rule, the two passwords equal, the user
// name), as the text of its box; empty when all hold.
wxString AccountProblem(const wxString& email, const wxString& password, const wxString& repeated,
                        const wxString& userName);

class LobbyPageNewPlayer : public LobbyPage
{
  public:
    // Two columns of titles, fields and help labels (the help hidden), CREATE
    // and CANCEL at the bottom, and the ADD and CHECK_USER_NAME senders.
    LobbyPageNewPlayer(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                       const wxPoint& pos, const wxSize& size, long style, const wxString& name);
    ~LobbyPageNewPlayer() override;

    // CREATE to the bottom left, CANCEL to the bottom middle.
    void OnSize(wxSizeEvent& event) override;
    // Puts the focus into the user-name field.
    void OnShow(wxShowEvent& event) override;

    // CREATE (6370): checks the fields by the rules (the first broken one
    // in a box) and sends the account, waiting for the reply.
    void OnMenuCreateAcct(wxCommandEvent& event);
    // Check (6374): asks the service whether the user name is free.
    void OnMenuVerifyUserName(wxCommandEvent& event);
    // CANCEL (6371): page 1; the fields keep their contents.
    void OnMenuCancel(wxCommandEvent& event);
    // Shows the help of the focused field (and the Check button with the
    // user name's); hides the others.
    void OnFieldFocus(wxFocusEvent& event);
    // The password-match, password-rule and user-name hints of the texts now.
    void UpdateHints(wxCommandEvent& event);
    // Success with a "PLAYER_ID": the confirmation page waits for that
    // player's code. Any failure, a success without the id too: a box and
    // this page again.
    void OnNetPlayerAdd(NetServerSenderEvent& event);
    // The user-name help says whether the name is free (green), taken (red)
    // or could not be checked (red, with the reason).
    void OnNetCheckUserName(NetServerSenderEvent& event);

    // The six help labels.
    enum Help : int
    {
        HELP_PASSWORD_RULE,
        HELP_PASSWORD_MATCH,
        HELP_USER_NAME,
        HELP_EMAIL,
        HELP_DISPLAY_NAME,
        HELP_LOCATION,
    };
    StaticTextBkgd* GetHelp(Help which) const { return m_help[which]; }
    ButtonBkgd* GetCheckButton() const { return m_check; }

  private:
    // The label's new text, redrawn.
    static void SetHelp(StaticTextBkgd* label, const wxString& text);

    ButtonBkgd* m_create = nullptr;
    ButtonBkgd* m_cancel = nullptr;
    wxTextCtrl* m_userNameField = nullptr;
    ButtonBkgd* m_check = nullptr;
    StaticTextBkgd* m_help[6] = {};
    wxString m_displayName;
    wxString m_email;
    wxString m_userName;
    wxString m_password;
    wxString m_repeatedPassword;
    wxString m_location;
    LobbySender m_addSender;
    LobbySender m_checkSender;
    uint64_t m_awaitedAdd = 0;
    uint64_t m_awaitedCheck = 0;
};

class LobbyPageNewPlayerConfirm : public LobbyPage
{
  public:
    // The prompt, the code field, the spam note, CANCEL, the status label
    // and the CONFIRM sender.
    LobbyPageNewPlayerConfirm(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                              const wxPoint& pos, const wxSize& size, long style,
                              const wxString& name);
    ~LobbyPageNewPlayerConfirm() override;

    void OnSize(wxSizeEvent& event) override;
    // Empties the status label.
    void OnShow(wxShowEvent& event) override;

    // The code field's text without blanks, when 5 characters or more are
    // left, goes out as a queued request with the pending player id; the
    // field is disabled for 5000 ms.
    void SendConfirm();
    void OnTextEnter(wxCommandEvent& event);
    // The Confirm button beside the field: as Enter in the field.
    void OnMenuConfirm(wxCommandEvent& event);
    // The paste goes on, and an Enter follows it, so a pasted code is sent.
    void OnPaste(wxClipboardTextEvent& event);
    void OnReenableTimer(wxTimerEvent& event);
    // CANCEL (6371): no pending player; page 1.
    void OnMenuCancel(wxCommandEvent& event);
    // "CONFIRMED!" and page 1, or the invalid-code text.
    void OnNetPlayerConfirm(NetServerSenderEvent& event);

    void SetPendingPlayer(const TTID& id) { m_pendingPlayer = id; }
    const TTID& GetPendingPlayer() const { return m_pendingPlayer; }
    wxTextCtrl* GetCodeField() const { return m_codeField; }
    ButtonBkgd* GetConfirmButton() const { return m_confirm; }
    StaticTextBkgd* GetStatus() const { return m_status; }

  private:
    LobbySender m_confirmSender;
    wxTextCtrl* m_codeField = nullptr;
    ButtonBkgd* m_confirm = nullptr;
    StaticTextBkgd* m_status = nullptr;
    wxTimer m_reenableTimer;
    TTID m_pendingPlayer;
};
