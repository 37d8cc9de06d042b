// Build tool: draws the ready-made battle maps that come with the program
// into a ruleset's "instant-durodives" folder, each as its map picture, its
// thumbnail and its durodive record ("*.kqx") with the rooms as layout
// areas, so that "Load Instant Durodive!" offers them on a fresh machine.
//
//   tt_mapgen FOLDER
//
// Every map is drawn here from rooms, corridors and a printed grid, with a
// fixed seed: the same sources always give the same pictures. Needs no
// display.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "DurodIve/app/art/ArtCanvas.h"
#include "TtGameLib/DurodIveFile.h"

namespace {

// Maps returns the plans, and main hands them one by one to WriteMap, which draws the picture,
// derives the thumbnail from it and saves a record that points to both. Plans count in cells;
// DrawMap and WriteMap multiply by the plan's cell size to get pixels, so picture and record
// agree. DrawMap paints in layers, each covering the one before, and draws its variation from one
// Noise, so adding or moving a painting step changes the random values of the later ones. Colour
// channels are plain ints that may leave 0 to 255 until MapPicture clamps them.
struct Rgb
{
    int r, g, b;
};

// A small fixed-seed generator, so that each build draws the same maps.
class Noise
{
  public:
    // A state of 0 would stay 0 through the shifts below, so the seed 0 is replaced by 1.
    explicit Noise(uint32_t seed) : m_state(seed ? seed : 1) {}
    // A 32-bit xorshift step: the new state is also the result, so the sequence depends on nothing
    // but the seed and the number of calls.
    uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Both ends are included and high must not be below low. Range(-10, 10) takes the remainder by
    // 21, 0 to 20, and adds it to -10.
    int Range(int low, int high) { return low + int(Next() % uint32_t(high - low + 1)); }

  private:
    uint32_t m_state;
};

// A map picture painted cell by cell with plain pixel fills.
class MapPicture
{
  public:
    // The last argument leaves the pixels unset, so the first layer has to cover the whole
    // picture, as the rock in DrawMap does.
    MapPicture(int width, int height) : m_image(width, height, false) {}

    wxImage& Image() { return m_image; }
    int Width() const { return m_image.GetWidth(); }
    int Height() const { return m_image.GetHeight(); }

    // Fills from x0, y0 up to but not including x1, y1. The rectangle is first cut to the picture,
    // so callers may reach past its edges, and one wholly outside paints nothing.
    void Fill(int x0, int y0, int x1, int y1, Rgb c, Noise* noise = nullptr, int grain = 0)
    {
        x0 = std::max(0, x0);
        y0 = std::max(0, y0);
        x1 = std::min(Width(), x1);
        y1 = std::min(Height(), y1);
        unsigned char* data = m_image.GetData();
        for (int y = y0; y < y1; ++y) {
            // The data holds three bytes per pixel, row after row. The size_t factors keep the
            // product from being worked out in int.
            unsigned char* p = data + (size_t(y) * size_t(Width()) + size_t(x0)) * 3;
            for (int x = x0; x < x1; ++x) {
                // One shift serves all three channels, so the grain changes the brightness and
                // hardly the hue. Only pixels inside the picture use up a random number.
                const int d = noise && grain ? noise->Range(-grain, grain) : 0;
                p[0] = Clamp(c.r + d);
                p[1] = Clamp(c.g + d);
                p[2] = Clamp(c.b + d);
                p += 3;
            }
        }
    }
    // Tests each pixel of the surrounding square and paints through Fill, which also clips discs
    // at the border.
    void Disc(int cx, int cy, int radius, Rgb c)
    {
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                    Fill(x, y, x + 1, y + 1, c);
    }

  private:
    static unsigned char Clamp(int v) { return (unsigned char)(std::min(255, std::max(0, v))); }
    wxImage m_image;
};

// The texts go unchanged into the map's record, which is why cr is text and can hold "1/2".
struct Room
{
    int x, y, w, h;  // in cells
    const char* label;
    const char* narrate;
    const char* notes;
    const char* cr;
    const char* experience;
};

// Must be one cell wide across its direction for DrawMap to put doors at its ends.
struct Corridor
{
    int x, y, w, h;  // in cells
};

struct MapStyle
{
    Rgb rock, floor, wall, grid, door, water;
};

// Maps fills this by position, so its fields must keep their order. WriteMap reads the first room,
// so rooms must not be empty.
struct MapPlan
{
    const char* file;  // the base name of its files
    const char* durodiveId;
    const char* imageId;
    const char* name;
    const char* description;
    const char* tags;
    int cell;
    int columns, rows;
    MapStyle style;
    std::vector<Room> rooms;
    std::vector<Corridor> corridors;
    uint32_t seed;
};

// Floors of rooms and corridors, walls around them, a pool and pillars in
// the larger rooms, and the grid printed over the floors.
wxImage DrawMap(const MapPlan& plan)
{
    const int c = plan.cell;
    MapPicture map(plan.columns * c, plan.rows * c);
    Noise noise(plan.seed);
    const MapStyle& s = plan.style;
    // Rough rock, in blocks of a quarter cell.
    const int block = std::max(4, c / 4);
    for (int y = 0; y < map.Height(); y += block)
        for (int x = 0; x < map.Width(); x += block) {
            const int d = noise.Range(-10, 10);
            map.Fill(x, y, x + block, y + block, {s.rock.r + d, s.rock.g + d, s.rock.b + d});
        }
    // Walls are an eighth of a cell thick, 8 pixels for a cell of 70, and at least 3.
    const int wall = std::max(3, c / 8);
    // Paints a block larger than the floor by one wall on each side. The floor painted later
    // leaves just the border visible.
    auto floorRect = [&](int cx, int cy, int cw, int ch) {
        map.Fill(cx * c - wall, cy * c - wall, (cx + cw) * c + wall, (cy + ch) * c + wall, s.wall);
    };
    // The wall blocks of rooms and corridors all come before the first floor. Otherwise the wall
    // of a later corridor would cut into a floor already painted, and the passages between them
    // would be closed.
    for (const Room& r : plan.rooms)
        floorRect(r.x, r.y, r.w, r.h);
    for (const Corridor& k : plan.corridors)
        floorRect(k.x, k.y, k.w, k.h);
    auto paintFloor = [&](int cx, int cy, int cw, int ch) {
        // Flag stones: each cell a little lighter or darker than the next.
        for (int j = cy; j < cy + ch; ++j)
            for (int i = cx; i < cx + cw; ++i) {
                const int d = noise.Range(-12, 12);
                // The shift of the whole stone comes on top of a finer grain of up to 4 per pixel.
                map.Fill(i * c, j * c, (i + 1) * c, (j + 1) * c,
                         {s.floor.r + d, s.floor.g + d, s.floor.b + d}, &noise, 4);
            }
    };
    for (const Room& r : plan.rooms)
        paintFloor(r.x, r.y, r.w, r.h);
    for (const Corridor& k : plan.corridors)
        paintFloor(k.x, k.y, k.w, k.h);
    // Doors where a corridor meets a room's wall.
    for (const Corridor& k : plan.corridors) {
        for (const Room& r : plan.rooms) {
            // A corridor one cell high whose left or right end touches the room's side, in a row
            // that belongs to the room.
            const bool across =
                k.h == 1 && (k.x + k.w == r.x || k.x == r.x + r.w) && k.y >= r.y && k.y < r.y + r.h;
            // The same for a corridor one cell wide that meets the room's upper or lower side. The
            // corridor {4, 6, 1, 4} of the first map meets the room {2, 2, 5, 4} at row 6 and the
            // room {2, 10, 5, 4} at row 10, so it gets two doors.
            const bool along =
                k.w == 1 && (k.y + k.h == r.y || k.y == r.y + r.h) && k.x >= r.x && k.x < r.x + r.w;
            if (across) {
                // Picks the side they share. The door straddles that edge by one wall thickness
                // each way and leaves a sixth of a cell free at either end: 16 by 48 pixels for a
                // cell of 70.
                const int x = k.x + k.w == r.x ? r.x * c : (r.x + r.w) * c;
                map.Fill(x - wall, k.y * c + c / 6, x + wall, (k.y + 1) * c - c / 6, s.door);
            } else if (along) {
                const int y = k.y + k.h == r.y ? r.y * c : (r.y + r.h) * c;
                map.Fill(k.x * c + c / 6, y - wall, (k.x + 1) * c - c / 6, y + wall, s.door);
            }
        }
    }
    // Features of the larger rooms: a pool in the middle, pillars at the
    // corners.
    for (const Room& r : plan.rooms) {
        if (r.w < 5 || r.h < 5)
            continue;
        // Doubling before the division keeps the half cell of odd sizes: a room at y = 5 with 7
        // rows and 70 pixel cells has its middle at 17 * 70 / 2 = 595.
        const int cx = (r.x * 2 + r.w) * c / 2;
        const int cy = (r.y * 2 + r.h) * c / 2;
        // The pool is two cells across, so rooms of 5 or 6 cells get the pillars alone.
        if (r.w >= 7 && r.h >= 7)
            map.Disc(cx, cy, c, s.water);
        // The pillars stand one cell in from each corner. In the room {10, 5, 8, 7} these are the
        // cells (11, 6), (16, 6), (11, 10) and (16, 10).
        for (const auto& [i, j] :
             {std::pair{r.x + 1, r.y + 1}, std::pair{r.x + r.w - 2, r.y + 1},
              std::pair{r.x + 1, r.y + r.h - 2}, std::pair{r.x + r.w - 2, r.y + r.h - 2}})
            map.Disc(i * c + c / 2, j * c + c / 2, c / 3, s.wall);
    }
    // The printed grid: one-pixel lines on every cell edge.
    for (int x = 0; x < map.Width(); x += c)
        map.Fill(x, 0, x + 1, map.Height(), s.grid);
    // The grid comes last and so runs over rock, doors and pools as well.
    for (int y = 0; y < map.Height(); y += c)
        map.Fill(0, y, map.Width(), y + 1, s.grid);
    return map.Image();
}

// The map's name in block letters over its middle, then shrunk to the
// preview's square.
wxImage Thumbnail(const wxImage& map, const char* name)
{
    const int side = 400;
    // The smaller ratio makes both sides fit and keeps the proportions: 2000 by 1500 pixels gives
    // 0.2 and so 400 by 300.
    const double scale = std::min(double(side) / map.GetWidth(), double(side) / map.GetHeight());
    const int w = std::max(1, int(map.GetWidth() * scale));
    const int h = std::max(1, int(map.GetHeight() * scale));
    // The map is shrunk before the name goes on, so the letters have the same size on large and
    // small maps.
    wxImage small = map.Scale(w, h, wxIMAGE_QUALITY_HIGH);
    ArtCanvas band(w, 30, ArtColour{0, 0, 0, 150});
    std::string text(name);
    // The characters pass through unsigned char because toupper is not defined for negative
    // values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char ch) { return char(std::toupper(ch)); });
    band.DrawText((w - ArtCanvas::TextWidth(text, 2)) / 2.0, 8, text, 2,
                  ArtColour{240, 220, 150, 255});
    const wxImage& b = band.Image();
    const int top = (h - 30) / 2;
    for (int y = 0; y < 30 && top + y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Blends the band over the map by its alpha. On the dark ground alpha 150 gives a =
            // 0.59, so a channel of 150 becomes 61, while the opaque letters replace the map.
            const double a = b.GetAlpha(x, y) / 255.0;
            auto mix = [&](unsigned char under, unsigned char over) {
                return (unsigned char)(under * (1 - a) + over * a);
            };
            small.SetRGB(x, top + y, mix(small.GetRed(x, top + y), b.GetRed(x, y)),
                         mix(small.GetGreen(x, top + y), b.GetGreen(x, y)),
                         mix(small.GetBlue(x, top + y), b.GetBlue(x, y)));
        }
    return small;
}

// The record is saved last, after both pictures have been written, so it is not created for a map
// whose pictures failed.
bool WriteMap(const wxString& folder, const MapPlan& plan)
{
    const wxImage picture = DrawMap(plan);
    const wxString base = wxFileName(folder, plan.file).GetFullPath();
    const wxString mapFile = base + ".png";
    const wxString thumbFile = base + "-thumb.png";
    if (!picture.SaveFile(mapFile, wxBITMAP_TYPE_PNG) ||
        !Thumbnail(picture, plan.name).SaveFile(thumbFile, wxBITMAP_TYPE_PNG))
        return false;

    DurodIveFile record;
    record.DurodIveId = TTID(plan.durodiveId);
    record.ImageId = TTID(plan.imageId);
    record.ImageFile = mapFile;
    record.ThumbnailFile = thumbFile;
    record.HasMask = true;
    record.StartFogged = false;
    record.Name = plan.name;
    record.Attribution = "Drawn by the Tavrinel map generator";
    record.Description = plan.description;
    record.Tags = plan.tags;
    // Cell size in pixels and map size in cells; with the offset of 0 they match the grid DrawMap
    // has printed.
    record.GridSize = ttSize(plan.cell, plan.cell);
    record.GridOffset = ttPoint(0, 0);
    record.MapSize = ttSize(plan.columns, plan.rows);
    // The upper left corner of the first room in pixels, (140, 140) for the first map, so the
    // order of the rooms matters here.
    record.ImageOrigin =
        ttPoint(plan.rooms.front().x * plan.cell, plan.rooms.front().y * plan.cell);
    int n = 0;
    for (const Room& r : plan.rooms) {
        char id[32];
        // Sixteen characters of the map's id, an "A" and a three-digit number make 20 characters:
        // "KqxGoblinWarren0A001". The ids stay distinct only while maps differ within those
        // sixteen characters.
        std::snprintf(id, sizeof id, "%.16sA%03d", plan.durodiveId, ++n);
        DurodIveArea area(TTID(id), r.label, r.narrate, r.notes);
        area.Cr = r.cr;
        area.Experience = r.experience;
        area.Fog = true;
        // The same cells as the painted floor, without the walls: {2, 2, 5, 4} becomes 350 by 280
        // pixels at (140, 140).
        area.Rects.emplace_back(r.x * plan.cell, r.y * plan.cell, r.w * plan.cell, r.h * plan.cell);
        record.MapLayout.push_back(area);
    }
    return record.Save(base + ".kqx");
}

// Rooms and corridors are given as x, y, width and height in cells. Keep them within the columns
// and rows of their map, since DrawMap cuts off what lies outside while the record would still
// list the area.
std::vector<MapPlan> Maps()
{
    // The colours stand in the order of MapStyle: rock, floor, wall, grid, door, water.
    const MapStyle cave{{58, 52, 46}, {150, 132, 104}, {40, 34, 30},
                        {92, 80, 64}, {120, 72, 30},   {50, 90, 150}};
    const MapStyle inn{{60, 82, 48},  {168, 138, 96}, {70, 50, 34},
                       {110, 88, 60}, {140, 90, 40},  {60, 110, 170}};
    const MapStyle keep{{44, 48, 56}, {128, 130, 136}, {30, 32, 38},
                        {84, 86, 92}, {110, 70, 34},   {40, 80, 130}};
    return {
        {"goblin-warren",
         "KqxGoblinWarren00001",
         "KqxGoblinWarrenImg01",
         "Goblin Warren",
         "A den of tunnels dug by goblins: a guard room, the chief's hall and a store.",
         "cave, goblins, small",
         70,
         20,
         15,
         cave,
         {{2, 2, 5, 4, "Guard Room", "Two goblins play dice by a smoky fire.",
           "The goblins flee to the hall at the first sign of trouble.", "1", "100"},
          {10, 5, 8, 7, "Chief's Hall", "A wide cave; a pool of black water lies in its middle.",
           "The chief hides a silver key under the throne.", "3", "450"},
          {2, 10, 5, 4, "Store", "Sacks of grain and stolen barrels are piled to the roof.",
           "One barrel holds a sleeping giant rat.", "1/2", "50"}},
         {{7, 3, 3, 1}, {4, 6, 1, 4}, {7, 11, 3, 1}},
         0x0051A7E1u},
        {"crossroads-inn",
         "KqxCrossroadsInn0001",
         "KqxCrossroadsInnImg1",
         "Crossroads Inn",
         "An inn where two roads meet: the common room, the kitchen, the stable and the rooms.",
         "town, inn, medium",
         50,
         40,
         30,
         inn,
         {{3, 3, 12, 9, "Common Room", "Travellers crowd the long tables; a bard tunes a lute.",
           "The bard is a spy of the baron.", "0", "0"},
          {20, 3, 7, 6, "Kitchen", "Pots boil over a great hearth.",
           "The cook knows the smugglers' password.", "0", "0"},
          {3, 17, 10, 9, "Stable", "Horses stamp in their stalls; the hay smells fresh.",
           "A stolen horse bears the baron's brand.", "1", "200"},
          {22, 15, 14, 11, "Guest Rooms", "A corridor of small rooms, most of them locked.",
           "Room four holds the missing merchant.", "2", "300"}},
         {{15, 5, 5, 1}, {7, 12, 1, 5}, {23, 9, 1, 6}, {13, 20, 9, 1}},
         0x1A2B3C4Du},
        {"sunken-keep",
         "KqxSunkenKeep0000001",
         "KqxSunkenKeepImage01",
         "Sunken Keep",
         "The drowned halls of an old keep, half under water: gate, courtyard, chapel, crypt "
         "and tower.",
         "dungeon, ruins, water, large",
         64,
         64,
         64,
         keep,
         {{4, 4, 10, 8, "Gatehouse", "The portcullis hangs rusted half open.",
           "A murder hole above the gate still holds oil.", "2", "450"},
          {22, 18, 20, 18, "Flooded Courtyard", "Knee-deep water covers the flagstones.",
           "Something large moves under the water.", "5", "1800"},
          {48, 4, 12, 10, "Chapel", "Broken pews face a cracked altar.",
           "The altar hides a stair to the crypt.", "3", "700"},
          {48, 44, 12, 14, "Crypt", "Stone coffins line the walls; one lid lies on the floor.",
           "The knight in the open coffin rises at midnight.", "6", "2300"},
          {6, 44, 12, 14, "Tower", "A spiral stair climbs into the dark.",
           "The top floor has collapsed; a fall is 30 feet.", "4", "1100"}},
         {{14, 8, 17, 1},
          {31, 9, 1, 9},
          {8, 12, 1, 32},
          {42, 26, 11, 1},
          {53, 14, 1, 30},
          {18, 50, 30, 1}},
         0x5EEDC0DEu},
    };
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tt_mapgen FOLDER\n");
        return 2;
    }
    wxInitializer init;
    if (!init.IsOk())
        return 1;
    wxLog::SetActiveTarget(new wxLogStderr);
    wxInitAllImageHandlers();
    const wxString folder = wxString::FromUTF8(argv[1]);
    // The second test accepts a folder that is there already, whatever Mkdir reports.
    if (!wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL) && !wxDirExists(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    // Stops at the first map that fails; the ones written before it stay in the folder.
    for (const MapPlan& plan : Maps()) {
        if (!WriteMap(folder, plan)) {
            std::fprintf(stderr, "cannot write the map %s\n", plan.file);
            return 1;
        }
    }
    return 0;
}
