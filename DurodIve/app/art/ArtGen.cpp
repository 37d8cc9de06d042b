// Build tool: draws the program's pictures and writes the image archive
// "tavrinel.zip", the application icon as XPM text and, when a folder is
// given, the shipped ruleset icons with their asset description there.
//
//   tt_artgen ARCHIVE.zip ICON.xpm [ICONS_FOLDER]
//
// Every picture is drawn here from simple shapes, so the build needs no art
// files and no display. The archive's entries carry a fixed time stamp, so the
// same sources always give the same archive.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "DurodIve/app/art/ArtCanvas.h"
#include "DurodIve/app/art/ArtPalette.h"
#include "DurodIve/app/art/ArtRulesetIcons.h"
#include "tt/Version.h"

namespace {

// A table in main pairs file names with functions that draw one picture each on an ArtCanvas, and
// AddEntry encodes the result and stores it in the zip. The dice and the voice icons depend on
// parameters, so loops in main call Die and VoiceIcon instead of going through that table. The
// archive grows under a temporary name and takes its real name only after the entries and the
// final close have succeeded. The application icon and the ruleset icons follow that rename, so a
// failure there leaves the new archive in place.
constexpr double kPi = 3.14159265358979323846;

// Takes the colour by value, so the shared palette constants keep their own alpha.
ArtColour WithAlpha(ArtColour c, unsigned char a)
{
    c.a = a;
    return c;
}

// The twenty-sided die seen face on: a hexagon with the front triangle.
void DrawD20(ArtCanvas& c, double cx, double cy, double r, ArtColour body, ArtColour edge,
             double edgeWidth)
{
    // Corner 0 is the top one, and the link table below depends on this order and on the same
    // start angle for the triangle.
    const std::vector<ArtPoint> hex = ArtRegularPolygon(cx, cy, r, 6, 90);
    c.FillPolygon(hex, body);
    // The triangle sits a little below the centre. With r = 78 its centre is 6.24 pixels lower and
    // its radius is 48.36.
    const std::vector<ArtPoint> tri = ArtRegularPolygon(cx, cy + r * 0.08, r * 0.62, 3, 90);
    c.FillPolygon(tri, ArtMix(body, kWhite, 0.25));
    c.StrokePolyline(hex, edgeWidth, edge, true);
    c.StrokePolyline(tri, edgeWidth, edge, true);
    // Edges from the hexagon's corners (top, then counter-clockwise) to the
    // nearest corners of the front triangle (top, lower left, lower right).
    const int links[][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {4, 2}, {5, 2}, {5, 0}};
    // The nine links give each triangle corner three lines; hexagon corners with an even index get
    // one line and those with an odd index two. They are thinner than the outlines: an edge width
    // of 3 gives links of 2.4.
    for (const auto& link : links)
        c.StrokePolyline({hex[link[0]], tri[link[1]]}, edgeWidth * 0.8, edge);
}

ArtCanvas Splash()
{
    ArtCanvas c(520, 300, kNavy);
    // Lays the colour run from navy to indigo over the flat ground, so it has to come before
    // everything else on the canvas.
    c.VerticalGradient(kNavy, kIndigo);
    // A faint grid like a battle map behind everything.
    for (int x = 0; x < c.Width(); x += 26)
        c.FillRect(x, 0, x + 1, c.Height(), WithAlpha(kWhite, 18));
    // The step of 26 divides the width of 520 into 20 whole columns, but the height of 300 into 11
    // rows and a cut one, the last line being at y = 286.
    for (int y = 0; y < c.Height(); y += 26)
        c.FillRect(0, y, c.Width(), y + 1, WithAlpha(kWhite, 18));
    c.StrokePolyline({{8, 8}, {512, 8}, {512, 292}, {8, 292}}, 2, kGold, true);
    c.StrokePolyline({{14, 14}, {506, 14}, {506, 286}, {14, 286}}, 1, WithAlpha(kGold, 140), true);
    // A pale disc 14 pixels wider than the die makes a glow around it, so it is drawn first.
    c.FillCircle(118, 150, 92, WithAlpha(kGold, 30));
    DrawD20(c, 118, 150, 78, kDarkGold, kGold, 3);
    // The dark copy lies 3 pixels to the right and below and comes first, so that the gold letters
    // cover it and leave a shadow.
    c.DrawText(213, 96, "TAVRINEL", 6, WithAlpha(kBlack, 160));
    c.DrawText(210, 93, "TAVRINEL", 6, kGold);
    c.DrawText(212, 160, "VIRTUAL TABLE TOP", 2, kWhite);
    // The compiler joins the two pieces into one text, which works only while TT_VERSION_TEXT is a
    // string literal.
    c.DrawText(212, 250, "VERSION " TT_VERSION_TEXT, 1, WithAlpha(kWhite, 190));
    return c;
}

ArtCanvas Lobby()
{
    // This picture is stored as JPEG, which has no alpha, so it starts from an opaque colour and
    // the translucent shapes are mixed into it.
    ArtCanvas c(800, 600, kParchment);
    c.VerticalGradient(kParchment, kParchmentDark);
    for (int x = 0; x < c.Width(); x += 40)
        c.FillRect(x, 0, x + 1, c.Height(), WithAlpha(kInk, 40));
    for (int y = 0; y < c.Height(); y += 40)
        c.FillRect(0, y, c.Width(), y + 1, WithAlpha(kInk, 40));
    // Compass rose.
    c.FillRing(610, 420, 96, 102, WithAlpha(kInk, 150));
    c.FillRing(610, 420, 70, 73, WithAlpha(kInk, 110));
    // Four long points lie on the axes; the shorter red star is turned by 45 degrees to fill the
    // gaps between them, and the small disc drawn last covers the point where they cross.
    c.FillPolygon(ArtStar(610, 420, 120, 22, 4, 90), WithAlpha(kInk, 170));
    c.FillPolygon(ArtStar(610, 420, 64, 14, 4, 45), WithAlpha(kRed, 150));
    c.FillCircle(610, 420, 8, kParchment);
    c.DrawText(40, 36, "TAVRINEL", 5, WithAlpha(kInk, 220));
    // Darkened edges.
    for (int i = 0; i < 24; ++i) {
        // The shade fades inwards from alpha 72 at the outermost frame (i = 0) to 3 at the
        // innermost (i = 23).
        const ArtColour shade = WithAlpha(kInk, static_cast<unsigned char>(3 * (24 - i)));
        // The top and bottom rows take the corners of each frame, and the side columns start one
        // pixel further in. Were they to overlap, the translucent shade would be laid twice there
        // and the corners would show as darker dots.
        c.FillRect(i, i, c.Width() - i, i + 1, shade);
        c.FillRect(i, c.Height() - i - 1, c.Width() - i, c.Height() - i, shade);
        c.FillRect(i, i + 1, i + 1, c.Height() - i - 1, shade);
        c.FillRect(c.Width() - i - 1, i + 1, c.Width() - i, c.Height() - i - 1, shade);
    }
    return c;
}

ArtCanvas Cursor()
{
    ArtCanvas c(32, 32, kClear);
    // The tip is the first point, at (8, 3) and not in the canvas corner, so moving it also moves
    // the spot the picture seems to point at.
    const std::vector<ArtPoint> arrow = {{8, 3},   {8, 26},  {13.5, 21}, {17.5, 29.5},
                                         {21, 28}, {17, 20}, {24, 20}};
    c.FillPolygon(arrow, kWhite);
    c.StrokePolyline(arrow, 1.6, kBlack, true);
    return c;
}

ArtCanvas Scribble()
{
    ArtCanvas c(32, 32, kClear);
    std::vector<ArtPoint> wave;
    // The 41 points run from x = 4 to x = 28. The sine repeats after 20 steps, which gives two
    // full waves, and the last factor lets their height grow from 4.2 to 7 pixels.
    for (int i = 0; i <= 40; ++i) {
        const double x = 4 + i * 0.6;
        wave.push_back({x, 16 + 7 * std::sin(i * kPi / 10) * (0.6 + i / 100.0)});
    }
    c.StrokePolyline(wave, 3, kBlue);
    return c;
}

// The sheet of paper shared by TextLocal and TextGlobal. It leaves the lower right free of writing
// beyond x = 21, where both lay their badge over it.
void Note(ArtCanvas& c)
{
    c.FillRoundedRect(5, 4, 25, 28, 2, kPaper);
    // Half coordinates keep a one-pixel stroke on a single row or column of pixels: around x = 5.5
    // it covers 5 to 6.
    c.StrokePolyline({{5.5, 4.5}, {24.5, 4.5}, {24.5, 27.5}, {5.5, 27.5}}, 1, kGrey, true);
    for (int y = 9; y <= 21; y += 4)
        c.FillRect(8, y, 21, y + 1.5, WithAlpha(kGrey, 200));
}

ArtCanvas TextLocal()
{
    ArtCanvas c(32, 32, kClear);
    Note(c);
    c.FillCircle(23, 23, 7, kRed);
    c.FillRect(20, 22, 26, 27, kWhite);
    // The ring is as wide as the white block, 20 to 26, and its lower part merges with it, so only
    // the upper arc stands out and the two together read as a padlock.
    c.FillRing(23, 21.5, 1.6, 3, kWhite);
    return c;
}

// Draws a disc with an equator, a straight meridian and one oval meridian. Callers give the centre
// and radius, so the same code serves the small badge and the 16 pixel icon.
void Globe(ArtCanvas& c, double cx, double cy, double r, ArtColour sea, ArtColour lines)
{
    c.FillCircle(cx, cy, r, sea);
    // Line width follows the radius, 1.25 for r = 7.5, but stays at one pixel or more so that
    // lines on a small globe do not fade away.
    const double w = std::max(1.0, r / 6);
    c.FillRect(cx - r, cy - w / 2, cx + r, cy + w / 2, lines);
    c.FillRect(cx - w / 2, cy - r, cx + w / 2, cy + r, lines);
    // FillShape gets a bounding box and a test for points in it. The test accepts a band just
    // inside an ellipse 0.55 r wide to each side and r high: d is 1 on the ellipse itself and 0.7
    // at about 84 percent of the way out to it.
    c.FillShape(
        cx - r, cy - r, cx + r, cy + r,
        [=](double x, double y) {
            const double nx = (x - cx) / (r * 0.55), ny = (y - cy) / r;
            const double d = nx * nx + ny * ny;
            return d <= 1.0 && d >= 0.7;
        },
        lines);
}

ArtCanvas TextGlobal()
{
    ArtCanvas c(32, 32, kClear);
    Note(c);
    Globe(c, 23, 23, 7.5, kBlue, kWhite);
    return c;
}

ArtCanvas Reveal()
{
    ArtCanvas c(32, 32, kClear);
    // The lids are two parabolas. The half height is 9 in the middle and drops to 0 at 14 pixels
    // to either side, which gives an almond 28 wide and 18 high.
    auto eye = [](double x, double y) {
        const double dx = (x - 16) / 14;
        const double half = 9 * (1 - dx * dx);
        return std::fabs(dx) <= 1 && std::fabs(y - 16) <= half;
    };
    c.FillShape(0, 0, 32, 32, eye, kBlack);
    // The same almond with 12.5 and 7.5 in place of 14 and 9 leaves a black rim of 1.5 pixels at
    // the corners and at the middle of the lids.
    c.FillShape(
        0, 0, 32, 32,
        [](double x, double y) {
            const double dx = (x - 16) / 12.5;
            const double half = 7.5 * (1 - dx * dx);
            return std::fabs(dx) <= 1 && std::fabs(y - 16) <= half;
        },
        kWhite);
    // Iris, pupil and glint are stacked from large to small, so their order matters.
    c.FillCircle(16, 16, 6, kBlue);
    c.FillCircle(16, 16, 2.8, kBlack);
    c.FillCircle(14.2, 14.2, 1.2, kWhite);
    return c;
}

// A dashed selection frame with a cross-hair at its far corner.
ArtCanvas RectSelect()
{
    ArtCanvas c(64, 64, kClear);
    // Six dashes of five pixels with gaps of three on each side; the loop after this one repeats
    // the pattern downwards.
    for (int x = 6; x < 50; x += 8) {
        c.FillRect(x, 6, x + 5, 9, kBlack);
        c.FillRect(x, 47, x + 5, 50, kBlack);
    }
    for (int y = 6; y < 50; y += 8) {
        c.FillRect(6, y, 9, y + 5, kBlack);
        c.FillRect(47, y, 50, y + 5, kBlack);
    }
    // The tint starts one pixel inside the dashes, which end at 9 and begin again at 47.
    c.FillRect(10, 10, 46, 46, WithAlpha(kBlue, 70));
    // The two bars cross at (55.5, 51.5), just outside the frame's lower right corner.
    c.FillRect(54, 40, 57, 62, kRed);
    c.FillRect(44, 50, 64, 53, kRed);
    return c;
}

// A bank of grey cloud.
ArtCanvas Fog()
{
    ArtCanvas c(32, 32, kClear);
    const ArtColour cloud{150, 150, 160};
    c.FillCircle(10, 18, 7, cloud);
    c.FillCircle(18, 13, 8, cloud);
    c.FillCircle(24, 19, 6, cloud);
    // Fills the space between the puffs and gives them a common flat base at y = 25, where the two
    // outer circles end as well.
    c.FillRect(6, 18, 28, 25, cloud);
    c.FillRect(4, 27, 28, 29, WithAlpha(kGrey, 200));
    return c;
}

// A speech bubble with lines of text.
ArtCanvas Chat()
{
    ArtCanvas c(64, 64, kClear);
    c.FillRoundedRect(4, 6, 60, 44, 10, kWhite);
    // The tail starts at y = 42, two pixels inside the bubble, so no gap shows between the two
    // fills.
    c.FillPolygon({{14, 42}, {26, 42}, {10, 58}}, kWhite);
    c.StrokePolyline({{14, 44}, {10, 58}, {26, 44}}, 2, kBlue);
    // An eight-cornered outline stands in for the rounded edge; its corners are cut by 10 pixels,
    // the same as the radius of the fill. It is drawn after the tail, and its lower edge closes
    // the bubble across the tail's root.
    c.StrokePolyline({{14, 6}, {50, 6}, {60, 16}, {60, 34}, {50, 44}, {14, 44}, {4, 34}, {4, 16}},
                     2.5, kBlue, true);
    for (int y = 16; y <= 32; y += 8)
        c.FillRect(13, y, 51, y + 3, kGrey);
    return c;
}

ArtCanvas Star()
{
    ArtCanvas c(32, 32, kClear);
    const std::vector<ArtPoint> star = ArtStar(16, 17, 14.5, 6, 5, 90);
    c.FillPolygon(star, kGold);
    c.StrokePolyline(star, 1.4, kDarkGold, true);
    return c;
}

ArtCanvas Loading()
{
    ArtCanvas c(64, 64, kClear);
    for (int i = 0; i < 8; ++i) {
        // Dot 0 is at the top and the following ones go clockwise, since the angle falls and y
        // grows downwards: i = 2 gives 0 degrees and the point (52, 32).
        const double a = (90 - 45.0 * i) * kPi / 180;
        // Opacity drops by 26 from dot to dot, from 255 to 73 for the last one. A ninth dot would
        // still fit the byte at 47, an eleventh would not.
        c.FillCircle(32 + 20 * std::cos(a), 32 - 20 * std::sin(a), 5.5,
                     WithAlpha(kGrey, static_cast<unsigned char>(255 - i * 26)));
    }
    return c;
}

ArtCanvas ImageLoading()
{
    ArtCanvas c(64, 64, kClear);
    c.FillRoundedRect(4, 10, 60, 54, 4, WithAlpha(kGrey, 90));
    c.StrokePolyline({{5, 11}, {59, 11}, {59, 53}, {5, 53}}, 2, kGrey, true);
    // Two peaks and a disc as a sun stand for a picture; they share one alpha and do not touch, so
    // no darker overlap appears.
    c.FillPolygon({{8, 50}, {24, 28}, {34, 40}, {42, 32}, {56, 50}}, WithAlpha(kGrey, 200));
    c.FillCircle(46, 22, 5, WithAlpha(kGrey, 200));
    for (int i = 0; i < 3; ++i)
        c.FillCircle(24 + 8 * i, 58, 2.2, kGrey);
    return c;
}

ArtCanvas Target()
{
    ArtCanvas c(32, 32, kClear);
    c.FillRing(16, 16, 11, 13.5, kRed);
    c.FillRing(16, 16, 5, 7, kRed);
    // Each of the four arms crosses the outer ring and stops at distance 6 from the centre, within
    // the inner ring that spans 5 to 7. That keeps the middle free for the dot.
    c.FillRect(15, 1, 17, 10, kRed);
    c.FillRect(15, 22, 17, 31, kRed);
    c.FillRect(1, 15, 10, 17, kRed);
    c.FillRect(22, 15, 31, 17, kRed);
    c.FillCircle(16, 16, 1.6, kRed);
    return c;
}

// The attack icon with a green (advantage) or red (disadvantage) arrow in
// its lower right corner.
ArtCanvas TargetWithArrow(bool up)
{
    // Starts from the plain attack icon, so a change to Target shows in the other two as well.
    ArtCanvas c = Target();
    const ArtColour colour = up ? kGreen : kRed;
    // The white disc hides the rings behind the arrow. The two arrows below mirror each other
    // about its centre line: y = 17 becomes 31, and 30 becomes 18.
    c.FillCircle(24, 24, 7.5, kWhite);
    if (up)
        c.FillPolygon(
            {{24, 17}, {30, 25}, {26.5, 25}, {26.5, 30}, {21.5, 30}, {21.5, 25}, {18, 25}}, colour);
    else
        c.FillPolygon(
            {{24, 31}, {30, 23}, {26.5, 23}, {26.5, 18}, {21.5, 18}, {21.5, 23}, {18, 23}}, colour);
    return c;
}

// The table in main holds pointers to functions without arguments, so this function and the next
// fix the direction for it.
ArtCanvas TargetAdvantage()
{
    return TargetWithArrow(true);
}

ArtCanvas TargetDisadvantage()
{
    return TargetWithArrow(false);
}

// One drop of blood, the damage icon.
ArtCanvas BloodDrop()
{
    ArtCanvas c(32, 32, kClear);
    const ArtColour blood{170, 16, 24};
    c.FillCircle(16, 20, 9, blood);
    // The lower corners of the triangle lie about 8.9 pixels from the disc's centre, just inside
    // its radius of 9, so tip and disc join without a notch.
    c.FillPolygon({{16, 2}, {24.2, 16.5}, {7.8, 16.5}}, blood);
    c.FillCircle(12.5, 20, 2.4, ArtMix(blood, kWhite, 0.45));
    return c;
}

// A splash of blood, the icon of critical damage.
ArtCanvas BloodSplat()
{
    ArtCanvas c(32, 32, kClear);
    const ArtColour blood{170, 16, 24};
    c.FillPolygon(ArtStar(16, 16, 14.5, 7.5, 9, 90), blood);
    // The disc is wider than the star's inner radius of 7.5 and so fills the bottoms of the
    // notches between the nine points.
    c.FillCircle(16, 16, 8.5, blood);
    c.FillCircle(4, 27, 2, blood);
    c.FillCircle(28, 5, 1.6, blood);
    c.FillCircle(13, 13, 2.6, ArtMix(blood, kWhite, 0.45));
    return c;
}

// The voice icons of the players list: a microphone (the own row) or a
// speaker (every other row), then either the level 0 to 6 as bars of
// rising height, a red stroke (muted) or a grey cross (unavailable).
// level: 0 to 6, -1 muted, -2 unavailable.
ArtCanvas VoiceIcon(bool microphone, int level)
{
    ArtCanvas c(32, 32, kClear);
    const ArtColour body = level == -2 ? kGrey : kBlack;
    if (microphone) {
        c.FillRoundedRect(5, 3, 13, 18, 4, body);
        c.StrokePolyline({{3, 13}, {3.5, 18}, {9, 22}, {14.5, 18}, {15, 13}}, 1.6, body);
        c.FillRect(8.2, 22, 9.8, 27, body);
        c.FillRect(4, 27, 14, 29, body);
    } else {
        c.FillRect(2, 11, 7, 21, body);
        c.FillPolygon({{7, 11}, {15, 4}, {15, 28}, {7, 21}}, body);
    }
    if (level == -1) {
        // The stroke runs from corner to corner over the body, which is why it comes after it.
        c.StrokePolyline({{2, 30}, {30, 2}}, 3, kRed);
    } else if (level == -2) {
        c.StrokePolyline({{19, 9}, {29, 23}}, 2.6, kGrey);
        c.StrokePolyline({{29, 9}, {19, 23}}, 2.6, kGrey);
    } else {
        // The six bars stand on y = 29, their heights going from 3 to 24. Those with an index
        // below the level are green and the rest pale grey: level 3 lights bars 0 to 2, level 0
        // none.
        for (int bar = 0; bar < 6; ++bar) {
            const double left = 18 + bar * 2.2;
            const double height = 3 + bar * 4.2;
            const ArtColour colour =
                bar < level ? ArtColour{40, 170, 60} : ArtColour{210, 210, 214};
            c.FillRect(left, 29 - height, left + 1.6, 29, colour);
        }
    }
    return c;
}

ArtCanvas ResizeGrid()
{
    ArtCanvas c(32, 32, kClear);
    // Four lines each way, at 4, 12, 20 and 28, enclose three by three cells. They end at 29 so
    // that the last pair meets in a full corner.
    for (int i = 0; i <= 3; ++i) {
        c.FillRect(4 + 8 * i, 4, 5 + 8 * i, 29, kGrey);
        c.FillRect(4, 4 + 8 * i, 29, 5 + 8 * i, kGrey);
    }
    // Both ends of the line lie within the arrowheads drawn next, which hide them.
    c.StrokePolyline({{9, 9}, {24, 24}}, 2.2, kBlue);
    c.FillPolygon({{6, 6}, {14, 7}, {7, 14}}, kBlue);
    c.FillPolygon({{27, 27}, {19, 26}, {26, 19}}, kBlue);
    return c;
}

ArtCanvas MapIcon()
{
    ArtCanvas c(16, 16, kClear);
    // Three folds of a map. Neighbouring panels share their points at x = 5.5 and x = 10.5, so a
    // fold has to be moved in both panels and in the outline below.
    c.FillPolygon({{1, 3}, {5.5, 1.5}, {5.5, 13.5}, {1, 15}}, kParchmentDark);
    c.FillPolygon({{5.5, 1.5}, {10.5, 3}, {10.5, 15}, {5.5, 13.5}}, kParchment);
    c.FillPolygon({{10.5, 3}, {15, 1.5}, {15, 13.5}, {10.5, 15}}, kParchmentDark);
    c.StrokePolyline({{2.5, 11}, {6, 7}, {9, 9}, {13, 5}}, 1.3, kRed);
    c.StrokePolyline(
        {{1, 3}, {5.5, 1.5}, {10.5, 3}, {15, 1.5}, {15, 13.5}, {10.5, 15}, {5.5, 13.5}, {1, 15}},
        0.8, kInk, true);
    return c;
}

ArtCanvas HandoutIcon()
{
    ArtCanvas c(16, 16, kClear);
    const std::vector<ArtPoint> sheet = {{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}};
    c.FillPolygon(sheet, kWhite);
    c.StrokePolyline(sheet, 0.9, kGrey, true);
    // The small triangle over the cut corner looks like a fold in the sheet; its long side follows
    // the outline from (10, 1) to (13, 4).
    c.FillPolygon({{10, 1}, {10, 4}, {13, 4}}, WithAlpha(kGrey, 160));
    for (int y = 6; y <= 12; y += 3)
        c.FillRect(5, y, 11, y + 1, kBlue);
    return c;
}

ArtCanvas GlobeIcon()
{
    ArtCanvas c(16, 16, kClear);
    Globe(c, 8, 8, 7, kBlue, kWhite);
    return c;
}

ArtCanvas NpcIcon()
{
    ArtCanvas c(16, 16, kClear);
    c.FillCircle(8, 4.5, 3.3, ArtColour{232, 190, 150});
    c.FillRoundedRect(2.5, 9, 13.5, 16, 3, kGreen);
    // Squares off the shoulders' rounded lower corners, so that the figure ends flat at the canvas
    // edge.
    c.FillRect(2.5, 13, 13.5, 16, kGreen);
    return c;
}

ArtCanvas MonsterIcon()
{
    ArtCanvas c(16, 16, kClear);
    c.FillPolygon({{2, 1}, {5.5, 5}, {3, 6}}, kWhite);
    c.FillPolygon({{14, 1}, {10.5, 5}, {13, 6}}, kWhite);
    // The head comes after the horns and covers their inner ends.
    c.FillCircle(8, 9.5, 6, ArtColour{84, 150, 60});
    c.FillPolygon({{4.5, 8}, {7, 9}, {4.5, 10.5}}, kRed);
    c.FillPolygon({{11.5, 8}, {9, 9}, {11.5, 10.5}}, kRed);
    c.FillRect(5.5, 12.5, 10.5, 13.5, kBlack);
    return c;
}

// The token popup's buttons: OK, cancel, the full token dialog and the
// condition menu.
ArtCanvas CheckIcon()
{
    ArtCanvas c(32, 32, kClear);
    c.StrokePolyline({{6, 17}, {13, 24}, {26, 8}}, 5, ArtColour{40, 150, 60});
    return c;
}

ArtCanvas EcksIcon()
{
    ArtCanvas c(32, 32, kClear);
    c.StrokePolyline({{8, 8}, {24, 24}}, 5, kRed);
    c.StrokePolyline({{24, 8}, {8, 24}}, 5, kRed);
    return c;
}

ArtCanvas GearIcon()
{
    ArtCanvas c(32, 32, kClear);
    const ArtColour steel{110, 116, 128};
    // Eight thick strokes, 45 degrees apart, form the teeth. They start at radius 8, under the
    // ring that spans 4 to 11, so they join it and leave the hole in the middle open.
    for (int k = 0; k < 8; ++k) {
        const double a = k * kPi / 4;
        c.StrokePolyline({{16 + 8 * std::cos(a), 16 - 8 * std::sin(a)},
                          {16 + 14 * std::cos(a), 16 - 14 * std::sin(a)}},
                         5, steel);
    }
    c.FillRing(16, 16, 4, 11, steel);
    return c;
}

ArtCanvas ConditionsIcon()
{
    ArtCanvas c(32, 32, kClear);
    c.FillCircle(10, 10, 6, kRed);
    c.FillCircle(22, 10, 6, kGold);
    c.FillCircle(10, 22, 6, kBlue);
    c.FillCircle(22, 22, 6, ArtColour{84, 150, 60});
    return c;
}

// The outline of a die with the given number of sides, as seen in the dice
// tray: a coin, a triangle, a square, a diamond, a kite, a pentagon, a hexagon.
std::vector<ArtPoint> DieShape(int sides, double size)
{
    // The radius stops one pixel short of the picture's edge to leave room for the outline: size
    // 24 gives c = 12 and r = 11.
    const double c = size / 2, r = size / 2 - 1;
    switch (sides) {
        case 4:
            // A triangle reaches further up from its centre than down, so it is moved down to look
            // centred. For size 24 it spans about y = 2.4 to 19.8.
            return ArtRegularPolygon(c, c + r * 0.18, r * 1.05, 3, 90);
        case 6:
            return {{c - r * 0.82, c - r * 0.82},
                    {c + r * 0.82, c - r * 0.82},
                    {c + r * 0.82, c + r * 0.82},
                    {c - r * 0.82, c + r * 0.82}};
        case 8:
            return ArtRegularPolygon(c, c, r, 4, 90);
        case 10:
            // Six points clockwise from the top; the side corners lie above the middle, and the
            // two below them pull the shape in towards the bottom tip.
            return {{c, c - r}, {c + r, c - r * 0.2},       {c + r * 0.8, c + r * 0.4},
                    {c, c + r}, {c - r * 0.8, c + r * 0.4}, {c - r, c - r * 0.2}};
        case 12:
            return ArtRegularPolygon(c, c + r * 0.06, r, 5, 90);
        case 20:
            return ArtRegularPolygon(c, c, r, 6, 90);
        default:
            return ArtRegularPolygon(c, c, r, 40, 0);  // the coin and the percentile die
    }
}

// Die uses this colour for the body and derives the outline and the rim of the figures from it, so
// a new die needs an entry here as well as in DieShape. The percentile die takes the default.
ArtColour DieColour(int sides)
{
    switch (sides) {
        case 2:
            return ArtColour{150, 150, 160};
        case 4:
            return ArtColour{190, 50, 50};
        case 6:
            return ArtColour{40, 90, 170};
        case 8:
            return ArtColour{40, 140, 80};
        case 10:
            return ArtColour{120, 60, 160};
        case 12:
            return ArtColour{220, 120, 30};
        case 20:
            return ArtColour{20, 130, 140};
        default:
            return ArtColour{60, 60, 70};
    }
}

// A die on a white ground (the dice pictures are BMP files, without alpha)
// showing label in its middle.
ArtCanvas Die(int sides, int size, const std::string& label)
{
    ArtCanvas c(size, size, kWhite);
    const std::vector<ArtPoint> shape = DieShape(sides, size);
    c.FillPolygon(shape, DieColour(sides));
    c.StrokePolyline(shape, 1, ArtMix(DieColour(sides), kBlack, 0.45), true);
    // Figures are doubled where they fit. At size 24, "7" on a d20 gets scale 2, while "17" stays
    // at 1, as does "3" on a d4, whose triangle leaves less room.
    int scale = size >= 32 && label.size() <= 2 ? 2 : 1;
    if (size < 32 && label.size() == 1 && sides != 4)
        scale = 2;
    const int w = ArtCanvas::TextWidth(label, scale), h = ArtCanvas::TextHeight(scale);
    // The triangle is widest near its base, so its figure sits 12 percent of the size lower, about
    // 2.9 pixels at size 24.
    const double ty = sides == 4 ? size / 2.0 - h / 2.0 + size * 0.12 : size / 2.0 - h / 2.0;
    // Whole coordinates keep the block letters aligned with the pixels.
    const double tx = std::floor(size / 2.0 - w / 2.0);
    // A dark rim keeps the figures readable where they reach past the die.
    const ArtColour rim = ArtMix(DieColour(sides), kBlack, 0.6);
    // The label is drawn four times in the dark colour, one pixel off to each side, and then once
    // in white on top.
    for (const ArtPoint& d : std::vector<ArtPoint>{{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
        c.DrawText(tx + d.x, std::floor(ty) + d.y, label, scale, rim);
    c.DrawText(tx, std::floor(ty), label, scale, kWhite);
    return c;
}

// Drawn apart from the archive's pictures, since main saves it as an XPM file. The corners around
// the disc stay clear.
ArtCanvas Icon()
{
    ArtCanvas c(32, 32, kClear);
    c.FillRadialGradient(16, 16, 15.8, ArtColour{96, 70, 170}, ArtColour{8, 10, 24});
    DrawD20(c, 16, 16, 12.5, kDarkGold, kGold, 1.2);
    return c;
}

// Encodes one picture and stores it as a finished zip entry. The result is false when encoding,
// opening or closing the entry fails, and main then skips the remaining entries.
bool AddEntry(wxZipOutputStream& zip, const wxString& name, const wxImage& image, wxBitmapType type)
{
    // wxImage shares its pixels until one side changes them, so the copy costs little and the
    // caller's image keeps its alpha and options.
    wxImage copy = image;
    // Only the plain colours go into these two formats. Pictures saved this way need an opaque
    // ground, like the parchment of Lobby or the white of Die.
    if (type == wxBITMAP_TYPE_JPEG || type == wxBITMAP_TYPE_BMP)
        copy.ClearAlpha();
    if (type == wxBITMAP_TYPE_JPEG)
        copy.SetOption(wxIMAGE_OPTION_QUALITY, 90);
    // Encoding into memory first means that a picture that cannot be encoded leaves no
    // half-written entry in the zip.
    wxMemoryOutputStream data;
    if (!copy.SaveFile(data, type)) {
        std::fprintf(stderr, "tt_artgen: cannot encode %s\n", (const char*)name.utf8_str());
        return false;
    }
    // Without this argument PutNextEntry would stamp the entry with the current time, and two runs
    // would give different bytes.
    const wxDateTime stamp(1, wxDateTime::Jan, 2024, 0, 0, 0);
    if (!zip.PutNextEntry(name, stamp))
        return false;
    // The stream's buffer can be larger than the data in it, so the write position gives the
    // length, not the buffer's size.
    const wxStreamBuffer* buffer = data.GetOutputStreamBuffer();
    zip.Write(buffer->GetBufferStart(), buffer->GetIntPosition());
    return zip.CloseEntry();
}

}  // namespace

// Returns 0 on success, 1 when something cannot be set up or written, and 2 for a wrong number of
// arguments.
int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: tt_artgen ARCHIVE.zip ICON.xpm [ICONS_FOLDER]\n");
        return 2;
    }
    // Sets up wxWidgets for a program without its usual application start and shuts it down again
    // when main returns.
    wxInitializer init;
    if (!init.IsOk())
        return 1;
    wxLog::SetActiveTarget(new wxLogStderr);
    // SaveFile finds its encoder by the image type, so the PNG, JPEG and XPM handlers must be
    // registered before the first picture is saved.
    wxInitAllImageHandlers();

    struct Entry
    {
        const char* name;
        wxBitmapType type;
        // A pointer and not a finished canvas, so a picture is drawn only when its turn comes and
        // is freed once it is stored.
        ArtCanvas (*draw)();
    };
    // To add a fixed picture, write a function without arguments and list it here; the name must
    // be the one the program asks for.
    const Entry entries[] = {
        {"splash.png", wxBITMAP_TYPE_PNG, Splash},
        {"lobby.jpg", wxBITMAP_TYPE_JPEG, Lobby},
        {"cursor.png", wxBITMAP_TYPE_PNG, Cursor},
        {"scribble.png", wxBITMAP_TYPE_PNG, Scribble},
        {"text_local.png", wxBITMAP_TYPE_PNG, TextLocal},
        {"text_global.png", wxBITMAP_TYPE_PNG, TextGlobal},
        {"reveal.png", wxBITMAP_TYPE_PNG, Reveal},
        {"rectselect64.png", wxBITMAP_TYPE_PNG, RectSelect},
        {"fog.png", wxBITMAP_TYPE_PNG, Fog},
        {"chat64.png", wxBITMAP_TYPE_PNG, Chat},
        {"star.png", wxBITMAP_TYPE_PNG, Star},
        {"loading.png", wxBITMAP_TYPE_PNG, Loading},
        {"image_loading.png", wxBITMAP_TYPE_PNG, ImageLoading},
        {"target-32.png", wxBITMAP_TYPE_PNG, Target},
        {"target-advantage-32.png", wxBITMAP_TYPE_PNG, TargetAdvantage},
        {"target-disadvantage-32.png", wxBITMAP_TYPE_PNG, TargetDisadvantage},
        {"blooddrop-32.png", wxBITMAP_TYPE_PNG, BloodDrop},
        {"bloodsplat-32.png", wxBITMAP_TYPE_PNG, BloodSplat},
        {"resize_grid.png", wxBITMAP_TYPE_PNG, ResizeGrid},
        {"mapicon16.png", wxBITMAP_TYPE_PNG, MapIcon},
        {"handout16.png", wxBITMAP_TYPE_PNG, HandoutIcon},
        {"globe16.png", wxBITMAP_TYPE_PNG, GlobeIcon},
        {"npc16.png", wxBITMAP_TYPE_PNG, NpcIcon},
        {"monster16.png", wxBITMAP_TYPE_PNG, MonsterIcon},
        {"check.png", wxBITMAP_TYPE_PNG, CheckIcon},
        {"ecks.png", wxBITMAP_TYPE_PNG, EcksIcon},
        {"gear.png", wxBITMAP_TYPE_PNG, GearIcon},
        {"conditions.png", wxBITMAP_TYPE_PNG, ConditionsIcon},
    };

    const wxString zipPath = wxString::FromUTF8(argv[1]);
    // Writing beside the target keeps an archive from an earlier run intact until the new one is
    // complete.
    const wxString tmpPath = zipPath + ".tmp";
    bool ok = true;
    {
        // This block ends before the rename, so both streams are closed by then. The zip is
        // declared after the file it writes to and is therefore destroyed first.
        wxFFileOutputStream file(tmpPath, "wb");
        if (!file.IsOk())
            return 1;
        wxZipOutputStream zip(file, 9, wxConvUTF8);
        // Once ok is false the right side is not evaluated, so after a failure nothing more is
        // drawn or stored.
        for (const Entry& e : entries)
            ok = ok && AddEntry(zip, e.name, e.draw().Image(), e.type);
        // The number of faces is also the number of pictures: these eight dice give 162 of them,
        // plus one blank each.
        const int sides[] = {2, 4, 6, 8, 10, 12, 20, 100};
        // The faces come first: "die-100-32.bmp" names both a face of the
        // percentile die and the blank die, and the later entry, the blank
        // one, is the one the archive gives.
        for (int s : sides)
            for (int face = 1; face <= s; ++face)
                ok = ok && AddEntry(zip, wxString::Format("die-%d-%d.bmp", s, face),
                                    Die(s, 24, std::to_string(face)).Image(), wxBITMAP_TYPE_BMP);
        // The blank dice: the chat draws the value rolled on them, the dice
        // roller its button's label.
        for (int s : sides)
            ok = ok && AddEntry(zip, wxString::Format("die-%d-32.bmp", s), Die(s, 32, "").Image(),
                                wxBITMAP_TYPE_BMP);
        // Nine pictures for each kind: muted, unavailable and the levels 0 to 6. The first letter
        // of the kind selects the drawing, so a third kind would need another test.
        for (const char* kind : {"microphone", "speaker"}) {
            const bool microphone = kind[0] == 'm';
            ok = ok && AddEntry(zip, wxString::Format("%s - muted.png", kind),
                                VoiceIcon(microphone, -1).Image(), wxBITMAP_TYPE_PNG);
            ok = ok && AddEntry(zip, wxString::Format("%s - unavailable.png", kind),
                                VoiceIcon(microphone, -2).Image(), wxBITMAP_TYPE_PNG);
            for (int level = 0; level <= 6; ++level)
                ok = ok && AddEntry(zip, wxString::Format("%s - %d.png", kind, level),
                                    VoiceIcon(microphone, level).Image(), wxBITMAP_TYPE_PNG);
        }
        // Close stands first so that it runs even after a failed entry. It writes the zip's
        // directory, without which the archive cannot be read, so its result counts too.
        ok = zip.Close() && ok;
    }
    // After a failed entry the rename is not tried, and an older archive stays as it was. The last
    // argument allows the rename to replace that file.
    if (!ok || !wxRenameFile(tmpPath, zipPath, true)) {
        std::fprintf(stderr, "tt_artgen: cannot write %s\n", argv[1]);
        return 1;
    }

    wxImage icon = Icon().Image();
    // XPM knows only opaque or clear pixels. Alpha below 128 becomes the clear colour and the rest
    // turns solid, which gives the round icon a hard edge.
    icon.ConvertAlphaToMask(128);
    icon.SetOption(wxIMAGE_OPTION_FILENAME, "tavrinel_icon");
    if (!icon.SaveFile(wxString::FromUTF8(argv[2]), wxBITMAP_TYPE_XPM)) {
        std::fprintf(stderr, "tt_artgen: cannot write %s\n", argv[2]);
        return 1;
    }
    // Runs only when the optional folder is given, and last, so a failure here still leaves the
    // archive and the icon written.
    if (argc == 4 && !WriteRulesetIcons(wxString::FromUTF8(argv[3]))) {
        std::fprintf(stderr, "tt_artgen: cannot write the ruleset icons into %s\n", argv[3]);
        return 1;
    }
    return 0;
}
