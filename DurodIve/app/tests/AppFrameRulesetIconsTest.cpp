// The ruleset icons the build puts beside the program: the main frame
// catalogues them when it is built, and the lobby's "Choose Icon" offers
// each with its picture and hands back the one chosen.
#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/listctrl.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/campaign/DlgSelectImage.h"
#include "GuiTestSupport.h"

namespace {

TEST(AppFrameRulesetIconsTest, TheLobbysIconChooserOffersTheShippedIcons)
{
    // The program's own folder, where the build put them.
    AppDirectories& dirs = wxGetApp().GetConfig().Directories();
    const AppDirectories saved = dirs;
    dirs.install = guitest::RuntimeDir();
    guitest::TestFrame frame;
    int icons = 0;
    for (const auto& [id, asset] : frame->GetAssetStore().GetAssets())
        if (asset->attributes.GetString("category") == "RULESETICON")
            ++icons;
    EXPECT_EQ(5, icons);

    int listed = -1;
    wxString second;
    guitest::ScopedDialogAnswer chooser([&](wxDialog* d) {
        auto* dialog = dynamic_cast<DlgSelectImage*>(d);
        if (!dialog)
            return wxID_CANCEL;
        dialog->CallAfter([&, dialog] {
            wxListCtrl& list = *dialog->GetList();
            listed = list.GetItemCount();
            guitest::PumpFor(300);
            guitest::SaveScreenshot(dialog, "lobby-choose-icon");
            if (listed > 1) {
                second = list.GetItemText(1);
                wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, list.GetId());
                activated.m_itemIndex = 1;
                list.GetEventHandler()->ProcessEvent(activated);
            } else {
                dialog->EndModal(wxID_CANCEL);
            }
        });
        return wxID_NONE;
    });
    TTID chosen;
    EXPECT_TRUE(wxGetApp().ChooseRulesetIcon(frame.get(), chosen));
    EXPECT_EQ(5, listed);
    EXPECT_EQ("Shield", second);
    EXPECT_EQ(TTID("RulesetIconShield001"), chosen);
    // The icon's own picture, not the placeholder of one not loaded.
    wxPoint offset;
    const wxImage picture = frame->GetTokenImage(chosen, 0, wxSize(128, 128), offset);
    const wxImage drawn(guitest::RuntimeDir() + "/Rules/Icons/shield.png", wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(picture.IsOk());
    ASSERT_TRUE(drawn.IsOk());
    ASSERT_EQ(drawn.GetSize(), picture.GetSize());
    for (const wxPoint p : {wxPoint(64, 58), wxPoint(40, 40), wxPoint(90, 40)}) {
        EXPECT_EQ(drawn.GetRed(p.x, p.y), picture.GetRed(p.x, p.y));
        EXPECT_EQ(drawn.GetBlue(p.x, p.y), picture.GetBlue(p.x, p.y));
    }
    frame.Destroy();
    dirs = saved;
}

}  // namespace
