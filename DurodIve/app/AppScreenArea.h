// Where top-level windows may lie: the usable area of the display that shows a
// window, and the least move (or shrink) that puts a window wholly inside it.
// GUI thread.
#pragma once

#include <functional>
#include <vector>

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

// Takes room off controls that can spare it: each control's minimum size
// loses the excess (the controls of one column or row, each giving the whole
// excess), never below least; a dimension of least that is -1 is left alone.
using RoomYield = std::function<void(const wxSize& excess)>;
RoomYield YieldFrom(std::vector<wxWindow*> controls, const wxSize& least);

// Where the window with what its sizer's contents need is larger than that
// area, has yield take the excess off its controls; then fits the window to
// its sizer again and keeps it on the screen. For a window too large for a
// small screen, which would otherwise be cut at the edge, and for one whose
// frame the toolkit took out of its contents' room.
void FitContentsOnScreen(wxTopLevelWindow& window, const RoomYield& yield);

// Once a window manager frames a shown window, the toolkit grows the window
// by the frame it learns of, and its controls learn their full sizes once
// styled, which can take it past the screen's edge or cut its contents: until
// the framed window has lain wholly inside the area with room for its
// contents once, each change of its size, place or showing fits it and its
// contents on the screen again (a few times at most). Where the window lies
// with its frame is the display's answer, not the toolkit's: the toolkit can
// take a framed window for an unframed one, and shows it some time before
// the display does, without a notice when it does.
void KeepOnScreenWhenFramed(wxTopLevelWindow& window, RoomYield yield = {});

// Before a top-level window's first show. Under a window manager that reports
// the size of its frames, the toolkit realizes a window whose decorations it
// does not know yet at 2x1 pixels and shows it only once the manager has
// answered; a manager that answers with a configure notice of that size has
// the window's contents (menu and status bars, lists) laid out in one pixel's
// height, which the toolkit reports as criticals. A client size set last has
// the toolkit show the window at once at its size; nothing once it is shown.
void ShowAtItsSize(wxTopLevelWindow& window);
