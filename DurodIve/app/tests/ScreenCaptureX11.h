// Reads pixels of the X server's screen (the root window), as the user sees
// them. Kept apart from the toolkit's headers, which clash with Xlib's macros.
#pragma once

#include <vector>

// The RGB bytes (3 a pixel, rows top to bottom) of the screen rectangle x, y,
// width by height, read over a connection of its own to $DISPLAY; false when
// the display or the rectangle cannot be read.
bool CaptureScreenRgb(int x, int y, int width, int height, std::vector<unsigned char>& rgb);

// Whether a window manager runs on $DISPLAY (the root window names one).
bool WindowManagerRuns();
