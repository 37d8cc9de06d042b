// The list control under the real pointer: the check column's edges, clicks
// on boolean, link and pick cells, a right click's column, a double click,
// and the clicks the control refuses (no row under the pointer, a row
// without the clicked cell).
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "DurodIve/charsheet/ttListCtrl.h"
#include "DurodIve/rules/ListDataStore.h"
#include "GuiTestSupport.h"

namespace {

// Every list event the control raised, in order.
struct ListEvents
{
    struct Seen
    {
        wxEventType type;
        int column;
        int row;
        bool flag;
        wxString text;
    };
    explicit ListEvents(wxWindow* window)
    {
        for (wxEventTypeTag<ttListCtrlEvent> type :
             {ttEVT_LIST_ITEM_CLICK, ttEVT_LIST_ITEM_CHECK, ttEVT_LIST_BOOL_TOGGLE,
              ttEVT_LIST_LINK_CLICK, ttEVT_LIST_PICK_CLICK, ttEVT_LIST_ITEM_RIGHT_CLICK,
              ttEVT_LIST_ITEM_ACTIVATED})
            window->Bind(type, [this](ttListCtrlEvent& e) {
                seen.push_back({e.GetEventType(), e.Column, e.GetInt(), e.Flag, e.GetString()});
            });
    }
    std::vector<Seen> seen;
};

class ListCtrlInput : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Clicks", wxPoint(0, 0), wxSize(600, 400));
        list = new ttListCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(580, 380), 0);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(list, 1, wxEXPAND);
        frame->SetSizer(sizer);
        std::vector<ttHeaderItem> columns(4);
        const int types[4] = {TT_COLUMN_TEXT, TT_COLUMN_BOOL, TT_COLUMN_LINK, TT_COLUMN_PICK};
        for (size_t i = 0; i < columns.size(); ++i) {
            columns[i].Title = wxString::Format("C%d", int(i));
            columns[i].Width = 100;
            columns[i].Type = types[i];
        }
        list->SetColumns(columns);
        events = std::make_unique<ListEvents>(frame);
        frame->Show();
        frame->Raise();
        frame->Layout();
        guitest::WaitUntil([&] { return frame->IsShownOnScreen(); }, 2000);
        guitest::PumpFor(150);
    }
    void TearDown() override
    {
        frame->Destroy();
        guitest::PumpFor(10);
    }
    void AddRow(std::initializer_list<const char*> cells, const char* id)
    {
        wxArrayString texts;
        for (const char* cell : cells)
            texts.Add(cell);
        list->Append(ttListItem(texts, id, id, nullptr));
        list->RefreshAll();
    }
    // The middle of the row's height at x in the list's coordinates.
    wxPoint RowPoint(int row, int x) const
    {
        const int h = list->list->GetRowHeight();
        return wxPoint(x, row * h + h / 2);
    }
    void Click(const wxPoint& at, int button = wxMOUSE_BTN_LEFT)
    {
        ASSERT_TRUE(sim.MouseMove(list->list->ClientToScreen(at)));
        guitest::PumpFor(40);
        ASSERT_TRUE(sim.MouseClick(button));
        guitest::PumpFor(60);
    }
    // Waits for count events in all.
    bool WaitEvents(size_t count)
    {
        return guitest::WaitUntil([&] { return events->seen.size() >= count; }, 2000);
    }

    wxFrame* frame = nullptr;
    ttListCtrl* list = nullptr;
    std::unique_ptr<ListEvents> events;
    wxUIActionSimulator sim;
};

// The check column is x 1 to 39; x 0 is left of it and falls off every
// column, x 40 is the first column's.
TEST_F(ListCtrlInput, CheckColumnEdges)
{
    list->SetCheckMode(true);
    AddRow({"a", "0", "Link", ""}, "a");
    struct Case
    {
        int x;
        wxEventType type;
        int column;
        bool checked;
    };
    const Case cases[] = {
        {0, ttEVT_LIST_ITEM_CLICK, -1, false},
        {1, ttEVT_LIST_ITEM_CHECK, -1, true},
        {39, ttEVT_LIST_ITEM_CHECK, -1, false},
        {40, ttEVT_LIST_ITEM_CLICK, 0, false},
    };
    for (const Case& c : cases) {
        guitest::PumpFor(600);  // apart, so that no two clicks make a double click
        const size_t before = events->seen.size();
        Click(RowPoint(0, c.x));
        ASSERT_TRUE(WaitEvents(before + 1)) << "x " << c.x;
        const ListEvents::Seen& seen = events->seen[before];
        EXPECT_EQ(seen.type, c.type) << "x " << c.x;
        EXPECT_EQ(seen.column, c.column) << "x " << c.x;
        EXPECT_EQ(list->GetItem(0).Checked, c.checked) << "x " << c.x;
        if (c.type == ttEVT_LIST_ITEM_CHECK) {
            EXPECT_EQ(seen.flag, c.checked) << "x " << c.x;
        }
    }
    // A right click at 120 reports the column under 120 (the second), the
    // check column not counted off.
    const size_t before = events->seen.size();
    Click(RowPoint(0, 120), wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(WaitEvents(before + 1));
    EXPECT_EQ(events->seen[before].type, ttEVT_LIST_ITEM_RIGHT_CLICK);
    EXPECT_EQ(events->seen[before].column, 1);

    // Below the last row the check column has nothing to mark.
    const size_t quiet = events->seen.size();
    Click(RowPoint(5, 20));
    guitest::PumpFor(150);
    EXPECT_EQ(events->seen.size(), quiet);
}

// A boolean cell toggles between "1" and "0" by what it reads as; a row that
// lacks the cell is left alone.
TEST_F(ListCtrlInput, BooleanTogglesByTheCellsNumber)
{
    const struct
    {
        const char* cell;
        const char* after;
        bool flag;
    } cases[] = {{"0", "1", true},  {"abc", "1", true}, {"", "1", true},
                 {"1", "0", false}, {"2", "0", false},  {"-1", "0", false}};
    for (const auto& c : cases)
        AddRow({"row", c.cell, "x", ""}, c.cell);
    AddRow({"short"}, "short");
    for (int row = 0; row < int(std::size(cases)); ++row) {
        const size_t before = events->seen.size();
        Click(RowPoint(row, 150));
        ASSERT_TRUE(WaitEvents(before + 1)) << cases[row].cell;
        EXPECT_EQ(events->seen[before].type, ttEVT_LIST_BOOL_TOGGLE) << cases[row].cell;
        EXPECT_EQ(events->seen[before].row, row);
        EXPECT_EQ(events->seen[before].column, 1);
        EXPECT_EQ(events->seen[before].flag, cases[row].flag) << cases[row].cell;
        EXPECT_EQ(list->GetItem(row).GetAt(1), cases[row].after) << cases[row].cell;
    }
    guitest::SaveScreenshot(frame, "list_control_toggles");
    const size_t quiet = events->seen.size();
    Click(RowPoint(int(std::size(cases)), 150));
    guitest::PumpFor(150);
    EXPECT_EQ(events->seen.size(), quiet);
    EXPECT_EQ(list->GetItem(int(std::size(cases))).GetCount(), 1u);
}

// A link click carries the cell's text, taken through the data store's field
// of the column's node when the list has a store; a pick cell reports its
// column; a double click activates the row.
TEST_F(ListCtrlInput, LinkPickAndDoubleClick)
{
    ListDataStore store;
    store.Add(ListDataField("link_text", TT_COLUMN_TEXT, "link_text", LIST_STORE_REMOTE));
    store.Add(ListDataField("name", TT_COLUMN_TEXT, "name", LIST_STORE_REMOTE));
    std::vector<ttHeaderItem> columns = list->GetColumns();
    columns[0].Node = "name";
    columns[2].Node = "link_text";
    list->SetColumns(columns);
    list->list->SetDataStore(store);
    AddRow({"Follow me", "Dagger"}, "d");

    Click(RowPoint(0, 250));
    ASSERT_TRUE(WaitEvents(1));
    EXPECT_EQ(events->seen[0].type, ttEVT_LIST_LINK_CLICK);
    EXPECT_EQ(events->seen[0].text, "Follow me");
    EXPECT_EQ(events->seen[0].column, 2);

    list->list->SetDataStore(ListDataStore());
    AddRow({"x", "0", "y", ""}, "p");
    Click(RowPoint(1, 310));
    ASSERT_TRUE(WaitEvents(2));
    EXPECT_EQ(events->seen[1].type, ttEVT_LIST_PICK_CLICK);
    EXPECT_EQ(events->seen[1].column, 3);
    EXPECT_EQ(events->seen[1].row, 1);

    const size_t before = events->seen.size();
    ASSERT_TRUE(sim.MouseMove(list->list->ClientToScreen(RowPoint(1, 20))));
    guitest::PumpFor(40);
    ASSERT_TRUE(sim.MouseDblClick());
    ASSERT_TRUE(guitest::WaitUntil(
        [&] {
            for (size_t i = before; i < events->seen.size(); ++i)
                if (events->seen[i].type == ttEVT_LIST_ITEM_ACTIVATED)
                    return true;
            return false;
        },
        2000));
    EXPECT_EQ(list->GetSelection(), 1);
}

}  // namespace
