// The mouse tools with synthetic mouse events: the facing handle, moving
// with half-cell snapping, the fog rule for players, turning, the rubber
// band, notes, marker tokens, layout rectangles and doodle batches; and the
// heading of a vector.
#include <wx/app.h>
#include <wx/log.h>

#include "DurodIve/durodive/ObjectAnnotation.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WorkQueueXml.h"
#include "DurodIveWindowFixture.h"

namespace {

using namespace durodivetest;

class Tools : public DurodIveWindow
{
  protected:
    void SetUp() override
    {
        DurodIveWindow::SetUp();
        queue = std::make_unique<WorkQueueXml>(durodive, *window);
        window->Queue = queue.get();
    }
    // Press at from, move to to, release there.
    void Drag(wxPoint from, wxPoint to, bool alt = false, bool shift = false)
    {
        Mouse(wxEVT_LEFT_DOWN, from, alt, shift);
        Mouse(wxEVT_MOTION, to, alt, shift);
        Mouse(wxEVT_LEFT_UP, to, alt, shift);
    }
    void Click(wxPoint at)
    {
        Mouse(wxEVT_LEFT_DOWN, at);
        Mouse(wxEVT_LEFT_UP, at);
    }

    std::unique_ptr<WorkQueueXml> queue;
};

TEST(HeadingFromVector, EachHeadingCoversFortyFiveDegrees)
{
    struct Case
    {
        int dx, dy;
        uint8_t heading;
    };
    const Case cases[] = {
        {10, 0, 0},   {10, 4, 0},  {10, 5, 1},    {10, 10, 1}, {0, 10, 2},
        {-10, 10, 3}, {-10, 0, 4}, {-10, -10, 5}, {0, -10, 6}, {10, -10, 7},
        {10, -5, 7},  {10, -4, 0}, {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeadingFromVector(c.dx, c.dy), c.heading) << c.dx << "," << c.dy;
}

TEST_F(Tools, AClickTogglesTheFacingHandleAndItsDotTurnsTheToken)
{
    RevealAll();
    ObjectToken& token = AddToken("TokenOwnTokenOwnToke", host.player, {70, 70}, {70, 70});
    const wxPoint centre = ScreenOf(105, 105);
    Click(centre);
    EXPECT_EQ(window->GetSelection(), &token);
    EXPECT_EQ(token.HandleMode, 2);
    EXPECT_EQ(token.EditState, 0);

    // The dot of heading 0 sits on the ring's east side; dragging it north
    // turns the token to heading 2 through the queue.
    const wxPoint dot = ScreenOf(136, 105);
    Mouse(wxEVT_LEFT_DOWN, dot);
    EXPECT_EQ(token.EditState, 3);
    Mouse(wxEVT_MOTION, ScreenOf(105, 20));
    EXPECT_EQ(token.Heading, 2);
    Mouse(wxEVT_LEFT_UP, ScreenOf(105, 20));
    EXPECT_EQ(token.Heading, 2);
    EXPECT_EQ(window->GetSelection(), &token);  // still showing its handle
    ASSERT_TRUE(queue->Undo());
    EXPECT_EQ(token.Heading, 0);

    Click(centre);
    EXPECT_EQ(token.HandleMode, 0);
    EXPECT_EQ(window->GetSelection(), nullptr);
}

TEST_F(Tools, ThePointerHighlightsTheTokenUnderItInItsOwnersColour)
{
    RevealAll();
    const TTID other("OtherPlayerOtherPlay");
    host.memberColours[other] = wxColour(0, 200, 0);
    ObjectToken& token = AddToken("TokenOtherTokenOther", other, {70, 70}, {70, 70});
    const wxPoint edge = ScreenOf(105, 69);  // just above the token's top edge
    const wxColour before = Pixel(Drawn(), edge.x, edge.y);

    Mouse(wxEVT_MOTION, ScreenOf(105, 105));
    EXPECT_EQ(host.hoverId, token.Id);
    EXPECT_EQ(host.hoverColour, wxColour(0, 200, 0));
    const wxColour lit = Pixel(Drawn(), edge.x, edge.y);
    EXPECT_GT(lit.Green(), 150) << lit.GetAsString().utf8_string();
    EXPECT_LT(lit.Red(), 140);
    EXPECT_LT(lit.Blue(), 140);

    // Off the token the hover is cleared and the outline goes.
    Mouse(wxEVT_MOTION, ScreenOf(10, 10));
    EXPECT_TRUE(host.hoverId.IsEmpty());
    EXPECT_EQ(Pixel(Drawn(), edge.x, edge.y), before);
    // A token without a players-panel entry is outlined in white.
    host.memberColours.clear();
    Mouse(wxEVT_MOTION, ScreenOf(105, 105));
    EXPECT_EQ(host.hoverColour, *wxWHITE);
}

// The window of a program that runs no combat: no initiative role.
class ToolsWithoutCombat : public Tools
{
  protected:
    void SetUp() override
    {
        host.withInitiative = false;
        Tools::SetUp();
    }
};

TEST_F(ToolsWithoutCombat, OnlyTheCurrentTokenWearsARing)
{
    RevealAll();
    ObjectToken& first =
        AddToken("TokenFirstTokenFirst", TTID("OtherPlayerOtherPlay"), {0, 0}, {70, 70});
    ObjectToken& mine = AddToken("TokenMineTokenMineTo", host.player, {140, 0}, {70, 70});
    host.tokenOrder = {{first.Id, wxColour(200, 0, 0)}};  // not asked for
    host.memberColours[host.player] = wxColour(0, 0, 200);
    host.currentToken = mine.Id;
    auto ring = [&](const ObjectToken& token) {
        const ttRect r = token.GetRect(true);
        return Pixel(Drawn(), r.x + r.width / 2, r.y - 1);
    };
    EXPECT_TRUE(Near(ring(first), *wxBLACK, 30));
    EXPECT_GT(ring(mine).Blue(), 150);
}

TEST_F(Tools, TheTokenOrderAndTheAltClickedCurrentTokenWearRings)
{
    RevealAll();
    const TTID other("OtherPlayerOtherPlay");
    ObjectToken& first = AddToken("TokenFirstTokenFirst", other, {0, 0}, {70, 70});
    ObjectToken& mine = AddToken("TokenMineTokenMineTo", host.player, {140, 0}, {70, 70});
    host.tokenOrder = {{first.Id, wxColour(200, 0, 0)}};
    host.memberColours[host.player] = wxColour(0, 0, 200);
    // Just above each token's top edge, on its ring, where the black beyond
    // the map shows when there is none.
    auto ring = [&](const ObjectToken& token) {
        const ttRect r = token.GetRect(true);
        return Pixel(Drawn(), r.x + r.width / 2, r.y - 1);
    };
    const wxColour red = ring(first);
    EXPECT_GT(red.Red(), 150) << red.GetAsString().utf8_string();
    EXPECT_LT(red.Green(), 60);
    EXPECT_TRUE(Near(ring(mine), *wxBLACK, 30)) << "not in the order, not current: no ring";

    // An Alt+click makes the own token current; it is ringed in its
    // owner's colour though the order does not list it, and stays so when
    // the selection goes.
    Mouse(wxEVT_LEFT_DOWN, ScreenOf(175, 35), true);
    Mouse(wxEVT_LEFT_UP, ScreenOf(175, 35), true);
    EXPECT_EQ(host.currentToken, mine.Id);
    Click(ScreenOf(105, 120));
    EXPECT_EQ(window->GetSelection(), nullptr);
    // (Its turning marker arcs are the colour lightened.)
    const wxColour blue = ring(mine);
    EXPECT_GT(blue.Blue(), 150) << blue.GetAsString().utf8_string();
    EXPECT_GT(blue.Blue(), blue.Red() + 60);
}

TEST_F(Tools, ADragSnapsToHalfCellsAndAltPlacesExactly)
{
    RevealAll();
    ObjectToken& token = AddToken("TokenOwnTokenOwnToke", host.player, {0, 0}, {70, 70});
    // Grabbed at its top-left corner, dropped with the corner at map (100, 50).
    Drag(ScreenOf(0, 0), ScreenOf(100, 50));
    EXPECT_EQ(token.Position, ttPoint(70, 35));
    EXPECT_EQ(window->GetSelection(), nullptr);  // a plain drag leaves nothing selected
    Drag(ScreenOf(70, 35), ScreenOf(123, 81), true);
    EXPECT_EQ(token.Position, ttPoint(123, 81));
    ASSERT_TRUE(queue->Undo());
    EXPECT_EQ(token.Position, ttPoint(70, 35));
}

TEST_F(Tools, APlayerCannotMoveOntoFogTheRefereeCan)
{
    window->RevealRect(0, 0, 210, 70, true);  // cells (0, 0) to (2, 0)
    ObjectToken& token = AddToken("TokenOwnTokenOwnToke", host.player, {0, 0}, {70, 70});
    wxLogNull quiet;
    Drag(ScreenOf(10, 10), ScreenOf(10, 150));
    EXPECT_EQ(token.Position, ttPoint(0, 0));
    EXPECT_EQ(host.bells, 1);
    Drag(ScreenOf(10, 10), ScreenOf(80, 10));  // revealed: allowed
    EXPECT_EQ(token.Position, ttPoint(70, 0));

    host.referee = true;
    Drag(ScreenOf(80, 10), ScreenOf(80, 150));
    EXPECT_EQ(token.Position, ttPoint(70, 140));
    EXPECT_EQ(host.bells, 1);

    // Another player's token cannot be taken at all.
    host.referee = false;
    ObjectToken& other =
        AddToken("TokenOtherTokenOther", TTID("OtherPlayerOtherPlay"), {140, 0}, {70, 70});
    Drag(ScreenOf(150, 10), ScreenOf(10, 10));
    EXPECT_EQ(other.Position, ttPoint(140, 0));
}

// The band covers every cell the pointer crosses and is clipped to the map.
TEST_F(Tools, TheRubberBandRevealsWholeCellsAndIsClippedToTheMap)
{
    window->SetToolMode(2);
    Drag(ScreenOf(80, 80), ScreenOf(150, 90));  // from cell (1, 1) into cell (2, 1)
    EXPECT_FALSE(window->IsHidden({75, 75}));
    EXPECT_FALSE(window->IsHidden({205, 135}));
    EXPECT_TRUE(window->IsHidden({215, 105}));
    EXPECT_TRUE(window->IsHidden({105, 145}));

    // Dragged up and left past the map: from the press point's half cell
    // to the map's corner.
    Drag(ScreenOf(130, 100), ScreenOf(-38, -28));
    EXPECT_FALSE(window->IsHidden({1, 1}));
    EXPECT_FALSE(window->IsHidden({100, 60}));
    EXPECT_TRUE(window->IsHidden({145, 60}));

    // Shift at the press hides.
    window->SetToolMode(2);
    Drag(ScreenOf(80, 80), ScreenOf(90, 90), false, true);
    EXPECT_EQ(window->ToolMode, 3);
    EXPECT_TRUE(window->IsHidden({105, 105}));

    // A band only draws; past the right edge it is clipped, not refused.
    window->SetToolMode(6);
    const size_t before = queue->GetUndoCount();
    Drag(ScreenOf(10, 10), ScreenOf(400, 10));
    EXPECT_EQ(queue->GetUndoCount(), before);
    window->SetToolMode(2);
    Drag(ScreenOf(220, 150), ScreenOf(400, 200));
    EXPECT_FALSE(window->IsHidden({275, 205}));
}

TEST_F(Tools, NotesArePublicOrPrivateInTheirFonts)
{
    RevealAll();
    host.noteText = "Trap door";
    window->SetToolMode(4);
    Click(ScreenOf(20, 30));
    window->SetToolMode(5);
    Click(ScreenOf(150, 100));
    ASSERT_EQ(host.noteFonts.size(), 2u);
    EXPECT_EQ(host.noteFonts[0].GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_EQ(host.noteFonts[1].GetStyle(), wxFONTSTYLE_ITALIC);
    int publicNotes = 0;
    int privateNotes = 0;
    for (const auto& entry : window->Objects()) {
        const auto* note = dynamic_cast<const ObjectAnnotation*>(entry.second.get());
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->Note, "Trap door");
        if (note->Flags & ttObject::FLAG_PRIVATE) {
            ++privateNotes;
            EXPECT_EQ(note->Position, ttPoint(150, 100));
        } else {
            ++publicNotes;
            EXPECT_EQ(note->Position, ttPoint(20, 30));
        }
        EXPECT_EQ(note->Size, ttSize(140, 35));
    }
    EXPECT_EQ(publicNotes, 1);
    EXPECT_EQ(privateNotes, 1);

    host.noteText.clear();  // cancelled: nothing
    Click(ScreenOf(200, 150));
    EXPECT_EQ(window->Objects().size(), 2u);
}

TEST_F(Tools, TheMarkerToolPlacesTheCurrentAssetSnapped)
{
    RevealAll();
    window->SetToolMode(7);
    Click(ScreenOf(100, 50));  // no current asset: nothing
    EXPECT_TRUE(window->Objects().empty());

    const TTID asset("AssetAssetAssetAsset");
    host.currentAsset = asset;
    host.assets[asset] = {{"image_id", "GoblinGoblinGoblinGo"}, {"scale", "2.0"}};
    Click(ScreenOf(100, 50));
    ASSERT_EQ(window->Objects().size(), 1u);
    const auto& token = static_cast<const ObjectToken&>(*window->Objects().begin()->second);
    EXPECT_EQ(token.Position, ttPoint(70, 35));
    EXPECT_EQ(token.Size, ttSize(140, 140));
    EXPECT_EQ(token.ResourceId, TTID("GoblinGoblinGoblinGo"));
    EXPECT_EQ(token.ParentAssetId, asset);
    EXPECT_EQ(token.Owner, host.player);
    EXPECT_EQ(token.Heading, 0);
    ASSERT_EQ(host.uploads.size(), 1u);  // the store does not hold the image
    EXPECT_EQ(host.uploads[0], TTID("GoblinGoblinGoblinGo"));
}

// Without Shift a layout rectangle replaces the current area's rectangles;
// with Shift it is added to them.
TEST_F(Tools, ALayoutRectangleReplacesOrWithShiftAdds)
{
    DurodIveParameters& p = host.records.at(durodive);
    DurodIveArea hall(TTID("AreaHallAreaHallArea"), "Hall", "", "");
    hall.Rects = {ttRect(0, 0, 70, 70)};
    p.MapLayout = {hall};
    p.CurrentArea = hall.AreaId;
    window->SetToolMode(9);
    Drag(ScreenOf(80, 80), ScreenOf(150, 90));
    ASSERT_EQ(p.MapLayout[0].Rects.size(), 1u);
    EXPECT_EQ(p.MapLayout[0].Rects[0], ttRect(70, 70, 140, 70));
    host.shift = true;
    Drag(ScreenOf(10, 150), ScreenOf(20, 160));
    ASSERT_EQ(p.MapLayout[0].Rects.size(), 2u);
    EXPECT_EQ(p.MapLayout[0].Rects[1], ttRect(0, 140, 70, 70));
}

// The first tick after the press sends what was drawn so far; the release
// sends the rest 250 ms later, continuing from the last point sent.
TEST_F(Tools, ADoodleReachesTheGameInTwoBatches)
{
    RevealAll();
    window->SetToolMode(1);
    Mouse(wxEVT_LEFT_DOWN, ScreenOf(10, 10));
    Mouse(wxEVT_MOTION, ScreenOf(20, 10));
    EXPECT_TRUE(window->IsDoodleTimerRunning());
    ASSERT_TRUE(guitest::WaitUntil([this] { return host.doodles.size() == 1; }, 5000));
    EXPECT_FALSE(window->IsDoodleTimerRunning());
    Mouse(wxEVT_MOTION, ScreenOf(30, 10));
    Mouse(wxEVT_MOTION, ScreenOf(30, 10));  // the same point again adds nothing
    Mouse(wxEVT_LEFT_UP, ScreenOf(30, 10));
    ASSERT_TRUE(guitest::WaitUntil([this] { return host.doodles.size() == 2; }, 5000));
    const std::vector<ttPoint> first = {{10, 10}, {20, 10}, UnsetPoint};
    const std::vector<ttPoint> rest = {{20, 10}, {30, 10}, UnsetPoint, UnsetPoint};
    EXPECT_EQ(host.doodles[0], first);
    EXPECT_EQ(host.doodles[1], rest);
    EXPECT_EQ(window->OwnDoodle.size(), 4u);  // drawn locally, pen lift included
}

TEST_F(Tools, TheToolModeArrivesAsAnEvent)
{
    wxCommandEvent event(EVT_TOOL_MODE);
    event.SetInt(9);
    window->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(window->ToolMode, 9);

    // The frame's tools reach every window through the application object.
    wxCommandEvent fromFrame(EVT_TOOL_MODE);
    fromFrame.SetInt(6);
    wxTheApp->ProcessEvent(fromFrame);
    EXPECT_EQ(window->ToolMode, 6);
}

}  // namespace
