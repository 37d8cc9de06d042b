// Three client programs in one game under one display: the referee and two
// players, each a child process with a real main frame (see
// support/ClientProcess.h and support/GameClient.h), against the stand-in
// services on a broker with a deployment's rights and a kamailio registrar
// that reads the services' voice credentials. The parent makes the accounts
// and the game through the lobby; each child logs on and joins. The members
// menu of each (with a screenshot each), the chat's addressees and dice, and
// the voice call between the players.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cms/cms.h>

#include "DurodIve/app/tests/support/ClientProcess.h"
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

using voice::RegistrationState;
using voice::VoiceStatus;
using voice::test::kTwoSecondsOfAudio;
using voice::test::TestPhone;
using voice::test::TestRegistrar;

constexpr char kBrokerFile[] = "TT_TEST_LOBBY_BROKER_FILE";
constexpr char kChildCase[] = "ThreeClientSession.DISABLED_Client";
constexpr char kPassword[] = "Secret99";
constexpr int kWaitMs = 20000;

// A child's side: serves its parent's commands until told to quit.
TEST(ThreeClientSession, DISABLED_Client)
{
    if (!ServeGameClient())
        GTEST_SKIP() << "runs only as a child of the session's cases";
}

// Everything the cases share: the services, the registrar, the game and the
// three client programs in it.
struct Session
{
    TestServices services{"session"};
    std::string voiceDatabase;
    std::unique_ptr<TestRegistrar> registrar;
    std::string game;
    std::map<std::string, std::string> ids;        // by role
    std::map<std::string, std::string> userNames;  // by role
    // Player and character name by role.
    std::map<std::string, std::pair<std::string, std::string>> names;
    std::map<std::string, std::unique_ptr<ClientProcess>> clients;

    ClientProcess& operator[](const std::string& role) { return *clients.at(role); }
};

class ThreeClientSessionTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // No sound server: the voice engines must not reach for one.
        setenv("PULSE_SERVER", "unix:/nonexistent", 1);
        s_ = std::make_unique<Session>();
        Session& s = *s_;
        s.voiceDatabase = s.services.dir + "/voice.db";
        ASSERT_TRUE(s.services.Start(
            kBrokerFile, {"--rules", TT_RULES_DIR, "--voice-subscribers", s.voiceDatabase}))
            << "the stand-in did not start";
        s.registrar =
            std::make_unique<TestRegistrar>(TestRegistrar::SubscriberFile{s.voiceDatabase});
        ASSERT_NO_FATAL_FAILURE(MakeGame(s));
        // Each child logs on (which gives it a voice credential of its own)
        // and joins; the frames lie side by side on the display.
        const std::map<std::string, std::pair<int, int>> seats = {
            {"referee", {0, 0}}, {"A", {640, 0}}, {"B", {320, 500}}};
        for (const auto& [role, seat] : seats) {
            auto client = std::make_unique<ClientProcess>(role, kChildCase);
            const ClientReply logon =
                client->Ask("logon " + BrokerUrl() + " " + s.userNames[role] + " " + kPassword);
            ASSERT_TRUE(logon.ok) << logon.error;
            ASSERT_EQ(s.ids[role], logon.First());
            const ClientReply joined = client->Ask(
                "join " + s.game + " " + s.ids["referee"] + " " + std::to_string(seat.first) + " " +
                std::to_string(seat.second) + " " + s.names[role].first);
            ASSERT_TRUE(joined.ok) << joined.error;
            s.clients[role] = std::move(client);
        }
    }
    static void TearDownTestSuite()
    {
        if (!s_)
            return;
        for (auto& [role, client] : s_->clients)
            client->Quit();
        s_.reset();
    }
    void SetUp() override { ASSERT_TRUE(s_ && s_->clients.size() == 3) << "no session"; }

    static std::string BrokerUrl() { return TestBrokerUrlFrom(kBrokerFile); }

    // The accounts of the three, confirmed and logged on, and the referee's
    // game that the players joined by its invite code ("Grim" of Ann, "Lia"
    // of Ben); each has activated it in the lobby, so the services host it.
    // The player with the lower id is A: B, the greater, places the call.
    static void MakeGame(Session& s)
    {
        std::map<std::string, std::unique_ptr<LobbyCaller>> callers;
        const std::map<std::string, std::string> playerNames = {
            {"referee", "Rita"}, {"p1", "Ann"}, {"p2", "Ben"}};
        for (const char* account : {"referee", "p1", "p2"}) {
            auto c = std::make_unique<LobbyCaller>(s.services.connection.get());
            const std::string name = std::string("account_") + account;
            std::string id;
            const LobbyReply made =
                MakeAccount(*c, s.services.database, name, kPassword, playerNames.at(account), id);
            ASSERT_EQ(0, made.code) << made.reason;
            const LobbyReply logon = c->Logon(name, kPassword);
            ASSERT_EQ(0, logon.code) << logon.reason;
            callers[account] = std::move(c);
        }
        const bool firstIsLower = callers["p1"]->playerId < callers["p2"]->playerId;
        callers["A"] = std::move(callers[firstIsLower ? "p1" : "p2"]);
        callers["B"] = std::move(callers[firstIsLower ? "p2" : "p1"]);
        const char* first = firstIsLower ? "p1" : "p2";
        const char* second = firstIsLower ? "p2" : "p1";
        s.userNames = {{"referee", "account_referee"},
                       {"A", std::string("account_") + first},
                       {"B", std::string("account_") + second}};
        // Ann plays Grim, Ben Lia, whichever of them is A.
        const std::map<std::string, std::string> characters = {
            {"Rita", "Dungeon Master"}, {"Ann", "Grim"}, {"Ben", "Lia"}};
        s.names = {{"referee", {"Rita", "Dungeon Master"}},
                   {"A", {playerNames.at(first), characters.at(playerNames.at(first))}},
                   {"B", {playerNames.at(second), characters.at(playerNames.at(second))}}};
        for (const char* role : {"referee", "A", "B"})
            s.ids[role] = callers[role]->playerId;

        LobbyCaller& referee = *callers["referee"];
        s.game = TTID::Generate().str();
        const LobbyReply created = CreateGame(referee, s.game, "Rita");
        ASSERT_EQ(0, created.code) << created.reason;
        const std::string code = InviteCode(referee, s.game);
        ASSERT_FALSE(code.empty());
        for (const char* role : {"A", "B"}) {
            const LobbyReply joined = JoinByInvite(*callers[role], s.game, code,
                                                   s.names[role].second, s.names[role].first);
            ASSERT_EQ(0, joined.code) << joined.reason;
        }
        for (const char* role : {"referee", "A", "B"}) {
            const LobbyReply activated = ActivateGame(*callers[role], s.game, s.names[role].first);
            ASSERT_EQ(0, activated.code) << activated.reason;
        }
    }

    // The answer's lines; a failure when the command failed.
    static std::vector<std::string> Ask(const std::string& role, const std::string& command)
    {
        const ClientReply reply = (*s_)[role].Ask(command);
        EXPECT_TRUE(reply.ok) << command << ": " << reply.error;
        return reply.lines;
    }
    // Asks until the answer's lines satisfy done; false when they did not in time.
    static bool Until(const std::string& role, const std::string& command,
                      const std::function<bool(const std::vector<std::string>&)>& done)
    {
        return guitest::WaitUntil(
            [&] {
                const ClientReply reply = (*s_)[role].Ask(command);
                return reply.ok && done(reply.lines);
            },
            kWaitMs);
    }
    static std::string Id(const std::string& role) { return s_->ids.at(role); }
    static std::string Character(const std::string& role) { return s_->names.at(role).second; }
    static std::string Address(const std::string& role)
    {
        return s_->registrar->addressOf(Id(role));
    }

    static std::unique_ptr<Session> s_;
};

std::unique_ptr<Session> ThreeClientSessionTest::s_;

bool Has(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    });
}

std::vector<std::string> Sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

const char* const kRoles[] = {"referee", "A", "B"};

TEST_F(ThreeClientSessionTest, PlayersMenuOfEachListsAllThreeMembers)
{
    const std::vector<std::string> members = {"Dungeon Master (Rita)", "Grim (Ann)", "Lia (Ben)"};
    for (const char* role : kRoles) {
        SCOPED_TRACE(role);
        EXPECT_TRUE(Until(role, "players", [&](const std::vector<std::string>& labels) {
            return Sorted(labels) == members;
        })) << ::testing::PrintToString(Ask(role, "players"));
        // Beside the test program, for a look by eye.
        Ask(role, std::string("players-shot ") + TT_SESSION_SHOT_DIR + "/session-players-" + role +
                      ".png");
    }
}

TEST_F(ThreeClientSessionTest, ChatReachesItsAddresseesWithTheirDice)
{
    Ask("A", "whisper " + Id("B") + " meet at the well");
    Ask("A", "chat /r 1d20");
    Ask("referee", "dice-visibility 2");
    Ask("referee", "chat /r 1d8");
    const std::string whisper =
        "<i><b>" + Character("A") + "</b> (to <b>" + Character("B") + "</b>): meet at the well</i>";
    const std::string hidden = "has rolled 1d8";
    // The referee's announcement is the last row sent: once every client
    // shows it, each has seen all rows before it.
    for (const char* role : kRoles)
        EXPECT_TRUE(Until(role, "chat-lines", [&](const std::vector<std::string>& lines) {
            return Has(lines, hidden);
        })) << role;

    std::map<std::string, std::vector<std::string>> seen;
    for (const char* role : kRoles)
        seen[role] = Ask(role, "chat-lines");
    EXPECT_TRUE(Has(seen["A"], whisper));
    EXPECT_TRUE(Has(seen["B"], whisper));
    EXPECT_FALSE(Has(seen["referee"], "meet at the well")) << "a whisper is for two";

    // A's roll shows on all three with the same die.
    std::string roll;
    for (const std::string& line : seen["A"])
        if (line.find("(1d20)") != std::string::npos)
            roll = line;
    ASSERT_NE(std::string::npos, roll.find("<b>" + Character("A") + "</b>:  has rolled <b>"))
        << ::testing::PrintToString(seen["A"]);
    EXPECT_TRUE(Has(seen["B"], roll));
    EXPECT_TRUE(Has(seen["referee"], roll));

    // The referee's hidden roll: the players see that it happened, the
    // referee alone sees its result.
    for (const char* role : {"A", "B"}) {
        SCOPED_TRACE(role);
        EXPECT_TRUE(Has(seen[role], "<b>Dungeon Master</b>:  has rolled 1d8"))
            << ::testing::PrintToString(seen[role]);
        EXPECT_FALSE(Has(seen[role], "(1d8)")) << "no result for players";
    }
    EXPECT_TRUE(Has(seen["referee"], "has rolled <b>"))
        << ::testing::PrintToString(seen["referee"]);
    EXPECT_TRUE(Has(seen["referee"], "(1d8)"));
}

TEST_F(ThreeClientSessionTest, OneCallBetweenThePlayersCarriesAudioAndEndsWhenOneLeaves)
{
    const std::string registrar = s_->registrar->uri();
    const std::string domain = s_->registrar->domain();
    EXPECT_EQ(std::vector<std::string>{Address("A")},
              Ask("A", "voice " + registrar + " " + domain + " 1000"));
    EXPECT_EQ(std::vector<std::string>{Address("B")},
              Ask("B", "voice " + registrar + " " + domain + " 600"));

    // B, whose id is the greater, calls A once both have announced their
    // addresses; the referee, without voice, is in no call.
    const std::vector<std::string> outgoing = {"out connected active " + Address("A")};
    const std::vector<std::string> incoming = {"in connected active " + Address("B")};
    EXPECT_TRUE(Until("B", "calls", [&](const auto& calls) { return calls == outgoing; }))
        << ::testing::PrintToString(Ask("B", "calls"))
        << ::testing::PrintToString(Ask("B", "member-rows"))
        << ::testing::PrintToString(Ask("B", "log Audio Partner"))
        << ::testing::PrintToString(Ask("B", "log PJSUA"))
        << ::testing::PrintToString(Ask("B", "log SIP"))
        << ::testing::PrintToString(Ask("A", "log call"))
        << ::testing::PrintToString(Ask("A", "member-rows"));
    EXPECT_TRUE(Until("A", "calls", [&](const auto& calls) { return calls == incoming; }))
        << ::testing::PrintToString(Ask("A", "calls"));
    auto bytes = [&](const std::string& role) {
        const std::vector<std::string> recording = Ask(role, "recording");
        return recording.empty() ? 0LL : std::stoll(recording.front());
    };
    EXPECT_TRUE(guitest::WaitUntil(
        [&] { return bytes("A") > kTwoSecondsOfAudio && bytes("B") > kTwoSecondsOfAudio; },
        kWaitMs));
    EXPECT_EQ(outgoing, Ask("B", "calls")) << "still one call";
    EXPECT_EQ(incoming, Ask("A", "calls"));
    EXPECT_TRUE(Ask("referee", "calls").empty());

    // The registrar admits B's id only with B's own credential.
    {
        const std::vector<std::string> password = Ask("A", "voice-password");
        ASSERT_EQ(1u, password.size());
        TestPhone forger(TestPhone::Options{});
        ASSERT_EQ(VoiceStatus::Ok,
                  forger.registerAt(*s_->registrar, Id("B"), Id("B"), password.front()));
        EXPECT_TRUE(forger.waitForRegistration(RegistrationState::Failed));
        const auto info = forger.engine().accountInfo(0);
        ASSERT_TRUE(info.has_value());
        EXPECT_NE(RegistrationState::Registered, info->state);
    }

    // A becomes inactive: B, the caller, hangs up.
    Ask("A", "inactive");
    EXPECT_TRUE(Until("B", "calls", [](const auto& calls) { return calls.empty(); }))
        << ::testing::PrintToString(Ask("B", "calls"));
    EXPECT_TRUE(Until("A", "calls", [](const auto& calls) { return calls.empty(); }));
    for (const char* role : {"A", "B"}) {
        SCOPED_TRACE(role);
        const std::vector<std::string> recording = Ask(role, "recording");
        ASSERT_EQ(1u, recording.size());
        const double rms = std::stod(recording.front().substr(recording.front().find(' ') + 1));
        EXPECT_GT(rms, 0.1) << "the far side's tone was heard";
    }
}

}  // namespace
