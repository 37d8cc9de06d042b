// The sheets' list control without a pointer: rows found by id before and
// after sorting, replacing and removing, column widths worked out, the
// header's sort arrow, the record list kept in step with its rows, and a
// long list that stays one window.
#include <stdexcept>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/headerctrl.h>
#include <wx/sizer.h>

#include "DurodIve/charsheet/ttListCtrl.h"
#include "DurodIve/charsheet/ttListCtrlData.h"
#include "DurodIve/charsheet/ttSheetItem.h"
#include "GuiTestSupport.h"

namespace {

ttListItem ListRowOf(std::initializer_list<const char*> cells, const char* id,
                     const char* key = "k")
{
    wxArrayString texts;
    for (const char* cell : cells)
        texts.Add(cell);
    return ttListItem(texts, id, key, nullptr);
}

ttHeaderItem ListColumnOf(const char* title, int width, int type = TT_COLUMN_TEXT)
{
    ttHeaderItem column;
    column.Title = title;
    column.Width = width;
    column.Type = type;
    return column;
}

class ListCtrlTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "List", wxPoint(0, 0), wxSize(500, 400));
        list = new ttListCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(480, 360), 0);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(list, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        list->SetColumns({ListColumnOf("Name", 120), ListColumnOf("Level", 60, TT_COLUMN_INT)});
    }
    void TearDown() override
    {
        frame->Destroy();
        guitest::PumpFor(10);
    }

    wxFrame* frame = nullptr;
    ttListCtrl* list = nullptr;
};

TEST_F(ListCtrlTest, RowsAreFoundByIdAsTheyMove)
{
    list->Append(ListRowOf({"Ward", "1"}, "b"));
    list->Append(ListRowOf({"Spark", "0"}, "a"));
    list->Append(ListRowOf({"Veil", "2"}, "c"));
    list->Append(ListRowOf({"Spark again", "5"}, "a"));  // a second row of id "a"
    EXPECT_EQ(list->IndexOf("a"), 1);
    EXPECT_EQ(list->FindById("a")->GetAt(0), "Spark");

    list->Sort(1, false);  // level, highest first
    EXPECT_EQ(list->GetItem(0).GetAt(0), "Spark again");
    EXPECT_EQ(list->IndexOf("c"), 1);
    EXPECT_EQ(list->IndexOf("a"), 0);

    list->RemoveById("a");  // the first of the two goes; the next lookup finds the other
    EXPECT_EQ(list->GetRowCount(), 3);
    EXPECT_EQ(list->FindById("a")->GetAt(0), "Spark");

    list->ReplaceById("b", ListRowOf({"Ward", "9"}, "b"));
    EXPECT_EQ(list->FindById("b")->GetAt(1), "9");
    list->ReplaceById("zz", ListRowOf({"nobody"}, "zz"));  // no such row: nothing
    EXPECT_EQ(list->IndexOf("zz"), -1);
    EXPECT_THROW(list->ReplaceAt(7, ListRowOf({"x"}, "x")), std::out_of_range);

    list->SelectById("c");
    EXPECT_EQ(list->GetSelection(), list->IndexOf("c"));
    list->SelectById("unknown");
    EXPECT_EQ(list->GetSelection(), -1);

    list->RemoveAll();
    EXPECT_EQ(list->GetRowCount(), 0);
    EXPECT_EQ(list->FindById("b"), nullptr);
}

TEST_F(ListCtrlTest, UnsetWidthsComeFromTheGuideOrTheRowHeight)
{
    ttHeaderItem guided = ListColumnOf("Guided", -1);
    guided.WidthGuide = "A rather long sample text";
    list->SetColumns({guided, ListColumnOf("Bare", -1), ListColumnOf("Fixed", 33)});
    const std::vector<ttHeaderItem>& columns = list->GetColumns();
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].Width, list->GetTextExtent("A rather long sample text").x);
    EXPECT_EQ(columns[1].Width,
              list->GetTextExtent("Hy^").y + ttSystemMetric(wxSYS_EDGE_Y, list, 2));
    EXPECT_EQ(columns[2].Width, 33);
    EXPECT_EQ(list->header->GetColumnCount(), 3u);
    EXPECT_EQ(list->header->GetColumn(2).GetMinWidth(), 20);
}

// A header click moves the arrow and reports the new direction; the rows
// stay where they are until their user sorts them.
TEST_F(ListCtrlTest, HeaderClicksReportTheDirectionAndLeaveTheRows)
{
    list->Append(ListRowOf({"b", "1"}, "1"));
    list->Append(ListRowOf({"a", "2"}, "2"));
    std::vector<std::pair<int, bool>> clicks;
    list->Bind(ttEVT_LIST_COL_CLICK,
               [&](ttListCtrlEvent& e) { clicks.emplace_back(e.Column, e.Flag); });
    auto click = [&](int column) {
        wxHeaderCtrlEvent event(wxEVT_HEADER_CLICK, list->header->GetId());
        event.SetEventObject(list->header);
        event.SetColumn(column);
        list->header->GetEventHandler()->ProcessEvent(event);
        guitest::PumpFor(20);
    };
    click(0);
    click(0);
    click(1);
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(clicks[0], std::make_pair(0, true));
    EXPECT_EQ(clicks[1], std::make_pair(0, false));
    EXPECT_EQ(clicks[2], std::make_pair(1, true));
    EXPECT_FALSE(list->GetColumns()[0].SortKey);
    EXPECT_TRUE(list->GetColumns()[1].SortKey);
    EXPECT_TRUE(list->GetColumns()[1].Ascending);
    EXPECT_EQ(list->GetItem(0).GetAt(0), "b");
}

// A dragged column takes its cells with it: the hit test follows the
// header's order.
TEST_F(ListCtrlTest, CellsFollowTheHeadersColumnOrder)
{
    wxHeaderCtrlEvent event(wxEVT_HEADER_END_REORDER, list->header->GetId());
    event.SetEventObject(list->header);
    event.SetColumn(1);
    event.SetNewOrder(0);
    list->header->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(list->list->ColumnAt(5), 1);
    EXPECT_EQ(list->list->ColumnAt(65), 0);
    // The header moves the column itself once the event is allowed; columns
    // set again with the same count keep that order.
    wxArrayInt order;
    order.push_back(1);
    order.push_back(0);
    list->header->SetColumnsOrder(order);
    list->SetColumns(list->GetColumns());
    EXPECT_EQ(list->list->ColumnAt(5), 1);
}

TEST_F(ListCtrlTest, TenThousandRowsAreOneWindow)
{
    for (int i = 0; i < 10000; ++i)
        list->Append(ListRowOf({"row", "1"}, "r", "k"));
    list->RefreshAll();
    guitest::PumpFor(50);
    EXPECT_TRUE(list->list->GetChildren().empty());
    list->ScrollToRow(9000);
    guitest::PumpFor(50);
    EXPECT_EQ(list->GetVisibleBegin(), 9000);
    EXPECT_GT(list->GetVisibleEnd(), 9000);
    EXPECT_LE(list->GetVisibleEnd(), 10000);
}

struct Record
{
    std::string name;
};

TEST(RecordListTest, RecordsStayWithTheirRows)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Records");
    auto* list =
        new ttListCtrlData<Record>(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 200), 0);
    list->AddRow(ListRowOf({"a"}, "1"), Record{"first"});
    list->AddRow(ListRowOf({"b"}, "2"), Record{"second"});
    list->AddRow(ListRowOf({"c"}, "3"), Record{"third"});
    list->RemoveAt(0);
    EXPECT_EQ(list->GetRecordCount(), 2);
    EXPECT_EQ(list->GetRecord(0).name, "second");
    EXPECT_EQ(list->GetRow(0).GetAt(0), "b");
    list->SetRow(1, ListRowOf({"z"}, "9"), Record{"replaced"});
    EXPECT_EQ(list->GetRecord(1).name, "replaced");
    EXPECT_EQ(list->GetRow(1).GetAt(0), "z");
    EXPECT_THROW(list->GetRecord(2), std::out_of_range);
    list->RemoveAll();
    EXPECT_EQ(list->GetRecordCount(), 0);
    EXPECT_THROW(list->GetRecord(0), std::out_of_range);
    frame->Destroy();
    guitest::PumpFor(10);
}

}  // namespace
