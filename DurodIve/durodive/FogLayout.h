// FogLayout: where a durodive's fog lies in its window: the rectangles that
// cover its hidden half cells and the box around what it leaves open, laid
// out again only when the grid, the view or the viewer changed since the
// last time. A value type; GUI thread.
#pragma once

#include <vector>

#include <wx/gdicmn.h>

#include "DurodIve/durodive/DurodIveView.h"
#include "TtGameLib/BitGrid.h"

class FogLayout
{
  public:
    // Lays out the fog of grid in view as the referee sees it (each hidden
    // half cell at its own size, under a hatch) or as the players do (a
    // pixel larger each way, so that no seam shows the map).
    void Update(const BitGrid& grid, const DurodIveView& view, bool referee);

    // One rectangle per run of hidden half cells in a row when the half
    // cells' rectangles reach their neighbours', rows with the same runs
    // joined when they reach the row below: the same pixels in far fewer
    // rectangles.
    const std::vector<wxRect>& Hidden() const { return m_hidden; }
    // The revealed half cells' bounding box, a pixel larger each way for the
    // map's scaling and the rounding; empty when none is revealed.
    const wxRect& Open() const { return m_open; }
    // The window point of the grid's bottom-right corner.
    const wxPoint& GridEnd() const { return m_gridEnd; }

  private:
    void layOut(const DurodIveView& view, bool referee);

    BitGrid m_grid{0, 0, false};
    DurodIveView m_view;
    bool m_referee = false;
    bool m_laidOut = false;
    std::vector<wxRect> m_hidden;
    wxRect m_open;
    wxPoint m_gridEnd;
};
