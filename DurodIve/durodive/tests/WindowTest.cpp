// The durodive window in a frame on the display: the text without a record,
// the loading view before the map image is there (and its download lines), the map under fog once
// the image arrives (for a player and for the referee), also when the
// arrival comes before the window's first size, and the view centre taken
// from the record or the image.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/sizer.h>

#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueueXml.h"
#include "DurodIveTestHost.h"
#include "DurodIveWindowFixture.h"
#include "GuiTestSupport.h"

namespace {

using durodivetest::CellColour;
using durodivetest::kCell;
using durodivetest::kClientH;
using durodivetest::kClientW;
using durodivetest::kColumns;
using durodivetest::kRows;
using durodivetest::MapPng;
using durodivetest::Near;
using durodivetest::Pixel;
using durodivetest::TestHost;

class Window : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
        DurodIveParameters& p = host.AddRecord(kColumns, kRows, true);
        durodive = p.DurodIveId;
        image = p.ImageId;
        host.loading = wxImage(40, 40);
        host.loading.SetRGB(wxRect(0, 0, 40, 40), 255, 0, 255);
        frame = new wxFrame(nullptr, wxID_ANY, "Durodive");
    }
    void TearDown() override
    {
        frame->Destroy();
        guitest::PumpFor(50);
    }
    // The window for id in the frame, shown at the test size.
    void Open(const TTID& id)
    {
        window = new WndDurodIve(frame, host, id);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(window, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(kClientW, kClientH);
        frame->Show();
        ASSERT_TRUE(guitest::WaitUntil(
            [this] { return window->GetClientSize() == wxSize(kClientW, kClientH); }, 5000));
    }
    void ResourceArrives()
    {
        host.resources[image] = MapPng();
        auto* loaded = new wxCommandEvent(EVT_RESOURCE_LOADED);
        loaded->SetString(wxString::FromUTF8(image.str()));
        wxTheApp->QueueEvent(loaded);
    }
    // What the window paints now, read from memory (other tests share the
    // screen), and saved as NAME.png into $TT_SCREENSHOT_DIR when that is set.
    wxImage Shown(const char* name)
    {
        wxBitmap bitmap(window->GetClientSize());
        {
            wxMemoryDC dc(bitmap);
            window->Paint(dc);
        }
        const wxImage shot = bitmap.ConvertToImage();
        if (const char* dir = std::getenv("TT_SCREENSHOT_DIR"))
            shot.SaveFile(wxString::FromUTF8(dir) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
        return shot;
    }
    // Screen pixel of map pixel (x, y) at zoom 1, the image centred.
    static wxPoint ScreenOf(int x, int y)
    {
        return wxPoint(x + kClientW / 2 - kColumns * kCell / 2,
                       y + kClientH / 2 - kRows * kCell / 2);
    }

    TestHost host;
    TTID durodive;
    TTID image;
    wxFrame* frame = nullptr;
    WndDurodIve* window = nullptr;
};

TEST_F(Window, WithoutARecordShowsTheInvalidParametersText)
{
    {
        guitest::ScopedExpectLogErrors errors;  // "Parameters not found in DurodIve list"
        Open(TTID("NoSuchDurodIveNoSuch"));
    }
    EXPECT_FALSE(window->HasBackBuffer());
    const wxImage shot = Shown("durodive-missing-parameters");
    ASSERT_TRUE(shot.IsOk());
    // Text in the middle band, nothing near the top.
    const wxColour background = Pixel(shot, 2, 2);
    int middle = 0;
    int top = 0;
    for (int x = 0; x < shot.GetWidth(); ++x)
        for (int y = 0; y < shot.GetHeight(); ++y) {
            const bool differs = !Near(Pixel(shot, x, y), background);
            if (std::abs(y - shot.GetHeight() / 2) < 12)
                middle += differs ? 1 : 0;
            else if (y < 40)
                top += differs ? 1 : 0;
        }
    EXPECT_GT(middle, 50);
    EXPECT_EQ(top, 0);
}

TEST_F(Window, ShowsTheLoadingViewUntilTheImageArrivesThenTheMapUnderFog)
{
    Open(durodive);
    EXPECT_TRUE(window->HasBackBuffer());
    EXPECT_FALSE(window->IsImageReady());
    wxImage shot = Shown("durodive-loading");
    EXPECT_TRUE(Near(Pixel(shot, 3, 3), *wxBLACK));
    EXPECT_TRUE(Near(Pixel(shot, kClientW / 2, kClientH / 2), wxColour(255, 0, 255)));

    // Another resource changes nothing.
    auto* other = new wxCommandEvent(EVT_RESOURCE_LOADED);
    other->SetString("OtherOtherOtherOther");
    wxTheApp->QueueEvent(other);
    guitest::PumpFor(50);
    EXPECT_FALSE(window->IsImageReady());

    ResourceArrives();
    ASSERT_TRUE(guitest::WaitUntil([this] { return window->IsImageReady(); }, 5000));
    EXPECT_TRUE(window->IsAnimating());
    // Never set, the view centre goes to the image's centre.
    EXPECT_EQ(window->View().Centre.x, 140);
    EXPECT_EQ(window->View().Centre.y, 105);

    window->RevealRect(70, 70, 140, 70, true);  // cells (1, 1) and (2, 1)
    shot = Shown("durodive-map-under-fog");
    const wxPoint revealed = ScreenOf(105, 105);
    const wxPoint revealed2 = ScreenOf(175, 105);
    const wxPoint hidden = ScreenOf(35, 35);
    EXPECT_TRUE(Near(Pixel(shot, revealed.x, revealed.y), CellColour(1, 1)));
    EXPECT_TRUE(Near(Pixel(shot, revealed2.x, revealed2.y), CellColour(2, 1)));
    EXPECT_TRUE(Near(Pixel(shot, hidden.x, hidden.y), *wxBLACK));
    EXPECT_TRUE(Near(Pixel(shot, 5, kClientH - 5), *wxBLACK));  // off the map

    // The referee sees the hidden map through a hatch.
    host.referee = true;
    shot = Shown("durodive-referee-fog");
    int map = 0;
    int hatch = 0;
    for (int dy = -20; dy <= 20; ++dy)
        for (int dx = -20; dx <= 20; ++dx) {
            const wxColour c = Pixel(shot, hidden.x + dx, hidden.y + dy);
            map += Near(c, CellColour(0, 0)) ? 1 : 0;
            hatch += c.Red() > 150 && c.Green() > 150 ? 1 : 0;  // light grey lines
        }
    EXPECT_GT(map, 100);
    EXPECT_GT(hatch, 20);
    EXPECT_TRUE(Near(Pixel(shot, revealed.x, revealed.y), CellColour(1, 1)));
}

// White-ish pixels in the rows [top, bottom) of a shot.
int WhiteIn(const wxImage& shot, int top, int bottom)
{
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < shot.GetWidth(); ++x)
            n += Pixel(shot, x, y).Red() > 200 && Pixel(shot, x, y).Blue() > 200 &&
                         Pixel(shot, x, y).Green() > 200
                     ? 1
                     : 0;
    return n;
}

TEST_F(Window, TheLoadingViewShowsTheImagesDownloadWhileItIsShared)
{
    Open(durodive);
    // Five blocks of 32768 bytes, the last one short; blocks 0, 1 and 3 held.
    FileShareItem record;
    record.resourceId = image;
    record.size = 5 * 32768 - 100;
    for (int held : {0, 1, 3})
        record.receivedBlocks[held] = 0;

    // Without a share record only the picture is drawn.
    wxImage shot = Shown("durodive-loading-plain");
    EXPECT_EQ(WhiteIn(shot, 0, kClientH), 0);

    host.share = record;
    shot = Shown("durodive-loading-download");
    // The squares: a 64th of the width each, centred on the window, below the
    // picture's middle by half its height.
    const int m = kClientW / 64;
    const int y = kClientH / 2 + 20;
    for (int i = 0; i < 5; ++i) {
        const int x = kClientW / 2 + i * m - m * 5 / 2;
        const bool held = i != 2 && i != 4;
        SCOPED_TRACE(i);
        EXPECT_TRUE(Near(Pixel(shot, x + m / 2, y + m / 2),
                         held ? wxColour(128, 255, 128) : wxColour(32, 96, 32)));
        EXPECT_TRUE(
            Near(Pixel(shot, x, y), held ? wxColour(128, 255, 128) : wxColour(64, 128, 64)));
    }
    EXPECT_TRUE(Near(Pixel(shot, kClientW / 2 - m * 5 / 2 - 2, y + m / 2), *wxBLACK));
    EXPECT_TRUE(Near(Pixel(shot, kClientW / 2 + m * 5 - m * 5 / 2 + 2, y + m / 2), *wxBLACK));
    // The sizes line at the top, the mask at the bottom and the percentage
    // in the title font in between, all in white.
    const int topLine = WhiteIn(shot, 0, 20);
    const int title = WhiteIn(shot, 24, 100);
    const int maskLine = WhiteIn(shot, kClientH - 20, kClientH);
    EXPECT_GT(topLine, 30);
    EXPECT_GT(title, 30);
    EXPECT_GT(maskLine, 30);

    // An empty file has no percentage and no squares; the text lines stay.
    host.share->size = 0;
    shot = Shown("durodive-loading-empty-file");
    EXPECT_GT(WhiteIn(shot, 0, 20), 30);
    EXPECT_EQ(WhiteIn(shot, 24, 100), 0);
    EXPECT_TRUE(Near(Pixel(shot, kClientW / 2 - m * 5 / 2 + m / 2, y + m / 2), *wxBLACK));
    // The picture is still there.
    EXPECT_TRUE(Near(Pixel(shot, kClientW / 2, kClientH / 2 - 10), wxColour(255, 0, 255)));
}

TEST_F(Window, AnImageThatArrivesBeforeTheFirstSizeIsLoadedWhenTheSizeComes)
{
    host.records.at(durodive).ImageOrigin = ttPoint(70, 35);
    window = new WndDurodIve(frame, host, durodive);
    window->SetSize(0, 0);
    host.resources[image] = MapPng();
    wxCommandEvent loaded(EVT_RESOURCE_LOADED);
    loaded.SetString(wxString::FromUTF8(image.str()));
    wxTheApp->ProcessEvent(loaded);
    EXPECT_FALSE(window->IsImageReady());  // too small yet

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetClientSize(kClientW, kClientH);
    frame->Show();
    ASSERT_TRUE(guitest::WaitUntil([this] { return window->IsImageReady(); }, 5000));
    // A record's origin is kept as the view centre.
    EXPECT_EQ(window->View().Centre.x, 70);
    EXPECT_EQ(window->View().Centre.y, 35);
    window->RevealRect(0, 0, 280, 210, true);
    const wxImage shot = Shown("durodive-size-after-image");
    // Map pixel (70, 35) at the window's middle.
    EXPECT_TRUE(Near(Pixel(shot, kClientW / 2 + 5, kClientH / 2 + 5), CellColour(1, 0)));
    EXPECT_TRUE(Near(Pixel(shot, kClientW / 2 - 5, kClientH / 2 + 5), CellColour(0, 0)));
}

TEST_F(Window, ADurodiveFileShowsItsMapAndTakesEditsThroughTheFileQueue)
{
    const TTID crypt("CryptCryptCryptCrypt");
    host.records.emplace(crypt, DurodIveParameters(wxString(TT_DURODIVE_TEST_DATA) + "/crypt.xml"));
    image = host.records.at(crypt).ImageId;
    Open(crypt);
    ResourceArrives();
    ASSERT_TRUE(guitest::WaitUntil([this] { return window->IsImageReady(); }, 5000));
    EXPECT_EQ(window->Objects().size(), 2u);  // the ghoul and the note of the file

    WorkQueueXml queue(crypt, *window);
    window->Queue = &queue;
    queue.Add(queue.NewRevealArea(2, true));  // the Vault: cells (2, 0), (3, 0), (0, 1), (0, 2)
    EXPECT_TRUE(host.records.at(crypt).Modified);
    EXPECT_FALSE(host.records.at(crypt).MapLayout[2].Fog);
    const wxImage shot = Shown("durodive-file-vault-revealed");
    // The file's origin (140, 105) is the view centre: the map fills the middle.
    for (const auto& cell : {std::pair<int, int>{2, 0}, {3, 0}, {0, 1}, {0, 2}}) {
        const wxPoint p = ScreenOf(cell.first * kCell + 35, cell.second * kCell + 35);
        EXPECT_TRUE(Near(Pixel(shot, p.x, p.y), CellColour(cell.first, cell.second)))
            << cell.first << "," << cell.second;
    }
    for (const auto& cell : {std::pair<int, int>{0, 0}, {1, 1}, {3, 2}}) {
        const wxPoint p = ScreenOf(cell.first * kCell + 35, cell.second * kCell + 35);
        EXPECT_TRUE(Near(Pixel(shot, p.x, p.y), *wxBLACK)) << cell.first << "," << cell.second;
    }
    ASSERT_TRUE(queue.Undo());
    EXPECT_TRUE(window->IsHidden({140, 0}));
    window->Queue = nullptr;
}

TEST_F(Window, AnImageThatDoesNotDecodeLeavesTheWindowWithoutAMap)
{
    Open(durodive);
    host.resources[image] = "not a picture";
    wxCommandEvent loaded(EVT_RESOURCE_LOADED);
    loaded.SetString(wxString::FromUTF8(image.str()));
    wxTheApp->ProcessEvent(loaded);
    EXPECT_FALSE(window->IsImageReady());
    EXPECT_FALSE(window->HasBackBuffer());
    EXPECT_FALSE(window->IsAnimating());
}

TEST_F(Window, ChangesAreAnnouncedWithTheDurodiveId)
{
    Open(durodive);
    struct
    {
        wxString text;
        int count = 0;
    } catcher;
    frame->Bind(EVT_DURODIVE_CHANGED, [&catcher](wxCommandEvent& e) {
        catcher.text = e.GetString();
        ++catcher.count;
    });
    window->NotifyChanged();
    EXPECT_EQ(catcher.count, 0);  // queued, not processed at once
    ASSERT_TRUE(guitest::WaitUntil([&catcher] { return catcher.count == 1; }, 2000));
    EXPECT_EQ(catcher.text, wxString::FromUTF8(durodive.str()));
}

}  // namespace
