// LobbyPageNewPlayer and LobbyPageNewPlayerConfirm: a new account, its live
// hints and user-name check, and its confirmation code.
#include "DurodIve/lobby/DlgLobbyNewPlayer.h"

#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "DurodIve/lobby/DlgLobby.h"
#include "DurodIve/lobby/DlgLobbyLogin.h"
#include "DurodIve/lobby/DurodIveBkgd.h"
#include "DurodIve/lobby/LobbyHost.h"
#include "DurodIve/lobby/LobbyPageMain.h"
#include "DurodIve/lobby/LobbyValidation.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

// Creates an account in two steps, each on its own page. On the form, validators tie the fields to
// members, every edit of a name or password field recomputes the hints, and focus decides which
// hint is visible. Check asks the service about the user name alone; CREATE sends the whole form
// once AccountProblem finds nothing wrong. The player id in that reply is handed to the
// confirmation page before it is shown, as its request needs the id along with the code. A
// confirmed code leads back to the log-on page with a notice there.
const char kAddQueue[] = "LOBBY.SERVICE.PLAYER.ADD";
const char kCheckQueue[] = "LOBBY.SERVICE.PLAYER.CHECK_USER_NAME";
const char kConfirmQueue[] = "LOBBY.SERVICE.PLAYER.CONFIRM";
const char kCannotCreate[] = "Cannot Create Account!";
// Shared by the Check button and AccountProblem, so both refuse a name with the same words.
const char kUserNameRule[] =
    "Your user name must be between 6 and 24 characters long and start with a letter.\r\nIt can "
    "includes digits, upper and lower case, and the underscore character (_).  Please re-enter "
    "and try again.";
const char kAccountExists[] = "It's possible this account already exists... Please try again.";
// Time in milliseconds, 5 seconds, for which the code field stays locked after a code is sent.
constexpr int kReenableMs = 5000;

// Looks at one character only: an ASCII digit or a sign, as in "4players" or "+player".
bool StartsLikeANumber(wxUniChar c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-';
}

}  // namespace

// Returns the first reason that fits a refused name, or an empty text for a valid one. The order
// matters: "_ab" is told about its length, "_player" about its first character and "player_" about
// its last.
wxString UserNameHint(const wxString& userName)
{
    if (IsValidUserName(userName))
        return wxString();
    const size_t n = userName.length();
    // The length tests come first also because userName[0] and Last() below need a name that is
    // not empty.
    if (n < 6)
        return "Your username must be at least\r\nsix (6) characters long.";
    if (n > 24)
        return "Your username cannot be more than\r\ntwenty-four (24) characters long.";
    if (StartsLikeANumber(userName[0]) || userName[0] == '_')
        return "Your username must start with a\r\nletter (a-z or A-Z).";
    if (userName.Last() == '_')
        return "For reasons lost in time, your username\r\ncannot end with an underscore (_).";
    // Catches whatever IsValidUserName refuses and no test above explains, such as "pl@yer" or
    // "@player".
    return "Your username cannot contain any\r\nspecial symbols or punctuation.";
}

// One text covers every broken rule, so it stays unchanged while the user types until the whole
// password is accepted.
wxString PasswordRuleHint(const wxString& password)
{
    if (IsValidPassword(password))
        return wxString();
    return "Your password must be at least 8 characters,\r\ninclude a digit (0-9), and have at "
           "least one\r\nUPPERCASE and one lowercase letter.";
}

// Returns the text for the first problem found, or an empty text when the form may be sent. The
// user therefore sees one problem at a time, in the order email, password, repeated password, user
// name.
wxString AccountProblem(const wxString& email, const wxString& password, const wxString& repeated,
                        const wxString& userName)
{
    if (!IsValidEmail(email))
        return "You must include a valid email address, as a confirmation code will be sent "
               "there.\r\nWe will never share your address or send you spam or marketing "
               "material.\r\nPlease re-enter and try again.";
    // Tested before the general rule to give blanks and tabs their own message: "Abc 1234" meets
    // the length, digit and letter rules that the next text lists, so that text would not explain
    // the refusal.
    if (password.find_first_of(" \t") != wxString::npos)
        return "Your password must not include a space.  Please re-enter and try again.";
    if (!IsValidPassword(password))
        return "Your password must be at least eight (8) characters, include a digit "
               "(0-9),\r\nand have at least one UPPERCASE and one lowercase letter.  Please "
               "re-enter and try again.";
    // Reached only with a valid password, so two equal but weak entries are reported as weak and
    // not as matching.
    if (password != repeated)
        return "Your passwords do not match.  Please re-enter and try again.";
    if (!IsValidUserName(userName))
        return kUserNameRule;
    return wxString();
}

// Lays out two columns, the left at 0 and the right at half the client width. Each field has a
// help label below it that starts hidden.
LobbyPageNewPlayer::LobbyPageNewPlayer(wxWindow* parent, const wxImage* picture, DlgLobby* dialog,
                                       const wxPoint& pos, const wxSize& size, long style,
                                       const wxString& name)
    : LobbyPage(parent, picture, dialog, pos, size, style, name)
{
    const wxSize S = GetStandardSize();
    const wxSize B = GetLargeButtonSize();
    const int H = S.y;
    const int cw = GetClientSize().x;
    const int right = cw / 2;
    int hh = 0;
    GetTextExtent("Hh", nullptr, &hh, nullptr, nullptr, &GetTextFont());
    // Room for three lines of text, the length of the longest hints.
    const wxSize helpSize(cw / 2, 3 * hh);

    const auto title = [&](const char* text, int x, int y) {
        auto* label = new StaticTextBkgd(this, wxID_ANY, text, picture, dialog, wxPoint(x, y), S);
        label->SetFont(GetTitleFont());
    };
    // Makes an entry whose validator writes into the given member, which must therefore outlive
    // the field. Focus events do not travel up to the parent window, so the handler is bound to
    // each control and not once to the page.
    const auto field = [&](int id, int x, int y, long fieldStyle, wxString* text) {
        auto* entry = new wxTextCtrl(this, id, wxString(), wxPoint(x, y), S, fieldStyle,
                                     wxTextValidator(wxFILTER_NONE, text));
        entry->SetFont(GetEntryFont());
        entry->Bind(wxEVT_SET_FOCUS, &LobbyPageNewPlayer::OnFieldFocus, this);
        return entry;
    };
    // Stores the label under its Help index. OnFieldFocus and UpdateHints use m_help without null
    // tests, so each index needs its label made here.
    const auto help = [&](Help which, const char* text, int x, int y) {
        auto* label =
            new StaticTextBkgd(this, wxID_ANY, text, picture, dialog, wxPoint(x, y), helpSize);
        label->SetFont(GetTextFont());
        label->Hide();
        m_help[which] = label;
    };

    // y is the top of the current row. With H = 20: first titles 0, fields 21, help 41; password
    // titles 81, fields 101, help 121; last titles 161, fields 182, help 202; buttons 242.
    int y = 0;
    title("User Name", 0, y);
    title("Email Address", right, y);
    y = static_cast<int>(y + H / 20.0 + H);
    m_userNameField = field(ID_LOBBY_NEW_USER_NAME, 0, y, 0, &m_userName);
    // Sits 6 pixels to the right of the user-name field and is visible only while that field or
    // the button itself has the focus.
    m_check = new ButtonBkgd(this, ID_LOBBY_NEW_CHECK, "Check", picture, dialog,
                             wxPoint(S.x + 6, y), wxSize(60, H));
    m_check->SetFont(GetTextFont());
    // A click moves the focus to the button. The handler must see that, so that it can keep the
    // button and the user-name help up.
    m_check->Bind(wxEVT_SET_FOCUS, &LobbyPageNewPlayer::OnFieldFocus, this);
    field(ID_LOBBY_NEW_EMAIL, right, y, 0, &m_email);
    y += H;
    help(HELP_USER_NAME,
         "You will be searchable by this unique name. Use\r\nthis to log in. You can test if "
         "your username\r\nis available with the CHECK button.",
         0, y);
    help(HELP_EMAIL,
         "A confirmation code will be sent here.\r\nWe will never share your address or "
         "send\r\nyou spam or marketing material.",
         right, y);
    y += 2 * H;
    title("Password", 0, y);
    title("Re-enter Password", right, y);
    y += H;
    field(ID_LOBBY_NEW_PASSWORD, 0, y, wxTE_PASSWORD, &m_password);
    field(ID_LOBBY_NEW_REPEAT_PASSWORD, right, y, wxTE_PASSWORD, &m_repeatedPassword);
    y += H;
    // Both password hints start empty; UpdateHints fills them as the user types.
    help(HELP_PASSWORD_RULE, "", 0, y);
    help(HELP_PASSWORD_MATCH, "", right, y);
    y += 2 * H;
    title("Display Name", 0, y);
    title("Location", right, y);
    y = static_cast<int>(y + H / 20.0 + H);
    field(ID_LOBBY_NEW_DISPLAY_NAME, 0, y, 0, &m_displayName);
    field(ID_LOBBY_NEW_LOCATION, right, y, 0, &m_location);
    y += H;
    help(HELP_DISPLAY_NAME, "Your name, so other players can identify you.\r\n(Optional)", 0, y);
    help(HELP_LOCATION,
         "Enter a general area or time zone so\r\nothers know where you are. (Optional)", right, y);
    y += 2 * H;
    m_create =
        new ButtonBkgd(this, ID_LOBBY_NEW_CREATE, "CREATE", picture, dialog, wxPoint(0, y), B);
    m_create->SetFont(GetTitleFont());
    m_cancel = new ButtonBkgd(this, ID_LOBBY_NEW_CANCEL, "CANCEL", picture, dialog,
                              wxPoint(cw / 2 - B.x / 2, y), B);
    m_cancel->SetFont(GetTitleFont());
    // Moving on to either button hides the help of the field just left.
    for (ButtonBkgd* button : {m_create, m_cancel})
        button->Bind(wxEVT_SET_FOCUS, &LobbyPageNewPlayer::OnFieldFocus, this);
    SettleControls({m_create, m_cancel});

    Bind(wxEVT_BUTTON, &LobbyPageNewPlayer::OnMenuCreateAcct, this, ID_LOBBY_NEW_CREATE);
    Bind(wxEVT_BUTTON, &LobbyPageNewPlayer::OnMenuVerifyUserName, this, ID_LOBBY_NEW_CHECK);
    Bind(wxEVT_BUTTON, &LobbyPageNewPlayer::OnMenuCancel, this, ID_LOBBY_NEW_CANCEL);
    // Only these three fields have live hints. Text events are command events, so they reach the
    // page from its fields and can be bound here.
    for (int id : {ID_LOBBY_NEW_USER_NAME, ID_LOBBY_NEW_PASSWORD, ID_LOBBY_NEW_REPEAT_PASSWORD})
        Bind(wxEVT_TEXT, &LobbyPageNewPlayer::UpdateHints, this, id);

    NetServer& server = dialog->GetHost().GetLobbyServer();
    m_addSender = MakeLobbySender(server, this, kAddQueue, &LobbyPageNewPlayer::OnNetPlayerAdd);
    m_checkSender =
        MakeLobbySender(server, this, kCheckQueue, &LobbyPageNewPlayer::OnNetCheckUserName);
}

// Takes back the reply handlers that the constructor gave to the two senders.
LobbyPageNewPlayer::~LobbyPageNewPlayer()
{
    UnbindLobbySender(m_addSender, this, &LobbyPageNewPlayer::OnNetPlayerAdd);
    UnbindLobbySender(m_checkSender, this, &LobbyPageNewPlayer::OnNetCheckUserName);
}

// The base class lays out first, then the two buttons go 4 pixels above the lower edge. In a page
// of 600 by 400, a button 84 wide and 24 high gets y = 372, and CANCEL gets x = 300 - 42 = 258.
void LobbyPageNewPlayer::OnSize(wxSizeEvent& event)
{
    LobbyPage::OnSize(event);
    const wxSize size = event.GetSize();
    m_create->Move(0, size.y - m_create->GetSize().y - 4);
    m_cancel->Move(size.x / 2 - m_cancel->GetSize().x / 2, size.y - m_cancel->GetSize().y - 4);
}

void LobbyPageNewPlayer::OnShow(wxShowEvent& event)
{
    // Taking the focus also runs OnFieldFocus, which brings up the user-name help and the Check
    // button.
    m_userNameField->SetFocus();
    event.Skip();
}

// Changes the text only; the label keeps the colour last set.
void LobbyPageNewPlayer::SetHelp(StaticTextBkgd* label, const wxString& text)
{
    label->SetLabel(text);
    label->Refresh();
}

void LobbyPageNewPlayer::OnFieldFocus(wxFocusEvent& event)
{
    // Skipped so that the control still does its own focus handling, without which a text field
    // may show no caret.
    event.Skip();
    // Everything is hidden first and the switch shows what belongs to the focused control, so at
    // most one help label is visible.
    for (StaticTextBkgd* label : m_help)
        label->Hide();
    m_check->Hide();
    const auto* focused = dynamic_cast<wxWindow*>(event.GetEventObject());
    // An object that is no window gives wxID_ANY and ends in the default case, as CREATE and
    // CANCEL do: no help at all.
    switch (focused ? focused->GetId() : wxID_ANY) {
        case ID_LOBBY_NEW_USER_NAME:
        case ID_LOBBY_NEW_CHECK:
            m_help[HELP_USER_NAME]->Show();
            m_check->Show();
            break;
        case ID_LOBBY_NEW_PASSWORD:
            m_help[HELP_PASSWORD_RULE]->Show();
            break;
        case ID_LOBBY_NEW_REPEAT_PASSWORD:
            m_help[HELP_PASSWORD_MATCH]->Show();
            break;
        case ID_LOBBY_NEW_DISPLAY_NAME:
            m_help[HELP_DISPLAY_NAME]->Show();
            break;
        case ID_LOBBY_NEW_LOCATION:
            m_help[HELP_LOCATION]->Show();
            break;
        case ID_LOBBY_NEW_EMAIL:
            m_help[HELP_EMAIL]->Show();
            break;
        default:
            break;
    }
}

// Recomputes all three hints whichever field changed, since the match hint depends on two of them.
// Labels of fields without the focus are updated while hidden.
void LobbyPageNewPlayer::UpdateHints(wxCommandEvent& event)
{
    event.Skip();
    if (!TransferDataFromWindow())
        return;
    m_help[HELP_PASSWORD_MATCH]->SetLabel(
        m_password != m_repeatedPassword ? wxString("The passwords do not match.") : wxString());
    m_help[HELP_PASSWORD_RULE]->SetLabel(PasswordRuleHint(m_password));
    const wxString hint = UserNameHint(m_userName);
    StaticTextBkgd* userHelp = m_help[HELP_USER_NAME];
    // Goes back to white because an earlier Check may have left the label red or green. With no
    // hint the text is empty and its colour does not show.
    if (!hint.empty())
        userHelp->SetTextColour(*wxWHITE);
    // This also removes the result of an earlier Check as soon as the name is edited.
    userHelp->SetLabel(hint);
    for (Help which : {HELP_PASSWORD_MATCH, HELP_PASSWORD_RULE, HELP_USER_NAME})
        m_help[which]->Refresh();
}

void LobbyPageNewPlayer::OnMenuVerifyUserName(wxCommandEvent&)
{
    // Clears the previous answer first, so that it cannot be taken for the result of this request.
    SetHelp(m_help[HELP_USER_NAME], wxString());
    if (!Validate() || !TransferDataFromWindow())
        return;
    // The rule is checked locally, so a name that could not be used costs no request.
    if (!IsValidUserName(m_userName)) {
        LobbyMessageBox(kUserNameRule, kCannotCreate);
        return;
    }
    NetMsg request;
    request.addString("USERNAME", ttToUtf8(m_userName));
    TT_LOG(wxLOG_Info, 0xFE061003, "Verifying User Name %s", m_userName);
    // The form stays up while the answer is awaited; the result appears in the user-name help
    // label.
    m_awaitedCheck = SendLobbyRequest(m_checkSender, request);
}

void LobbyPageNewPlayer::OnNetCheckUserName(NetServerSenderEvent& event)
{
    if (!TakeAwaitedReply(m_awaitedCheck, event))
        return;
    StaticTextBkgd* userHelp = m_help[HELP_USER_NAME];
    if (event.IsTimedOut() || event.IsStatus()) {
        // The service never answered: whether the name is free is unknown.
        userHelp->SetTextColour(*wxRED);
        userHelp->SetLabel(wxString::Format("The user name '%s' could not\r\nbe checked: %s",
                                            m_userName, LobbyErrorText(event)));
    } else if (event.GetCode() != 0) {
        // With time-outs and status events dealt with above, any remaining non-zero code is read
        // as a name already taken.
        userHelp->SetTextColour(*wxRED);
        userHelp->SetLabel(wxString::Format(
            "An account with the user name '%s'\r\nalready exists... Please try a different name.",
            m_userName));
    } else {
        userHelp->SetTextColour(*wxGREEN);
        userHelp->SetLabel(
            wxString::Format("The user name '%s' is\r\navailable, congratulations!", m_userName));
    }
    userHelp->Refresh();
}

void LobbyPageNewPlayer::OnMenuCreateAcct(wxCommandEvent&)
{
    if (!Validate() || !TransferDataFromWindow())
        return;
    // Works on the members, so it must follow the transfer above. Nothing is sent while a problem
    // remains.
    const wxString problem = AccountProblem(m_email, m_password, m_repeatedPassword, m_userName);
    if (!problem.empty()) {
        LobbyMessageBox(problem, kCannotCreate);
        return;
    }
    NetMsg request;
    request.addString("USERNAME", ttToUtf8(m_userName));
    request.addString("PASSWORD", ttToUtf8(m_password));
    request.addString("EMAIL_ADDRESS", ttToUtf8(m_email));
    // Display name and location are optional, yet both fields are always sent, empty if the user
    // left them so.
    request.addString("PLAYER_NAME", ttToUtf8(m_displayName));
    request.addString("LOCATION", ttToUtf8(m_location));
    request.addDt("LAST_PING", NetMsgDt());  // now
    TT_LOG(wxLOG_Info, 0xFE061003, "Creating Account %s", m_userName);
    // Zero means that nothing was sent; the form then stays visible instead of a waiting page that
    // no reply would end.
    m_awaitedAdd = SendLobbyRequest(m_addSender, request);
    if (m_awaitedAdd)
        GetDialog()->ShowWaiting();
}

void LobbyPageNewPlayer::OnNetPlayerAdd(NetServerSenderEvent& event)
{
    if (!TakeAwaitedReply(m_awaitedAdd, event))
        return;
    DlgLobby* dialog = GetDialog();
    const NetMsg* reply = event.GetReply();
    const char* playerId = nullptr;
    // A success that names no player cannot be confirmed either.
    if (LobbyReplyFailed(event) || !reply || reply->getString("PLAYER_ID", playerId) != NETMSG_OK ||
        !playerId || !*playerId) {
        // A failure and a reply without a usable player id end alike: one box, then the form again
        // in place of the waiting page.
        LobbyMessageBox(kAccountExists, kCannotCreate);
        dialog->ShowPage(LobbyPageId::NewPlayer);
        return;
    }
    // Set before the page appears, because SendConfirm takes the player id from there.
    dialog->GetPageMain()->GetConfirmPage()->SetPendingPlayer(TTID(playerId));
    dialog->ShowPage(LobbyPageId::NewPlayerConfirm);
}

// Only changes the page; the typed values are not cleared here.
void LobbyPageNewPlayer::OnMenuCancel(wxCommandEvent&)
{
    GetDialog()->ShowPage(LobbyPageId::Login);
}

LobbyPageNewPlayerConfirm::LobbyPageNewPlayerConfirm(wxWindow* parent, const wxImage* picture,
                                                     DlgLobby* dialog, const wxPoint& pos,
                                                     const wxSize& size, long style,
                                                     const wxString& name)
    : LobbyPage(parent, picture, dialog, pos, size, style, name), m_reenableTimer(this)
{
    const wxSize S = GetStandardSize();
    const wxSize B = GetLargeButtonSize();
    const int H = S.y;
    const int cw = GetClientSize().x;
    const int w = size.x;

    auto* prompt = new StaticTextBkgd(
        this, wxID_ANY, "Enter your\r\nCONFIRMATION CODE\r\nfrom your welcome email:", picture,
        dialog, wxPoint(0, 2 * H), wxSize(w, 3 * H),
        wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL);
    prompt->SetFont(GetTitleFont());
    const int codeTop = static_cast<int>(5.5 * H);
    // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER, which OnTextEnter
    // relies on. There is no validator; SendConfirm reads the field directly.
    m_codeField = new wxTextCtrl(this, ID_LOBBY_CONFIRM_CODE, wxString(),
                                 wxPoint(cw / 2 - S.x / 2, codeTop), S, wxTE_PROCESS_ENTER);
    m_codeField->SetFont(GetEntryFont());
    // Beside the field, as the user-name field has its Check button.
    m_confirm = new ButtonBkgd(this, ID_LOBBY_CONFIRM_SEND, "Confirm", picture, dialog,
                               wxPoint(cw / 2 + S.x / 2 + 6, codeTop), wxSize(60, H));
    m_confirm->SetFont(GetTextFont());
    const int noteTop = static_cast<int>(codeTop + 1.25 * H);
    auto* note =
        new StaticTextBkgd(this, wxID_ANY, "Remember to check your spam folder.", picture, dialog,
                           wxPoint(0, noteTop), wxSize(w, H), wxALIGN_CENTRE_HORIZONTAL);
    note->SetFont(GetTextFont());
    const int cancelTop = noteTop + 2 * H;
    auto* cancel = new ButtonBkgd(this, ID_LOBBY_NEW_CANCEL, "CANCEL", picture, dialog,
                                  wxPoint(cw / 2 - B.x / 2, cancelTop), B);
    cancel->SetFont(GetTitleFont());
    m_status = new StaticTextBkgd(this, wxID_ANY, wxString(), picture, dialog,
                                  wxPoint(0, cancelTop + 2 * H), wxSize(w, H),
                                  wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL);
    m_status->SetFont(GetTextFont());
    SettleControls();

    Bind(wxEVT_TEXT_ENTER, &LobbyPageNewPlayerConfirm::OnTextEnter, this, ID_LOBBY_CONFIRM_CODE);
    Bind(wxEVT_BUTTON, &LobbyPageNewPlayerConfirm::OnMenuConfirm, this, ID_LOBBY_CONFIRM_SEND);
    m_codeField->Bind(wxEVT_TEXT_PASTE, &LobbyPageNewPlayerConfirm::OnPaste, this);
    // Bound by the timer's own id, so only this timer's events unlock the code field.
    Bind(wxEVT_TIMER, &LobbyPageNewPlayerConfirm::OnReenableTimer, this, m_reenableTimer.GetId());
    Bind(wxEVT_BUTTON, &LobbyPageNewPlayerConfirm::OnMenuCancel, this, ID_LOBBY_NEW_CANCEL);
    m_confirmSender = MakeLobbySender(dialog->GetHost().GetLobbyServer(), this, kConfirmQueue,
                                      &LobbyPageNewPlayerConfirm::OnNetPlayerConfirm);
}

LobbyPageNewPlayerConfirm::~LobbyPageNewPlayerConfirm()
{
    // Stopped first, so that the timer cannot fire into a page that is being taken down.
    m_reenableTimer.Stop();
    UnbindLobbySender(m_confirmSender, this, &LobbyPageNewPlayerConfirm::OnNetPlayerConfirm);
}

void LobbyPageNewPlayerConfirm::OnSize(wxSizeEvent& event)
{
    LobbyPage::OnSize(event);
}

void LobbyPageNewPlayerConfirm::OnShow(wxShowEvent& event)
{
    // Runs on showing and on hiding alike, so a result from an earlier visit is never left on the
    // page.
    m_status->SetLabel(wxString());
    m_status->Refresh();
    event.Skip();
}

// Sends the code with the pending player's id and locks the field meanwhile. Enter, the Confirm
// button and a paste all end up here.
void LobbyPageNewPlayerConfirm::SendConfirm()
{
    wxString code = m_codeField->GetValue();
    // Blanks are dropped before the length test, in the local copy only. "12 345" becomes "12345"
    // and is sent; "12 34" has 4 characters left and is ignored without a message.
    code.Replace(" ", wxString());
    if (code.length() < 5)
        return;
    // The disabled field also serves as the sign that a code is being verified: OnMenuConfirm
    // tests it.
    m_codeField->Enable(false);
    NetMsg request;
    request.addString("PLAYER_ID", m_pendingPlayer.str());
    request.addString("VERIFICATION_CODE", ttToUtf8(code));
    SendLobbyRequestLater(m_confirmSender, request);
    // The timer alone unlocks the field again, whether or not a reply has come, so a lost reply
    // cannot leave it locked.
    m_reenableTimer.StartOnce(kReenableMs);
    m_status->SetLabel("Verifying code...");
    m_status->Refresh();
}

void LobbyPageNewPlayerConfirm::OnTextEnter(wxCommandEvent&)
{
    SendConfirm();
}

void LobbyPageNewPlayerConfirm::OnMenuConfirm(wxCommandEvent&)
{
    // A second press while the code is being verified sends nothing.
    if (m_codeField->IsEnabled())
        SendConfirm();
}

void LobbyPageNewPlayerConfirm::OnPaste(wxClipboardTextEvent& event)
{
    // The paste event arrives before the text is in the field. Skip lets the control insert it,
    // and the queued Enter is handled afterwards, when SendConfirm can read the whole code.
    // wxQueueEvent takes ownership of the new event.
    event.Skip();
    wxQueueEvent(this, new wxCommandEvent(wxEVT_TEXT_ENTER, ID_LOBBY_CONFIRM_CODE));
}

void LobbyPageNewPlayerConfirm::OnReenableTimer(wxTimerEvent&)
{
    m_codeField->Enable(true);
}

void LobbyPageNewPlayerConfirm::OnMenuCancel(wxCommandEvent&)
{
    // Gives up the pending player, so a later confirmation needs a new id from SetPendingPlayer.
    m_pendingPlayer = TTID_NONE;
    GetDialog()->ShowPage(LobbyPageId::Login);
}

void LobbyPageNewPlayerConfirm::OnNetPlayerConfirm(NetServerSenderEvent& event)
{
    // The pending player is kept on failure, so the user can correct the code and send it again
    // once the field is unlocked.
    if (LobbyReplyFailed(event)) {
        m_status->SetLabel(
            "This code is invalid.  Please enter the code exactly as it appears in your email.");
    } else {
        m_status->SetLabel("CONFIRMED!");
        // The id has done its work and is dropped before the page changes.
        m_pendingPlayer = TTID_NONE;
        GetDialog()->ShowPage(LobbyPageId::Login);
        // The notice stays under the log-on buttons until that page is next hidden, when its
        // OnShow empties it.
        GetDialog()->GetPageMain()->GetLoginPage()->SetNotice(
            "Your account is confirmed. Log in with its user name and password.");
    }
    m_status->Refresh();
}
