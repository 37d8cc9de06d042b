// AppFrame's commands: their binding and enabling from the command table,
// and those of the menus and tools that work on the frame itself: the
// menu-open refresh, the view toggles, full screen, the durodive tool modes,
// the id generator and the spare timer.
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppFrameCommandTable.h"
#include "DurodIve/app/AppPanel.h"
#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueue.h"
#include "TtGameLib/TTID.h"

namespace {

// The pane of each view toggle, in the frame's pane manager.
const char* TogglePaneName(int command)
{
    // An unknown id gives null, which OnMenuTogglePane takes as nothing to do. OnMenuOpen hands
    // the result straight to the pane manager, so each id from ID_TOGGLE_DICE_ROLLER to
    // ID_TOGGLE_MAP_LAYOUT needs its case here.
    switch (command) {
        case ID_TOGGLE_DICE_ROLLER:
            return "DiceRolls";
        case ID_TOGGLE_PLAYERS:
            return "Players";
        case ID_TOGGLE_CHAT:
            return "Chat";
        case ID_TOGGLE_FILE_SHARE:
            return "FileShare";
        case ID_TOGGLE_OBJECTS:
            return "Objects";
        case ID_TOGGLE_TOOLBAR:
            return "tbMain";
        case ID_TOGGLE_MAP_LAYOUT:
            return "dungeon_layout";
        default:
            return nullptr;
    }
}

// The durodive window's tool mode of each tool command; 0 for any other.
int ToolModeOf(int command)
{
    // ID_TOOL_SELECT shares 0 with the default, so an id without a case acts as the select tool.
    // The numbers are not consecutive: ID_TOOL_REVEAL_AREA gives 2, ID_TOOL_PUBLIC_NOTE gives 4,
    // and no command gives 3.
    switch (command) {
        case ID_TOOL_SELECT:
            return 0;
        case ID_TOOL_DOODLE:
            return 1;
        case ID_TOOL_REVEAL_AREA:
            return 2;
        case ID_TOOL_PUBLIC_NOTE:
            return 4;
        case ID_TOOL_PRIVATE_NOTE:
            return 5;
        case ID_TOOL_NO_MOUSE_ACTION:
            return 6;
        case ID_TOOL_ADD_MARKER:
            return 7;
        default:
            return 0;
    }
}

}  // namespace

void AppFrame::BindCommands()
{
    Bind(wxEVT_MENU_OPEN, &AppFrame::OnMenuOpen, this);
    for (const AppCommandRow& row : AppFrameCommandRows()) {
        // An unbuilt command has no member function to bind. IsAppCommandEnabled keeps its entries
        // disabled as well.
        if (!row.handler)
            continue;
        // One binding serves the whole id range of the row, so a handler bound to a range tells
        // its commands apart by the event's id. For a single command, last equals first.
        Bind(wxEVT_MENU, row.handler, this, row.first, row.last);
        if (row.flags & kCommandButton)
            Bind(wxEVT_BUTTON, row.handler, this, row.first, row.last);
    }
}

// Takes one snapshot that the enabling conditions read, so the menus, tools and button of an
// update are judged on the same facts.
AppCommandState AppFrame::CommandState()
{
    AppCommandState state;
    state.referee = IsReferee();
    // GetAppPanel also finds a page that only holds the focus, so this can be true while another
    // page is the selected one.
    state.durodivePage = GetAppPanel(APP_PANEL_DURODIVE) != nullptr;
    state.charSheetPage = GetAppPanel(APP_PANEL_CHAR_SHEET) != nullptr;
    state.instantDurodIves = bool(m_instantDurodIveChooser);
    state.durodiveImport = bool(m_durodiveMeasure);
    state.myTurn = m_combat.IsMyTurn();
    // The current durodive window's work queue, else what the current
    // durodive page says of its own.
    const AppUndoSource* undo = nullptr;
    if (m_notebook && m_notebook->GetSelection() != wxNOT_FOUND) {
        // The cast gives null for a page that is no AppPanel; undo then stays null and the page
        // has no say.
        const auto* page = dynamic_cast<AppPanel*>(m_notebook->GetPage(m_notebook->GetSelection()));
        if (page && page->GetKind() == APP_PANEL_DURODIVE)
            undo = dynamic_cast<const AppUndoSource*>(page);
    }
    const WndDurodIve* window = GetCurrentDurodIve(true);
    // A work queue decides alone once there is one: with counts of 0 both flags stay false and the
    // page is not asked. The page's own answer counts only when there is no window, or the window
    // has no queue.
    if (const WorkQueue* queue = window ? window->Queue : nullptr) {
        state.canUndo = queue->GetUndoCount() > 0;
        state.canRedo = queue->GetRedoCount() > 0;
    } else if (undo) {
        state.canUndo = undo->CanUndo();
        state.canRedo = undo->CanRedo();
    }
    return state;
}

namespace {

// Enables the menu's entries by their rows; an entry without a row has no
// handler the frame knows and is disabled. A sub-menu without a row is
// enabled when one of its entries is. True when an entry is enabled.
bool EnableMenuItems(wxMenu& menu, const AppCommandState& state)
{
    // Tells the calling level whether a sub-menu without a row has something to offer.
    bool any = false;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        const AppCommandRow* row = FindAppFrameCommand(item->GetId());
        if (row && (row->flags & kCommandOwnEnable)) {
            // The entry keeps the state given by the part that added it, yet still counts towards
            // enabling its parent sub-menu.
            any = any || item->IsEnabled();
            continue;
        }
        bool enabled = row && IsAppCommandEnabled(*row, state);
        if (wxMenu* sub = item->GetSubMenu()) {
            // The recursion runs whether or not the sub-menu has a row, so the entries inside are
            // brought up to date either way. Its result matters only without a row: with two
            // entries of which one is enabled, the sub-menu is enabled; with none, it is disabled.
            const bool entries = EnableMenuItems(*sub, state);
            if (!row)
                enabled = entries;
        }
        item->Enable(enabled);
        any = any || enabled;
    }
    return any;
}

}  // namespace

// Brings menus, tool bar and end-turn button in line with the table. It can run before all of
// these exist, since a missing menu, tool bar or button is passed over.
void AppFrame::UpdateCommands()
{
    const AppCommandState state = CommandState();
    for (const AppMenuLayout& layout : AppFrameMenuLayout())
        if (wxMenu* menu = MenuOf(layout.menu))
            EnableMenuItems(*menu, state);
    // The rule for tools and the button: an id without a row counts as disabled, as it does for
    // menu entries.
    auto enabled = [&state](int id) {
        const AppCommandRow* row = FindAppFrameCommand(id);
        return row && IsAppCommandEnabled(*row, state);
    };
    if (m_toolBar) {
        for (size_t i = 0; i < m_toolBar->GetToolCount(); ++i) {
            const int id = m_toolBar->FindToolByIndex(i)->GetId();
            m_toolBar->EnableTool(id, enabled(id));
        }
        // wxAuiToolBar's EnableTool only changes the stored state, so the new look needs a
        // repaint, done once after the loop.
        m_toolBar->Refresh();
    }
    if (m_endTurnButton)
        m_endTurnButton->Enable(enabled(m_endTurnButton->GetId()));
}

void AppFrame::AddRefereeTools()
{
    // The reveal tool stands for the whole group: if it is on the bar, the referee's tools were
    // added before and a second call must not add them twice.
    if (m_toolBar->FindTool(ID_TOOL_REVEAL_AREA))
        return;
    AddTools(true);
    // The tool-bar pane keeps the size of its first tools until told.
    wxAuiPaneInfo& pane = m_mgr.GetPane(m_toolBar);
    // GetPane returns an invalid pane record when the bar is not managed, and that one must not be
    // changed.
    if (pane.IsOk())
        pane.BestSize(m_toolBar->GetBestSize());
    // The tools just added have not been through the table yet, so their enabled state is set
    // here. The layout is applied last, with the new best size in place.
    UpdateCommands();
    ApplyPaneLayout();
}

// Puts two spaces and the key in angle brackets after the text: "Chat" with "F9" gives "Chat
// <F9>". The text is read as UTF-8.
wxString AppFrame::KeyHintLabel(const char* text, const char* key)
{
    return wxString::FromUTF8(text) + "  <" + key + ">";
}

// The selected page wins if it is of the wanted kind. Otherwise the page of that kind which holds
// the keyboard focus is returned, or null if there is none.
AppPanel* AppFrame::GetAppPanel(int32_t kind)
{
    if (!m_notebook)
        return nullptr;
    const int current = m_notebook->GetSelection();
    if (current != wxNOT_FOUND) {
        auto* page = dynamic_cast<AppPanel*>(m_notebook->GetPage(current));
        if (page && page->GetKind() == kind)
            return page;
    }
    wxWindow* focus = wxWindow::FindFocus();
    // Without a focused window the loop does not run at all.
    for (size_t i = 0; focus && i < m_notebook->GetPageCount(); ++i) {
        auto* page = dynamic_cast<AppPanel*>(m_notebook->GetPage(i));
        if (page && page->GetKind() == kind && (page == focus || page->IsDescendant(focus)))
            return page;
    }
    return nullptr;
}

void AppFrame::OnMenuOpen(wxMenuEvent& event)
{
    const wxMenu* menu = event.GetMenu();
    if (!menu)
        return;
    // The check marks are read from the frame and the panes each time the menu opens, because a
    // pane can also be shown or hidden without its menu entry.
    if (menu == m_menuWindow) {
        m_menuWindow->Check(ID_FULL_SCREEN, IsFullScreen());
        for (int command = ID_TOGGLE_DICE_ROLLER; command <= ID_TOGGLE_MAP_LAYOUT; ++command) {
            const wxAuiPaneInfo& pane = m_mgr.GetPane(TogglePaneName(command));
            // A pane the manager does not know is shown unchecked; IsOk has to be tested before
            // its other data mean anything.
            m_menuWindow->Check(command, pane.IsOk() && pane.IsShown());
        }
    } else if (menu == m_menuFile && !GetAppPanel(APP_PANEL_CHAR_SHEET)) {
        // The label names the character of a sheet page; without one it is
        // put back.
        m_menuFile->SetLabel(ID_EXPORT_CHARACTER, "Export Character");
    } else if (menu == m_menuFile) {
        LabelExportCharacter();
    }
    // Runs for whichever menu opened, so its entries are judged on the state of this moment.
    UpdateCommands();
}

void AppFrame::OnMenuTogglePane(wxCommandEvent& event)
{
    // Only the referee may toggle the map layout pane, so the handler checks this itself, whatever
    // the state of the menu entry.
    if (event.GetId() == ID_TOGGLE_MAP_LAYOUT && !IsReferee())
        return;
    const char* name = TogglePaneName(event.GetId());
    if (!name)
        return;
    wxAuiPaneInfo& pane = m_mgr.GetPane(name);
    if (!pane.IsOk())
        return;
    // Show only changes the pane's record; the window follows when the layout is applied.
    pane.Show(!pane.IsShown());
    ApplyPaneLayout();
}

void AppFrame::OnMenuFullScreen(wxCommandEvent&)
{
    ShowFullScreen(!IsFullScreen(), wxFULLSCREEN_ALL);
}

void AppFrame::OnToolMode(wxCommandEvent& event)
{
    const int command = event.GetId();
    // Revealing an area and adding a marker are for the referee; for others no mode event goes
    // out.
    if ((command == ID_TOOL_REVEAL_AREA || command == ID_TOOL_ADD_MARKER) && !IsReferee())
        return;
    // The event carries the command as its id and the mode as its int, so ID_TOOL_DOODLE travels
    // with 1.
    auto mode = std::make_unique<wxCommandEvent>(EVT_TOOL_MODE, command);
    mode->SetInt(ToolModeOf(command));
    // QueueEvent takes ownership of the event, hence release. It is handled later from the event
    // loop, not inside this call.
    QueueEvent(mode.release());
    UpdateEditMenu();
}

void AppFrame::OnMenuGenerateTTIDs(wxCommandEvent&)
{
    wxString ids;
    // Each id ends in a line break, the tenth included.
    for (int i = 0; i < 10; ++i)
        ids << wxString::FromUTF8(TTID::Generate().str()) << "\r\n";
    if (wxTheClipboard->Open()) {
        // The clipboard takes ownership of the data object, so it must not be deleted here.
        wxTheClipboard->SetData(new wxTextDataObject(ids));
        wxTheClipboard->Close();
    }
    wxMessageBox("Ten ID's copied to clipboard!", "Message", wxOK | wxCENTRE, this);
}

void AppFrame::OnMenuToggleTimer(wxCommandEvent&)
{
    // The same command starts and stops the timer, which while running fires twice a second (every
    // 500 ms).
    if (m_spareTimer.IsRunning())
        m_spareTimer.Stop();
    else
        m_spareTimer.Start(500, wxTIMER_CONTINUOUS);
}
