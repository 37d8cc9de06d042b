// ScreenAreaOf, KeepOnScreen, FitOnScreen and ShowAtItsSize.
#include "DurodIve/app/AppScreenArea.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/toplevel.h>
#include <wx/window.h>

wxRect ScreenAreaOf(const wxWindow& window)
{
    const int index = wxDisplay::GetFromWindow(&window);
    return wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetClientArea();
}

void KeepOnScreen(wxWindow& window)
{
    const wxRect area = ScreenAreaOf(window);
    const wxRect now = window.GetScreenRect();
    wxPoint at = now.GetPosition();
    at.x = std::max(area.x, std::min(at.x, area.GetRight() + 1 - now.width));
    at.y = std::max(area.y, std::min(at.y, area.GetBottom() + 1 - now.height));
    if (at != now.GetPosition())
        window.Move(at);
}

void FitOnScreen(wxWindow& window)
{
    const wxRect area = ScreenAreaOf(window);
    const wxSize now = window.GetSize();
    const wxSize least = window.GetMinSize();
    const wxSize fit(std::max(least.x, std::min(now.x, area.width)),
                     std::max(least.y, std::min(now.y, area.height)));
    if (fit != now)
        window.SetSize(fit);
    KeepOnScreen(window);
}

void ShowAtItsSize(wxTopLevelWindow& window)
{
    if (window.IsShown())
        return;
    // A window of fixed size asks the toolkit for the client size it had at
    // its last change of size, which a window never resized has not got: one
    // change is made and undone.
    if (!window.HasFlag(wxRESIZE_BORDER)) {
        const wxSize size = window.GetSize();
        window.SetSize(size + wxSize(1, 1));
        window.SetSize(size);
    }
    window.SetClientSize(window.GetClientSize());
}
