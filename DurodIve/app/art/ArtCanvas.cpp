// ArtCanvas: anti-aliased shapes and block text on a wxImage with alpha.
#include "DurodIve/app/art/ArtCanvas.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Draws shapes by sampling: a shape is a test that says whether a point lies inside, and the share
// of a pixel's samples that pass becomes its coverage. Rectangles, rings, polygons, strokes and
// text come down to FillShape, which counts the samples and hands the coverage to Blend; the
// radial gradient counts its own because its colour changes from pixel to pixel. Blend composites
// over what m_image already holds, so the order of calls decides what lies on top. The constructor
// and VerticalGradient write pixels directly instead. The free functions at the end supply corner
// points and mixed colours.
constexpr double kPi = 3.14159265358979323846;
// Samples along each side of a pixel, so 16 in all, and coverage moves in steps of 1/16.
constexpr int kSamples = 4;

// Rows of the 5 by 7 block font, '#' set.
const std::map<char, std::vector<const char*>>& Glyphs()
{
    // Built on the first call and kept from then on. DrawText indexes seven rows of five
    // characters without checking, so a new glyph must have exactly that shape. There are no
    // lower-case letters.
    static const std::map<char, std::vector<const char*>> glyphs = {
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
        {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
        {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
        {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
        {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
        {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
        {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
        {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
        {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
        {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
        {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
        {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
        {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
        {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
        {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
        {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
        {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
        {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
        {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
        {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
        {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
        {'-', {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
        {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
        {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
    };
    return glyphs;
}

// Projects the point onto the line through a and b and clamps the foot to the segment. From (0,0)
// to (10,0), the point (13,4) gives t = 1.3, clamped to 1, and so the distance 5 to the end b. A
// segment of no length uses t = 0 and measures to a, which avoids a division by zero.
double SegmentDistance(double px, double py, ArtPoint a, ArtPoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double qx = a.x + t * dx - px, qy = a.y + t * dy - py;
    return std::sqrt(qx * qx + qy * qy);
}

// Counts the edges crossed by a ray running from the point towards larger x; an odd number means
// inside. Where a polygon crosses itself, areas enclosed twice therefore come out as holes.
bool InsidePolygon(const std::vector<ArtPoint>& pts, double x, double y)
{
    bool inside = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        // One end must lie above y and the other not, so a corner shared by two edges is not
        // counted twice, and a horizontal edge is passed over before the division by its zero
        // height.
        if ((pts[i].y > y) != (pts[j].y > y) &&
            x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
            inside = !inside;
    }
    return inside;
}

}  // namespace

ArtCanvas::ArtCanvas(int width, int height, ArtColour background) : m_image(width, height)
{
    // A new wxImage has no alpha channel. It must exist before SetAlpha here and before Blend
    // reads it.
    m_image.InitAlpha();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            m_image.SetRGB(x, y, background.r, background.g, background.b);
            m_image.SetAlpha(x, y, background.a);
        }
}

void ArtCanvas::Blend(int x, int y, ArtColour colour, double coverage)
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height() || coverage <= 0)
        return;
    const double srcA = coverage * colour.a / 255.0;
    const double dstA = m_image.GetAlpha(x, y) / 255.0;
    const double outA = srcA + dstA * (1 - srcA);
    // A fully transparent colour over a fully transparent pixel would otherwise divide by zero in
    // mix.
    if (outA <= 0)
        return;
    // Weights each colour by its alpha and divides by the result's alpha, so the hidden colour of
    // a transparent pixel does not bleed into the edge of a shape.
    auto mix = [&](unsigned char src, unsigned char dst) {
        return static_cast<unsigned char>(
            std::lround((src * srcA + dst * dstA * (1 - srcA)) / outA));
    };
    m_image.SetRGB(x, y, mix(colour.r, m_image.GetRed(x, y)), mix(colour.g, m_image.GetGreen(x, y)),
                   mix(colour.b, m_image.GetBlue(x, y)));
    m_image.SetAlpha(x, y, static_cast<unsigned char>(std::lround(outA * 255)));
}

void ArtCanvas::FillShape(double left, double top, double right, double bottom,
                          const std::function<bool(double, double)>& inside, ArtColour colour)
{
    // The box is rounded outwards and then cut to the canvas, so shapes may hang over the border.
    // A box wholly outside leaves an empty range and paints nothing.
    const int x0 = std::max(0, static_cast<int>(std::floor(left)));
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int x1 = std::min(Width() - 1, static_cast<int>(std::ceil(right)));
    const int y1 = std::min(Height() - 1, static_cast<int>(std::ceil(bottom)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            int hits = 0;
            // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel. A rectangle starting at x
            // = 0.5 takes two of the four columns of pixel 0, which gives 8 of 16 hits, or
            // coverage 0.5, where it spans the full height.
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    if (inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples))
                        ++hits;
            // Pixels with no hits also come here, such as the extra column that the rounded box
            // may add; Blend leaves them unchanged.
            Blend(x, y, colour, static_cast<double>(hits) / (kSamples * kSamples));
        }
}

void ArtCanvas::FillRect(double left, double top, double right, double bottom, ArtColour colour)
{
    FillShape(
        left, top, right, bottom,
        [=](double x, double y) { return x >= left && x < right && y >= top && y < bottom; },
        colour);
}

void ArtCanvas::FillRoundedRect(double left, double top, double right, double bottom, double radius,
                                ArtColour colour)
{
    FillShape(
        left, top, right, bottom,
        [=](double x, double y) {
            if (x < left || x >= right || y < top || y >= bottom)
                return false;
            // Moves the point to the nearest place in the rectangle shrunk by radius on each side;
            // the shape is everything within radius of that inner rectangle. Along the straight
            // sides only one coordinate differs, and in the corners the test becomes a circle.
            // radius must not exceed half the shorter side, since std::clamp needs its lower limit
            // not above its upper one.
            const double cx = std::clamp(x, left + radius, right - radius);
            const double cy = std::clamp(y, top + radius, bottom - radius);
            return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
        },
        colour);
}

void ArtCanvas::FillCircle(double cx, double cy, double radius, ArtColour colour)
{
    // A negative inner radius switches off the hole test in FillRing, which leaves a full disc.
    FillRing(cx, cy, -1, radius, colour);
}

void ArtCanvas::FillRing(double cx, double cy, double inner, double outer, ArtColour colour)
{
    FillShape(
        cx - outer, cy - outer, cx + outer, cy + outer,
        [=](double x, double y) {
            const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            // Compares squared distances, which saves a square root for each sample. The sign of
            // inner has to be tested separately because squaring would lose it.
            return d2 <= outer * outer && (inner < 0 || d2 >= inner * inner);
        },
        colour);
}

void ArtCanvas::FillPolygon(const std::vector<ArtPoint>& points, ArtColour colour)
{
    // Fewer than three points enclose no area, and points[0] below needs at least one.
    if (points.size() < 3)
        return;
    double l = points[0].x, r = l, t = points[0].y, b = t;
    for (const ArtPoint& p : points) {
        l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
    }
    FillShape(
        l, t, r, b, [&](double x, double y) { return InsidePolygon(points, x, y); }, colour);
}

void ArtCanvas::StrokePolyline(const std::vector<ArtPoint>& points, double width, ArtColour colour,
                               bool closed)
{
    if (points.size() < 2)
        return;
    std::vector<std::pair<ArtPoint, ArtPoint>> segments;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        segments.emplace_back(points[i], points[i + 1]);
    if (closed)
        segments.emplace_back(points.back(), points.front());
    double l = points[0].x, r = l, t = points[0].y, b = t;
    for (const ArtPoint& p : points) {
        l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
    }
    // The box grows by half the width on each side, as the stroke reaches that far beyond the
    // outermost points.
    const double half = width / 2;
    FillShape(
        l - half, t - half, r + half, b + half,
        [&](double x, double y) {
            // One test covers all segments, so a sample near a joint counts once and a translucent
            // stroke does not get darker where segments meet. Measuring by distance also gives
            // round ends and joints.
            for (const auto& s : segments)
                if (SegmentDistance(x, y, s.first, s.second) <= half)
                    return true;
            return false;
        },
        colour);
}

void ArtCanvas::FillRadialGradient(double cx, double cy, double radius, ArtColour centre,
                                   ArtColour edge)
{
    for (int y = 0; y < Height(); ++y)
        for (int x = 0; x < Width(); ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            // Measured from the pixel's centre as a share of radius, which must be above zero;
            // this one value picks the colour for the whole pixel.
            const double d = std::sqrt(dx * dx + dy * dy) / radius;
            // Passes over pixels well outside the disc without sampling them. The margin keeps
            // pixels whose centre lies just outside but whose samples may still hit: with radius
            // 100 the cut is at 105.
            if (d > 1.05)
                continue;
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double px = x + (sx + 0.5) / kSamples - cx;
                    const double py = y + (sy + 0.5) / kSamples - cy;
                    if (px * px + py * py <= radius * radius)
                        ++hits;
                }
            // The centre of an edge pixel can lie beyond the radius, so the share is held at 1 to
            // keep ArtMix from running past the edge colour.
            Blend(x, y, ArtMix(centre, edge, std::min(1.0, d)),
                  static_cast<double>(hits) / (kSamples * kSamples));
        }
}

// Replaces colour and alpha instead of blending, so it wipes out anything drawn before and belongs
// ahead of the shapes.
void ArtCanvas::VerticalGradient(ArtColour top, ArtColour bottom)
{
    for (int y = 0; y < Height(); ++y) {
        // Dividing by Height() - 1 makes the last row exactly the bottom colour: with 5 rows, row
        // 2 gets t = 0.5. A canvas of one row takes the top colour, which avoids dividing by zero.
        const ArtColour c = ArtMix(top, bottom, Height() > 1 ? double(y) / (Height() - 1) : 0);
        for (int x = 0; x < Width(); ++x) {
            m_image.SetRGB(x, y, c.r, c.g, c.b);
            m_image.SetAlpha(x, y, c.a);
        }
    }
}

// x and y are the top left corner of the first character's cell, not a baseline.
void ArtCanvas::DrawText(double x, double y, const std::string& text, int scale, ArtColour colour)
{
    const auto& glyphs = Glyphs();
    double pen = x;
    for (char ch : text) {
        auto it = glyphs.find(ch);
        if (it != glyphs.end()) {
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (it->second[row][col] == '#')
                        FillRect(pen + col * scale, y + row * scale, pen + (col + 1) * scale,
                                 y + (row + 1) * scale, colour);
        }
        // Five columns and one empty one as the gap. The pen moves for characters without a glyph
        // too, which is how a space gets its width.
        pen += 6 * scale;
    }
}

int ArtCanvas::TextWidth(const std::string& text, int scale)
{
    // The gap after the last character is taken off: two characters at scale 3 give 2 * 6 * 3 - 3
    // = 33. Bytes are counted as in DrawText, so the two agree on the advance.
    return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
}

std::vector<ArtPoint> ArtRegularPolygon(double cx, double cy, double radius, int corners,
                                        double startDegrees)
{
    std::vector<ArtPoint> pts;
    for (int i = 0; i < corners; ++i) {
        const double a = (startDegrees + 360.0 * i / corners) * kPi / 180;
        // The sine is subtracted because y grows downwards on the canvas. With four corners from
        // 90 degrees the first point is the top one and the next is the left one.
        pts.push_back({cx + radius * std::cos(a), cy - radius * std::sin(a)});
    }
    return pts;
}

std::vector<ArtPoint> ArtStar(double cx, double cy, double outer, double inner, int points,
                              double startDegrees)
{
    std::vector<ArtPoint> pts;
    // Tips and notches alternate, starting with a tip at startDegrees. Five points give ten
    // corners 36 degrees apart, the even ones at outer and the odd ones at inner.
    for (int i = 0; i < 2 * points; ++i) {
        const double a = (startDegrees + 180.0 * i / points) * kPi / 180;
        const double r = i % 2 ? inner : outer;
        pts.push_back({cx + r * std::cos(a), cy - r * std::sin(a)});
    }
    return pts;
}

ArtColour ArtMix(ArtColour a, ArtColour b, double t)
{
    auto m = [t](unsigned char x, unsigned char y) {
        // The difference is taken as an int, so it may be negative: from 200 to 100 at t = 0.25
        // gives 175. Outside 0..1 the result could leave the range of a byte, so callers must keep
        // t within it.
        return static_cast<unsigned char>(std::lround(x + (y - x) * t));
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}
