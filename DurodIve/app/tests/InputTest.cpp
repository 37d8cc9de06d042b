// Real keys and clicks on the main frame: the accelerators (also while a
// durodive map has the focus, for the referee and for a player) and the
// status-bar button reach the frame as commands.
#include <map>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/splash.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppPanelLog.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "GuiTestSupport.h"

namespace {

using Access = AppFrameTestAccess;

// The frame's accelerator table: F9 before F8, so that F8 is seen not to end
// the round.
const struct
{
    int key;
    int command;
} kFunctionKeys[] = {{WXK_F9, 6018}, {WXK_F8, 6017}, {WXK_F5, 6014},
                     {WXK_F6, 6016}, {WXK_F7, 6015}, {WXK_F11, 6020}};

class InputTest : public guitest::FrameFixture<>
{
  protected:
    void SetUp() override
    {
        m_frame = MakeFrame({"Tavrinel Virtual Table Top", wxPoint(0, 0), wxSize(1024, 768),
                             wxDEFAULT_FRAME_STYLE | wxSUNKEN_BORDER});
        m_frame->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
            ++m_menu[e.GetId()];
            e.Skip();  // the frame's own handler runs too
        });
        m_frame->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { ++m_button[e.GetId()]; });
        m_frame->Show();
        m_frame->Raise();
        // Shown, laid out and the button in its status field.
        guitest::WaitUntil(
            [this] {
                wxRect field;
                return m_frame->IsShownOnScreen() &&
                       m_frame->GetStatusBar()->GetFieldRect(1, field) &&
                       Access::EndTurnButton(*m_frame)->GetRect() == field;
            },
            2000);
        guitest::PumpFor(150);
    }

    // Presses each key of the frame's accelerator table once; each reaches
    // the frame as its command.
    void PressEachFunctionKey(wxUIActionSimulator& sim)
    {
        for (const auto& k : kFunctionKeys) {
            SCOPED_TRACE(k.command);
            const int before = m_menu[k.command];
            ASSERT_TRUE(sim.Char(k.key));
            EXPECT_TRUE(guitest::WaitUntil([&] { return m_menu[k.command] == before + 1; }, 2000));
        }
    }

    AppFrame* m_frame = nullptr;
    std::map<int, int> m_menu, m_button;
};

}  // namespace

TEST_F(InputTest, FunctionKeysSendTheirCommands)
{
    wxUIActionSimulator sim;
    const wxRect rect = m_frame->GetScreenRect();
    sim.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    guitest::PumpFor(50);
    PressEachFunctionKey(sim);
    EXPECT_EQ(1, m_menu[6018]) << "F8 ends combat, it does not end the round";
    EXPECT_EQ(1, m_menu[6017]);
}

TEST_F(InputTest, FunctionKeysReachTheFrameFromTheMapForEveryone)
{
    const TTID game("GAME0000000000000001"), referee("REFEREE0000000000001"),
        player("PLAYER00000000000001"), durodive("DURODIVE000000000001");
    NetMsg row;
    row.addString("LABEL", "Cellar");
    ASSERT_TRUE(m_frame->OpenDurodIve(durodive, row, false));
    WndDurodIve* map = m_frame->FindDurodIvePage(durodive)->GetWindow();
    guitest::PumpFor(100);
    map->SetFocus();
    ASSERT_TRUE(guitest::WaitUntil([&] { return wxWindow::FindFocus() == map; }, 1000));

    wxUIActionSimulator sim;
    const wxRect rect = map->GetScreenRect();
    sim.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    guitest::PumpFor(50);
    // The combat keys reach the frame for a player too: the combat commands
    // decide what a player may do.
    for (const TTID& own : {referee, player}) {
        m_frame->SetGameIdentity(game, own, referee);
        SCOPED_TRACE(m_frame->IsReferee() ? "referee" : "player");
        PressEachFunctionKey(sim);
        EXPECT_TRUE(guitest::WaitUntil([&] { return m_frame->IsFullScreen(); }, 2000))
            << "F11 switched full screen on";
        ASSERT_TRUE(sim.Char(WXK_F11));
        EXPECT_TRUE(guitest::WaitUntil([&] { return !m_frame->IsFullScreen(); }, 2000));
        EXPECT_EQ(map, wxWindow::FindFocus()) << "the map keeps the focus";
    }
    // F11 twice each time; End My Round (F9) also queues Next Player.
    for (const auto& k : kFunctionKeys)
        EXPECT_EQ(k.command == 6020 || k.command == 6015 ? 4 : 2, m_menu[k.command]) << k.command;
}

TEST_F(InputTest, F11SwitchesFullScreenOnAndOff)
{
    wxUIActionSimulator sim;
    const wxRect rect = m_frame->GetScreenRect();
    sim.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    guitest::PumpFor(50);
    for (bool expected : {true, false}) {
        SCOPED_TRACE(expected);
        ASSERT_TRUE(sim.Char(WXK_F11));
        EXPECT_TRUE(guitest::WaitUntil([&] { return m_frame->IsFullScreen() == expected; }, 2000));
    }
}

TEST_F(InputTest, StatusBarButtonSendsEndMyRound)
{
    wxButton* button = Access::EndTurnButton(*m_frame);
    // Outside the own turn the frame keeps the button disabled; enabled, as
    // during the own turn, a click sends its command.
    EXPECT_FALSE(button->IsEnabled());
    button->Enable();
    const wxRect rect = button->GetScreenRect();
    ASSERT_GT(rect.width, 10);
    wxUIActionSimulator sim;
    sim.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    guitest::PumpFor(50);
    sim.MouseClick();
    EXPECT_TRUE(guitest::WaitUntil([&] { return m_button[6018] == 1; }, 2000));
    EXPECT_EQ(0, m_menu[6018]);
}

TEST_F(InputTest, LogPanelPassesTheFocusToItsList)
{
    AppPanelLog* panel = Access::LogPanel(*m_frame);
    EXPECT_TRUE(panel->AcceptsFocus());
    panel->SetFocus();
    EXPECT_TRUE(guitest::WaitUntil([&] { return panel->HasFocus(); }, 1000));
    EXPECT_EQ(panel->GetListBox(), wxWindow::FindFocus());
}

// Alone on the display, what the screen shows can be compared with the
// pictures: the splash is the archive's "splash.png", then the main frame.
TEST(ScreenTest, SplashShowsTheArchivePictureThenTheMainFrame)
{
    guitest::SetAppArguments({"--run-from", (guitest::ScratchDir() + "/run").utf8_string()});
    AppDurodIve& app = wxGetApp();
    ASSERT_TRUE(app.OnInit());
    app.Unbind(EVT_APP_POST_CREATE, &AppDurodIve::OnPostCreate, &app);
    ASSERT_NE(nullptr, app.GetSplash());
    wxWindow* splash = app.GetSplash()->GetSplashWindow();
    const wxImage picture = app.GetConfig().GetImage("splash.png", wxBITMAP_TYPE_PNG);
    auto shows = [&] {
        const wxImage shot = guitest::Capture(splash);
        if (!shot.IsOk() || shot.GetSize() != picture.GetSize())
            return false;
        for (const wxPoint& p : {wxPoint(20, 20), wxPoint(118, 150), wxPoint(300, 120)})
            if (std::abs(shot.GetRed(p.x, p.y) - picture.GetRed(p.x, p.y)) > 8 ||
                std::abs(shot.GetGreen(p.x, p.y) - picture.GetGreen(p.x, p.y)) > 8 ||
                std::abs(shot.GetBlue(p.x, p.y) - picture.GetBlue(p.x, p.y)) > 8)
                return false;
        return true;
    };
    EXPECT_TRUE(guitest::WaitUntil(shows, 3000));
    guitest::SaveScreenshot(splash, "splash");

    app.CloseSplash();
    AppFrame* frame = Access::MainFrame();
    frame->Show();
    frame->Raise();
    guitest::WaitUntil([&] { return frame->IsShownOnScreen(); }, 2000);
    guitest::PumpFor(300);
    const wxImage shot = guitest::Capture(frame);
    ASSERT_EQ(frame->GetSize(), shot.GetSize());
    guitest::SaveScreenshot(frame, "main-frame");
}
