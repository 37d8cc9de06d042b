// A whole combat among three client programs in one game under one display:
// the referee and two players, each a child process with a real main frame
// (see support/ClientProcess.h, support/GameClient.h and
// support/GameClientCombat.h), against the stand-in services as a process on
// a broker with a deployment's rights. The referee begins with F5, the
// players give their initiatives in their own tokens' quick-properties
// popups, Next (F7) starts the rounds and steps the turn, "Finished <F9>"
// and F9 end the players' turns, a player's F5 and an F9 out of turn change
// nothing, and the referee ends the combat with F8. Every client shows the
// same turn: the players panel's current row, the ring of the turn's tokens
// and whose turn commands are enabled.
#include <algorithm>
#include <functional>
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
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "TtGameLib/ttText.h"
#include "services/tests/support/StandIn.h"

namespace {

using Lines = std::vector<std::string>;

constexpr char kBrokerFile[] = "TT_TEST_LOBBY_BROKER_FILE";
constexpr char kChildCase[] = "CombatRoundsSession.DISABLED_Client";
constexpr char kPassword[] = "Secret99";
const char* const kRoles[] = {"referee", "A", "B"};

// A child's side: serves its parent's commands until told to quit.
TEST(CombatRoundsSession, DISABLED_Client)
{
    if (!ServeGameClient())
        GTEST_SKIP() << "runs only as a child of the combat's cases";
}

struct Table
{
    TestServices services{"combat"};
    std::string game;
    std::map<std::string, std::string> ids;     // by role
    std::map<std::string, std::string> tokens;  // by role: the role's token
    std::map<std::string, std::unique_ptr<ClientProcess>> clients;
    DurodIveFile record;
    std::string durodive;
};

class CombatRoundsSessionTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_ = std::make_unique<Table>();
        Table& s = *s_;
        ASSERT_TRUE(s.services.Start(kBrokerFile, {"--rules", TT_RULES_DIR}))
            << "the stand-in did not start";
        const std::map<std::string, std::string> names = {
            {"referee", "Rita"}, {"A", "Ann"}, {"B", "Ben"}};
        ASSERT_NO_FATAL_FAILURE(MakeGame(s, names));
        const std::map<std::string, std::pair<int, int>> seats = {
            {"referee", {0, 0}}, {"A", {640, 0}}, {"B", {320, 500}}};
        for (const char* role : kRoles) {
            auto client = std::make_unique<ClientProcess>(role, kChildCase);
            const ClientReply logon =
                client->Ask("logon " + BrokerUrl() + " " + UserName(role) + " " + kPassword);
            ASSERT_TRUE(logon.ok) << logon.error;
            const std::pair<int, int> seat = seats.at(role);
            const ClientReply joined = client->Ask(
                "join " + s.game + " " + s.ids["referee"] + " " + std::to_string(seat.first) + " " +
                std::to_string(seat.second) + " " + names.at(role));
            ASSERT_TRUE(joined.ok) << joined.error;
            s.clients[role] = std::move(client);
        }
        wxString path;
        ASSERT_TRUE(MakeDurodIveFile(s.services.dir + "/arena", "Arena", s.record, path));
        s.durodive = s.record.DurodIveId.str();
        ASSERT_TRUE(s.clients["referee"]->Ask("durodive-add " + path.utf8_string()).ok);
    }
    static void TearDownTestSuite() { s_.reset(); }
    void SetUp() override { ASSERT_TRUE(s_ && s_->clients.size() == 3) << "no table"; }

    static std::string BrokerUrl() { return TestBrokerUrlFrom(kBrokerFile); }
    static std::string UserName(const std::string& role) { return "fighter_" + role; }

    static void MakeGame(Table& s, const std::map<std::string, std::string>& names)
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

    static Lines Ask(const std::string& role, const std::string& command)
    {
        const ClientReply reply = s_->clients.at(role)->Ask(command);
        EXPECT_TRUE(reply.ok) << role << ": " << command << ": " << reply.error;
        return reply.lines;
    }
    // Asks until the answer's lines satisfy done; its last lines.
    static Lines Until(const std::string& role, const std::string& command,
                       const std::function<bool(const Lines&)>& done)
    {
        Lines last;
        guitest::WaitUntil(
            [&] {
                const ClientReply reply = s_->clients.at(role)->Ask(command);
                last = reply.lines;
                return reply.ok && done(last);
            },
            20000);
        return last;
    }
    static bool Holds(const Lines& lines, const std::string& text)
    {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }
    // Whether role's answer to command comes to hold text.
    static bool Shows(const std::string& role, const std::string& command, const std::string& text)
    {
        return Holds(Until(role, command, [&](const Lines& lines) { return Holds(lines, text); }),
                     text);
    }
    // Every client's "combat" line, once it is the role's expected one.
    static void ExpectCombat(const std::map<std::string, std::string>& lines)
    {
        for (const auto& [role, line] : lines)
            EXPECT_EQ(Lines{line},
                      Until(role, "combat", [&](const Lines& got) { return got == Lines{line}; }))
                << role;
    }
    // How many kept chat lines of role hold text.
    static size_t ChatCount(const std::string& role, const std::string& text)
    {
        const Lines lines = Ask(role, "chat-lines");
        return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
    // The players panel's current rows on role, by role.
    static std::vector<std::string> TurnRows(const std::string& role)
    {
        std::vector<std::string> current;
        for (const std::string& line : Ask(role, "combat-rows"))
            if (line.size() > 5 && line.compare(line.size() - 5, 5, " turn") == 0)
                for (const char* who : kRoles)
                    if (line.rfind(s_->ids.at(who), 0) == 0)
                        current.push_back(who);
        return current;
    }
    static std::string Shot(const std::string& name)
    {
        return std::string(TT_SESSION_SHOT_DIR) + "/combat-" + name + ".png";
    }
    static const std::string& Map() { return s_->durodive; }

    static std::unique_ptr<Table> s_;
};

std::unique_ptr<Table> CombatRoundsSessionTest::s_;

TEST_F(CombatRoundsSessionTest, AFightFromBeginToEnd)
{
    Table& s = *s_;
    for (const char* role : kRoles)
        ASSERT_EQ(Lines{"shown durodive ready Arena"},
                  Ask(role, "await page " + Map() + " == shown durodive ready Arena"))
            << role;
    // The referee lifts the fog over the arena; each places a token of
    // their own, the players' as their own player tokens.
    Ask("referee", "reveal " + Map() + " 0 0 320 160");
    const std::map<std::string, std::pair<int, std::string>> places = {
        {"referee", {200, "Ogre"}}, {"A", {40, "Grim"}}, {"B", {120, "Lia"}}};
    for (const char* role : kRoles) {
        s.tokens[role] = TTID::Generate().str();
        const auto& [x, label] = places.at(role);
        Ask(role,
            "place " + Map() + " " + s.tokens[role] + " " + std::to_string(x) + " 40 " + label);
        if (std::string(role) != "referee")
            Ask(role, "member-token " + Map() + " " + s.tokens[role]);
    }
    for (const char* role : kRoles)
        for (const char* owner : kRoles)
            EXPECT_NE(Lines{"none"}, Ask(role, "await token " + Map() + " " + s.tokens[owner] +
                                                   " ~= " + places.at(owner).second))
                << role << " sees the token of " << owner;

    // Begin (F5): the announcement on all, everyone rolls.
    EXPECT_EQ(Lines{"6014"}, Ask("referee", "combat-key F5"));
    for (const char* role : kRoles)
        EXPECT_TRUE(Shows(role, "chat-lines", "Everyone roll initiative!")) << role;
    ExpectCombat({{"referee", "phase 1 marker 0.000000 round 0 turn enabled enabled enabled"},
                  {"A", "phase 1 marker 0.000000 round 0 - disabled disabled disabled"},
                  {"B", "phase 1 marker 0.000000 round 0 - disabled disabled disabled"}});
    // A player's F5 reaches the frame and does nothing.
    EXPECT_EQ(Lines{"6014"}, Ask("B", "combat-key F5"));

    // The players' initiatives, from their own tokens' popups.
    Ask("A", "popup " + Map() + " " + s.tokens["A"] + " init 18");
    Ask("B", "popup " + Map() + " " + s.tokens["B"] + " init 12");
    for (const char* role : kRoles) {
        const std::string a = s.ids["A"] + " 18.0000";
        const std::string b = s.ids["B"] + " 12.0000";
        EXPECT_TRUE(Shows(role, "combat-rows", a)) << role;
        EXPECT_TRUE(Shows(role, "combat-rows", b)) << role;
    }

    // Next (F7) starts the rounds with the highest key: Ann's turn, once.
    EXPECT_EQ(Lines{"6015"}, Ask("referee", "combat-key F7"));
    for (const char* role : kRoles)
        EXPECT_TRUE(Shows(role, "chat-lines", "Start of Round 1")) << role;
    ExpectCombat({{"referee", "phase 2 marker 18.000000 round 1 turn enabled enabled enabled"},
                  {"A", "phase 2 marker 18.000000 round 1 turn enabled enabled enabled"},
                  {"B", "phase 2 marker 18.000000 round 1 - disabled disabled disabled"}});
    const std::string annsRing = s.tokens["A"] + " " + s.ids["A"];
    for (const char* role : kRoles) {
        EXPECT_EQ(std::vector<std::string>{"A"}, TurnRows(role)) << role;
        const Lines order =
            Until(role, "combat-order", [&](const Lines& lines) { return Holds(lines, annsRing); });
        ASSERT_EQ(1u, order.size()) << role;
        EXPECT_EQ(0u, order[0].find(annsRing)) << role;
    }
    // The turn's token is the current token of its owner only.
    const auto current = [](const std::string& role) {
        const Lines order = Ask(role, "combat-order");
        return order.size() == 1 && order[0].size() > 2 &&
               order[0].compare(order[0].size() - 2, 2, " *") == 0;
    };
    EXPECT_TRUE(current("A"));
    EXPECT_FALSE(current("B"));
    EXPECT_FALSE(current("referee"));
    Ask("A", "page-shot " + Map() + " " + Shot("A-ring"));
    Ask("B", "panel-shot Players " + Shot("B-players-ann"));

    // B's F9 out of turn changes nothing; Ann's "Finished <F9>" gives B the
    // turn on every client.
    EXPECT_EQ(Lines{"6018"}, Ask("B", "combat-key F9"));
    Ask("A", "combat-button");
    ExpectCombat({{"referee", "phase 2 marker 12.000000 round 1 turn enabled enabled enabled"},
                  {"A", "phase 2 marker 12.000000 round 1 - disabled disabled disabled"},
                  {"B", "phase 2 marker 12.000000 round 1 turn enabled enabled enabled"}});
    for (const char* role : kRoles)
        EXPECT_EQ(std::vector<std::string>{"B"}, TurnRows(role)) << role;
    Ask("referee", "page-shot " + Map() + " " + Shot("referee-ring-ben"));

    // Ben, last in the round, ends it with F9: round 2 starts with Ann.
    EXPECT_EQ(Lines{"6018"}, Ask("B", "combat-key F9"));
    for (const char* role : kRoles) {
        const Lines lines = Until(role, "chat-lines",
                                  [](const Lines& got) { return Holds(got, "Start of Round 2"); });
        for (const std::string& line : lines) {
            if (line.find("Start of Round 2") != std::string::npos) {
                EXPECT_EQ(std::string::npos, line.find("Ben")) << role << ": the table's line";
            }
        }
        EXPECT_TRUE(Holds(lines, "Start of Round 2")) << role;
    }
    ExpectCombat({{"referee", "phase 2 marker 18.000000 round 2 turn enabled enabled enabled"},
                  {"A", "phase 2 marker 18.000000 round 2 turn enabled enabled enabled"},
                  {"B", "phase 2 marker 18.000000 round 2 - disabled disabled disabled"}});

    // The referee steps on to Ben (F7) and back again (F6).
    Ask("referee", "combat-key F7");
    ExpectCombat({{"B", "phase 2 marker 12.000000 round 2 turn enabled enabled enabled"}});
    Ask("referee", "combat-key F6");
    ExpectCombat({{"A", "phase 2 marker 18.000000 round 2 turn enabled enabled enabled"},
                  {"B", "phase 2 marker 18.000000 round 2 - disabled disabled disabled"}});

    // End (F8): the announcement, no turn, no ring.
    EXPECT_EQ(Lines{"6017"}, Ask("referee", "combat-key F8"));
    for (const char* role : kRoles)
        EXPECT_TRUE(Shows(role, "chat-lines", "Combat has concluded")) << role;
    ExpectCombat({{"referee", "phase 0 marker 0.000000 round 2 turn enabled enabled enabled"},
                  {"A", "phase 0 marker 0.000000 round 2 - disabled disabled disabled"},
                  {"B", "phase 0 marker 0.000000 round 2 - disabled disabled disabled"}});
    for (const char* role : kRoles) {
        EXPECT_TRUE(TurnRows(role).empty()) << role;
        EXPECT_EQ(Lines{}, Ask(role, "combat-order")) << role;
        // B's F5 sent nothing: one call to arms only, and two rounds.
        EXPECT_EQ(1u, ChatCount(role, "Everyone roll initiative!")) << role;
        EXPECT_EQ(1u, ChatCount(role, "Start of Round 1")) << role;
    }
    Ask("A", "panel-shot Chat " + Shot("A-chat"));
}

}  // namespace
