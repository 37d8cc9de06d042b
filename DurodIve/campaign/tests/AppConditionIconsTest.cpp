// The condition icon store: indexes with first-wins keys, icons loaded once,
// scaled once per size, and the placeholder for icons that cannot be read.
#include "DurodIve/campaign/AppConditionIcons.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "DurodIve/campaign/tests/CampaignTestSupport.h"

namespace {

// The icons are PNG files. (The toolkit's base library is started by
// tt_test_wxbase; adding a handler needs no started library, and the
// library's end removes every handler.)
class PngHandlerEnvironment : public ::testing::Environment
{
  public:
    // wxImage takes ownership of the handler, so it is made with new and not deleted here. Without
    // it no PNG file could be decoded and every icon would fall back to the placeholder.
    void SetUp() override { wxImage::AddHandler(new wxPNGHandler); }
};

// The variable exists for its initializer: the registration runs before main, and googletest calls
// SetUp ahead of the first test and deletes the environment itself.
const auto* const g_pngEnvironment = ::testing::AddGlobalTestEnvironment(new PngHandlerEnvironment);

wxString Icon(const char* name)
{
    return wxString(TT_CAMPAIGN_TEST_ICONS) + "/" + name;
}

// Serves as the store's placeholder. One flat colour survives any scaling, and it differs from the
// red of the icon file and from the grey 128 the store draws by itself, so the centre pixel tells
// which image was used.
wxImage Magenta()
{
    wxImage image(4, 4);
    image.SetRGB(wxRect(0, 0, 4, 4), 255, 0, 255);
    return image;
}

// Compares exactly, which works since the images looked at are flat around the centre: 16 by 16
// reads pixel (8,8). The image must be at least one pixel in each direction.
bool CentreIs(const wxImage& image, int r, int g, int b)
{
    const int x = image.GetWidth() / 2, y = image.GetHeight() / 2;
    return image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b;
}

TEST(AppConditionIconsTest, IndexesKeepTheFirstRecordOfAKey)
{
    AppConditionIcons icons;
    ConditionIcon* first = icons.AddCondition(TTID("CondProne"), 6464, "Prone*", Icon("prone.png"),
                                              true, false, "CondStanding");
    // Same id as the first, with a menu id and name of its own: it is reachable by those two, but
    // the id still leads to the first record.
    ConditionIcon* second =
        icons.AddCondition(TTID("CondProne"), 6465, "Prone again", "", false, true, "");
    // New id, but menu id and name are already taken, so only the id leads to this one.
    ConditionIcon* third =
        icons.AddCondition(TTID("CondOther"), 6464, "Prone*", "", false, false, "");
    ASSERT_NE(first, second);
    EXPECT_EQ(icons.GetCount(), 2u);  // by id
    EXPECT_EQ(icons.FindById(TTID("CondProne")), first);
    EXPECT_EQ(icons.FindByMenuId(6465), second);
    EXPECT_EQ(icons.FindByName("Prone again"), second);
    EXPECT_EQ(icons.FindByMenuId(6464), first);
    EXPECT_EQ(icons.FindByName("Prone*"), first);
    EXPECT_EQ(icons.FindById(TTID("CondOther")), third);
    EXPECT_EQ(icons.FindById(TTID("CondMissing")), nullptr);
    EXPECT_EQ(icons.FindByMenuId(7000), nullptr);
    EXPECT_TRUE(first->StackLeft);
    EXPECT_FALSE(first->AlwaysFirst);
    EXPECT_EQ(first->Replaces, "CondStanding");
    EXPECT_EQ(first->MenuId, 6464);
    // Adding a condition reads no file: the icon is loaded and scaled at the first GetIconImage.
    EXPECT_FALSE(first->BaseLoaded);
    EXPECT_TRUE(first->SizeCache.empty());
}

TEST(AppConditionIconsTest, IconsAreLoadedOnceAndScaledOncePerSize)
{
    const wxString copy = wxFileName::CreateTempFileName("tt-icon");
    ASSERT_TRUE(wxCopyFile(Icon("blinded.png"), copy));  // no ".png": read as PNG all the same
    AppConditionIcons icons(Magenta());
    icons.AddCondition(TTID("CondBlinded"), 6464, "Blinded", copy, false, false, "");
    LogCapture log;
    // An unknown id gives null without a log record, unlike a known condition with an unreadable
    // icon, which gives the placeholder and an error.
    EXPECT_EQ(icons.GetIconImage(TTID("CondNone"), 16, 16), nullptr);
    EXPECT_TRUE(log.records.empty());

    const wxImage* small = icons.GetIconImage(TTID("CondBlinded"), 16, 16);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->GetWidth(), 16);
    EXPECT_TRUE(CentreIs(*small, 255, 0, 0));
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].level, wxLOG_Trace);
    EXPECT_EQ(log.records[0].text, "Rescaled condition icon CondBlinded/Blinded to scale (16,16)");

    // The same address and no second trace record show that the cached image itself is handed out.
    EXPECT_EQ(icons.GetIconImage(TTID("CondBlinded"), 16, 16), small);
    EXPECT_EQ(log.records.size(), 1u);

    // The file is read once: a second size comes from the loaded icon.
    wxRemoveFile(copy);
    const wxImage* large = icons.GetIconImage(TTID("CondBlinded"), 32, 20);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->GetWidth(), 32);
    EXPECT_EQ(large->GetHeight(), 20);
    EXPECT_TRUE(CentreIs(*large, 255, 0, 0));
    EXPECT_EQ(icons.FindById(TTID("CondBlinded"))->SizeCache.size(), 2u);
    for (const auto& r : log.records)
        EXPECT_NE(r.level, wxLOG_Error) << r.text;

    // Sizes whose keys meet share the first image cached under the key.
    const wxImage* tall = icons.GetIconImage(TTID("CondBlinded"), 1, 65536);
    ASSERT_NE(tall, nullptr);
    // The key is width * 65536 + height: 1 * 65536 + 65536 and 2 * 65536 + 0 are both 131072, so
    // the request for 2 by 0 finds the tall image and scales nothing.
    EXPECT_EQ(AppConditionIcons::SizeKey(1, 65536), AppConditionIcons::SizeKey(2, 0));
    EXPECT_EQ(icons.GetIconImage(TTID("CondBlinded"), 2, 0), tall);
    EXPECT_EQ(AppConditionIcons::SizeKey(24, 24), 24u * 65536u + 24u);
}

TEST(AppConditionIconsTest, UnreadableIconsShowThePlaceholder)
{
    AppConditionIcons icons(Magenta());
    icons.AddCondition(TTID("CondBroken"), 6464, "Broken", Icon("broken.png"), false, false, "");
    icons.AddCondition(TTID("CondMissing"), 6465, "Missing", Icon("missing.png"), false, false, "");
    icons.AddCondition(TTID(), 6466, "No id", Icon("nothing.png"), false, false, "");
    LogCapture log;
    for (const char* id : {"CondBroken", "CondMissing"}) {
        SCOPED_TRACE(id);
        const wxImage* a = icons.GetIconImage(TTID(id), 24, 24);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetWidth(), 24);
        EXPECT_TRUE(CentreIs(*a, 255, 0, 255));
        // The second size is scaled from the placeholder kept after the first failure and logs no
        // second error.
        const wxImage* b = icons.GetIconImage(TTID(id), 12, 12);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(CentreIs(*b, 255, 0, 255));
    }
    std::vector<std::string> errors;
    for (const auto& r : log.records) {
        if (r.level == wxLOG_Error) {
            errors.push_back(r.text);
            EXPECT_EQ(r.code, 0xFE0C1000u);
        }
    }
    // Once per condition, not once per size.
    EXPECT_EQ(errors,
              (std::vector<std::string>{"Cannot load condition icon: CondBroken/Broken",
                                        "Cannot load condition icon: CondMissing/Missing"}));

    // Cleared so that records[0] comes from the next call. An empty id is a usable key and is
    // printed as (invalid).
    log.records.clear();
    ASSERT_NE(icons.GetIconImage(TTID(), 8, 8), nullptr);
    ASSERT_FALSE(log.records.empty());
    EXPECT_EQ(log.records[0].text, "Rescaled condition icon (invalid)/No id to scale (8,8)");

    // Without a placeholder of its own the store draws a grey square.
    AppConditionIcons plain;
    // An empty path counts as an icon that cannot be read.
    plain.AddCondition(TTID("C"), 1, "c", "", false, false, "");
    const wxImage* grey = plain.GetIconImage(TTID("C"), 10, 10);
    ASSERT_NE(grey, nullptr);
    EXPECT_TRUE(CentreIs(*grey, 128, 128, 128));
}

}  // namespace
