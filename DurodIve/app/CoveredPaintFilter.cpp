// The paint filter of areas that child windows cover.
#include "DurodIve/app/CoveredPaintFilter.h"

#include <wx/dcclient.h>
#include <wx/region.h>
#include <wx/window.h>

namespace {

// Whether a shown child window of parent (or, within a child whose background
// is its parent's, one of its own) paints over the whole area, given in the
// parent's client coordinates.
bool Covered(wxWindow& parent, const wxRect& area)
{
    for (wxWindow* child : parent.GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown() || !child->GetRect().Contains(area))
            continue;
        if (!child->HasTransparentBackground())
            return true;
        const wxPoint origin = child->GetPosition() + child->GetClientAreaOrigin();
        if (Covered(*child, wxRect(area.GetPosition() - origin, area.GetSize())))
            return true;
    }
    return false;
}

}  // namespace

CoveredPaintFilter::CoveredPaintFilter(wxWindow& window) : m_window(window)
{
    Bind(wxEVT_PAINT, &CoveredPaintFilter::OnPaint, this);
    m_window.PushEventHandler(this);
}

CoveredPaintFilter::~CoveredPaintFilter()
{
    m_window.RemoveEventHandler(this);
}

void CoveredPaintFilter::OnPaint(wxPaintEvent& event)
{
    // Areas of several children repainted together come as one region.
    for (wxRegionIterator area(m_window.GetUpdateRegion()); area; ++area) {
        if (!Covered(m_window, area.GetRect())) {
            event.Skip();
            return;
        }
    }
    // Windows repaints an area until a paint context took it; the other
    // toolkits need none, and making one costs a lookup of the window's style.
#ifdef __WXMSW__
    wxPaintDC taken(&m_window);
#endif
}
