// AppFrameCommandTable: the main frame's commands as one table. Each row
// holds a command id (or a range of ids bound to one handler), its menu text
// or tool label, its key, its tool picture, the condition under which it is
// enabled and its handler. The frame builds its menus (in the order of the
// menu layout below), its tool bar and its accelerator table from the rows,
// binds every handler once, and enables every item it built in one loop over
// the rows (AppFrame::UpdateCommands). A row without a handler is a command
// whose work is not built yet: it keeps its label and key, and its entries
// are never enabled. Constant data; any thread.
#pragma once

#include <vector>

#include <wx/defs.h>

class AppFrame;
class wxCommandEvent;

// What the enabling conditions look at, taken from the frame once for each
// update of its commands.
struct AppCommandState
{
    bool referee = false;
    bool durodivePage = false;      // a durodive page is current (or holds the focus)
    bool charSheetPage = false;     // a character-sheet page is current (or holds the focus)
    bool canUndo = false;           // the current durodive's work queue has an edit to undo
    bool canRedo = false;           // ... or an undone edit to redo
    bool instantDurodIves = false;  // a chooser of ready-made durodives is set
    bool durodiveImport = false;    // the durodive import's dialog is set
    bool myTurn = false;            // the referee, or a player on the player's own combat turn
};

using AppCommandHandler = void (AppFrame::*)(wxCommandEvent&);
using AppCommandCondition = bool (*)(const AppCommandState&);

// Flags of a row.
enum AppCommandFlag : unsigned
{
    kCommandSubMenu = 1u << 0,       // a sub-menu's entry, with no command of its own
    kCommandButton = 1u << 1,        // also the status bar's button
    kCommandRefereeTool = 1u << 2,   // a tool added at the referee's game start
    kCommandStockPicture = 1u << 3,  // the tool picture is the toolkit's art id
    kCommandOwnEnable = 1u << 4,     // entries enabled by the part that adds them, not the table
};

struct AppCommandRow
{
    int first;
    int last;             // == first for a single command
    const char* label;    // menu text or tool label; null for entries made at run time
    const char* help;     // a tool's short help ("" for menu entries)
    const char* hint;     // key hint shown after the label ("F9", "Tab"), or null
    int key;              // accelerator key code without modifiers, or 0
    wxItemKind kind;      // check items, radio tools
    const char* picture;  // tool picture of the image archive (or art id), or null
    AppCommandCondition enabled;
    AppCommandHandler handler;  // null: not built, always disabled, never bound
    unsigned flags;
};

// The rows in ascending id order, ranges not overlapping.
const std::vector<AppCommandRow>& AppFrameCommandRows();
// The row whose ids hold id, or null.
const AppCommandRow* FindAppFrameCommand(int id);
// A row's entries are enabled when it has a handler (a sub-menu needs none)
// and its condition holds.
bool IsAppCommandEnabled(const AppCommandRow& row, const AppCommandState& state);

// The menus of the frame, in the order of the menu bar.
enum class AppFrameMenu
{
    File,
    DurodIves,
    Handouts,
    Players,
    Referee,
    Campaign,
    GameResources,
    Window,
};

// A menu's entries: command ids in order, kMenuSeparator for a separator.
// Entries filled at run time (durodives, handouts, members, ruleset lists)
// follow these.
constexpr int kMenuSeparator = 0;
enum class AppMenuOffer
{
    FromTheStart,      // on the menu bar when the frame is built
    GameStart,         // appended when a game starts
    RefereeGameStart,  // appended when a game starts, for the referee only
};
struct AppMenuLayout
{
    AppFrameMenu menu;
    const char* title;
    AppMenuOffer offer;
    std::vector<int> entries;
};
const std::vector<AppMenuLayout>& AppFrameMenuLayout();

// The tools of the main tool bar in order; the referee's tools
// (kCommandRefereeTool) come last, added at game start.
const std::vector<int>& AppFrameToolBarLayout();
