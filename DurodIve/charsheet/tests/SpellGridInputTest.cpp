// The spell grid under the real pointer and keyboard: the totals menu opened
// by a press on a total cell and answered with the keys, a press on the
// slots left spending one (also the second press of a quick pair) and a
// press with Shift held giving one back, the hovered cell following the
// pointer, and every change stored at once.
#include <gtest/gtest.h>

#include <wx/timer.h>
#include <wx/uiaction.h>

#include "DurodIve/charsheet/ttSheetItemSpellSlots.h"
#include "DurodIve/charsheet/ttSpellGrid.h"
#include "SheetTestSupport.h"

namespace {

class SpellGridInput : public sheettest::SheetFixture
{
  protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        ASSERT_TRUE(
            sheet->LoadSheet(WriteSheet("grid.xml", R"(<spell_slots var="*slots"/>)"), wxString()));
        frame->Layout();
        guitest::WaitUntil([&] { return frame->IsShownOnScreen(); }, 2000);
        guitest::PumpFor(150);
        item = Item<ttSheetItemSpellSlots>(0);
        ASSERT_NE(item, nullptr);
        grid = item->GetGrid();
    }
    void MoveTo(const wxRect& cell)
    {
        ASSERT_TRUE(sim.MouseMove(grid->ClientToScreen(cell.GetPosition() + cell.GetSize() / 2)));
        EXPECT_TRUE(guitest::WaitUntil([&] { return cell.Contains(grid->GetHover()); }, 1000));
    }
    wxString Stored(const wxString& field)
    {
        const WndCharSheet::SheetList list = sheet->GetList("*slots");
        const auto it = list.find(field);
        return it == list.end() ? wxString() : it->second;
    }

    wxUIActionSimulator sim;
    ttSheetItemSpellSlots* item = nullptr;
    ttSpellGrid* grid = nullptr;
};

TEST_F(SpellGridInput, TheMenuSetsATotalAndPressesSpendAndRegainSlots)
{
    // The menu opens under the pointer, as the grid shows it; while it is
    // open, Home, Down three times and Return choose "3".
    bool chosen = false;
    wxTimer keys;
    keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        sim.Char(WXK_HOME);
        for (int i = 0; i < 3; ++i)
            sim.Char(WXK_DOWN);
        sim.Char(WXK_RETURN);
        chosen = true;
    });
    grid->SetMenuPopup([&](ttSpellGrid& g, wxMenu& menu, const wxPoint& at) {
        keys.StartOnce(300);
        g.PopupMenu(&menu, at);
    });
    MoveTo(grid->TotalCell(1));
    ASSERT_TRUE(sim.MouseClick());
    guitest::WaitUntil([&] { return item->GetTotals()[1] == 3; }, 3000);
    ASSERT_EQ(item->GetTotals()[1], 3);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(item->GetLeft()[1], 3);
    ASSERT_TRUE(
        guitest::WaitUntil([&] { return Stored("Total") == "0|3|0|0|0|0|0|0|0|0|"; }, 1000));

    struct Step
    {
        bool shift;
        int left;
    };
    const Step steps[] = {{false, 2}, {false, 1}, {false, 0}, {false, 3}, {true, 0}, {true, 1}};
    MoveTo(grid->UnusedCell(1));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.left);
        if (step.shift) {
            ASSERT_TRUE(sim.KeyDown(WXK_SHIFT));
        }
        ASSERT_TRUE(sim.MouseClick());
        if (step.shift) {
            ASSERT_TRUE(sim.KeyUp(WXK_SHIFT));
        }
        EXPECT_TRUE(guitest::WaitUntil([&] { return item->GetLeft()[1] == step.left; }, 1000));
        EXPECT_TRUE(guitest::WaitUntil(
            [&] { return Stored("Unused") == FormatSpellSlotRow(item->GetLeft()); }, 1000));
    }
    EXPECT_EQ(Stored("Unused"), "0|1|0|0|0|0|0|0|0|0|");
}

}  // namespace
