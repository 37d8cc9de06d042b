// ScrollBarLeastHeight and ShowWhereRoom: a docked pane's scrolled list kept
// out of a height the toolkit cannot lay its scroll bar out in. GUI thread.
#pragma once

class wxWindow;

// The height a vertical scroll bar needs at the least, as the toolkit
// measures it for a child of parent.
int ScrollBarLeastHeight(wxWindow* parent);

// Shows list where it would get at least least pixels of height, and hides
// it otherwise; answers whether it is shown.
bool ShowWhereRoom(wxWindow& list, int height, int least);
