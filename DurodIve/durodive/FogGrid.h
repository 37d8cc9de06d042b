// FogGrid: a durodive's fog of war in half grid cells (one bit per half cell,
// 1 = revealed) with the reveal and hide of map rectangles, the hidden tests
// of points and token footprints, and the packed form sent as "MASK_DATA".
// A value type without a lock; the durodive window keeps one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DurodIve/durodive/DurodIveView.h"
#include "TtGameLib/BitGrid.h"
#include "TtGameLib/ttGeometry.h"

class FogGrid
{
  public:
    FogGrid();

    // Fog on: a grid of 2 x map width by 2 x map height half cells, all
    // hidden. Fog off: a 0 x 0 grid, and nothing is ever hidden. False when
    // fog is on and the map size is beyond the bounds (MapSizeAllowed) or its
    // grid cannot be allocated: then the grid is 0 x 0 and, the fog being on,
    // every point is hidden.
    bool Setup(bool fogOn, ttSize cell, ttSize mapSize);

    bool IsOn() const { return m_on; }
    BitGrid& Grid() { return m_grid; }
    const BitGrid& Grid() const { return m_grid; }

    // Sets (reveal) or clears the half cells under the map rectangle: its
    // corner snapped to half cells through view (offset 0, 0), the part left
    // of or above the map cut off, then whole half cells of the remaining
    // width and height counted from the first one and clipped to the grid. A
    // rectangle narrower or lower than half a cell changes nothing; so does
    // a cell below 2 pixels.
    void RevealRect(const DurodIveView& view, const ttRect& rect, bool reveal);

    // Fog off: false. Otherwise a point outside the map (negative
    // coordinates included) is hidden, and a point inside is hidden when the
    // top-left half cell of its cell is not revealed.
    bool IsHidden(ttPoint p) const;
    // Fog off: false. Otherwise the footprint of a token of that size placed
    // at p: max(size, cell) / cell cells in each direction from the cell under
    // p, clipped to the map; hidden when no half cell inside it is revealed.
    bool IsFootprintHidden(ttPoint p, ttSize tokenSize) const;

    // The packed grid (BitGrid::Pack): the byte count, or -1 and nothing
    // written when capacity is too small.
    int Pack(uint8_t* buffer, size_t capacity) const;

  private:
    bool halfRevealed(int32_t column, int32_t row) const;

    bool m_on = false;
    ttSize m_cell;
    ttSize m_mapSize;
    BitGrid m_grid;
};
