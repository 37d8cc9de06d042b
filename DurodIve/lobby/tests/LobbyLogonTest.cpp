// The login page and the dialog's log-off and close path against the real
// stand-in services on the lobby tests' broker: an account made through the
// stand-in (its confirmation code read from the outbox), a wrong and a right
// password, the remembered account, the session token on the log-off, and
// the close while logged on.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>

#include "DurodIve/lobby/DlgLobby.h"
#include "DurodIve/lobby/DlgLobbyFriends.h"
#include "DurodIve/lobby/DlgLobbyLogin.h"
#include "DurodIve/lobby/DurodIveBkgd.h"
#include "DurodIve/lobby/LobbyPageMain.h"
#include "GuiTestSupport.h"
#include "LobbyStandInFixture.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/ttText.h"

namespace {

const char kUserName[] = "zoe_player";
const char kPassword[] = "SecretPw1";
const char kDisplayName[] = "Zo\xC3\xAB";  // Zoë
const char kLocation[] = "K\xC3\xB6ln";    // Köln

// The text of a whole file, or empty.
std::string FileText(const wxString& path)
{
    return ReadTextFile(path.utf8_string());
}

class LobbyLogonTest : public LobbyStandInTest
{
  protected:
    void SetUp() override
    {
        LobbyStandInTest::SetUp();
        if (HasFatalFailure())
            return;
        m_playerId = MakeAccount(kUserName, kDisplayName, kLocation);
        ASSERT_EQ(20u, m_playerId.size());
    }

    // How often the stand-in's log says that the player logged off.
    int LoggedOff() { return LogCount(m_playerId + " logged off"); }

    // Types the account and password (none: what the fields hold), ticks
    // both remember boxes and presses LOG IN.
    void LogOn(const char* password = nullptr)
    {
        LobbyPageLogin* login = Pages().GetLoginPage();
        if (password) {
            Field(ID_LOBBY_ACCOUNT_NAME)->ChangeValue(kUserName);
            Field(ID_LOBBY_PASSWORD)->ChangeValue(password);
        }
        dynamic_cast<CheckBoxBkgd*>(login->FindWindow(ID_LOBBY_REMEMBER_ACCOUNT))->SetValue(true);
        dynamic_cast<CheckBoxBkgd*>(login->FindWindow(ID_LOBBY_REMEMBER_PASSWORD))->SetValue(true);
        dynamic_cast<ButtonBkgd*>(login->FindWindow(ID_LOBBY_LOGIN))->OnClicked();
    }
    wxTextCtrl* Field(int id)
    {
        return dynamic_cast<wxTextCtrl*>(Pages().GetLoginPage()->FindWindow(id));
    }

    std::string m_playerId;
};

}  // namespace

TEST_F(LobbyLogonTest, WrongPasswordIsRefusedAndTheRightOneIsRememberedAndShowsTheJoinPage)
{
    DlgLobby& d = Make();
    int batches = 0;
    Pages().GetFriendsPage()->Bind(EVT_NET_LIST_BATCH, [&batches](NetListEvent& e) {
        if (e.GetKind() == NetListEventBatchEnd)
            ++batches;
        e.Skip();
    });
    RunModal([&] {
        LogOn("WrongPw1");
        EXPECT_TRUE(guitest::WaitUntil([&] { return m_boxes.size() == 1; }, 8000));
        EXPECT_TRUE(guitest::WaitUntil([&] { return Visible() == "login"; }, 1000));
        EXPECT_TRUE(m_host->player.playerId.IsEmpty());

        LogOn(kPassword);
        EXPECT_TRUE(guitest::WaitUntil([&] { return Visible() == "join header"; }, 8000));
        EXPECT_TRUE(guitest::WaitUntil([&] { return batches > 0; }, 5000))
            << "the friends list's snapshot reached the friends panel";
        guitest::PumpFor(300);
        guitest::SaveScreenshot(&d, "lobby-page-6");
        d.EndModal(wxID_CANCEL);
    });
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ("Cannot Log In!", m_boxes[0].title);
    EXPECT_EQ("Invalid username or password", m_boxes[0].message);

    // The player as the stand-in knows them; the display name came back
    // unchanged.
    EXPECT_EQ(TTID(m_playerId), m_host->player.playerId);
    EXPECT_EQ(wxString::FromUTF8(kDisplayName), m_host->player.name);
    EXPECT_EQ(wxString::FromUTF8(kLocation), m_host->player.location);
    EXPECT_TRUE(m_host->player.gamerTag.StartsWith(kUserName)) << m_host->player.gamerTag;
    EXPECT_EQ(wxString::FromUTF8("Logout Zo\xC3\xAB"), d.GetWelcomeButton()->GetLabel());
    ASSERT_NE(nullptr, d.GetFriendsListReceiver());
    EXPECT_EQ("LOBBY.LIST." + m_playerId + ".FRIENDS", d.GetFriendsListReceiver()->GetName());
    EXPECT_EQ(64u, m_host->GetLobbyServer().GetSessionToken().size());

    // Remembered: the account name, and the password only sealed.
    std::unique_ptr<AppConfig> stored = m_host->ReopenConfig();
    EXPECT_TRUE(stored->ReadBool("Remember-Username", false));
    EXPECT_EQ(kUserName, stored->ReadString("Username"));
    EXPECT_TRUE(stored->ReadBool("Remember-Password", false));
    EXPECT_EQ(kPassword, stored->ReadProtected("Password"));
    EXPECT_EQ(std::string::npos, FileText(m_host->GetSettingsFile()).find(kPassword));

    // The next start fills both fields, and LOG IN as they are logs on.
    m_dialog.reset();
    m_host->Reconnect();
    m_host->ReloadConfig();
    m_host->player = PlayerIdentity();
    Make();
    EXPECT_EQ(kUserName, Field(ID_LOBBY_ACCOUNT_NAME)->GetValue());
    EXPECT_EQ(kPassword, Field(ID_LOBBY_PASSWORD)->GetValue());
    RunModal([&] {
        LogOn();
        EXPECT_TRUE(guitest::WaitUntil([&] { return Visible() == "join header"; }, 8000));
        m_dialog->EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(TTID(m_playerId), m_host->player.playerId);
    EXPECT_EQ(1u, m_boxes.size()) << "no further box";
}

TEST_F(LobbyLogonTest, LogOffEndsTheSessionAndClosingLoggedOnLogsOffOnceThenEndsWith16)
{
    DlgLobby& d = Make();
    int code = RunModal([&] {
        LogOn(kPassword);
        EXPECT_TRUE(guitest::WaitUntil([&] { return Visible() == "join header"; }, 8000));
        d.GetWelcomeButton()->OnClicked();
        EXPECT_TRUE(guitest::WaitUntil([&] { return Visible() == "login"; }, 8000));
        EXPECT_EQ(TTID_NONE, m_host->player.playerId);
        EXPECT_EQ("", m_host->GetLobbyServer().GetSessionToken()) << "the log-off ended it";
        EXPECT_TRUE(guitest::WaitUntil([&] { return LoggedOff() == 1; }, 3000))
            << "the log-off carried the session's token";

        LogOn(kPassword);
        EXPECT_TRUE(guitest::WaitUntil([&] { return Visible() == "join header"; }, 8000));
        d.Close();
    });
    EXPECT_EQ(16, code);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(guitest::WaitUntil([&] { return LoggedOff() == 2; }, 3000));
    guitest::PumpFor(500);
    EXPECT_EQ(2, LoggedOff()) << "one log-off for the close";
}
