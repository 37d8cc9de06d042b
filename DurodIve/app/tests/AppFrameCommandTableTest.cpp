// The frame's command table drives its menus, tool bar and status-bar
// button: in a referee's and in a player's frame, every entry, tool and
// button that is enabled has a handler, which answers it; the commands not
// built yet are disabled and nothing answers them; commands chosen from
// the built menus and tools do their work; and a walk of every enabled
// entry and tool, each with what it must do stated and checked.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/menu.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppFrameCommandTable.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/WorkQueue.h"
#include "DurodIve/session/CombatRounds.h"
#include "GuiTestSupport.h"
#include "TtGameLib/NetList.h"

namespace {

using Access = AppFrameTestAccess;

const TTID kGame("GAME0000000000000001");
const TTID kReferee("REFEREE0000000000001");
const TTID kPlayer("PLAYER00000000000001");
const TTID kDurodIve("DURODIVE000000000001");

TEST(AppFrameCommandTable, RowsAreOrderedAndEveryLaidOutCommandHasItsRow)
{
    const std::vector<AppCommandRow>& rows = AppFrameCommandRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].first);
        EXPECT_LE(rows[i].first, rows[i].last);
        if (i > 0) {
            EXPECT_LT(rows[i - 1].last, rows[i].first) << "ascending, no overlaps";
        }
        EXPECT_EQ(&rows[i], FindAppFrameCommand(rows[i].first));
        EXPECT_EQ(&rows[i], FindAppFrameCommand(rows[i].last));
    }
    EXPECT_EQ(nullptr, FindAppFrameCommand(6013));
    EXPECT_EQ(nullptr, FindAppFrameCommand(7076));

    std::set<int> laidOut;
    for (const AppMenuLayout& layout : AppFrameMenuLayout())
        for (int id : layout.entries) {
            if (id == kMenuSeparator)
                continue;
            SCOPED_TRACE(id);
            const AppCommandRow* row = FindAppFrameCommand(id);
            ASSERT_NE(nullptr, row);
            EXPECT_NE(nullptr, row->label);
            EXPECT_TRUE(laidOut.insert(id).second) << "in one menu once";
        }
    for (int id : AppFrameToolBarLayout()) {
        const AppCommandRow* row = FindAppFrameCommand(id);
        ASSERT_NE(nullptr, row) << id;
        EXPECT_NE(nullptr, row->picture) << id;
        EXPECT_EQ(0u, laidOut.count(id)) << "a tool has no menu entry";
    }
}

// Every entry of the menu and of its sub-menus, sub-menus included.
void CollectItems(wxMenu& menu, std::vector<wxMenuItem*>& items)
{
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        items.push_back(item);
        if (wxMenu* sub = item->GetSubMenu())
            CollectItems(*sub, items);
    }
}

// A referee's (true) or a player's frame as the game start leaves it, with
// a current durodive page that has an edit to undo, and entries of the
// kinds the running game adds: a durodive, two members and the ruleset's
// lists (one in a group).
class CommandTableTest : public guitest::FrameFixture<::testing::TestWithParam<bool>>
{
  protected:
    void SetUp() override
    {
        m_frame = MakeFrame({"Tavrinel Virtual Table Top", wxDefaultPosition, wxSize(1024, 768),
                             wxDEFAULT_FRAME_STYLE | wxSUNKEN_BORDER});
        m_frame->SetGameIdentity(kGame, Referee() ? kReferee : kPlayer, kReferee);
        // The members' sheets come from the shipped ruleset.
        m_rules = wxGetApp().GetConfig().Directories().rules;
        wxGetApp().GetConfig().Directories().rules = TT_SAMPLE_RULES_DIR;
        m_frame->AttachGameMenus();
        NetMsg row;
        row.addString("LABEL", "Cellar");
        ASSERT_TRUE(m_frame->OpenDurodIve(kDurodIve, row, false));
        WorkQueue* queue = m_frame->FindDurodIvePage(kDurodIve)->GetWorkQueue();
        queue->Add(queue->NewAnnotate(ttRect{10, 10, 80, 20}, "trap", true));
        m_frame->UpdateEditMenu();

        Access::DurodIvesMenu(*m_frame)->Append(6874, "Cellar");
        Member(kReferee, "Dungeon Master");
        Member(kPlayer, "Grim");
        wxMenu* resources = m_frame->GetGameResourcesMenu();
        resources->Append(6050, "Spells");
        auto* group = new wxMenu;
        group->Append(6051, "Monsters");
        resources->AppendSubMenu(group, "Bestiary");
    }

    void TearDown() override
    {
        FrameFixture::TearDown();
        wxGetApp().GetConfig().Directories().rules = m_rules;
    }

    static bool Referee() { return GetParam(); }

    void Member(const TTID& id, const char* character)
    {
        NetMsg row;
        row.addString("PLAYER_ID", id.str());
        row.addBool("ACTIVE", true);
        row.addString("CHARACTER_NAME", character);
        row.addString("PLAYER_NAME", "Ann");
        NetListEvent event(NetListEventAdded, EVT_NET_LIST_ITEM, &row, nullptr);
        m_frame->OnListLoginUpdate(event);
    }

    // Each menu of the bar opens, as the toolkit tells the frame; then every
    // entry of the bar's menus.
    std::vector<wxMenuItem*> OpenedMenuItems()
    {
        wxMenuBar* bar = m_frame->GetMenuBar();
        std::vector<wxMenuItem*> items;
        for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
            wxMenuEvent open(wxEVT_MENU_OPEN, 0, bar->GetMenu(i));
            m_frame->ProcessWindowEvent(open);
        }
        for (size_t i = 0; i < bar->GetMenuCount(); ++i)
            CollectItems(*bar->GetMenu(i), items);
        return items;
    }

    // True when one of the frame's handlers answered the command.
    bool Answered(const wxEventType& type, int id)
    {
        wxCommandEvent event(type, id);
        return m_frame->ProcessWindowEvent(event);
    }

    AppFrame* m_frame = nullptr;
    std::vector<std::pair<int, int>> m_modes;  // command, mode
    wxString m_rules;                          // the rules folder before the case
};

}  // namespace

TEST_P(CommandTableTest, OnlyCommandsWithAHandlerAreEnabledAndEachAnswers)
{
    ASSERT_EQ(Referee() ? 8u : 6u, m_frame->GetMenuBar()->GetMenuCount());
    int dialogs = 0;
    guitest::ScopedDialogAnswer cancel([&](wxDialog*) {
        ++dialogs;
        return int(wxID_CANCEL);
    });

    // What is disabled, and why: not built (no handler), or its condition
    // (the turn commands are the referee's, and a player's on their own
    // combat turn only; a player opens the own sheet only, 6566, the referee
    // every sheet).
    std::set<int> expected = {6011};
    if (Referee())
        expected.insert({6002, 6008});
    else
        expected.insert({6004, 6005, 6006, 6027, 6018, 6019, 6565});

    std::set<int> disabled;
    std::vector<int> enabled;
    for (wxMenuItem* item : OpenedMenuItems()) {
        const int id = item->GetId();
        const AppCommandRow* row = FindAppFrameCommand(id);
        SCOPED_TRACE(item->GetItemLabelText().utf8_string());
        if (item->IsSubMenu() && !row) {  // a group of entries: enabled with one of them
            bool anyEnabled = false;
            for (const wxMenuItem* entry : item->GetSubMenu()->GetMenuItems())
                anyEnabled = anyEnabled || entry->IsEnabled();
            EXPECT_EQ(anyEnabled, item->IsEnabled());
            continue;
        }
        ASSERT_NE(nullptr, row) << id;
        if (!item->IsEnabled()) {
            disabled.insert(id);
            if (!row->handler) {
                EXPECT_FALSE(Answered(wxEVT_MENU, id)) << "nothing answers it";
            }
            continue;
        }
        if (!item->IsSubMenu()) {
            EXPECT_NE(nullptr, row->handler);
            enabled.push_back(id);
        }
    }
    EXPECT_EQ(expected, disabled);

    wxAuiToolBar* tools = Access::ToolBar(*m_frame);
    ASSERT_EQ(Referee() ? 8u : 6u, tools->GetToolCount());
    for (size_t i = 0; i < tools->GetToolCount(); ++i) {
        const int id = tools->FindToolByIndex(i)->GetId();
        SCOPED_TRACE(id);
        const AppCommandRow* row = FindAppFrameCommand(id);
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(id != ID_TOOL_REDO, tools->GetToolEnabled(id)) << "nothing was undone";
        if (tools->GetToolEnabled(id)) {
            EXPECT_NE(nullptr, row->handler);
            enabled.push_back(id);
        }
    }
    // "Finished <F9>" follows End My Round.
    wxButton* button = Access::EndTurnButton(*m_frame);
    EXPECT_EQ(Referee(), button->IsEnabled());
    EXPECT_TRUE(Answered(wxEVT_BUTTON, button->GetId()));

    // Each enabled command runs its handler (the dialogs it asks are
    // cancelled); exit would close the frame.
    for (int id : enabled) {
        if (id == wxID_EXIT)
            continue;
        SCOPED_TRACE(id);
        EXPECT_TRUE(Answered(wxEVT_MENU, id));
    }
    // Settings, the token picture, the ids' message box, and for the
    // referee the unload question, "Choose Battle Map" and the pictures of a
    // handout and of a durodive to import.
    EXPECT_EQ(Referee() ? 7 : 3, dialogs);
    if (m_frame->IsFullScreen())
        m_frame->ShowFullScreen(false);
    guitest::PumpFor(50);
}

TEST_P(CommandTableTest, CommandsChosenFromTheMenusAndToolsDoTheirWork)
{
    // The modes queued to the frame, which passes them on to the
    // application object.
    m_frame->Bind(EVT_TOOL_MODE, [this](wxCommandEvent& event) {
        m_modes.push_back({event.GetId(), event.GetInt()});
        event.Skip();
    });

    // A view toggle of "&Window", chosen as a click on the entry sends it.
    wxMenu* window = Access::WindowMenu(*m_frame);
    wxAuiManager& panes = Access::PaneManager(*m_frame);
    ASSERT_TRUE(panes.GetPane("Players").IsShown());
    EXPECT_TRUE(window->SendEvent(ID_TOGGLE_PLAYERS, 0));
    EXPECT_FALSE(panes.GetPane("Players").IsShown());

    // The doodle tool, clicked: the tool bar sends its command on to the
    // frame, whose handler queues the mode.
    wxAuiToolBar* tools = Access::ToolBar(*m_frame);
    wxCommandEvent click(wxEVT_TOOL, ID_TOOL_DOODLE);
    click.SetEventObject(tools);
    tools->ProcessWindowEvent(click);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !m_modes.empty(); }, 2000));
    EXPECT_EQ(ID_TOOL_DOODLE, m_modes[0].first);
    EXPECT_EQ(1, m_modes[0].second);

    // Undo from its tool empties the page's queue and disables itself (the
    // durodive page in front again: the referee's campaign page opened at
    // the game's start).
    m_frame->DisplayDurodIve(kDurodIve);
    wxCommandEvent undo(wxEVT_TOOL, ID_TOOL_UNDO);
    undo.SetEventObject(tools);
    tools->ProcessWindowEvent(undo);
    WorkQueue* queue = m_frame->FindDurodIvePage(kDurodIve)->GetWorkQueue();
    EXPECT_EQ(0u, queue->GetUndoCount());
    EXPECT_FALSE(tools->GetToolEnabled(ID_TOOL_UNDO));
    EXPECT_TRUE(tools->GetToolEnabled(ID_TOOL_REDO));
}

namespace {

// What the walk sees of the frame around one command.
struct WalkView
{
    AppFrame& frame;
    std::vector<std::string> dialogs;  // titles of the dialogs it asked, in order
    std::vector<int> modes;            // tool modes it queued
    std::vector<std::string> logs;     // the lines it logged
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : logs)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    bool Asked(const std::string& title) const
    {
        for (const std::string& d : dialogs)
            if (d == title)
                return true;
        return false;
    }
    bool PaneShown(const char* name)
    {
        const wxAuiPaneInfo& pane = Access::PaneManager(frame).GetPane(name);
        return pane.IsOk() && pane.IsShown();
    }
    int CurrentKind()
    {
        wxAuiNotebook* book = Access::Notebook(frame);
        const int page = book->GetSelection();
        const auto* panel =
            page == wxNOT_FOUND ? nullptr : dynamic_cast<AppPanel*>(book->GetPage(size_t(page)));
        return panel ? panel->GetKind() : 0;
    }
};

// One command of the walk: what it must do, as a check of the frame before
// (prepare, may be empty) and after it ran.
struct WalkStep
{
    const char* what;
    std::function<void(WalkView&)> prepare;
    std::function<bool(WalkView&)> done;
};

WalkStep AsksDialog(const char* what, std::string title)
{
    return {what, nullptr, [title](WalkView& v) { return v.Asked(title); }};
}

WalkStep TogglesPane(const char* what, const char* pane)
{
    auto before = std::make_shared<bool>(false);
    return {what, [before, pane](WalkView& v) { *before = v.PaneShown(pane); },
            [before, pane](WalkView& v) { return v.PaneShown(pane) != *before; }};
}

// A combat command the frame's own role takes (not ignored); without a game
// it reaches no chat or service, which the combat session tests show.
WalkStep TakesCombatCommand(const char* what, int id)
{
    const std::string taken = "Referee Combat Command: " + std::to_string(id) + " ";
    return {what, nullptr, [taken](WalkView& v) {
                for (const std::string& line : v.logs)
                    if (line.find(taken) != std::string::npos &&
                        line.find("(ignored)") == std::string::npos)
                        return true;
                return false;
            }};
}

WalkStep OpensSheetPage(const char* what)
{
    return {what, nullptr, [](WalkView& v) { return v.CurrentKind() == APP_PANEL_CHAR_SHEET; }};
}

WalkStep QueuesMode(const char* what, int mode)
{
    return {what, nullptr, [mode](WalkView& v) { return v.modes == std::vector<int>{mode}; }};
}

// Every command of the frame's menus, tool bar and status-bar button, by
// id, with what it must do. A command that becomes enabled needs its step
// here: the walk fails on an enabled command without one.
std::map<int, WalkStep> WalkSteps()
{
    std::map<int, WalkStep> steps = {
        {ID_SETUP, AsksDialog("opens the settings dialog", "Game Settings")},
        {ID_CREATE_DURODIVE_FROM_FILE,
         AsksDialog("asks for the map picture to import", "file Select File to Import")},
        {ID_LOAD_INSTANT_DURODIVE,
         AsksDialog("opens the chooser of ready-made durodives", "Choose Battle Map")},
        {ID_UNLOAD_DURODIVE, AsksDialog("asks whether to keep a copy of the durodive in front",
                                        "Unload (Unshare) DurodIve and Reclaim Space")},
        {ID_IMPORT_HANDOUT,
         AsksDialog("asks for the handout's picture", "file Select Handout to Import")},
        {ID_GENERATE_TTIDS,
         {"puts ten new ids on the clipboard and says so",
          [](WalkView&) {
              if (wxTheClipboard->Open()) {
                  wxTheClipboard->SetData(new wxTextDataObject("-"));
                  wxTheClipboard->Close();
              }
          },
          [](WalkView& v) {
              wxTextDataObject text;
              if (!wxTheClipboard->Open())
                  return false;
              const bool got = wxTheClipboard->GetData(text);
              wxTheClipboard->Close();
              return got && wxSplit(text.GetText(), '\n').size() >= 10 && v.Asked("Message");
          }}},
        {ID_IMPORT_TOKEN, AsksDialog("asks for the token's picture", "file Select Token Image")},
        {ID_MANAGE_CAMPAIGN,
         {"brings the campaign page to the front", nullptr,
          [](WalkView& v) { return v.CurrentKind() == APP_PANEL_CAMPAIGN; }}},
        {ID_FULL_SCREEN,
         {"switches full screen", nullptr,
          [](WalkView& v) {
              const bool full = v.frame.IsFullScreen();
              if (full)
                  v.frame.ShowFullScreen(false);
              return full;
          }}},
        {ID_TOGGLE_DICE_ROLLER, TogglesPane("shows or hides the dice roller", "DiceRolls")},
        {ID_TOGGLE_PLAYERS, TogglesPane("shows or hides the players", "Players")},
        {ID_TOGGLE_CHAT, TogglesPane("shows or hides the chat", "Chat")},
        {ID_TOGGLE_FILE_SHARE, TogglesPane("shows or hides the shared files", "FileShare")},
        {ID_TOGGLE_OBJECTS, TogglesPane("shows or hides the token browser", "Objects")},
        {ID_TOGGLE_TOOLBAR, TogglesPane("shows or hides the tool bar", "tbMain")},
        {ID_TOGGLE_MAP_LAYOUT, TogglesPane("shows or hides the map layout", "dungeon_layout")},
        {ID_TOOL_REVEAL_AREA, QueuesMode("the durodive windows reveal fog under a drag", 2)},
        {ID_TOOL_SELECT, QueuesMode("the durodive windows select and move", 0)},
        {ID_TOOL_PRIVATE_NOTE, QueuesMode("the durodive windows add private notes", 5)},
        {ID_TOOL_PUBLIC_NOTE, QueuesMode("the durodive windows add public notes", 4)},
        {ID_TOOL_DOODLE, QueuesMode("the durodive windows draw doodles", 1)},
        {ID_TOOL_ADD_MARKER, QueuesMode("the durodive windows add markers", 7)},
        {ID_TOOL_UNDO,
         {"undoes the edit of the durodive in front", nullptr,
          [](WalkView& v) {
              WorkQueue* queue = v.frame.FindDurodIvePage(kDurodIve)->GetWorkQueue();
              return queue->GetUndoCount() == 0 && queue->GetRedoCount() == 1;
          }}},
        {ID_BEGIN_COMBAT, TakesCombatCommand("begins combat", ID_BEGIN_COMBAT)},
        {ID_NEXT_PLAYER, TakesCombatCommand("steps the turn forward", ID_NEXT_PLAYER)},
        {ID_PREVIOUS_PLAYER, TakesCombatCommand("steps the turn back", ID_PREVIOUS_PLAYER)},
        {ID_END_COMBAT, TakesCombatCommand("ends combat", ID_END_COMBAT)},
        {ID_END_MY_ROUND,
         {"ends the own round: logs it and queues Next", nullptr,
          [](WalkView& v) {
              return v.Logged("Player ended round") &&
                     v.Logged("Referee Combat Command: " + std::to_string(ID_NEXT_PLAYER));
          }}},
        {ID_NEXT_TOKEN,
         {"steps the current token; outside the turn's tokens it lets it go",
          [](WalkView& v) {
              Access::Combat(v.frame).SetCurrentToken(TTID("TOKEN000000000000099"));
          },
          [](WalkView& v) { return Access::Combat(v.frame).CurrentToken().IsEmpty(); }}},
        {6565, OpensSheetPage("opens the referee's sheet as a page")},
        {6566, OpensSheetPage("opens the player's sheet as a page")},
        {ID_ADD_PET,
         {"opens the pets pane", nullptr, [](WalkView& v) { return v.PaneShown("Pets"); }}},
        {ID_ADD_SPELL_EFFECT,
         {"opens the spell effects pane", nullptr,
          [](WalkView& v) { return v.PaneShown("Spell Effects"); }}},
    };
    return steps;
}

}  // namespace

TEST_P(CommandTableTest, EveryEnabledCommandDoesWhatItsStepSays)
{
    WalkView view{*m_frame, {}, {}, {}};
    guitest::ScopedDialogAnswer cancel([&](wxDialog* dialog) {
        const auto* file = dynamic_cast<wxFileDialog*>(dialog);
        view.dialogs.push_back(file ? "file " + file->GetMessage().utf8_string()
                                    : dialog->GetTitle().utf8_string());
        return int(wxID_CANCEL);
    });
    m_frame->Bind(EVT_TOOL_MODE, [&](wxCommandEvent& event) {
        view.modes.push_back(event.GetInt());
        event.Skip();
    });
    // The lines the commands log, trace lines included.
    class Lines : public wxLog
    {
      public:
        explicit Lines(std::vector<std::string>& lines) : m_lines(lines)
        {
            m_level = wxLog::GetLogLevel();
            wxLog::SetLogLevel(wxLOG_Max);
            m_previous = wxLog::SetActiveTarget(this);
        }
        ~Lines() override
        {
            wxLog::SetActiveTarget(m_previous);
            wxLog::SetLogLevel(m_level);
        }

      protected:
        void DoLogTextAtLevel(wxLogLevel, const wxString& text) override
        {
            m_lines.push_back(text.utf8_string());
        }

      private:
        std::vector<std::string>& m_lines;
        wxLog* m_previous = nullptr;
        wxLogLevel m_level = wxLOG_Max;
    } lines(view.logs);

    // The walk's order: the menus' entries, then the tools.
    std::vector<int> enabled;
    // The page and ruleset entries this fixture adds stand for no page or
    // list; their own tests walk them.
    const std::set<int> standIns = {6874, 6050, 6051};
    for (wxMenuItem* item : OpenedMenuItems())
        if (item->IsEnabled() && !item->IsSubMenu() && item->GetId() != wxID_EXIT &&
            !standIns.count(item->GetId()))
            enabled.push_back(item->GetId());
    wxAuiToolBar* tools = Access::ToolBar(*m_frame);
    for (size_t i = 0; i < tools->GetToolCount(); ++i) {
        const int id = tools->FindToolByIndex(i)->GetId();
        if (tools->GetToolEnabled(id))
            enabled.push_back(id);
    }
    // The referee's turn is always: the status bar's "Finished <F9>" is the
    // referee's, and a player's only on the own turn.
    EXPECT_EQ(Referee(), Access::EndTurnButton(*m_frame)->IsEnabled());

    const std::map<int, WalkStep> steps = WalkSteps();
    std::vector<std::string> walked;
    for (const int id : enabled) {
        const auto step = steps.find(id);
        SCOPED_TRACE(id);
        ASSERT_NE(step, steps.end()) << "an enabled command without a step saying what it does";
        SCOPED_TRACE(step->second.what);
        // The durodive page in front, as the commands of a page expect.
        m_frame->DisplayDurodIve(kDurodIve);
        view.dialogs.clear();
        view.modes.clear();
        view.logs.clear();
        if (step->second.prepare)
            step->second.prepare(view);
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(m_frame);
        EXPECT_TRUE(m_frame->ProcessWindowEvent(command));
        EXPECT_TRUE(guitest::WaitUntil([&] { return step->second.done(view); }, 2000))
            << "asked: " << ::testing::PrintToString(view.dialogs);
        walked.push_back(step->second.what);
    }
    // Commands wired later add their steps; these stay.
    EXPECT_LE(Referee() ? 25u : 17u, walked.size()) << ::testing::PrintToString(walked);
    guitest::PumpFor(50);
}

INSTANTIATE_TEST_SUITE_P(Roles, CommandTableTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Referee" : "Player");
                         });
