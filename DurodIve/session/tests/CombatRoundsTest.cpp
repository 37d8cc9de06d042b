// Combat rounds against recording queues, a data-dictionary replica filled by
// hand and a recording view of the players panel and the open pages: whose
// turn it is, who may give which command and what each command sends, the
// initiative check by phase, the referee's own step into the rounds, and the
// step to the next own token of the turn.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DurodIve/session/ChatLog.h"
#include "DurodIve/session/CombatRounds.h"
#include "DurodIve/session/DataDictReplica.h"
#include "DurodIve/session/DataDictionary.h"
#include "DurodIve/session/GameIdentity.h"
#include "DurodIve/session/tests/RecordingSenders.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttText.h"

namespace {

const TTID kReferee("Referee0000000000001");
const TTID kAnn("Ann00000000000000001");
const TTID kBen("Ben00000000000000002");
const TTID kMapA("MapA0000000000000001");
const TTID kMapB("MapB0000000000000002");

// The smallest list that can be filled by hand. It serves as the data dictionary and, left empty,
// as the list of members.
class Replica : public NetList
{
  public:
    Replica() : NetList("KEY") {}
    std::string GetName() const override { return "replica"; }
};

// Answers the questions of CombatRounds from fields that the tests fill in, and only writes down
// what it is told to do. Nothing it records feeds back into its answers: a sort leaves the rows in
// place and a shown token does not change the current page.
class RecordingCombatView : public CombatView
{
  public:
    std::vector<CombatParticipant> CombatParticipants() override { return rows; }
    std::vector<CombatToken> CombatTokens() override
    {
        // Keeps the tokens in the order they were entered, which the expected token orders below
        // depend on.
        std::vector<CombatToken> all;
        for (const auto& [page, token] : tokens)
            all.push_back(token);
        return all;
    }
    void SortParticipants() override { ++sorts; }
    void MarkTurn(double marker, bool clear) override
    {
        // A request to clear is recorded as an entry without a value, so it differs both from a
        // marker of 0 and from no call at all.
        marks.push_back(clear ? std::optional<double>() : marker);
    }
    void ShowTurn(bool myTurn) override { turns.push_back(myTurn); }
    std::optional<TTID> CurrentDurodIveId() override { return shownPage; }
    std::optional<TTID> DurodIveOfToken(const TTID& tokenId) override
    {
        for (const auto& [page, token] : tokens)
            if (token.tokenId == tokenId)
                return page;
        // A token that lies on no open page has no page, which differs from a page with an empty
        // id.
        return std::nullopt;
    }
    void ShowToken(const TTID& page, const TTID& tokenId) override
    {
        shown.push_back({page, tokenId});
    }
    // The command is recorded and not run, so a test can tell a queued Next from one that was
    // carried out at once.
    void QueueCommand(int commandId) override { queued.push_back(commandId); }

    std::vector<CombatParticipant> rows;
    std::vector<std::pair<TTID, CombatToken>> tokens;  // page, token
    std::optional<TTID> shownPage;
    int sorts = 0;
    std::vector<std::optional<double>> marks;
    std::vector<bool> turns;
    std::vector<std::pair<TTID, TTID>> shown;
    std::vector<int> queued;
};

class CombatRoundsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Tests start out as the referee's client. Be switches the client later, so the identity
        // has to be read on each command.
        identity_.referee = kReferee;
        identity_.player = kReferee;
        dict_.SetLists(&replica_, &members_);
        // The keys are out of order on purpose, the lowest first. Ben's 12.0012 is a float like a
        // real key with its tie-break part, and so not exactly the decimal that the marker text
        // holds.
        view_.rows = {{kReferee, 0, wxColour(0, 0, 255)},
                      {kAnn, 18, wxColour(255, 0, 0)},
                      {kBen, 12.0012f, wxColour(0, 255, 0)}};
    }

    void Be(const TTID& player) { identity_.player = player; }
    // Puts the value straight into the replica, as if the list had already delivered it. It does
    // not pass through the senders, so PendingGameSets reports only what a command has set.
    void Game(const char* name, const std::string& value)
    {
        NetMsg row;
        row.addString("PLAYER_ID", TTID_GAME.str());
        row.addString("VARIABLE", name);
        row.addString("VALUE", value);
        replica_[DataDictKey(TTID_GAME, name)] = row;
    }
    // The marker as a client writes it.
    void Marker(double marker) { Game("initiative_marker", ttFormatFixed(marker)); }

    // The game's values the pending batch sets, by name.
    std::map<std::string, std::string> PendingGameSets()
    {
        std::map<std::string, std::string> sets;
        // Sets wait in a batch until it is flushed; without this the queue would still be empty.
        // It also leaves no pending set behind for the next case of a table.
        dict_.Flush();
        for (const NetMsg& batch : senders_.On(GameQueue::DataDictSet))
            for (uint32_t i = 0; i < batch.getFieldCount(); ++i) {
                // A batch holds one nested message per set. The loop looks each up by its own
                // field name and skips fields that are no message or belong to a player instead of
                // the game. If a variable is set twice, the later value wins.
                const NetMsg* set = nullptr;
                if (batch.getMsg(batch.fieldAt(i).getName(), set) == NETMSG_OK && set &&
                    Text(*set, "PLAYER_ID") == TTID_GAME.str())
                    sets[Text(*set, "VARIABLE")] = Text(*set, "VALUE");
            }
        return sets;
    }
    std::vector<std::string> ChatLines()
    {
        std::vector<std::string> lines;
        for (const NetMsg& row : senders_.On(GameQueue::Chat))
            lines.push_back(Text(row, "MESSAGE"));
        return lines;
    }

    // dict_, chat_ and combat_ are built from the objects above them, so this order has to stay.
    // The two replicas are handed to dict_ by pointer and outlive it, being declared earlier.
    RecordingSenders senders_;
    RecordingTimer timer_;
    Replica replica_;
    Replica members_;
    DataDictionary dict_{senders_, timer_};
    GameIdentity identity_;
    ChatLog chat_{senders_, identity_};
    RecordingCombatView view_;
    CombatRounds combat_{senders_, dict_, chat_, identity_, view_};
};

TEST_F(CombatRoundsTest, WhoseTurnItIs)
{
    // Phase 1 is the rolling and phase 2 the rounds. The referee always has the turn; a player has
    // it only in phase 2 and with the marker at his key. That comparison needs a tolerance: wide
    // enough for the rounding of a float near 12, which is below a millionth, yet narrower than
    // one tie-break step of 0.0001.
    const struct
    {
        const char* what;
        TTID player;
        const char* phase;  // null: no row
        double marker;
        bool myTurn;
    } cases[] = {
        {"the referee with no combat", kReferee, nullptr, 0, true},
        {"the referee in another's turn", kReferee, "2", 18, true},
        {"a player without a combat", kAnn, nullptr, 18, false},
        {"a player while everyone rolls", kAnn, "1", 18, false},
        {"a player on his turn", kAnn, "2", 18, true},
        {"a player in another's turn", kAnn, "2", 12.0012, false},
        // 12 + 12/10000 as a float is not the decimal that "%f" reads back.
        {"a tie-broken key that travelled as text", kBen, "2", 12.0012, true},
        {"one tie-break step off", kBen, "2", 12.0013, false},
    };
    for (const auto& c : cases) {
        // Drops the phase of the case before, so a null phase really means that the row is
        // missing.
        replica_.clear();
        Be(c.player);
        if (c.phase)
            Game("initiative_phase", c.phase);
        Marker(c.marker);
        EXPECT_EQ(c.myTurn, combat_.IsMyTurn()) << c.what;
    }
    // A player without a row in the panel never has the turn.
    Be(TTID("Stranger000000000009"));
    // The marker is 0 here, so a missing row must not be treated as a key of 0, or the stranger
    // would get the turn.
    Game("initiative_phase", "2");
    Marker(0);
    EXPECT_FALSE(combat_.IsMyTurn());
}

TEST_F(CombatRoundsTest, CommandsByWhoGivesThem)
{
    using Sets = std::map<std::string, std::string>;
    // The replica holds no round number in these cases, and it then counts as 1: wrapping forward
    // gives 2, wrapping backward 0. Next skips the referee's key of 0, so Ben at 12.0012 is the
    // last of the round and the marker returns to 18. Previous does stop at 0. Begin and End set
    // no values themselves and only send a chat line and a status.
    const struct
    {
        const char* what;
        TTID player;
        const char* phase;
        double marker;
        int command;
        std::vector<std::string> lines;
        Sets sets;
        const char* status;  // the combat status field sent, or null
    } cases[] = {
        {"the referee begins",
         kReferee,
         "0",
         0,
         CombatRounds::kBeginCombat,
         {"<b>Everyone roll initiative!</b>"},
         {},
         "BEGIN"},
        {"a player's Begin does nothing",
         kAnn,
         "2",
         18,
         CombatRounds::kBeginCombat,
         {},
         {},
         nullptr},
        {"the first Next starts the rounds at the highest key",
         kReferee,
         "1",
         0,
         CombatRounds::kNextPlayer,
         {"Start of Round 2"},
         Sets{{"initiative_phase", "2"}, {"round_number", "2"}, {"initiative_marker", "18.000000"}},
         nullptr},
        {"Next in the middle of a round",
         kReferee,
         "2",
         18,
         CombatRounds::kNextPlayer,
         {},
         Sets{{"initiative_marker", "12.001200"}},
         nullptr},
        {"a player ends his own turn",
         kAnn,
         "2",
         18,
         CombatRounds::kNextPlayer,
         {},
         Sets{{"initiative_marker", "12.001200"}},
         nullptr},
        {"the last player's Next wraps the round",
         kBen,
         "2",
         12.0012,
         CombatRounds::kNextPlayer,
         {"Start of Round 2"},
         Sets{{"round_number", "2"}, {"initiative_marker", "18.000000"}},
         nullptr},
        {"a player's Next in another's turn does nothing",
         kBen,
         "2",
         18,
         CombatRounds::kNextPlayer,
         {},
         {},
         nullptr},
        {"Previous steps back",
         kReferee,
         "2",
         12.0012,
         CombatRounds::kPreviousPlayer,
         {},
         Sets{{"initiative_marker", "18.000000"}},
         nullptr},
        {"Previous from the highest wraps back to the lowest key, 0 included",
         kReferee,
         "2",
         18,
         CombatRounds::kPreviousPlayer,
         {"Start of Round 0"},
         Sets{{"round_number", "0"}, {"initiative_marker", "0.000000"}},
         nullptr},
        {"a player's Previous on his own turn does nothing",
         kAnn,
         "2",
         18,
         CombatRounds::kPreviousPlayer,
         {},
         {},
         nullptr},
        {"the referee ends the combat",
         kReferee,
         "2",
         18,
         CombatRounds::kEndCombat,
         {"Combat has concluded"},
         {},
         "CONCLUDE"},
        {"a player's End does nothing", kAnn, "2", 18, CombatRounds::kEndCombat, {}, {}, nullptr},
        {"another command does nothing", kReferee, "2", 18, 6018, {}, {}, nullptr},
    };
    for (const auto& c : cases) {
        replica_.clear();
        // Clears the record but keeps the queues, so commands can still send and each case sees
        // only its own messages.
        senders_.ClearSent();
        Be(c.player);
        Game("initiative_phase", c.phase);
        Marker(c.marker);
        combat_.Command(c.command);
        EXPECT_EQ(c.lines, ChatLines()) << c.what;
        EXPECT_EQ(c.sets, PendingGameSets()) << c.what;
        // The count is checked first because the lines below read the first message.
        const std::vector<NetMsg> status = senders_.On(GameQueue::CombatStatus);
        ASSERT_EQ(c.status ? 1u : 0u, status.size()) << c.what;
        if (c.status) {
            EXPECT_EQ(c.player.str(), Text(status[0], "PLAYER_ID")) << c.what;
            bool flag = false;
            // The status is a flag whose field name says which step it is, so both its presence
            // and its value have to be checked.
            EXPECT_EQ(NETMSG_OK, status[0].getBool(c.status, flag)) << c.what;
            EXPECT_TRUE(flag) << c.what;
        }
    }
}

TEST_F(CombatRoundsTest, TheRefereesOwnStepIntoTheRoundsIsNotRepeated)
{
    Game("initiative_phase", "1");
    Marker(0);
    // Next out of the rolling phase makes this client set phase 2 itself, and CombatRounds has to
    // remember that until the change comes back.
    combat_.Command(CombatRounds::kNextPlayer);
    // The list brings phase 2 back: the step is done already.
    combat_.OnRoundsBegan();
    // The memory is good for one call only. If it lasted, the second call below would be swallowed
    // too, and rounds begun elsewhere would never get their first step.
    EXPECT_TRUE(view_.queued.empty());
    // A change of phase this client did not make asks for the first step.
    combat_.OnRoundsBegan();
    EXPECT_EQ(std::vector<int>{CombatRounds::kNextPlayer}, view_.queued);
    // End My Round only queues Next, which decides whether it is the turn.
    combat_.EndMyRound();
    // The record still has the command from before, hence two entries. The extra parentheses keep
    // the macro from splitting the argument at the comma inside the braces.
    EXPECT_EQ((std::vector<int>{CombatRounds::kNextPlayer, CombatRounds::kNextPlayer}),
              view_.queued);
}

TEST_F(CombatRoundsTest, CheckByPhase)
{
    // Ann's tokens lie on two pages, and both must enter the order whichever page is shown. The
    // monster belongs to the referee, whose key of 0 matches none of the markers used in the
    // rounds.
    view_.tokens = {{kMapA, {TTID("TokAnn00000000000001"), kAnn}},
                    {kMapA, {TTID("TokBen00000000000001"), kBen}},
                    {kMapB, {TTID("TokAnn00000000000002"), kAnn}},
                    {kMapB, {TTID("Monster0000000000001"), kReferee}}};
    // The current token is chosen among the tokens of this client's player, so in Ben's turn the
    // order has his token while Ann has no current one.
    Be(kAnn);
    // The order of the cases matters, as they share one CombatRounds: the rolling case expects the
    // order left by Ben's turn before it, and the next one expects that to be cleared. Without an
    // autosort row sorting is on, and only "0" turns it off here.
    const struct
    {
        const char* what;
        const char* phase;     // null: no row
        const char* autosort;  // null: no row
        double marker;
        int sorts;
        std::vector<std::optional<double>> marks;
        std::vector<std::string> order;
        std::string current;
        bool myTurn;
    } cases[] = {
        {"rounds: sorted, marked, Ann's two tokens",
         "2",
         nullptr,
         18,
         1,
         {18.0},
         {"TokAnn00000000000001", "TokAnn00000000000002"},
         "TokAnn00000000000001",
         true},
        {"without auto-sorting",
         "2",
         "0",
         18,
         0,
         {18.0},
         {"TokAnn00000000000001", "TokAnn00000000000002"},
         "TokAnn00000000000001",
         true},
        {"Ben's turn: his token, none of Ann's current",
         "2",
         nullptr,
         12.0012,
         1,
         {12.0012},
         {"TokBen00000000000001"},
         "",
         false},
        {"rolling keeps the last check's marks and order",
         "1",
         nullptr,
         12.0012,
         0,
         {},
         {"TokBen00000000000001"},
         "",
         false},
        {"no combat clears them", "0", nullptr, 18, 0, {std::nullopt}, {}, "", false},
        {"a game without combat values is no combat",
         nullptr,
         nullptr,
         0,
         0,
         {std::nullopt},
         {},
         "",
         false},
    };
    for (const auto& c : cases) {
        replica_.clear();
        // Resets the records of the view only. The token order inside combat_ has to carry over to
        // the next case.
        view_.sorts = 0;
        view_.marks.clear();
        view_.turns.clear();
        if (c.phase)
            Game("initiative_phase", c.phase);
        if (c.autosort)
            Game("initiative_autosort", c.autosort);
        Marker(c.marker);
        combat_.Check("TEST");
        EXPECT_EQ(c.sorts, view_.sorts) << c.what;
        // Stops the test on a different count, since the loop reads both vectors by the same
        // index.
        ASSERT_EQ(c.marks.size(), view_.marks.size()) << c.what;
        for (size_t i = 0; i < c.marks.size(); ++i) {
            ASSERT_EQ(c.marks[i].has_value(), view_.marks[i].has_value()) << c.what;
            if (c.marks[i]) {
                // The marker was written as text with six decimals and read back, so it is
                // compared with a small tolerance instead of exactly.
                EXPECT_NEAR(*c.marks[i], *view_.marks[i], 1e-6) << c.what;
            }
        }
        std::vector<std::string> order;
        for (const TokenHighlight& entry : combat_.TokenOrder())
            order.push_back(entry.tokenId.str());
        EXPECT_EQ(c.order, order) << c.what;
        // An empty id is compared as an empty string, so "" in the table means that there is no
        // current token.
        EXPECT_EQ(c.current, combat_.CurrentToken().IsEmpty() ? "" : combat_.CurrentToken().str())
            << c.what;
        // The view is told about the turn exactly once per check, in every phase, even when
        // nothing is sorted or marked.
        EXPECT_EQ(std::vector<bool>{c.myTurn}, view_.turns) << c.what;
    }
}

TEST_F(CombatRoundsTest, TwoRowsWithOneKeyAreCurrentTogether)
{
    // Both players share the key 14, a tie that was not broken, so one marker value matches two
    // rows.
    view_.rows = {{kReferee, 0, wxColour(0, 0, 255)},
                  {kAnn, 14, wxColour(255, 0, 0)},
                  {kBen, 14, wxColour(0, 255, 0)}};
    view_.tokens = {{kMapA, {TTID("TokAnn00000000000001"), kAnn}},
                    {kMapA, {TTID("TokBen00000000000001"), kBen}}};
    Game("initiative_phase", "2");
    Marker(14);
    for (const TTID& player : {kAnn, kBen}) {
        Be(player);
        EXPECT_TRUE(combat_.IsMyTurn());
    }
    combat_.Check("TEST");
    ASSERT_EQ(2u, combat_.TokenOrder().size());
    // The colour comes from the owner's row in the panel, and the entries follow the order of the
    // tokens.
    EXPECT_EQ(wxColour(255, 0, 0), combat_.TokenOrder()[0].ownerColour);
    EXPECT_EQ(kBen, combat_.TokenOrder()[1].ownerId);
}

TEST_F(CombatRoundsTest, NextTokenStepsAmongTheOwnersTokens)
{
    const TTID a1("TokAnn00000000000001"), a2("TokAnn00000000000002"), a3("TokAnn00000000000003"),
        b1("TokBen00000000000001");
    // With equal keys the tokens of both owners are in the order together: a1, b1, a2, a3.
    // Stepping therefore has to pass over b1 to stay with Ann.
    view_.rows = {{kAnn, 14, wxColour(255, 0, 0)}, {kBen, 14, wxColour(0, 255, 0)}};
    view_.tokens = {
        {kMapA, {a1, kAnn}}, {kMapA, {b1, kBen}}, {kMapA, {a2, kAnn}}, {kMapB, {a3, kAnn}}};
    Be(kAnn);
    Game("initiative_phase", "2");
    Marker(14);
    // The step looks for the next token of the same owner as the one it starts from, and goes
    // round at both ends. The token is shown only if its page is not the current one: from a2 on
    // the first map it moves to a3 and brings up the second map, while a1 to a2 shows nothing.
    // Without a usable start or page the current token ends up empty.
    const struct
    {
        const char* what;
        TTID from;
        bool forward;
        std::optional<TTID> page;  // the current page
        TTID to;
        std::vector<std::pair<TTID, TTID>> shown;
    } cases[] = {
        {"forward past the other owner's token", a1, true, kMapA, a2, {}},
        {"forward onto another page brings it up", a2, true, kMapA, a3, {{kMapB, a3}}},
        {"forward from the last wraps to the first", a3, true, kMapB, a1, {{kMapA, a1}}},
        {"backward from the first goes to the last", a1, false, kMapA, a3, {{kMapB, a3}}},
        {"the only token of its owner stays", b1, true, kMapA, b1, {}},
        {"no durodive page: the current token goes", a1, true, std::nullopt, TTID(), {}},
        {"a token outside the order goes", TTID("Other000000000000001"), true, kMapA, TTID(), {}},
        {"no current token stays none", TTID(), true, kMapA, TTID(), {}},
    };
    for (const auto& c : cases) {
        // Check comes first because it chooses a current token itself, which SetCurrentToken then
        // replaces with the start of the case. The record is cleared in between, so that only the
        // step is compared.
        combat_.Check("TEST");
        view_.shown.clear();
        view_.shownPage = c.page;
        combat_.SetCurrentToken(c.from);
        combat_.ChooseNextToken(c.forward);
        EXPECT_EQ(c.to, combat_.CurrentToken()) << c.what;
        EXPECT_EQ(c.shown, view_.shown) << c.what;
    }
    // An order of one token: Tab has nothing to step to.
    view_.tokens = {{kMapA, {a1, kAnn}}};
    view_.shownPage = kMapA;
    // Rebuilds the order from the single token that is left; until then combat_ still holds the
    // four from before.
    combat_.Check("TEST");
    combat_.SetCurrentToken(a1);
    combat_.ChooseNextToken(true);
    // Differs from the case of b1 above, which stays current as its owner's only token because the
    // order has others in it. In an order of one the current token is dropped.
    EXPECT_TRUE(combat_.CurrentToken().IsEmpty());
}

}  // namespace
