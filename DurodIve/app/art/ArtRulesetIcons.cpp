// The shipped ruleset icons and their asset description.
#include "DurodIve/app/art/ArtRulesetIcons.h"

#include <string>
#include <vector>

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/image.h>

#include "DurodIve/app/art/ArtCanvas.h"
#include "DurodIve/app/art/ArtPalette.h"

namespace {

// WriteRulesetIcons goes through the table kIcons, draws each entry on a round badge, saves it as
// PNG and collects one XML line for it. The description is written after the pictures, so a failed
// picture leaves no new description behind. Coordinates in the drawing functions assume a canvas
// of 128 pixels, so changing this number alone would not scale the icons.
constexpr int kSide = 128;

const ArtColour kSteel{196, 204, 214};
const ArtColour kDarkSteel{86, 94, 108};
const ArtColour kStone{150, 142, 128};
const ArtColour kDarkStone{84, 78, 70};

// The round badge every icon sits on.
ArtCanvas Badge(ArtColour centre, ArtColour edge)
{
    ArtCanvas c(kSide, kSide, kClear);
    c.FillRadialGradient(64, 64, 60, centre, edge);
    // The wide dark ring covers the rim of the colour run, and the narrower gold one on top leaves
    // 1.5 pixels of it visible on either side.
    c.FillRing(64, 64, 57, 62, kDarkGold);
    c.FillRing(64, 64, 58.5, 60.5, kGold);
    return c;
}

ArtCanvas Sword()
{
    ArtCanvas c = Badge({70, 80, 110}, {24, 28, 44});
    const std::vector<ArtPoint> blade = {{64, 14}, {72, 26}, {72, 80}, {56, 80}, {56, 26}};
    c.FillPolygon(blade, kSteel);
    c.StrokePolyline({{64, 20}, {64, 78}}, 2, kDarkSteel);
    // The outline follows the centre line so that it covers the blade's edges last, before guard,
    // grip and pommel are added.
    c.StrokePolyline(blade, 2, kDarkSteel, true);
    c.FillRoundedRect(38, 80, 90, 89, 4, kGold);
    c.FillRect(59, 89, 69, 108, {92, 60, 30});
    c.FillCircle(64, 111, 6, kGold);
    return c;
}

ArtCanvas Shield()
{
    ArtCanvas c = Badge({200, 196, 186}, {110, 104, 96});
    const std::vector<ArtPoint> shape = {{30, 26}, {98, 26}, {98, 62}, {64, 108}, {30, 62}};
    c.FillPolygon(shape, kBlue);
    // Paints the right half over the blue shape, using the same outer points; the gold edge then
    // has to come after both.
    c.FillPolygon({{64, 26}, {98, 26}, {98, 62}, {64, 108}}, kRed);
    c.StrokePolyline(shape, 4, kGold, true);
    c.FillPolygon(ArtStar(64, 58, 18, 7, 5, 90), kGold);
    return c;
}

ArtCanvas Tower()
{
    ArtCanvas c = Badge({150, 190, 226}, {60, 100, 150});
    c.FillRect(40, 44, 88, 104, kStone);
    for (int x = 36; x < 92; x += 14)
        c.FillRect(x, 32, x + 9, 46, kStone);
    // Rows of thin lines stand for courses of stone, and the door and the window are laid over
    // them.
    for (int y = 56; y < 104; y += 12)
        c.FillRect(40, y, 88, y + 1.5, kDarkStone);
    c.FillRoundedRect(56, 76, 72, 104, 7, kDarkStone);
    c.FillRoundedRect(60, 54, 68, 66, 3, {40, 36, 32});
    c.FillRect(30, 104, 98, 108, kGreen);
    return c;
}

ArtCanvas Star()
{
    ArtCanvas c = Badge({60, 40, 110}, {18, 12, 40});
    c.FillCircle(64, 64, 30, {255, 236, 160, 60});
    c.FillPolygon(ArtStar(64, 66, 44, 18, 5, 90), kGold);
    c.StrokePolyline(ArtStar(64, 66, 44, 18, 5, 90), 2, kDarkGold, true);
    for (const ArtPoint p : std::vector<ArtPoint>{{30, 34}, {98, 36}, {94, 96}, {34, 92}})
        c.FillCircle(p.x, p.y, 2.5, kWhite);
    return c;
}

ArtCanvas Die()
{
    ArtCanvas c = Badge({120, 30, 30}, {50, 10, 10});
    const std::vector<ArtPoint> hex = ArtRegularPolygon(64, 64, 44, 6, 90);
    c.FillPolygon(hex, {232, 226, 210});
    const std::vector<ArtPoint> front = ArtRegularPolygon(64, 68, 27, 3, 90);
    c.FillPolygon(front, kWhite);
    c.StrokePolyline(hex, 2.5, kDarkStone, true);
    c.StrokePolyline(front, 2.5, kDarkStone, true);
    const std::string label = "20";
    // Half the text's width is taken off the middle, so the number stays centred if the label
    // changes.
    c.DrawText(64 - ArtCanvas::TextWidth(label, 2) / 2.0, 66, label, 2, kRed);
    return c;
}

// One row per icon; a new one needs a drawing function and an id of its own.
struct Icon
{
    const char* id;  // 20 characters
    const char* file;
    const char* name;
    ArtCanvas (*draw)();
};

const Icon kIcons[] = {
    {"RulesetIconSword0001", "sword.png", "Sword", Sword},
    {"RulesetIconShield001", "shield.png", "Shield", Shield},
    {"RulesetIconTower0001", "tower.png", "Tower", Tower},
    {"RulesetIconStar00001", "star.png", "Star", Star},
    {"RulesetIconDie000001", "die.png", "Twenty Sides", Die},
};

}  // namespace

bool WriteRulesetIcons(const wxString& folder)
{
    // Makes missing parent folders too.
    if (!wxFileName::DirExists(folder) && !wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL))
        return false;
    std::string description = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ttasset>\n";
    for (const Icon& icon : kIcons) {
        static_assert(sizeof("RulesetIconSword0001") == 21, "ids have 20 characters");
        if (!icon.draw().Image().SaveFile(wxFileName(folder, icon.file).GetFullPath(),
                                          wxBITMAP_TYPE_PNG))
            return false;
        // The texts go into the XML as they are, so quotes, ampersands and angle brackets must not
        // appear in the table.
        description += std::string("  <image id=\"") + icon.id + "\" file=\"" + icon.file +
                       "\" name=\"" + icon.name + "\" category=\"RULESETICON\"/>\n";
    }
    description += "</ttasset>\n";
    wxFFile file(wxFileName(folder, "icons.xml").GetFullPath(), "wb");
    // Close is part of the result, because buffered data may fail to reach the disk only then.
    return file.IsOpened() && file.Write(description.data(), description.size()) && file.Close();
}
