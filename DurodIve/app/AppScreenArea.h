// Where top-level windows may lie: the usable area of the display that shows a
// window, and the least move (or shrink) that puts a window wholly inside it.
// GUI thread.
#pragma once

#include <wx/gdicmn.h>

class wxTopLevelWindow;
class wxWindow;

// The client area (without panels and docks) of the display that shows the
// window, or of the first display when it is on none.
wxRect ScreenAreaOf(const wxWindow& window);

// Moves the window by the least that puts it wholly inside that area; a window
// larger than the area keeps its top-left corner at the area's.
void KeepOnScreen(wxWindow& window);

// Shrinks the window to that area where it is larger (never below its minimum
// size), then keeps it on the screen.
void FitOnScreen(wxWindow& window);

// Before a top-level window's first show. Under a window manager that reports
// the size of its frames, the toolkit realizes a window whose decorations it
// does not know yet at 2x1 pixels and shows it only once the manager has
// answered; a manager that answers with a configure notice of that size has
// the window's contents (menu and status bars, lists) laid out in one pixel's
// height, which the toolkit reports as criticals. A client size set last has
// the toolkit show the window at once at its size; nothing once it is shown.
void ShowAtItsSize(wxTopLevelWindow& window);
