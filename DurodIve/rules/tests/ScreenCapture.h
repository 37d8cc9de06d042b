// What the X server of the test display shows, read straight from it (the
// toolkit's screen device context gives stale pictures on GTK).
#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

// The rectangle of the root window; an invalid image without a display.
wxImage CaptureScreen(const wxRect& rect);
