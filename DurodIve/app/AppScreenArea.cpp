// ScreenAreaOf, KeepOnScreen, FitOnScreen, YieldFrom, FitContentsOnScreen,
// KeepOnScreenWhenFramed and ShowAtItsSize.
#include "DurodIve/app/AppScreenArea.h"

#include <algorithm>
#include <memory>

#include <wx/display.h>
#include <wx/sizer.h>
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

RoomYield YieldFrom(std::vector<wxWindow*> controls, const wxSize& least)
{
    return [controls = std::move(controls), least](const wxSize& excess) {
        for (wxWindow* control : controls) {
            wxSize min = control->GetMinSize();
            const wxSize now = control->GetSize();
            if (least.x >= 0 && excess.x > 0)
                min.x = std::max(least.x, std::max(min.x, now.x) - excess.x);
            if (least.y >= 0 && excess.y > 0)
                min.y = std::max(least.y, std::max(min.y, now.y) - excess.y);
            control->SetMinSize(min);
        }
    };
}

namespace {

// The window's size grown to what its sizer's contents need.
wxSize NeededSize(const wxTopLevelWindow& window)
{
    wxSize need = window.GetSize();
    if (wxSizer* sizer = window.GetSizer()) {
        const wxSize least = sizer->GetMinSize();
        const wxSize client = window.GetClientSize();
        need.x += std::max(0, least.x - client.x);
        need.y += std::max(0, least.y - client.y);
    }
    return need;
}

wxSize ExcessOver(const wxSize& need, const wxRect& area)
{
    return wxSize(std::max(0, need.x - area.width), std::max(0, need.y - area.height));
}

}  // namespace

void FitContentsOnScreen(wxTopLevelWindow& window, const RoomYield& yield)
{
    const wxSize excess = ExcessOver(NeededSize(window), ScreenAreaOf(window));
    if (yield && excess != wxSize(0, 0))
        yield(excess);
    // The window's least size follows its contents' (new) one, and a window
    // the toolkit framed inside its old size grows to hold them again.
    if (wxSizer* sizer = window.GetSizer())
        sizer->SetSizeHints(&window);
    FitOnScreen(window);
}

void KeepOnScreenWhenFramed(wxTopLevelWindow& window, RoomYield yield)
{
    struct Placing
    {
        int refitsLeft = 8;
        bool pending = false;
    };
    auto placing = std::make_shared<Placing>();
    const auto check = [&window, placing, yield = std::move(yield)](wxEvent& event) {
        event.Skip();
        if (placing->refitsLeft <= 0 || placing->pending || !window.IsShownOnScreen())
            return;
        const wxSize need = NeededSize(window);
        if (need == window.GetSize() &&
            ScreenAreaOf(window).Contains(wxRect(window.GetScreenPosition(), need))) {
            placing->refitsLeft = 0;
            return;
        }
        // One refit at a time, after the toolkit has handled this change.
        placing->pending = true;
        window.CallAfter([&window, placing, yield] {
            placing->pending = false;
            --placing->refitsLeft;
            FitContentsOnScreen(window, yield);
        });
    };
    window.Bind(wxEVT_SIZE, check);
    window.Bind(wxEVT_MOVE, check);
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
