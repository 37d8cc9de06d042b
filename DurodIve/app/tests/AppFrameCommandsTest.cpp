// The frame's own commands: referee checks, tool modes through the
// application object, view toggles and the menu-open refresh, the id
// generator's clipboard text and the spare timer, and the commands on the
// current durodive page (undo and redo, unload, ready-made durodives).
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppPanel.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueue.h"
#include "GuiTestSupport.h"
#include "TtGameLib/DurodIveFile.h"

namespace {

using Access = AppFrameTestAccess;

// The frame counts as referee when its own id equals the referee id it is given, so kReferee
// serves as both and kPlayer only as a differing own id.
const TTID kGame = TTID("GAME0000000000000001");
const TTID kReferee = TTID("REFEREE0000000000001");
const TTID kPlayer = TTID("PLAYER00000000000001");

// Shared ground for these tests: a frame made afresh for each one, helpers that drive it with
// synthetic events instead of real clicks, and a record of the tool modes that get as far as the
// application object. The helpers skip the menus themselves, so a command runs even if its item
// would be greyed out.
class AppFrameCommandsTest : public guitest::FrameFixture<>
{
  protected:
    void SetUp() override
    {
        m_frame = MakeFrame({"Tavrinel Virtual Table Top", wxDefaultPosition, wxSize(1024, 768),
                             wxDEFAULT_FRAME_STYLE | wxSUNKEN_BORDER});
        // The listener sits on the application object, not the frame, so m_modes fills only when a
        // mode event travels that far.
        wxTheApp->Bind(EVT_TOOL_MODE, &AppFrameCommandsTest::OnToolMode, this);
    }
    void TearDown() override
    {
        // The binding holds this fixture's address, and gtest destroys the fixture after each
        // test, so it has to go. The arguments must match those of Bind or nothing is removed.
        wxTheApp->Unbind(EVT_TOOL_MODE, &AppFrameCommandsTest::OnToolMode, this);
        FrameFixture::TearDown();
    }

    void OnToolMode(wxCommandEvent& event)
    {
        m_modes.push_back({event.GetId(), event.GetInt()});
        // Skip lets the event go on to other handlers, so recording a mode does not swallow it.
        event.Skip();
    }

    // Sets the same game and referee each time and varies only the frame's own id. The role can be
    // switched repeatedly within one test.
    void BeReferee(bool referee)
    {
        m_frame->SetGameIdentity(kGame, referee ? kReferee : kPlayer, kReferee);
        ASSERT_EQ(referee, m_frame->IsReferee());
    }

    // The frame's handlers run before this returns, so direct effects can be checked on the next
    // line. What a handler queues arrives only once events are pumped.
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        m_frame->ProcessWindowEvent(event);
    }

    // No menu pops up. The frame gets the event with the menu's pointer, which is how a handler
    // can tell which menu is opening.
    void OpenMenu(wxMenu* menu)
    {
        wxMenuEvent event(wxEVT_MENU_OPEN, 0, menu);
        m_frame->ProcessWindowEvent(event);
    }

    // The name must match the pane's exactly: for an unknown name GetPane returns an invalid pane
    // record instead of failing.
    bool PaneShown(const char* name)
    {
        return Access::PaneManager(*m_frame).GetPane(name).IsShown();
    }

    struct Mode
    {
        int command;
        int mode;
    };

    AppFrame* m_frame = nullptr;
    // Modes in order of arrival, each with the event's id and its integer. Tests clear it before a
    // command so that old entries can't pass for new ones.
    std::vector<Mode> m_modes;
};

}  // namespace

TEST_F(AppFrameCommandsTest, RefereeOnlyCommandsOfAPlayerDoNothing)
{
    // Each command as a player, then as the referee: what it changes.
    const struct
    {
        int command;
        // Evaluated when called, not when the table is built, so the same check can run after the
        // player's attempt and again after the referee's.
        std::function<bool()> acted;
    } cases[] = {
        {6027, [this] { return PaneShown("dungeon_layout"); }},
        {6041, [this] { return !m_modes.empty(); }},
        {6048, [this] { return !m_modes.empty(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The player goes first because the effects last: once the referee has shown the layout
        // pane, a later player check would find it visible whatever the player's command did.
        BeReferee(false);
        m_modes.clear();
        Command(c.command);
        // A queued mode would not have arrived yet, so an immediate check would pass even if the
        // command had worked. Pumping gives it time to show up.
        guitest::PumpFor(50);
        EXPECT_FALSE(c.acted());

        BeReferee(true);
        Command(c.command);
        EXPECT_TRUE(guitest::WaitUntil([&] { return c.acted(); }, 2000));
    }
}

TEST_F(AppFrameCommandsTest, ToolModesReachTheApplicationObjectAfterTheHandler)
{
    // Two of the commands below, 6041 and 6048, do nothing for a player.
    BeReferee(true);
    // Modes do not follow the order of the command ids, and 3 is not among them: 6041 gives 2,
    // while 6042 gives 0.
    const std::map<int, int> modes = {{6042, 0}, {6047, 1}, {6041, 2}, {6046, 4},
                                      {6045, 5}, {6049, 6}, {6048, 7}};
    for (const auto& [command, mode] : modes) {
        SCOPED_TRACE(command);
        m_modes.clear();
        Command(command);
        EXPECT_TRUE(m_modes.empty()) << "the mode is queued, not sent";
        ASSERT_TRUE(guitest::WaitUntil([&] { return !m_modes.empty(); }, 2000));
        // One command must give one event; a second would mean the mode was sent twice.
        ASSERT_EQ(1u, m_modes.size());
        EXPECT_EQ(command, m_modes[0].command);
        EXPECT_EQ(mode, m_modes[0].mode);
    }
}

TEST_F(AppFrameCommandsTest, ViewTogglesFlipThePanesAndTheWindowMenuReadsThem)
{
    m_frame->Show();
    guitest::PumpFor(100);
    wxMenu* window = Access::WindowMenu(*m_frame);
    const struct
    {
        int command;
        const char* pane;
        bool shown;  // as the frame is built
    } panes[] = {{6021, "DiceRolls", true},  {6022, "Players", true},  {6023, "Chat", true},
                 {6024, "FileShare", false}, {6025, "Objects", false}, {6026, "tbMain", true}};
    // Each row ends as it began. For DiceRolls the pane goes shown, hidden, shown, while the check
    // stays on after the first command and clears only at the second opening. The last command
    // leaves the check stale, which the next row's opening puts right.
    for (const auto& p : panes) {
        SCOPED_TRACE(p.pane);
        OpenMenu(window);
        EXPECT_EQ(p.shown, window->IsChecked(p.command));
        Command(p.command);
        EXPECT_EQ(!p.shown, PaneShown(p.pane));
        EXPECT_EQ(p.shown, window->IsChecked(p.command)) << "checks change only on opening";
        OpenMenu(window);
        EXPECT_EQ(!p.shown, window->IsChecked(p.command));
        Command(p.command);
        EXPECT_EQ(p.shown, PaneShown(p.pane));
    }

    // The players pane closed by its own close button.
    wxAuiManager& mgr = Access::PaneManager(*m_frame);
    // The loop left this pane shown, and closing it through the manager runs no toggle command.
    // The check can come out right only if opening the menu reads the pane's real state.
    mgr.ClosePane(mgr.GetPane("Players"));
    mgr.Update();
    OpenMenu(window);
    EXPECT_FALSE(window->IsChecked(ID_TOGGLE_PLAYERS));
    EXPECT_FALSE(window->IsChecked(ID_FULL_SCREEN));
}

TEST_F(AppFrameCommandsTest, OpeningMenusRefreshesExportAndUnload)
{
    wxMenu* file = Access::FileMenu(*m_frame);
    wxMenu* durodives = Access::DurodIvesMenu(*m_frame);
    // A label naming a character is planted first, so the plain label found after opening proves
    // that the refresh reset it.
    file->SetLabel(ID_EXPORT_CHARACTER, "Export \"Brannoc\"");
    OpenMenu(file);
    EXPECT_FALSE(file->IsEnabled(ID_EXPORT_CHARACTER)) << "no character sheet page";
    EXPECT_EQ("Export Character", file->GetLabel(ID_EXPORT_CHARACTER));

    // Unload is the referee's, with a durodive page current.
    auto* page = new AppPanel(Access::Notebook(*m_frame), APP_PANEL_DURODIVE, "Cellar");
    // The notebook is the panel's parent and deletes it. The new page lands at index 1, behind the
    // one the frame already has, which the cases below use as the page without a durodive.
    Access::Notebook(*m_frame)->AddPage(page, "Cellar", true);
    const struct
    {
        bool referee;
        bool durodiveCurrent;
        // Both conditions are needed: the second and third rows each drop one of them and expect
        // the item disabled.
        bool enabled;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.referee) + std::to_string(c.durodiveCurrent));
        BeReferee(c.referee);
        Access::Notebook(*m_frame)->SetSelection(c.durodiveCurrent ? 1 : 0);
        OpenMenu(durodives);
        EXPECT_EQ(c.enabled, durodives->IsEnabled(ID_UNLOAD_DURODIVE));
    }
}

TEST_F(AppFrameCommandsTest, GeneratedIdsGoToTheClipboardAsTenLines)
{
    m_frame->Show();
    guitest::PumpFor(50);
    wxString message, caption;
    {
        // The answer must be in place before the command runs, since the message box is modal and
        // would otherwise wait for a user. The inner block ends its scope once the box is closed.
        guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
            // Only a message dialog has a message to read. With another kind the text stays empty
            // and the check below fails.
            if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
                message = box->GetMessage();
            caption = dialog->GetTitle();
            return wxID_OK;
        });
        Command(ID_GENERATE_TTIDS);
    }
    EXPECT_EQ("Ten ID's copied to clipboard!", message);
    EXPECT_EQ("Message", caption);

    wxTextDataObject data;
    ASSERT_TRUE(wxTheClipboard->Open());
    const bool got = wxTheClipboard->GetData(data);
    // Closed before the result is asserted, so a failed read does not leave the clipboard open.
    wxTheClipboard->Close();
    ASSERT_TRUE(got);
    const wxString text = data.GetText();
    // Ten lines of a 20-character id plus a two-character line end make 220, so the last line is
    // terminated too.
    ASSERT_EQ(220u, text.length());
    std::set<wxString> ids;
    for (size_t line = 0; line < 10; ++line) {
        const wxString id = text.Mid(line * 22, 20);
        EXPECT_EQ("\r\n", text.Mid(line * 22 + 20, 2));
        EXPECT_FALSE(id.Contains("\r") || id.Contains("\n"));
        ids.insert(id);
    }
    EXPECT_EQ(10u, ids.size()) << "ten different ids";
}

TEST_F(AppFrameCommandsTest, SpareTimerCommandStartsAndStopsIt)
{
    wxTimer& timer = Access::SpareTimer(*m_frame);
    ASSERT_FALSE(timer.IsRunning());
    // The same command does both jobs, depending on whether the timer is running. Once started it
    // fires every 500 ms until stopped.
    Command(ID_SPARE_TIMER_TOGGLE);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(500, timer.GetInterval());
    EXPECT_FALSE(timer.IsOneShot());
    Command(ID_SPARE_TIMER_TOGGLE);
    EXPECT_FALSE(timer.IsRunning());
}

TEST_F(AppFrameCommandsTest, RefereeToolsFollowTheOthersOnce)
{
    m_frame->AddRefereeTools();
    // The second call must add nothing: six tools plus two make 8, whereas a repeated pair would
    // make 10.
    m_frame->AddRefereeTools();
    wxAuiToolBar* bar = Access::ToolBar(*m_frame);
    ASSERT_EQ(8u, bar->GetToolCount());
    const struct
    {
        int id;
        const char* label;
        const char* help;
    } tools[] = {{6041, "Reveal", "Reveal Area"}, {6048, "Marker", "Add Marker"}};
    for (size_t i = 0; i < 2; ++i) {
        // The referee's tools sit behind the first six, at indexes 6 and 7. The count asserted
        // above keeps both lookups in range.
        const wxAuiToolBarItem* tool = bar->FindToolByIndex(6 + i);
        SCOPED_TRACE(tools[i].label);
        EXPECT_EQ(tools[i].id, tool->GetId());
        EXPECT_EQ(tools[i].label, tool->GetLabel());
        EXPECT_EQ(tools[i].help, tool->GetShortHelp());
        // Radio items release one another, so picking one of these deselects the tool chosen
        // before it in the group.
        EXPECT_EQ(wxITEM_RADIO, tool->GetKind());
        EXPECT_EQ(wxSize(24, 24), tool->GetBitmapBundle().GetDefaultSize());
    }
}

TEST_F(AppFrameCommandsTest, NoMenuLabelKeepsATextTheToolkitWouldDrop)
{
    // The seven key hints, shown after spaces.
    const std::map<int, const char*> hints = {
        {6018, "End My Round  <F9>"},     {6019, "Next Token  <Tab>"},
        {6014, "Begin Combat  <F5>"},     {6016, "Previous Player (Oops!)  <F6>"},
        {6015, "Next Player  <F7>"},      {6017, "End Combat  <F8>"},
        {6020, "Full Screen Mode  <F11>"}};
    size_t seen = 0;
    for (wxMenu* menu : {Access::FileMenu(*m_frame), Access::DurodIvesMenu(*m_frame),
                         Access::HandoutsMenu(*m_frame), Access::PlayersMenu(*m_frame),
                         Access::RefereeMenu(*m_frame), Access::CampaignMenu(*m_frame),
                         Access::WindowMenu(*m_frame)}) {
        for (const wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator() || item->GetId() == wxID_EXIT)
                continue;
            SCOPED_TRACE(item->GetItemLabel().ToStdString());
            // wxWidgets takes what follows a tab in a menu label as an accelerator, so a hint
            // placed there would not remain plain label text.
            EXPECT_FALSE(item->GetItemLabel().Contains("\t"));
            const auto hint = hints.find(item->GetId());
            if (hint != hints.end()) {
                EXPECT_EQ(hint->second, item->GetItemLabel());
                ++seen;
            }
        }
    }
    // Items missing from the menus would otherwise go unnoticed, because hints are compared only
    // for the items found.
    EXPECT_EQ(hints.size(), seen);
}

namespace {

// The frame with one live durodive page, current, whose work queue holds
// edits.
class DurodIveCommandsTest : public AppFrameCommandsTest
{
  protected:
    // The base set-up comes first because it makes the frame. A failed assertion here keeps the
    // test body from running with a null page.
    void SetUp() override
    {
        AppFrameCommandsTest::SetUp();
        NetMsg row;
        row.addString("LABEL", "Cellar");
        ASSERT_TRUE(m_frame->OpenDurodIve(kDurodIve, row, false));
        m_page = m_frame->FindDurodIvePage(kDurodIve);
        ASSERT_NE(nullptr, m_page);
    }

    // One note more in the page's queue.
    void AddNote()
    {
        // The queue makes the edit and then takes it in, so each call raises the undo count by
        // one.
        WorkQueue* queue = m_page->GetWorkQueue();
        queue->Add(queue->NewAnnotate(ttRect{10, 10, 80, 20}, "trap", true));
    }

    bool ToolEnabled(int id) { return Access::ToolBar(*m_frame)->GetToolEnabled(id); }

    static inline const TTID kDurodIve = TTID("DURODIVE000000000001");
    AppPanelDurodIve* m_page = nullptr;
};

}  // namespace

TEST_F(DurodIveCommandsTest, UndoAndRedoWorkOnTheCurrentPagesQueueAndItsToolsFollow)
{
    EXPECT_EQ(m_page->GetWindow(), m_frame->GetCurrentDurodIve(true));
    WorkQueue* queue = m_page->GetWorkQueue();
    AddNote();
    AddNote();
    ASSERT_EQ(2u, queue->GetUndoCount());
    // The notes went straight into the queue without a frame command, so the test asks for the
    // tool refresh itself.
    m_frame->UpdateEditMenu();
    EXPECT_TRUE(ToolEnabled(ID_TOOL_UNDO));
    EXPECT_FALSE(ToolEnabled(ID_TOOL_REDO));

    // Undo and redo counts run 2/0, 1/1, 0/2, stay at 0/2 for the undo with nothing left, and
    // return to 1/1 after the redo.
    Command(ID_TOOL_UNDO);
    EXPECT_EQ(1u, queue->GetUndoCount());
    EXPECT_EQ(1u, queue->GetRedoCount());
    EXPECT_TRUE(ToolEnabled(ID_TOOL_UNDO)) << "the handler refreshed the tools";
    EXPECT_TRUE(ToolEnabled(ID_TOOL_REDO));

    Command(ID_TOOL_UNDO);
    EXPECT_FALSE(ToolEnabled(ID_TOOL_UNDO));
    Command(ID_TOOL_UNDO);  // nothing left to undo
    EXPECT_EQ(2u, queue->GetRedoCount());

    Command(ID_TOOL_REDO);
    EXPECT_EQ(1u, queue->GetUndoCount());
    EXPECT_EQ(1u, queue->GetRedoCount());
    EXPECT_TRUE(ToolEnabled(ID_TOOL_UNDO));

    // Another page current: no durodive, nothing is undone.
    Access::Notebook(*m_frame)->SetSelection(0);
    // The queue still holds one edit each way, so either command would change the counts if it
    // reached the hidden page.
    EXPECT_EQ(nullptr, m_frame->GetCurrentDurodIve(true));
    m_frame->UpdateEditMenu();
    EXPECT_FALSE(ToolEnabled(ID_TOOL_UNDO));
    EXPECT_FALSE(ToolEnabled(ID_TOOL_REDO));
    Command(ID_TOOL_UNDO);
    Command(ID_TOOL_REDO);
    EXPECT_EQ(1u, queue->GetUndoCount());
    EXPECT_EQ(1u, queue->GetRedoCount());
}

TEST_F(DurodIveCommandsTest, UnloadAndReadyMadeDurodivesAreTheRefereesOnly)
{
    int dialogs = 0;
    guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
        ++dialogs;
        EXPECT_EQ("Unload (Unshare) DurodIve and Reclaim Space", dialog->GetTitle());
        // Cancelling leaves the durodive loaded, so the page is still there for the steps that
        // follow.
        return int(wxID_CANCEL);
    });
    int asked = 0;
    m_frame->SetInstantDurodIveChooser([&](wxWindow* parent, const wxString& title, DurodIveFile&) {
        ++asked;
        EXPECT_EQ(m_frame, parent);
        EXPECT_EQ("Choose Battle Map", title);
        // False means that nothing was chosen, so the command must stop without using the record.
        return false;
    });
    // The counters run on across both passes, so the player must come first: 0 after the player, 1
    // after the referee.
    for (bool referee : {false, true}) {
        SCOPED_TRACE(referee);
        BeReferee(referee);
        Command(ID_UNLOAD_DURODIVE);
        Command(ID_LOAD_INSTANT_DURODIVE);
        EXPECT_EQ(referee ? 1 : 0, dialogs);
        EXPECT_EQ(referee ? 1 : 0, asked);
    }
    // Without a durodive page the unload asks nothing.
    Access::Notebook(*m_frame)->SetSelection(0);
    Command(ID_UNLOAD_DURODIVE);
    EXPECT_EQ(1, dialogs);
    EXPECT_EQ(0u, m_frame->GetAssetStore().GetCount()) << "nothing chosen, nothing catalogued";
}

TEST_F(DurodIveCommandsTest, AChosenReadyMadeDurodiveIsCatalogued)
{
    BeReferee(true);
    wxImage map(40, 30);
    const wxString mapFile = guitest::ScratchDir() + "/crypt.png";
    // Writes a real picture for the record to point at. Saving needs wxWidgets' PNG handler to be
    // registered.
    ASSERT_TRUE(map.SaveFile(mapFile, wxBITMAP_TYPE_PNG));
    DurodIveFile record;
    record.DurodIveId = TTID("READYMADE00000000001");
    record.ImageId = TTID("READYMADEIMAGE000001");
    record.ImageFile = mapFile;
    record.Name = "Crypt";
    record.MapSize = ttSize(8, 6);
    m_frame->SetInstantDurodIveChooser([&](wxWindow*, const wxString&, DurodIveFile& chosen) {
        // The chooser hands its choice back through the reference and returns true to have it
        // used.
        chosen = record;
        return true;
    });
    Command(ID_LOAD_INSTANT_DURODIVE);
    AppAssetStore& store = m_frame->GetAssetStore();
    // One choice makes two assets, the durodive and its picture, each found under its own id from
    // the record.
    const AppAssetPtr durodive = store.GetAsset(record.DurodIveId);
    ASSERT_NE(nullptr, durodive);
    EXPECT_EQ("durodive", durodive->kind);
    EXPECT_EQ("Crypt", durodive->attributes.GetString("name"));
    ASSERT_NE(nullptr, store.GetAsset(record.ImageId));
    // The picture is catalogued by bare file name, without the scratch directory that the record's
    // path includes.
    EXPECT_EQ("crypt.png", store.GetAsset(record.ImageId)->attributes.GetString("file"));
    // Without a game there is no add request to send.
    EXPECT_FALSE(m_frame->PlayInstantDurodIve(record));
}
