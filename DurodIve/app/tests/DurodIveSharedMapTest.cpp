// One durodive shared by three client programs in one game under one
// display: the referee and two players, each a child process with a real
// main frame (see support/ClientProcess.h, support/GameClient.h and
// support/GameClientDurodIve.h), against the stand-in services on a broker
// with a deployment's rights. The referee adds a durodive file made here;
// its page opens on every client. Tokens, fog, doodles, pings, a handout and
// the quick-properties popup then travel from one client through the
// services to the others, as does a token the referee drags from the token
// browser onto the map. The children wait for each state in their own
// event loops ("await") and answer once it holds.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cms/cms.h>
#include <wx/image.h>

#include "DurodIve/app/tests/support/ClientProcess.h"
#include "DurodIve/app/tests/support/DurodIveTestFile.h"
#include "DurodIve/app/tests/support/GameClient.h"
#include "DurodIve/app/tests/support/LobbyCaller.h"
#include "DurodIve/app/tests/support/TestServices.h"
#include "GuiTestSupport.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "TtGameLib/ttText.h"
#include "services/tests/support/StandIn.h"

namespace {

using Lines = std::vector<std::string>;

constexpr char kBrokerFile[] = "TT_TEST_LOBBY_BROKER_FILE";
constexpr char kChildCase[] = "DurodIveSharedMap.DISABLED_Client";
constexpr char kPassword[] = "Secret99";
const char* const kRoles[] = {"referee", "A", "B"};

// A child's side: serves its parent's commands until told to quit.
TEST(DurodIveSharedMap, DISABLED_Client)
{
    if (!ServeGameClient())
        GTEST_SKIP() << "runs only as a child of the shared map's cases";
}

// The services, the game, the three client programs in it and the durodive
// the referee added, with its page shown on each.
struct SharedMap
{
    TestServices services{"shared-map"};
    std::string game;
    std::map<std::string, std::string> ids;  // by role
    std::map<std::string, std::unique_ptr<ClientProcess>> clients;
    DurodIveFile record;
    std::string durodive;
};

class DurodIveSharedMapTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_ = std::make_unique<SharedMap>();
        SharedMap& s = *s_;
        ASSERT_TRUE(s.services.Start(kBrokerFile, {"--rules", TT_RULES_DIR, "--log-level", "6"}))
            << "the stand-in did not start";
        const std::map<std::string, std::string> names = {
            {"referee", "Rita"}, {"A", "Ann"}, {"B", "Ben"}};
        ASSERT_NO_FATAL_FAILURE(MakeGame(s, names));
        // The frames lie side by side on the display, uncovered.
        const std::map<std::string, std::pair<int, int>> seats = {
            {"referee", {0, 0}}, {"A", {640, 0}}, {"B", {320, 500}}};
        for (const char* role : kRoles) {
            auto client = std::make_unique<ClientProcess>(role, kChildCase);
            const ClientReply logon =
                client->Ask("logon " + BrokerUrl() + " " + UserName(role) + " " + kPassword);
            ASSERT_TRUE(logon.ok) << logon.error;
            ASSERT_EQ(s.ids[role], logon.First());
            const std::pair<int, int> seat = seats.at(role);
            const ClientReply joined = client->Ask(
                "join " + s.game + " " + s.ids["referee"] + " " + std::to_string(seat.first) + " " +
                std::to_string(seat.second) + " " + names.at(role));
            ASSERT_TRUE(joined.ok) << joined.error;
            s.clients[role] = std::move(client);
        }
        // The referee adds the durodive; its page opens everywhere.
        wxString path;
        ASSERT_TRUE(MakeDurodIveFile(s.services.dir + "/crypt", "Sunken Crypt", s.record, path));
        s.durodive = s.record.DurodIveId.str();
        ASSERT_TRUE(s.clients["referee"]->Ask("durodive-add " + path.utf8_string()).ok);
    }
    // The children are asked to quit as their process objects go, before
    // the services.
    static void TearDownTestSuite() { s_.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(s_ && s_->clients.size() == 3) << "no session";
        for (const char* role : kRoles)
            ASSERT_EQ(Lines{"shown durodive ready Sunken Crypt"},
                      Ask(role, "await page " + s_->durodive +
                                    " == " + "shown durodive ready Sunken Crypt"))
                << role;
    }

    static std::string BrokerUrl() { return TestBrokerUrlFrom(kBrokerFile); }
    static std::string UserName(const std::string& role) { return "account_" + role; }

    // The three accounts, confirmed and logged on, and the referee's game,
    // which the players joined by its invite code; each activated it.
    static void MakeGame(SharedMap& s, const std::map<std::string, std::string>& names)
    {
        std::map<std::string, std::unique_ptr<LobbyCaller>> callers;
        for (const char* role : kRoles) {
            auto c = std::make_unique<LobbyCaller>(s.services.connection.get());
            std::string id;
            const LobbyReply made =
                MakeAccount(*c, s.services.database, UserName(role), kPassword, names.at(role), id);
            ASSERT_EQ(0, made.code) << made.reason;
            const LobbyReply logon = c->Logon(UserName(role), kPassword);
            ASSERT_EQ(0, logon.code) << logon.reason;
            s.ids[role] = c->playerId;
            callers[role] = std::move(c);
        }
        s.game = TTID::Generate().str();
        const LobbyReply created = CreateGame(*callers["referee"], s.game, names.at("referee"));
        ASSERT_EQ(0, created.code) << created.reason;
        const std::string code = InviteCode(*callers["referee"], s.game);
        ASSERT_FALSE(code.empty());
        for (const char* role : {"A", "B"}) {
            const LobbyReply joined = JoinByInvite(*callers[role], s.game, code,
                                                   names.at(role) + "'s hero", names.at(role));
            ASSERT_EQ(0, joined.code) << joined.reason;
        }
        for (const char* role : kRoles) {
            const LobbyReply activated = ActivateGame(*callers[role], s.game, names.at(role));
            ASSERT_EQ(0, activated.code) << activated.reason;
        }
    }

    // The answer's lines; a failure when the command failed.
    static Lines Ask(const std::string& role, const std::string& command)
    {
        const ClientReply reply = s_->clients.at(role)->Ask(command);
        EXPECT_TRUE(reply.ok) << role << ": " << command << ": " << reply.error;
        return reply.lines;
    }
    // The child's answer once the command's lines are lines.
    static Lines Await(const std::string& role, const std::string& command, const Lines& lines)
    {
        std::string joined;
        for (const std::string& line : lines)
            joined += (joined.empty() ? "" : "|") + line;
        return Ask(role, "await " + command + " == " + joined);
    }
    // The stand-in's lines of the game requests on the queue (a name of the
    // game's, as ".SERVICE.DURODIVE.ADD") from role: their fields.
    static Lines Requests(const std::string& role, const std::string& queue)
    {
        const std::string begin =
            "Game request " + s_->game + queue + " from " + s_->ids.at(role) + ": ";
        std::string log;
        for (const std::string& name : ListFiles(s_->services.dir))
            if (name.rfind("TT-", 0) == 0)
                log += ReadTextFile(s_->services.dir + "/" + name);
        Lines lines;
        for (size_t at = log.find(begin); at != std::string::npos; at = log.find(begin, at + 1)) {
            const size_t from = at + begin.size();
            lines.push_back(log.substr(from, log.find('\n', from) - from));
        }
        return lines;
    }
    static std::string Shot(const std::string& name)
    {
        return std::string(TT_SESSION_SHOT_DIR) + "/shared-map-" + name + ".png";
    }
    static const std::string& Map() { return s_->durodive; }

    // The steps, in their order.
    // The add, its reply and the object list's start; the pages' shots.
    void ThePagesOpenWithTheirPicture();
    // A doodle and a ping of A; the referee's token, moved by the referee
    // and (refused) by A, its condition and quick properties; the fog.
    void TokensFogAndDoodlesTravel();
    // The referee's token dragged from the token browser onto the map, and
    // its undo.
    void ADroppedTokenTravelsAndItsUndoTakesItAway();
    // The referee's handout on the players' clients.
    void AHandoutOpensAndCloses();
    // Conditions checked in the token sheet show on every client; A attacks
    // the referee's token from the context menu of its own current token.
    void TheTokenSheetAndTheContextMenu();

    static std::unique_ptr<SharedMap> s_;
};

std::unique_ptr<SharedMap> DurodIveSharedMapTest::s_;

bool Contains(const std::string& line, const std::string& text)
{
    return line.find(text) != std::string::npos;
}

void DurodIveSharedMapTest::ThePagesOpenWithTheirPicture()
{
    // The add went out with the durodive's id, and its reply started the
    // object list (the start follows only a successful reply).
    const Lines adds = Requests("referee", ".SERVICE.DURODIVE.ADD");
    ASSERT_EQ(1u, adds.size());
    EXPECT_TRUE(Contains(adds[0], "DURODIVE_ID=" + Map())) << adds[0];
    EXPECT_TRUE(Contains(adds[0], "LABEL=Sunken Crypt")) << adds[0];
    EXPECT_TRUE(guitest::WaitUntil(
        [] { return !Requests("referee", ".SERVICE.NETLIST.START_DYNAMIC").empty(); }, 10000));
    const Lines starts = Requests("referee", ".SERVICE.NETLIST.START_DYNAMIC");
    ASSERT_EQ(1u, starts.size());
    EXPECT_TRUE(Contains(starts[0], "TABLE_NAME=tto_" + Map())) << starts[0];
    EXPECT_TRUE(Requests("A", ".SERVICE.NETLIST.START_DYNAMIC").empty()) << "players start nothing";

    // Each page shows the shared picture, centred: the referee sees it
    // through the fog's hatch, the player, with all of it under fog, sees
    // black. The shots stay beside the test for a look by eye.
    for (const char* role : {"referee", "A"}) {
        SCOPED_TRACE(role);
        Ask(role, "page-shot " + Map() + " " + Shot(role));
        wxImage shot;
        ASSERT_TRUE(shot.LoadFile(ttFromUtf8(Shot(role)), wxBITMAP_TYPE_PNG));
        ASSERT_GT(shot.GetWidth(), 320);
        ASSERT_GT(shot.GetHeight(), 200);
        const int x = shot.GetWidth() / 2;
        const int y = shot.GetHeight() / 2;
        const int light = shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y);
        if (std::string(role) == "referee")
            EXPECT_GT(light, 60);
        else
            EXPECT_EQ(0, light);
    }
}

void DurodIveSharedMapTest::TokensFogAndDoodlesTravel()
{
    // A's doodle reaches B, not A itself; A's ping shows on both. The doodle
    // fades on B while the referee works below.
    Ask("A", "doodle " + Map() + " 50 50 90 70 130 50");
    EXPECT_EQ((Lines{"50 50", "90 70", "130 50", "lift"}),
              Await("B", "doodles " + Map(), {"50 50", "90 70", "130 50", "lift"}));
    EXPECT_TRUE(Ask("A", "doodles " + Map()).empty()) << "the own doodle comes back ignored";
    Ask("A", "ping " + Map() + " 200 100");
    for (const char* role : {"A", "B"})
        EXPECT_FALSE(Ask(role, "await pings " + Map() + " ~= 200 100 #").empty()) << role;

    // The referee places a token: it shows once the list brings it back, on
    // the referee's page as on the players'.
    const std::string bat = TTID::Generate().str();
    const std::string token = Map() + " " + bat;
    Ask("referee", "place " + token + " 40 40 Bat");
    for (const char* role : kRoles)
        EXPECT_EQ(Lines{"40 40 0/0 - - Bat"}, Await(role, "token " + token, {"40 40 0/0 - - Bat"}))
            << role;

    // A move shows at once on the referee's page (the token still selected,
    // as the drag left it) and at the new place on the players'. The
    // referee's own echo then replaces the local copy: the same values from
    // the list, and the selection of the old object is gone.
    EXPECT_EQ(Lines{"120 80 0/0 selected - Bat"}, Ask("referee", "move " + token + " 120 80"));
    for (const char* role : kRoles)
        EXPECT_EQ(Lines{"120 80 0/0 - - Bat"},
                  Await(role, "token " + token, {"120 80 0/0 - - Bat"}))
            << role;

    // A moves the referee's token: the window moves it at once, the
    // services refuse it, and the window keeps its move until the list's
    // row comes again, which the referee's condition brings.
    EXPECT_EQ(Lines{"200 120 0/0 selected - Bat"}, Ask("A", "move " + token + " 200 120"));
    const Lines refused =
        Ask("A", "await status ~= Only the referee and its owner may change this object.");
    ASSERT_EQ(1u, refused.size());
    EXPECT_TRUE(Contains(refused[0], "[FAILED]")) << refused[0];
    EXPECT_EQ(Lines{"200 120 0/0 selected - Bat"}, Ask("A", "token " + token));
    EXPECT_EQ(Lines{"120 80 0/0 - - Bat"}, Ask("B", "token " + token)) << "nothing changed";
    const std::string dazed = TTID::Generate().str();
    Ask("referee", "condition-add " + token + " " + dazed);
    const std::string withCondition = "120 80 0/0 - " + dazed + " Bat";
    for (const char* role : kRoles)
        EXPECT_EQ(Lines{withCondition}, Await(role, "token " + token, {withCondition})) << role;

    // The quick-properties popup sends the hit points alone: the services
    // merge them, and the token keeps its condition on every page.
    Ask("referee", "popup " + token + " hp 7 max 12");
    const std::string hurt = "120 80 7/12 - " + dazed + " Bat";
    for (const char* role : kRoles)
        EXPECT_EQ(Lines{hurt}, Await(role, "token " + token, {hurt})) << role;
    const std::string partial = "HITPOINTS_CURRENT=7 HITPOINTS_MAXIMUM=12 OBJECT_ID=" + bat;
    EXPECT_TRUE(guitest::WaitUntil(
        [&] {
            const Lines updates = Requests("referee", ".SERVICE.OBJECT.UPDATE");
            return !updates.empty() && updates.back().rfind(partial, 0) == 0;
        },
        10000))
        << ::testing::PrintToString(Requests("referee", ".SERVICE.OBJECT.UPDATE"));

    // Fog: the players' pages follow the referee's reveal, hide and undo,
    // half cell by half cell.
    const Lines hidden = Ask("A", "fog " + Map());
    ASSERT_EQ(10u, hidden.size());
    EXPECT_EQ(hidden, Ask("referee", "fog " + Map()));
    EXPECT_EQ(std::string::npos, hidden[0].find('1')) << "the map starts under fog";
    Ask("referee", "reveal " + Map() + " 0 0 160 120");
    const Lines revealed = Ask("referee", "fog " + Map());
    EXPECT_EQ("11111111", revealed[0].substr(0, 8));
    EXPECT_EQ("11111111", revealed[5].substr(0, 8));
    EXPECT_EQ(hidden[6], revealed[6]);
    EXPECT_EQ(revealed, Await("A", "fog " + Map(), revealed));
    Ask("referee", "hide " + Map() + " 0 0 40 40");
    const Lines rehidden = Ask("referee", "fog " + Map());
    EXPECT_EQ("00111111", rehidden[0].substr(0, 8));
    EXPECT_EQ("00111111", rehidden[1].substr(0, 8));
    EXPECT_EQ("11111111", rehidden[2].substr(0, 8));
    for (const char* role : {"A", "B"})
        EXPECT_EQ(rehidden, Await(role, "fog " + Map(), rehidden)) << role;
    Ask("referee", "undo " + Map());
    EXPECT_EQ(revealed, Ask("referee", "fog " + Map()));
    for (const char* role : {"A", "B"})
        EXPECT_EQ(revealed, Await(role, "fog " + Map(), revealed)) << role;
    // The player's page with the token in the open, for a look by eye.
    Ask("A", "page-shot " + Map() + " " + Shot("A-revealed"));
    Ask("referee", "undo " + Map());
    EXPECT_EQ(hidden, Await("A", "fog " + Map(), hidden));

    // By now the doodle has faded on B.
    EXPECT_TRUE(Await("B", "doodles " + Map(), {}).empty());
}

void DurodIveSharedMapTest::ADroppedTokenTravelsAndItsUndoTakesItAway()
{
    // Let go over map pixel (230, 130): the token lands on the half cell
    // there, on every page, once the list brings it back.
    const Lines dropped =
        Ask("referee", "drop " + Map() + " " + s_->record.ImageId.str() + " 230 130 Goblin");
    ASSERT_EQ(1u, dropped.size());
    const std::string token = Map() + " " + dropped[0];
    const std::string landed = "220 120 0/0 - - Goblin";
    for (const char* role : kRoles)
        EXPECT_EQ(Lines{landed}, Await(role, "token " + token, {landed})) << role;
    // Its add carries the asset's picture, which the players show.
    std::string add;
    EXPECT_TRUE(guitest::WaitUntil(
        [&] {
            for (const std::string& line : Requests("referee", ".SERVICE.OBJECT.ADD"))
                if (Contains(line, "OBJECT_ID=" + dropped[0]))
                    add = line;
            return !add.empty();
        },
        10000));
    EXPECT_TRUE(Contains(add, "RESOURCE_ID=" + s_->record.ImageId.str())) << add;
    EXPECT_TRUE(Contains(add, "LABEL=Goblin")) << add;

    // The referee's undo takes it off every page.
    Ask("referee", "undo " + Map());
    for (const char* role : kRoles)
        EXPECT_EQ(Lines{"none"}, Await(role, "token " + token, {"none"})) << role;
}

void DurodIveSharedMapTest::AHandoutOpensAndCloses()
{
    // A picture of its own: a parchment-coloured letter.
    wxImage letter(160, 120);
    letter.SetRGB(wxRect(0, 0, 160, 120), 230, 215, 170);
    letter.SetRGB(wxRect(20, 30, 120, 6), 90, 60, 30);
    const std::string file = s_->services.dir + "/letter.png";
    ASSERT_TRUE(letter.SaveFile(ttFromUtf8(file), wxBITMAP_TYPE_PNG));
    const std::string handout = TTID::Generate().str();
    Ask("referee",
        "handout-share " + handout + " " + TTID::Generate().str() + " " + file + " Letter");
    for (const char* role : kRoles)
        EXPECT_EQ(Lines{"shown handout ready Letter"},
                  Await(role, "page " + handout, {"shown handout ready Letter"}))
            << role;
    Ask("A", "page-shot " + handout + " " + Shot("A-handout"));
    Ask("referee", "handout-withdraw " + handout);
    for (const char* role : {"A", "B"})
        EXPECT_EQ(Lines{"none"}, Await(role, "page " + handout, {"none"})) << role;
}

void DurodIveSharedMapTest::TheTokenSheetAndTheContextMenu()
{
    // The referee's goblin and A's hero, whole in the part of the map the
    // referee reveals again (a player reaches no token under the fog).
    const std::string goblin = TTID::Generate().str();
    const std::string hero = TTID::Generate().str();
    Ask("referee", "reveal " + Map() + " 0 0 160 120");
    const Lines revealed = Ask("referee", "fog " + Map());
    for (const char* role : {"A", "B"})
        EXPECT_EQ(revealed, Await(role, "fog " + Map(), revealed)) << role;
    Ask("referee", "place " + Map() + " " + goblin + " 0 40 Goblin");
    Ask("A", "place " + Map() + " " + hero + " 80 40 Hero");
    for (const char* role : kRoles) {
        EXPECT_EQ(Lines{"0 40 0/0 - - Goblin"},
                  Await(role, "token " + Map() + " " + goblin, {"0 40 0/0 - - Goblin"}))
            << role;
        EXPECT_EQ(Lines{"80 40 0/0 - - Hero"},
                  Await(role, "token " + Map() + " " + hero, {"80 40 0/0 - - Hero"}))
            << role;
    }

    // The referee checks Poisoned in the goblin's sheet, A checks Stunned in
    // its hero's: each reaches every client through the object list.
    EXPECT_EQ(Lines{"checked Poisoned"},
              Ask("referee", "sheet-condition " + Map() + " " + goblin + " " +
                                 Shot("referee-token-sheet") + " Poisoned"));
    EXPECT_EQ(Lines{"checked Stunned"}, Ask("A", "sheet-condition " + Map() + " " + hero + " " +
                                                     Shot("A-token-sheet") + " Stunned"));
    for (const char* role : kRoles) {
        EXPECT_EQ(Lines{"0 40 0/0 - CondPoisoned Goblin"},
                  Await(role, "token " + Map() + " " + goblin, {"0 40 0/0 - CondPoisoned Goblin"}))
            << role;
        EXPECT_EQ(Lines{"80 40 0/0 - CondStunned Hero"},
                  Await(role, "token " + Map() + " " + hero, {"80 40 0/0 - CondStunned Hero"}))
            << role;
    }
    for (const char* role : kRoles)
        Ask(role, "page-shot " + Map() + " " + Shot(std::string(role) + "-conditions"));
    const Lines adds = Requests("A", ".SERVICE.CONDITION.ADD");
    ASSERT_EQ(1u, adds.size());
    EXPECT_TRUE(Contains(adds[0], "OBJECT_ID=" + hero)) << adds[0];
    EXPECT_TRUE(Contains(adds[0], "DURODIVE_ID=" + Map())) << adds[0];

    // A's hero has an attack of its own; made current by an Alt+click, it
    // offers it against the goblin, after the generic attack.
    Ask("A", "attack-add " + hero + " Shortsword 4 1d6 piercing");
    EXPECT_EQ(Lines{"Shortsword"}, Await("A", "attacks " + hero, {"Shortsword"}));
    Ask("A", "current " + Map() + " " + hero);
    const Lines menu = Ask("A", "attack-menu " + Map() + " " + goblin);
    ASSERT_EQ(2u, menu.size());
    EXPECT_TRUE(Contains(menu[0], "6668 Attack Goblin")) << menu[0];
    EXPECT_TRUE(Contains(menu[0], "Generic Attack")) << menu[0];
    EXPECT_TRUE(Contains(menu[1], "6669 Shortsword")) << menu[1];
    EXPECT_TRUE(Contains(menu[1], "Weapon Attack")) << menu[1];
    // The right press pops the menu up; its second entry starts the attack,
    // the hero the source, the goblin the target and A the acting player.
    EXPECT_EQ(Lines{"attack " + hero + " " + goblin + " " + s_->ids.at("A") + " Shortsword"},
              Ask("A", "attack " + Map() + " " + goblin + " 1 " + Shot("A-attack-menu")));
}

// The children start once; the steps run in sequence on their pages.
TEST_F(DurodIveSharedMapTest, OneDurodiveSharedByTheRefereeAndTwoPlayers)
{
    ASSERT_NO_FATAL_FAILURE(ThePagesOpenWithTheirPicture());
    ASSERT_NO_FATAL_FAILURE(TokensFogAndDoodlesTravel());
    ASSERT_NO_FATAL_FAILURE(ADroppedTokenTravelsAndItsUndoTakesItAway());
    ASSERT_NO_FATAL_FAILURE(AHandoutOpensAndCloses());
    ASSERT_NO_FATAL_FAILURE(TheTokenSheetAndTheContextMenu());
}

}  // namespace
