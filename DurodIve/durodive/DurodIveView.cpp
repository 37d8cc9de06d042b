// The single-precision steps follow the contract in DurodIveView.h exactly.
#include "DurodIve/durodive/DurodIveView.h"

#include <cmath>

namespace {

// v rounded to single precision. The store through a volatile keeps the
// rounding: gcc 12's straight-line vectorizer drops a double to float to
// double round trip of the x and y pair.
double single(double v)
{
    volatile float f = static_cast<float>(v);
    return f;
}

float snapAxis(double v, int cell)
{
    if (cell < 1)
        return static_cast<float>(v);
    const float h = static_cast<float>(cell) * 0.5f;
    const int steps = static_cast<int>(v / h);
    return static_cast<float>(static_cast<int>(static_cast<float>(steps) * h));
}

}  // namespace

DurodIvePointD DurodIveView::MapToScreen(DurodIvePointD map) const
{
    return {single((map.x - Centre.x) * Zoom + Client.width * 0.5),
            single((map.y - Centre.y) * Zoom + Client.height * 0.5)};
}

DurodIvePointD DurodIveView::ScreenToMap(DurodIvePointD screen) const
{
    const float halfW = static_cast<float>(Client.width) / Zoom;
    const float halfH = static_cast<float>(Client.height) / Zoom;
    const float qx = static_cast<float>(screen.x) / Zoom;
    const float qy = static_cast<float>(screen.y) / Zoom;
    return {single(Centre.x - halfW * 0.5 + qx), single(Centre.y - halfH * 0.5 + qy)};
}

DurodIvePointD DurodIveView::SnapToHalfCell(ttPoint p, ttPoint offset) const
{
    const DurodIvePointD d{static_cast<double>(p.x - offset.x),
                           static_cast<double>(p.y - offset.y)};
    const DurodIvePointD back = MapToScreen(ScreenToMap(d));
    return {snapAxis(back.x, Cell.width), snapAxis(back.y, Cell.height)};
}

ttRect DurodIveView::ScreenRect(ttPoint position, ttSize size) const
{
    const float vx = static_cast<float>(std::round(Centre.x));
    const float vy = static_cast<float>(std::round(Centre.y));
    const float x = position.x * Zoom - vx * Zoom + Client.width * 0.5f;
    const float y = position.y * Zoom - vy * Zoom + Client.height * 0.5f;
    return ttRect(static_cast<int32_t>(x), static_cast<int32_t>(y),
                  static_cast<int32_t>(size.width * Zoom),
                  static_cast<int32_t>(size.height * Zoom));
}
