// Token drags onto a window: the drag's course as its hooks see it, driven by
// mouse events sent to the drop window (release inside and outside, crossings
// taken from the pointer's position, a lost capture, a second drag, a window
// that goes mid-drag), and a durodive window's preview and drop: the drop
// point, the preview's size and tool mode, a token asset placed through the
// live queue (undoable) with its numbers, and a player's token replacing the
// old one.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/window.h>

#include "DurodIve/durodive/AppDragDrop.h"
#include "DurodIve/durodive/TokenDragData.h"
#include "DurodIve/durodive/WorkQueueLive.h"
#include "DurodIve/durodive/WorkQueueXml.h"
#include "DurodIveWindowFixture.h"

namespace {

using durodivetest::DurodIveWindow;
using durodivetest::kCell;
using durodivetest::TestHost;

// A drop window that writes down each hook call.
class RecordingDrop : public wxWindow, public AppDragDrop
{
  public:
    // The list is held by reference and belongs to the fixture, so calls written while this window
    // is being destroyed can still be read afterwards.
    RecordingDrop(wxWindow* parent, std::vector<std::string>& calls)
        : wxWindow(parent, wxID_ANY), AppDragDrop(this), m_calls(calls)
    {
    }
    // The drag has to be cancelled here, while the object is still a RecordingDrop. Once this
    // destructor is done, a virtual call from a base destructor no longer reaches the OnDragEnd
    // above, and the last call would go unrecorded.
    ~RecordingDrop() override { CancelDrag(); }

    bool OnDragStart(TokenDragData& p) override
    {
        m_calls.push_back("start " + p.name.utf8_string());
        return true;
    }
    bool OnDragMove(int x, int y, TokenDragData&) override { return add("move", x, y); }
    bool OnDragEnter(int x, int y, TokenDragData&) override { return add("enter", x, y); }
    bool OnDragLeave(int x, int y, TokenDragData&) override { return add("leave", x, y); }
    bool OnDragEnd(int x, int y, bool cancelled, TokenDragData&) override
    {
        return add(cancelled ? "cancelled" : "dropped", x, y);
    }

  private:
    // The text is compared word for word by the tests, for example "move 120,90", so a change of
    // format here changes their expected lists too.
    bool add(const char* what, int x, int y)
    {
        m_calls.push_back(wxString::Format("%s %d,%d", what, x, y).utf8_string());
        return true;
    }
    std::vector<std::string>& m_calls;
};

// The caller gets sole ownership and passes it on to StartDrag, so a test needs a new payload for
// each drag.
std::unique_ptr<TokenDragData> Payload(const char* name, int32_t kind = TOKEN_DRAG_ASSET)
{
    auto payload = std::make_unique<TokenDragData>();
    payload->name = name;
    payload->kind = kind;
    payload->imageId = TTID("PicturePicturePictur");
    return payload;
}

wxImage Picture()
{
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), 200, 40, 40);
    return image;
}

// A 200 x 150 recording drop window in a frame on the display.
class DragProtocol : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Drag");
        drop = new RecordingDrop(frame, calls);
        durodivetest::ShowFilled(frame, drop, wxSize(200, 150));
        // The tests tell inside from outside by a client area of exactly 200 x 150, so none may
        // start before the layout has given the window that size.
        ASSERT_TRUE(guitest::WaitUntil(
            [this] { return drop->IsShownOnScreen() && drop->GetClientSize() == wxSize(200, 150); },
            5000));
    }
    void TearDown() override
    {
        // The frame is null when the test has already destroyed it. Destroying a top-level window
        // is deferred, so events are pumped afterwards to let it and its child really go before
        // the next test.
        if (frame)
            frame->Destroy();
        guitest::PumpFor(30);
    }
    void Send(wxEventType type, int x, int y)
    {
        // The event is made by hand and processed at once, without the real pointer. The left
        // button counts as held for everything but the release, as it would be during a drag.
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.m_leftDown = type != wxEVT_LEFT_UP;
        event.SetEventObject(drop);
        drop->GetEventHandler()->ProcessEvent(event);
    }
    void LoseCapture()
    {
        // Capture is given up before the event is sent, because the toolkit reports the loss after
        // the fact. The test for it is needed since releasing a mouse that is not captured is an
        // error in wxWidgets, and ExpectIdle calls this with no capture left.
        if (drop->HasCapture())
            drop->ReleaseMouse();
        wxMouseCaptureLostEvent lost(drop->GetId());
        lost.SetEventObject(drop);
        drop->GetEventHandler()->ProcessEvent(lost);
    }
    // The drag is over: no payload, no capture, the default cursor, and
    // neither motion nor a lost capture reaches a hook any more.
    void ExpectIdle()
    {
        EXPECT_FALSE(drop->IsDragging());
        EXPECT_EQ(drop->GetPayload(), nullptr);
        EXPECT_FALSE(drop->HasCapture());
        EXPECT_FALSE(frame->GetCursor().IsOk()) << "the top-level window's cursor is reset";
        // The count is taken before a motion and a lost capture are sent on purpose: a handler
        // still bound after the drag would add to the list.
        const size_t before = calls.size();
        Send(wxEVT_MOTION, 20, 20);
        LoseCapture();
        EXPECT_EQ(calls.size(), before);
    }

    std::vector<std::string> calls;
    wxFrame* frame = nullptr;
    RecordingDrop* drop = nullptr;
};

TEST_F(DragProtocol, TheReleaseDropsInsideTheWindowAndCancelsOutsideIt)
{
    struct Case
    {
        wxPoint release;
        std::vector<std::string> tail;  // the calls after the first motion inside
    };
    // In a window 200 wide and 150 high the last pixel inside is (199, 149), and x = 200 is the
    // first column outside. A release outside is preceded by the motion to that point, which gives
    // the leave and then a move, since moves are reported outside as well.
    const Case cases[] = {
        {{120, 90}, {"move 120,90", "dropped 120,90"}},
        {{199, 149}, {"move 199,149", "dropped 199,149"}},
        {{200, 90}, {"leave 200,90", "move 200,90", "cancelled 200,90"}},
        {{-4, -30}, {"leave -4,-30", "move -4,-30", "cancelled -4,-30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString::Format("release at %d,%d", c.release.x, c.release.y).utf8_string());
        // The cases share one window, so each also shows that the drag before it left nothing
        // behind.
        calls.clear();
        drop->StartDrag(Picture(), Payload("Bat"));
        EXPECT_TRUE(drop->IsDragging());
        EXPECT_TRUE(drop->HasCapture());
        EXPECT_FALSE(drop->IsEntered()) << "a drag starts outside";
        EXPECT_TRUE(frame->GetCursor().IsOk()) << "the picture is the cursor";
        Send(wxEVT_MOTION, 10, 10);
        Send(wxEVT_MOTION, c.release.x, c.release.y);
        Send(wxEVT_LEFT_UP, c.release.x, c.release.y);
        // The first motion gives two calls: the drag starts outside, so being at (10, 10) is a
        // crossing as well as a move.
        std::vector<std::string> expected = {"start Bat", "enter 10,10", "move 10,10"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(calls, expected);
        ExpectIdle();
    }
}

TEST_F(DragProtocol, EachCrossingIsReportedOnceAndTheLastOneDecides)
{
    drop->StartDrag(Picture(), Payload("Bat"));
    // Six motions make five crossings: (20, 20) to (20, 25) stays inside and must report none. One
    // exit is to the right, the other below the bottom edge.
    const wxPoint path[] = {{10, 10}, {300, 10}, {20, 20}, {20, 25}, {50, 400}, {30, 30}};
    for (const wxPoint& p : path)
        Send(wxEVT_MOTION, p.x, p.y);
    // The toolkit's own crossing events agree with the motion: nothing more.
    Send(wxEVT_ENTER_WINDOW, 30, 30);
    EXPECT_TRUE(drop->IsEntered());
    std::vector<std::string> crossings;
    for (const std::string& call : calls)
        if (call.rfind("enter", 0) == 0 || call.rfind("leave", 0) == 0)
            crossings.push_back(call);
    // The moves are filtered out above, so this compares the crossings and their order alone; the
    // enter event sent at (30, 30) must not add a sixth.
    EXPECT_EQ(crossings, (std::vector<std::string>{"enter 10,10", "leave 300,10", "enter 20,20",
                                                   "leave 50,400", "enter 30,30"}));
    // A leave that the motions did not see still counts.
    Send(wxEVT_LEAVE_WINDOW, 250, 30);
    EXPECT_FALSE(drop->IsEntered());
    Send(wxEVT_LEFT_UP, 250, 30);
    EXPECT_EQ(calls.back(), "cancelled 250,30");
    ExpectIdle();
}

TEST_F(DragProtocol, ALostCaptureEndsTheDragOnceAsCancelled)
{
    drop->StartDrag(Picture(), Payload("Bat"));
    Send(wxEVT_MOTION, 40, 40);
    LoseCapture();
    // A lost capture carries no pointer position, so the end is reported at (0, 0). That point
    // lies inside the window, yet the drag is cancelled and not dropped.
    EXPECT_EQ(calls.back(), "cancelled 0,0");
    EXPECT_FALSE(drop->IsEntered());
    ExpectIdle();
    // Counted after ExpectIdle, which has sent a second lost capture; that one must not end the
    // drag again.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "cancelled 0,0"), 1);
}

TEST_F(DragProtocol, ASecondDragBindsItsHandlersOnceAndTheWindowGetsItsEventsBack)
{
    int ownMotions = 0;
    // This handler is bound before the drag starts. wxWidgets asks the latest bound handler first,
    // so the drag's own handler comes ahead of it and keeps the motion from it until the drag
    // ends.
    drop->Bind(wxEVT_MOTION, [&](wxMouseEvent& e) {
        ++ownMotions;
        e.Skip();
    });
    for (const char* name : {"Bat", "Owl"}) {
        calls.clear();
        drop->StartDrag(Picture(), Payload(name));
        Send(wxEVT_MOTION, 60, 60);
        Send(wxEVT_LEFT_UP, 60, 60);
        // The exact list is what proves a single binding: handlers bound twice by the second drag
        // would write the enter, move or drop calls twice.
        EXPECT_EQ(calls, (std::vector<std::string>{std::string("start ") + name, "enter 60,60",
                                                   "move 60,60", "dropped 60,60"}));
    }
    EXPECT_EQ(ownMotions, 0) << "the drag takes the motion while it runs";
    // With the drag over, the same motion reaches the window's own handler, once.
    Send(wxEVT_MOTION, 60, 60);
    EXPECT_EQ(ownMotions, 1);
}

TEST_F(DragProtocol, ADragStartedDuringADragCancelsTheFirst)
{
    drop->StartDrag(Picture(), Payload("Bat"));
    Send(wxEVT_MOTION, 5, 5);
    drop->StartDrag(wxImage(), Payload("Owl"));
    // The first drag is ended before the second one's start hook runs. The new drag begins outside
    // again, so no enter follows although the pointer was last seen at (5, 5).
    EXPECT_EQ(calls, (std::vector<std::string>{"start Bat", "enter 5,5", "move 5,5",
                                               "cancelled 0,0", "start Owl"}));
    EXPECT_FALSE(drop->IsEntered());
    EXPECT_EQ(drop->GetPayload()->name, "Owl");
    // Released with no motion of its own, the second drag never entered, and x = 300 is outside:
    // cancelled.
    Send(wxEVT_LEFT_UP, 300, 5);
    EXPECT_EQ(calls.back(), "cancelled 300,5");
}

TEST_F(DragProtocol, AWindowThatGoesMidDragEndsItCancelled)
{
    drop->StartDrag(Picture(), Payload("Bat"));
    Send(wxEVT_MOTION, 30, 30);
    // Deleting the window runs its destructor, which cancels the drag. The call list, the capture
    // and the frame's cursor outlive the window and are checked after it.
    delete drop;
    drop = nullptr;
    EXPECT_EQ(calls.back(), "cancelled 0,0");
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    EXPECT_FALSE(frame->GetCursor().IsOk());
}

TEST_F(DragProtocol, AFrameClosedMidDragTakesTheDragWithIt)
{
    drop->StartDrag(Picture(), Payload("Bat"));
    Send(wxEVT_MOTION, 30, 30);
    frame->Destroy();
    // Cleared so that TearDown does not destroy the frame a second time.
    frame = nullptr;
    // Destroy only schedules the deletion, so the cancelled call arrives some time later and has
    // to be waited for.
    ASSERT_TRUE(guitest::WaitUntil([this] { return calls.back() == "cancelled 0,0"; }, 3000));
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
}

// The durodive window's side: ScreenOf gives the window point of a map point.
class DurodIveDrop : public DurodIveWindow
{
  protected:
    // The scale goes in as text, as an attribute of the asset; when it is null the attribute is
    // left out altogether, which is a different case from an empty one.
    std::unique_ptr<TokenDragData> AssetPayload(const TTID& assetId, const char* scale = nullptr)
    {
        auto payload = Payload("Goblin");
        payload->asset.id = assetId;
        payload->asset.kind = "token";
        if (scale)
            payload->asset.attributes.SetString("scale", scale);
        payload->owner = host.player;
        return payload;
    }
    // A drag of payload let go at map point (x, y), having entered there.
    void DropAt(std::unique_ptr<TokenDragData> payload, int x, int y)
    {
        // The motion comes before the release so that the drag has entered the window by then.
        // Both use the same point, so the drop is where the preview was last put.
        window->StartDrag(wxImage(), std::move(payload));
        Mouse(wxEVT_MOTION, ScreenOf(x, y));
        Mouse(wxEVT_LEFT_UP, ScreenOf(x, y));
    }
    static int32_t Int(const NetMsg& m, const char* field)
    {
        // The start value differs from the numbers the tests expect, zero among them, so a field
        // that getI32 does not fill cannot pass for a real 0.
        int32_t v = -12345;
        (void)m.getI32(field, v);
        return v;
    }
    static std::string Text(const NetMsg& m, const char* field)
    {
        return m.getValueText(field, "(none)");
    }
};

TEST_F(DurodIveDrop, TheDropPointIsTheMapPointSnappedTowardZeroToHalfCells)
{
    // Cells of 50 make the snapping step 25, apart from the 35 that the other tests get from cells
    // of kCell.
    window->View().Cell = ttSize(50, 50);
    struct Case
    {
        ttPoint map;
        ttPoint drop;
    };
    // Each coordinate is divided by 25, cut toward zero and multiplied back: 137 gives 5, so 125,
    // and 212 gives 8, so 200. For -30 the cut gives -1, so -25, and -10 gives 0; rounding down
    // would give -50 and -25.
    const Case cases[] = {
        {{137, 212}, {125, 200}}, {{24, 24}, {0, 0}},       {{25, 74}, {25, 50}},
        {{-30, -10}, {-25, 0}},   {{280, 210}, {275, 200}},
    };
    for (const Case& c : cases) {
        const wxPoint at = ScreenOf(c.map.x, c.map.y);
        EXPECT_EQ(window->DropPoint(at.x, at.y), c.drop) << c.map.x << "," << c.map.y;
    }
    // Twice the zoom: each window pixel is half a map pixel.
    window->View().Zoom = 2;
    const wxPoint centre(durodivetest::kClientW / 2, durodivetest::kClientH / 2);
    // The pointer is 60 window pixels right of the centre and 20 above it, which is 30 and 10 on
    // the map. With the view centred on (140, 105) that is (170, 95), and 6.8 and 3.8 steps of 25
    // are cut to (150, 75).
    EXPECT_EQ(window->DropPoint(centre.x + 2 * 30, centre.y - 2 * 10), ttPoint(150, 75));
}

TEST_F(DurodIveDrop, ThePreviewFollowsThePointerAndTheToolModeComesBack)
{
    ObjectToken& selected = AddToken("SelectedSelectedSele", host.player, {0, 0}, {70, 70});
    window->SetSelection(&selected);
    window->ToolMode = 2;
    // Starting the drag selects the preview in place of the token above and sets the tool mode to
    // 0, keeping the 2 in SavedToolMode until the drag ends.
    window->StartDrag(wxImage(), AssetPayload(TTID("AssetAssetAssetAsset"), "2"));
    const ObjectToken* preview = window->GetDragPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(window->GetSelection(), preview);
    EXPECT_EQ(preview->EditState, 1);
    EXPECT_EQ(preview->Size, ttSize(2 * kCell, 2 * kCell));
    EXPECT_EQ(preview->ParentAssetId, TTID("AssetAssetAssetAsset"));
    EXPECT_EQ(preview->ResourceId, TTID("PicturePicturePictur"));
    EXPECT_EQ(preview->Label, "Goblin");
    EXPECT_EQ(window->ToolMode, 0);
    EXPECT_EQ(window->SavedToolMode, 2);
    EXPECT_EQ(host.uploads, std::vector<TTID>{TTID("PicturePicturePictur")});

    Mouse(wxEVT_MOTION, ScreenOf(100, 80));
    // The step is 35 here: 100 holds two of them and 80 holds two, so both coordinates become 70.
    EXPECT_EQ(preview->Position, ttPoint(70, 70));
    Mouse(wxEVT_LEAVE_WINDOW, wxPoint(-50, 20));
    EXPECT_EQ(preview->Position, UnsetPoint) << "out of view while outside";
    Mouse(wxEVT_MOTION, wxPoint(-50, 20));
    EXPECT_EQ(preview->Position, window->DropPoint(-50, 20)) << "moved outside as well";
    Mouse(wxEVT_LEFT_UP, wxPoint(-50, 20));

    EXPECT_EQ(window->GetDragPreview(), nullptr);
    // The selection ends empty; the token selected before the drag is still in the window but is
    // not selected again.
    EXPECT_EQ(window->GetSelection(), nullptr);
    EXPECT_EQ(window->ToolMode, 2);
    EXPECT_NE(window->FindObject(TTID("SelectedSelectedSele")), nullptr);
    EXPECT_TRUE(host.sentObjects.empty());
    EXPECT_TRUE(host.gameSends.empty());

    // Without a "scale" the preview is one cell.
    window->StartDrag(wxImage(), AssetPayload(TTID()));
    EXPECT_EQ(window->GetDragPreview()->Size, ttSize(kCell, kCell));
    // Cancelling without a mouse event has to give the tool mode back just as the release did.
    window->CancelDrag();
    EXPECT_EQ(window->ToolMode, 2);
}

TEST_F(DurodIveDrop, ATokenAssetIsPlacedThroughTheLiveQueueWithItsCataloguedNumbers)
{
    WorkQueueLive queue(durodive, *window);
    window->Queue = &queue;
    const TTID parent("ParentParentParentPa");
    host.assets[parent] = {{"hp", "2d8"}, {"ac", "15"}, {"move", "30"}, {"spell-dc", "11"}};
    struct Case
    {
        const char* what;
        std::map<std::string, std::string> attributes;  // of the catalogued asset
        bool catalogued;
        int32_t hp, ac, move, spellDC;
    };
    // Numbers come from the catalogued asset, then from its catalogued parent, then are 0. In the
    // first case hp 13 and ac 12 are the asset's own, while move 30 and spell-dc 11 come from the
    // parent. The last two cases give hit points that cannot be used as a formula, and the token
    // is still placed, with 0.
    const Case cases[] = {
        {"over its parent",
         {{"parent_id", parent.str()}, {"hp", "13"}, {"ac", "12"}},
         true,
         13,
         12,
         30,
         11},
        {"a parent that is not catalogued",
         {{"parent_id", "NobodyNobodyNobodyNo"}, {"spell-dc", "14"}, {"hp", "7"}},
         true,
         7,
         0,
         0,
         14},
        {"an asset that is not catalogued", {{"ac", "9"}}, false, 0, 0, 0, 0},
        {"an assignment for hit points", {{"hp", "x=5"}}, true, 0, 0, 0, 0},
        {"a formula that fails", {{"hp", "2d"}}, true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.sentObjects.clear();
        // A new id for each case keeps the catalogue entries of earlier cases out of this one.
        const TTID asset = TTID::Generate();
        if (c.catalogued)
            host.assets[asset] = c.attributes;
        auto payload = AssetPayload(asset);
        // The payload carries the attributes in each case, catalogued or not. That is how the
        // third case shows that ac 9 in the payload alone does not count.
        for (const auto& [key, value] : c.attributes)
            payload->asset.attributes.SetString(wxString::FromUTF8(key), wxString::FromUTF8(value));
        const size_t undo = queue.GetUndoCount();
        DropAt(std::move(payload), 137, 212);

        ASSERT_EQ(host.sentObjects.size(), 1u);
        const NetMsg& sent = host.sentObjects[0].message;
        EXPECT_EQ(host.sentObjects[0].operation, OBJECT_ADD);
        // With half cells of 35, 137 is cut to three steps, 105, and 212 to six, 210.
        EXPECT_EQ(Int(sent, "LOCATION_X"), 105);
        EXPECT_EQ(Int(sent, "LOCATION_Y"), 210);
        EXPECT_EQ(Text(sent, "PARENT_ASSET_ID"), asset.str());
        EXPECT_EQ(Int(sent, "HITPOINTS_CURRENT"), c.hp);
        EXPECT_EQ(Int(sent, "HITPOINTS_MAXIMUM"), c.hp);
        EXPECT_EQ(Int(sent, "ARMOUR_CLASS"), c.ac);
        EXPECT_EQ(Int(sent, "MOVE"), c.move);
        EXPECT_EQ(Int(sent, "SPELL_DC"), c.spellDC);
        EXPECT_EQ(queue.GetUndoCount(), undo + 1);
        EXPECT_EQ(window->GetDragPreview(), nullptr);
        EXPECT_EQ(window->GetSelection(), nullptr);
        EXPECT_TRUE(window->Objects().empty()) << "the object list brings it";
    }
    EXPECT_TRUE(host.gameSends.empty());

    // Undoing the last placement takes the same token away again.
    const std::string placed = Text(host.sentObjects[0].message, "OBJECT_ID");
    // The list was cleared at the start of the last case, so entry 0 is that case's placement and
    // the undo must append entry 1 with the same object id.
    ASSERT_TRUE(queue.Undo());
    ASSERT_EQ(host.sentObjects.size(), 2u);
    EXPECT_EQ(host.sentObjects[1].operation, OBJECT_DELETE);
    EXPECT_EQ(Text(host.sentObjects[1].message, "OBJECT_ID"), placed);
}

TEST_F(DurodIveDrop, OnADurodiveFileTheDroppedTokenJoinsTheMapAndUndoTakesItAway)
{
    WorkQueueXml queue(durodive, *window);
    window->Queue = &queue;
    DropAt(AssetPayload(TTID("AssetAssetAssetAsset")), 137, 212);
    ASSERT_EQ(window->Objects().size(), 1u);
    // The reference is good only until the undo below takes the object out of the window.
    const ttObject& placed = *window->Objects().begin()->second;
    EXPECT_EQ(placed.Position, ttPoint(105, 210));
    // The preview had an edit state of 1 during the drag; the placed token must not keep it.
    EXPECT_EQ(placed.EditState, 0);
    EXPECT_EQ(window->GetSelection(), nullptr);
    EXPECT_TRUE(host.sentObjects.empty());
    ASSERT_TRUE(queue.Undo());
    EXPECT_TRUE(window->Objects().empty());
}

TEST_F(DurodIveDrop, DiceInTheHitPointsRollOnceForEachToken)
{
    WorkQueueLive queue(durodive, *window);
    window->Queue = &queue;
    const TTID asset("DiceDiceDiceDiceDice");
    host.assets[asset] = {{"hp", "2d8+4"}};
    for (int i = 0; i < 20; ++i)
        DropAt(AssetPayload(asset), 10, 10);
    ASSERT_EQ(host.sentObjects.size(), 20u);
    std::set<int32_t> rolled;
    for (const auto& sent : host.sentObjects) {
        const int32_t hp = Int(sent.message, "HITPOINTS_CURRENT");
        EXPECT_EQ(Int(sent.message, "HITPOINTS_MAXIMUM"), hp);
        // 2d8+4 lies between 2 + 4 = 6 and 16 + 4 = 20.
        EXPECT_GE(hp, 6);
        EXPECT_LE(hp, 20);
        rolled.insert(hp);
    }
    // Twenty equal totals by chance are practically impossible, as even the likeliest one, 9 on
    // the dice, comes up once in eight throws.
    EXPECT_GT(rolled.size(), 1u) << "each token rolls its own";
}

TEST_F(DurodIveDrop, APlayersTokenReplacesTheOldOneAndBecomesTheMembersToken)
{
    WorkQueueLive queue(durodive, *window);
    window->Queue = &queue;
    const TTID player("PlayerPlayerPlayer07");
    const TTID old("OldTokenOldTokenOldT");
    for (const auto& [name, value] : std::map<std::string, int32_t>{
             {"armour_class", 15}, {"current_hp", 22}, {"maximum_hp", 31}, {"move", 30}})
        host.ownerValues[{player, name}] = value;
    struct Case
    {
        const char* what;
        bool hasRow;
        MemberTokenRow row;
        bool deletesOld;
        std::string label;
        int32_t maximum;
    };
    // A row decides two things separately: its token id whether an old token is deleted, and its
    // name the label. An empty name in a row is kept as an empty label; the player's id stands in
    // only when there is no row.
    const Case cases[] = {
        {"a row with a token and a name", true, {old, true, "Nerys"}, true, "Nerys", 31},
        {"a row without a token", true, {TTID(), true, "Nerys"}, false, "Nerys", 31},
        {"a row with an empty name", true, {old, true, ""}, true, "", 31},
        {"no row", false, {}, false, player.str(), 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.gameSends.clear();
        host.memberRows.clear();
        if (c.hasRow)
            host.memberRows[player] = c.row;
        auto payload = Payload("", TOKEN_DRAG_PLAYER);
        payload->owner = player;
        DropAt(std::move(payload), 150, 80);

        // The sends are an optional delete, the add and the member update, in that order, so the
        // add is at index 1 after a delete and at 0 without one, and the total is three or two.
        const size_t add = c.deletesOld ? 1 : 0;
        ASSERT_EQ(host.gameSends.size(), add + 2);
        if (c.deletesOld) {
            EXPECT_EQ(host.gameSends[0].operation, OBJECT_DELETE);
            EXPECT_EQ(host.gameSends[0].message.getFieldCount(), 1u);
            EXPECT_EQ(Text(host.gameSends[0].message, "OBJECT_ID"), old.str());
        }
        const NetMsg& token = host.gameSends[add].message;
        EXPECT_EQ(host.gameSends[add].operation, OBJECT_ADD);
        EXPECT_EQ(Text(token, "LABEL"), c.label);
        EXPECT_EQ(Text(token, "PLAYER_ID"), player.str());
        EXPECT_EQ(Int(token, "ARMOUR_CLASS"), 15);
        EXPECT_EQ(Int(token, "HITPOINTS_CURRENT"), 22);
        EXPECT_EQ(Int(token, "HITPOINTS_MAXIMUM"), c.maximum);
        EXPECT_EQ(Int(token, "MOVE"), 30);
        // No spell value was shared for this player above, so the field is 0.
        EXPECT_EQ(Int(token, "SPELL_DC"), 0);
        EXPECT_EQ(Int(token, "LOCATION_X"), 140);
        EXPECT_EQ(Int(token, "LOCATION_Y"), 70);
        EXPECT_EQ(Text(token, "PLAYER_TOKEN_FLAG"), "true");
        const NetMsg& member = host.gameSends[add + 1].message;
        EXPECT_EQ(host.gameSends[add + 1].operation, TestHost::kMemberUpdate);
        EXPECT_EQ(member.getFieldCount(), 2u);
        EXPECT_EQ(Text(member, "PLAYER_ID"), player.str());
        // The member must point to the very token just added, so the id is compared with the one
        // in the add message and not with a constant.
        EXPECT_EQ(Text(member, "TOKEN_ID"), Text(token, "OBJECT_ID"));
    }
    EXPECT_EQ(queue.GetUndoCount(), 0u) << "not undoable";
    EXPECT_TRUE(host.sentObjects.empty());
    EXPECT_EQ(window->GetSelection(), nullptr);

    // Without shared values the maximum stays as the token had it.
    host.ownerValues.clear();
    auto payload = Payload("", TOKEN_DRAG_PLAYER);
    payload->owner = player;
    host.gameSends.clear();
    DropAt(std::move(payload), 150, 80);
    // The last case left no member row, so no delete comes first and entry 0 is the add.
    EXPECT_EQ(Int(host.gameSends.at(0).message, "HITPOINTS_MAXIMUM"), 0);
}

}  // namespace
