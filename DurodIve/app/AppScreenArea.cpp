// ScreenAreaOf, KeepOnScreen, FitOnScreen, YieldFrom, FitContentsOnScreen,
// KeepOnScreenWhenFramed and ShowAtItsSize.
#include "DurodIve/app/AppScreenArea.h"

#include <algorithm>
#include <memory>

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif
#endif

wxRect ScreenAreaOf(const wxWindow& window)
{
    const int index = wxDisplay::GetFromWindow(&window);
    return wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetClientArea();
}

namespace {

#if defined(__WXGTK__) && defined(GDK_WINDOWING_X11)
// Where the display server shows a window: the outermost window of its tree
// that holds it, the window manager's frame around it or the window itself.
// Its place and size come from the server, not from the notices of frame
// sizes that the toolkit (and GDK) go by. False while the server does not
// show the window yet: its geometry means nothing before.
bool FrameOnX11(GdkWindow* shown, wxRect& frame)
{
    Display* display = GDK_WINDOW_XDISPLAY(shown);
    const ::Window own = GDK_WINDOW_XID(shown);
    ::Window outer = own;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, own, &attributes) || attributes.map_state != IsViewable)
        return false;
    for (;;) {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, outer, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (parent == 0 || parent == root)
            break;
        outer = parent;
    }
    if (outer != own && !XGetWindowAttributes(display, outer, &attributes))
        return false;
    const int scale = std::max(1, gdk_window_get_scale_factor(shown));
    const int border = 2 * attributes.border_width;
    frame = wxRect(attributes.x / scale, attributes.y / scale, (attributes.width + border) / scale,
                   (attributes.height + border) / scale);
    return true;
}
#endif

// Where a window lies on the screen, with the window manager's frame around
// a top-level one, and whether the display shows it yet. The toolkit learns
// of frames from the manager's notices and can take a frame for none (a
// window that was withdrawn is told its frame is empty, and the toolkit keeps
// that for the next window of its kind): where the display knows better, its
// answer counts.
struct Placement
{
    wxRect rect;
    bool shown = false;
};

Placement PlacementOf(const wxWindow& window)
{
#ifdef __WXGTK__
    // The toolkit counts a window as shown while its showing still waits on
    // the window manager.
    GtkWidget* widget = window.IsTopLevel() ? window.GetHandle() : nullptr;
    if (widget) {
        Placement placement{window.GetScreenRect(), gtk_widget_get_mapped(widget) != FALSE};
#ifdef GDK_WINDOWING_X11
        GdkWindow* shown = gtk_widget_get_window(widget);
        if (placement.shown && GDK_IS_X11_WINDOW(shown))
            placement.shown = FrameOnX11(shown, placement.rect);
#endif
        return placement;
    }
#endif
    return Placement{window.GetScreenRect(), window.IsShownOnScreen()};
}

wxRect FramedRect(const wxWindow& window)
{
    return PlacementOf(window).rect;
}

// What the frame adds to the window beyond the size the toolkit reports.
wxSize UnreportedFrame(const wxWindow& window, const wxRect& framed)
{
    const wxSize size = window.GetSize();
    return wxSize(std::max(0, framed.width - size.x), std::max(0, framed.height - size.y));
}

// Moves the window, which lay at framed on the screen, by the least that puts
// it wholly inside area.
void KeepInside(wxWindow& window, const wxRect& area, const wxRect& framed)
{
    wxPoint at = framed.GetPosition();
    at.x = std::max(area.x, std::min(at.x, area.GetRight() + 1 - framed.width));
    at.y = std::max(area.y, std::min(at.y, area.GetBottom() + 1 - framed.height));
    if (at != framed.GetPosition())
        window.Move(window.GetPosition() + (at - framed.GetPosition()));
}

// Shrinks the window, framed at a place and by a frame measured before, to
// the area, then keeps it inside. The display learns of a change of size
// only after the window manager's answer, so nothing is measured again here.
void FitInside(wxWindow& window, const wxRect& area, const wxPoint& at, const wxSize& unreported)
{
    const wxSize now = window.GetSize();
    const wxSize least = window.GetMinSize();
    const wxSize fit(std::max(least.x, std::min(now.x, area.width - unreported.x)),
                     std::max(least.y, std::min(now.y, area.height - unreported.y)));
    if (fit != now)
        window.SetSize(fit);
    KeepInside(window, area, wxRect(at, window.GetSize() + unreported));
}

}  // namespace

void KeepOnScreen(wxWindow& window)
{
    KeepInside(window, ScreenAreaOf(window), FramedRect(window));
}

void FitOnScreen(wxWindow& window)
{
    const wxRect framed = FramedRect(window);
    FitInside(window, ScreenAreaOf(window), framed.GetPosition(), UnreportedFrame(window, framed));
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

// The window's size on the screen, frame and all, grown to what its sizer's
// contents need.
wxSize NeededSize(const wxTopLevelWindow& window, const wxRect& framed)
{
    wxSize need = framed.GetSize();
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

// FitContentsOnScreen for the window, which lies at framed on the screen.
void FitContentsInside(wxTopLevelWindow& window, const RoomYield& yield, const wxRect& framed)
{
    const wxRect area = ScreenAreaOf(window);
    const wxSize unreported = UnreportedFrame(window, framed);
    const wxSize excess = ExcessOver(NeededSize(window, framed), area);
    if (yield && excess != wxSize(0, 0))
        yield(excess);
    // The window's least size follows its contents' (new) one, and a window
    // the toolkit framed inside its old size grows to hold them again.
    if (wxSizer* sizer = window.GetSizer())
        sizer->SetSizeHints(&window);
    FitInside(window, area, framed.GetPosition(), unreported);
}

}  // namespace

void FitContentsOnScreen(wxTopLevelWindow& window, const RoomYield& yield)
{
    FitContentsInside(window, yield, FramedRect(window));
}

namespace {

// Fits a shown window and its contents on the screen again, a few times at
// most, until the window manager has framed it and it lies wholly inside the
// screen's area with room for its contents.
// The display shows a window a while after the toolkit has shown it, and the
// toolkit need not tell when: until then, the timer looks again.
class FramedPlacing : public wxTimer, public std::enable_shared_from_this<FramedPlacing>
{
  public:
    FramedPlacing(wxTopLevelWindow& window, RoomYield yield)
        : m_window(window), m_yield(std::move(yield))
    {
    }

    // At each change of the window's size, place or showing.
    void Look();

    void Notify() override { Look(); }

  private:
    static constexpr int kLookAgainMs = 50;

    wxTopLevelWindow& m_window;
    RoomYield m_yield;
    int m_refitsLeft = 8;
    bool m_pending = false;
    // Where the display showed the window when it was last refitted.
    wxRect m_refitFrom;
    int m_looksLeft = 40;
};

void FramedPlacing::Look()
{
    if (m_refitsLeft <= 0 || m_pending)
        return;
    const Placement placement = PlacementOf(m_window);
    // Until the display shows the last refit, it shows what was refitted.
    if (!placement.shown || placement.rect == m_refitFrom) {
        if (m_window.IsShown() && !IsRunning() && m_looksLeft-- > 0)
            StartOnce(kLookAgainMs);
        return;
    }
    const wxRect& framed = placement.rect;
    const wxSize need = NeededSize(m_window, framed);
    if (need == framed.GetSize() &&
        ScreenAreaOf(m_window).Contains(wxRect(framed.GetPosition(), need))) {
        // Until the manager has framed it the window is as large as its
        // contents, and the frame still grows it.
        if (framed.GetSize() != m_window.GetClientSize())
            m_refitsLeft = 0;
        return;
    }
    // One refit at a time, after the toolkit has handled this change.
    m_pending = true;
    m_window.CallAfter([self = shared_from_this()] {
        self->m_pending = false;
        --self->m_refitsLeft;
        self->m_refitFrom = FramedRect(self->m_window);
        FitContentsInside(self->m_window, self->m_yield, self->m_refitFrom);
    });
}

}  // namespace

void KeepOnScreenWhenFramed(wxTopLevelWindow& window, RoomYield yield)
{
    auto placing = std::make_shared<FramedPlacing>(window, std::move(yield));
    const auto look = [placing](wxEvent& event) {
        event.Skip();
        placing->Look();
    };
    window.Bind(wxEVT_SIZE, look);
    window.Bind(wxEVT_MOVE, look);
    window.Bind(wxEVT_SHOW, look);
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
