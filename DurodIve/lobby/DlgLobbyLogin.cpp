// LobbyPageLogin: log-on, remembered account, password reset.
#include "DurodIve/lobby/DlgLobbyLogin.h"

#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/valtext.h>

#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppSecretStore.h"
#include "DurodIve/lobby/DlgLobby.h"
#include "DurodIve/lobby/DurodIveBkgd.h"
#include "DurodIve/lobby/LobbyHost.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/NetSessionToken.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

// Builds the log-on form, sends its two requests and acts on their replies. Validators tie the
// text fields to m_accountName and m_password, which are filled at construction and when LOG IN
// reads the fields; hiding the page writes them to the settings. Each send stores its number in
// m_awaitedLogon or m_awaitedPassword, and the reply handlers drop a reply that TakeAwaitedReply
// does not accept. A good log-on hands the session token to the lobby server object first, then
// changes the page, then sets the player and subscribes to the friends list.
const char* const LobbyPageLogin::kRememberUsernameKey = "Remember-Username";
const char* const LobbyPageLogin::kUsernameKey = "Username";
const char* const LobbyPageLogin::kRememberPasswordKey = "Remember-Password";
const char* const LobbyPageLogin::kPasswordKey = "Password";
// When this setting is present it replaces kDefaultResetPassPhrase in the reset request.
const char* const LobbyPageLogin::kResetPassPhraseKey = "reset-pass-phrase";
// The lobby services take a reset request only as a request: the phrase
// grants nothing.
const char* const LobbyPageLogin::kDefaultResetPassPhrase = "resetword";

namespace {

const char kLogonQueue[] = "LOBBY.SERVICE.PLAYER.LOGON";
const char kPasswordQueue[] = "LOBBY.SERVICE.PLAYER.PASSWORD";
// Title of both failure boxes of the log-on, the time-out and the refusal.
const char kCannotLogIn[] = "Cannot Log In!";

// The text of a string field of the reply into out; out stays as it was when
// the field is absent.
void TakeString(const NetMsg& reply, const char* name, wxString& out)
{
    // A field that is present but empty still overwrites out; only a missing one leaves the old
    // text.
    const char* text = nullptr;
    if (reply.getString(name, text) == NETMSG_OK && text)
        out = ttFromUtf8(text);
}

}  // namespace

LobbyPageLogin::LobbyPageLogin(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                               const wxPoint& pos, const wxSize& size, long style,
                               const wxString& name)
    : LobbyPage(parent, picture, dialog, pos, size, style, name)
{
    // The whole column is sized from the title font. With W = 20 and H = 20 the fields are 180 by
    // 20, and a large button is 90 - 7 = 83 wide and 24 high.
    const int W = GetTitleExtent().x;
    const int H = GetTitleExtent().y;
    SetStandardSize(wxSize(9 * W, H));
    SetLargeButtonSize(wxSize((9 * W) / 2 - (9 * W) / 25, static_cast<int>(1.2 * H)));
    AppConfig& config = dialog->GetHost().GetConfig();

    // y runs down the column, cut to whole pixels at each step. With H = 20: account title 0,
    // field 25, box 47, password title 77, field 102, box 124, buttons 184.
    int y = 0;
    auto* accountTitle = new StaticTextBkgd(this, wxID_ANY, "Account Name", picture, dialog,
                                            wxPoint(0, y), GetStandardSize());
    accountTitle->SetFont(GetTitleFont());
    y = static_cast<int>(0.25 * H + H + y);
    // The validator holds a pointer to m_accountName, so the member must live as long as the
    // field. TransferDataFromWindow copies the typed text into it.
    m_accountField =
        new wxTextCtrl(this, ID_LOBBY_ACCOUNT_NAME, wxString(), wxPoint(0, y), GetStandardSize(), 0,
                       wxTextValidator(wxFILTER_NONE, &m_accountName));
    m_accountField->SetFont(GetEntryFont());
    y = static_cast<int>(0.125 * H + H + y);
    m_rememberAccount = new CheckBoxBkgd(this, ID_LOBBY_REMEMBER_ACCOUNT, "Remember Account Name",
                                         picture, dialog, wxPoint(0, y));
    const bool rememberAccount = config.ReadBool(kRememberUsernameKey, false);
    m_rememberAccount->SetValue(rememberAccount);
    if (rememberAccount) {
        // Member and field are both set. With the field alone filled, hiding the page without a
        // log-on would store the empty member over the remembered name.
        m_accountName = config.ReadString(kUsernameKey);
        m_accountField->ChangeValue(m_accountName);
    }
    m_accountField->SetFocus();

    y = static_cast<int>(0.5 * H + H + y);
    auto* passwordTitle = new StaticTextBkgd(this, wxID_ANY, "Password", picture, dialog,
                                             wxPoint(0, y), GetStandardSize());
    passwordTitle->SetFont(GetTitleFont());
    y = static_cast<int>(0.25 * H + H + y);
    m_passwordField =
        new wxTextCtrl(this, ID_LOBBY_PASSWORD, wxString(), wxPoint(0, y), GetStandardSize(),
                       wxTE_PASSWORD, wxTextValidator(wxFILTER_NONE, &m_password));
    m_passwordField->SetFont(GetEntryFont());
    y = static_cast<int>(0.125 * H + H + y);
    m_rememberPassword = new CheckBoxBkgd(this, ID_LOBBY_REMEMBER_PASSWORD, "Remember Password",
                                          picture, dialog, wxPoint(0, y));
    const bool rememberPassword = config.ReadBool(kRememberPasswordKey, false);
    m_rememberPassword->SetValue(rememberPassword);
    if (rememberPassword) {
        // Accepts a sealed value as well as one stored in clear text; StoreRemembered replaces the
        // clear form the next time the page is hidden.
        m_password = config.ReadProtectedOrClear(kPasswordKey);
        m_passwordField->ChangeValue(m_password);
    }

    // Its right edge lines up with the fields.
    auto* forgotten =
        new ButtonBkgd(this, ID_LOBBY_FORGOTTEN_PASSWORD, "Forgotten Password?", picture, dialog,
                       wxPoint(0, y), wxSize(-1, static_cast<int>(H * 3 * 0.25)), wxBORDER_NONE);
    // The width of -1 lets the button choose its own, so its left edge can be worked out only once
    // it exists.
    forgotten->Move(GetStandardSize().x - forgotten->GetSize().x, y);

    y = static_cast<int>(H + H + H + y);
    auto* login = new ButtonBkgd(this, ID_LOBBY_LOGIN, "LOG IN", picture, dialog, wxPoint(0, y),
                                 GetLargeButtonSize());
    login->SetFont(GetTitleFont());
    // The two buttons leave a gap in the middle and end flush with the fields. With W = 20, LOG IN
    // covers 0 to 83 and this one starts at 97 and ends at 97 + 83 = 180.
    auto* create = new ButtonBkgd(this, ID_LOBBY_CREATE_ACCOUNT, "Create Account", picture, dialog,
                                  wxPoint((9 * W) / 2 + (9 * W) / 25, y), login->GetSize());
    create->SetFont(GetTitleFont());
    // GetBottom is the last pixel row inside the button, hence the + 1; half a title line of space
    // follows.
    m_notice = new StaticTextBkgd(this, wxID_ANY, wxString(), picture, dialog,
                                  wxPoint(0, login->GetRect().GetBottom() + 1 + H / 2),
                                  wxSize(GetStandardSize().x, H));
    m_notice->SetFont(GetTextFont());
    SettleControls();
    // It keeps its right edge in line with the fields.
    forgotten->Move(GetStandardSize().x - forgotten->GetSize().x, forgotten->GetPosition().y);

    Bind(wxEVT_BUTTON, &LobbyPageLogin::OnMenuLogin, this, ID_LOBBY_LOGIN);
    Bind(wxEVT_BUTTON, &LobbyPageLogin::OnMenuForgottenPassword, this, ID_LOBBY_FORGOTTEN_PASSWORD);
    Bind(wxEVT_BUTTON, &LobbyPageLogin::OnMenuCreateAccount, this, ID_LOBBY_CREATE_ACCOUNT);

    NetServer& server = dialog->GetHost().GetLobbyServer();
    // Each sender is tied to one queue and one handler of this page; the destructor must name the
    // same pairs.
    m_logonSender = MakeLobbySender(server, this, kLogonQueue, &LobbyPageLogin::OnNetPlayerLogon);
    m_passwordSender =
        MakeLobbySender(server, this, kPasswordQueue, &LobbyPageLogin::OnNetPlayerPassword);
}

// Detaches the reply handlers before the page goes, since both senders were given a pointer to it.
LobbyPageLogin::~LobbyPageLogin()
{
    UnbindLobbySender(m_logonSender, this, &LobbyPageLogin::OnNetPlayerLogon);
    UnbindLobbySender(m_passwordSender, this, &LobbyPageLogin::OnNetPlayerPassword);
}

void LobbyPageLogin::OnSize(wxSizeEvent& event)
{
    LobbyPage::OnSize(event);
}

void LobbyPageLogin::OnShow(wxShowEvent& event)
{
    // Any hiding stores the values, not only the one after a successful log-on. Showing the page
    // changes nothing.
    if (!event.IsShown()) {
        StoreRemembered();
        SetNotice(wxString());
    }
    event.Skip();
}

void LobbyPageLogin::SetNotice(const wxString& text)
{
    // Null until the constructor reaches the label, and OnShow comes through here as well.
    if (!m_notice)
        return;
    m_notice->SetLabel(text);
    GrowToBestSize(m_notice);
    m_notice->Refresh();
}

// Compares the boxes and the two members with the settings and flushes to disk once at the end if
// something differed. A box that does not exist yet leaves its settings alone.
void LobbyPageLogin::StoreRemembered()
{
    AppConfig& config = GetDialog()->GetHost().GetConfig();
    // Only what differs from the stored values is written, so that nothing
    // is written while nothing changes.
    bool changed = false;
    // A missing entry counts as false: an unticked box without an entry writes nothing, a ticked
    // one writes true.
    const auto storeBool = [&](const char* key, bool value) {
        if (config.HasEntry(key) ? config.ReadBool(key, false) != value : value) {
            config.Write(key, value);
            changed = true;
        }
    };
    const auto storeText = [&](const char* key, const wxString& value) {
        if (config.ReadString(key) != value) {
            config.Write(key, value);
            changed = true;
        }
    };
    if (m_rememberAccount) {
        const bool ticked = m_rememberAccount->GetValue();
        storeBool(kRememberUsernameKey, ticked);
        storeText(kUsernameKey, ticked ? m_accountName : wxString());
    }
    if (m_rememberPassword) {
        const bool ticked = m_rememberPassword->GetValue();
        storeBool(kRememberPasswordKey, ticked);
        const wxString password = ticked ? m_password : wxString();
        const wxString stored = config.ReadString(kPasswordKey);
        // Tells whether the stored text is already in its sealed form. A clear-text password must
        // be written again even when it equals the current one, or it would stay readable in the
        // settings.
        const bool sealedOrEmpty = stored.empty() || AppSecretStore::IsSealedForm(ttToUtf8(stored));
        if (config.ReadProtectedOrClear(kPasswordKey) != password || !sealedOrEmpty) {
            // A failed sealing is logged and does not stop the rest; the flush below still runs
            // for the other values.
            if (!config.WriteProtected(kPasswordKey, password))
                TT_LOG(wxLOG_Error, 0xFE0C1003, "The remembered password cannot be sealed: %s",
                       config.GetSaveError());
            changed = true;
        }
    }
    if (changed)
        config.FlushToDisk();
}

void LobbyPageLogin::OnMenuLogin(wxCommandEvent&)
{
    // The members hold the typed text only after the transfer, so the request must be built below
    // it.
    if (!Validate() || !TransferDataFromWindow())
        return;
    NetMsg request;
    request.addString("USERNAME", ttToUtf8(m_accountName));
    request.addString("PASSWORD", ttToUtf8(m_password));
    // The log gets the account name but not the password.
    TT_LOG(wxLOG_Info, 0xFE061003, "Login attempt for %s", m_accountName);
    // Zero means that nothing was sent. The page then stays up, because no reply would come to end
    // the waiting page.
    m_awaitedLogon = SendLobbyRequest(m_logonSender, request);
    if (m_awaitedLogon)
        GetDialog()->ShowWaiting();
}

void LobbyPageLogin::OnNetPlayerLogon(NetServerSenderEvent& event)
{
    if (!TakeAwaitedReply(m_awaitedLogon, event))
        return;
    DlgLobby* dialog = GetDialog();
    TT_LOG(wxLOG_Info, 0xFE061003, "Login response: %d", event.GetCode());
    // Tested before the general failure, so that a lost connection is not reported as a wrong
    // password.
    if (event.IsTimedOut()) {
        LobbyMessageBox("Cannot reach the Login Server!  Are you connected to the Internet?",
                        kCannotLogIn);
        dialog->ShowPage(LobbyPageId::Login);
        return;
    }
    // A success that names no player is a failed log-on too: it would go on
    // with whatever player id was there before, or with none.
    const NetMsg* reply = event.GetReply();
    const char* playerId = nullptr;
    if (LobbyReplyFailed(event) || !reply || reply->getString("PLAYER_ID", playerId) != NETMSG_OK ||
        !playerId || !*playerId) {
        LobbyMessageBox("Invalid username or password", kCannotLogIn);
        dialog->ShowPage(LobbyPageId::Login);
        return;
    }
    // Every later request of the lobby's endpoints carries the session's
    // token; a reply without one leaves none from an earlier session.
    const char* token = nullptr;
    if (reply->getString(NET_SESSION_TOKEN_FIELD, token) != NETMSG_OK || !token)
        token = "";
    // Must come before the join page is shown, because each showing of that page starts a
    // directory request to the lobby services.
    dialog->GetHost().GetLobbyServer().SetSessionToken(token);
    dialog->ShowPage(LobbyPageId::JoinGame);
    // Starts from the player already set, so a location, name or gamer tag missing from the reply
    // keeps its former value. The voice password is the exception: it is cleared first and never
    // carried over. The join page only queues its directory fetch, so it runs with the player set
    // here.
    PlayerIdentity player = dialog->GetHost().GetPlayer();
    TakeString(*reply, "LOCATION", player.location);
    TakeString(*reply, "NAME", player.name);
    player.playerId = TTID(playerId);
    TakeString(*reply, "GAMER_TAG", player.gamerTag);
    const char* voicePassword = nullptr;
    player.voicePassword.clear();
    if (reply->getString("VOICE_PASSWORD", voicePassword) == NETMSG_OK && voicePassword)
        player.voicePassword = voicePassword;
    dialog->GetHost().SetPlayer(player);
    dialog->SetWelcomeLabel("Logout " + player.name);
    // Comes after SetPlayer, since the subscription is for that player's friends.
    dialog->SetFriendsList(true);
}

void LobbyPageLogin::OnMenuForgottenPassword(wxCommandEvent&)
{
    wxTextEntryDialog entry(this, "Enter player id code.  Email Orlen to get it.", "Input Text",
                            wxString(), wxOK | wxCANCEL | wxCENTRE);
    // Leaving the box by anything but OK sends nothing.
    if (entry.ShowModal() != wxID_OK)
        return;
    const wxString typed = entry.GetValue();
    const wxString phrase =
        GetDialog()->GetHost().GetConfig().ReadString(kResetPassPhraseKey, kDefaultResetPassPhrase);
    NetMsg request;
    request.addString("PLAYER_ID", ttToUtf8(typed));
    request.addString("PASSWORD", ttToUtf8(phrase));
    // The pass phrase is never written to the log.
    TT_LOG(wxLOG_Info, 0xFE06102C, "Resetting password for player_id %s", typed);
    // No waiting page here: the log-on form stays usable, and the outcome arrives later as a
    // message box.
    m_awaitedPassword = SendLobbyRequest(m_passwordSender, request);
}

void LobbyPageLogin::OnNetPlayerPassword(NetServerSenderEvent& event)
{
    if (!TakeAwaitedReply(m_awaitedPassword, event))
        return;
    // The first argument is the text of the box and the second its title, so the reason for the
    // failure appears under the longer explanation.
    if (LobbyReplyFailed(event))
        LobbyMessageBox(LobbyErrorText(event),
                        "Could not change password!\r\nProbably the player id was incorrect.");
    else
        LobbyMessageBox("SUCCESS!", "Your password has been reset.");
}

void LobbyPageLogin::OnMenuCreateAccount(wxCommandEvent&)
{
    GetDialog()->ShowPage(LobbyPageId::NewPlayer);
}
