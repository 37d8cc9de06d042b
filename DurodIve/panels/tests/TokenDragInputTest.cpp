// A token dragged with the real pointer from the token tree onto a durodive
// window beside it: the drag holds the pointer grab, takes its crossings
// from the motion, and its release places the token there, or nothing when
// the pointer came back over the tree. The pointer is the display's, so the
// cases run alone.
#include <memory>

#include <gtest/gtest.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueueLive.h"
#include "DurodIve/panels/AppPanelObjects.h"
#include "DurodIveWindowFixture.h"
#include "GuiTestSupport.h"
#include "TokenDragTestFrame.h"

namespace {

class TokenDragInput : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const TTID durodive = durodivetest::AddMap(host);
        frame = new tokendragtest::DragHostFrame;
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        tree = new AppPanelObjects(frame, *frame, *frame, wxID_ANY, wxDefaultPosition,
                                   wxSize(200, 300));
        window = new WndDurodIve(frame, host, durodive);
        window->SetAnimated(false);
        queue = std::make_unique<WorkQueueLive>(durodive, *window);
        window->Queue = queue.get();
        sizer->Add(tree, 0, wxEXPAND);
        sizer->Add(window, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(wxSize(600, 300));
        frame->SetPosition(wxPoint(20, 20));
        frame->front = window;
        auto asset = std::make_shared<AppAsset>();
        asset->id = TTID::Generate();
        asset->kind = "token";
        asset->attributes.SetString("name", "Bat");
        asset->attributes.SetString("scale", "1");
        asset->attributes.SetString("image_id", "PicturePicturePictur");
        wxTreeCtrl& t = tree->GetTree();
        item = t.AppendItem(t.GetRootItem(), "Bat", -1, -1, new TokenData(asset));
        frame->Show();
        frame->Raise();
        ASSERT_TRUE(guitest::WaitUntil(
            [this] { return window->IsShownOnScreen() && window->GetClientSize().x > 300; }, 5000));
        guitest::PumpFor(200);
    }
    void TearDown() override
    {
        window->CancelDrag();
        window->Queue = nullptr;
        frame->Destroy();
        guitest::PumpFor(50);
    }
    // Moves the pointer to p in steps, letting each motion arrive.
    void MoveTo(const wxPoint& from, const wxPoint& to)
    {
        constexpr int kSteps = 12;
        for (int i = 1; i <= kSteps; ++i) {
            sim.MouseMove(from + (to - from) * i / kSteps);
            guitest::PumpFor(10);
        }
    }
    // Presses on the tree's item and moves on until the drag runs; the
    // pointer's screen position then.
    wxPoint StartOnItem()
    {
        wxRect r;
        EXPECT_TRUE(tree->GetTree().GetBoundingRect(item, r, true));
        const wxPoint at = tree->GetTree().ClientToScreen(wxPoint(r.x + 5, r.y + r.height / 2));
        sim.MouseMove(at);
        guitest::PumpFor(50);
        sim.MouseDown();
        guitest::PumpFor(50);
        MoveTo(at, at + wxPoint(30, 0));
        EXPECT_TRUE(guitest::WaitUntil([this] { return window->IsDragging(); }, 3000));
        return at + wxPoint(30, 0);
    }

    durodivetest::TestHost host;
    tokendragtest::DragHostFrame* frame = nullptr;
    AppPanelObjects* tree = nullptr;
    WndDurodIve* window = nullptr;
    std::unique_ptr<WorkQueueLive> queue;
    wxTreeItemId item;
    wxUIActionSimulator sim;
};

TEST_F(TokenDragInput, ReleasedOverTheMapTheTokenIsPlacedThere)
{
    const wxPoint start = StartOnItem();
    ASSERT_TRUE(window->IsDragging());
    EXPECT_TRUE(window->HasCapture());
    const wxPoint target(140, 110);  // in the window's client area
    MoveTo(start, window->ClientToScreen(target));
    EXPECT_TRUE(window->IsEntered());
    sim.MouseUp();
    ASSERT_TRUE(guitest::WaitUntil([this] { return !window->IsDragging(); }, 3000));
    ASSERT_EQ(host.sentObjects.size(), 1u);
    EXPECT_EQ(host.sentObjects[0].operation, OBJECT_ADD);
    const NetMsg& sent = host.sentObjects[0].message;
    int32_t x = 0, y = 0;
    (void)sent.getI32("LOCATION_X", x);
    (void)sent.getI32("LOCATION_Y", y);
    EXPECT_EQ(ttPoint(x, y), window->DropPoint(target.x, target.y));
    EXPECT_EQ(sent.getValueText("LABEL", ""), "Bat");
    EXPECT_FALSE(window->HasCapture());
}

TEST_F(TokenDragInput, BroughtBackOverTheTreeTheDragIsCancelled)
{
    const wxPoint start = StartOnItem();
    const wxPoint over = window->ClientToScreen(wxPoint(140, 110));
    MoveTo(start, over);
    EXPECT_TRUE(window->IsEntered());
    const wxPoint back = tree->ClientToScreen(wxPoint(100, 150));
    MoveTo(over, back);
    EXPECT_FALSE(window->IsEntered());
    sim.MouseUp();
    ASSERT_TRUE(guitest::WaitUntil([this] { return !window->IsDragging(); }, 3000));
    guitest::PumpFor(100);
    EXPECT_TRUE(host.sentObjects.empty());
    EXPECT_EQ(window->GetSelection(), nullptr);
}

}  // namespace
