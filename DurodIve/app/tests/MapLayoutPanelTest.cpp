// The map layout panel in the main frame: the label New Area gives, the
// info and narration texts, the rows and tools after Delete Area (the rows
// follow the areas at once, and rows past the areas draw nothing), Narrate
// without a narration, the panel following layout events of others, and
// the lists of it and of the chat pane where the pane is too low for them.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/scrolbar.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/durodive/DlgLayoutArea.h"
#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/panels/AppPanelChat.h"
#include "DurodIve/panels/AppPanelDungeonLayout.h"
#include "DurodIve/panels/ChatListBox.h"

namespace {

using Access = AppFrameTestAccess;
using Panel = AppPanelDungeonLayout;

const TTID kGame("GAMELAYOUT0000000001");
const TTID kReferee("REFEREELAYOUT0000001");
const TTID kCave("CAVELAYOUTCAVELAYOU1");
const TTID kTower("TOWERLAYOUTTOWERLAY2");

std::vector<DurodIveArea> Areas(const std::vector<std::string>& labels)
{
    std::vector<DurodIveArea> areas;
    for (const std::string& label : labels)
        areas.emplace_back(TTID::Generate(), wxString::FromUTF8(label), "Narration of " + label,
                           "Notes of " + label);
    return areas;
}

TEST(MapLayoutTexts, NewAreaTakesTheWordAndOneMoreThanTheHighestNumber)
{
    const std::string longWord(85, 'x');
    const struct
    {
        std::vector<std::string> labels;
        std::string label;
    } cases[] = {
        {{}, "Area 1"},
        {{"Area 1", "Area 2"}, "Area 3"},
        {{"Room 7", "Area 2"}, "Room 8"},
        {{"Room 7", "Cave 7"}, "Room 8"},
        {{"Area 2", "Room 1"}, "Area 3"},
        {{"Hall", "Crypt", "Gate"}, "Area 4"},
        // More than 80 letters before the number: read as a word alone.
        {{longWord + " 9"}, "Area 2"},
        {{"Level -3", "Hall"}, "Area 3"},
        {{"Höhle 4"}, "Höhle 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.label, Panel::NewAreaLabel(Areas(c.labels)).utf8_string());
    }
}

TEST(MapLayoutTexts, InfoAndNarrationShowOnlyWhatIsThere)
{
    EXPECT_EQ("CR: 2 / Exp: 450", Panel::InfoText("2", "450"));
    EXPECT_EQ("CR: 2", Panel::InfoText("2", ""));
    EXPECT_EQ("Exp: 450", Panel::InfoText("", "450"));
    EXPECT_EQ("", Panel::InfoText("", ""));
    EXPECT_EQ("<b>Hall:&nbsp;</b>\"<i>It is <u>dark</u>.</i>\"",
              Panel::NarrationHtml("Hall", "It is <u>dark</u>."));
    EXPECT_EQ("\"<i>Dark.</i>\"", Panel::NarrationHtml("", "Dark."));
}

class MapLayoutPanelTest : public guitest::FrameFixture<>
{
  protected:
    void SetUp() override
    {
        m_frame = MakeFrame();
        m_frame->SetGameIdentity(kGame, kReferee, kReferee);
        m_frame->Show();
        Keep(kCave, {"Hall", "Crypt", "Gate"});
        Keep(kTower, {"Stair", "Roof"});
        m_frame->ShowDungeonLayout(kCave);
        guitest::PumpFor(50);
    }
    void Keep(const TTID& id, const std::vector<std::string>& labels)
    {
        DurodIveParameters record;
        record.DurodIveId = id;
        record.MapLayout = Areas(labels);
        ASSERT_NE(nullptr, m_frame->KeepDurodIveParameters(id, record));
    }
    Panel& Layout() { return *Access::DungeonLayoutPanel(*m_frame); }
    DurodIveParameters& Record(const TTID& id) { return *m_frame->FindDurodIveParameters(id); }
    // A click on the row, as the list reports it.
    void Select(int row)
    {
        DungeonLayoutListBox& list = *Layout().GetList();
        list.SetSelection(row);
        wxCommandEvent click(wxEVT_LISTBOX, list.GetId());
        click.SetInt(row);
        click.SetEventObject(&list);
        list.GetEventHandler()->ProcessEvent(click);
    }
    void Tool(int id) { Layout().GetToolBar()->OnLeftClick(id, false); }
    // The rows' labels as the record gives them, "*" after the selected one.
    std::vector<std::string> Rows()
    {
        DungeonLayoutListBox& list = *Layout().GetList();
        std::vector<std::string> rows;
        const auto& areas = Record(Layout().GetDurodIve()).MapLayout;
        for (size_t i = 0; i < list.GetItemCount(); ++i)
            rows.push_back((i < areas.size() ? areas[i].Label.utf8_string() : "(past the areas)") +
                           (int(i) == list.GetSelection() ? "*" : ""));
        return rows;
    }
    // Which of the area tools are enabled, as "dsrhn" with "-" for each off.
    std::string AreaTools()
    {
        wxToolBar& tools = *Layout().GetToolBar();
        std::string out;
        const std::pair<int, char> ids[] = {{Panel::ID_DELETE_AREA, 'd'},
                                            {Panel::ID_SET_DIMENSIONS, 's'},
                                            {Panel::ID_REVEAL, 'r'},
                                            {Panel::ID_HIDE, 'h'},
                                            {Panel::ID_NARRATE, 'n'}};
        for (const auto& [id, letter] : ids)
            out += tools.GetToolEnabled(id) ? letter : '-';
        return out;
    }

    AppFrame* m_frame = nullptr;
};

TEST_F(MapLayoutPanelTest, AfterDeleteAreaTheRowsFollowTheAreasAndNoneIsSelected)
{
    const struct
    {
        int row;
        std::vector<std::string> rows;
    } cases[] = {
        {0, {"Crypt", "Gate"}},
        {1, {"Hall", "Gate"}},
        {2, {"Hall", "Crypt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        Record(kCave).MapLayout = Areas({"Hall", "Crypt", "Gate"});
        Layout().SetDurodIve(kCave);
        ASSERT_TRUE(Layout().GetToolBar()->GetToolEnabled(Panel::ID_NEW_AREA));
        EXPECT_EQ("-----", AreaTools());
        Select(c.row);
        EXPECT_EQ(Record(kCave).MapLayout[size_t(c.row)].AreaId, Record(kCave).CurrentArea);
        EXPECT_EQ("dsrhn", AreaTools());

        Tool(Panel::ID_DELETE_AREA);
        EXPECT_EQ(c.rows, Rows());
        EXPECT_EQ(TTID_NONE, Record(kCave).CurrentArea);
        EXPECT_EQ("-----", AreaTools());
        // Once the layout event has gone round, still so.
        guitest::PumpFor(50);
        EXPECT_EQ(c.rows, Rows());
    }
    // Down to none: every row goes, and a row asked for past the areas
    // draws nothing and measures as a standard row.
    for (int left = 2; left > 0; --left) {
        Select(0);
        Tool(Panel::ID_DELETE_AREA);
        EXPECT_EQ(size_t(left - 1), Layout().GetList()->GetItemCount());
    }
    guitest::PumpFor(50);
    DungeonLayoutListBox& list = *Layout().GetList();
    wxBitmap canvas(200, 60);
    wxMemoryDC dc(canvas);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    list.OnDrawItem(dc, wxRect(0, 0, 200, 60), 3);
    wxImage drawn = canvas.ConvertToImage();
    for (int y = 0; y < 60; y += 3)
        for (int x = 0; x < 200; x += 3)
            ASSERT_EQ(255, drawn.GetRed(x, y)) << "nothing drawn at " << x << "," << y;
    EXPECT_EQ(list.GetStandardRowHeight(), list.OnMeasureItem(3));
}

TEST_F(MapLayoutPanelTest, NewAreaAddsASelectedRowAndNarrateWithoutTextOnlySaysSo)
{
    Tool(Panel::ID_NEW_AREA);
    EXPECT_EQ((std::vector<std::string>{"Hall", "Crypt", "Gate", "Area 4*"}), Rows());
    const DurodIveArea& added = Record(kCave).MapLayout.back();
    EXPECT_EQ(added.AreaId, Record(kCave).CurrentArea);
    EXPECT_EQ("Put player information here.", added.Narrate);
    EXPECT_EQ("Put private notes here.", added.GmNotes);
    EXPECT_TRUE(added.Rects.empty());
    EXPECT_EQ("dsrhn", AreaTools());

    Record(kCave).MapLayout.back().Narrate.clear();
    m_frame->SetStatusText("Ready", 0);
    Tool(Panel::ID_NARRATE);
    EXPECT_EQ("Nothing to narrate!", m_frame->GetStatusBar()->GetStatusText(0));
    // The current area cleared elsewhere while the row stays selected:
    // there is nothing to narrate, and nothing is said.
    Record(kCave).CurrentArea = TTID_NONE;
    m_frame->SetStatusText("Ready", 0);
    Tool(Panel::ID_NARRATE);
    EXPECT_EQ("Ready", m_frame->GetStatusBar()->GetStatusText(0));
    guitest::PumpFor(50);
}

// A choice of the area dialog, or an edit of a durodive window.
wxObject* Sender(wxEventType type, DlgLayoutArea& dialog)
{
    static wxObject window;
    return type == EVT_DURODIVE_AREA_SELECTED ? static_cast<wxObject*>(&dialog) : &window;
}

TEST_F(MapLayoutPanelTest, ThePanelFollowsTheLayoutEventsOfOthers)
{
    DlgLayoutArea& dialog = *Access::LayoutAreaDialog(*m_frame);
    const TTID roof = Record(kTower).MapLayout[1].AreaId;
    const TTID crypt = Record(kCave).MapLayout[1].AreaId;
    const struct
    {
        const char* what;
        wxEventType type;
        TTID durodive;
        TTID area;
        TTID shown;
        std::vector<std::string> rows;
    } cases[] = {
        {"another durodive's area chosen",
         EVT_DURODIVE_AREA_SELECTED,
         kTower,
         roof,
         kTower,
         {"Stair", "Roof*"}},
        {"an area of the shown one chosen",
         EVT_DURODIVE_AREA_SELECTED,
         kTower,
         TTID_NONE,
         kTower,
         {"Stair", "Roof"}},
        {"an area edited",
         EVT_DURODIVE_AREA_CHANGED,
         kCave,
         crypt,
         kCave,
         {"Hall", "Crypt*", "Gate"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_frame->GetEventHandler()->QueueEvent(
            new DurodIveLayoutEvent(c.type, c.durodive, Sender(c.type, dialog), c.area));
        guitest::PumpFor(50);
        EXPECT_EQ(c.shown, Layout().GetDurodIve());
        EXPECT_EQ(c.rows, Rows());
    }
    // The area edited on a map is loaded into the area dialog, which stays
    // hidden.
    EXPECT_EQ(kCave, dialog.GetDurodIveId());
    EXPECT_FALSE(dialog.IsShown());
    // The panel's own events do not move it.
    Select(2);
    guitest::PumpFor(50);
    EXPECT_EQ((std::vector<std::string>{"Hall", "Crypt", "Gate*"}), Rows());
}

}  // namespace

// A pane squeezed below what its list's scroll bar needs (the frame's side
// panes share the frame's height) shows only its other controls, with no
// message of the toolkit; given room again, the list comes back in it.
TEST_F(MapLayoutPanelTest, ListsOfLowPanesHideUntilTheirScrollBarFits)
{
    auto* probe =
        new wxScrollBar(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    const int least = probe->GetBestSize().y;
    probe->Destroy();
    ASSERT_GT(least, 0);

    AppPanelChat& chat = *Access::ChatPanel(*m_frame);
    const int tools = Layout().GetToolBar()->GetBestSize().y;
    const int line =
        std::max(chat.GetRecipients()->GetBestSize().y, chat.GetChatEntry()->GetBestSize().y);
    struct Pane
    {
        const char* name;
        wxWindow* panel;
        wxWindow* list;
        int below;  // the height of what lies under the list
    };
    const Pane panes[] = {{"map layout", &Layout(), Layout().GetList(), tools},
                          {"chat", &chat, chat.GetList(), line}};
    const struct
    {
        int listHeight;
        bool shown;
    } cases[] = {{least - 1, false}, {least / 2, false}, {least, true}, {least + 60, true}};
    for (const Pane& pane : panes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(pane.name) + " " + std::to_string(c.listHeight));
            pane.panel->SetSize(203, c.listHeight + pane.below);
            pane.panel->Layout();
            guitest::PumpFor(30);
            EXPECT_EQ(c.shown, pane.list->IsShown());
            if (c.shown) {
                EXPECT_EQ(c.listHeight, pane.list->GetSize().y);
            }
        }
    }
}
