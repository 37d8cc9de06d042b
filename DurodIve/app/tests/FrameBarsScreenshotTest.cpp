// The menu bar and tool bar of a referee's and of a player's frame as a game
// start leaves them, with a copy of the menu that carries key hints popped up
// below ("&Referee" for the referee, "&Players" for the player); captured from
// the test display into frame-bars-referee.png and frame-bars-player.png
// beside the test binary for a look by eye.
#include <string>

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "GuiTestSupport.h"

namespace {

using Access = AppFrameTestAccess;

// The game start's menus and tools of the role, without its network.
void AttachGameBars(AppFrame& frame, bool referee)
{
    wxMenuBar* bar = frame.GetMenuBar();
    if (referee) {
        bar->Append(Access::RefereeMenu(frame), "&Referee");
        bar->Append(Access::CampaignMenu(frame), "&Campaign");
        frame.AddRefereeTools();
    }
    bar->Append(frame.GetGameResourcesMenu(), "&Game Resources");
    bar->Append(Access::WindowMenu(frame), "&Window");
}

void Shoot(bool referee, const std::string& file)
{
    guitest::TestFrame frame({"Tavrinel Virtual Table Top", wxPoint(0, 0), wxSize(760, 300)});
    const TTID refereeId("rrrrrrrrrrrrrrrrrrr3");
    frame->SetGameIdentity(TTID("GGGGGGGGGGGGGGGGGGG9"),
                           referee ? refereeId : TTID("aaaaaaaaaaaaaaaaaaa1"), refereeId);
    AttachGameBars(*frame, referee);
    EXPECT_EQ(referee ? 8u : 6u, frame->GetMenuBar()->GetMenuCount());
    EXPECT_EQ(referee ? 8u : 6u, Access::ToolBar(*frame)->GetToolCount());

    wxMenu copy;
    wxMenu* shown = referee ? Access::RefereeMenu(*frame) : Access::PlayersMenu(*frame);
    for (const wxMenuItem* item : shown->GetMenuItems()) {
        if (item->IsSeparator())
            copy.AppendSeparator();
        else
            copy.Append(item->GetId(), item->GetItemLabel())->Enable(item->IsEnabled());
    }
    frame->Show();
    frame->Raise();
    guitest::PumpFor(200);
    wxImage shot;
    wxUIActionSimulator sim;
    wxTimer timer;
    int step = 0;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (step++ == 0) {
            shot = guitest::CaptureScreen(wxRect(0, 0, 760, 300));
            timer.StartOnce(300);
        } else {
            sim.Char(WXK_ESCAPE);
        }
    });
    timer.StartOnce(600);
    frame->PopupMenu(&copy, 20, 90);
    timer.Stop();
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(shot.SaveFile(TT_RULES_TEST_OUTPUT "/" + file, wxBITMAP_TYPE_PNG));
}

}  // namespace

TEST(FrameBarsScreenshot, Referee)
{
    Shoot(true, "frame-bars-referee.png");
}

TEST(FrameBarsScreenshot, Player)
{
    Shoot(false, "frame-bars-player.png");
}
