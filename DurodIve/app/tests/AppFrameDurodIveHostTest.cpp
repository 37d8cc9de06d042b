// The main frame as the host of the durodive windows: map images and token
// pictures from its resource store, bitmaps kept per orientation and size
// until the resource changes, condition icons per size, the display options
// from the personal options, the transfer's upload progress, and no combat.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "GuiTestSupport.h"

namespace {

// Both ids are twenty characters long. They share no text, so a picture request can never be
// answered by the condition or the other way round.
const TTID kPicture("PictPictPictPictPic1");
const TTID kCondition("CondCondCondCondCon1");

// Encodes a gradient in which red is x * 30, green is y * 30 and blue stays 90, so pixel (3, 2) is
// (90, 60, 90). The cast wraps from the tenth column or row on (9 * 30 = 270 becomes 14), which
// the small sizes used here never reach.
std::vector<uint8_t> Png(int w, int h)
{
    wxImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetRGB(x, y, uint8_t(x * 30), uint8_t(y * 30), 90);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::vector<uint8_t> bytes(out.GetLength());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

class FrameHostTest : public guitest::FrameFixture<>
{
  protected:
    void SetUp() override
    {
        m_frame = MakeFrame({"Tavrinel", wxDefaultPosition, wxSize(800, 600)});
    }
    // A second call replaces the bytes under the same id, but bitmaps already made from the old
    // ones are a separate matter: a test has to follow it with UpdateTokenCache, as the last part
    // of the token bitmap test does.
    void HoldPicture(int w, int h)
    {
        const std::vector<uint8_t> png = Png(w, h);
        m_frame->GetResourceStore().ReplaceResource(
            kPicture, 1, kResourceTypeImage, ResourceSubtypePng, "picture", png.data(), png.size());
    }
    DurodIveHost Host() { return m_frame->DurodIveRoles(); }

    AppFrame* m_frame = nullptr;
};

}  // namespace

TEST_F(FrameHostTest, MapImageBytesAndTypeComeFromTheStore)
{
    std::string bytes;
    wxBitmapType type = wxBITMAP_TYPE_INVALID;
    EXPECT_FALSE(Host().images.HasResource(kPicture));
    EXPECT_FALSE(Host().images.GetResource(kPicture, bytes, type));

    HoldPicture(4, 3);
    ASSERT_TRUE(Host().images.GetResource(kPicture, bytes, type));
    EXPECT_EQ(wxBITMAP_TYPE_PNG, type);
    // The same pixels are encoded again for comparison, so this checks the length of the stored
    // file and not its bytes.
    EXPECT_EQ(Png(4, 3).size(), bytes.size());
    ASSERT_NE(nullptr, Host().images.GetLoadingImage());
    // Holding an image under an id does not make that id a durodive: no page was opened for it, so
    // the frame has no parameters record.
    EXPECT_EQ(nullptr, Host().frame.FindDurodIveParameters(kPicture));
}

TEST_F(FrameHostTest, TheTokenPopupsPicturesComeFromTheArchive)
{
    for (const char* name : {"gear.png", "conditions.png", "check.png", "ecks.png"}) {
        const wxImage image = Host().images.GetArchiveImage(name);
        ASSERT_TRUE(image.IsOk()) << name;
        EXPECT_EQ(wxSize(32, 32), image.GetSize()) << name;
    }
    EXPECT_EQ(m_frame->GetConditionsMenu(), Host().conditions.GetConditionMenu());
}

TEST_F(FrameHostTest, TokenBitmapsAreKeptPerOrientationAndSizeUntilTheResourceChanges)
{
    wxPoint offset;
    EXPECT_EQ(nullptr, Host().images.GetTokenImage(kPicture, 0, wxSize(0, 10), offset));

    HoldPicture(4, 2);
    // Facing 255 and facing 0 must land on the same kept bitmap, which the pointer comparison
    // below proves; equal pixels alone would not show that it was made once.
    const wxBitmap* unturned = Host().images.GetTokenImage(kPicture, 255, wxSize(8, 4), offset);
    ASSERT_NE(nullptr, unturned);
    EXPECT_EQ(wxSize(8, 4), unturned->GetSize());
    EXPECT_EQ(unturned, Host().images.GetTokenImage(kPicture, 0, wxSize(8, 4), offset))
        << "no facing draws the unturned picture, made once";

    const wxBitmap* quarter = Host().images.GetTokenImage(kPicture, 2, wxSize(8, 4), offset);
    ASSERT_NE(nullptr, quarter);
    EXPECT_NE(unturned, quarter);
    const wxImage turnedPixels = quarter->ConvertToImage();
    wxPoint expectedOffset;
    // The frame's own turning gives the expected size and offset, so the test need not repeat the
    // rule for placing a turned picture. Both calls must use the same facing and size, or they
    // would describe different bitmaps.
    const wxImage expected = m_frame->GetTokenImage(kPicture, 2, wxSize(8, 4), expectedOffset);
    EXPECT_EQ(expected.GetSize(), turnedPixels.GetSize());
    EXPECT_EQ(expectedOffset, offset);

    // New bytes of the same id: the next request shows them.
    HoldPicture(2, 4);
    m_frame->UpdateTokenCache(kPicture);
    const wxBitmap* again = Host().images.GetTokenImage(kPicture, 0, wxSize(8, 4), offset);
    ASSERT_NE(nullptr, again);
    wxPoint o;
    const wxImage fresh = m_frame->GetTokenImage(kPicture, 0, wxSize(8, 4), o);
    EXPECT_EQ(fresh.GetRed(0, 0), again->ConvertToImage().GetRed(0, 0));
}

TEST_F(FrameHostTest, ConditionIconsAreBitmapsPerSize)
{
    EXPECT_EQ(nullptr, Host().images.GetConditionIcon(kCondition, 16, 16));
    m_frame->GetConditionIcons().AddCondition(kCondition, 6464, "Dazed", "/no/such/icon.png", false,
                                              false, wxString());
    // The icon path names no file, so errors logged from here on are expected. A bitmap of the
    // requested size still comes back, and asking again for 16 x 16 returns the same pointer.
    guitest::ScopedExpectLogErrors missingIcon;
    const wxBitmap* small = Host().images.GetConditionIcon(kCondition, 16, 16);
    ASSERT_NE(nullptr, small);
    EXPECT_EQ(wxSize(16, 16), small->GetSize());
    EXPECT_EQ(small, Host().images.GetConditionIcon(kCondition, 16, 16));
    const wxBitmap* large = Host().images.GetConditionIcon(kCondition, 24, 20);
    ASSERT_NE(nullptr, large);
    EXPECT_EQ(wxSize(24, 20), large->GetSize());
}

TEST_F(FrameHostTest, DisplayOptionsFromTheSettingsAndNoProgressWithoutATransfer)
{
    AppOptions& options = wxGetApp().GetConfig().Options();
    const AppOptions saved = options;
    options.tokenHideName = true;
    options.myTokenDisplayHps = 1;
    options.chatOverGameBoardLines = 4;
    const DurodIveDisplayOptions display = Host().display.GetDisplayOptions();
    // The options are shared by the whole application, so they are put back before the first check
    // can fail. The display value was returned as a copy and still carries 1 and 4 from the
    // changed settings.
    options = saved;
    EXPECT_TRUE(display.hideNames);
    EXPECT_EQ(1, display.ownTokenHitPointMode);
    EXPECT_EQ(4, display.chatOverBoardLines);
    EXPECT_EQ(saved.tokenHideHps, display.hideHitPoints);
    EXPECT_EQ(1, display.refereeNpcHitPointMode) << "no game";
    EXPECT_EQ(3, display.refereePcHitPointMode) << "no game";

    // With no transfer running the answer is false; the two counters are passed because the call
    // needs somewhere to write, and their contents are not checked.
    int blocks = -1, onServer = -1;
    EXPECT_FALSE(Host().images.GetUploadProgress(kPicture, blocks, onServer));
    // The pages take part in the combat; without a game its order is empty.
    ASSERT_NE(nullptr, Host().initiative);
    EXPECT_TRUE(Host().initiative->GetTokenOrder().empty());
}
