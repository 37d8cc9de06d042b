// The new-account and confirmation pages: the help that follows the focus,
// the live hints, an account made on the page and confirmed with the code
// the stand-in mailed (pasted and typed), a taken user name, and the replies
// that the pages must not misread (a success without a player id, a check
// that got no answer).
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/textctrl.h>

#include "DurodIve/lobby/DlgLobby.h"
#include "DurodIve/lobby/DlgLobbyLogin.h"
#include "DurodIve/lobby/DlgLobbyNewPlayer.h"
#include "DurodIve/lobby/DurodIveBkgd.h"
#include "DurodIve/lobby/LobbyPageMain.h"
#include "GuiTestSupport.h"
#include "LobbyStandInFixture.h"

namespace {

using Help = LobbyPageNewPlayer::Help;

const char kUserName[] = "new_player7";
const char kInvalidCode[] =
    "This code is invalid.  Please enter the code exactly as it appears in your email.";

wxTextCtrl* FieldOf(wxWindow* page, int id)
{
    return dynamic_cast<wxTextCtrl*>(page->FindWindow(id));
}

// Presses the button: its command event, handled now.
void Click(wxWindow* page, int id)
{
    wxWindow* button = page->FindWindow(id);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// The help labels shown, by number.
std::set<int> ShownHelp(LobbyPageNewPlayer& page)
{
    std::set<int> shown;
    for (int h = Help::HELP_PASSWORD_RULE; h <= Help::HELP_LOCATION; ++h)
        if (page.GetHelp(static_cast<Help>(h))->IsShown())
            shown.insert(h);
    return shown;
}

// Fills the new-account page as a user would.
void FillAccount(LobbyPageNewPlayer& page, const char* userName)
{
    FieldOf(&page, ID_LOBBY_NEW_USER_NAME)->ChangeValue(userName);
    FieldOf(&page, ID_LOBBY_NEW_EMAIL)->ChangeValue(std::string(userName) + "@example.com");
    FieldOf(&page, ID_LOBBY_NEW_PASSWORD)->ChangeValue(kStandInPassword);
    FieldOf(&page, ID_LOBBY_NEW_REPEAT_PASSWORD)->ChangeValue(kStandInPassword);
    FieldOf(&page, ID_LOBBY_NEW_DISPLAY_NAME)->ChangeValue("Newcomer");
    FieldOf(&page, ID_LOBBY_NEW_LOCATION)->ChangeValue("Here");
}

class LobbyNewPlayerTest : public LobbyStandInTest
{
};

}  // namespace

TEST_F(LobbyDialogTest, FocusShowsTheHelpOfTheFocusedFieldAndTypingUpdatesTheHints)
{
    DlgLobby& d = Make();
    ShowAndWait();
    d.ShowPage(LobbyPageId::NewPlayer);
    LobbyPageNewPlayer& page = *Pages().GetNewPlayerPage();
    // Showing the page puts the focus into the user-name field.
    ASSERT_TRUE(guitest::WaitUntil([&] { return page.GetCheckButton()->IsShown(); }, 3000));
    EXPECT_EQ(std::set<int>{Help::HELP_USER_NAME}, ShownHelp(page));

    const struct
    {
        int id;
        std::set<int> help;
        bool check;
    } cases[] = {
        {ID_LOBBY_NEW_EMAIL, {Help::HELP_EMAIL}, false},
        {ID_LOBBY_NEW_PASSWORD, {Help::HELP_PASSWORD_RULE}, false},
        {ID_LOBBY_NEW_REPEAT_PASSWORD, {Help::HELP_PASSWORD_MATCH}, false},
        {ID_LOBBY_NEW_DISPLAY_NAME, {Help::HELP_DISPLAY_NAME}, false},
        {ID_LOBBY_NEW_LOCATION, {Help::HELP_LOCATION}, false},
        {ID_LOBBY_NEW_CREATE, {}, false},
        {ID_LOBBY_NEW_CHECK, {Help::HELP_USER_NAME}, true},
        {ID_LOBBY_NEW_CANCEL, {}, false},
        {ID_LOBBY_NEW_USER_NAME, {Help::HELP_USER_NAME}, true},
    };
    for (const auto& c : cases) {
        wxWindow* control = page.FindWindow(c.id);
        if (!control->IsShown())
            control->Show();  // the Check button, hidden by the last focus
        control->SetFocus();
        EXPECT_TRUE(guitest::WaitUntil([&] { return ShownHelp(page) == c.help; }, 2000)) << c.id;
        EXPECT_EQ(c.check, page.GetCheckButton()->IsShown()) << c.id;
    }

    // Typing: SetValue raises the text event as a key would.
    FieldOf(&page, ID_LOBBY_NEW_PASSWORD)->SetValue("abcdefg1");
    FieldOf(&page, ID_LOBBY_NEW_REPEAT_PASSWORD)->SetValue("abcdefg2");
    FieldOf(&page, ID_LOBBY_NEW_USER_NAME)->SetValue("abcde!_");
    EXPECT_EQ(PasswordRuleHint("abcdefg1"), page.GetHelp(Help::HELP_PASSWORD_RULE)->GetLabel());
    EXPECT_EQ("The passwords do not match.", page.GetHelp(Help::HELP_PASSWORD_MATCH)->GetLabel());
    EXPECT_EQ(UserNameHint("abcde!_"), page.GetHelp(Help::HELP_USER_NAME)->GetLabel());
    EXPECT_EQ(*wxWHITE, page.GetHelp(Help::HELP_USER_NAME)->GetTextColour());
    FieldOf(&page, ID_LOBBY_NEW_PASSWORD)->SetValue("Abcdefg2");
    FieldOf(&page, ID_LOBBY_NEW_REPEAT_PASSWORD)->SetValue("Abcdefg2");
    FieldOf(&page, ID_LOBBY_NEW_USER_NAME)->SetValue("abc.de-f");
    EXPECT_EQ("", page.GetHelp(Help::HELP_PASSWORD_RULE)->GetLabel());
    EXPECT_EQ("", page.GetHelp(Help::HELP_PASSWORD_MATCH)->GetLabel());
    EXPECT_EQ("", page.GetHelp(Help::HELP_USER_NAME)->GetLabel());
}

TEST_F(LobbyNewPlayerTest, AccountMadeOnThePageIsConfirmedWithTheMailedCodeAndLogsOn)
{
    DlgLobby& d = Make();
    LobbyPageNewPlayer& page = *Pages().GetNewPlayerPage();
    LobbyPageNewPlayerConfirm& confirm = *Pages().GetConfirmPage();
    // The status as the page is hidden (hiding empties it).
    wxString statusOnHide;
    confirm.Bind(wxEVT_SHOW, [&](wxShowEvent& e) {
        if (!e.IsShown())
            statusOnHide = confirm.GetStatus()->GetLabel();
        e.Skip();
    });
    const int code = RunModal([&] {
        Click(Pages().GetLoginPage(), ID_LOBBY_CREATE_ACCOUNT);
        ASSERT_EQ("new", Visible());
        FillAccount(page, kUserName);

        // A free name is green.
        Click(&page, ID_LOBBY_NEW_CHECK);
        StaticTextBkgd* help = page.GetHelp(Help::HELP_USER_NAME);
        ASSERT_TRUE(guitest::WaitUntil([&] { return !help->GetLabel().empty(); }, 8000));
        EXPECT_EQ("The user name 'new_player7' is\r\navailable, congratulations!",
                  help->GetLabel());
        EXPECT_EQ(*wxGREEN, help->GetTextColour());

        Click(&page, ID_LOBBY_NEW_CREATE);
        ASSERT_TRUE(guitest::WaitUntil([&] { return Visible() == "confirm"; }, 8000));
        const std::string playerId = confirm.GetPendingPlayer().str();
        ASSERT_EQ(20u, playerId.size());
        const std::string mailed = ConfirmationCode(playerId);
        ASSERT_FALSE(mailed.empty());

        // A wrong code, typed and entered, does not confirm; the field waits
        // 5000 ms whatever the reply.
        wxTextCtrl* field = confirm.GetCodeField();
        field->ChangeValue("WRONG 9999");
        wxCommandEvent enter(wxEVT_TEXT_ENTER, ID_LOBBY_CONFIRM_CODE);
        field->GetEventHandler()->ProcessEvent(enter);
        EXPECT_FALSE(field->IsEnabled());
        EXPECT_EQ("Verifying code...", confirm.GetStatus()->GetLabel());
        EXPECT_TRUE(guitest::WaitUntil(
            [&] { return confirm.GetStatus()->GetLabel() == kInvalidCode; }, 5000));
        EXPECT_FALSE(field->IsEnabled());
        guitest::PumpFor(300);
        guitest::SaveScreenshot(&d, "lobby-confirm-invalid");
        ASSERT_TRUE(guitest::WaitUntil([&] { return field->IsEnabled(); }, 6000));

        // The right code, pasted, is sent at once.
        field->ChangeValue(wxString());
        ASSERT_TRUE(wxTheClipboard->Open());
        wxTheClipboard->SetData(new wxTextDataObject(mailed));
        wxTheClipboard->Close();
        field->SetFocus();
        field->Paste();
        ASSERT_TRUE(guitest::WaitUntil([&] { return Visible() == "login"; }, 8000))
            << field->GetValue().utf8_string();
        EXPECT_EQ(mailed, field->GetValue().utf8_string());
        EXPECT_EQ("CONFIRMED!", statusOnHide);
        EXPECT_EQ("", confirm.GetStatus()->GetLabel());
        EXPECT_EQ(TTID_NONE, confirm.GetPendingPlayer());

        // The name is taken now: red, and the fields kept their contents.
        Click(Pages().GetLoginPage(), ID_LOBBY_CREATE_ACCOUNT);
        EXPECT_EQ(kUserName, FieldOf(&page, ID_LOBBY_NEW_USER_NAME)->GetValue());
        Click(&page, ID_LOBBY_NEW_CHECK);
        ASSERT_TRUE(guitest::WaitUntil([&] { return !help->GetLabel().empty(); }, 8000));
        EXPECT_EQ(
            "An account with the user name 'new_player7'\r\nalready exists... Please try a "
            "different name.",
            help->GetLabel());
        EXPECT_EQ(*wxRED, help->GetTextColour());
        EXPECT_TRUE(help->IsShown()) << "the user-name field has the focus";
        guitest::PumpFor(300);
        guitest::SaveScreenshot(&d, "lobby-new-account-taken");

        // The confirmed account logs on.
        Click(&page, ID_LOBBY_NEW_CANCEL);
        LobbyPageLogin* login = Pages().GetLoginPage();
        FieldOf(login, ID_LOBBY_ACCOUNT_NAME)->ChangeValue(kUserName);
        FieldOf(login, ID_LOBBY_PASSWORD)->ChangeValue(kStandInPassword);
        Click(login, ID_LOBBY_LOGIN);
        EXPECT_TRUE(guitest::WaitUntil([&] { return Visible() == "join header"; }, 8000));
        EXPECT_EQ(TTID(playerId), m_host->player.playerId);
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(wxID_CANCEL, code);
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().title.utf8_string() << ": "
                                 << m_boxes.front().message.utf8_string();
}

// The code sent by the page's Confirm button: a wrong one is answered in
// words on the page, whole and inside it, and a second press while it is
// being verified sends nothing; the right one returns to the login page,
// which says that the account is confirmed until it is left.
TEST_F(LobbyNewPlayerTest, ConfirmButtonSendsTheCodeAndTheLoginPageTellsOfTheConfirmation)
{
    DlgLobby& d = Make();
    LobbyPageNewPlayer& page = *Pages().GetNewPlayerPage();
    LobbyPageNewPlayerConfirm& confirm = *Pages().GetConfirmPage();
    LobbyPageLogin& login = *Pages().GetLoginPage();
    const int code = RunModal([&] {
        Click(&login, ID_LOBBY_CREATE_ACCOUNT);
        FillAccount(page, "button_player");
        Click(&page, ID_LOBBY_NEW_CREATE);
        ASSERT_TRUE(guitest::WaitUntil([&] { return Visible() == "confirm"; }, 8000)) << Shown();
        const std::string mailed = ConfirmationCode(confirm.GetPendingPlayer().str());
        ASSERT_FALSE(mailed.empty());
        ASSERT_TRUE(confirm.GetConfirmButton()->IsShown());

        wxTextCtrl* field = confirm.GetCodeField();
        field->ChangeValue("WRONG 9999");
        Click(&confirm, ID_LOBBY_CONFIRM_SEND);
        EXPECT_FALSE(field->IsEnabled());
        EXPECT_EQ("Verifying code...", confirm.GetStatus()->GetLabel());
        Click(&confirm, ID_LOBBY_CONFIRM_SEND);  // ignored: the first is on its way
        EXPECT_FALSE(field->IsEnabled());
        StaticTextBkgd* status = confirm.GetStatus();
        ASSERT_TRUE(guitest::WaitUntil([&] { return status->GetLabel() == kInvalidCode; }, 5000));
        EXPECT_TRUE(wxRect(confirm.GetClientSize()).Contains(status->GetRect()))
            << "the answer lies on the page";
        EXPECT_GE(status->GetSize().x, status->GetBestSize().x) << "and shows whole";
        ASSERT_TRUE(guitest::WaitUntil([&] { return field->IsEnabled(); }, 6000));

        field->ChangeValue(mailed);
        Click(&confirm, ID_LOBBY_CONFIRM_SEND);
        ASSERT_TRUE(guitest::WaitUntil([&] { return Visible() == "login"; }, 8000)) << Shown();
        EXPECT_EQ("Your account is confirmed. Log in with its user name and password.",
                  login.GetNotice()->GetLabel());
        EXPECT_GE(login.GetNotice()->GetSize().x, login.GetNotice()->GetBestSize().x);
        guitest::PumpFor(300);
        guitest::SaveScreenshot(&d, "lobby-login-confirmed");

        Click(&login, ID_LOBBY_CREATE_ACCOUNT);
        EXPECT_EQ("", login.GetNotice()->GetLabel()) << "the notice goes with the page";
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(wxID_CANCEL, code);
    EXPECT_TRUE(m_boxes.empty()) << Shown();
}

TEST_F(LobbyDialogTest, BrokenRulesSendNothingAndBodilessOrSilentRepliesAreNotMisread)
{
    QueueRecorder add(m_host->GetServiceServer(), "LOBBY.SERVICE.PLAYER.ADD");
    QueueRecorder check(m_host->GetServiceServer(), "LOBBY.SERVICE.PLAYER.CHECK_USER_NAME");
    check.Silence();
    DlgLobby& d = Make();
    LobbyPageNewPlayer& page = *Pages().GetNewPlayerPage();
    RunModal([&] {
        d.ShowPage(LobbyPageId::NewPlayer);
        FillAccount(page, kUserName);
        FieldOf(&page, ID_LOBBY_NEW_REPEAT_PASSWORD)->ChangeValue("SecretPw2");
        Click(&page, ID_LOBBY_NEW_CREATE);
        EXPECT_EQ("new", Visible());

        // A success without "PLAYER_ID" cannot be confirmed: it fails.
        FieldOf(&page, ID_LOBBY_NEW_REPEAT_PASSWORD)->ChangeValue(kStandInPassword);
        Click(&page, ID_LOBBY_NEW_CREATE);
        EXPECT_EQ("", Visible()) << "waiting";
        EXPECT_TRUE(guitest::WaitUntil([&] { return Visible() == "new"; }, 8000));

        // No answer to the check: the name is not called taken.
        Click(&page, ID_LOBBY_NEW_CHECK);
        StaticTextBkgd* help = page.GetHelp(Help::HELP_USER_NAME);
        EXPECT_TRUE(guitest::WaitUntil([&] { return !help->GetLabel().empty(); }, 20000));
        EXPECT_TRUE(
            help->GetLabel().StartsWith("The user name 'new_player7' could not\r\nbe "
                                        "checked: "))
            << help->GetLabel().utf8_string();
        EXPECT_EQ(wxString::npos, help->GetLabel().find("already exists"));
        EXPECT_EQ(*wxRED, help->GetTextColour());
        d.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(1u, add.Count()) << "the broken rule sent nothing";
    EXPECT_EQ(1u, check.Count());
    ASSERT_EQ(2u, m_boxes.size());
    EXPECT_EQ("Cannot Create Account!", m_boxes[0].title);
    EXPECT_EQ("Your passwords do not match.  Please re-enter and try again.", m_boxes[0].message);
    EXPECT_EQ("Cannot Create Account!", m_boxes[1].title);
    EXPECT_EQ("It's possible this account already exists... Please try again.", m_boxes[1].message);
    // The account went out with its fields in order.
    ASSERT_EQ(1u, add.Count());
    EXPECT_EQ((std::vector<std::string>{"USERNAME:0x81", "PASSWORD:0x81", "EMAIL_ADDRESS:0x81",
                                        "PLAYER_NAME:0x81", "LOCATION:0x81", "LAST_PING:0x60"}),
              FieldsOf(add.Requests()[0]));
}
