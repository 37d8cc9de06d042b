/*
 * Turns the fog's bits into window rectangles for painting. Update compares grid, view and viewer
 * with the copies kept from the last layout and returns at once when they are equal. Otherwise it
 * stores them and layOut scans the stored grid row by row, collecting runs of hidden half cells
 * and the bounds of the revealed ones. The copies must be stored first, because layOut reads the
 * grid from the member.
 */
#include "DurodIve/durodive/FogLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Where the fog's half cells lie in the window: the left edge of column i
// and the top edge of row j.
struct HalfCellEdges
{
    explicit HalfCellEdges(const DurodIveView& v)
        : z(v.Zoom),
          hx(v.Cell.width / 2),
          hy(v.Cell.height / 2),
          cx(float(v.Centre.x) * z),
          cy(float(v.Centre.y) * z),
          cw(float(v.Client.width) * 0.5f),
          ch(float(v.Client.height) * 0.5f)
    {
    }
    // With half cells of 25, zoom 2, centre 100 and a client width of 800, column 3 starts at 75 *
    // 2 - 200 + 400 = 350.
    int Column(int i) const { return int(float(i * hx) * z - cx + cw); }
    int Row(int j) const { return int(float(j * hy) * z - cy + ch); }

    // Declared ahead of cx and cy, whose initialisers use it.
    float z;
    int hx;
    int hy;
    float cx;
    float cy;
    float cw;
    float ch;
};

bool SameView(const DurodIveView& a, const DurodIveView& b)
{
    return a.Zoom == b.Zoom && a.Centre.x == b.Centre.x && a.Centre.y == b.Centre.y &&
           a.Client == b.Client && a.Cell == b.Cell;
}

}  // namespace

void FogLayout::Update(const BitGrid& grid, const DurodIveView& view, bool referee)
{
    // Without m_laidOut, a first call whose arguments equal the default members would leave the
    // grid end unset.
    if (m_laidOut && referee == m_referee && SameView(view, m_view) && grid == m_grid)
        return;
    m_grid = grid;
    m_view = view;
    m_referee = referee;
    m_laidOut = true;
    layOut(view, referee);
}

void FogLayout::layOut(const DurodIveView& v, bool referee)
{
    m_hidden.clear();
    const float z = v.Zoom;
    const int hx = v.Cell.width / 2;
    const int hy = v.Cell.height / 2;
    const float extra = referee ? 0.0f : 1.0f;
    const int w = int(float(hx + 1) * z + extra);
    const int h = int(float(hy + 1) * z + extra);
    const HalfCellEdges edges(v);
    // Truncation can leave a gap between neighbours: with half cells of 25 at zoom 0.3 the
    // referee's width is 7 against a step of up to 8, so each half cell stays its own run. The
    // players' extra pixel makes it 8 and the runs join.
    const bool joins = float(w) >= std::ceil(float(hx) * z);
    const bool joinsDown = joins && float(h) >= std::ceil(float(hy) * z);
    std::vector<std::pair<int, int>> runs;     // first and last + 1 half cell
    std::vector<std::pair<int, int>> pending;  // the runs of rows first to j - 1
    int first = 0;
    auto flush = [&](int end) {
        if (pending.empty())
            return;
        // The far edges come from the last half cell's own position plus its size, so a joined
        // rectangle ends exactly where the separate ones would.
        const int top = edges.Row(first);
        const int bottom = edges.Row(end - 1) + h;
        for (const auto& run : pending) {
            const int x = edges.Column(run.first);
            m_hidden.emplace_back(x, top, edges.Column(run.second - 1) + w - x, bottom - top);
        }
    };
    // Starting values beyond the opposite ends let the first revealed half cell set all four
    // bounds; right stays -1 when there is none.
    int left = m_grid.GetWidth();
    int right = -1;
    int top = m_grid.GetRowCount();
    int bottom = -1;
    for (int j = 0; j < m_grid.GetRowCount(); ++j) {
        runs.clear();
        int i = 0;
        while (i < m_grid.GetWidth()) {
            if (m_grid.Get(i, j)) {
                left = std::min(left, i);
                right = std::max(right, i);
                top = std::min(top, j);
                bottom = j;
                ++i;
                continue;
            }
            const int start = i++;
            while (joins && i < m_grid.GetWidth() && !m_grid.Get(i, j))
                ++i;
            runs.emplace_back(start, i);
        }
        // An equal row only extends the pending block, whose first row stays as it was.
        if (joinsDown && runs == pending)
            continue;
        flush(j);
        pending.swap(runs);
        first = j;
    }
    // The last block has no differing row after it to trigger its output.
    flush(m_grid.GetRowCount());
    m_open = right < 0 ? wxRect()
                       : wxRect(wxPoint(edges.Column(left) - 1, edges.Row(top) - 1),
                                wxPoint(edges.Column(right + 1) + 1, edges.Row(bottom + 1) + 1));
    m_gridEnd = wxPoint(edges.Column(m_grid.GetWidth()), edges.Row(m_grid.GetRowCount()));
}
