// The referee's frame with a durodive page (a tiled map with one token) and,
// over it, the unload question of "Unload Durodive" and the token's
// quick-properties popup opened by a double click on the token; captured
// from the test display into page-unload-dialog.png and
// page-token-popup.png beside the test binary for a look by eye.
#include <string>

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/mstream.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/campaign/AppResourceStore.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/DlgPopupProperties.h"
#include "DurodIve/durodive/DlgUnloadDurodIve.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "GuiTestSupport.h"
#include "TtGameLib/NetMsg.h"

namespace {

const TTID kGame("GGGGGGGGGGGGGGGGGGG9");
const TTID kReferee("rrrrrrrrrrrrrrrrrrr3");
const TTID kCellar("CellarCellarCellarCe");
const TTID kFloor("FloorFloorFloorFloor");
const TTID kGhoulPicture("GhoulPictureGhoulPic");
const TTID kGhoul("GhoulGhoulGhoulGhoul");
constexpr int kCell = 70;
const wxRect kScreen(0, 0, 900, 640);

// The picture as a PNG resource of the frame's store.
void StorePicture(AppFrame& frame, const TTID& id, const wxImage& picture, const char* name)
{
    wxMemoryOutputStream out;
    ASSERT_TRUE(picture.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::string png(out.GetLength(), '\0');
    out.CopyTo(&png[0], png.size());
    frame.GetResourceStore().AddResource(id, 1, 1, ResourceSubtypePng, name, png.data(),
                                         png.size());
}

// Stone tiles of one cell each, with dark joints.
wxImage FloorPicture(int columns, int rows)
{
    wxImage floor(columns * kCell, rows * kCell);
    floor.SetRGB(wxRect(0, 0, columns * kCell, rows * kCell), 60, 55, 50);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            const int shade = 120 + ((c * 7 + r * 13) % 5) * 12;
            floor.SetRGB(wxRect(c * kCell + 3, r * kCell + 3, kCell - 6, kCell - 6), shade,
                         shade - 8, shade - 20);
        }
    return floor;
}

// A green piece with a light rim.
wxImage GhoulPicture()
{
    wxImage ghoul(kCell, kCell);
    ghoul.SetRGB(wxRect(0, 0, kCell, kCell), 200, 230, 190);
    ghoul.SetRGB(wxRect(6, 6, kCell - 12, kCell - 12), 40, 120, 60);
    return ghoul;
}

class PageDialogsScreenshot : public guitest::FrameFixture<>
{
  protected:
    void SetUp() override
    {
        m_frame = MakeFrame({"Tavrinel Virtual Table Top", wxPoint(0, 0), kScreen.GetSize()});
        m_frame->SetGameIdentity(kGame, kReferee, kReferee);
        StorePicture(*m_frame, kFloor, FloorPicture(10, 7), "cellar.png");
        StorePicture(*m_frame, kGhoulPicture, GhoulPicture(), "ghoul.png");
        NetMsg row;
        row.addString("LABEL", "Cellar");
        row.addString("IMAGE_ID", kFloor.str());
        row.addI32("GRID_SIZE_X", kCell);
        row.addI32("GRID_SIZE_Y", kCell);
        row.addI32("MAP_SIZE_X", 10);
        row.addI32("MAP_SIZE_Y", 7);
        ASSERT_TRUE(m_frame->OpenDurodIve(kCellar, row, false));
        m_page = m_frame->FindDurodIvePage(kCellar);
        ASSERT_NE(nullptr, m_page);
        m_map = m_page->GetWindow();
        ObjectToken ghoul(kGhoul, m_map, kGhoulPicture, ttPoint(3 * kCell, 2 * kCell),
                          ttSize(kCell, kCell), TTID(), 0, "Ghoul");
        ghoul.HitPointsCurrent = 13;
        ghoul.HitPointsMaximum = 22;
        ghoul.ArmourClass = 14;
        ghoul.Move = 30;
        m_map->AddObject(ghoul);

        m_frame->Show();
        m_frame->Raise();
        guitest::WaitUntil([&] { return m_frame->IsShownOnScreen(); }, 2000);
        guitest::PumpFor(400);
    }

    // Shows the next modal dialog for real, captures the screen once it has
    // been up for a while, then cancels it; the dialog's class is checked.
    template <class Dialog>
    guitest::ScopedDialogAnswer CaptureDialog(wxImage& shot, bool& seen)
    {
        return guitest::ScopedDialogAnswer([this, &shot, &seen](wxDialog* dialog) {
            seen = dynamic_cast<Dialog*>(dialog) != nullptr;
            m_timer.Bind(wxEVT_TIMER, [this, dialog, &shot](wxTimerEvent&) {
                shot = guitest::CaptureScreen(kScreen);
                dialog->EndModal(wxID_CANCEL);
            });
            m_timer.StartOnce(700);
            return int(wxID_NONE);
        });
    }

    AppFrame* m_frame = nullptr;
    AppPanelDurodIve* m_page = nullptr;
    WndDurodIve* m_map = nullptr;
    wxTimer m_timer;
};

}  // namespace

TEST_F(PageDialogsScreenshot, UnloadQuestionOverThePage)
{
    wxImage shot;
    bool seen = false;
    {
        auto answer = CaptureDialog<DlgUnloadDurodIve>(shot, seen);
        wxCommandEvent unload(wxEVT_MENU, ID_UNLOAD_DURODIVE);
        m_frame->ProcessWindowEvent(unload);
    }
    EXPECT_TRUE(seen);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(shot.SaveFile(TT_RULES_TEST_OUTPUT "/page-unload-dialog.png", wxBITMAP_TYPE_PNG));
}

TEST_F(PageDialogsScreenshot, TokenPopupOverThePage)
{
    const DurodIvePointD centre =
        m_map->MapToScreen({3.5 * kCell, 2.5 * kCell});  // the ghoul's middle
    const wxPoint onScreen = m_map->ClientToScreen(wxPoint(int(centre.x), int(centre.y)));
    wxUIActionSimulator sim;
    sim.MouseMove(onScreen);
    guitest::PumpFor(100);
    sim.MouseClick();  // selects the ghoul
    guitest::PumpFor(300);
    wxImage shot;
    bool seen = false;
    {
        auto answer = CaptureDialog<DlgPopupProperties>(shot, seen);
        sim.MouseDblClick();
        EXPECT_TRUE(guitest::WaitUntil([&] { return shot.IsOk(); }, 4000));
    }
    EXPECT_TRUE(seen);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(shot.SaveFile(TT_RULES_TEST_OUTPUT "/page-token-popup.png", wxBITMAP_TYPE_PNG));
}
