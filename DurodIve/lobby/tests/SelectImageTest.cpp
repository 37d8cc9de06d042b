// The ruleset icon chooser over a catalogue of three icons in different
// category spellings and one of another category: the ruleset icons with a
// picture are listed by name, activating one ends with OK and that asset,
// OK without a selection returns none. The ruleset icons the build puts into
// the program's "Rules/Icons" are catalogued and listed with their pictures.
#include <memory>

#include <gtest/gtest.h>

#include "DurodIve/campaign/AppResourceStore.h"
#include "DurodIve/campaign/DlgSelectImage.h"
#include "DurodIve/session/TokenImageCache.h"
#include "GuiTestSupport.h"
#include "LobbyDialogFixture.h"

namespace {

class SelectImageTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_store.AddAsset(ImageAsset("ICON0000000000000001", "RULESETICON", "Sample Rules"));
        m_store.AddAsset(ImageAsset("ICON0000000000000002", "rulesetIcon", nullptr));
        m_store.AddAsset(ImageAsset("ICON0000000000000003", "other", "Not an icon"));
        // A ruleset icon without a picture is left out.
        m_store.AddAsset(ImageAsset("ICON0000000000000004", "RulesetIcon", "No picture"));
    }

    DlgSelectImage::PictureSource Pictures()
    {
        return [](const TTID& id, const wxSize& size) {
            if (id == TTID("ICON0000000000000004"))
                return wxImage();
            wxImage picture(size);
            picture.SetRGB(wxRect(size), 200, 40, 40);
            return picture;
        };
    }

    AppAssetStore m_store;
};

TEST_F(SelectImageTest, ListsRulesetIconsAndReturnsTheOneChosen)
{
    // Activation ends the modal loop with OK and that icon.
    guitest::ScopedDialogAnswer real([](wxDialog*) { return wxID_NONE; });
    DlgSelectImage chooser(nullptr, "Select Image", m_store, Pictures());
    wxListCtrl& list = *chooser.GetList();
    ASSERT_EQ(2, list.GetItemCount());
    EXPECT_EQ("Sample Rules", list.GetItemText(0));
    EXPECT_EQ("Unknown", list.GetItemText(1));
    EXPECT_EQ(nullptr, chooser.GetSelectedAsset());
    chooser.CallAfter([&] {
        guitest::PumpFor(300);
        guitest::SaveScreenshot(&chooser, "select-image");
        wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, list.GetId());
        activated.m_itemIndex = 1;
        list.GetEventHandler()->ProcessEvent(activated);
    });
    EXPECT_EQ(wxID_OK, chooser.ShowModal());
    ASSERT_NE(nullptr, chooser.GetSelectedAsset());
    EXPECT_EQ(TTID("ICON0000000000000002"), chooser.GetSelectedAsset()->id);
}

TEST_F(SelectImageTest, SelectionChoosesAndOkWithoutOneReturnsNone)
{
    guitest::ScopedDialogAnswer real([](wxDialog*) { return wxID_NONE; });
    DlgSelectImage untouched(nullptr, "Select Image", m_store, Pictures());
    untouched.CallAfter([&] { untouched.EndModal(wxID_OK); });
    EXPECT_EQ(wxID_OK, untouched.ShowModal());
    EXPECT_EQ(nullptr, untouched.GetSelectedAsset());

    DlgSelectImage picked(nullptr, "Select Image", m_store, Pictures());
    wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, picked.GetList()->GetId());
    selected.m_itemIndex = 0;
    picked.GetList()->GetEventHandler()->ProcessEvent(selected);
    ASSERT_NE(nullptr, picked.GetSelectedAsset());
    EXPECT_EQ(TTID("ICON0000000000000001"), picked.GetSelectedAsset()->id);
}

// The frame's way: the folder catalogued with every picture loaded as a
// resource, and the chooser's pictures from the token image cache, whose
// placeholder (an invalid image here) leaves out an icon without one.
TEST(ShippedRulesetIconsTest, AreCataloguedAndListedWithTheirPictures)
{
    const wxString folder = wxString::FromUTF8(TT_TEST_RUNTIME_DIR "/Rules/Icons");
    AppAssetStore assets;
    AppResourceStore resources(wxString{});
    ASSERT_TRUE(wxDirExists(folder));
    assets.LoadDirectory(folder, [&](const AppAssetPtr& a) {
        if (a->kind == "image") {
            EXPECT_TRUE(resources.LoadFromAssets(*a)) << a->id.str();
        }
    });
    TokenImageCache images(resources, wxImage());

    guitest::ScopedDialogAnswer real([](wxDialog*) { return wxID_NONE; });
    DlgSelectImage chooser(nullptr, "Select Image", assets,
                           [&](const TTID& id, const wxSize& size) {
                               wxPoint offset;
                               return images.GetTokenImage(id, 0, size.x, size.y, offset);
                           });
    wxListCtrl& list = *chooser.GetList();
    ASSERT_EQ(5, list.GetItemCount());
    const char* const names[] = {"Twenty Sides", "Shield", "Star", "Sword", "Tower"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(names[i], list.GetItemText(i)) << i;
    for (const auto& [id, asset] : assets.GetAssets()) {
        EXPECT_EQ("RULESETICON", asset->attributes.GetString("category")) << id.str();
        const AppResourcePtr picture = resources.GetResource(id);
        ASSERT_TRUE(picture) << id.str();
        EXPECT_EQ(15, picture->subtype) << "PNG";
    }
    chooser.CallAfter([&] {
        guitest::PumpFor(300);
        guitest::SaveScreenshot(&chooser, "shipped-ruleset-icons");
        chooser.EndModal(wxID_CANCEL);
    });
    chooser.ShowModal();
}

}  // namespace
