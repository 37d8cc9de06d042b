// The view arithmetic and the fog grid without a window: the identity view,
// the snapping table, the reveal at the map's edges, the hidden tests of
// points and footprints and the packed sizes.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "DurodIve/durodive/DurodIveView.h"
#include "DurodIve/durodive/FogGrid.h"

namespace {

DurodIveView IdentityView(int w, int h, int cell)
{
    DurodIveView v;
    v.Client = ttSize(w, h);
    v.Centre = {w * 0.5, h * 0.5};
    v.Cell = ttSize(cell, cell);
    return v;
}

TEST(DurodIveView, ZoomOneCentredOnTheWindowIsTheIdentity)
{
    const DurodIveView v = IdentityView(640, 480, 70);
    for (const DurodIvePointD p : {DurodIvePointD{0, 0}, DurodIvePointD{639, 479},
                                   DurodIvePointD{-35, 1000}, DurodIvePointD{12.5, 7.25}}) {
        EXPECT_DOUBLE_EQ(v.MapToScreen(p).x, p.x);
        EXPECT_DOUBLE_EQ(v.MapToScreen(p).y, p.y);
        EXPECT_DOUBLE_EQ(v.ScreenToMap(p).x, p.x);
        EXPECT_DOUBLE_EQ(v.ScreenToMap(p).y, p.y);
    }
}

TEST(DurodIveView, ZoomAndCentreMoveAndScaleBothWays)
{
    DurodIveView v = IdentityView(200, 100, 70);
    v.Zoom = 2.0f;
    v.Centre = {500, 300};
    // The centre is at the window's middle, and a map pixel is two screen pixels.
    EXPECT_DOUBLE_EQ(v.MapToScreen({500, 300}).x, 100);
    EXPECT_DOUBLE_EQ(v.MapToScreen({500, 300}).y, 50);
    EXPECT_DOUBLE_EQ(v.MapToScreen({510, 290}).x, 120);
    EXPECT_DOUBLE_EQ(v.MapToScreen({510, 290}).y, 30);
    EXPECT_DOUBLE_EQ(v.ScreenToMap({120, 30}).x, 510);
    EXPECT_DOUBLE_EQ(v.ScreenToMap({120, 30}).y, 290);
    // Results are single precision.
    v.Centre = {0.1, 0};
    EXPECT_EQ(v.MapToScreen({0, 0}).x, double(float((0 - 0.1) * 2.0f + 100.0)));
}

TEST(DurodIveView, SnapsDownToHalfCellsTowardZero)
{
    const DurodIveView v = IdentityView(800, 600, 70);
    const struct
    {
        int in;
        double out;
    } cases[] = {{0, 0},     {34, 0},  {35, 35}, {69, 35},   {70, 70},  {104, 70},
                 {105, 105}, {-10, 0}, {-34, 0}, {-35, -35}, {-69, -35}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const DurodIvePointD s = v.SnapToHalfCell(ttPoint(c.in, c.in), ttPoint(0, 0));
        EXPECT_EQ(s.x, c.out);
        EXPECT_EQ(s.y, c.out);
    }
    // The offset is taken off first; an odd cell halves in single precision.
    EXPECT_EQ(v.SnapToHalfCell(ttPoint(100, 40), ttPoint(30, 5)).x, 70);
    EXPECT_EQ(v.SnapToHalfCell(ttPoint(100, 40), ttPoint(30, 5)).y, 35);
    DurodIveView odd = IdentityView(800, 600, 25);
    EXPECT_EQ(odd.SnapToHalfCell(ttPoint(13, 24), ttPoint(0, 0)).x, 12);  // 12.5 truncated
    EXPECT_EQ(odd.SnapToHalfCell(ttPoint(13, 26), ttPoint(0, 0)).y, 25);
}

TEST(DurodIveView, ScreenRectRoundsTheCentreFirstAndTruncates)
{
    DurodIveView v = IdentityView(200, 100, 70);
    v.Centre = {100.5, 50.4};  // 101, 50
    v.Zoom = 1.5f;
    const ttRect r = v.ScreenRect(ttPoint(110, 60), ttSize(35, 21));
    EXPECT_EQ(r,
              ttRect(int(110 * 1.5f - 101 * 1.5f + 100), int(60 * 1.5f - 50 * 1.5f + 50), 52, 31));
}

// A fog of 4 x 3 cells of 70 pixels: 8 x 6 half cells.
class Fog : public ::testing::Test
{
  protected:
    void SetUp() override { fog.Setup(true, ttSize(70, 70), ttSize(4, 3)); }
    std::vector<int> RevealedColumns(int row) const
    {
        std::vector<int> columns;
        for (int c = 0; c < fog.Grid().GetWidth(); ++c)
            if (fog.Grid().Get(c, row))
                columns.push_back(c);
        return columns;
    }
    int RevealedCount() const
    {
        int n = 0;
        for (int r = 0; r < fog.Grid().GetRowCount(); ++r)
            n += int(RevealedColumns(r).size());
        return n;
    }
    FogGrid fog;
    DurodIveView view = IdentityView(800, 600, 70);
};

TEST_F(Fog, StartsAllHiddenInHalfCellsAndIsEmptyWhenOff)
{
    EXPECT_EQ(fog.Grid().GetWidth(), 8);
    EXPECT_EQ(fog.Grid().GetRowCount(), 6);
    EXPECT_EQ(RevealedCount(), 0);
    fog.Setup(false, ttSize(70, 70), ttSize(4, 3));
    EXPECT_EQ(fog.Grid().GetWidth(), 0);
    EXPECT_EQ(fog.Grid().GetRowCount(), 0);
}

TEST_F(Fog, RevealsWholeHalfCellsInsideTheMap)
{
    const struct
    {
        ttRect rect;
        std::vector<int> row0;  // revealed columns of row 0
        int count;              // revealed half cells in all
    } cases[] = {
        {ttRect(0, 0, 34, 70), {}, 0},               // narrower than half a cell
        {ttRect(0, 0, 70, 34), {}, 0},               // lower than half a cell
        {ttRect(0, 0, 70, 70), {0, 1}, 4},           // one cell
        {ttRect(10, 0, 69, 35), {0}, 1},             // corner snapped down, width 69 is one half
        {ttRect(-35, 0, 140, 35), {0, 1, 2}, 3},     // only the 105 pixels on the map count
        {ttRect(-10, 0, 140, 35), {0, 1, 2, 3}, 4},  // snapped to 0: all of it is on the map
        {ttRect(0, -40, 35, 110), {0}, 2},           // -40 snaps to -35: 75 pixels, two rows
        {ttRect(-300, 0, 200, 35), {}, 0},           // wholly left of the map
        {ttRect(210, 175, 500, 500), {}, 2},         // clipped at the right and bottom edges
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height);
        SetUp();
        fog.RevealRect(view, c.rect, true);
        EXPECT_EQ(RevealedColumns(0), c.row0);
        EXPECT_EQ(RevealedCount(), c.count);
    }
    // The last case: columns 6 and 7 of row 5 only.
    EXPECT_EQ(RevealedColumns(5), (std::vector<int>{6, 7}));
}

TEST_F(Fog, HidingClearsWhatRevealingSet)
{
    fog.RevealRect(view, ttRect(0, 0, 280, 210), true);
    EXPECT_EQ(RevealedCount(), 48);
    fog.RevealRect(view, ttRect(70, 70, 70, 70), false);
    EXPECT_EQ(RevealedCount(), 44);
    EXPECT_EQ(RevealedColumns(2), (std::vector<int>{0, 1, 4, 5, 6, 7}));
}

TEST_F(Fog, PointsAreHiddenOutsideTheMapAndUnderFog)
{
    fog.RevealRect(view, ttRect(70, 0, 70, 70), true);  // cell (1, 0)
    const struct
    {
        ttPoint p;
        bool hidden;
    } cases[] = {
        {{70, 0}, false},   {{139, 69}, false}, {{0, 0}, true},   {{140, 0}, true},
        {{-1, 10}, true},   {{10, -1}, true},   {{280, 0}, true}, {{0, 210}, true},
        {{-69, -69}, true},  // truncation would make it column 0: outside all the same
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(fog.IsHidden(c.p), c.hidden);
    }
    // Only the top-left half cell of a cell decides.
    fog.Setup(true, ttSize(70, 70), ttSize(4, 3));
    fog.RevealRect(view, ttRect(35, 35, 35, 35), true);
    EXPECT_TRUE(fog.IsHidden({40, 40}));
    fog.Setup(false, ttSize(70, 70), ttSize(4, 3));
    EXPECT_FALSE(fog.IsHidden({-1000, 5}));
    EXPECT_FALSE(fog.IsFootprintHidden({-1000, 5}, ttSize(70, 70)));
}

TEST_F(Fog, FootprintIsHiddenOnlyWhenNoHalfCellUnderItIsRevealed)
{
    // A token smaller than a cell covers the whole cell under its position:
    // one revealed half cell anywhere in it shows the token.
    fog.RevealRect(view, ttRect(105, 35, 35, 35), true);  // bottom-right half of cell (1, 0)
    EXPECT_FALSE(fog.IsFootprintHidden({70, 0}, ttSize(20, 20)));
    EXPECT_FALSE(fog.IsFootprintHidden({139, 69}, ttSize(20, 20)));
    EXPECT_TRUE(fog.IsFootprintHidden({0, 0}, ttSize(20, 20)));
    // A two-cell token reaches the revealed cell from its left neighbour, and
    // from the row above it does not.
    EXPECT_FALSE(fog.IsFootprintHidden({0, 0}, ttSize(140, 140)));
    EXPECT_TRUE(fog.IsFootprintHidden({140, 0}, ttSize(140, 140)));
    // Past the map's edge only the part on the map counts.
    EXPECT_TRUE(fog.IsFootprintHidden({280, 0}, ttSize(140, 140)));
}

TEST(FogPacking, NeedsRowsOfWholeBytesWithinTheCapacity)
{
    std::vector<uint8_t> buffer(8192, 0xee);
    FogGrid fog;
    fog.Setup(true, ttSize(50, 50), ttSize(100, 100));
    EXPECT_EQ(fog.Pack(buffer.data(), buffer.size()), 200 * 25);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[5000], 0xee);
    fog.Setup(true, ttSize(50, 50), ttSize(200, 200));
    EXPECT_EQ(fog.Pack(buffer.data(), buffer.size()), -1);
    EXPECT_EQ(buffer[5000], 0xee);
    // 3 cells wide is 6 half cells: one byte a row, most significant bit first.
    fog.Setup(true, ttSize(50, 50), ttSize(3, 1));
    fog.RevealRect(IdentityView(10, 10, 50), ttRect(0, 0, 25, 50), true);
    EXPECT_EQ(fog.Pack(buffer.data(), buffer.size()), 2);
    EXPECT_EQ(buffer[0], 0x80);
    EXPECT_EQ(buffer[1], 0x80);
}

}  // namespace
