// ArtCanvas: a small anti-aliased rasteriser over a wxImage with alpha, and a
// 5 by 7 block font, used by the build tool that draws the program's pictures.
// Pure pixel work: it needs no display. Not thread-safe.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/image.h>

struct ArtColour
{
    unsigned char r = 0, g = 0, b = 0, a = 255;
};

struct ArtPoint
{
    double x = 0, y = 0;
};

class ArtCanvas
{
  public:
    // A canvas of width by height pixels filled with background (which may be
    // transparent).
    ArtCanvas(int width, int height, ArtColour background);

    int Width() const { return m_image.GetWidth(); }
    int Height() const { return m_image.GetHeight(); }
    const wxImage& Image() const { return m_image; }

    // Paints colour over every pixel by the share of it inside the shape,
    // measured on a 4 by 4 grid of samples; inside(x, y) takes pixel
    // coordinates (the pixel (i, j) spans i..i+1, j..j+1). Only pixels of the
    // box left..right, top..bottom are tested.
    void FillShape(double left, double top, double right, double bottom,
                   const std::function<bool(double, double)>& inside, ArtColour colour);

    void FillRect(double left, double top, double right, double bottom, ArtColour colour);
    void FillRoundedRect(double left, double top, double right, double bottom, double radius,
                         ArtColour colour);
    void FillCircle(double cx, double cy, double radius, ArtColour colour);
    void FillRing(double cx, double cy, double inner, double outer, ArtColour colour);
    void FillPolygon(const std::vector<ArtPoint>& points, ArtColour colour);
    // A stroke of the given width along the segments between consecutive points
    // (closed joins the last point to the first).
    void StrokePolyline(const std::vector<ArtPoint>& points, double width, ArtColour colour,
                        bool closed = false);
    // A disc whose colour runs from centre to edge with the distance.
    void FillRadialGradient(double cx, double cy, double radius, ArtColour centre, ArtColour edge);
    // A vertical gradient from top colour to bottom colour over the whole canvas.
    void VerticalGradient(ArtColour top, ArtColour bottom);

    // Block text: each font pixel becomes a square of scale pixels, characters
    // are 6 font pixels apart. Unknown characters are drawn as blanks.
    void DrawText(double x, double y, const std::string& text, int scale, ArtColour colour);
    static int TextWidth(const std::string& text, int scale);
    static int TextHeight(int scale) { return 7 * scale; }

  private:
    void Blend(int x, int y, ArtColour colour, double coverage);

    wxImage m_image;
};

// Regular polygon with n corners on a circle, the first corner at angle
// startDegrees (0 points right, 90 points up).
std::vector<ArtPoint> ArtRegularPolygon(double cx, double cy, double radius, int corners,
                                        double startDegrees);
// A star with the given number of points.
std::vector<ArtPoint> ArtStar(double cx, double cy, double outer, double inner, int points,
                              double startDegrees);
// Colour mixed from a towards b by t (0..1).
ArtColour ArtMix(ArtColour a, ArtColour b, double t);
