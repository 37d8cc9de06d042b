// The table's panels of three client programs in one game under one display:
// the referee and two players, each a child process with a real main frame
// (see support/ClientProcess.h, support/GameClient.h and
// support/GameClientPanels.h), against the stand-in services on a broker
// with a deployment's rights and a kamailio registrar that reads the
// services' voice credentials. The players panels with their colours, the
// chat panel's lines, dice and private lines, the dice roller, the damage
// menu on a token of the referee's durodive, a shared picture arriving in the
// file-share panel, and the voice levels of a call. Each panel is captured
// beside the test program.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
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
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "TtGameLib/ttText.h"
#include "services/tests/support/StandIn.h"
#include "voice/tests/support/VoiceTestSupport.h"

namespace {

using Lines = std::vector<std::string>;
using voice::test::TestRegistrar;

constexpr char kBrokerFile[] = "TT_TEST_LOBBY_BROKER_FILE";
// Must spell the suite and case name of the disabled test below, since each ClientProcess is
// started with it. Rename both together.
constexpr char kChildCase[] = "TablePanelsSession.DISABLED_Client";
constexpr char kPassword[] = "Secret99";
// The limit of one Until, not a fixed sleep: a condition that holds earlier ends the wait.
constexpr int kWaitMs = 20000;
// These strings are the keys of the maps by role and the tail of the account names ("account_A").
const char* const kRoles[] = {"referee", "A", "B"};

// A child's side: serves its parent's commands until told to quit.
TEST(TablePanelsSession, DISABLED_Client)
{
    // Skipping instead of failing keeps a run that includes disabled tests green when no parent is
    // there to send commands.
    if (!ServeGameClient())
        GTEST_SKIP() << "runs only as a child of the panels' cases";
}

// What all the cases share. Members are destroyed in reverse order, so the clients go before the
// registrar and the services they talk to; keep them declared in this order.
struct Table
{
    TestServices services{"panels"};
    // Path of the file through which the services hand the voice credentials to the registrar.
    std::string voiceDatabase;
    std::unique_ptr<TestRegistrar> registrar;
    std::string game;
    std::map<std::string, std::string> ids;         // by role
    std::map<std::string, std::string> characters;  // by role
    // A role gets its entry only after its logon and its join both succeeded, so three entries
    // mean that everyone sits at the table.
    std::map<std::string, std::unique_ptr<ClientProcess>> clients;
    DurodIveFile record;
    // The text form of the record's id, as the commands to the clients need it.
    std::string durodive;
};

// The text must lie within one line; a match is never put together from two. No lines give false.
bool Has(const Lines& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    });
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The table is built once for the suite, and the cases leave their chat lines and tokens on it. A
// case therefore looks for texts and token ids of its own instead of counting all rows, and places
// its monster at an x of its own (64 and 192).
class TablePanelsSessionTest : public ::testing::Test
{
  protected:
    // The order matters: the services come first, then the registrar that reads their file, then
    // the accounts and the game, then the clients that log on to them, and last the durodive,
    // added by the referee's client. A failed ASSERT leaves this function early with the table
    // half built; SetUp then stops the cases.
    static void SetUpTestSuite()
    {
        // No sound server: the voice engines must not reach for one.
        setenv("PULSE_SERVER", "unix:/nonexistent", 1);
        s_ = std::make_unique<Table>();
        Table& s = *s_;
        s.voiceDatabase = s.services.dir + "/voice.db";
        ASSERT_TRUE(s.services.Start(
            kBrokerFile, {"--rules", TT_RULES_DIR, "--voice-subscribers", s.voiceDatabase}))
            << "the stand-in did not start";
        s.registrar =
            std::make_unique<TestRegistrar>(TestRegistrar::SubscriberFile{s.voiceDatabase});
        const std::map<std::string, std::string> names = {
            {"referee", "Rita"}, {"A", "Ann"}, {"B", "Ben"}};
        // An ASSERT inside MakeGame returns only from MakeGame. Without this wrapper the setup
        // would go on with missing ids and no game.
        ASSERT_NO_FATAL_FAILURE(MakeGame(s, names));
        // Screen position of each frame, sent with the join, so that the three windows start at
        // different places on the one display.
        const std::map<std::string, std::pair<int, int>> seats = {
            {"referee", {0, 0}}, {"A", {640, 0}}, {"B", {320, 500}}};
        for (const char* role : kRoles) {
            auto client = std::make_unique<ClientProcess>(role, kChildCase);
            // The account is the one MakeGame registered for this role; the child logs on to it
            // anew from its own process.
            const ClientReply logon =
                client->Ask("logon " + BrokerUrl() + " account_" + role + " " + kPassword);
            ASSERT_TRUE(logon.ok) << logon.error;
            const std::pair<int, int> seat = seats.at(role);
            const ClientReply joined = client->Ask(
                "join " + s.game + " " + s.ids["referee"] + " " + std::to_string(seat.first) + " " +
                std::to_string(seat.second) + " " + names.at(role));
            ASSERT_TRUE(joined.ok) << joined.error;
            s.clients[role] = std::move(client);
        }
        wxString path;
        ASSERT_TRUE(MakeDurodIveFile(s.services.dir + "/crypt", "Sunken Crypt", s.record, path));
        s.durodive = s.record.DurodIveId.str();
        // Only the referee's client is given the file. The players must receive the durodive over
        // the network, which PlaceMonster waits for.
        ASSERT_TRUE(s.clients["referee"]->Ask("durodive-add " + path.utf8_string()).ok);
    }
    // Ends the table here instead of at the destruction of static objects when the program exits.
    static void TearDownTestSuite() { s_.reset(); }
    // A fatal failure here keeps the case's body from running, so the bodies and helpers may use
    // s_ and its clients without a check.
    void SetUp() override { ASSERT_TRUE(s_ && s_->clients.size() == 3) << "no table"; }

    static std::string BrokerUrl() { return TestBrokerUrlFrom(kBrokerFile); }

    // Does the lobby's part for all three: account and logon, the referee's game, its invite code,
    // the players' joining, then activation by each. The callers live only as long as this
    // function; what remains is the ids, the game's id and the character names in the table.
    static void MakeGame(Table& s, const std::map<std::string, std::string>& names)
    {
        std::map<std::string, std::unique_ptr<LobbyCaller>> callers;
        for (const char* role : kRoles) {
            auto c = std::make_unique<LobbyCaller>(s.services.connection.get());
            std::string id;
            const LobbyReply made =
                MakeAccount(*c, s.services.database, std::string("account_") + role, kPassword,
                            names.at(role), id);
            ASSERT_EQ(0, made.code) << made.reason;
            const LobbyReply logon = c->Logon(std::string("account_") + role, kPassword);
            ASSERT_EQ(0, logon.code) << logon.reason;
            // The id is read from the caller after its logon; the one MakeAccount hands back is
            // not used.
            s.ids[role] = c->playerId;
            callers[role] = std::move(c);
        }
        s.characters = {{"referee", "Dungeon Master"}, {"A", "Grim"}, {"B", "Lia"}};
        s.game = TTID::Generate().str();
        const LobbyReply created = CreateGame(*callers["referee"], s.game, names.at("referee"));
        ASSERT_EQ(0, created.code) << created.reason;
        const std::string code = InviteCode(*callers["referee"], s.game);
        ASSERT_FALSE(code.empty());
        // Only the players join by the code; the referee is a member as the game's creator.
        for (const char* role : {"A", "B"}) {
            const LobbyReply joined =
                JoinByInvite(*callers[role], s.game, code, s.characters.at(role), names.at(role));
            ASSERT_EQ(0, joined.code) << joined.reason;
        }
        // The referee activates the game as well as the players, and after both have joined.
        for (const char* role : kRoles) {
            const LobbyReply activated = ActivateGame(*callers[role], s.game, names.at(role));
            ASSERT_EQ(0, activated.code) << activated.reason;
        }
    }

    // For a command that must succeed. A failed one is reported but does not stop the case,
    // because a function that returns a value can't use ASSERT; the caller then goes on with
    // whatever lines came back.
    static Lines Ask(const std::string& role, const std::string& command)
    {
        const ClientReply reply = (*s_->clients.at(role)).Ask(command);
        EXPECT_TRUE(reply.ok) << command << ": " << reply.error;
        return reply.lines;
    }
    // Repeats the command until done accepts the answer. Unlike in Ask, a failed reply only means
    // "not yet" and reports nothing. Since done may run many times, a lambda that stores results
    // outside itself must bear being called again.
    static bool Until(const std::string& role, const std::string& command,
                      const std::function<bool(const Lines&)>& done)
    {
        return guitest::WaitUntil(
            [&] {
                const ClientReply reply = (*s_->clients.at(role)).Ask(command);
                return reply.ok && done(reply.lines);
            },
            kWaitMs);
    }
    static void Shot(const std::string& role, const std::string& pane, const std::string& name)
    {
        Ask(role, "panel-shot " + pane + " " + TT_SESSION_SHOT_DIR + "/panels-" + name + ".png");
    }
    // A token of the referee's at (x, 64) on the durodive with hp hit points,
    // once every client shows its page and the token; its id, or empty.
    static std::string PlaceMonster(const std::string& label, int x, int hp)
    {
        const std::string& durodive = s_->durodive;
        // The text after "==" is the awaited one and comes back as the answer once it is shown;
        // any other answer makes the function give up with an empty id.
        for (const char* role : kRoles)
            if (Ask(role, "await page " + durodive + " == shown durodive ready Sunken Crypt") !=
                Lines{"shown durodive ready Sunken Crypt"})
                return std::string();
        const std::string token = TTID::Generate().str();
        // Ends with a space, so that label or hit points can follow directly: x = 64 gives "64 64
        // ", and with hp 20 and the label Orc the full text becomes "64 64 20/0 - - Orc".
        const std::string at = std::to_string(x) + " 64 ";
        Ask("referee", "place " + durodive + " " + token + " " + at + label);
        // The referee's own client must show the new token, still at 0/0, before its popup can be
        // used to set the hit points.
        Ask("referee", "await token " + durodive + " " + token + " == " + at + "0/0 - - " + label);
        Ask("referee", "popup " + durodive + " " + token + " hp " + std::to_string(hp));
        const std::string shown = at + std::to_string(hp) + "/0 - - " + label;
        // Waiting for the final hit points on all three gives the case one common starting state,
        // so a later change can't be mixed up with this one.
        for (const char* role : kRoles)
            if (Ask(role, "await token " + durodive + " " + token + " == " + shown) != Lines{shown})
                return std::string();
        return token;
    }
    static std::string Id(const std::string& role) { return s_->ids.at(role); }
    static std::string Character(const std::string& role) { return s_->characters.at(role); }

    static std::unique_ptr<Table> s_;
};

std::unique_ptr<Table> TablePanelsSessionTest::s_;

TEST_F(TablePanelsSessionTest, PlayersPanelsListEveryoneAndTheRefereesColourReachesAll)
{
    for (const char* role : kRoles) {
        SCOPED_TRACE(role);
        // The size check rules out doubled or foreign rows, while the order of the rows is left
        // open.
        EXPECT_TRUE(Until(role, "players-panel", [](const Lines& rows) {
            return rows.size() == 3 && Has(rows, "Grim|Ann|") && Has(rows, "Lia|Ben|") &&
                   Has(rows, "Dungeon Master|Rita|");
        })) << ::testing::PrintToString(Ask(role, "players-panel"));
    }
    // The referee double clicks Grim's swatch and picks a colour.
    Ask("referee", "player-colour " + Id("A") + " 200 40 40");
    for (const char* role : kRoles) {
        SCOPED_TRACE(role);
        EXPECT_TRUE(Until(role, "players-panel", [](const Lines& rows) {
            // The three numbers come back as hex pairs: 200 is C8 and 40 is 28, hence #C82828.
            return Has(rows, "Grim|Ann|#C82828|active");
        })) << ::testing::PrintToString(Ask(role, "players-panel"));
    }
    // A player may not change another member's colour.
    Ask("B", "player-colour " + Id("A") + " 10 200 10");
    // There is no event to wait for when nothing should happen, so a wrongly accepted change gets
    // half a second to arrive before the check.
    guitest::PumpFor(500);
    // Had B's request been accepted, the row would show #0AC80A instead.
    EXPECT_TRUE(Has(Ask("A", "players-panel"), "Grim|Ann|#C82828|"));
    Shot("referee", "Players", "players-referee");
}

TEST_F(TablePanelsSessionTest, ChatLinesDiceAndPrivateLinesReachTheirPanels)
{
    Ask("A", "chat-type hello table");
    for (const char* role : kRoles)
        EXPECT_TRUE(
            Until(role, "chat-rows", [](const Lines& rows) { return Has(rows, "hello table"); }))
            << role << ::testing::PrintToString(Ask(role, "chat-rows"));

    Ask("A", "chat-type /roll 3d6+2");
    for (const char* role : kRoles) {
        SCOPED_TRACE(role);
        EXPECT_TRUE(Until(role, "chat-rows", [](const Lines& rows) {
            // The first row with both texts decides. Three dice must give exactly three pictures,
            // all of them die-6-; the +2 adds none.
            for (const std::string& row : rows)
                if (row.find("has rolled") != std::string::npos &&
                    row.find("3d6") != std::string::npos)
                    return Count(row, "<img src=\"memory:") == 3 && Count(row, "die-6-") == 3;
            return false;
        })) << ::testing::PrintToString(Ask(role, "chat-rows"));
    }

    // A private line from A to B through the chat panel's recipient choice.
    Ask("A", "chat-to " + Id("B"));
    // The chosen recipient stays in force until the next chat-to, so this line must stand between
    // the two choices.
    Ask("A", "chat-type meet at the well");
    Ask("A", "chat-to everyone");
    // Serves as a marker: once B and the referee show this later line, the private one sent before
    // it would have arrived too, which gives the check for its absence below its meaning.
    Ask("A", "chat-type back to all");
    EXPECT_TRUE(
        Until("B", "chat-rows", [](const Lines& rows) { return Has(rows, "back to all"); }));
    EXPECT_TRUE(
        Until("referee", "chat-rows", [](const Lines& rows) { return Has(rows, "back to all"); }));
    EXPECT_TRUE(Has(Ask("B", "chat-rows"), "meet at the well"));
    EXPECT_TRUE(Has(Ask("A", "chat-rows"), "meet at the well"));
    EXPECT_FALSE(Has(Ask("referee", "chat-rows"), "meet at the well")) << "only its recipient";

    // The dice roller: the d20 button and a typed expression, remembered.
    Ask("B", "dice-button 6");
    EXPECT_EQ(Lines{"2d4"}, Ask("B", "dice-type 2d4"));
    // The capital D makes no second entry: the list of remembered expressions still holds the one
    // 2d4.
    EXPECT_EQ(Lines{"2d4"}, Ask("B", "dice-type 2D4")) << "remembered once";
    for (const char* role : {"referee", "A"}) {
        SCOPED_TRACE(role);
        EXPECT_TRUE(Until(role, "chat-rows", [](const Lines& rows) {
            // Both flags start afresh with each answer, and the two rolls may stand in different
            // rows.
            bool d20 = false, d4 = false;
            for (const std::string& row : rows) {
                // Looks only at rows that name Lia, B's character, so that the dice A rolled
                // earlier can't satisfy the check.
                if (row.find("Lia") == std::string::npos)
                    continue;
                d20 = d20 || (Count(row, "die-20-") == 1 && Count(row, "<img") == 1);
                d4 = d4 || Count(row, "die-4-") == 2;
            }
            return d20 && d4;
        })) << ::testing::PrintToString(Ask(role, "chat-rows"));
    }
    Shot("A", "Chat", "chat-A");
    Shot("B", "DiceRolls", "dice-B");
}

TEST_F(TablePanelsSessionTest, HalfDamageFromTheChatChangesTheTokenEverywhere)
{
    const std::string& durodive = s_->durodive;
    const std::string token = PlaceMonster("Orc", 64, 20);
    ASSERT_FALSE(token.empty());

    // The damage roll's result: the referee sees the blood icon, a player
    // (who does not own the token) sees none.
    Ask("referee", "send-damage " + token + " 9");
    // The target of the blood icon's link: token id and amount. It tells the referee's row from
    // the plain text the players get.
    const std::string link = "damage:" + token + "/9";
    EXPECT_TRUE(Until("referee", "chat-rows", [&](const Lines& rows) { return Has(rows, link); }));
    // A must show the line first; otherwise the missing link checked next could just mean that
    // nothing has arrived yet.
    EXPECT_TRUE(Until("A", "chat-rows", [](const Lines& rows) { return Has(rows, "deals <b>9"); }));
    EXPECT_FALSE(Has(Ask("A", "chat-rows"), link));
    EXPECT_EQ(Lines{"no link"}, Ask("A", "chat-click deals damage: Half"));

    // The answer is the menu's title. Half of 9 is rounded down to 4, so the Orc goes from 20 to
    // 16 hit points.
    EXPECT_EQ(Lines{"Damage on Orc"}, Ask("referee", "chat-click " + link + " damage: Half"));
    for (const char* role : kRoles) {
        SCOPED_TRACE(role);
        // The awaited text is part of the command, so a single Ask is enough here, while the chat
        // rows have to be polled with Until.
        EXPECT_EQ(Lines{"64 64 16/0 - - Orc"},
                  Ask(role, "await token " + durodive + " " + token + " == 64 64 16/0 - - Orc"));
        EXPECT_TRUE(Until(role, "chat-rows", [&](const Lines& rows) {
            return Has(rows,
                       "Subtracted 4 hps of 9 damage from <a href=\"token:" + token + "\">Orc</a>");
        })) << ::testing::PrintToString(Ask(role, "chat-rows"));
    }

    // A player's line with a damage anchor of its own: shown as text, and a
    // click does nothing, for the referee too.
    Ask("A", "send-raw <a href=\"damage:" + token + "/50\">free loot</a>");
    // The escaped bracket before "free loot" shows that the anchor arrived as text and not as a
    // link.
    EXPECT_TRUE(Until("referee", "chat-rows", [](const Lines& rows) {
        return Has(rows, "&gt;free loot");
    })) << ::testing::PrintToString(Ask("referee", "chat-rows"));
    EXPECT_FALSE(Has(Ask("referee", "chat-rows"), "<a href=\"damage:" + token + "/50"));
    EXPECT_EQ(Lines{"no menu"}, Ask("referee", "chat-click free damage: Double"));
    // Gives a wrongly applied damage time to reach B, whose copy of the token must still stand at
    // 16.
    guitest::PumpFor(500);
    EXPECT_EQ(Lines{"64 64 16/0 - - Orc"},
              Ask("B", "await token " + durodive + " " + token + " == 64 64 16/0 - - Orc"));
    Shot("referee", "Chat", "chat-damage-referee");
}

TEST_F(TablePanelsSessionTest, ASharedPictureArrivesBlockByBlockAndReloads)
{
    // A picture of noise, so that it stays large as a PNG: many blocks.
    wxImage picture(360, 360);
    // A fixed seed gives the same noise, and so the same picture, in each run.
    std::mt19937 random(7);
    unsigned char* data = picture.GetData();
    // Three colour bytes per pixel, 388800 in all; the cast keeps the low byte of each random
    // number.
    for (int i = 0; i < 360 * 360 * 3; ++i)
        data[i] = static_cast<unsigned char>(random());
    const std::string file = s_->services.dir + "/noise.png";
    ASSERT_TRUE(picture.SaveFile(ttFromUtf8(file), wxBITMAP_TYPE_PNG));
    const std::string handout = TTID::Generate().str();
    const std::string image = TTID::Generate().str();
    Ask("referee", "handout-share " + handout + " " + image + " " + file + " Noise");

    int blocks = 0;
    EXPECT_TRUE(Until("A", "fileshare-rows", [&](const Lines& rows) {
        for (const std::string& row : rows) {
            const Lines w = SplitWords(row);
            // Complete when the second and fourth words agree: 12 and 12 ends the wait with blocks
            // = 12, 5 and 12 goes on. Zero is refused, as two zeros would agree before anything
            // had come. The size test comes first because it guards the indexes.
            if (w.size() >= 4 && w[0] == image && w[1] == w[3] && std::stoi(w[3]) > 0) {
                blocks = std::stoi(w[3]);
                return true;
            }
        }
        return false;
    })) << ::testing::PrintToString(Ask("A", "fileshare-rows"));
    // With only a few blocks the checks on the steps in between would prove little.
    ASSERT_GT(blocks, 4);
    // The panel heard of each piece as it came.
    const Lines seen = Ask("A", "fileshare-seen " + image);
    // At least three different states must have been reported, so the panel was told on the way
    // and not just at the end. It need not have heard of every single block.
    ASSERT_GE(seen.size(), 3u) << ::testing::PrintToString(seen);
    EXPECT_EQ(std::to_string(blocks), seen.back());
    // Strictly rising counts: no state is reported twice and none goes back.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LT(std::stoi(seen[i - 1]), std::stoi(seen[i]));
    Shot("A", "FileShare", "fileshare-A");

    // The referee reloads the picture: it is announced again, and A hears of
    // it once more.
    const int before = std::stoi(Ask("A", "fileshare-updates " + image).at(0));
    // The referee's panel has to list the picture before it can be told to reload it.
    EXPECT_TRUE(
        Until("referee", "fileshare-rows", [&](const Lines& rows) { return Has(rows, image); }));
    Ask("referee", "fileshare-reload " + image);
    // Any growth counts, since one reload may bring more than one update.
    EXPECT_TRUE(Until("A", "fileshare-updates " + image,
                      [&](const Lines& n) { return !n.empty() && std::stoi(n[0]) > before; }));
}

TEST_F(TablePanelsSessionTest, VoiceLevelsShowWhoIsTalking)
{
    const std::string registrar = s_->registrar->uri();
    const std::string domain = s_->registrar->domain();
    Ask("A", "voice " + registrar + " " + domain + " 1000");
    Ask("B", "voice " + registrar + " " + domain + " 600");
    for (const char* role : {"A", "B"})
        Ask(role, "has-audio");
    // The member with the greater id places the call. The ids are generated, so which of A and B
    // that is can differ from run to run.
    const std::string greater = Id("A") > Id("B") ? "A" : "B";
    EXPECT_TRUE(Until(greater, "calls", [](const Lines& calls) {
        return calls.size() == 1 && calls[0].find("connected active") != std::string::npos;
    })) << ::testing::PrintToString(Ask(greater, "calls"));

    // Each hears the other's tone: the far member's row, silent before the
    // call, shows a level while the tone plays.
    for (const char* role : {"A", "B"}) {
        SCOPED_TRACE(role);
        const std::string other = std::string(role) == "A" ? "B" : "A";
        // Kept across the polls, so that a failure prints all the levels seen; each value is
        // stored once, so a long silence leaves a single 0.
        std::vector<int> levels;
        EXPECT_TRUE(Until(role, "voice-levels", [&](const Lines& rows) {
            for (const std::string& row : rows)
                if (row.rfind(Id(other), 0) == 0) {
                    // A row starts with the player's id, then a space, then the level: "<id> 37"
                    // gives 37.
                    const int level = std::stoi(row.substr(row.find(' ') + 1));
                    if (std::find(levels.begin(), levels.end(), level) == levels.end())
                        levels.push_back(level);
                }
            return std::any_of(levels.begin(), levels.end(), [](int l) { return l > 0; });
        })) << ::testing::PrintToString(levels);
        // The referee, in no call, keeps level 0.
        EXPECT_TRUE(Has(Ask(role, "voice-levels"), Id("referee") + " 0"));
    }
    Shot("A", "Players", "players-voice-A");
}

TEST_F(TablePanelsSessionTest, AnAttackFromASheetReachesEveryChatAndTheRefereeTakesOffItsDamage)
{
    const std::string& durodive = s_->durodive;
    // Stands at x = 192, away from the Orc of the damage case, with 40 hit points.
    const std::string ogre = PlaceMonster("Ogre", 192, 40);
    ASSERT_FALSE(ogre.empty());

    // A sheet's roll button: the line its formula writes, to everyone.
    Ask("B", "sheet-roll _r=d20+2;?\"Lia listens: \",_r;");
    for (const char* role : kRoles)
        EXPECT_TRUE(
            Until(role, "chat-rows", [](const Lines& rows) { return Has(rows, " listens: "); }))
            << role << ::testing::PrintToString(Ask(role, "chat-rows"));

    // Ann points at the ogre once the referee has revealed its room, and
    // rolls her sheet's longsword.
    Ask("referee", "reveal " + durodive + " 0 0 512 256");
    // The attack below takes the token A points at as its target, so without the hover the rest of
    // the case would have none. The revealed area, 512 by 256 from the corner, contains the ogre's
    // place at (192, 64).
    ASSERT_EQ(Lines{ogre}, Ask("A", "await hover " + durodive + " " + ogre + " == " + ogre));
    Ask("A", "sheet-attack Longsword 5 1d8+2 2d8+2 Slashing");
    const std::string attack = "Longsword attack on <a href=\"token:" + ogre + "\">Ogre</a>";
    for (const char* role : kRoles)
        EXPECT_TRUE(
            Until(role, "chat-rows",
                  [&](const Lines& rows) { return Has(rows, attack) && Has(rows, "Grim"); }))
            << role << ::testing::PrintToString(Ask(role, "chat-rows"));
    Shot("B", "Chat", "attack-B");

    // Ben may not roll its damage (the referee, who acts for all, may).
    EXPECT_EQ(Lines{"no link"}, Ask("B", "chat-click Longsword attack: -"));
    // Here "no menu" is the success: A's row has a link, and the click rolls the damage directly,
    // as the wait for the damage line below confirms. B got "no link" for the same row.
    EXPECT_EQ(Lines{"no menu"}, Ask("A", "chat-click Longsword attack: -"));
    const std::string damage = " damage to <a href=\"token:" + ogre + "\">Ogre</a>";
    for (const char* role : kRoles)
        EXPECT_TRUE(Until(role, "chat-rows",
                          [&](const Lines& rows) {
                              return Has(rows, "Longsword slashing") && Has(rows, damage);
                          }))
            << role << ::testing::PrintToString(Ask(role, "chat-rows"));

    // The referee owns the ogre: the blood icon is theirs, with the amount.
    int amount = 0;
    // The amount depends on the dice, so it is read from the referee's link instead of being
    // expected.
    for (const std::string& row : Ask("referee", "chat-rows")) {
        const size_t at = row.find("damage:" + ogre + "/");
        if (at != std::string::npos && row.find("Longsword slashing") != std::string::npos)
            amount = std::atoi(row.c_str() + at + 8 + ogre.size());
    }
    ASSERT_GT(amount, 0) << ::testing::PrintToString(Ask("referee", "chat-rows"));
    // The loop above has already seen the damage line on A's panel, so a missing link here is not
    // just a late row.
    EXPECT_FALSE(Has(Ask("A", "chat-rows"), "damage:" + ogre + "/"));
    EXPECT_EQ(Lines{"Damage on Ogre"}, Ask("referee", "chat-click slashing damage: Full"));
    // Full takes the whole amount: 7 leaves "192 64 33/0 - - Ogre". Neither damage formula can
    // give more than 18, so 40 hit points don't run out.
    const std::string hurt = "192 64 " + std::to_string(40 - amount) + "/0 - - Ogre";
    for (const char* role : kRoles)
        EXPECT_EQ(Lines{hurt}, Ask(role, "await token " + durodive + " " + ogre + " == " + hurt))
            << role;
    Shot("referee", "Chat", "attack-damage-referee");
}

}  // namespace
