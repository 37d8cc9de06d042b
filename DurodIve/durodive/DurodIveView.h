// DurodIveView: the arithmetic between map pixels and a durodive window's
// client coordinates (zoom, view centre, client size) and the snapping of
// points to half grid cells. The single-precision steps are part of the
// contract: snapped positions must come out the same on every client.
// A value type without a lock.
#pragma once

#include "TtGameLib/ttGeometry.h"

// A point of two doubles (map or screen coordinates).
struct DurodIvePointD
{
    double x = 0;
    double y = 0;
};

// The point that stands for "no point set" (an image origin never set, an
// idle press point).
constexpr ttPoint UnsetPoint(-32767, 32768);

class DurodIveView
{
  public:
    float Zoom = 1.0f;
    DurodIvePointD Centre;  // the map point at the middle of the window
    ttSize Client;          // client size in screen pixels
    ttSize Cell;            // grid cell in map pixels

    // screen = (map - centre) * zoom + client * 0.5, each coordinate then
    // taken to single precision.
    DurodIvePointD MapToScreen(DurodIvePointD map) const;
    // map = centre - (client / zoom) * 0.5 + screen / zoom, the quotients in
    // single precision and the result taken to single precision.
    DurodIvePointD ScreenToMap(DurodIvePointD screen) const;
    // p - offset through ScreenToMap and back through MapToScreen, then each
    // coordinate truncated toward zero to a multiple of half a cell
    // (int(float(int(v / h)) * h), h = cell * 0.5f). A cell below 1 pixel
    // leaves that coordinate as the round trip gives it.
    DurodIvePointD SnapToHalfCell(ttPoint p, ttPoint offset) const;
    // The window rectangle of an object at position with size: the view
    // centre rounded to whole pixels (halves away from zero) first, then
    // x = position.x * zoom - vx * zoom + client.width * 0.5 and likewise y,
    // width and height the size times the zoom, in single precision and
    // truncated toward zero.
    ttRect ScreenRect(ttPoint position, ttSize size) const;
};
