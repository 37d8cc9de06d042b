// The map view's layers read back from the back buffer: objects under the
// players' fog and the referee's hatch, layout areas, hit-point bars and
// health icons, condition icon columns, ping rings and fading doodles.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "DurodIve/durodive/ObjectAnnotation.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIveWindowFixture.h"

namespace {

using namespace durodivetest;

const TTID kOther("OtherPlayerOtherPlay");
const wxColour kOlive(160, 160, 0);
const wxColour kGreen(32, 128, 32);
const wxColour kDarkRed(128, 0, 0);
const wxColour kMissing(64, 64, 64);

// Whether colour appears in row y between x0 and x1 (inclusive).
bool InRow(const wxImage& shot, int y, int x0, int x1, const wxColour& colour)
{
    for (int x = x0; x <= x1; ++x)
        if (x >= 0 && x < shot.GetWidth() && Near(Pixel(shot, x, y), colour, 24))
            return true;
    return false;
}

using Drawing = DurodIveWindow;

TEST_F(Drawing, PlayersSeeNoTokenUnderFogTheRefereeSeesItOverTheHatch)
{
    window->RevealRect(70, 70, 70, 70, true);  // cell (1, 1)
    AddToken("TokenHiddenTokenHidd", kOther, {0, 0}, {70, 70});
    AddToken("TokenShownTokenShown", kOther, {70, 70}, {70, 70});
    const wxPoint hidden = ScreenOf(35, 60);  // in the lower half: the picture
    const wxPoint shown = ScreenOf(105, 130);

    wxImage shot = Drawn("durodive-player-tokens");
    EXPECT_TRUE(Near(Pixel(shot, hidden.x, hidden.y), *wxBLACK));
    EXPECT_TRUE(Near(Pixel(shot, shown.x, shown.y), host.tokenColour));

    host.referee = true;
    shot = Drawn("durodive-referee-tokens");
    // The hatch lies over the map, under the objects.
    const wxPoint map = ScreenOf(35, 15);
    int picture = 0;
    int hatch = 0;
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -20; dx <= 20; ++dx) {
            picture += Near(Pixel(shot, hidden.x + dx, hidden.y + dy), host.tokenColour) ? 1 : 0;
            hatch += Near(Pixel(shot, map.x + dx, map.y + dy), *wxLIGHT_GREY, 24) ? 1 : 0;
        }
    EXPECT_EQ(picture, 17 * 41);
    EXPECT_GT(hatch, 10);
}

TEST_F(Drawing, TheRefereeSeesAreaOutlinesTheCurrentOneRed)
{
    RevealAll();
    DurodIveParameters& p = host.records.at(durodive);
    DurodIveArea hall(TTID("AreaHallAreaHallArea"), "Hall", "", "");
    hall.Rects = {ttRect(0, 0, 140, 70), ttRect(0, 140, 70, 70)};
    DurodIveArea vault(TTID("AreaVaultAreaVaultAr"), "Vault", "", "");
    vault.Rects = {ttRect(210, 70, 70, 70)};
    p.MapLayout = {hall, vault};
    p.CurrentArea = vault.AreaId;

    host.referee = true;
    wxImage shot = Drawn("durodive-areas");
    // The outlines' left edges, half way down.
    const wxPoint hallEdge = ScreenOf(0, 35);
    const wxPoint hallSecond = ScreenOf(0, 175);
    const wxPoint vaultEdge = ScreenOf(210, 105);
    EXPECT_TRUE(InRow(shot, hallEdge.y, hallEdge.x - 1, hallEdge.x + 1, *wxBLUE));
    EXPECT_TRUE(InRow(shot, hallSecond.y, hallSecond.x - 1, hallSecond.x + 1, *wxBLUE));
    EXPECT_TRUE(InRow(shot, vaultEdge.y, vaultEdge.x - 1, vaultEdge.x + 1, *wxRED));

    host.referee = false;
    shot = Drawn();
    EXPECT_FALSE(InRow(shot, hallEdge.y, hallEdge.x - 1, hallEdge.x + 1, *wxBLUE));
    EXPECT_FALSE(InRow(shot, vaultEdge.y, vaultEdge.x - 1, vaultEdge.x + 1, *wxRED));
}

// The bar's colour follows the share of hit points left; the lost share is
// dark grey. 7 of 20 is 0.35: olive.
TEST_F(Drawing, HitPointBarsShowTheShareLeft)
{
    RevealAll();
    struct Case
    {
        int column;
        int current;
        wxColour brush;
    };
    const Case cases[] = {{0, 7, kOlive}, {1, 15, kGreen}, {2, 3, kDarkRed}};
    AddToken("TokenOwnTokenOwnToke", host.player, {0, 70}, {70, 70}, 7, 20);
    AddToken("TokenPcTokenPcTokenP", kOther, {70, 70}, {70, 70}, 15, 20);
    AddToken("TokenLowTokenLowToke", kOther, {140, 70}, {70, 70}, 3, 20);
    const wxImage shot = Drawn("durodive-hit-point-bars");
    for (const Case& c : cases) {
        const wxPoint at = ScreenOf(c.column * kCell, 70);
        EXPECT_TRUE(Near(Pixel(shot, at.x + 4, at.y + 3), c.brush)) << c.column;
        EXPECT_TRUE(Near(Pixel(shot, at.x + 63, at.y + 3), kMissing)) << c.column;
        EXPECT_TRUE(Near(Pixel(shot, at.x + 35, at.y + 60), host.tokenColour)) << c.column;
    }

    // Hidden hit points hide every bar.
    host.settings["token-hide-hps"] = 1;
    const wxImage hiddenShot = Drawn();
    for (const Case& c : cases) {
        const wxPoint at = ScreenOf(c.column * kCell, 70);
        EXPECT_TRUE(Near(Pixel(hiddenShot, at.x + 4, at.y + 3), CellColour(c.column, 1)))
            << c.column;
    }
}

// A referee's token seen by a player shows a health icon (7 of 20: the
// middle one); too small a cell on screen shows none.
TEST_F(Drawing, HealthIconsFollowTheRefereesModeAndVanishWhenSmall)
{
    RevealAll();
    const TTID middle = ObjectToken::HealthIconId(2);
    host.icons[middle] = wxColour(255, 0, 255);
    host.icons[ObjectToken::HealthIconId(1)] = wxColour(0, 255, 255);
    AddToken("TokenGmTokenGmTokenG", host.refereeId, {70, 70}, {70, 70}, 7, 20);
    AddToken("TokenHaleTokenHaleTo", host.refereeId, {140, 70}, {70, 70}, 19, 20);
    const wxImage shot = Drawn("durodive-health-icon");
    const wxPoint at = ScreenOf(70, 70);
    EXPECT_TRUE(Near(Pixel(shot, at.x + 5, at.y + 5), wxColour(255, 0, 255)));
    EXPECT_FALSE(Near(Pixel(shot, at.x + 4, at.y + 3), kOlive));  // no bar in this mode
    const wxPoint hale = ScreenOf(140, 70);
    EXPECT_TRUE(Near(Pixel(shot, hale.x + 5, hale.y + 5), wxColour(0, 255, 255)));

    // 70 * 0.33 * 0.15 is 3 pixels: below the least icon size.
    const int asked = host.iconRequests[middle];
    window->View().Zoom = 0.15f;
    Drawn();
    EXPECT_EQ(host.iconRequests[middle], asked);
}

// Conditions go down the right side and on into the next column to the
// left; stack-left ones go down the left side. A 2 x 2-cell token at zoom 1
// has 35-pixel icons starting half an icon down.
TEST_F(Drawing, ConditionIconsFillColumns)
{
    RevealAll();
    ObjectToken& token = AddToken("TokenBigTokenBigToke", host.player, {0, 0}, {140, 140});
    const wxColour colours[] = {wxColour(255, 0, 0), wxColour(0, 255, 0), wxColour(0, 0, 255),
                                wxColour(255, 255, 0), wxColour(0, 255, 255)};
    const char* ids[] = {"CondOneCondOneCondOn", "CondTwoCondTwoCondTw", "CondThreeCondThreeCo",
                         "CondFourCondFourCond", "CondLeftCondLeftCond"};
    for (int i = 0; i < 5; ++i) {
        TokenCondition c;
        c.ConditionId = TTID(ids[i]);
        c.StackLeft = i == 4;
        token.Conditions.push_back(c);
        host.icons[c.ConditionId] = colours[i];
    }
    TokenCondition missing;
    missing.ConditionId = TTID("CondNoneCondNoneCond");  // no icon: skipped
    token.Conditions.insert(token.Conditions.begin(), missing);

    const wxImage shot = Drawn("durodive-condition-columns");
    // Icon top-lefts in map pixels (the token's top-left is the origin).
    const ttPoint places[] = {{105, 17}, {105, 52}, {105, 87}, {70, 0}, {0, 17}};
    for (int i = 0; i < 5; ++i) {
        const wxPoint p = ScreenOf(places[i].x + 17, places[i].y + 17);
        EXPECT_TRUE(Near(Pixel(shot, p.x, p.y), colours[i])) << ids[i];
    }

    // Icons need half cells of more than 4 pixels on screen.
    const int asked = host.iconRequests[TTID(ids[0])];
    window->View().Zoom = 0.125f;
    Drawn();
    EXPECT_EQ(host.iconRequests[TTID(ids[0])], asked);
}

TEST_F(Drawing, APingWidensThroughThirteenRingsThenGoes)
{
    RevealAll();
    const wxColour green(0, 255, 0);
    window->AddPing({140, 105}, green);
    const wxPoint centre = ScreenOf(140, 105);
    const int radius[13] = {2, 3, 4, 6, 9, 14, 21, 31, 45, 65, 93, 133, 189};
    for (int step = 0; step < 13; ++step) {
        const wxImage shot = Drawn(step == 9 ? "durodive-ping" : nullptr);
        const int r = radius[step];
        if (centre.x + r < kClientW) {
            EXPECT_TRUE(InRow(shot, centre.y, centre.x + r - 3, centre.x + r + 1, green)) << step;
            EXPECT_TRUE(InRow(shot, centre.y, centre.x - r - 1, centre.x - r + 3, green)) << step;
        }
        if (step > 6) {  // the ring before is gone
            EXPECT_FALSE(InRow(shot, centre.y, centre.x + radius[step - 1] - 3,
                               centre.x + radius[step - 1] + 1, green))
                << step;
        }
    }
    EXPECT_TRUE(window->GetPings().empty());
}

// The own stroke fades from its oldest end after 6 s and keeps its last
// point; received strokes go whole after 16 s.
TEST_F(Drawing, DoodlesFadeByTheirAge)
{
    RevealAll();
    host.colour = wxColour(255, 255, 0);
    const int64_t t0 = now;
    window->OwnDoodle = {{{10, 50}, wxColour(), t0},
                         {{140, 50}, wxColour(), t0 + 1000},
                         {{270, 50}, wxColour(), t0 + 7000}};
    const wxColour cyan(0, 255, 255);
    window->AddDoodle({{10, 150}, {270, 150}}, cyan);
    const wxPoint first = ScreenOf(75, 50);
    const wxPoint second = ScreenOf(205, 50);
    const wxPoint received = ScreenOf(140, 150);
    auto column = [](const wxImage& shot, wxPoint p, const wxColour& c) {
        for (int dy = -2; dy <= 2; ++dy)
            if (Near(Pixel(shot, p.x, p.y + dy), c))
                return true;
        return false;
    };

    wxImage shot = Drawn("durodive-doodles");
    EXPECT_TRUE(column(shot, first, host.colour));
    EXPECT_TRUE(column(shot, second, host.colour));
    EXPECT_TRUE(column(shot, received, cyan));

    now = t0 + 6500;  // the first point is 6.5 s old
    shot = Drawn();
    EXPECT_FALSE(column(shot, first, host.colour));
    EXPECT_TRUE(column(shot, second, host.colour));

    now = t0 + 15999;
    shot = Drawn();
    EXPECT_TRUE(column(shot, received, cyan));
    now = t0 + 16000;
    shot = Drawn();
    EXPECT_FALSE(column(shot, received, cyan));
    EXPECT_TRUE(window->GetReceivedDoodles().empty());

    now = t0 + 60000;
    shot = Drawn();
    EXPECT_FALSE(column(shot, second, host.colour));
    ASSERT_EQ(window->OwnDoodle.size(), 1u);
    EXPECT_EQ(window->OwnDoodle[0].Point, ttPoint(270, 50));
}

// The window leaves out what lies wholly outside it, but not a token that
// straddles its edge, nor the name of one beside it that reaches in.
TEST_F(Drawing, ObjectsReachingIntoTheWindowAreDrawn)
{
    RevealAll();
    const int left = ScreenOf(0, 0).x;  // the window's left edge is map x -left
    // The player's own tokens: shown off the map too.
    AddToken("TokenEdgeTokenEdgeTo", host.player, {-left - 35, 0}, {70, 70});
    ObjectToken& scout = AddToken("TokenScoutTokenScout", host.player, {-left - 12, 140}, {10, 70});
    scout.SetLabel("A very long name for a scout");
    AddToken("TokenAwayTokenAwayTo", host.player, {-left - 400, 70}, {70, 70});
    for (int drawing = 0; drawing < 2; ++drawing) {  // once with the name unmeasured
        const wxImage shot = Drawn("durodive-edges");
        EXPECT_TRUE(Near(Pixel(shot, 10, ScreenOf(0, 40).y), host.tokenColour)) << drawing;
        int white = 0;
        for (int y = ScreenOf(0, 140).y; y < ScreenOf(0, 210).y; ++y)
            for (int x = 0; x < left; ++x)
                white += Near(Pixel(shot, x, y), *wxWHITE, 40) ? 1 : 0;
        EXPECT_GT(white, 5) << drawing;
    }
}

// A token is drawn from a bitmap kept from the drawing before; whatever it
// shows that changed is in the next drawing.
TEST_F(Drawing, AChangedTokenShowsAtTheNextDrawing)
{
    RevealAll();
    const TTID poisoned("CondPoisonCondPoison");
    host.icons[poisoned] = wxColour(40, 220, 40);
    const wxPoint at = ScreenOf(70, 70);
    const wxPoint bar(at.x + 4, at.y + 3);
    const wxPoint picture(at.x + 35, at.y + 60);
    const wxPoint icon(at.x + 50, at.y + 45);  // in the right column's first, 35 x 35
    const wxPoint corner(at.x + 5, at.y + 5);  // in the corner square, over the bar
    struct Case
    {
        const char* what;
        std::function<void(ObjectToken&)> change;
        wxPoint where;
        wxColour before;
        wxColour after;
    };
    const wxColour orange = host.tokenColour;
    const wxColour blue(20, 40, 240);
    const Case cases[] = {
        {"hit points", [](ObjectToken& t) { t.SetHitPoints(3, 20); }, bar, kGreen, kDarkRed},
        {"hit points hidden", [this](ObjectToken&) { host.settings["token-hide-hps"] = 1; }, bar,
         kGreen, CellColour(1, 1)},
        {"condition",
         [&](ObjectToken& t) {
             TokenCondition c;
             c.ConditionId = poisoned;
             t.Conditions.push_back(c);
         },
         icon, orange, wxColour(40, 220, 40)},
        {"picture made again",
         [&](ObjectToken&) {
             host.tokenColour = blue;
             host.tokenPicture = wxBitmap();
         },
         picture, orange, blue},
        {"handles", [](ObjectToken& t) { t.HandleMode = 1; }, corner, kGreen, *wxBLACK},
        {"moved", [](ObjectToken& t) { t.Position = ttPoint(140, 70); }, picture, orange,
         CellColour(1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.settings.erase("token-hide-hps");
        host.tokenColour = orange;
        host.tokenPicture = wxBitmap();
        ObjectToken& token = AddToken("TokenFighterTokenFig", kOther, {70, 70}, {70, 70}, 18, 20);
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(Near(Pixel(Drawn(), c.where.x, c.where.y), c.before));
        c.change(token);
        EXPECT_TRUE(Near(Pixel(Drawn(), c.where.x, c.where.y), c.after));
        window->RemoveObject(token.Id);
    }
}

// Many objects are kept drawn from one drawing to the next and only what
// changed is drawn again: whatever changes, the view looks as a window that
// draws the same objects afresh shows them.
TEST_F(Drawing, ObjectsKeptFromTheDrawingBeforeLookAsDrawnAfresh)
{
    RevealAll();
    // Tokens overlapping in rows, with names and bars, and a note among them.
    std::vector<TTID> ids;
    for (int i = 0; i < 160; ++i) {
        const std::string id = wxString::Format("Token%03dTokenTokenTo", i).ToStdString();
        ObjectToken& token =
            AddToken(id.c_str(), host.player, {(i % 16) * 17, (i / 16) * 20}, {24, 24}, i % 7, 6);
        token.SetLabel(wxString::Format("T%d", i));
        ids.emplace_back(id.c_str());
    }
    const ObjectAnnotation note(TTID("Token077NoteNoteNote"), window, wxColour(255, 255, 255),
                                ttRect(60, 60, 100, 40), "Trap door under the rug", false, 0, 1);
    window->AddObject(note);
    ObjectToken& mover = static_cast<ObjectToken&>(*window->FindObject(ids[40]));
    ObjectToken& hurt = static_cast<ObjectToken&>(*window->FindObject(ids[90]));
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"nothing changed", [] {}},
        {"a token moved over its neighbours", [&] { mover.Position = ttPoint(150, 105); }},
        {"a token moved under the note", [&] { mover.Position = ttPoint(70, 70); }},
        {"a token's bar changed", [&] { hurt.SetHitPoints(1, 6); }},
        {"a token removed", [&] { window->RemoveObject(ids[91]); }},
        {"a token added",
         [&] {
             AddToken("Token091bTokenTokenT", host.player, {100, 20}, {24, 24}, 2, 6);
         }},
    };
    Drawn();
    Drawn();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const wxImage kept = Drawn();
        EXPECT_TRUE(window->ObjectsWereKept());

        wxFrame* twinFrame = nullptr;
        WndDurodIve* twin = OtherWindow(durodive, twinFrame);
        ASSERT_TRUE(twin);
        twin->RevealRect(0, 0, kColumns * kCell, kRows * kCell, true);
        for (const auto& entry : window->Objects()) {
            twin->AddObject(*entry.second);
            twin->FindObject(entry.first)->Window = twin;
        }
        const wxImage afresh = DrawnBy(*twin);
        EXPECT_FALSE(twin->ObjectsWereKept());
        twinFrame->Destroy();

        // The status line (which counts each window's frames) aside.
        int differ = 0;
        for (int y = ScreenOf(0, 0).y; y < kClientH; ++y)
            for (int x = 0; x < kClientW; ++x)
                differ += Near(Pixel(kept, x, y), Pixel(afresh, x, y), 3) ? 0 : 1;
        EXPECT_EQ(differ, 0);
    }
}

// Where the map shows a cell's colour in a players' view: at the cell's
// centre, and a pixel inside each of its corners.
struct CellSpots
{
    static std::vector<wxPoint> Of(const WndDurodIve& view, int c, int r)
    {
        std::vector<wxPoint> spots;
        for (const auto& at : {std::pair<int, int>{35, 35}, {2, 2}, {67, 2}, {2, 67}, {67, 67}}) {
            const DurodIvePointD p = view.MapToScreen(
                {double(c * kCell + at.first) + 0.5, double(r * kCell + at.second) + 0.5});
            spots.emplace_back(int(p.x), int(p.y));
        }
        return spots;
    }
};

// Players see the map only where the fog is open, and black wherever it
// closed since the drawing before, also after the view moved.
TEST_F(Drawing, PlayersSeeTheMapExactlyWhereTheFogIsOpen)
{
    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::set<std::pair<int, int>> open;  // cells
    };
    const Step steps[] = {
        {"one cell open", [&] { window->RevealRect(70, 70, 70, 70, true); }, {{1, 1}}},
        {"that cell closed and another opened",
         [&] {
             window->RevealRect(70, 70, 70, 70, false);
             window->RevealRect(210, 140, 70, 70, true);
         },
         {{3, 2}}},
        {"the view moved",
         [&] {
             window->View().Centre.x += 35;
             window->View().Centre.y -= 20;
         },
         {{3, 2}}},
        {"two far apart", [&] { window->RevealRect(0, 0, 70, 70, true); }, {{0, 0}, {3, 2}}},
        {"all closed",
         [&] { window->RevealRect(0, 0, kColumns * kCell, kRows * kCell, false); },
         {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const wxImage shot = Drawn();
        for (int c = 0; c < kColumns; ++c)
            for (int r = 0; r < kRows; ++r) {
                const bool open = step.open.count({c, r}) > 0;
                for (const wxPoint& at : CellSpots::Of(*window, c, r)) {
                    if (at.x < 0 || at.y < 0 || at.x >= kClientW || at.y >= kClientH)
                        continue;
                    EXPECT_TRUE(Near(Pixel(shot, at.x, at.y), open ? CellColour(c, r) : *wxBLACK))
                        << "cell " << c << ", " << r << " at " << at.x << ", " << at.y;
                }
            }
    }
}

// A map picture larger than its durodive's cells shows, beyond the fog's
// grid, what it shows without fog.
TEST_F(Drawing, WhatOfThePictureLiesBeyondTheFogsGridIsShown)
{
    DurodIveParameters& smaller = host.AddRecord(kColumns - 1, kRows - 1, true);
    smaller.ImageId = host.records.at(durodive).ImageId;
    wxFrame* otherFrame = nullptr;
    WndDurodIve* other = OtherWindow(smaller.DurodIveId, otherFrame);
    ASSERT_TRUE(other);
    other->RevealRect(70, 70, 70, 70, true);
    const wxImage shot = DrawnBy(*other);
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r) {
            const bool shown = c == kColumns - 1 || r == kRows - 1 || (c == 1 && r == 1);
            const wxPoint at = CellSpots::Of(*other, c, r).front();
            EXPECT_TRUE(Near(Pixel(shot, at.x, at.y), shown ? CellColour(c, r) : *wxBLACK))
                << "cell " << c << ", " << r;
        }
    otherFrame->Destroy();
}

// Only what the map does not cover is cleared to black: wherever the view
// goes, no pixel of an earlier drawing is left beside the map.
TEST_F(Drawing, BesideTheMapIsBlackWhereverTheViewGoes)
{
    RevealAll();
    const DurodIvePointD centre = window->View().Centre;
    const double shifts[][2] = {{50, 0}, {-50, 0}, {0, 40}, {0, -40}, {50, 40}};
    for (const auto& shift : shifts) {
        SCOPED_TRACE(testing::Message() << shift[0] << "," << shift[1]);
        window->View().Centre = centre;
        Drawn();
        window->View().Centre = {centre.x + shift[0], centre.y + shift[1]};
        const wxImage shot = Drawn();
        // The map's corners on the screen now.
        const int left = ScreenOf(0, 0).x - int(shift[0]);
        const int top = ScreenOf(0, 0).y - int(shift[1]);
        const int right = left + kColumns * kCell;
        const int bottom = top + kRows * kCell;
        int stale = 0;
        int covered = 0;
        for (int y = 30; y < kClientH; ++y)  // below the status texts
            for (int x = 0; x < kClientW; ++x) {
                const bool beside = x < left || x >= right || y < top || y >= bottom;
                const bool inside = x > left && x < right - 1 && y > top && y < bottom - 1;
                const bool black = Near(Pixel(shot, x, y), *wxBLACK);
                const bool marker = Near(Pixel(shot, x, y), *wxRED);  // the pointer's
                stale += beside && !black && !marker ? 1 : 0;
                covered += inside && black ? 1 : 0;
            }
        EXPECT_EQ(stale, 0);
        EXPECT_EQ(covered, 0);
    }
    window->View().Centre = centre;
}

// Map, fog, three tokens with conditions and bars, a note, a doodle and a
// ping in one view (saved as durodive-scene.png with TT_SCREENSHOT_DIR).
TEST_F(Drawing, AComposedSceneShowsEveryLayer)
{
    window->RevealRect(0, 0, 210, 210, true);  // columns 0 to 2; column 3 fogged
    const TTID poisoned("CondPoisonCondPoison");
    const TTID prone("CondProneCondProneCo");
    host.icons[poisoned] = wxColour(40, 220, 40);
    host.icons[prone] = wxColour(220, 220, 40);
    host.icons[ObjectToken::HealthIconId(3)] = wxColour(230, 30, 30);
    ObjectToken& fighter = AddToken("TokenFighterTokenFig", host.player, {0, 0}, {70, 70}, 7, 20);
    fighter.SetLabel("Fighter");
    fighter.Conditions.push_back({poisoned, false, false, false, false, 0, 0});
    ObjectToken& ogre =
        AddToken("TokenOgreTokenOgreTo", host.refereeId, {140, 70}, {70, 70}, 5, 30);
    ogre.SetLabel("Ogre");
    ogre.Conditions.push_back({prone, false, false, true, false, 0, 0});
    ObjectToken& cleric =
        AddToken("TokenClericTokenCler", TTID("OtherPlayerOtherPlay"), {70, 140}, {70, 70}, 18, 20);
    cleric.SetLabel("Cleric");
    cleric.HandleMode = 2;
    const ObjectAnnotation note(TTID("NoteNoteNoteNoteNote"), window, wxColour(255, 255, 255),
                                ttRect(10, 90, 120, 40), "Trap door under the rug", false, 0, 1);
    window->AddObject(note);
    window->AddDoodle({{20, 190}, {60, 170}, {100, 195}, UnsetPoint}, wxColour(0, 255, 255));
    window->AddPing({175, 35}, wxColour(255, 0, 255));
    for (int i = 0; i < 8; ++i)  // the ping at its eighth ring
        Drawn();
    const wxImage shot = Drawn("durodive-scene");

    const wxPoint fog = ScreenOf(245, 105);
    EXPECT_TRUE(Near(Pixel(shot, fog.x, fog.y), *wxBLACK));
    const wxPoint fighterBar = ScreenOf(4, 3);
    EXPECT_TRUE(Near(Pixel(shot, fighterBar.x, fighterBar.y), kOlive));
    const wxPoint ogreIcon = ScreenOf(145, 75);  // the referee's token: a health icon
    EXPECT_TRUE(Near(Pixel(shot, ogreIcon.x, ogreIcon.y), wxColour(230, 30, 30)));
    // The prone icon stacks left, below the health icon.
    const wxPoint proneIcon = ScreenOf(150, 70 + 35 + 10);
    EXPECT_TRUE(Near(Pixel(shot, proneIcon.x, proneIcon.y), wxColour(220, 220, 40)));
    int noteWhite = 0;
    for (int y = ScreenOf(0, 86).y; y < ScreenOf(0, 130).y; ++y)
        for (int x = ScreenOf(10, 0).x; x < ScreenOf(130, 0).x; ++x)
            noteWhite += Near(Pixel(shot, x, y), *wxWHITE) ? 1 : 0;
    EXPECT_GT(noteWhite, 30);
}

}  // namespace
