/*
 * Sizes a drag picture by the system cursor; one unusable metric replaces both, so 48 x -1 gives
 * 32 x 32.
 */
#include "DurodIve/panels/TokenDragHost.h"

#include <wx/settings.h>
#include <wx/window.h>

wxSize DragPictureSize(wxWindow* window)
{
    constexpr int kFallback = 32;
    int width = wxSystemSettings::GetMetric(wxSYS_CURSOR_X, window);
    int height = wxSystemSettings::GetMetric(wxSYS_CURSOR_Y, window);
    if (width <= 0 || height <= 0)
        width = height = kFallback;
    return wxSize(width, height);
}
