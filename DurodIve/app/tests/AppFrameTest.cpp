// The main frame as its constructor leaves it: menus, tools, panes, panels,
// status bar, timers and the edit tools.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/accel.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/statusbr.h>
#include <wx/stockitem.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppEvents.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppPanelLog.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/campaign/AppResourceStore.h"
#include "DurodIve/durodive/DlgLayoutArea.h"
#include "DurodIve/panels/AppPanelChat.h"
#include "DurodIve/panels/AppPanelDiceRoll.h"
#include "DurodIve/panels/AppPanelDungeonLayout.h"
#include "DurodIve/panels/AppPanelFileShare.h"
#include "DurodIve/panels/AppPanelObjects.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "GuiTestSupport.h"

namespace {

using Access = AppFrameTestAccess;

// Marks a separator row in an Item table. ExpectMenu tests for it first, so the kind and enabled
// values of such a row are fillers that are not compared.
constexpr int kSeparator = -1;

// One expected row of a menu. Rows stand in menu order, because ExpectMenu matches them by
// position and not by id.
struct Item
{
    int id;  // kSeparator for a separator
    // UTF-8 text with the "&" mnemonic and, where there is a key hint, a tab before it. For a
    // separator it is empty but not null, since it is also joined into the trace text.
    const char* label;
    wxItemKind kind;
    bool enabled;
};

// Compares a menu row by row with the expected table. The ASSERT lines return from this helper
// alone: after a null menu or a wrong count the calling test still runs its next statements.
void ExpectMenu(wxMenu* menu, const std::vector<Item>& items)
{
    ASSERT_NE(nullptr, menu);
    // Checked before the loop so that each position asked for below exists. Separators count as
    // items, so a trailing one needs its own row.
    ASSERT_EQ(items.size(), menu->GetMenuItemCount());
    for (size_t i = 0; i < items.size(); ++i) {
        const wxMenuItem* item = menu->FindItemByPosition(i);
        // Names the row in the message of a failure in this pass, for example "3 Export
        // Character". It goes out of scope with the pass.
        SCOPED_TRACE(std::to_string(i) + " " + items[i].label);
        // A separator has no command, label or kind worth comparing, so the rest of the pass is
        // skipped.
        if (items[i].id == kSeparator) {
            EXPECT_TRUE(item->IsSeparator());
            continue;
        }
        EXPECT_EQ(items[i].id, item->GetId());
        // A key hint after a tab ("\t<F9>") is shown after two spaces: the
        // toolkit would take it for an accelerator and drop it.
        wxString label = wxString::FromUTF8(items[i].label);
        // "Begin Combat\t<F5>" becomes "Begin Combat  <F5>". A label without a tab before "<"
        // passes through unchanged.
        label.Replace("\t<", "  <");
        // GetItemLabel keeps the mnemonic, so "&Quit" has to match with its ampersand; the label
        // text variant would strip it.
        EXPECT_EQ(label, item->GetItemLabel());
        // The frame's accelerator table binds the keys, not the items.
        EXPECT_EQ(nullptr, std::unique_ptr<wxAcceleratorEntry>(item->GetAccel()));
        EXPECT_EQ(items[i].kind, item->GetKind());
        EXPECT_EQ(items[i].enabled, item->IsEnabled());
        if (items[i].id != wxID_EXIT) {  // the stock item brings its own help
            EXPECT_EQ("", item->GetHelp());
        }
    }
}

// A page with an undo queue, as the durodive pages are.
class FakeDurodIvePage : public AppPanel, public AppUndoSource
{
  public:
    // Gives the page the durodive kind and fixes the first answers of its undo queue. The parent
    // window owns the page, so a test creates it with new and does not delete it.
    FakeDurodIvePage(wxWindow* parent, bool canUndo, bool canRedo)
        : AppPanel(parent, APP_PANEL_DURODIVE, "Cellar"), m_undo(canUndo), m_redo(canRedo)
    {
    }
    // Reads the flag at the moment of the call. Changing the flag notifies nobody, so a test must
    // queue EVT_WORK_QUEUE_CHANGED or call UpdateEditMenu before the tools can follow.
    bool CanUndo() const override { return m_undo; }
    bool CanRedo() const override { return m_redo; }

    // Public so that a test can change the state of a page that is already in the notebook.
    bool m_undo, m_redo;
};

// The renders of a pane manager: all of them, and those of an area that lies
// within watched (in the managed window's client coordinates).
struct RenderCount
{
    int all = 0;
    int within = 0;
    // While this is empty it contains no area, so within stays 0 and just all is counted.
    wxRect watched;

    // Starts counting the renders of manager. The handler keeps the address of this object, so a
    // test resets the counts by assigning to the same object, not by replacing it.
    void Watch(wxAuiManager& manager, wxWindow& managed)
    {
        manager.Bind(wxEVT_AUI_RENDER, [this, &managed](wxAuiManagerEvent& event) {
            ++all;
            // The update region is read while the window is being painted, and its box spans
            // everything due in that paint. With watched at (0,0) sized 100 x 100, a box from
            // (10,10) to (50,50) counts; one reaching x = 120 does not.
            if (watched.Contains(managed.GetUpdateRegion().GetBox()))
                ++within;
            // The handler runs ahead of the manager's own one. Without Skip the decorations would
            // not be drawn at all.
            event.Skip();
        });
    }
};

// Gives each test a frame of its own, built but not shown. Tests that read laid-out geometry or
// count paints call ShowAndSettle first.
class AppFrameTest : public guitest::FrameFixture<>
{
  protected:
    void SetUp() override
    {
        m_frame = MakeFrame({"Tavrinel Virtual Table Top", wxDefaultPosition, wxSize(1024, 768),
                             wxDEFAULT_FRAME_STYLE | wxSUNKEN_BORDER});
    }

    // Shows the frame and lets the event loop run, so that pending size, layout and paint events
    // are handled before a test measures anything.
    void ShowAndSettle()
    {
        m_frame->Show();
        guitest::PumpFor(150);
    }

    // This class never deletes the frame. A test that destroys it early does so through
    // DestroyFrame and then clears this pointer, which would otherwise dangle.
    AppFrame* m_frame = nullptr;
};

const wxItemKind N = wxITEM_NORMAL;
const wxItemKind C = wxITEM_CHECK;

}  // namespace

// Covers the menus attached to the bar by construction. The remaining ones exist unattached and
// are covered by the next test.
TEST_F(AppFrameTest, MenuBarHoldsTheFourMenusOfConstruction)
{
    wxMenuBar* bar = m_frame->GetMenuBar();
    ASSERT_NE(nullptr, bar);
    // The lookups by index below need four menus, so a wrong count ends the test here.
    ASSERT_EQ(4u, bar->GetMenuCount());
    EXPECT_EQ("&File", bar->GetMenuLabel(0));
    EXPECT_EQ("&DurodIves", bar->GetMenuLabel(1));
    EXPECT_EQ("&Handouts", bar->GetMenuLabel(2));
    EXPECT_EQ("&Players", bar->GetMenuLabel(3));
    EXPECT_EQ(Access::FileMenu(*m_frame), bar->GetMenu(0));

    ExpectMenu(Access::FileMenu(*m_frame), {{6000, "Setup", N, true},
                                            {kSeparator, "", N, true},
                                            {6010, "Import Token", N, true},
                                            {6011, "Export Character", N, false},
                                            {kSeparator, "", N, true},
                                            {6009, "Generate Several TTID's", N, true},
                                            {5006, "&Quit", N, true}});
    // The table above holds the literal "&Quit" and this line the toolkit's stock text, so the
    // quit item passes when both agree with its label.
    EXPECT_EQ(wxGetStockLabel(wxID_EXIT, wxSTOCK_WITH_MNEMONIC),
              Access::FileMenu(*m_frame)->FindItem(wxID_EXIT)->GetItemLabel());
    ExpectMenu(Access::DurodIvesMenu(*m_frame), {{6005, "Load Instant Durodive!", N, false},
                                                 {6004, "Recent Durodives", wxITEM_NORMAL, false},
                                                 {kSeparator, "", N, true},
                                                 {6006, "Unload Durodive", N, false},
                                                 {kSeparator, "", N, true}});
    // The row for 6004 is a submenu, not a command: it must open the very menu the frame keeps for
    // recent durodives. That menu is still empty, and its row is disabled.
    EXPECT_EQ(Access::RecentDurodIvesMenu(*m_frame),
              Access::DurodIvesMenu(*m_frame)->FindItem(6004)->GetSubMenu());
    EXPECT_EQ(0u, Access::RecentDurodIvesMenu(*m_frame)->GetMenuItemCount());
    EXPECT_EQ(0u, Access::HandoutsMenu(*m_frame)->GetMenuItemCount());
    // Character sheets and combat rounds are not built: their commands are
    // disabled.
    ExpectMenu(Access::PlayersMenu(*m_frame), {{6018, "End My Round\t<F9>", N, false},
                                               {6019, "Next Token\t<Tab>", N, false},
                                               {kSeparator, "", N, true},
                                               {6666, "Add Pet", N, true},
                                               {6667, "Add Spell Effect", N, true},
                                               {kSeparator, "", N, true}});
}

TEST_F(AppFrameTest, MenusOfARunningGameAreBuiltButNotAttached)
{
    ExpectMenu(Access::CampaignMenu(*m_frame), {{6002, "Create &Dynamic Table Top", N, false},
                                                {6001, "Create Table Top from &File", N, false},
                                                {kSeparator, "", N, true},
                                                {6008, "Create Handout", N, false},
                                                {6007, "Import Handout", N, false},
                                                {kSeparator, "", N, true},
                                                {6012, "Manage Campaign", N, false}});
    ExpectMenu(Access::RefereeMenu(*m_frame), {{6014, "Begin Combat\t<F5>", N, false},
                                               {6016, "Previous Player (Oops!)\t<F6>", N, false},
                                               {6015, "Next Player\t<F7>", N, false},
                                               {6017, "End Combat\t<F8>", N, false}});
    // ExpectMenu compares the kind and the enabled state, not whether a check item is ticked. "Map
    // Layout" is the one disabled row here, although its pane is already built.
    ExpectMenu(Access::WindowMenu(*m_frame), {{6020, "Full Screen Mode\t<F11>", C, true},
                                              {kSeparator, "", N, true},
                                              {6021, "Dice Roller", C, true},
                                              {6022, "Players", C, true},
                                              {6023, "Popup Chat", C, true},
                                              {6024, "Shared Game Objects", C, true},
                                              {6025, "Token Browser", C, true},
                                              {6027, "Map Layout", C, false},
                                              {kSeparator, "", N, true},
                                              {6026, "Toolbar", C, true}});
    // Without a ruleset the game resources menu exists but is empty, while there is no conditions
    // menu at all. Code that uses the latter must therefore allow for null.
    EXPECT_EQ(0u, m_frame->GetGameResourcesMenu()->GetMenuItemCount());
    EXPECT_EQ(nullptr, m_frame->GetConditionsMenu());
    // A menu that hangs on no bar reports a null menu bar, which is how being built but not
    // attached shows.
    for (wxMenu* menu : {Access::CampaignMenu(*m_frame), Access::RefereeMenu(*m_frame),
                         m_frame->GetGameResourcesMenu(), Access::WindowMenu(*m_frame)})
        EXPECT_EQ(nullptr, menu->GetMenuBar());
}

TEST_F(AppFrameTest, ToolBarHoldsTheDurodIveToolsWithUndoAndRedoDisabled)
{
    wxAuiToolBar* bar = Access::ToolBar(*m_frame);
    // The table below has six rows and the loop reads tools by index, so the count has to hold
    // first. It also shows that the bar has no separators.
    ASSERT_EQ(6u, bar->GetToolCount());
    const struct
    {
        int id;
        const char* label;
        const char* help;
        wxItemKind kind;
        bool enabled;
    } tools[] = {
        {6042, "Select", "Select Cursor", wxITEM_RADIO, true},
        {6047, "Doodle", "Free-form Drawing", wxITEM_RADIO, true},
        {6045, "PrivateNote", "Add Private Note", wxITEM_RADIO, true},
        {6046, "PublicNote", "Add Public Note", wxITEM_RADIO, true},
        {6043, "Undo", "Undo", wxITEM_NORMAL, false},
        {6044, "Redo", "Redo", wxITEM_NORMAL, false},
    };
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(tools[i].label);
        wxAuiToolBarItem* tool = bar->FindToolByIndex(i);
        EXPECT_EQ(tools[i].id, tool->GetId());
        EXPECT_EQ(tools[i].label, tool->GetLabel());
        EXPECT_EQ(tools[i].help, tool->GetShortHelp());
        EXPECT_EQ(tools[i].kind, tool->GetKind());
        EXPECT_EQ(tools[i].enabled, bar->GetToolEnabled(tools[i].id));
        EXPECT_TRUE(tool->GetBitmapBundle().IsOk());
    }
    // The size is checked for the four radio tools; for undo and redo the loop above asks just for
    // a valid bitmap.
    for (int id : {6042, 6047, 6045, 6046})
        EXPECT_EQ(wxSize(24, 24), bar->FindTool(id)->GetBitmapBundle().GetDefaultSize());
    EXPECT_TRUE(bar->GetGripperVisible());

    // The four picture tools are one radio group.
    bar->ToggleTool(6047, true);
    // Switching a radio tool on switches off the others of its run. Tool 6047 clears 6042 here,
    // and 6046 then clears 6047, although 6045 lies between those two.
    EXPECT_TRUE(bar->GetToolToggled(6047));
    EXPECT_FALSE(bar->GetToolToggled(6042));
    bar->ToggleTool(6046, true);
    EXPECT_FALSE(bar->GetToolToggled(6047));
}

// Checks the panes against a table in the order they were added, then the panels inside them, the
// notebook's first page and the hidden area dialog.
TEST_F(AppFrameTest, PanesAndPanelsAsBuilt)
{
    wxAuiManager& mgr = Access::PaneManager(*m_frame);
    const struct
    {
        const char* name;
        wxWindow* window;
        // Compared for the side panes, from the third row on. The captions of the tool bar and the
        // notebook rows are not compared, since those panes show none.
        const char* caption;
        int dock;
        bool shown;
    } panes[] = {
        {"tbMain", Access::ToolBar(*m_frame), "Tools", wxAUI_DOCK_TOP, true},
        {"main", Access::Notebook(*m_frame), "", wxAUI_DOCK_CENTER, true},
        {"DiceRolls", Access::DiceRollPanel(*m_frame), "Roll Dice", wxAUI_DOCK_RIGHT, true},
        {"Players", Access::PlayersPanel(*m_frame), "Players", wxAUI_DOCK_RIGHT, true},
        {"FileShare", Access::FileSharePanel(*m_frame), "Shareables", wxAUI_DOCK_RIGHT, false},
        {"Objects", Access::ObjectsPanel(*m_frame), "Objects", wxAUI_DOCK_RIGHT, false},
        {"dungeon_layout", Access::DungeonLayoutPanel(*m_frame), "Map Layout", wxAUI_DOCK_RIGHT,
         false},
        {"Chat", Access::ChatPanel(*m_frame), "Chat", wxAUI_DOCK_RIGHT, true},
    };
    // Guards the index loop: both arrays are walked with the same i, so a pane added or removed
    // has to change the table too.
    ASSERT_EQ(WXSIZEOF(panes), mgr.GetAllPanes().GetCount());
    for (size_t i = 0; i < WXSIZEOF(panes); ++i) {
        SCOPED_TRACE(panes[i].name);
        const wxAuiPaneInfo& pane = mgr.GetAllPanes()[i];
        EXPECT_EQ(panes[i].name, pane.name) << "panes are added in this order";
        EXPECT_EQ(panes[i].window, pane.window);
        EXPECT_EQ(panes[i].shown, pane.IsShown());
        EXPECT_EQ(panes[i].dock, pane.dock_direction);
        // Three cases by position: the tool bar at 0, the notebook at 1, and the side panes after
        // them, which share one set of properties.
        if (i == 0) {
            // The tool bar draws the gripper itself, in place of the manager.
            EXPECT_TRUE(pane.IsToolbar());
            EXPECT_FALSE(pane.HasCaption());
            EXPECT_FALSE(pane.IsResizable());
            // A higher layer lies further from the centre, so layer 10 keeps the tool bar outside
            // panes docked in lower layers.
            EXPECT_EQ(10, pane.dock_layer);
            EXPECT_EQ(0, pane.dock_row);
        } else if (i == 1) {
            // Added maximized; the side panes added after it stay shown
            // beside it, as the manager gives up the maximized state then.
            EXPECT_FALSE(pane.HasCaption());
        } else {
            EXPECT_EQ(panes[i].caption, pane.caption);
            EXPECT_TRUE(pane.HasCaption());
            // Closing such a pane hides its window instead of destroying it. The frame's pointers
            // to its panels depend on this.
            EXPECT_FALSE(pane.IsDestroyOnClose());
            EXPECT_TRUE(pane.HasPinButton());
            EXPECT_TRUE(pane.HasCloseButton());
            EXPECT_TRUE(pane.IsFloatable());
            EXPECT_TRUE(pane.IsMovable());
        }
    }

    const struct
    {
        AppPanel* panel;
        // The value -1 means that the window id is not compared; the loop below skips the check
        // for that row.
        int id;
        // Written as plain numbers, so renumbering the panel kinds fails here even where the code
        // still compiles.
        int32_t kind;
        const char* title;
    } panels[] = {
        {Access::PlayersPanel(*m_frame), 6030, 4, ""},
        {Access::FileSharePanel(*m_frame), 6032, 6, "Resources"},
        {Access::ObjectsPanel(*m_frame), 6029, 5, ""},
        {Access::ChatPanel(*m_frame), 6031, 2, ""},
        {Access::DiceRollPanel(*m_frame), 6037, 12, "Roll Dice"},
        {Access::DungeonLayoutPanel(*m_frame), -1, 14, "Map Layout"},
    };
    for (const auto& p : panels) {
        SCOPED_TRACE(p.title);
        EXPECT_EQ(m_frame, p.panel->GetParent());
        if (p.id != -1) {
            EXPECT_EQ(p.id, p.panel->GetId());
        }
        EXPECT_EQ(p.kind, p.panel->GetKind());
        EXPECT_EQ(p.title, p.panel->GetTitle());
        EXPECT_EQ("panel", p.panel->GetName());
        EXPECT_TRUE(p.panel->HasFlag(wxTAB_TRAVERSAL));
        EXPECT_EQ(p.panel, p.panel->GetClientData());
        EXPECT_TRUE(p.panel->GetObjectId().IsEmpty());
    }

    wxAuiNotebook* book = Access::Notebook(*m_frame);
    ASSERT_EQ(1u, book->GetPageCount());
    EXPECT_EQ("Log", book->GetPageText(0));
    EXPECT_EQ(Access::LogPanel(*m_frame), book->GetPage(0));
    EXPECT_EQ(APP_PANEL_LOG, Access::LogPanel(*m_frame)->GetKind());

    // The dialog is created together with the frame and stays hidden, so it can be fetched before
    // anyone has opened it.
    DlgLayoutArea* areas = Access::LayoutAreaDialog(*m_frame);
    ASSERT_NE(nullptr, areas);
    EXPECT_EQ("Map Encounters Editor", areas->GetTitle());
    EXPECT_EQ(m_frame, areas->GetParent());
    EXPECT_FALSE(areas->IsShown());
}

TEST_F(AppFrameTest, ClosingAPaneHidesItsPanelAndTheWindowStays)
{
    ShowAndSettle();
    wxAuiManager& mgr = Access::PaneManager(*m_frame);
    AppPanelPlayers* players = Access::PlayersPanel(*m_frame);
    // A mark on this one panel object. Finding it again after the pane is reopened shows that the
    // panel was kept and not built anew.
    players->SetObjectId(TTID("PlayersPanelStateXYZ"));
    mgr.ClosePane(mgr.GetPane("Players"));
    mgr.Update();
    EXPECT_FALSE(mgr.GetPane("Players").IsShown());
    EXPECT_FALSE(players->IsShown());
    // Show changes just the pane's record; the panel itself becomes visible when Update applies
    // the layout.
    mgr.GetPane("Players").Show();
    mgr.Update();
    EXPECT_TRUE(players->IsShown());
    EXPECT_EQ(players, Access::PlayersPanel(*m_frame));
    EXPECT_EQ(TTID("PlayersPanelStateXYZ"), players->GetObjectId());
}

TEST_F(AppFrameTest, StatusBarHasFourFieldsWithGaugeAndButtonInPlace)
{
    wxStatusBar* bar = m_frame->GetStatusBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(4, bar->GetFieldsCount());
    EXPECT_EQ("status_line", bar->GetName());
    EXPECT_EQ(0, bar->GetId());
    EXPECT_EQ("Ready", bar->GetStatusText(0));
    // A negative width is a share of what the fixed fields leave over. As the one negative field,
    // field 0 takes all of the rest.
    EXPECT_EQ(-1, bar->GetStatusWidth(0));
    // At least 100, and as wide as the button's label needs.
    EXPECT_EQ(
        std::max(100, Access::EndTurnButton(*m_frame)->GetBestSize().x + 2 * bar->GetBorderX()),
        bar->GetStatusWidth(1));
    EXPECT_EQ(100, bar->GetStatusWidth(2));
    EXPECT_EQ(75, bar->GetStatusWidth(3));
    EXPECT_EQ(wxSize(400, 300), m_frame->GetMinSize());

    wxGauge* gauge = Access::StatusGauge(*m_frame);
    wxButton* button = Access::EndTurnButton(*m_frame);
    EXPECT_EQ(bar, gauge->GetParent());
    EXPECT_EQ(0, gauge->GetRange());
    EXPECT_EQ("gauge", gauge->GetName());
    EXPECT_EQ(bar, button->GetParent());
    // The same id as the "End My Round" menu item, so the button and the menu send one and the
    // same command number.
    EXPECT_EQ(6018, button->GetId());
    EXPECT_EQ("Finished <F9>", button->GetLabel());
    EXPECT_EQ("button", button->GetName());

    ShowAndSettle();
    // The sizes go from 1024 down to 700 and up to 1200 wide, so the gauge and the button have to
    // follow the fields both when the frame shrinks and when it grows. Each size is above the
    // minimum of 400 x 300.
    for (const wxSize& size : {wxSize(1024, 768), wxSize(700, 500), wxSize(1200, 900)}) {
        SCOPED_TRACE(std::to_string(size.x));
        m_frame->SetSize(size);
        // The frame places the two controls in response to events, so these have to be handled
        // before the rectangles are read.
        guitest::PumpFor(100);
        wxRect field1, field2;
        ASSERT_TRUE(bar->GetFieldRect(1, field1));
        ASSERT_TRUE(bar->GetFieldRect(2, field2));
        EXPECT_EQ(field2, gauge->GetRect());
        EXPECT_EQ(field1, button->GetRect());
    }
}

TEST_F(AppFrameTest, FileLoggerStatusLinesGoToFieldZero)
{
    // The whole line, time included, has to arrive in field 0, in place of the "Ready" that
    // construction put there.
    m_frame->ShowLogStatus("2026-01-01 10:00:00 FE-S-1000 joined");
    EXPECT_EQ("2026-01-01 10:00:00 FE-S-1000 joined", m_frame->GetStatusBar()->GetStatusText(0));
}

TEST_F(AppFrameTest, EditToolsFollowTheCurrentDurodIvePage)
{
    wxAuiToolBar* bar = Access::ToolBar(*m_frame);
    wxAuiNotebook* book = Access::Notebook(*m_frame);
    // Can undo but not redo, the reverse of the second step below, so each of the two tools is
    // seen both enabled and disabled.
    auto* page = new FakeDurodIvePage(book, true, false);
    book->AddPage(page, "Cellar", true);
    // The queue takes ownership of the event and delivers it from the event loop, so the tools
    // change some time after this line.
    wxQueueEvent(m_frame, new wxCommandEvent(EVT_WORK_QUEUE_CHANGED, 0));
    // Waits for the tool that has to become enabled. Undo starts out disabled, so waiting for a
    // disabled tool could succeed before the event is handled; the other tool is checked after
    // this.
    ASSERT_TRUE(guitest::WaitUntil([&] { return bar->GetToolEnabled(6043); }, 1000));
    EXPECT_FALSE(bar->GetToolEnabled(6044));

    page->m_undo = false;
    page->m_redo = true;
    wxQueueEvent(m_frame, new wxCommandEvent(EVT_WORK_QUEUE_CHANGED, 0));
    ASSERT_TRUE(guitest::WaitUntil([&] { return bar->GetToolEnabled(6044); }, 1000));
    EXPECT_FALSE(bar->GetToolEnabled(6043));

    book->SetSelection(0);  // the log page: no undo queue
    // Called directly, so the tools are up to date on return and no waiting is needed.
    m_frame->UpdateEditMenu();
    EXPECT_FALSE(bar->GetToolEnabled(6043));
    EXPECT_FALSE(bar->GetToolEnabled(6044));
}

// An edit (a token moved, an undo) brings the edit tools up to date without
// laying the panes out again while they are as last laid out; a pane changed
// since is laid out by the next update.
TEST_F(AppFrameTest, EditToolsUpdateLaysOutThePanesOnlyWhenTheyChanged)
{
    ShowAndSettle();
    wxAuiManager& mgr = Access::PaneManager(*m_frame);
    AppPanelPlayers* players = Access::PlayersPanel(*m_frame);
    // Brings the panes and the tools to a settled state first, so that the next update finds
    // nothing changed.
    m_frame->UpdateEditMenu();
    const wxRect docked = players->GetRect();
    // Moved by hand, not through the manager: a layout would put it back.
    const wxRect moved(3, 3, 50, 50);
    // If the docked rectangle happened to equal the moved one, the comparisons below would prove
    // nothing.
    ASSERT_NE(docked, moved);
    players->SetSize(moved);
    m_frame->UpdateEditMenu();
    EXPECT_EQ(moved, players->GetRect());

    // Changes the pane's record without calling Update on the manager. The edit tools update has
    // to notice the difference by itself.
    mgr.GetPane("Chat").Hide();
    m_frame->UpdateEditMenu();
    EXPECT_FALSE(Access::ChatPanel(*m_frame)->IsShown());
    // The layout that hides the chat also puts the players panel back. It is compared with moved
    // and not with docked, because the panel may get another size once the chat has left the same
    // dock.
    EXPECT_NE(moved, players->GetRect());
}

// A repaint within a pane's window (a token moved on a durodive page, a list
// of a panel) leaves the pane decorations around it unpainted; one of the
// frame's own area paints them.
TEST_F(AppFrameTest, APaneRepaintLeavesThePaneDecorationsUnpainted)
{
    ShowAndSettle();
    // The toolkit hands a paint the box around all that is to be repainted:
    // a repaint of another pane in the same round (a panel's tick) makes one
    // that reaches past the watched pane, which is the frame's to paint.
    RenderCount frame;
    frame.Watch(Access::PaneManager(*m_frame), *m_frame);
    // The notebook's own pane manager draws the decorations around its page
    // and tabs.
    wxAuiNotebook* book = Access::Notebook(*m_frame);
    wxAuiManager* bookManager = wxAuiManager::GetManager(book);
    ASSERT_NE(nullptr, bookManager);
    RenderCount notebook;
    notebook.Watch(*bookManager, *book);
    // Until the first layouts are painted: the panels' own repaints from then
    // on draw no decorations either.
    auto lastChange = std::chrono::steady_clock::now();
    // No sum of renders is negative, so the first poll counts as a change and starts the quiet
    // period from there.
    int seen = -1;
    ASSERT_TRUE(guitest::WaitUntil(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (frame.all + notebook.all != seen) {
                seen = frame.all + notebook.all;
                lastChange = now;
            }
            // True once the sum has stood still for more than 300 ms. If the last render is seen
            // at 200 ms, the wait ends just after 500 ms; each further render starts the period
            // again.
            return now - lastChange > std::chrono::milliseconds(300);
        },
        10000));
    AppPanelPlayers* players = Access::PlayersPanel(*m_frame);
    int painted = 0;
    // Kept in a variable because Unbind has to be given the very functor that was bound. Skip lets
    // the pane go on to paint itself.
    auto countPaints = [&painted](wxPaintEvent& event) {
        ++painted;
        event.Skip();
    };
    // The notebook takes its background from the frame; the page it shows
    // paints its own.
    wxWindow* page = book->GetCurrentPage();
    ASSERT_NE(nullptr, page);
    for (wxWindow* pane : {static_cast<wxWindow*>(players), page}) {
        SCOPED_TRACE(std::string(pane->GetName().utf8_str()));
        // The page is a child of the notebook, so its own rectangle is not in the frame's
        // coordinates. Going through the screen works for a direct child and for a nested one
        // alike.
        frame.watched = pane->GetScreenRect();
        frame.watched.SetPosition(m_frame->ScreenToClient(frame.watched.GetPosition()));
        // The notebook's manager works in the notebook's coordinates, which are those of the
        // page's own rectangle. For the players panel, which lies outside the notebook, the empty
        // rectangle counts nothing.
        notebook.watched = pane == page ? page->GetRect() : wxRect();
        pane->Bind(wxEVT_PAINT, countPaints);
        painted = 0;
        frame.within = 0;
        notebook.within = 0;
        // Refresh only marks the area as due; the paint comes from the event loop. The counts are
        // cleared before it, so they hold what this repaint causes.
        pane->Refresh();
        // The frame paints before the windows within it.
        ASSERT_TRUE(guitest::WaitUntil([&] { return painted > 0; }, 5000));
        EXPECT_EQ(0, frame.within);
        EXPECT_EQ(0, notebook.within);
        pane->Unbind(wxEVT_PAINT, countPaints);
    }
    // Assigned in place, so the handlers bound to these two objects keep counting. The watched
    // rectangles become empty too, which is fine as just all is read from here on.
    frame = RenderCount{};
    notebook = RenderCount{};
    // The counterpart to the zeros above: both managers must render now, which shows that the
    // counters do notice a paint of the decorations.
    m_frame->Refresh();
    EXPECT_TRUE(guitest::WaitUntil([&] { return frame.all > 0 && notebook.all > 0; }, 5000));
}

TEST_F(AppFrameTest, TimersImagesAndStateOfANewFrame)
{
    EXPECT_EQ(m_frame, wxGetApp().GetMainFrame());
    EXPECT_FALSE(m_frame->IsShown());
    EXPECT_FALSE(m_frame->IsReferee());
    EXPECT_FALSE(m_frame->IsClosing());
    EXPECT_TRUE(m_frame->GetGameId().IsEmpty());
    EXPECT_TRUE(m_frame->GetPlayerId().IsEmpty());
    EXPECT_EQ(6, m_frame->GetExpectedGameListCount());

    std::vector<int> ids;
    // The data dictionary timer comes as a pointer and the others as references, so the null check
    // in the loop matters for that one.
    for (wxTimer* timer : {&Access::HeartBeatTimer(*m_frame), &Access::SpareTimer(*m_frame),
                           &Access::UploadTimer(*m_frame), &Access::DownloadTimer(*m_frame),
                           Access::DataDictTimer(*m_frame)}) {
        ASSERT_NE(nullptr, timer);
        EXPECT_FALSE(timer->IsRunning());
        EXPECT_EQ(m_frame, timer->GetOwner());
        ids.push_back(timer->GetId());
    }
    // adjacent_find sees equal neighbours only, so the ids are sorted first. The timers share one
    // owner, and their events are told apart by id.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids.end(), std::adjacent_find(ids.begin(), ids.end())) << "each timer its own id";

    ASSERT_NE(nullptr, m_frame->GetLoadingImage());
    EXPECT_EQ(wxSize(64, 64), m_frame->GetLoadingImage()->GetSize());
    EXPECT_EQ(wxSize(64, 64), m_frame->GetImageLoadingImage().GetSize());
    EXPECT_EQ(wxSize(32, 32), m_frame->GetTargetImage().GetSize());
    EXPECT_EQ(wxSize(32, 32), m_frame->GetResizeGridImage().GetSize());
    EXPECT_TRUE(m_frame->GetIcon().IsOk());
    EXPECT_EQ(32, m_frame->GetIcon().GetWidth());
    EXPECT_TRUE(m_frame->GetResourceStore().GetCacheDirectory().empty());

    // The spare timer's handler does nothing, whatever the period.
    Access::SpareTimer(*m_frame).Start(5);
    // Long enough for several ticks at a period of 5. Nothing is expected of them; the frame just
    // has to come through.
    guitest::PumpFor(30);
    Access::SpareTimer(*m_frame).Stop();

    DestroyFrame();
    m_frame = nullptr;
    EXPECT_EQ(nullptr, wxGetApp().GetMainFrame()) << "a destroyed frame leaves the slot";
}

// Stores a two-coloured PNG in the frame's resource store and reads it back through the
// application and through the frame. The colours show which way up the picture is.
TEST_F(AppFrameTest, TokenPicturesComeFromTheFramesCacheUnturnedWithoutFacing)
{
    // 20 x 10: red left half, blue right half.
    wxImage picture(20, 10);
    picture.SetRGB(wxRect(0, 0, 10, 10), 255, 0, 0);
    picture.SetRGB(wxRect(10, 0, 10, 10), 0, 0, 255);
    wxMemoryOutputStream out;
    ASSERT_TRUE(picture.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::string png(out.GetLength(), '\0');
    out.CopyTo(&png[0], png.size());
    const TTID id("TokenPictureTokenPic");
    // The length is passed along because PNG data contains zero bytes, which would end a plain C
    // string early.
    m_frame->GetResourceStore().AddResource(id, 1, 1, ResourceSubtypePng, "token.png", png.data(),
                                            png.size());

    // The application's pictures (the lobby's) are the unturned ones at the
    // size asked for.
    const wxImage lobby = wxGetApp().GetTokenImage(id, wxSize(40, 20)).ConvertToImage();
    ASSERT_EQ(wxSize(40, 20), lobby.GetSize());
    // At 40 x 20 the colours meet at x = 20, so x = 5 lies in the red half and x = 35 in the blue
    // one.
    EXPECT_EQ(255, lobby.GetRed(5, 10));
    EXPECT_EQ(255, lobby.GetBlue(35, 10));

    // Heading 255 (no facing) is the unturned picture, not a turn.
    wxPoint offset(9, 9);
    // The offset starts at (9, 9), so the (0, 0) expected below must have been written by this
    // call.
    const wxImage none = m_frame->GetTokenImage(id, 255, wxSize(20, 10), offset);
    ASSERT_EQ(wxSize(20, 10), none.GetSize());
    EXPECT_EQ(wxPoint(0, 0), offset);
    EXPECT_EQ(255, none.GetRed(2, 5));
    EXPECT_EQ(255, none.GetBlue(17, 5));
    // A quarter turn counter-clockwise stands it up, the blue half on top.
    const wxImage north = m_frame->GetTokenImage(id, 2, wxSize(20, 10), offset);
    ASSERT_EQ(wxSize(10, 20), north.GetSize());
    // In a quarter turn counter-clockwise, pixel (x, y) of the 20 x 10 picture goes to (y, 19 -
    // x). The pixel (5, 2) read here was therefore (17, 5), in the blue half.
    EXPECT_EQ(255, north.GetBlue(5, 2));
}

TEST_F(AppFrameTest, CommandsOfTheButtonReachTheFrame)
{
    int commands = 0;
    // Adds 1 for id 6018 and 0 for any other button. The event is not skipped, so it ends in this
    // handler, which runs ahead of the frame's event table.
    m_frame->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) { commands += e.GetId() == 6018; });
    wxCommandEvent click(wxEVT_BUTTON, 6018);
    click.SetEventObject(Access::EndTurnButton(*m_frame));
    // Sent to the button and not to the frame: a command event climbs from the button through the
    // status bar, its parent, to the frame. This breaks if a window on the way consumes it.
    Access::EndTurnButton(*m_frame)->ProcessWindowEvent(click);
    EXPECT_EQ(1, commands);
}
