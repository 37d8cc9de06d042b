// Integer points, sizes and rectangles of the library's records (image and map
// pixels, grid cells). Plain value types with no toolkit dependency.
#pragma once

#include <cstdint>

// The constructor with two values is not explicit, so {3, 4} can be passed where a point is
// expected.
struct ttPoint
{
    int32_t x = 0;
    int32_t y = 0;

    constexpr ttPoint() = default;
    constexpr ttPoint(int32_t px, int32_t py) : x(px), y(py) {}
    bool operator==(const ttPoint& o) const { return x == o.x && y == o.y; }
    // Built on ==, so a field added later has to be compared in one place only.
    bool operator!=(const ttPoint& o) const { return !(*this == o); }
};

// Both sides are signed and stored as given; a negative one is not rejected here.
struct ttSize
{
    int32_t width = 0;
    int32_t height = 0;

    constexpr ttSize() = default;
    constexpr ttSize(int32_t w, int32_t h) : width(w), height(h) {}
    bool operator==(const ttSize& o) const { return width == o.width && height == o.height; }
    bool operator!=(const ttSize& o) const { return !(*this == o); }
};

// Holds a position and an extent, not two corners: ttRect(2, 3, 10, 5) is 10 wide and 5 high.
struct ttRect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    constexpr ttRect() = default;
    constexpr ttRect(int32_t px, int32_t py, int32_t w, int32_t h)
        : x(px), y(py), width(w), height(h)
    {
    }
    // Compares the stored numbers, so two rectangles of zero size at different positions are
    // unequal.
    bool operator==(const ttRect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const ttRect& o) const { return !(*this == o); }
};
