// A ready-made map put on the table by the referee's client program and
// played on a player's, both children of this test with real main frames
// (see support/GameClient.h and support/GameClientMapSetup.h), against the
// stand-in services on a broker with a deployment's rights. The referee
// chooses the shipped "Sunken Keep" in "Choose Battle Map" with the real
// pointer, "Start Fogged" on; the player's page shows it all under fog. The
// referee reveals the gatehouse, edits its layout area by keys and walks the
// areas with the dialog's buttons; the player sees the room and moves a
// token there, which the referee's page follows. In a second case the
// referee lays out a new area from the map layout panel (named in the area
// dialog, its rectangle dragged on the map), reveals it, which the player's
// fog follows, and narrates it into the player's chat. Each step leaves a
// screenshot beside the test.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/image.h>

#include "DurodIve/app/tests/support/ClientProcess.h"
#include "DurodIve/app/tests/support/GameClient.h"
#include "DurodIve/app/tests/support/LobbyCaller.h"
#include "DurodIve/app/tests/support/TestServices.h"
#include "GuiTestSupport.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/ttText.h"

namespace {

using Lines = std::vector<std::string>;

constexpr char kBrokerFile[] = "TT_TEST_LOBBY_BROKER_FILE";
constexpr char kChildCase[] = "InstantMapSession.DISABLED_Client";
constexpr char kPassword[] = "Secret99";
// The shipped map of 64 by 64 cells of 64 pixels (4096 pixels a side).
constexpr char kMapName[] = "Sunken Keep";
constexpr char kMapId[] = "KqxSunkenKeep0000001";
constexpr int kCell = 64;

TEST(InstantMapSession, DISABLED_Client)
{
    if (!ServeGameClient())
        GTEST_SKIP() << "runs only as a child of the instant map's case";
}

std::string Shot(const std::string& name)
{
    return std::string(TT_SESSION_SHOT_DIR) + "/instant-map-" + name + ".png";
}

class InstantMapSessionTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(services.Start(kBrokerFile, {"--rules", TT_RULES_DIR, "--log-level", "6"}))
            << "the stand-in did not start";
        const std::map<std::string, std::string> names = {{"referee", "Rita"}, {"player", "Pia"}};
        std::map<std::string, std::unique_ptr<LobbyCaller>> callers;
        for (const auto& [role, name] : names) {
            auto c = std::make_unique<LobbyCaller>(services.connection.get());
            std::string id;
            const LobbyReply made =
                MakeAccount(*c, services.database, "account_" + role, kPassword, name, id);
            ASSERT_EQ(0, made.code) << made.reason;
            ASSERT_EQ(0, c->Logon("account_" + role, kPassword).code);
            ids[role] = c->playerId;
            callers[role] = std::move(c);
        }
        game = TTID::Generate().str();
        ASSERT_EQ(0, CreateGame(*callers["referee"], game, "Rita").code);
        const std::string code = InviteCode(*callers["referee"], game);
        ASSERT_FALSE(code.empty());
        ASSERT_EQ(0, JoinByInvite(*callers["player"], game, code, "Pia's hero", "Pia").code);
        for (const auto& [role, name] : names)
            ASSERT_EQ(0, ActivateGame(*callers[role], game, name).code);
        // The two frames side by side, uncovered.
        const std::map<std::string, std::pair<int, int>> seats = {{"referee", {0, 0}},
                                                                  {"player", {640, 260}}};
        for (const auto& [role, name] : names) {
            auto client = std::make_unique<ClientProcess>(role, kChildCase);
            const ClientReply logon = client->Ask("logon " + TestBrokerUrlFrom(kBrokerFile) +
                                                  " account_" + role + " " + kPassword);
            ASSERT_TRUE(logon.ok) << logon.error;
            const std::pair<int, int> seat = seats.at(role);
            const ClientReply joined = client->Ask("join " + game + " " + ids["referee"] + " " +
                                                   std::to_string(seat.first) + " " +
                                                   std::to_string(seat.second) + " " + name);
            ASSERT_TRUE(joined.ok) << joined.error;
            clients[role] = std::move(client);
        }
    }
    void TearDown() override { clients.clear(); }

    Lines Ask(const std::string& role, const std::string& command)
    {
        const ClientReply reply = clients.at(role)->Ask(command);
        EXPECT_TRUE(reply.ok) << role << ": " << command << ": " << reply.error;
        return reply.lines;
    }
    Lines Await(const std::string& role, const std::string& command, const Lines& lines)
    {
        std::string joined;
        for (const std::string& line : lines)
            joined += (joined.empty() ? "" : "|") + line;
        return Ask(role, "await " + command + " == " + joined);
    }
    // The page of the map on role's client once it shows its picture; the
    // player's picture comes in pieces, so a few awaits may pass.
    bool PageReady(const std::string& role)
    {
        const std::string ready = std::string("shown durodive ready ") + kMapName;
        for (int i = 0; i < 4; ++i) {
            const ClientReply reply =
                clients.at(role)->Ask("await page " + std::string(kMapId) + " == " + ready);
            if (reply.ok && reply.lines == Lines{ready})
                return true;
        }
        return false;
    }

    bool Until(const std::string& role, const std::string& command,
               const std::function<bool(const Lines&)>& done)
    {
        return guitest::WaitUntil(
            [&] {
                const ClientReply reply = clients.at(role)->Ask(command);
                return reply.ok && done(reply.lines);
            },
            20000);
    }

    TestServices services{"instant-map"};
    std::string game;
    std::map<std::string, std::string> ids;
    std::map<std::string, std::unique_ptr<ClientProcess>> clients;
};

bool AnyRevealed(const Lines& fog)
{
    for (const std::string& row : fog)
        if (row.find('1') != std::string::npos)
            return true;
    return false;
}

TEST_F(InstantMapSessionTest, AShippedMapIsChosenRevealedLaidOutAndPlayed)
{
    const std::string map = kMapId;
    // "Choose Battle Map" by pointer: the keep, fogged.
    EXPECT_EQ(Lines{map},
              Ask("referee", "instant-play fogged " + Shot("1-choose") + " " + kMapName));
    ASSERT_TRUE(PageReady("referee"));
    ASSERT_TRUE(PageReady("player"));
    Ask("referee", "page-shot " + map + " " + Shot("2-referee-fogged"));
    Ask("player", "page-shot " + map + " " + Shot("3-player-fogged"));
    const Lines fogged = Ask("player", "fog " + map);
    ASSERT_EQ(size_t(2 * 64), fogged.size()) << "half cells of 64 rows";
    EXPECT_FALSE(AnyRevealed(fogged)) << "the player sees all of it under fog";

    // The referee reveals the gatehouse (cells 4..13 by 4..11); the
    // player's fog follows half cell by half cell.
    Ask("referee", "reveal " + map + " " + std::to_string(4 * kCell) + " " +
                       std::to_string(4 * kCell) + " " + std::to_string(10 * kCell) + " " +
                       std::to_string(8 * kCell));
    const Lines revealed = Ask("referee", "fog " + map);
    EXPECT_EQ(std::string(8, '0') + std::string(20, '1') + std::string(100, '0'), revealed[10]);
    EXPECT_EQ(revealed, Await("player", "fog " + map, revealed));

    // Its layout area: opened, renamed by keys, walked with the buttons.
    Ask("referee", "area-open " + map + " Gatehouse");
    Ask("referee", "area-shot " + Shot("4-area-dialog"));
    EXPECT_EQ(Lines{"Rusted Gatehouse"}, Ask("referee", "area-type Rusted Gatehouse"));
    Ask("referee", "area-click next");
    const Lines areas{"Rusted Gatehouse", "Flooded Courtyard", "Chapel", "Crypt", "Tower"};
    Lines expected{"shown Flooded Courtyard"};
    expected.insert(expected.end(), areas.begin(), areas.end());
    EXPECT_EQ(expected, Ask("referee", "area-state")) << "the edit is stored by the move";
    Ask("referee", "area-click previous");
    Ask("referee", "area-click previous");
    EXPECT_EQ("shown Tower", Ask("referee", "area-state").at(0)) << "back from the first";
    Ask("referee", "area-shot " + Shot("5-area-dialog-tower"));
    Ask("referee", "area-click ok");
    EXPECT_EQ("hidden Tower", Ask("referee", "area-state").at(0));

    // A token of the player's in the gatehouse: the player moves it, and
    // the referee's page follows.
    const std::string hero = TTID::Generate().str();
    const std::string token = map + " " + hero;
    Ask("referee", "place-owned " + token + " 384 384 " + ids["player"] + " Hero");
    EXPECT_EQ(Lines{"384 384 0/0 - - Hero"},
              Await("player", "token " + token, {"384 384 0/0 - - Hero"}));
    Ask("player", "move " + token + " 640 448");
    EXPECT_EQ(Lines{"640 448 0/0 - - Hero"},
              Await("referee", "token " + token, {"640 448 0/0 - - Hero"}));
    EXPECT_EQ(Lines{"640 448 0/0 - - Hero"},
              Await("player", "token " + token, {"640 448 0/0 - - Hero"}));
    // Both pages looking at the gatehouse, as a pan and the wheel leave
    // them: the player sees the room and the token, the rest under fog.
    for (const char* role : {"player", "referee"})
        Ask(role, "view " + map + " 576 512 0.5");
    Ask("player", "page-shot " + map + " " + Shot("6-player-revealed-token"));
    Ask("referee", "page-shot " + map + " " + Shot("7-referee-token"));
    wxImage shot;
    ASSERT_TRUE(shot.LoadFile(ttFromUtf8(Shot("6-player-revealed-token")), wxBITMAP_TYPE_PNG));
    const int light = shot.GetRed(shot.GetWidth() / 2 - 100, shot.GetHeight() / 2 - 60) +
                      shot.GetGreen(shot.GetWidth() / 2 - 100, shot.GetHeight() / 2 - 60);
    EXPECT_GT(light, 60) << "the revealed room shows on the player's page";
}

bool Mentions(const Lines& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

TEST_F(InstantMapSessionTest, AnAreaIsLaidOutRevealedAndNarratedFromTheMapLayoutPanel)
{
    const std::string map = kMapId;
    EXPECT_EQ(Lines{map},
              Ask("referee", "instant-play fogged " + Shot("layout-0-choose") + " " + kMapName));
    ASSERT_TRUE(PageReady("referee"));
    ASSERT_TRUE(PageReady("player"));
    // The referee's page in front: the map layout pane shows its areas,
    // docked large enough for every row.
    Ask("referee", "page-shot " + map + " " + Shot("layout-1-referee-page"));
    Ask("referee", "panel-shot dungeon_layout " + Shot("layout-2-panel"));
    const Lines shipped{map + " 5 -1",
                        "Gatehouse|CR: 2 / Exp: 450",
                        "Flooded Courtyard|CR: 5 / Exp: 1800",
                        "Chapel|CR: 3 / Exp: 700",
                        "Crypt|CR: 6 / Exp: 2300",
                        "Tower|CR: 4 / Exp: 1100"};
    EXPECT_EQ(shipped, Ask("referee", "layout-rows"));
    EXPECT_FALSE(clients.at("referee")->Ask("layout-tool narrate").ok)
        << "without a selected row only New Area is offered";

    // New Area: a sixth row, selected, named after the count of areas.
    Ask("referee", "layout-tool new");
    Lines rows = Ask("referee", "layout-rows");
    ASSERT_EQ(size_t(7), rows.size());
    EXPECT_EQ(map + " 6 5", rows[0]);
    EXPECT_EQ("Area 6|", rows[6]);

    // Its name typed in the area dialog that a double click opens.
    Ask("referee", "layout-click 5 double");
    EXPECT_EQ("shown Area 6", Ask("referee", "area-state").at(0));
    EXPECT_EQ(Lines{"Sunken Stair"}, Ask("referee", "area-type Sunken Stair"));
    Ask("referee", "area-click ok");
    rows = Ask("referee", "layout-rows");
    EXPECT_EQ(map + " 6 5", rows.at(0)) << "the row stays selected after the edit";
    EXPECT_EQ("Sunken Stair|", rows.at(6));

    // Set Dimensions, then a drag over cells 20..24 by 20..23 of the map.
    Ask("referee", "view " + map + " 1440 1408 0.5");
    Ask("referee", "layout-tool dimensions");
    Ask("referee", "layout-drag " + map + " " + std::to_string(20 * kCell) + " " +
                       std::to_string(20 * kCell) + " " + std::to_string(24 * kCell + 10) + " " +
                       std::to_string(23 * kCell + 10));
    const Lines areas = Ask("referee", "layout-areas " + map);
    ASSERT_EQ(size_t(6), areas.size());
    EXPECT_EQ("Sunken Stair 1280,1280,320,256", areas[5]) << "snapped to whole cells";

    // Reveal: the player's fog follows, the area's half cells only.
    Ask("referee", "layout-tool reveal");
    const Lines revealed = Ask("referee", "fog " + map);
    ASSERT_EQ(size_t(2 * 64), revealed.size());
    EXPECT_EQ(std::string(40, '0') + std::string(10, '1') + std::string(78, '0'), revealed[40]);
    EXPECT_EQ(std::string(128, '0'), revealed[39]);
    EXPECT_EQ(revealed, Await("player", "fog " + map, revealed));

    // Narrate: the player's chat shows the area's name and narration.
    Ask("referee", "layout-tool narrate");
    EXPECT_TRUE(Until("player", "chat-lines", [](const Lines& lines) {
        return Mentions(lines, "Sunken Stair") && Mentions(lines, "Put player information here.");
    })) << "the narration reaches the player";
    for (const char* role : {"player", "referee"})
        Ask(role, "view " + map + " 1440 1408 0.5");
    Ask("player", "page-shot " + map + " " + Shot("layout-3-player-revealed"));
    Ask("player", "panel-shot Chat " + Shot("layout-4-player-chat"));
    Ask("referee", "panel-shot dungeon_layout " + Shot("layout-5-panel-new-area"));

    // Delete Area: the rows follow the areas at once, none selected.
    Ask("referee", "layout-click 5");
    Ask("referee", "layout-tool delete");
    EXPECT_EQ(shipped, Ask("referee", "layout-rows"));
    EXPECT_FALSE(clients.at("referee")->Ask("layout-tool reveal").ok);
}

}  // namespace
