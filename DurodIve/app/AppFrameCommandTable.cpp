// The main frame's command table, its menus and its tool bar.
#include "DurodIve/app/AppFrameCommandTable.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/defs.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/rules/RuleSetMenus.h"
#include "DurodIve/session/PageMenuIds.h"
#include "DurodIve/session/PlayersMenuIds.h"

namespace {

// Describes the frame's commands once, as rows of id, label, key, picture, condition and handler,
// and lays out the menus and the tool bar as lists of those ids. The conditions look at nothing
// but the AppCommandState they are given, so the state has to be filled in before it is asked.
// FindAppFrameCommand turns an id into its row by binary search, and IsAppCommandEnabled joins the
// row's condition with whether the command has anything to run. The tables are built on first use
// and stay unchanged afterwards.
bool Always(const AppCommandState&)
{
    return true;
}
// For entries that are shown in a menu but can never be chosen; the rows that use it have no
// handler either.
bool Never(const AppCommandState&)
{
    return false;
}
bool Referee(const AppCommandState& s)
{
    return s.referee;
}
// Both have to hold: a referee looking at another kind of page has no durodive to unload.
bool RefereeOnDurodIvePage(const AppCommandState& s)
{
    return s.referee && s.durodivePage;
}
bool RefereeWithInstantDurodIves(const AppCommandState& s)
{
    return s.referee && s.instantDurodIves;
}
bool RefereeWithDurodIveImport(const AppCommandState& s)
{
    return s.referee && s.durodiveImport;
}
// Governs the menu entry alone. The key can still reach the handler when this is false, so the
// handler has to check the turn itself.
bool MyTurn(const AppCommandState& s)
{
    return s.myTurn;
}
bool CharSheetPage(const AppCommandState& s)
{
    return s.charSheetPage;
}
bool CanUndo(const AppCommandState& s)
{
    return s.canUndo;
}
bool CanRedo(const AppCommandState& s)
{
    return s.canRedo;
}

// Short names that keep the table's rows narrow. Normal is the default kind in Row and Keyed.
constexpr wxItemKind N = wxITEM_NORMAL;
constexpr wxItemKind C = wxITEM_CHECK;
constexpr wxItemKind R = wxITEM_RADIO;
// Stands in the handler's place for commands without one. IsAppCommandEnabled turns such a row
// off, whatever its condition says, unless it opens a submenu.
constexpr AppCommandHandler kNotBuilt = nullptr;

// One command of one id.
AppCommandRow Row(int id, const char* label, AppCommandCondition enabled, AppCommandHandler handler,
                  wxItemKind kind = N, unsigned flags = 0)
{
    return {id, id, label, "", nullptr, 0, kind, nullptr, enabled, handler, flags};
}

// A menu command with a key hint after its label and, when key is set, its
// accelerator.
AppCommandRow Keyed(int id, const char* label, const char* hint, int key,
                    AppCommandCondition enabled, AppCommandHandler handler, wxItemKind kind = N,
                    unsigned flags = 0)
{
    return {id, id, label, "", hint, key, kind, nullptr, enabled, handler, flags};
}

// A tool of the main tool bar.
AppCommandRow Tool(int id, const char* label, const char* help, wxItemKind kind,
                   const char* picture, AppCommandCondition enabled, AppCommandHandler handler,
                   unsigned flags = 0)
{
    return {id, id, label, help, nullptr, 0, kind, picture, enabled, handler, flags};
}

// The entries that other parts of the frame add at run time.
AppCommandRow Range(int first, int last, AppCommandHandler handler, unsigned flags = 0)
{
    return {first, last, nullptr, "", nullptr, 0, N, nullptr, Always, handler, flags};
}

// Rows have to stand in ascending order of id and their ranges must not overlap, because
// FindAppFrameCommand searches by halves; a row in the wrong place can make itself or others
// impossible to find. The order on screen comes from the layouts below, not from here. A null
// label marks ids without a text of their own, such as the spare timer's. A key of 0 gives a hint
// without an accelerator: Next Token shows "Tab", but this table does not bind it.
std::vector<AppCommandRow> MakeRows()
{
    // clang-format off
    return {
        Row(wxID_EXIT, "", Always, &AppFrame::OnMenuExit),  // the toolkit's own label
        Row(ID_SETUP, "Setup", Always, &AppFrame::OnMenuSetup),
        Row(ID_CREATE_DURODIVE_FROM_FILE, "Create Table Top from &File", RefereeWithDurodIveImport,
            &AppFrame::OnMenuCreateDurodIveFromFile),
        Row(ID_CREATE_DYNAMIC_DURODIVE, "Create &Dynamic Table Top", Never, kNotBuilt),
        Row(ID_SPARE_TIMER_TOGGLE, nullptr, Always, &AppFrame::OnMenuToggleTimer),
        Row(ID_RECENT_DURODIVES, "Recent Durodives", Referee, kNotBuilt, N, kCommandSubMenu),
        Row(ID_LOAD_INSTANT_DURODIVE, "Load Instant Durodive!", RefereeWithInstantDurodIves,
            &AppFrame::OnMenuInstantDurodIve),
        Row(ID_UNLOAD_DURODIVE, "Unload Durodive", RefereeOnDurodIvePage,
            &AppFrame::OnMenuUnloadDurodIve),
        Row(ID_IMPORT_HANDOUT, "Import Handout", Referee, &AppFrame::OnMenuImportHandout),
        Row(ID_CREATE_HANDOUT, "Create Handout", Never, kNotBuilt),
        Row(ID_GENERATE_TTIDS, "Generate Several TTID's", Always, &AppFrame::OnMenuGenerateTTIDs),
        Row(ID_IMPORT_TOKEN, "Import Token", Always, &AppFrame::OnMenuImportToken),
        Row(ID_EXPORT_CHARACTER, "Export Character", CharSheetPage,
            &AppFrame::OnMenuExportCharacter),
        Row(ID_MANAGE_CAMPAIGN, "Manage Campaign", Referee, &AppFrame::OnMenuManageCampaign),
        // The keys of combat reach the frame for everyone: the handler
        // decides what each may do (Begin, Previous and End the referee,
        // Next the one whose turn it is).
        Keyed(ID_BEGIN_COMBAT, "Begin Combat", "F5", WXK_F5, Referee,
              &AppFrame::OnMenuRefereeCombat),
        Keyed(ID_NEXT_PLAYER, "Next Player", "F7", WXK_F7, MyTurn, &AppFrame::OnMenuRefereeCombat),
        Keyed(ID_PREVIOUS_PLAYER, "Previous Player (Oops!)", "F6", WXK_F6, Referee,
              &AppFrame::OnMenuRefereeCombat),
        Keyed(ID_END_COMBAT, "End Combat", "F8", WXK_F8, Referee, &AppFrame::OnMenuRefereeCombat),
        Keyed(ID_END_MY_ROUND, "End My Round", "F9", WXK_F9, MyTurn,
              &AppFrame::OnMenuPlayerEndRound, N, kCommandButton),
        Keyed(ID_NEXT_TOKEN, "Next Token", "Tab", 0, MyTurn, &AppFrame::OnMenuNextToken),
        Keyed(ID_FULL_SCREEN, "Full Screen Mode", "F11", WXK_F11, Always,
              &AppFrame::OnMenuFullScreen, C),
        Row(ID_TOGGLE_DICE_ROLLER, "Dice Roller", Always, &AppFrame::OnMenuTogglePane, C),
        Row(ID_TOGGLE_PLAYERS, "Players", Always, &AppFrame::OnMenuTogglePane, C),
        Row(ID_TOGGLE_CHAT, "Popup Chat", Always, &AppFrame::OnMenuTogglePane, C),
        Row(ID_TOGGLE_FILE_SHARE, "Shared Game Objects", Always, &AppFrame::OnMenuTogglePane, C),
        Row(ID_TOGGLE_OBJECTS, "Token Browser", Always, &AppFrame::OnMenuTogglePane, C),
        Row(ID_TOGGLE_TOOLBAR, "Toolbar", Always, &AppFrame::OnMenuTogglePane, C),
        Row(ID_TOGGLE_MAP_LAYOUT, "Map Layout", Referee, &AppFrame::OnMenuTogglePane, C),
        Tool(ID_TOOL_REVEAL_AREA, "Reveal", "Reveal Area", R, "reveal.png", Referee,
             &AppFrame::OnToolMode, kCommandRefereeTool),
        Tool(ID_TOOL_SELECT, "Select", "Select Cursor", R, "cursor.png", Always,
             &AppFrame::OnToolMode),
        Tool(ID_TOOL_UNDO, "Undo", "Undo", N, wxART_UNDO, CanUndo, &AppFrame::OnUndo,
             kCommandStockPicture),
        Tool(ID_TOOL_REDO, "Redo", "Redo", N, wxART_REDO, CanRedo, &AppFrame::OnRedo,
             kCommandStockPicture),
        Tool(ID_TOOL_PRIVATE_NOTE, "PrivateNote", "Add Private Note", R, "text_local.png", Always,
             &AppFrame::OnToolMode),
        Tool(ID_TOOL_PUBLIC_NOTE, "PublicNote", "Add Public Note", R, "text_global.png", Always,
             &AppFrame::OnToolMode),
        Tool(ID_TOOL_DOODLE, "Doodle", "Free-form Drawing", R, "scribble.png", Always,
             &AppFrame::OnToolMode),
        Tool(ID_TOOL_ADD_MARKER, "Marker", "Add Marker", R, "star.png", Referee,
             &AppFrame::OnToolMode, kCommandRefereeTool),
        Row(ID_TOOL_NO_MOUSE_ACTION, nullptr, Always, &AppFrame::OnToolMode),
        Range(kRuleSetMenuFirstId, kRuleSetMenuLastId, &AppFrame::OnMenuRuleSetList),
        // Each member's entry is enabled by the own player's right over the
        // member (GameMembers), not by the table.
        Range(PlayersMenuIds::kFirst, PlayersMenuIds::kLast, &AppFrame::OnMenuPlayerSheet,
              kCommandOwnEnable),
        Row(ID_ADD_PET, "Add Pet", Always, &AppFrame::OnMenuAddPetOrEffect),
        Row(ID_ADD_SPELL_EFFECT, "Add Spell Effect", Always, &AppFrame::OnMenuAddPetOrEffect),
        Range(PageMenuIds::kDurodIveFirst, PageMenuIds::kDurodIveLast, &AppFrame::OnMenuDurodIve),
        Range(PageMenuIds::kHandoutFirst, PageMenuIds::kHandoutLast, &AppFrame::OnMenuHandout),
    };
    // clang-format on
}

// Menus hold ids alone, so an entry's text and condition are changed in its row, not here. The
// order is free of the table's: Previous Player stands before Next Player here and after it there.
// Handouts and Game Resources begin empty, and DurodIves and Players end with a separator, below
// which entries can be added at run time. The offer tells whether a menu is there from the start,
// from the game start, or then for the referee.
std::vector<AppMenuLayout> MakeMenus()
{
    // Takes the place of an id where a dividing line belongs; it has no row in the table.
    constexpr int S = kMenuSeparator;
    return {
        {AppFrameMenu::File,
         "&File",
         AppMenuOffer::FromTheStart,
         {ID_SETUP, S, ID_IMPORT_TOKEN, ID_EXPORT_CHARACTER, S, ID_GENERATE_TTIDS, wxID_EXIT}},
        {AppFrameMenu::DurodIves,
         "&DurodIves",
         AppMenuOffer::FromTheStart,
         {ID_LOAD_INSTANT_DURODIVE, ID_RECENT_DURODIVES, S, ID_UNLOAD_DURODIVE, S}},
        {AppFrameMenu::Handouts, "&Handouts", AppMenuOffer::FromTheStart, {}},
        {AppFrameMenu::Players,
         "&Players",
         AppMenuOffer::FromTheStart,
         {ID_END_MY_ROUND, ID_NEXT_TOKEN, S, ID_ADD_PET, ID_ADD_SPELL_EFFECT, S}},
        {AppFrameMenu::Referee,
         "&Referee",
         AppMenuOffer::RefereeGameStart,
         {ID_BEGIN_COMBAT, ID_PREVIOUS_PLAYER, ID_NEXT_PLAYER, ID_END_COMBAT}},
        {AppFrameMenu::Campaign,
         "&Campaign",
         AppMenuOffer::RefereeGameStart,
         {ID_CREATE_DYNAMIC_DURODIVE, ID_CREATE_DURODIVE_FROM_FILE, S, ID_CREATE_HANDOUT,
          ID_IMPORT_HANDOUT, S, ID_MANAGE_CAMPAIGN}},
        {AppFrameMenu::GameResources, "&Game Resources", AppMenuOffer::GameStart, {}},
        {AppFrameMenu::Window,
         "&Window",
         AppMenuOffer::GameStart,
         {ID_FULL_SCREEN, S, ID_TOGGLE_DICE_ROLLER, ID_TOGGLE_PLAYERS, ID_TOGGLE_CHAT,
          ID_TOGGLE_FILE_SHARE, ID_TOGGLE_OBJECTS, ID_TOGGLE_MAP_LAYOUT, S, ID_TOGGLE_TOOLBAR}},
    };
}

}  // namespace

// The rows are built on the first call and live until the program ends, so the pointers that
// FindAppFrameCommand returns stay valid and may be kept.
const std::vector<AppCommandRow>& AppFrameCommandRows()
{
    static const std::vector<AppCommandRow> rows = MakeRows();
    return rows;
}

const AppCommandRow* FindAppFrameCommand(int id)
{
    const std::vector<AppCommandRow>& rows = AppFrameCommandRows();
    // Finds the first row whose last id is not below the wanted one; whether the id really lies in
    // it is tested afterwards. Take rows 10 to 10 and 20 to 29: id 25 lands on the second and
    // matches. Id 15 lands there too, but 20 is above 15, so the answer is null. Id 30 runs past
    // the end and gives null as well.
    const auto row = std::lower_bound(rows.begin(), rows.end(), id,
                                      [](const AppCommandRow& r, int v) { return r.last < v; });
    return row != rows.end() && row->first <= id ? &*row : nullptr;
}

bool IsAppCommandEnabled(const AppCommandRow& row, const AppCommandState& state)
{
    // A submenu needs no handler, since choosing it merely opens it. Recent Durodives therefore
    // follows its Referee condition, while Create Handout, with neither handler nor flag, is off
    // for everyone. The condition is not asked for a row that is not built. Rows with
    // kCommandOwnEnable answer true here through Always, so their real state has to come from
    // elsewhere.
    const bool built = row.handler || (row.flags & kCommandSubMenu);
    return built && row.enabled(state);
}

// Shared and built once, like the rows; the frame's own menus are made from it and can change
// without touching it.
const std::vector<AppMenuLayout>& AppFrameMenuLayout()
{
    static const std::vector<AppMenuLayout> menus = MakeMenus();
    return menus;
}

const std::vector<int>& AppFrameToolBarLayout()
{
    // The order on the bar, which differs from the table's: Reveal has the first tool row there
    // but comes seventh here. The two tools with kCommandRefereeTool stand last, so leaving them
    // out does not shift the others. The id for no mouse action is missing on purpose of having no
    // label or picture to show.
    static const std::vector<int> tools = {
        ID_TOOL_SELECT, ID_TOOL_DOODLE, ID_TOOL_PRIVATE_NOTE, ID_TOOL_PUBLIC_NOTE,
        ID_TOOL_UNDO,   ID_TOOL_REDO,   ID_TOOL_REVEAL_AREA,  ID_TOOL_ADD_MARKER};
    return tools;
}
