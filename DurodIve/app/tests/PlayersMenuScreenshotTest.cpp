// The "&Players" menu of a referee's frame after the members list brought
// three members, copied item by item into a pop-up menu and captured from the
// test display into players-menu.png beside the test binary for a look by
// eye.
#include <functional>

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "GuiTestSupport.h"
#include "TtGameLib/NetList.h"

namespace {

void Member(AppFrame& frame, const char* id, const char* character, const char* player)
{
    NetMsg row;
    row.addString("PLAYER_ID", id);
    row.addBool("ACTIVE", true);
    row.addString("CHARACTER_NAME", character);
    row.addString("PLAYER_NAME", player);
    NetListEvent event(NetListEventAdded, EVT_NET_LIST_ITEM, &row, nullptr);
    frame.OnListLoginUpdate(event);
}

TEST(PlayersMenuScreenshot, ThreeMembers)
{
    guitest::TestFrame frame({"Tavrinel Virtual Table Top", wxPoint(0, 0), wxSize(480, 360)});
    const TTID referee("rrrrrrrrrrrrrrrrrrr3");
    frame->SetGameIdentity(TTID("GGGGGGGGGGGGGGGGGGG9"), referee, referee);
    Member(*frame, "rrrrrrrrrrrrrrrrrrr3", "Dungeon Master", "Rita Referee");
    Member(*frame, "aaaaaaaaaaaaaaaaaaa1", "Grim", "Ann");
    Member(*frame, "bbbbbbbbbbbbbbbbbbb2", "Lia", "Ben");

    frame->Show();
    frame->Raise();
    guitest::PumpFor(200);
    const wxImage shot = guitest::CaptureMenuCopy(
        frame.get(), *AppFrameTestAccess::PlayersMenu(*frame), wxPoint(20, 20));
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(shot.SaveFile(TT_RULES_TEST_OUTPUT "/players-menu.png", wxBITMAP_TYPE_PNG));
    const wxMenu& menu = *AppFrameTestAccess::PlayersMenu(*frame);
    EXPECT_EQ(6565, menu.FindItem("Dungeon Master (Rita Referee)"));
    EXPECT_EQ(6566, menu.FindItem("Grim (Ann)"));
    EXPECT_EQ(6567, menu.FindItem("Lia (Ben)"));
    frame.Destroy();
    guitest::PumpFor(80);
}

}  // namespace
