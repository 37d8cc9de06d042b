// The dialogs that put a map on the table, on the display: the image
// preview driven by mouse presses, drags and releases as the toolkit
// delivers them (the measure's and target's worked examples as a table), its
// bounded picture of a large map at zoom 4; the new durodive dialog over a
// generated picture with its spins, measurement and saved map picture; the
// ready-made durodives listed from a folder with their previews and the
// "Start Fogged" box; and the layout area dialog's editing and navigation.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/durodive/DlgInstantDurodIve.h"
#include "DurodIve/durodive/DlgLayoutArea.h"
#include "DurodIve/durodive/DlgNewDurodIve.h"
#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/ImagePreview.h"
#include "GuiTestSupport.h"
#include "TtGameLib/tests/support/FileTestSupport.h"

namespace {

// A picture of w by h pixels whose colour tells its position: red the x in
// steps of 4 pixels, green the y.
wxImage Gradient(int w, int h)
{
    // The image owns the buffer GetData returns, so p must not be freed. The bytes lie row by row,
    // red, green and blue for one pixel after the other, which is why one pointer running through
    // both loops reaches the right pixel.
    wxImage image(w, h);
    unsigned char* p = image.GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3) {
            // At x = 100 red is 25. The value wraps after 1024 pixels, so in a map 4096 wide a red
            // value names four places, not one.
            p[0] = (unsigned char)((x / 4) % 256);
            p[1] = (unsigned char)((y / 4) % 256);
            // Constant and not zero: the tests read blue to tell picture (128) from black grid
            // lines and black margins (0).
            p[2] = 128;
        }
    return image;
}

// The path of a PNG of that gradient in a fresh folder.
struct PictureFile
{
    // Declared before path because the constructor builds path from it.
    std::string dir = MakeTempDir("map-dialogs");
    wxString path;
    PictureFile(int w, int h, const char* name = "map.png")
    {
        // SaveFile needs a registered PNG handler. The check keeps a second PictureFile in the
        // same run from registering the handlers again.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
        path = wxFileName(wxString::FromUTF8(dir), name).GetFullPath();
        Gradient(w, h).SaveFile(path, wxBITMAP_TYPE_PNG);
    }
    // Takes the picture away with its folder, so whatever reads path has to be done by then.
    ~PictureFile() { RemoveTree(dir); }
};

// The preview events that reached the parent frame, in order.
struct Seen
{
    // Values copied out of the event, since the event is gone once its handler has returned. What
    // a field holds for an event type that does not set it is not looked at by the tests.
    wxEventType type;
    ttPoint point, target, offset;
    ttSize cell, map;
};

// A shown frame with a 512 by 512 preview of a 1000 by 760 picture. Tests feed mouse events in
// through Mouse and Drag and read what comes back to the frame through Of; events sent by the
// preview arrive only after the event loop has been pumped.
class PreviewTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "preview", wxPoint(10, 10), wxSize(560, 560));
        // The frame is the parent and therefore destroys the preview; the fixture's pointer does
        // not own it.
        preview = new ImagePreview(frame, 1004, wxString(), wxDefaultPosition, wxSize(512, 512));
        preview->SetImage(Gradient(1000, 760));
        const auto keep = [this](ImagePreviewEvent& e) {
            seen.push_back({e.GetEventType(), e.GetPoint(), e.GetTarget(), e.GetGridOffset(),
                            e.GetCellSize(), e.GetMapSize()});
        };
        frame->Bind(EVT_IMAGE_PREVIEW_ZOOM, keep);
        frame->Bind(EVT_IMAGE_PREVIEW_TARGET, keep);
        frame->Bind(EVT_IMAGE_PREVIEW_MEASURING, keep);
        frame->Bind(EVT_IMAGE_PREVIEW_MEASURED, keep);
        frame->Bind(EVT_IMAGE_PREVIEW_HOVER, keep);
        frame->Show();
        ASSERT_TRUE(guitest::WaitUntil([&] { return preview->IsShownOnScreen(); }, 5000));
        // A wxFrame stretches a sole child over its client area, so the size is set again after
        // showing.
        preview->SetSize(512, 512);
        guitest::PumpFor(30);
        // Events caused by the setup itself must not count in a test.
        seen.clear();
    }
    void TearDown() override
    {
        // Destroy on a top-level window only schedules the deletion; the pumping that follows lets
        // it happen before the next test makes its own frame.
        frame->Destroy();
        guitest::PumpFor(20);
    }
    void Mouse(wxEventType type, ttPoint at, bool down)
    {
        // The event is made by hand, so the real pointer plays no part. A fresh wxMouseEvent has
        // its buttons up; a drag needs m_leftDown set for its moves as well as for its press.
        wxMouseEvent e(type);
        e.SetEventObject(preview);
        e.m_x = at.x;
        e.m_y = at.y;
        e.m_leftDown = down;
        // ProcessEvent runs the preview's handlers before it returns, so mode, pan and capture can
        // be checked right after Mouse, without pumping.
        preview->GetEventHandler()->ProcessEvent(e);
    }
    // Press, moves in steps to the end, release; the queued events run.
    void Drag(ttPoint from, ttPoint to)
    {
        Mouse(wxEVT_LEFT_DOWN, from, true);
        // From (130, 45) to (180, 95) the moves go to (142, 57), (155, 70), (167, 82) and (180,
        // 95). Multiplying before dividing makes the fourth move land exactly on the end despite
        // integer division.
        for (int i = 1; i <= 4; ++i)
            Mouse(wxEVT_MOTION,
                  {from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4}, true);
        Mouse(wxEVT_LEFT_UP, to, false);
        guitest::PumpFor(20);
    }
    // Copies the events of one type in their order of arrival. Filtering by type keeps a zoom or
    // hover event that happens to arrive in between from upsetting a count.
    std::vector<Seen> Of(wxEventType type) const
    {
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.type == type)
                out.push_back(s);
        return out;
    }

    wxFrame* frame = nullptr;
    ImagePreview* preview = nullptr;
    std::vector<Seen> seen;
};

TEST_F(PreviewTest, MeasureDragsAndTargetPressesReportTheirCells)
{
    // The press and release points are window pixels; the cell and offset expected from them are
    // pixels of the picture, and the map size is in cells.
    struct Case
    {
        const char* what;
        float zoom;
        ttPoint from, to;
        bool measuring;  // measuring events while dragging
        ttSize cell;
        ttPoint offset;
        ttSize map;
    };
    // First row: the cell is 180 - 130 = 50 wide. 130 is 30 past a multiple of 50, so the grid
    // starts at 30 - 50 = -20; 45 likewise gives -5. The map is 1000 / 50 = 20 by 760 / 50 = 15
    // whole cells. At zoom 0.25 the window points 10 and 20 are picture points 40 and 80, hence a
    // cell of 40. The last two rows show that a release reports its cell even when it is too thin
    // or negative to be announced during the drag.
    const Case cases[] = {
        {"the worked example", 1.0f, {130, 45}, {180, 95}, true, {50, 50}, {-20, -5}, {20, 15}},
        {"a 40 by 38 cell", 1.0f, {40, 38}, {80, 76}, true, {40, 38}, {0, 0}, {25, 20}},
        {"at a quarter zoom", 0.25f, {10, 10}, {20, 20}, true, {40, 40}, {0, 0}, {25, 19}},
        {"a drag of 2 pixels", 1.0f, {100, 100}, {102, 150}, false, {2, 50}, {0, 0}, {500, 15}},
        {"up and to the left", 1.0f, {200, 200}, {150, 150}, false, {-50, -50}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        preview->SetZoom(c.zoom);
        // Set again for each case, because a finished drag puts the preview back to idle, where
        // the next drag would pan and shift the later cases.
        preview->SetMeasureMode(false);
        seen.clear();
        Drag(c.from, c.to);
        EXPECT_EQ(c.measuring, !Of(EVT_IMAGE_PREVIEW_MEASURING).empty());
        const std::vector<Seen> measured = Of(EVT_IMAGE_PREVIEW_MEASURED);
        // An ASSERT, as the lines below index the first element.
        ASSERT_EQ(1u, measured.size());
        EXPECT_EQ(c.cell.width, measured[0].cell.width);
        EXPECT_EQ(c.cell.height, measured[0].cell.height);
        EXPECT_EQ(c.offset.x, measured[0].offset.x);
        EXPECT_EQ(c.offset.y, measured[0].offset.y);
        EXPECT_EQ(c.map.width, measured[0].map.width);
        EXPECT_EQ(c.map.height, measured[0].map.height);
        EXPECT_EQ(ImagePreview::MODE_IDLE, preview->GetMode()) << "one drag, then idle";
        EXPECT_FALSE(preview->HasCapture());
    }

    // The target: the press's grid point less half a cell, one press only.
    preview->SetZoom(1.0f);
    preview->SetCellSize({50, 50});
    preview->SetTargetMode();
    seen.clear();
    // With cells of 50 the target is 230 - 25 = 205 and 117 - 25 = 92. The move and the release at
    // (300, 200) must neither add a second target nor move the first.
    Mouse(wxEVT_LEFT_DOWN, {230, 117}, true);
    Mouse(wxEVT_MOTION, {300, 200}, true);
    EXPECT_EQ(0, preview->GetPan().x) << "holding the button after the target pans nothing";
    Mouse(wxEVT_LEFT_UP, {300, 200}, false);
    guitest::PumpFor(20);
    const std::vector<Seen> targets = Of(EVT_IMAGE_PREVIEW_TARGET);
    ASSERT_EQ(1u, targets.size());
    EXPECT_EQ(205, targets[0].target.x);
    EXPECT_EQ(92, targets[0].target.y);
    EXPECT_EQ(ImagePreview::MODE_IDLE, preview->GetMode());
}

TEST_F(PreviewTest, PansHoversZoomsAndALostCaptureEndsTheDrag)
{
    // Without a mode set, a drag pans. The pan grows by start minus end: 300 - 250 = 50 and 300 -
    // 280 = 20, so pulling the picture left and up looks further right and down.
    Drag({300, 300}, {250, 280});
    EXPECT_EQ(50, preview->GetPan().x);
    EXPECT_EQ(20, preview->GetPan().y);
    Drag({100, 100}, {100, 100});
    EXPECT_EQ(50, preview->GetPan().x) << "a press and release in place leaves the pan";

    seen.clear();
    // The button is up, so this is a hover. At zoom 1 the point reported is the window point plus
    // the pan: 10 + 50 = 60 and 30 + 20 = 50.
    Mouse(wxEVT_MOTION, {10, 30}, false);
    guitest::PumpFor(20);
    ASSERT_EQ(1u, Of(EVT_IMAGE_PREVIEW_HOVER).size());
    EXPECT_EQ(60, Of(EVT_IMAGE_PREVIEW_HOVER)[0].point.x);
    EXPECT_EQ(50, Of(EVT_IMAGE_PREVIEW_HOVER)[0].point.y);

    // A zoom during a pan abandons it; the release after it changes nothing.
    Mouse(wxEVT_LEFT_DOWN, {200, 200}, true);
    // This move alone would take the pan from 50 to 100, so the 50 expected after the release
    // shows that the drag was dropped.
    Mouse(wxEVT_MOTION, {150, 150}, true);
    ASSERT_EQ(ImagePreview::MODE_PANNING, preview->GetMode());
    // False zooms in and doubles the factor, here from 1 to 2; true zooms out and halves it.
    preview->Zoom(false);
    EXPECT_EQ(ImagePreview::MODE_IDLE, preview->GetMode());
    EXPECT_FALSE(preview->HasCapture());
    Mouse(wxEVT_LEFT_UP, {150, 150}, false);
    EXPECT_EQ(50, preview->GetPan().x);
    EXPECT_EQ(2.0f, preview->GetZoom());

    // Zoom bounds: no event beyond 4 or below 1/32.
    preview->Zoom(true);
    preview->Zoom(true);
    EXPECT_EQ(0.5f, preview->GetZoom());
    // Four halvings take 0.5 to 0.03125; the other four must leave it there. Powers of two are
    // exact in a float, so comparing for equality is fine.
    for (int i = 0; i < 8; ++i)
        preview->Zoom(true);
    EXPECT_EQ(0.03125f, preview->GetZoom());
    // Deliver the zoom events of the loop first, then forget them; otherwise they would be counted
    // against the step at the bound.
    guitest::PumpFor(20);
    seen.clear();
    preview->Zoom(true);
    guitest::PumpFor(20);
    EXPECT_TRUE(Of(EVT_IMAGE_PREVIEW_ZOOM).empty());
    preview->SetZoom(1.0f);

    // A measure whose capture is lost ends as its release would.
    preview->SetMeasureMode(false);
    seen.clear();
    Mouse(wxEVT_LEFT_DOWN, {130, 45}, true);
    ASSERT_TRUE(preview->HasCapture());
    Mouse(wxEVT_MOTION, {180, 95}, true);
    // The toolkit has already taken the capture away when it reports the loss. As the event below
    // is made by hand, the capture has to be given up by hand too.
    preview->ReleaseMouse();
    // This event carries no position, so the cell can only come from the last move: 180 - 130 =
    // 50.
    wxMouseCaptureLostEvent lost(preview->GetId());
    lost.SetEventObject(preview);
    preview->GetEventHandler()->ProcessEvent(lost);
    guitest::PumpFor(20);
    const std::vector<Seen> measured = Of(EVT_IMAGE_PREVIEW_MEASURED);
    ASSERT_EQ(1u, measured.size());
    EXPECT_EQ(50, measured[0].cell.width);
    EXPECT_EQ(ImagePreview::MODE_IDLE, preview->GetMode());
}

TEST_F(PreviewTest, TheGridIsDrawnOnlyForCellsOfFourPixelsAndMore)
{
    preview->SetZoom(0.5f);
    preview->SetCellSize({50, 50});
    preview->SetGridOffset({0, 0});
    // Makes the picture at once, without waiting for a paint event.
    preview->Render();
    wxBitmap picture = *preview->GetPicture();
    wxImage image = picture.ConvertToImage();
    // Lines at x = 50 * 0.5 = 25, 50, ...; between them the picture.
    EXPECT_EQ(0, image.GetRed(25, 100));
    EXPECT_EQ(0, image.GetBlue(25, 100));
    EXPECT_EQ(128, image.GetBlue(30, 101));
    // The height stays at 50, so the narrow width alone has to suppress the line that was at x =
    // 25. Row 101 again keeps clear of the horizontal lines.
    preview->SetCellSize({3, 50});
    preview->Render();
    image = preview->GetPicture()->ConvertToImage();
    EXPECT_EQ(128, image.GetBlue(25, 101)) << "a cell of 3 draws no grid";
}

TEST_F(PreviewTest, ALargeMapAtZoomFourKeepsOnlyThePartAroundTheView)
{
    // Whole at zoom 4 this map would be 16384 pixels a side, which is what the bound below rules
    // out.
    preview->SetImage(Gradient(4096, 4096));
    preview->SetZoom(0.5f);
    preview->Render();
    EXPECT_EQ(wxSize(2048, 2048), preview->GetPicture()->GetSize()) << "whole up to 2048²";
    for (int i = 0; i < 3; ++i)
        preview->Zoom(false);  // in: 1, 2, then 4
    EXPECT_EQ(4.0f, preview->GetZoom());
    const wxSize held = preview->GetPicture()->GetSize();
    const wxSize client = preview->GetClientSize();
    // For a client side of 512 the limit is 1536 pixels. The floor of 64 keeps the limit sensible
    // for a very small window.
    EXPECT_LE(held.x, 3 * std::max(client.x, 64));
    EXPECT_LE(held.y, 3 * std::max(client.y, 64));

    // Pan far into the map: the picture is made again where the view is,
    // and shows the image pixels under the view.
    Drag({400, 400}, {10, 10});
    Drag({400, 400}, {10, 10});
    const ttPoint pan = preview->GetPan();
    EXPECT_EQ(780, pan.x);
    // Refresh only marks the window; Update paints it now, so that the picture held fits the new
    // pan before it is read.
    preview->Refresh();
    preview->Update();
    guitest::PumpFor(50);
    // The origin is where the held picture's top left corner lies in the zoomed map. A window
    // point is therefore found in the picture at pan + point - origin.
    const wxPoint origin = preview->GetPictureOrigin();
    EXPECT_LE(origin.x, pan.x);
    const wxImage held2 = preview->GetPicture()->ConvertToImage();
    const int vx = 100, vy = 60;  // a window point
    // The window point (100, 60) shows picture pixel (780 + 100) / 4 = 220 and (780 + 60) / 4 =
    // 210, whose colours are red 220 / 4 = 55 and green 210 / 4 = 52.
    const int ix = (pan.x + vx) / 4, iy = (pan.y + vy) / 4;
    EXPECT_EQ((ix / 4) % 256, held2.GetRed(pan.x + vx - origin.x, pan.y + vy - origin.y));
    EXPECT_EQ((iy / 4) % 256, held2.GetGreen(pan.x + vx - origin.x, pan.y + vy - origin.y));
}

class NewDurodIveTest : public ::testing::Test
{
  protected:
    // A member, so the file outlives the dialogs, which are locals of the test bodies.
    PictureFile picture{1000, 760};
};

// The cast is not checked: the id must belong to a wxSpinCtrl of this dialog, and an unknown id
// gives null, which the callers would dereference.
wxSpinCtrl* Spin(wxDialog& d, int id)
{
    return static_cast<wxSpinCtrl*>(d.FindWindow(id));
}

// Sets a spin as a user would. SetValue sends no event, so without the one made here the dialog
// would not derive its other values anew.
void SpinTo(wxDialog& d, int id, int value)
{
    wxSpinCtrl* spin = Spin(d, id);
    spin->SetValue(value);
    wxSpinEvent e(wxEVT_SPINCTRL, id);
    e.SetEventObject(spin);
    // The event carries the value as well, for a handler that reads it there and not from the
    // control.
    e.SetPosition(value);
    spin->GetEventHandler()->ProcessEvent(e);
}

TEST_F(NewDurodIveTest, ANewDurodiveFromAPictureDerivesItsSizeMeasuresAndSavesItsMap)
{
    DlgNewDurodIve dialog(nullptr, picture.path, false, "Import Table Top", nullptr);
    // With the starting cell of 50: 1000 / 50 = 20 and 760 / 50 = 15, the fraction dropped. The
    // size spins are disabled because the size follows from the grid.
    EXPECT_EQ(20, Spin(dialog, DlgNewDurodIve::ID_SIZE_X)->GetValue());
    EXPECT_EQ(15, Spin(dialog, DlgNewDurodIve::ID_SIZE_Y)->GetValue());
    EXPECT_FALSE(Spin(dialog, DlgNewDurodIve::ID_SIZE_X)->IsEnabled());
    EXPECT_EQ(50, Spin(dialog, DlgNewDurodIve::ID_GRID_X)->GetValue());
    EXPECT_EQ("Zoom     25%", dialog.GetStatusBar()->GetStatusText(0));
    EXPECT_EQ("Instant Table Top", dialog.GetParameters().Name);

    SpinTo(dialog, DlgNewDurodIve::ID_GRID_X, 40);
    SpinTo(dialog, DlgNewDurodIve::ID_GRID_Y, 40);
    // 1000 / 40 = 25 and 760 / 40 = 19.
    EXPECT_EQ(25, Spin(dialog, DlgNewDurodIve::ID_SIZE_X)->GetValue());
    EXPECT_EQ(19, Spin(dialog, DlgNewDurodIve::ID_SIZE_Y)->GetValue());

    // A measurement replaces grid, offset and map size together, shown as
    // measured even beyond the usual ranges.
    SpinTo(dialog, DlgNewDurodIve::ID_OFFSET_X, 7);
    // Stands in for a drag in the preview: the event is queued there and reaches the dialog by the
    // usual way. QueueEvent takes ownership, so the event comes from new and is not deleted here.
    auto measured = [&](ttSize cell, ttPoint offset, ttSize map) {
        auto* e = new ImagePreviewEvent(EVT_IMAGE_PREVIEW_MEASURED, DlgNewDurodIve::ID_PREVIEW);
        e->SetCellSize(cell);
        e->SetGridOffset(offset);
        e->SetMapSize(map);
        dialog.GetPreview()->GetEventHandler()->QueueEvent(e);
        guitest::PumpFor(20);
    };
    measured({40, 38}, {-12, -3}, {25, 20});
    // Parameters follow the controls only after this transfer, so it has to come before
    // GetParameters.
    dialog.TransferDataFromWindow();
    DurodIveParameters p = dialog.GetParameters();
    EXPECT_EQ(40, p.GridSize.width);
    EXPECT_EQ(38, p.GridSize.height);
    EXPECT_EQ(-12, p.GridOffset.x);
    EXPECT_EQ(-3, p.GridOffset.y);
    EXPECT_EQ(25, p.MapSize.width);
    // 1000 / 4 = 250 and 760 / 5 = 152 cells.
    measured({4, 5}, {-1500, 0}, {250, 152});
    EXPECT_EQ(4, Spin(dialog, DlgNewDurodIve::ID_GRID_X)->GetValue());
    EXPECT_EQ(-1500, Spin(dialog, DlgNewDurodIve::ID_OFFSET_X)->GetValue());
    EXPECT_EQ(250, Spin(dialog, DlgNewDurodIve::ID_SIZE_X)->GetValue());
    // A measurement of no cell keeps what was there.
    measured({0, 50}, {0, 0}, {0, 0});
    EXPECT_EQ(4, Spin(dialog, DlgNewDurodIve::ID_GRID_X)->GetValue());

    // The fog boxes.
    auto* enable = static_cast<wxCheckBox*>(dialog.FindWindow(DlgNewDurodIve::ID_FOG_ENABLE));
    wxCheckBox* fogged = nullptr;
    // The box is found by its label among its siblings. The list has a first entry for certain,
    // since the enabling box is itself a child of that parent.
    for (wxWindow* w = enable->GetParent()->GetChildren().GetFirst()->GetData(); w;
         w = w->GetNextSibling())
        if (auto* box = dynamic_cast<wxCheckBox*>(w); box && box->GetLabel() == "Start Map Fogged")
            fogged = box;
    ASSERT_NE(nullptr, fogged);
    EXPECT_FALSE(fogged->IsEnabled());
    // SetValue on a check box sends no event either, hence the click event made below. Turning fog
    // on must also tick the second box, and turning it off must untick it, not just grey it.
    enable->SetValue(true);
    wxCommandEvent toggle(wxEVT_CHECKBOX, DlgNewDurodIve::ID_FOG_ENABLE);
    toggle.SetInt(1);
    toggle.SetEventObject(enable);
    enable->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_TRUE(fogged->IsEnabled());
    EXPECT_TRUE(fogged->GetValue());
    enable->SetValue(false);
    toggle.SetInt(0);
    enable->GetEventHandler()->ProcessEvent(toggle);
    EXPECT_FALSE(fogged->IsEnabled());
    EXPECT_FALSE(fogged->GetValue());

    // The map part of the picture: 20 by 15 cells of 50 from the origin.
    measured({50, 50}, {0, 0}, {20, 15});
    SpinTo(dialog, DlgNewDurodIve::ID_SIZE_X, 20);
    dialog.TransferDataFromWindow();
    // The dialog as its user sees it (saved when the run asks for
    // screenshots), with the measured grid over the picture.
    dialog.Show();
    dialog.GetPreview()->Render();
    guitest::WaitUntil([&] { return dialog.IsShownOnScreen(); }, 5000);
    guitest::PumpFor(300);
    guitest::SaveScreenshot(&dialog, "new-durodive-measured");
    dialog.Hide();

    const std::string assets = MakeTempDir("map-assets");
    // This folder inside the temporary one is not made here; SaveResource has to create it.
    const wxString folder = wxFileName(wxString::FromUTF8(assets), "assets").GetFullPath();
    AppAssetStore store;
    TTID image;
    // On success image receives the new id, which is both the key in the store and the name of the
    // file.
    ASSERT_TRUE(dialog.SaveResource(folder, store, image));
    const wxString saved =
        wxFileName(folder, wxString::FromUTF8(image.str()) + ".png").GetFullPath();
    wxImage written(saved, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(written.IsOk());
    // 20 * 50 = 1000 by 15 * 50 = 750: the last 10 rows of the 760 fill no whole cell and are cut
    // off.
    EXPECT_EQ(wxSize(1000, 750), written.GetSize());
    const AppAssetPtr asset = store.GetAsset(image);
    ASSERT_TRUE(asset);
    EXPECT_EQ("image", asset->kind);
    // The asset keeps the bare file name, without the folder.
    EXPECT_EQ(wxString::FromUTF8(image.str()) + ".png", asset->attributes.GetString("file"));

    // A map larger than the picture gives no part, and nothing is saved.
    measured({50, 50}, {-10, 0}, {20, 15});
    dialog.TransferDataFromWindow();
    // Made only now, so that it does not cover an error logged during the successful save above.
    guitest::ScopedExpectLogErrors expected;
    TTID none;
    EXPECT_FALSE(dialog.SaveResource(folder, store, none));
    EXPECT_FALSE(store.GetAsset(none));
    RemoveTree(assets);
}

TEST_F(NewDurodIveTest, HoverAndMeasuringTalkInTheStatusBar)
{
    DurodIveParameters existing;
    existing.ImageFile = picture.path;
    // A cell of 2 gives 1000 / 2 = 500 cells across as soon as the dialog opens, with no spin
    // touched.
    existing.GridSize = {2, 2};
    DlgNewDurodIve dialog(nullptr, existing, "Edit Table Top", nullptr);
    EXPECT_EQ(500, Spin(dialog, DlgNewDurodIve::ID_SIZE_X)->GetValue()) << "derived from the grid";
    auto* hover = new ImagePreviewEvent(EVT_IMAGE_PREVIEW_HOVER, DlgNewDurodIve::ID_PREVIEW);
    hover->SetPoint({33, 44});
    dialog.GetPreview()->GetEventHandler()->QueueEvent(hover);
    guitest::PumpFor(20);
    // With cells this small the text names the pixel alone; the grid position appears below, once
    // the cells are 50 by 40.
    EXPECT_EQ("At Pixel (33, 44)", dialog.GetStatusBar()->GetStatusText(1));
    SpinTo(dialog, DlgNewDurodIve::ID_GRID_X, 50);
    SpinTo(dialog, DlgNewDurodIve::ID_GRID_Y, 40);
    hover = new ImagePreviewEvent(EVT_IMAGE_PREVIEW_HOVER, DlgNewDurodIve::ID_PREVIEW);
    hover->SetPoint({130, 85});
    // Both events are queued before one pumping, so the hover text must survive the measuring:
    // each writes its own panes. Pixel (130, 85) is in cell 130 / 50 = 2, 85 / 40 = 2, counted
    // from 0.
    dialog.GetPreview()->GetEventHandler()->QueueEvent(hover);
    auto* measuring =
        new ImagePreviewEvent(EVT_IMAGE_PREVIEW_MEASURING, DlgNewDurodIve::ID_PREVIEW);
    measuring->SetCellSize({48, 47});
    measuring->SetGridOffset({-3, -9});
    dialog.GetPreview()->GetEventHandler()->QueueEvent(measuring);
    guitest::PumpFor(20);
    EXPECT_EQ("Pixel (130, 85)    Grid (2, 2)", dialog.GetStatusBar()->GetStatusText(1));
    EXPECT_EQ("Grid Size is (48, 47)", dialog.GetStatusBar()->GetStatusText(2));
    EXPECT_EQ("Offset is (-3, -9)", dialog.GetStatusBar()->GetStatusText(3));
}

// A folder of ready-made durodives: two good ones (one with a thumbnail),
// one that does not read and one that names /etc/passwd.
class InstantDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
        root = MakeTempDir("instant-dialog");
        const wxString folder = Folder();
        // Makes the parent folders too, so it has to come before the first file is written.
        wxFileName::Mkdir(folder + "/deeper", 0700, wxPATH_MKDIR_FULL);
        Gradient(1000, 500).SaveFile(folder + "/wide.png", wxBITMAP_TYPE_PNG);
        Gradient(300, 200).SaveFile(folder + "/deeper/thumb.png", wxBITMAP_TYPE_PNG);
        Gradient(300, 300).SaveFile(folder + "/deeper/square.png", wxBITMAP_TYPE_PNG);
        Kqx(folder + "/a-wide.kqx", "Wide Hall", "file=\"wide.png\"");
        Kqx(folder + "/deeper/b-square.kqx", "Square Room",
            "file=\"square.png\" thumbnail=\"thumb.png\"");
        // An absolute path outside the folder of the file that names it.
        Kqx(folder + "/c-hostile.kqx", "Hostile", "file=\"/etc/passwd\"");
        // The file is closed when junk goes out of scope at the end of SetUp, before a test makes
        // a dialog that reads it.
        wxFFile junk(folder + "/d-junk.kqx", "w");
        junk.Write("<nothing");
    }
    void TearDown() override { RemoveTree(root); }
    // Folders passes just the "rules" part; the dialog looks for "instant-durodives" below it by
    // itself, so the two must agree.
    wxString Folder() const { return wxString::FromUTF8(root) + "/rules/instant-durodives"; }
    // Writes one durodive file. The image argument is pasted into the image element as it stands,
    // so it must be complete attributes with their quotes. The files share the same ids, and the
    // list must still show them as separate entries.
    static void Kqx(const wxString& path, const char* name, const char* image)
    {
        wxFFile out(path, "w");
        out.Write(wxString::Format(
            "<?xml version=\"1.0\"?>\n<ttasset><durodive id=\"KqxTestKqxTestKqxTes\" "
            "has_mask=\"TRUE\"><image id=\"KqxImageKqxImageKqxI\" %s/><name>%s</name>"
            "<grid_size>50,50</grid_size><map_size>20,10</map_size></durodive></ttasset>\n",
            image, name));
    }
    DlgInstantDurodIve::Folders Folders() const
    {
        DlgInstantDurodIve::Folders f;
        f.ruleset = wxString::FromUTF8(root) + "/rules";
        // This folder is never made; the dialog has to manage without it.
        f.campaign = wxString::FromUTF8(root) + "/campaign";
        return f;
    }
    std::string root;
};

// Sorted, because the order of the rows depends on how the folder is read. For the same reason the
// tests look rows up by label and not by number. The empty label sorts first.
std::vector<wxString> Labels(wxListCtrl* list)
{
    std::vector<wxString> labels;
    for (long i = 0; i < list->GetItemCount(); ++i)
        labels.push_back(list->GetItemText(i));
    std::sort(labels.begin(), labels.end());
    return labels;
}

TEST_F(InstantDialogTest, ListsTheFolderMakesThePreviewsAndTakesTheFogBoxAtOk)
{
    // Before the dialog, because its constructor reads the files and logs the refusal.
    guitest::ScopedExpectLogErrors refused;  // the hostile file's log line
    DlgInstantDurodIve dialog(nullptr, "Choose Battle Map", wxString(), Folders());
    EXPECT_EQ("Choose Battle Map", dialog.GetTitle());
    EXPECT_EQ((std::vector<wxString>{"", "Square Room", "Wide Hall"}), Labels(dialog.GetList()))
        << "the hostile file is not listed; the unread one is, without a name";
    EXPECT_EQ(nullptr, dialog.GetChosen());

    // One picture per tick, both lists in step, also across a switch.
    ASSERT_TRUE(dialog.MakeNextPreview());
    // "check" is the default name wxWidgets gives a check box, so this finds the first one left
    // with it; the label check below guards against another box taking that place.
    auto* large = static_cast<wxCheckBox*>(dialog.FindWindow("check"));
    ASSERT_NE(nullptr, large);
    ASSERT_EQ("Large Images", large->GetLabel());
    large->SetValue(true);
    wxCommandEvent toggle(wxEVT_CHECKBOX, large->GetId());
    toggle.SetEventObject(large);
    large->GetEventHandler()->ProcessEvent(toggle);
    // Runs until no item is left without a picture. One picture was made before the switch to
    // large images, so the total of 3 below also shows that the switch made none twice.
    while (dialog.MakeNextPreview()) {
    }
    EXPECT_EQ(3, dialog.GetLargeImages()->GetImageCount());
    EXPECT_EQ(3, dialog.GetSmallImages()->GetImageCount());
    EXPECT_EQ(dialog.GetLargeImages(), dialog.GetList()->GetImageList(wxIMAGE_LIST_NORMAL));
    for (long i = 0; i < dialog.GetList()->GetItemCount(); ++i) {
        wxListItem item;
        item.SetId(i);
        // GetItem fills in just the fields named by the mask; without it the image number would
        // not be set.
        item.SetMask(wxLIST_MASK_IMAGE);
        dialog.GetList()->GetItem(item);
        EXPECT_EQ(int(i), item.GetImage()) << "picture k belongs to item k";
    }
    EXPECT_EQ(3, dialog.GetPreviewsMade());
    // The square room's thumbnail (300 by 200) in the middle of its picture.
    for (long i = 0; i < dialog.GetList()->GetItemCount(); ++i)
        if (dialog.GetList()->GetItemText(i) == "Square Room") {
            // The margins are (400 - 300) / 2 = 50 and (400 - 200) / 2 = 100, so (50, 100) is the
            // thumbnail's first pixel and (49, 100) still black margin.
            const wxImage picture = dialog.GetLargeImages()->GetBitmap(int(i)).ConvertToImage();
            EXPECT_EQ(128, picture.GetBlue(50, 100));
            EXPECT_EQ(0, picture.GetBlue(49, 100));
        }

    // Select the wide hall; "Start Fogged" turned on after the selection
    // still counts at OK.
    long wide = -1;
    for (long i = 0; i < dialog.GetList()->GetItemCount(); ++i)
        if (dialog.GetList()->GetItemText(i) == "Wide Hall")
            wide = i;
    ASSERT_NE(-1, wide);
    // Selecting from code sends the list's selection event as a click would, and that is what sets
    // the chosen durodive.
    dialog.GetList()->SetItemState(wide, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    guitest::PumpFor(20);
    ASSERT_NE(nullptr, dialog.GetChosen());
    EXPECT_EQ("Wide Hall", dialog.GetChosen()->Name);
    EXPECT_FALSE(dialog.GetChosen()->StartFogged);
    wxCheckBox* fogged = nullptr;
    for (wxWindow* w : dialog.GetChildren())
        if (auto* box = dynamic_cast<wxCheckBox*>(w); box && box->GetLabel() == "Start Fogged")
            fogged = box;
    ASSERT_NE(nullptr, fogged);
    fogged->SetValue(true);
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(dialog.FindWindow(wxID_OK));
    // The dialog is not running modally; the button's handler is called directly and copies the
    // fog box into the choice.
    dialog.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
    EXPECT_TRUE(dialog.GetChosen()->StartFogged);
    // The file says just "wide.png"; the choice holds the full path.
    EXPECT_EQ(wxString(Folder() + "/wide.png"), dialog.GetChosen()->ImageFile);
}

TEST_F(InstantDialogTest, PreviewPicturesPlaceThumbnailsAndScaleMaps)
{
    DurodIveFile withThumb;
    withThumb.ThumbnailFile = Folder() + "/deeper/thumb.png";
    // Called without a dialog. The invalid fallback image shows that none is needed when the
    // durodive has a picture of its own.
    wxImage p = DlgInstantDurodIve::PreviewPicture(withThumb, wxImage());
    ASSERT_EQ(wxSize(400, 400), p.GetSize());
    EXPECT_EQ(128, p.GetBlue(50, 100));
    EXPECT_EQ(0, p.GetBlue(49, 100));
    DurodIveFile wide;
    wide.ImageFile = Folder() + "/wide.png";
    p = DlgInstantDurodIve::PreviewPicture(wide, wxImage());
    // 1000 by 500 scaled by 0.4 is 400 by 200, which leaves (400 - 200) / 2 = 100 rows above and
    // below. The map fills rows 100 to 299, so 99 and 300 are black.
    EXPECT_EQ(128, p.GetBlue(0, 100)) << "a 1000 by 500 map at (0, 100), 400 by 200";
    EXPECT_EQ(0, p.GetBlue(0, 99));
    EXPECT_EQ(0, p.GetBlue(0, 300));
    DurodIveFile none;
    wxImage fallback(40, 40);
    fallback.SetRGB(wxRect(0, 0, 40, 40), 250, 0, 0);
    p = DlgInstantDurodIve::PreviewPicture(none, fallback);
    EXPECT_EQ(250, p.GetRed(200, 200)) << "the fallback, scaled";
}

TEST(InstantDialogEmpty, NoFilesListNothingAndChooseNothing)
{
    DlgInstantDurodIve dialog(nullptr, "Choose Battle Map", wxString(), {});
    EXPECT_EQ(0, dialog.GetItemCount());
    EXPECT_FALSE(dialog.MakeNextPreview());
    EXPECT_EQ(nullptr, dialog.GetChosen());
}

// The layout area dialog over a record of three areas; the events it
// queues reach the frame.
class LayoutAreaTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "layout");
        record.DurodIveId = TTID("LayoutDurodiveLayout");
        for (const char* name : {"Hall", "Store", "Crypt"}) {
            DurodIveArea area(TTID::Generate(), name, wxString(name) + " narration",
                              wxString(name) + " notes");
            area.Cr = "1";
            record.MapLayout.push_back(area);
        }
        // The dialog asks this function for the record by id and gets null for an id it does not
        // know. Its edits land directly in the fixture's record, which therefore has to outlive
        // the dialog.
        dialog = new DlgLayoutArea(frame, "Map Encounters Editor", [this](const TTID& id) {
            return id == record.DurodIveId ? &record : nullptr;
        });
        const auto keep = [this](DurodIveLayoutEvent& e) {
            events.push_back(e.GetEventType() == EVT_DURODIVE_AREA_CHANGED ? "changed"
                                                                           : "selected");
            EXPECT_EQ(record.DurodIveId, e.GetDurodIveId());
        };
        frame->Bind(EVT_DURODIVE_AREA_CHANGED, keep);
        frame->Bind(EVT_DURODIVE_AREA_SELECTED, keep);
    }
    void TearDown() override
    {
        // The dialog is a child of the frame and goes with it. Pumping here completes the deletion
        // while record still exists.
        frame->Destroy();
        guitest::PumpFor(20);
    }
    // "text" is the default name of a wxTextCtrl, so this finds the first one in the dialog. A
    // text control placed before the name field would be found in its stead.
    wxTextCtrl* Name() { return static_cast<wxTextCtrl*>(dialog->FindWindow("text")); }
    // Presses a button by calling its handler, then pumps so that the layout events it queued are
    // in events when the test looks.
    void Click(int id)
    {
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(dialog->FindWindow(id));
        dialog->FindWindow(id)->GetEventHandler()->ProcessEvent(e);
        guitest::PumpFor(20);
    }
    wxFrame* frame = nullptr;
    DlgLayoutArea* dialog = nullptr;
    DurodIveParameters record;
    std::vector<std::string> events;
};

TEST_F(LayoutAreaTest, EditsAreStoredOnNavigationAndTheAreasWrapRound)
{
    EXPECT_FALSE(dialog->LoadArea(TTID("NoSuchDurodiveNoSuch"), record.MapLayout[0].AreaId));
    EXPECT_FALSE(dialog->LoadArea(record.DurodIveId, TTID("NoSuchAreaNoSuchArea")));
    ASSERT_TRUE(dialog->LoadArea(record.DurodIveId, record.MapLayout[0].AreaId));
    EXPECT_EQ("Hall", Name()->GetValue());

    // Loading an area sends no event of its own, which is why the list below holds the single
    // "selected" of this step.
    Click(DlgLayoutArea::ID_PREVIOUS);
    EXPECT_EQ("Crypt", Name()->GetValue()) << "back from the first is the last";
    EXPECT_EQ((std::vector<std::string>{"selected"}), events) << "no edits: selection only";
    // ChangeValue sends no text event, so the dialog has to notice the edit from the field's
    // content when it navigates. The change is then reported before the new selection.
    Name()->ChangeValue("Bone Crypt");
    Click(DlgLayoutArea::ID_NEXT);
    EXPECT_EQ("Hall", Name()->GetValue()) << "on from the last is the first";
    EXPECT_EQ((std::vector<std::string>{"selected", "changed", "selected"}), events);
    EXPECT_EQ("Bone Crypt", record.MapLayout[2].Label);
    EXPECT_TRUE(record.Modified) << "a stored edit marks the record modified";

    // Cancel with an edit asks; No keeps the dialog and the edit.
    dialog->Show();
    Name()->ChangeValue("Great Hall");
    int asked = 0;
    {
        // The question is modal and is answered inside the Click below. The block ends the
        // answering before OK is pressed, where no question is expected.
        guitest::ScopedDialogAnswer answer([&](wxDialog* box) {
            ++asked;
            EXPECT_EQ("Quit Without Saving?", box->GetTitle());
            return int(wxID_NO);
        });
        Click(wxID_CANCEL);
    }
    EXPECT_EQ(1, asked);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ("Great Hall", Name()->GetValue());
    EXPECT_EQ("Hall", record.MapLayout[0].Label);
    // OK stores the edit without asking and hides the dialog.
    Click(wxID_OK);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ("Great Hall", record.MapLayout[0].Label);

    // Without areas, or with the durodive gone, navigation does nothing.
    record.MapLayout.clear();
    events.clear();
    EXPECT_TRUE(dialog->Navigate(+1).IsEmpty());
    EXPECT_TRUE(dialog->CheckSave(false));
    guitest::PumpFor(20);
    EXPECT_TRUE(events.empty());
}

}  // namespace
