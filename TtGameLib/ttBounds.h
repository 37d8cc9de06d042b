// Bounds on what a peer's row or a file may make this client allocate: the
// declared size of a picture (one rule for maps, handouts, tokens and lobby
// pictures) and the size of a durodive's map in cells (its fog grid holds
// four half cells per cell). Checked before anything is allocated or decoded.
#pragma once

#include <cstdint>

// A picture's width and height, each 1 .. kMaxPictureSide pixels, and at
// most kMaxPicturePixels pixels in all (a 4096 x 4096 map).
inline constexpr int64_t kMaxPictureSide = 8192;
inline constexpr int64_t kMaxPicturePixels = int64_t(4096) * 4096;

inline constexpr bool PictureSizeAllowed(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

// A map's columns and rows, each 0 .. kMaxMapSide cells, and at most
// kMaxMapCells cells in all.
inline constexpr int64_t kMaxMapSide = 4096;
inline constexpr int64_t kMaxMapCells = int64_t(1024) * 1024;

inline constexpr bool MapSizeAllowed(int64_t columns, int64_t rows)
{
    return columns >= 0 && rows >= 0 && columns <= kMaxMapSide && rows <= kMaxMapSide &&
           columns * rows <= kMaxMapCells;
}
