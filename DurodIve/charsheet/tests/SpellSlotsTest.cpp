// The spell-slots item and its grid: the click and menu rules as a state
// table driven through the grid's own mouse and menu events, the stored
// rows, the counters and their captions, the hover colours, and the values
// kept across a refresh, a character file and a recording data dictionary.
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "DurodIve/charsheet/ttSheetItemSpellSlots.h"
#include "DurodIve/charsheet/ttSpellGrid.h"
#include "RecordingDataDictSheet.h"
#include "SheetTestSupport.h"

namespace {

using sheettest::DataDictRequest;

// Calls the click rule as a plain function, with no window or sheet, so a failure here points at
// the arithmetic and not at the event handling.
TEST(SpellSlotRules, ClicksWrapBetweenZeroAndTheTotal)
{
    struct Case
    {
        int total, left;
        bool shift;
        int expected;
    };
    // A plain click takes one off and a Shift click adds one. From 0 of 3 a plain click would give
    // -1, so it becomes 3; from 3 of 3 a Shift click would give 4, so it becomes 0. With a total
    // of 0 both ways end at 0.
    const Case cases[] = {
        {3, 3, false, 2}, {3, 1, false, 0}, {3, 0, false, 3}, {3, 3, true, 0},
        {3, 0, true, 1},  {4, 1, false, 0}, {0, 0, false, 0}, {0, 0, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpellSlotsAfterClick(c.total, c.left, c.shift), c.expected)
            << c.total << "/" << c.left << (c.shift ? " shift" : "");
}

TEST(SpellSlotRules, StoredRowsReadBackIntoTheirColumns)
{
    // Each column is followed by a bar, the last one too, so ten columns give ten bars.
    EXPECT_EQ(FormatSpellSlotRow({4, 3, 0, 0, 0, 0, 0, 0, 0, 0}), "4|3|0|0|0|0|0|0|0|0|");
    struct Case
    {
        const char* text;
        std::vector<int> expected;  // read over ten sevens
    };
    // A column that the text does not reach keeps its earlier value, which is why the empty text
    // leaves ten sevens. An empty or non-numeric field reads as 0, as in "1||3" and "x|5|". The
    // last number needs no closing bar, and columns past the tenth are dropped.
    const Case cases[] = {
        {"4|3|0|0|0|0|0|0|0|0|", {4, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"1|2|3|", {1, 2, 3, 7, 7, 7, 7, 7, 7, 7}},
        {"", {7, 7, 7, 7, 7, 7, 7, 7, 7, 7}},
        {"1||3", {1, 0, 3, 7, 7, 7, 7, 7, 7, 7}},
        {"x|5|", {0, 5, 7, 7, 7, 7, 7, 7, 7, 7}},
        {"1|2|3|4|5|6|7|8|9|10|11|12|", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        // Seven stands for "not touched": it tells a column that was skipped from one that was
        // read as 0.
        std::vector<int> counts(10, 7);
        ReadSpellSlotRow(c.text, counts);
        EXPECT_EQ(counts, c.expected) << c.text;
    }
}

// Builds a sheet with a single spell-slots item and drives its grid with made-up events sent
// straight to the handlers, so no real pointer or open menu is involved.
class SpellSlotsTest : public sheettest::SheetFixture
{
  protected:
    enum Cell
    {
        TOTAL,
        UNUSED
    };

    // Takes the sheet as a parameter because the data dictionary test loads two of its own. A
    // failed load or another item type gives null, so callers assert on the result before using
    // it.
    ttSheetItemSpellSlots* Load(WndCharSheet& target)
    {
        EXPECT_TRUE(target.LoadSheet(Definition(), wxString()));
        return target.GetItems().empty()
                   ? nullptr
                   : dynamic_cast<ttSheetItemSpellSlots*>(target.GetItems()[0]);
    }
    // Written on first use and then reused, so that each sheet loaded within one test reads the
    // same definition file.
    wxString Definition()
    {
        if (m_definition.empty())
            m_definition = WriteSheet("slots.xml", R"(<spell_slots var="*spell_slots"/>)");
        return m_definition;
    }
    // A left press in the middle of the cell, as the pointer would make it;
    // a press on a total cell answers the menu with choice.
    void Press(ttSheetItemSpellSlots* item, int column, Cell cell, bool shift, int choice = -1)
    {
        ttSpellGrid* grid = item->GetGrid();
        // Replaces the real popup, which would wait for the user. It is set again at each press
        // because the lambda carries that press's choice.
        grid->SetMenuPopup([choice](ttSpellGrid& g, wxMenu& menu, const wxPoint&) {
            // The default choice of -1 means that no menu may open, so a press on a slots-left
            // cell that opened one would fail here.
            ASSERT_GE(choice, 0) << "the totals menu was not expected";
            ASSERT_EQ(menu.GetMenuItemCount(), size_t(kSpellTotalChoices));
            // The menu ids run upward from ID_SPELL_TOTAL, one for each total, so choosing 3 sends
            // ID_SPELL_TOTAL + 3.
            wxCommandEvent command(wxEVT_MENU, ID_SPELL_TOTAL + choice);
            command.SetEventObject(&g);
            g.GetEventHandler()->ProcessEvent(command);
        });
        const wxRect rect = cell == TOTAL ? grid->TotalCell(column) : grid->UnusedCell(column);
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetPosition(rect.GetPosition() + rect.GetSize() / 2);
        press.SetShiftDown(shift);
        press.SetEventObject(grid);
        grid->GetEventHandler()->ProcessEvent(press);
        // Lets events queued by the press run before the caller looks at the item or the store.
        guitest::PumpFor(5);
    }
    // "(none)" marks a field that was never written, which an empty string could not tell from one
    // stored empty.
    wxString Stored(const wxString& field)
    {
        const WndCharSheet::SheetList list = sheet->GetList("*spell_slots");
        const auto it = list.find(field);
        return it == list.end() ? wxString("(none)") : it->second;
    }

    wxString m_definition;
};

TEST_F(SpellSlotsTest, ClicksAndTheTotalsMenuFollowTheStateTable)
{
    ttSheetItemSpellSlots* item = Load(*sheet);
    ASSERT_NE(item, nullptr);
    const wxMenu& menu = item->GetGrid()->GetTotalMenu();
    // Forty entries cover the totals 0 to 39, so an entry's position is also its number.
    ASSERT_EQ(menu.GetMenuItemCount(), 40u);
    EXPECT_EQ(menu.FindItemByPosition(0)->GetId(), 6314);
    EXPECT_EQ(menu.FindItemByPosition(39)->GetItemLabelText(), "39");

    struct Step
    {
        const char* what;
        int column;
        Cell cell;
        bool shift;
        int choice;
        int total, left;  // of the column afterwards
    };
    // The rows build on each other: each starts from the state the previous one left, so their
    // order matters. Column 0 gets 3 slots, goes down to 0, wraps to 3, wraps back to 0 with Shift
    // and ends at 1. Choosing a total also fills the slots left, as the 5 of 5 in column 9 shows.
    const Step steps[] = {
        {"choose 3 for level 1", 0, TOTAL, false, 3, 3, 3},
        {"spend", 0, UNUSED, false, -1, 3, 2},
        {"spend", 0, UNUSED, false, -1, 3, 1},
        {"spend the last", 0, UNUSED, false, -1, 3, 0},
        {"spend below 0 wraps to the total", 0, UNUSED, false, -1, 3, 3},
        {"regain above the total wraps to 0", 0, UNUSED, true, -1, 3, 0},
        {"regain", 0, UNUSED, true, -1, 3, 1},
        {"choose 5 for SP", 9, TOTAL, false, 5, 5, 5},
        {"a column without slots stays at 0", 4, UNUSED, false, -1, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Press(item, step.column, step.cell, step.shift, step.choice);
        EXPECT_EQ(item->GetTotals()[size_t(step.column)], step.total);
        EXPECT_EQ(item->GetLeft()[size_t(step.column)], step.left);
        // The clicked level is the column index counted from 0, so level 1 is reported as 0.
        EXPECT_EQ(item->GetGrid()->GetClickedLevel(), step.column);
        // Every change is written at once, as all ten columns.
        EXPECT_EQ(Stored("Total"), FormatSpellSlotRow(item->GetTotals()));
        EXPECT_EQ(Stored("Unused"), FormatSpellSlotRow(item->GetLeft()));
    }
    // Written out as literals, because the checks in the loop use the same formatting function for
    // the expected text and would not notice a wrong format.
    EXPECT_EQ(Stored("Total"), "3|0|0|0|0|0|0|0|0|5|");
    EXPECT_EQ(Stored("Unused"), "1|0|0|0|0|0|0|0|0|5|");
    // A press outside every cell changes nothing and writes nothing.
    const size_t written = sheet->GetList("*spell_slots").size();
    wxMouseEvent heading(wxEVT_LEFT_DOWN);
    heading.SetPosition(item->GetGrid()->HeaderCell(2).GetPosition() + wxPoint(2, 2));
    item->GetGrid()->GetEventHandler()->ProcessEvent(heading);
    guitest::PumpFor(5);
    EXPECT_EQ(item->GetLeft()[2], 0);
    EXPECT_EQ(sheet->GetList("*spell_slots").size(), written);

    // The next refresh reads the grid back from the record: nothing reverts.
    item->RefreshFromData();
    EXPECT_EQ(FormatSpellSlotRow(item->GetTotals()), "3|0|0|0|0|0|0|0|0|5|");
    EXPECT_EQ(FormatSpellSlotRow(item->GetLeft()), "1|0|0|0|0|0|0|0|0|5|");
}

TEST_F(SpellSlotsTest, TheSlotsSurviveTheCharacterFileAndLaterEdits)
{
    const wxString file = dir.path() + "/caster.xml";
    ttSheetItemSpellSlots* item = Load(*sheet);
    ASSERT_NE(item, nullptr);
    // Column 0 becomes 4 of 4, and column 1 becomes 3 of 3 and then 2 of 3, so the two saved rows
    // differ and cannot be swapped unnoticed.
    Press(item, 0, TOTAL, false, 4);
    Press(item, 1, TOTAL, false, 3);
    Press(item, 1, UNUSED, false);
    wxSpinCtrl* spells = item->GetCounter(ttSheetItemSpellSlots::ID_SPELLS);
    spells->SetValue(6);
    // SetValue changes the control without sending an event, so the event a user's click would
    // cause is sent by hand; the item stores the number in response to it.
    wxSpinEvent spin(wxEVT_SPINCTRL, ttSheetItemSpellSlots::ID_SPELLS);
    spin.SetEventObject(spells);
    spin.SetPosition(6);
    spells->GetEventHandler()->ProcessEvent(spin);
    ASSERT_TRUE(sheet->SaveCharacter(file));

    MakeSheet();
    ASSERT_TRUE(sheet->LoadSheet(Definition(), file));
    ASSERT_TRUE(sheet->LoadCharacter(file));
    // The earlier pointer belongs to the sheet that was replaced, so the item is fetched again
    // from the new one.
    item = dynamic_cast<ttSheetItemSpellSlots*>(sheet->GetItems()[0]);
    EXPECT_EQ(FormatSpellSlotRow(item->GetTotals()), "4|3|0|0|0|0|0|0|0|0|");
    EXPECT_EQ(FormatSpellSlotRow(item->GetLeft()), "4|2|0|0|0|0|0|0|0|0|");
    EXPECT_EQ(item->GetCounter(ttSheetItemSpellSlots::ID_SPELLS)->GetValue(), 6);
    // This counter was never changed before saving, so it shows 0.
    EXPECT_EQ(item->GetCounter(ttSheetItemSpellSlots::ID_CANTRIPS)->GetValue(), 0);

    // An edit after the load is what a refresh shows, not the loaded value.
    Press(item, 0, UNUSED, false);
    // Column 0 was loaded with 4 left and the press made it 3. A refresh that went back to the
    // loaded value would show 4 again.
    item->RefreshFromData();
    EXPECT_EQ(FormatSpellSlotRow(item->GetLeft()), "3|2|0|0|0|0|0|0|0|0|");
    // Text that is not a number shows as 0 in the counter.
    sheet->SetListItem(nullptr, "*spell_slots", "Cantrips", "not a number");
    item->RefreshFromData();
    EXPECT_EQ(item->GetCounter(ttSheetItemSpellSlots::ID_CANTRIPS)->GetValue(), 0);
}

TEST_F(SpellSlotsTest, CountersStoreOnlyTheirOwnFieldUnderMatchingCaptions)
{
    ttSheetItemSpellSlots* item = Load(*sheet);
    ASSERT_NE(item, nullptr);
    struct Counter
    {
        wxWindowID id;
        const char* caption;
        const char* field;
    };
    // The third counter's caption and stored field differ: "Invoke" on screen, "Invocations" in
    // the record. Renaming the field would lose the values in saved characters.
    const Counter counters[] = {
        {ttSheetItemSpellSlots::ID_CANTRIPS, "Cantrips", "Cantrips"},
        {ttSheetItemSpellSlots::ID_SPELLS, "Spells", "Spells"},
        {ttSheetItemSpellSlots::ID_INVOCATIONS, "Invoke", "Invocations"},
    };
    // Goes up with each counter, 3, 4 and 5, so a value stored under another counter's field would
    // not match.
    int value = 3;
    for (const Counter& c : counters) {
        SCOPED_TRACE(c.field);
        wxSpinCtrl* spin = item->GetCounter(c.id);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->GetMin(), 0);
        EXPECT_EQ(spin->GetMax(), 100);
        // The caption stands left of the counter it names.
        wxStaticText* caption = item->GetCaption(c.id);
        EXPECT_EQ(caption->GetLabel(), c.caption);
        EXPECT_LT(caption->GetRect().GetRight(), spin->GetRect().GetLeft());
        EXPECT_GE(caption->GetRect().GetTop(), spin->GetRect().GetTop());
        EXPECT_LE(caption->GetRect().GetBottom(), spin->GetRect().GetBottom());

        // The record must grow by exactly one entry, which shows that a counter writes its own
        // field and adds no other.
        const size_t before = sheet->GetList("*spell_slots").size();
        spin->SetValue(value);
        // No position is set on this event, so the number that gets stored has to come from the
        // control itself.
        wxSpinEvent event(wxEVT_SPINCTRL, c.id);
        event.SetEventObject(spin);
        spin->GetEventHandler()->ProcessEvent(event);
        const WndCharSheet::SheetList stored = sheet->GetList("*spell_slots");
        EXPECT_EQ(stored.size(), before + 1);
        EXPECT_EQ(Stored(c.field), wxString::Format("%d", value));
        ++value;
    }
    // Changing the counters leaves the slot rows unwritten.
    EXPECT_EQ(Stored("Total"), "(none)");
}

TEST_F(SpellSlotsTest, HoveredCellsAreTintedAndEmptyColumnsShowNoNumbers)
{
    ttSheetItemSpellSlots* item = Load(*sheet);
    ASSERT_NE(item, nullptr);
    ttSpellGrid* grid = item->GetGrid();
    // Draws the grid into a bitmap and reads one pixel near the cell's corner, so the result does
    // not depend on what is on the screen.
    auto colourAt = [&](const wxRect& cell) {
        wxBitmap bitmap(grid->GetClientSize());
        {
            // The inner block ends the memory DC's life before the bitmap is converted, because a
            // bitmap should not be read while it is still selected into a DC.
            wxMemoryDC dc(bitmap);
            grid->Draw(dc);
        }
        const wxImage image = bitmap.ConvertToImage();
        const wxPoint p = cell.GetPosition() + wxPoint(2, 2);
        return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y));
    };
    auto hover = [&](const wxPoint& at) {
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(at);
        motion.SetEventObject(grid);
        grid->GetEventHandler()->ProcessEvent(motion);
    };
    // Column 3 has no slots at this point, so no digits can cover the pixel that is read.
    const wxRect total = grid->TotalCell(3);
    const wxRect unused = grid->UnusedCell(3);
    hover(total.GetPosition() + wxPoint(3, 3));
    EXPECT_EQ(colourAt(total), wxColour(255, 255, 192));
    // Each move is checked on both cells: the one under the pointer takes its own tint, and the
    // other must not have one.
    EXPECT_NE(colourAt(unused), wxColour(192, 192, 255));
    hover(unused.GetPosition() + wxPoint(3, 3));
    EXPECT_EQ(colourAt(unused), wxColour(192, 192, 255));
    EXPECT_NE(colourAt(total), wxColour(255, 255, 192));
    wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
    grid->GetEventHandler()->ProcessEvent(leave);
    // After the pointer leaves, the hover position is -1, which lies in no cell, so the next
    // drawing has no tint.
    EXPECT_EQ(grid->GetHover().x, -1);
    EXPECT_NE(colourAt(unused), wxColour(192, 192, 255));

    // A column without slots draws nothing inside its cells; one with slots
    // draws its numbers there.
    auto inked = [&](const wxRect& cell) {
        wxBitmap bitmap(grid->GetClientSize());
        {
            wxMemoryDC dc(bitmap);
            grid->Draw(dc);
        }
        const wxImage image = bitmap.ConvertToImage();
        // Counts dark pixels inside the cell, leaving out its outermost rows and columns. Both
        // hover tints have a red value of at least 192, so with the limit at 128 they do not count
        // as ink.
        int dark = 0;
        for (int y = cell.y + 1; y < cell.GetBottom(); ++y)
            for (int x = cell.x + 1; x < cell.GetRight(); ++x)
                dark += image.GetRed(x, y) < 128 ? 1 : 0;
        return dark;
    };
    EXPECT_EQ(inked(grid->TotalCell(6)), 0);
    // Choosing 7 sets the slots left to 7 as well, so both cells of the column get a number from
    // one press.
    Press(item, 6, TOTAL, false, 7);
    EXPECT_GT(inked(grid->TotalCell(6)), 0);
    EXPECT_GT(inked(grid->UnusedCell(6)), 0);
}

TEST_F(SpellSlotsTest, TheDataDictionaryGetsBothRowsAndAnotherCopyReadsThem)
{
    // Both sheets are built over these rows, which is how the second can read what the first
    // wrote.
    sheettest::DataDictRows rows;
    auto* first = new sheettest::RecordingDataDictSheet(frame, parser, pickLists, rows);
    first->SetSize(0, 0, 900, 600);  // room for the sheet's scroll bars
    ttSheetItemSpellSlots* item = Load(*first);
    ASSERT_NE(item, nullptr);
    // Drops what loading the sheet recorded, so that the comparison below covers the two presses
    // alone.
    first->requests.clear();
    Press(item, 2, TOTAL, false, 2);
    Press(item, 2, UNUSED, false);
    // Each change sends two rows, the totals first. Choosing 2 sends the pair twice, both times
    // with 2 left, and spending one sends it once more with 1 left. The comparison is exact, so an
    // extra, missing or reordered request fails.
    const std::vector<DataDictRequest> expected = {
        {"set", "*spell_slots", "Total", "0|0|2|0|0|0|0|0|0|0|"},
        {"set", "*spell_slots", "Unused", "0|0|2|0|0|0|0|0|0|0|"},
        // The choice and the press each report the change.
        {"set", "*spell_slots", "Total", "0|0|2|0|0|0|0|0|0|0|"},
        {"set", "*spell_slots", "Unused", "0|0|2|0|0|0|0|0|0|0|"},
        {"set", "*spell_slots", "Total", "0|0|2|0|0|0|0|0|0|0|"},
        {"set", "*spell_slots", "Unused", "0|0|1|0|0|0|0|0|0|0|"},
    };
    EXPECT_EQ(first->requests, expected);

    // The referee's copy of the sheet over the same rows.
    CharParser otherParser{sheettest::CharacterId()};
    // This sheet has an evaluator of its own, so the two copies have no values in common except
    // through the rows.
    auto* second = new sheettest::RecordingDataDictSheet(frame, otherParser, pickLists, rows);
    second->SetSize(0, 0, 900, 600);
    ttSheetItemSpellSlots* copy = Load(*second);
    ASSERT_NE(copy, nullptr);
    copy->RefreshFromData();
    EXPECT_EQ(copy->GetTotals(), item->GetTotals());
    EXPECT_EQ(copy->GetLeft(), item->GetLeft());
    // The sheets are destroyed here, while the rows and the second evaluator still exist. Left to
    // the frame, they would outlive these local objects that they were built with.
    first->Destroy();
    second->Destroy();
}

}  // namespace
