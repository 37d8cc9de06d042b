// The file work queue on the crypt's record: layout rectangles replacing or
// (with Shift) adding to the current area and saved with it, reveal and hide
// of areas storing their fog flags, notes and token placements changing only
// the window, and fog rectangles not touching the record.
#include <memory>

#include <gtest/gtest.h>

#include "CryptFixture.h"
#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/ObjectAnnotation.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WorkQueueXml.h"

namespace {

using durodivetest::kGhoul;
using durodivetest::kHall;
using durodivetest::kVault;

// Puts edits through a queue bound to the crypt's window and compares what each one leaves in the
// window, in the record and among the events collected by the host's frame. Edits go in through
// Add; Undo and Redo then step through them, newest first. Layout and area edits reach the record
// and raise area events, while the other edits are looked for in the window.
class FileQueue : public durodivetest::Crypt
{
  protected:
    size_t AreaEvents() const { return host.frame.Count(EVT_DURODIVE_AREA_CHANGED); }
    // Walks the whole list and keeps the last match, so at least one area event must have been
    // raised before the call. The reference points into the host's event list.
    const DurodIveLayoutEvent& LastAreaEvent() const
    {
        const wxEvent* last = nullptr;
        for (const auto& e : host.frame.events)
            if (e->GetEventType() == EVT_DURODIVE_AREA_CHANGED)
                last = e.get();
        return dynamic_cast<const DurodIveLayoutEvent&>(*last);
    }

    // Holds on to the base fixture's window, which is constructed before this member and destroyed
    // after it.
    WorkQueueXml queue{durodivetest::kCrypt, window};
};

TEST_F(FileQueue, LayoutRectanglesGoIntoTheCurrentAreaAndAreSaved)
{
    // The layout tool needs a current area; without one the edit is dropped, as the next test
    // shows.
    Record().SetCurrentArea(kVault, nullptr);
    queue.Add(queue.NewDungeonLayout(35, 35, 105, 70));
    // Kept as a reference so that the later checks see each further edit without another lookup.
    const DurodIveArea& vault = Record().MapLayout[2];
    EXPECT_EQ(vault.Rects, (std::vector<ttRect>{ttRect(35, 35, 105, 70)}));
    EXPECT_TRUE(Record().Modified);
    ASSERT_EQ(AreaEvents(), 1u);
    EXPECT_EQ(LastAreaEvent().GetAreaId(), kVault);
    EXPECT_EQ(LastAreaEvent().GetDurodIveId(), durodivetest::kCrypt);

    // Shift stays held for the rest of the test, so the layout added after the reveal also
    // appends, which makes three rectangles.
    host.shift = true;
    queue.Add(queue.NewDungeonLayout(0, 140, 70, 70));
    EXPECT_EQ(vault.Rects, (std::vector<ttRect>{ttRect(35, 35, 105, 70), ttRect(0, 140, 70, 70)}));

    // It cannot be undone: it stays, and so does the edit before it.
    queue.Add(queue.NewRevealRect(0, 0, 70, 70, true));
    queue.Add(queue.NewDungeonLayout(210, 0, 70, 70));
    // The newest item is a layout, and it blocks the reveal beneath it too: both calls fail, all
    // four items stay counted and the first cell stays revealed.
    EXPECT_FALSE(queue.Undo());
    EXPECT_FALSE(queue.Undo());
    EXPECT_EQ(vault.Rects.size(), 3u);
    EXPECT_FALSE(window.IsHidden({0, 0}));
    EXPECT_EQ(queue.GetUndoCount(), 4u);

    ASSERT_TRUE(Record().Save(File("saved.xml"), &window, nullptr));
    const DurodIveParameters again(File("saved.xml"));
    ASSERT_EQ(again.MapLayout.size(), 3u);
    EXPECT_EQ(again.MapLayout[2].Rects, vault.Rects);
}

TEST_F(FileQueue, WithoutACurrentAreaTheLayoutToolDoesNothing)
{
    queue.Add(queue.NewDungeonLayout(0, 0, 70, 70));
    EXPECT_EQ(queue.GetUndoCount(), 0u);
    EXPECT_EQ(host.frame.events.size(), 0u);
    EXPECT_FALSE(Record().Modified);
    EXPECT_EQ(Record().MapLayout[0].Rects.size(), 1u);
}

TEST_F(FileQueue, RevealAndHideAreasStoreTheirFogFlags)
{
    // The number is an index into MapLayout. Area 2 has cells in two separate places, (140, 0) and
    // (0, 140), and both must change while (70, 0) between them stays hidden.
    queue.Add(queue.NewRevealArea(2, true));
    EXPECT_FALSE(Record().MapLayout[2].Fog);
    EXPECT_TRUE(Record().Modified);
    EXPECT_FALSE(window.IsHidden({140, 0}));
    EXPECT_FALSE(window.IsHidden({0, 140}));
    EXPECT_TRUE(window.IsHidden({70, 0}));
    ASSERT_TRUE(queue.Undo());
    EXPECT_TRUE(Record().MapLayout[2].Fog);
    EXPECT_TRUE(window.IsHidden({140, 0}));
    EXPECT_TRUE(window.IsHidden({0, 140}));
    // One event comes from the reveal and one from its undo; the hide below and its undo bring the
    // total to four.
    EXPECT_EQ(AreaEvents(), 2u);
    EXPECT_EQ(LastAreaEvent().GetAreaId(), kVault);

    queue.Add(queue.NewRevealArea(1, false));
    EXPECT_TRUE(Record().MapLayout[1].Fog);
    ASSERT_TRUE(queue.Undo());
    EXPECT_FALSE(Record().MapLayout[1].Fog);
    EXPECT_FALSE(window.IsHidden({210, 140}));
    EXPECT_EQ(AreaEvents(), 4u);
}

TEST_F(FileQueue, FogRectanglesChangeOnlyTheWindow)
{
    queue.Add(queue.NewRevealRect(0, 0, 140, 70, true));
    EXPECT_FALSE(window.IsHidden({70, 0}));
    EXPECT_FALSE(Record().Modified);
    EXPECT_TRUE(Record().MapLayout[0].Fog);
    ASSERT_TRUE(queue.Undo());
    EXPECT_TRUE(window.IsHidden({70, 0}));
    // The whole 280 x 210 map is revealed first, so that undoing the hide has to bring back a
    // visible cell and not just the initial fog.
    queue.Add(queue.NewRevealRect(0, 0, 280, 210, true));
    queue.Add(queue.NewRevealRect(70, 70, 70, 70, false));
    EXPECT_TRUE(window.IsHidden({70, 70}));
    ASSERT_TRUE(queue.Undo());
    EXPECT_FALSE(window.IsHidden({70, 70}));
}

TEST_F(FileQueue, NotesAreAddedToTheWindowWithANewIdEachTime)
{
    const size_t before = window.Objects().size();
    queue.Add(queue.NewAnnotate(ttRect(0, 0, 140, 35), "Loose stone", false));
    ASSERT_EQ(window.Objects().size(), before + 1);
    const ObjectAnnotation* note = nullptr;
    // The queue makes up the note's id, so the note is found by its text.
    for (const auto& e : window.Objects())
        if (auto* a = dynamic_cast<const ObjectAnnotation*>(e.second.get());
            a && a->Note == "Loose stone")
            note = a;
    ASSERT_NE(note, nullptr);
    // Copied while the note exists, because the undo below takes it out of the window and the
    // pointer must not be used after that.
    const TTID first = note->Id;
    EXPECT_EQ(note->Flags, 15u);
    EXPECT_EQ(note->Owner, host.player);
    EXPECT_EQ(note->Colour, host.colour);
    // The rectangle starts at minus half the size in whole pixels: 140 / 2 = 70 and 35 / 2 = 17.
    EXPECT_EQ(note->GetRect(false), ttRect(-70, -17, 140, 35));

    ASSERT_TRUE(queue.Undo());
    EXPECT_EQ(window.Objects().size(), before);
    ASSERT_TRUE(queue.Redo());
    EXPECT_EQ(window.Objects().size(), before + 1);
    EXPECT_EQ(window.FindObject(first), nullptr);

    queue.Add(queue.NewAnnotate(ttRect(0, 0, 10, 10), "Public", true));
    EXPECT_EQ(window.Objects().size(), before + 2);
}

TEST_F(FileQueue, TokensArePlacedAndRemovedAsCopies)
{
    ObjectToken* ghoul = dynamic_cast<ObjectToken*>(window.FindObject(kGhoul));
    ASSERT_NE(ghoul, nullptr);
    // Selected first, so that the removal also has to clear the selection.
    window.SetSelection(ghoul);
    queue.Add(queue.NewTokenPlacement(*ghoul, false));
    EXPECT_EQ(window.FindObject(kGhoul), nullptr);
    EXPECT_EQ(window.GetSelection(), nullptr);
    ASSERT_TRUE(queue.Undo());
    // Looked up again because the old pointer ended with the removal; the restored copy must keep
    // its hit points and belong to this window.
    ghoul = dynamic_cast<ObjectToken*>(window.FindObject(kGhoul));
    ASSERT_NE(ghoul, nullptr);
    EXPECT_EQ(ghoul->HitPointsMaximum, 22);
    EXPECT_EQ(ghoul->Window, &window);

    ObjectToken bat(TTID("BatBatBatBatBatBatBa"), &window, TTID(), ttPoint(0, 0), ttSize(70, 70),
                    TTID(), 0, "Bat");
    queue.Add(queue.NewTokenPlacement(bat, true));
    EXPECT_NE(window.FindObject(bat.Id), nullptr);
    // The token fiddles of the file queue move the window's copy.
    queue.Add(queue.NewTokenMove(*window.FindObject(bat.Id), ttPoint(210, 140)));
    EXPECT_EQ(window.FindObject(bat.Id)->Position, ttPoint(210, 140));
    // The first undo takes back the move, the second the placement.
    ASSERT_TRUE(queue.Undo());
    ASSERT_TRUE(queue.Undo());
    EXPECT_EQ(window.FindObject(bat.Id), nullptr);
}

}  // namespace
