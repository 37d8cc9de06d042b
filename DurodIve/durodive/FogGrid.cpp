/*
 * Keeps one bit per half grid cell, so a map of 30 by 20 cells has 60 by 40 bits, and tells which
 * points and tokens the fog covers. Setup has to come first, because the other steps divide map
 * pixels by the cell size it stores. RevealRect writes single half cells, while the two hidden
 * tests work out whole cells and double them to reach the bits.
 */
#include "DurodIve/durodive/FogGrid.h"

#include <algorithm>
#include <new>

#include "TtGameLib/ttBounds.h"

FogGrid::FogGrid() : m_grid(0, 0, false) {}

bool FogGrid::Setup(bool fogOn, ttSize cell, ttSize mapSize)
{
    m_on = fogOn;
    m_cell = cell;
    m_mapSize = mapSize;
    // Emptied before the early returns, so that switching the fog off or refusing a size leaves no
    // bits of the previous map.
    m_grid.Resize(0, 0, false);
    if (!fogOn)
        return true;
    // A map beyond the bounds keeps no cell of its own: an empty grid hides
    // every point, as a map outside its grid would.
    if (!MapSizeAllowed(mapSize.width, mapSize.height)) {
        // With a map of no cells, both hidden tests find everything outside it.
        m_mapSize = ttSize(0, 0);
        return false;
    }
    try {
        m_grid.Resize(2 * mapSize.width, 2 * mapSize.height, false);
    } catch (const std::bad_alloc&) {
        m_mapSize = ttSize(0, 0);
        return false;
    }
    return true;
}

void FogGrid::RevealRect(const DurodIveView& view, const ttRect& rect, bool reveal)
{
    const int32_t halfX = m_cell.width / 2;
    const int32_t halfY = m_cell.height / 2;
    if (halfX < 1 || halfY < 1)
        return;
    const DurodIvePointD snapped = view.SnapToHalfCell(ttPoint(rect.x, rect.y), ttPoint(0, 0));
    int32_t x = static_cast<int32_t>(snapped.x);
    int32_t y = static_cast<int32_t>(snapped.y);
    int32_t width = rect.width;
    int32_t height = rect.height;
    // Only the part on the map counts, so a rectangle reaching past the
    // left or top edge reveals no more columns or rows than it covers.
    if (x < 0) {
        // With half cells of 25, a rectangle at x -30 and 80 wide snaps to -25, keeps a width of
        // 55 and covers columns 0 and 1.
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    if (width < halfX || height < halfY)
        return;
    const int32_t c0 = x / halfX;
    const int32_t r0 = y / halfY;
    // Summed in 64 bits, since the start column plus a huge width could overflow before the clip
    // to the grid.
    const auto c1 = int32_t(std::min<int64_t>(int64_t(c0) + width / halfX, m_grid.GetWidth()));
    const auto r1 = int32_t(std::min<int64_t>(int64_t(r0) + height / halfY, m_grid.GetRowCount()));
    for (int32_t r = r0; r < r1; ++r)
        for (int32_t c = c0; c < c1; ++c)
            m_grid.Set(c, r, reveal);
}

bool FogGrid::halfRevealed(int32_t column, int32_t row) const
{
    return column >= 0 && row >= 0 && column < m_grid.GetWidth() && row < m_grid.GetRowCount() &&
           m_grid.Get(column, row);
}

bool FogGrid::IsHidden(ttPoint p) const
{
    if (!m_on)
        return false;
    // Negative coordinates are caught before the division, because -10 / 50 gives 0 and would pass
    // for the first column.
    if (p.x < 0 || p.y < 0 || m_cell.width < 1 || m_cell.height < 1)
        return true;
    const int32_t column = p.x / m_cell.width;
    const int32_t row = p.y / m_cell.height;
    if (column >= m_mapSize.width || row >= m_mapSize.height)
        return true;
    return !halfRevealed(column * 2, row * 2);
}

bool FogGrid::IsFootprintHidden(ttPoint p, ttSize tokenSize) const
{
    if (!m_on)
        return false;
    if (m_cell.width < 1 || m_cell.height < 1)
        return true;
    const int32_t c0 = p.x / m_cell.width;
    const int32_t r0 = p.y / m_cell.height;
    // A token smaller than a cell still covers one; with cells of 50, a width of 120 covers two.
    const int32_t columns = std::max(tokenSize.width, m_cell.width) / m_cell.width;
    const int32_t rows = std::max(tokenSize.height, m_cell.height) / m_cell.height;
    const auto c1 = int32_t(std::min<int64_t>(int64_t(c0) + columns, m_mapSize.width));
    const auto r1 = int32_t(std::min<int64_t>(int64_t(r0) + rows, m_mapSize.height));
    // Bit 0 of k picks the right half of a cell and bit 1 the lower half, so k visits its four
    // half cells.
    for (int32_t r = std::max(r0, 0); r < r1; ++r)
        for (int32_t c = std::max(c0, 0); c < c1; ++c)
            for (int32_t k = 0; k < 4; ++k)
                if (halfRevealed(c * 2 + (k & 1), r * 2 + (k >> 1)))
                    return false;
    return true;
}

int FogGrid::Pack(uint8_t* buffer, size_t capacity) const
{
    return m_grid.Pack(buffer, capacity);
}
