// The create, edit and progress pages against the stand-in: the rule systems
// listed, a game created (progress lines, "OK", the campaign folder, its
// campaign file and the per-game settings on disk, the game listed as the
// user's own), its label edited and the game deleted; a refused creation
// back on the create page; and the progress page against a scripted queue.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "DurodIve/app/AppConfig.h"
#include "DurodIve/lobby/DlgLobby.h"
#include "DurodIve/lobby/DlgLobbyCreateGame.h"
#include "DurodIve/lobby/DlgLobbyJoinGame.h"
#include "DurodIve/lobby/DlgLobbyLogin.h"
#include "DurodIve/lobby/DlgLobbyProgress.h"
#include "DurodIve/lobby/DurodIveBkgd.h"
#include "DurodIve/lobby/LobbyGamesList.h"
#include "DurodIve/lobby/LobbyPageMain.h"
#include "GuiTestSupport.h"
#include "LobbyStandInFixture.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/ttText.h"

namespace {

const char kUserName[] = "rhea_referee";

void ChooseRuleSystem(wxChoice& choice, int n)
{
    choice.SetSelection(n);
    wxCommandEvent event(wxEVT_CHOICE, choice.GetId());
    event.SetEventObject(&choice);
    event.SetInt(n);
    choice.GetEventHandler()->ProcessEvent(event);
}

class LobbyCreateGameTest : public LobbyStandInTest
{
  protected:
    // Logs on through the login page and waits for the join page and the
    // rule systems.
    void LogOn()
    {
        LogOnThroughThePage(kUserName);
        ASSERT_TRUE(guitest::WaitUntil([&] { return Visible() == "join header"; }, 8000));
        ASSERT_TRUE(guitest::WaitUntil(
            [&] { return Create().GetRuleSystemChoice()->GetCount() > 0; }, 8000));
    }
    LobbyPageCreateGame& Create() { return *Pages().GetCreateGamePage(); }
    LobbyPageProgress& Progress() { return *Pages().GetProgressPage(); }
    LobbyGamesList& List() { return *Pages().GetJoinGamePage()->GetGamesList(); }

    // Fills the create page and presses CREATE!; with a screenshot name, the
    // filled page is saved under it first.
    void CreateGame(const wxString& name, const char* screenshot = nullptr)
    {
        ButtonOf(Pages().GetJoinGamePage(), ID_LOBBY_CREATE_GAME)->OnClicked();
        ASSERT_TRUE(guitest::WaitUntil([&] { return Create().IsShown(); }, 2000));
        Create().GetNameField()->ChangeValue(name);
        Create().GetDescriptionField()->ChangeValue("A cold campaign.");
        ChooseRuleSystem(*Create().GetRuleSystemChoice(), 0);
        if (screenshot) {
            guitest::PumpFor(300);
            guitest::SaveScreenshot(wxGetTopLevelParent(&Create()), screenshot);
        }
        Create().GetCreateButton()->OnClicked();
    }
    // Selects the game and presses Edit Game.
    void Edit(const wxString& label)
    {
        const int row = RowOfGame(List(), label);
        ASSERT_GE(row, 0);
        SelectGame(List(), row);
        ButtonOf(Pages().GetJoinGamePage(), ID_LOBBY_EDIT_GAME)->OnClicked();
        ASSERT_TRUE(guitest::WaitUntil([&] { return Create().IsShown(); }, 2000));
    }
};

}  // namespace

TEST_F(LobbyCreateGameTest, CreateEditAndDeleteAGameAgainstTheStandIn)
{
    ASSERT_EQ(20u, MakeAccount(kUserName, "Rhea", "Riga").size());
    DlgLobby& d = Make();
    RunLobby([&] {
        LogOn();
        const RuleSystemTable& systems = d.GetRuleSystems();
        ASSERT_FALSE(systems.empty());
        const wxString firstLabel = Create().GetRuleSystemChoice()->GetString(0);
        const RuleSystemInfo* first = nullptr;
        for (const auto& entry : systems)
            if (entry.second.label == firstLabel)
                first = &entry.second;
        ASSERT_NE(nullptr, first);

        // Create mode: "CREATE!" and no Delete; the chosen rule system's
        // default icon in the picture.
        CreateGame("North/ern: Marches", "lobby-create-game");
        ASSERT_TRUE(guitest::WaitUntil([&] { return Progress().IsShown(); }, 2000)) << Shown();
        EXPECT_TRUE(Create().GetPicture()->IsShowingToken());
        EXPECT_EQ(first->defaultImageId, Create().GetPicture()->GetTokenId());
        ASSERT_TRUE(
            guitest::WaitUntil([&] { return Progress().GetButton()->GetLabel() == "OK"; }, 8000));
        EXPECT_EQ(100, Progress().GetGauge()->GetValue());
        ASSERT_GE(Progress().GetMessages()->GetCount(), 2u);
        EXPECT_EQ("The game is ready.",
                  Progress().GetMessages()->GetString(Progress().GetMessages()->GetCount() - 1));
        EXPECT_FALSE(Progress().IsListening());
        guitest::PumpFor(500);
        guitest::SaveScreenshot(&d, "lobby-progress");

        // On disk: the folder by the name's rule, its campaign file and the
        // game's settings group pointing at it.
        const TTID gameId = Create().GetGameId();
        const wxString folder = ttFromUtf8(m_campaigns + "/North-ern- Marches");
        EXPECT_TRUE(wxFileName::DirExists(folder));
        const std::string file = ReadTextFile(m_campaigns + "/North-ern- Marches/campaign.xml");
        EXPECT_NE(std::string::npos, file.find("<campaign id=\"" + gameId.str() + "\""));
        std::unique_ptr<AppConfig> reread = m_host->ReopenConfig();
        EXPECT_EQ(folder, reread->GetCampaignDirectory(gameId));
        EXPECT_EQ(folder + "/campaign.xml", reread->GetCampaignFile(gameId));

        // OK leads to the directory, where the game is the user's own.
        Progress().GetButton()->OnClicked();
        ASSERT_TRUE(
            guitest::WaitUntil([&] { return RowOfGame(List(), "North/ern: Marches") >= 0; }, 8000));
        EXPECT_EQ('R', List().GetGame(RowOfGame(List(), "North/ern: Marches"))->statusCode);

        // Edit mode: "Save Changes" and Delete; the new label is listed.
        Edit("North/ern: Marches");
        EXPECT_EQ("Save Changes", Create().GetCreateButton()->GetLabel());
        EXPECT_TRUE(Create().GetDeleteButton()->IsShown());
        EXPECT_EQ("North/ern: Marches", Create().GetNameField()->GetValue());
        // Choose Icon shows the icon the chooser returns.
        m_host->chosenIcon = TTID("ICON0000000000000001");
        ButtonOf(&Create(), ID_LOBBY_CHOOSE_ICON)->OnClicked();
        ASSERT_TRUE(guitest::WaitUntil(
            [&] { return Create().GetPicture()->GetTokenId() == m_host->chosenIcon; }, 2000));
        EXPECT_TRUE(Create().GetPicture()->IsShowingToken());
        guitest::PumpFor(200);
        guitest::SaveScreenshot(&d, "lobby-edit-game");
        Create().GetNameField()->ChangeValue("Southern Marches");
        Create().GetCreateButton()->OnClicked();
        ASSERT_TRUE(guitest::WaitUntil(
            [&] {
                return Visible() == "join header" && RowOfGame(List(), "Southern Marches") >= 0;
            },
            8000));
        EXPECT_EQ(-1, RowOfGame(List(), "North/ern: Marches"));

        // Deleting asks first: No sends nothing.
        Edit("Southern Marches");
        m_question = wxID_NO;
        const size_t asked = m_boxes.size();
        Create().GetDeleteButton()->OnClicked();
        ASSERT_TRUE(guitest::WaitUntil([&] { return m_boxes.size() == asked + 1; }, 2000));
        EXPECT_EQ("DELETE CAMPAIGN?!", m_boxes.back().title);
        EXPECT_TRUE(Create().IsShown());
        m_question = wxID_YES;
        Create().GetDeleteButton()->OnClicked();
        ASSERT_TRUE(guitest::WaitUntil(
            [&] { return Visible() == "join header" && List().GetGameCount() == 0; }, 8000));
        // The campaign stays on disk.
        EXPECT_TRUE(wxFileName::FileExists(folder + "/campaign.xml"));
    });
}

TEST_F(LobbyCreateGameTest, ARefusedCreationReturnsToTheCreatePageAndASecondGetsItsOwnFolder)
{
    ASSERT_EQ(20u, MakeAccount(kUserName, "Rhea", "Riga").size());
    Make();
    RunLobby([&] {
        LogOn();
        // A name beyond the service's limit is refused: its box, the create
        // page again, and the progress page (hidden) tells of the failure.
        CreateGame(wxString('x', 300));
        ASSERT_TRUE(guitest::WaitUntil([&] { return !m_boxes.empty(); }, 8000));
        EXPECT_EQ("Cannot Create Game!", m_boxes.back().title);
        EXPECT_EQ("create header", Visible());
        EXPECT_EQ("CREATE!", Create().GetCreateButton()->GetLabel());
        ASSERT_TRUE(guitest::WaitUntil(
            [&] { return Progress().GetButton()->GetLabel() == "CONTINUE"; }, 8000));

        // A second game whose name begins as the first: its own folder, its
        // own campaign file, and a progress page that starts afresh.
        Create().GetNameField()->ChangeValue(wxString('x', 40));
        Create().GetCreateButton()->OnClicked();
        ASSERT_TRUE(
            guitest::WaitUntil([&] { return Progress().GetButton()->GetLabel() == "OK"; }, 8000));
        EXPECT_EQ("progress header", Visible());
        ASSERT_EQ(2u, Progress().GetMessages()->GetCount());
        EXPECT_EQ("The game is ready.", Progress().GetMessages()->GetString(1));
        const std::string base = m_campaigns + "/" + std::string(32, 'x');
        EXPECT_TRUE(Exists(base + "/campaign.xml"));
        EXPECT_TRUE(Exists(base + "-2/campaign.xml"));
        EXPECT_NE(ReadTextFile(base + "/campaign.xml"), ReadTextFile(base + "-2/campaign.xml"));
        EXPECT_EQ(ttFromUtf8(base + "-2"),
                  m_host->ReopenConfig()->GetCampaignDirectory(Create().GetGameId()));
    });
}

TEST_F(LobbyCreateGameTest, ProgressFollowsOnlyItsQueueUntilTheEnd)
{
    DlgLobby& d = Make();
    ShowAndWait();
    NetServer& service = m_host->GetServiceServer();
    const char queue[] = "LOBBY.SERVICE.GAME.NEW.PROGRESS.TESTPROGRESSQUEUE01";
    Progress().ListenForProgress(queue);
    d.ShowPage(LobbyPageId::Progress);
    const auto post = [&](const NetMsg& m) { service.SendOnly(queue, m, 5000); };
    NetMsg half;
    half.addI32("PERCENT", 50);
    post(half);
    ASSERT_TRUE(guitest::WaitUntil([&] { return Progress().GetGauge()->GetValue() == 50; }, 5000));
    EXPECT_EQ(0u, Progress().GetMessages()->GetCount());
    NetMsg line;
    line.addString("UPDATE_MESSAGE", "Laying the roads");
    post(line);
    ASSERT_TRUE(
        guitest::WaitUntil([&] { return Progress().GetMessages()->GetCount() == 1; }, 5000));
    EXPECT_EQ(50, Progress().GetGauge()->GetValue());
    EXPECT_EQ("CANCEL", Progress().GetButton()->GetLabel());
    NetMsg over;
    over.addI32("PERCENT", 250);
    over.addBool("COMPLETE", true);
    over.addBool("FAILURE", true);
    post(over);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !Progress().IsListening(); }, 5000));
    EXPECT_EQ("CONTINUE", Progress().GetButton()->GetLabel());
    EXPECT_EQ(100, Progress().GetGauge()->GetValue());
    guitest::PumpFor(300);
    guitest::SaveScreenshot(&d, "lobby-progress-failed");
    // Pressing the button shows the join page.
    Progress().GetButton()->OnClicked();
    EXPECT_TRUE(guitest::WaitUntil([&] { return Visible() == "join header"; }, 2000)) << Visible();
}
