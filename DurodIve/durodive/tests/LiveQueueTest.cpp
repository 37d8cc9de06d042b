// The live work queue on the crypt: what each kind of edit sends (objects
// with their operation, fog masks), which edits change the window at once and
// which wait for the object list, undo and redo of each, the messages' ids
// and values, and the fog mask's packing in half cells at odd map sizes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/log.h>

#include "CryptFixture.h"
#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WorkQueueLive.h"
#include "TtGameLib/BitGrid.h"

namespace {

using durodivetest::kCrypt;
using durodivetest::kGhoul;
using durodivetest::TestHost;

// The parts of the window that the items may change: the fog bits and each
// object's id, place, size and heading.
std::string WindowState(const DurodIveState& window)
{
    std::string state;
    const BitGrid& grid = window.Fog().Grid();
    for (int32_t r = 0; r < grid.GetRowCount(); ++r)
        state += grid.DumpRow(r) + "\n";
    for (const auto& [id, object] : window.Objects())
        state += id.str() + " " + std::to_string(object->Position.x) + "," +
                 std::to_string(object->Position.y) + " " + std::to_string(object->Size.width) +
                 "x" + std::to_string(object->Size.height) + " " + std::to_string(object->Heading) +
                 "\n";
    return state;
}

std::string Text(const NetMsg& message, const char* field)
{
    const char* text = nullptr;
    return message.getString(field, text) == NETMSG_OK ? text : "";
}

int32_t Int(const NetMsg& message, const char* field)
{
    int32_t value = -999;
    (void)message.getI32(field, value);
    return value;
}

// The half-cell grid that a mask message carries, unpacked at columns x rows.
BitGrid MaskGrid(const NetMsg& mask, int32_t columns, int32_t rows)
{
    BitGrid grid(columns, rows, false);
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(mask.getOpaque("MASK_DATA", data, length), NETMSG_OK);
    EXPECT_TRUE(grid.Unpack(data, length));
    return grid;
}

class LiveQueue : public durodivetest::Crypt
{
  protected:
    std::vector<int> Operations() const
    {
        std::vector<int> ops;
        for (const auto& sent : host.sentObjects)
            ops.push_back(sent.operation);
        return ops;
    }
    const NetMsg& Sent(size_t i) const { return host.sentObjects.at(i).message; }
    ObjectToken& Ghoul() { return dynamic_cast<ObjectToken&>(*window.FindObject(kGhoul)); }

    WorkQueueLive queue{kCrypt, window};
};

// One kind of edit: how it is made, what each step sends, and whether the
// window shows it at once (fog and fiddles) or only after the list's echo.
struct ItemCase
{
    const char* name;
    std::function<void(DurodIveState&)> prepare;
    std::function<std::unique_ptr<WorkItem>(WorkQueueLive&, DurodIveState&)> make;
    int32_t code;
    std::vector<int> applyOps;  // object operations sent by Apply
    std::vector<int> undoOps;   // and by Undo
    bool sendsMask;             // one mask on each step
    bool changesWindow;
};

TEST_F(LiveQueue, EachKindSendsItsEditOnApplyUndoAndRedo)
{
    const auto revealAll = [](DurodIveState& w) { w.RevealRect(0, 0, 280, 210, true); };
    const auto none = [](DurodIveState&) {};
    const ItemCase cases[] = {
        {"reveal rectangle",
         none,
         [](WorkQueueLive& q, DurodIveState&) { return q.NewRevealRect(0, 0, 140, 70, true); },
         WORK_REVEAL_RECT,
         {},
         {},
         true,
         true},
        {"hide rectangle",
         revealAll,
         [](WorkQueueLive& q, DurodIveState&) { return q.NewRevealRect(70, 70, 70, 70, false); },
         WORK_HIDE_RECT,
         {},
         {},
         true,
         true},
        {"reveal area",
         none,
         [](WorkQueueLive& q, DurodIveState&) { return q.NewRevealArea(2, true); },
         WORK_REVEAL_AREA,
         {},
         {},
         true,
         true},
        {"hide area",
         revealAll,
         [](WorkQueueLive& q, DurodIveState&) { return q.NewRevealArea(0, false); },
         WORK_HIDE_AREA,
         {},
         {},
         true,
         true},
        {"public note",
         none,
         [](WorkQueueLive& q, DurodIveState&) {
             return q.NewAnnotate(ttRect(0, 0, 70, 35), "Door", true);
         },
         WORK_PUBLIC_NOTE,
         {OBJECT_ADD},
         {OBJECT_DELETE},
         false,
         false},
        {"private note",
         none,
         [](WorkQueueLive& q, DurodIveState&) {
             return q.NewAnnotate(ttRect(0, 0, 70, 35), "Trap", false);
         },
         WORK_PRIVATE_NOTE,
         {OBJECT_ADD},
         {OBJECT_DELETE},
         false,
         false},
        {"place token",
         none,
         [](WorkQueueLive& q, DurodIveState& w) {
             const ObjectToken bat(TTID("BatBatBatBatBatBatBa"), &w, TTID(), ttPoint(140, 0),
                                   ttSize(70, 70), TTID(), 0, "Bat");
             return q.NewTokenPlacement(bat, true);
         },
         WORK_PLACE_TOKEN,
         {OBJECT_ADD},
         {OBJECT_DELETE},
         false,
         false},
        {"remove token",
         none,
         [](WorkQueueLive& q, DurodIveState& w) {
             return q.NewTokenPlacement(*w.FindObject(kGhoul), false);
         },
         WORK_REMOVE_TOKEN,
         {OBJECT_DELETE},
         {OBJECT_ADD},
         false,
         false},
        {"move",
         none,
         [](WorkQueueLive& q, DurodIveState& w) {
             return q.NewTokenMove(*w.FindObject(kGhoul), ttPoint(140, 70));
         },
         WORK_TOKEN_MOVE,
         {OBJECT_UPDATE},
         {OBJECT_UPDATE},
         false,
         true},
        {"move and resize",
         none,
         [](WorkQueueLive& q, DurodIveState& w) {
             return q.NewTokenMoveResize(*w.FindObject(kGhoul), ttPoint(0, 0), ttSize(140, 140));
         },
         WORK_TOKEN_MOVE_RESIZE,
         {OBJECT_UPDATE},
         {OBJECT_UPDATE},
         false,
         true},
        {"turn",
         none,
         [](WorkQueueLive& q, DurodIveState& w) {
             return q.NewTokenHeading(*w.FindObject(kGhoul), 2);
         },
         WORK_TOKEN_HEADING,
         {OBJECT_UPDATE},
         {OBJECT_UPDATE},
         false,
         true},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.name);
        host.sentObjects.clear();
        host.masks.clear();
        WorkQueueLive fresh(kCrypt, window);
        window.Fog().Setup(true, window.GetCellSize(), window.GetMapSize());
        c.prepare(window);
        const std::string before = WindowState(window);

        std::unique_ptr<WorkItem> item = c.make(fresh, window);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetCode(), c.code);
        fresh.Add(std::move(item));
        ASSERT_EQ(fresh.GetUndoCount(), 1u);
        const std::string applied = WindowState(window);
        EXPECT_EQ(applied != before, c.changesWindow);
        EXPECT_EQ(Operations(), c.applyOps);
        EXPECT_EQ(host.masks.size(), c.sendsMask ? 1u : 0u);

        ASSERT_TRUE(fresh.Undo());
        EXPECT_EQ(WindowState(window), before);
        std::vector<int> ops = c.applyOps;
        ops.insert(ops.end(), c.undoOps.begin(), c.undoOps.end());
        EXPECT_EQ(Operations(), ops);
        EXPECT_EQ(host.masks.size(), c.sendsMask ? 2u : 0u);

        ASSERT_TRUE(fresh.Redo());
        EXPECT_EQ(WindowState(window), applied);
        ops.insert(ops.end(), c.applyOps.begin(), c.applyOps.end());
        EXPECT_EQ(Operations(), ops);
        EXPECT_EQ(host.masks.size(), c.sendsMask ? 3u : 0u);
        // Undo the last edit so that the next case starts from the crypt.
        ASSERT_TRUE(fresh.Undo());
        for (const auto& sent : host.sentObjects)
            EXPECT_EQ(Text(sent.message, "DURODIVE_ID"), kCrypt.str());
    }
}

TEST_F(LiveQueue, TheLayoutToolSetsTheCurrentAreaInTheRecordOnlyAndSendsNothing)
{
    // Without a current area there is nothing to lay out.
    queue.Add(queue.NewDungeonLayout(0, 0, 70, 70));
    EXPECT_EQ(queue.GetUndoCount(), 0u);
    EXPECT_TRUE(host.frame.events.empty());

    Record().SetCurrentArea(durodivetest::kVault, nullptr);
    const std::string fog = WindowState(window);
    queue.Add(queue.NewDungeonLayout(35, 35, 105, 70));
    EXPECT_EQ(Record().MapLayout[2].Rects, (std::vector<ttRect>{ttRect(35, 35, 105, 70)}));
    EXPECT_TRUE(Record().Modified);
    EXPECT_EQ(host.frame.Count(EVT_DURODIVE_AREA_CHANGED), 1u);
    EXPECT_EQ(WindowState(window), fog) << "the fog stays as it was";
    EXPECT_TRUE(host.sentObjects.empty());
    EXPECT_TRUE(host.masks.empty()) << "the areas are the referee's own";
}

TEST_F(LiveQueue, ANoteRedoneIsANewNoteAndTheOldOneIsDeletedByItsId)
{
    const size_t objects = window.Objects().size();
    queue.Add(queue.NewAnnotate(ttRect(70, 0, 140, 35), "Loose stone", false));
    ASSERT_TRUE(queue.Undo());
    ASSERT_TRUE(queue.Redo());
    ASSERT_EQ(Operations(), (std::vector<int>{OBJECT_ADD, OBJECT_DELETE, OBJECT_ADD}));
    const std::string a = Text(Sent(0), "OBJECT_ID");
    EXPECT_EQ(a.size(), 20u);
    EXPECT_EQ(Text(Sent(1), "OBJECT_ID"), a);
    EXPECT_NE(Text(Sent(2), "OBJECT_ID"), a);
    EXPECT_EQ(Text(Sent(2), "NOTE"), "Loose stone");
    EXPECT_EQ(Int(Sent(2), "FLAGS"), 15);
    EXPECT_EQ(Int(Sent(2), "TYPE"), ttObject::TYPE_ANNOTATION);
    EXPECT_EQ(Int(Sent(2), "LOCATION_X"), 70);
    EXPECT_EQ(Text(Sent(2), "PLAYER_ID"), host.player.str());
    uint32_t colour = 0;
    ASSERT_EQ(Sent(2).getU32("COLOUR", colour), NETMSG_OK);
    EXPECT_EQ(colour, 10u + 20u * 256 + 30u * 65536 + 255u * 16777216);
    // The window only shows what the object list brings.
    EXPECT_EQ(window.Objects().size(), objects);
}

TEST_F(LiveQueue, ARemovedTokenComesBackAsItWasWhenRemoved)
{
    queue.Add(queue.NewTokenPlacement(Ghoul(), false));
    // Before the list's echo the window's copy changes (another edit).
    Ghoul().Position = ttPoint(210, 140);
    Ghoul().SetHitPoints(1, -1);
    ASSERT_TRUE(queue.Undo());
    ASSERT_EQ(Operations(), (std::vector<int>{OBJECT_DELETE, OBJECT_ADD}));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Text(Sent(i), "OBJECT_ID"), kGhoul.str());
        EXPECT_EQ(Int(Sent(i), "LOCATION_X"), 70);
        EXPECT_EQ(Int(Sent(i), "HITPOINTS_CURRENT"), 9);
        EXPECT_EQ(Int(Sent(i), "HITPOINTS_MAXIMUM"), 22);
        EXPECT_EQ(Text(Sent(i), "LABEL"), "Ghoul");
    }
}

TEST_F(LiveQueue, APlacedTokenNamesTheQueuesDurodiveEvenWithoutAWindow)
{
    const ObjectToken loose(TTID("BatBatBatBatBatBatBa"), nullptr, TTID(), ttPoint(0, 0),
                            ttSize(70, 70), TTID(), 0, "Bat");
    queue.Add(queue.NewTokenPlacement(loose, true));
    ASSERT_EQ(host.sentObjects.size(), 1u);
    EXPECT_EQ(Text(Sent(0), "DURODIVE_ID"), kCrypt.str());
    EXPECT_EQ(window.FindObject(TTID("BatBatBatBatBatBatBa")), nullptr);
}

TEST_F(LiveQueue, AFiddleSendsTheWindowsObjectAndNothingOnceItIsGone)
{
    queue.Add(queue.NewTokenMove(Ghoul(), ttPoint(140, 70)));
    ASSERT_EQ(host.sentObjects.size(), 1u);
    EXPECT_EQ(Int(Sent(0), "LOCATION_X"), 140);
    EXPECT_EQ(Int(Sent(0), "HITPOINTS_CURRENT"), 9);
    uint8_t heading = 0;
    ASSERT_EQ(Sent(0).getU8("HEADING", heading), NETMSG_OK);
    EXPECT_EQ(heading, 4);

    // The echo replaces the window's object by a new copy: undo still finds it.
    const std::unique_ptr<ttObject> echo = Ghoul().Clone();
    window.RemoveObject(kGhoul);
    window.AddObject(*echo);
    ASSERT_TRUE(queue.Undo());
    EXPECT_EQ(Ghoul().Position, ttPoint(70, 70));
    EXPECT_EQ(Int(Sent(1), "LOCATION_X"), 70);

    // The referee deleted it meanwhile: the redo counts and sends nothing.
    window.RemoveObject(kGhoul);
    EXPECT_TRUE(queue.Redo());
    EXPECT_EQ(host.sentObjects.size(), 2u);
    EXPECT_EQ(queue.GetUndoCount(), 1u);
    EXPECT_EQ(queue.GetRedoCount(), 0u);
}

TEST_F(LiveQueue, ARevealAndItsUndoSendTheWholeMaskEachTime)
{
    queue.Add(queue.NewRevealRect(0, 0, 140, 70, true));
    ASSERT_TRUE(queue.Undo());
    ASSERT_EQ(host.masks.size(), 2u);
    for (const NetMsg& mask : host.masks) {
        EXPECT_EQ(Text(mask, "DURODIVE_ID"), kCrypt.str());
        bool hasMask = false;
        EXPECT_EQ(mask.getBool("HAS_MASK", hasMask), NETMSG_OK);
        EXPECT_TRUE(hasMask);
    }
    // 4 x 3 cells: 8 half-cell columns in one byte per row, 6 rows.
    BitGrid revealed(8, 6, false);
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 4; ++c)
            revealed.Set(c, r, true);
    EXPECT_EQ(MaskGrid(host.masks[0], 8, 6), revealed);
    EXPECT_EQ(MaskGrid(host.masks[1], 8, 6), BitGrid(8, 6, false));
}

// Maps of the sizes given, in cells, with fog.
class MaskSize : public ::testing::Test
{
  protected:
    // The mask a reveal of the first and the last half cell sends; none when
    // nothing was sent.
    const NetMsg* RevealCorners(int columns, int rows, bool fog = true)
    {
        DurodIveParameters& record = host.AddRecord(columns, rows, fog);
        window = std::make_unique<DurodIveState>(host, record.DurodIveId);
        EXPECT_TRUE(window->LoadParameters());
        WorkQueueLive queue(record.DurodIveId, *window);
        wxLogNull quiet;
        queue.Add(queue.NewRevealRect(0, 0, 35, 35, true));
        queue.Add(queue.NewRevealRect(columns * 70 - 35, rows * 70 - 35, 35, 35, true));
        EXPECT_EQ(queue.GetUndoCount(), 2u);
        return host.masks.empty() ? nullptr : &host.masks.back();
    }

    TestHost host;
    std::unique_ptr<DurodIveState> window;
};

TEST_F(MaskSize, TheMaskHoldsHalfCellsInWholeBytesPerRow)
{
    struct Case
    {
        int columns, rows;
        uint32_t bytes;
    } const cases[] = {
        {1, 1, 2},                           // 2 half cells in one byte, 2 rows
        {4, 3, 6},                           // 8 half cells fill one byte
        {5, 3, 12},                          // 10 half cells take two bytes
        {13, 7, 56},                         // 26 -> 4 bytes, 14 rows
        {100, 100, 5000}, {100, 163, 8150},  // the largest the service takes at this width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
        const NetMsg* mask = RevealCorners(c.columns, c.rows);
        ASSERT_NE(mask, nullptr);
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(mask->getOpaque("MASK_DATA", data, length), NETMSG_OK);
        EXPECT_EQ(length, c.bytes);
        // Most significant bit first: the first half cell is the top bit of
        // the first byte; the last one sits in the last row's last used bit.
        const uint32_t rowBytes = (2u * c.columns + 7) / 8;
        EXPECT_EQ(data[0], 0x80);
        const int last = 2 * c.columns - 1;
        EXPECT_EQ(data[length - rowBytes + last / 8], 0x80 >> (last % 8));
        EXPECT_EQ(MaskGrid(*mask, 2 * c.columns, 2 * c.rows), window->Fog().Grid());
        host.masks.clear();
    }
}

TEST_F(MaskSize, AGridTheServiceCannotTakeAndAMapWithoutFogSendNoMask)
{
    EXPECT_EQ(RevealCorners(100, 164), nullptr);  // 8200 bytes
    EXPECT_EQ(RevealCorners(200, 200), nullptr);
    EXPECT_EQ(RevealCorners(4, 3, false), nullptr);
    NetMsg message;
    EXPECT_FALSE(WorkQueueLive::BuildMaskMessage(*window, message));
    EXPECT_EQ(message.getFieldCount(), 0u);
}

}  // namespace
