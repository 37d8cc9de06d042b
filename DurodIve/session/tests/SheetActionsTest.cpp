// The sheet actions with the real evaluator and a seeded generator, against
// recording queues, members and a data-dictionary replica: the row each
// action kind posts (message, code, dice, totals, record), the critical hit
// on the attack's own d20, what goes back to the data dictionary, a record
// that came with a chat row, the control right, spells, and how the
// referee's rolls reach the chat.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/log.h>

#include "DurodIve/rules/PickListStore.h"
#include "DurodIve/session/ChatCommands.h"
#include "DurodIve/session/ChatLog.h"
#include "DurodIve/session/DataDictReplica.h"
#include "DurodIve/session/DataDictionary.h"
#include "DurodIve/session/GameMembers.h"
#include "DurodIve/session/SheetActions.h"
#include "DurodIve/session/tests/RecordingMembersView.h"
#include "DurodIve/session/tests/RecordingSenders.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/ttRandom.h"
#include "TtGameLib/ttText.h"

namespace {

// Runs SheetActions with its chat log, members and data dictionary wired to recorders, and checks
// the two ways a roll leaves it. A test builds a SheetAction, seeds the generator so that the dice
// are known, and calls Perform. The formula runs in an evaluator, the resulting line goes through
// the chat log to the chat queue, and assigned variables go through the dictionary to its set
// queue. Rows() and Sets() read those queues back. The seed has to be set right before Perform,
// since each roll moves the generator on.
const TTID kGrim("Grim0000000000000001");
const TTID kLia("Lia00000000000000002");
const TTID kReferee("Referee0000000000009");
const TTID kOrc("OrcToken000000000001");
const TTID kImp("ImpToken000000000002");  // on a page behind the one in front
const TTID kSword("Sword000000000000001");
const TTID kBless("BlessSpell0000000001");

// A bare list the tests write rows into directly, standing for both the dictionary's variables and
// its member rows.
class Replica : public NetList
{
  public:
    Replica() : NetList("KEY") {}
    std::string GetName() const override { return "replica"; }
};

// Answers the questions SheetActions asks of the screen and rule set: which tokens exist, who may
// roll for an owner, and which entries are known.
class FakeActionsView : public SheetActionsView
{
  public:
    explicit FakeActionsView(const GameIdentity& identity) : m_identity(identity) {}
    std::optional<ActionToken> FindActionToken(const TTID& tokenId) override
    {
        // The angle brackets in the name make the tests notice a missing escape in the chat text.
        // The last value tells whether the token is on the page in front, and with it whether the
        // line gets a link.
        if (tokenId == kOrc)
            return ActionToken{kOrc, kReferee, "Orc <Chief>", true};
        if (tokenId == kImp)
            return ActionToken{kImp, kReferee, "Imp", false};
        return std::nullopt;
    }
    bool CanControl(const TTID& owner) const override
    {
        // The referee controls everything, a player only what carries their own id. Both tokens
        // belong to the referee, so Grim may target the orc but not roll as it.
        return m_identity.IsReferee() || owner == m_identity.player;
    }
    bool KnowsRuleSetEntry(const TTID& entryId) override { return entryId == kBless; }
    void LocalLineKept() override { ++kept; }
    int kept = 0;

  private:
    // A reference, so that BecomeReferee changes the answer of CanControl at once.
    const GameIdentity& m_identity;
};

// A seed whose first rolls of the generator show those dice.
uint32_t SeedFor(const std::vector<DieRoll>& dice)
{
    // The search has no upper limit. Two d4 and two d20 fit about one seed in 6400, which is
    // quick, but a value outside 1 to sides would never fit and the loop would not end.
    for (uint32_t seed = 1;; ++seed) {
        ttSrand(seed);
        bool fits = true;
        // This has to mirror how the evaluator turns a random number into a die. After the first
        // miss the short circuit skips further rolls, which is harmless because the next seed
        // starts afresh.
        for (const DieRoll& die : dice)
            fits = fits && ttRand() % die.sides + 1 == die.value;
        // The generator has already moved past the matched dice here, so callers must pass the
        // result to ttSrand again before rolling.
        if (fits)
            return seed;
    }
}

int32_t Int(const NetMsg& row, const char* field)
{
    // The read status is dropped, so an expected 0 does not tell a zero field from an absent one.
    int32_t value = 0;
    (void)row.getI32(field, value);
    return value;
}

// With the fixture's dex_mod of 3 the attack adds 5, the damage is 1d8+3 and the critical damage
// 2d8+3.
ttAttackListItem Longsword()
{
    ttAttackListItem sword;
    sword.Valid = true;
    sword.AttackId = kSword;
    sword.Name = "Longsword";
    sword.AttackBonus = "dex_mod+2";
    sword.Damage = "1d8+dex_mod";
    sword.DamageType = "Slashing";
    sword.CriticalDamage = "2d8+dex_mod";
    return sword;
}

class SheetActionsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        identity_.player = kGrim;
        identity_.referee = kReferee;
        Join(kGrim, "Grim");
        Join(kLia, "Lia");
        Join(kReferee, "Keeper");
        dict_.SetLists(&replica_, &memberRows_);
        // This sets the evaluator's own value, apart from the dictionary rows that Variable()
        // adds. Lia gets none, as no test rolls for her successfully.
        for (const TTID& id : {kGrim, kReferee})
            members_.GetCharParser(id)->SetVariable("dex_mod", 3);
    }
    // Makes the member known in both places: GameMembers through a list row, and the view's player
    // row that supplies the character name.
    void Join(const TTID& id, const char* character)
    {
        NetMsg row;
        row.addString("PLAYER_ID", id.str());
        row.addBool("ACTIVE", true);
        row.addString("CHARACTER_NAME", character);
        members_.OnListRow(NetListEventAdded, &row, nullptr);
        view_.rows[id].playerId = id;
        view_.rows[id].characterName = character;
    }
    void Variable(const TTID& owner, const char* name, const char* value, int32_t treatAs,
                  const char* index = nullptr)
    {
        NetMsg row;
        row.addString("PLAYER_ID", owner.str());
        row.addString("VARIABLE", name);
        if (index)
            row.addString("INDEX", index);
        row.addString("VALUE", value);
        row.addI32("TREAT_AS", treatAs);
        // Goes straight into the replica, so it never appears in Sets(). The key is owner and name
        // with the index appended; a second row with the same three replaces the first.
        replica_[DataDictKey(owner, name) + (index ? index : "")] = row;
    }
    // Call it before Attack() when the action should carry the referee's id, because Attack()
    // copies the current player.
    void BecomeReferee() { identity_.player = kReferee; }

    // The acting token is left unset, so the action is the player's own until a test fills in
    // sourceToken.
    SheetAction Attack(SheetActionKind kind, const TTID& target = kOrc)
    {
        SheetAction action;
        action.kind = kind;
        action.playerId = identity_.player;
        action.destToken = target;
        action.attack = Longsword();
        return action;
    }
    void Perform(const SheetAction& action, RefereeRollVisibility visibility = {})
    {
        actions_.Perform(action, visibility);
    }
    std::vector<NetMsg> Rows() const { return senders_.On(GameQueue::Chat); }
    // The sets of the pending batch as "name=value/kind".
    std::vector<std::string> Sets()
    {
        std::vector<std::string> sets;
        // Flushing pushes out the sets still held and leaves none pending for the next case.
        dict_.Flush();
        for (const NetMsg& batch : senders_.On(GameQueue::DataDictSet))
            for (uint32_t i = 0; i < batch.getFieldCount(); ++i) {
                const NetMsg* set = nullptr;
                char field[32];
                // Sets are nested messages named UPDATE00000, UPDATE00001 and so on. The field
                // count is only an upper bound for the index, as names that are not there are
                // skipped.
                std::snprintf(field, sizeof field, "UPDATE%05u", i);
                if (batch.getMsg(field, set) == NETMSG_OK && set)
                    sets.push_back(Text(*set, "VARIABLE") + "=" + Text(*set, "VALUE") + "/" +
                                   std::to_string(Int(*set, "TREAT_AS")));
            }
        return sets;
    }

    // Silences wxWidgets logging for as long as the fixture lives.
    wxLogNull quiet_;
    RecordingSenders senders_;
    // It never ticks by itself, which is why Sets() flushes by hand.
    RecordingTimer timer_;
    GameIdentity identity_;
    RecordingView view_;
    PickListStore pickLists_;
    GameMembers members_{view_, pickLists_, identity_};
    Replica replica_;
    Replica memberRows_;
    DataDictionary dict_{senders_, timer_};
    ChatLog chat_{senders_, identity_};
    FakeActionsView actionsView_{identity_};
    // The order of these members matters: each is built from ones declared above it, and this one
    // from nearly all.
    SheetActions actions_{chat_, members_, dict_, identity_, view_, actionsView_};
};

// The name is escaped for HTML while the id stands as it is in the link target.
const std::string kOrcLink = "<a href=\"token:" + kOrc.str() + "\">Orc &lt;Chief&gt;</a>";

TEST_F(SheetActionsTest, EachActionKindPostsItsRow)
{
    struct Case
    {
        const char* what;
        SheetActionKind kind;
        // A bonus that rolls comes before the d20 of its evaluation. With 1d4 and advantage, the
        // dice 1, 20, 4, 2 make the totals 21 and 6.
        std::vector<DieRoll> dice;  // scripted, in roll order
        const char* bonus;
        // Counts the top faces of the d20 that are critical: 1 means only a 20, 2 means 19 or 20.
        // The face is judged, not the total, so 3 on the d4 and 20 on the d20 give a critical 23.
        int32_t criticalRange;
        std::string message;
        // The code follows the kind: 5 plain attack, 6 with advantage, 7 with disadvantage, 8
        // damage, 9 critical damage.
        int32_t content;
        // The total that was kept, after the bonus: 11 on the die with dex_mod+2 gives 11 + 3 + 2
        // = 16.
        int32_t attack;
        // Includes dex_mod: a 5 gives 8, and a critical 5 and 7 give 15. Attack rows leave it at
        // 0.
        int32_t damage;
    } cases[] = {
        {"bonus dex_mod+2",
         SheetActionKind::Attack,
         {{20, 11}},
         "dex_mod+2",
         1,
         "Grim rolled <b>16</b> for Longsword attack on " + kOrcLink,
         5,
         16,
         0},
        {"empty bonus",
         SheetActionKind::Attack,
         {{20, 11}},
         "",
         1,
         "Grim rolled <b>11</b> for Longsword attack on " + kOrcLink,
         5,
         11,
         0},
        {"advantage keeps the second",
         SheetActionKind::AttackAdvantage,
         {{20, 14}, {20, 19}},
         "",
         1,
         "Grim rolled (14, 19) <b>19</b> for Longsword attack on " + kOrcLink +
             " <i>(with advantage)</i>",
         6,
         19,
         0},
        {"advantage keeps the first",
         SheetActionKind::AttackAdvantage,
         {{20, 19}, {20, 14}},
         "",
         1,
         "Grim rolled (19, 14) <b>19</b> for Longsword attack on " + kOrcLink +
             " <i>(with advantage)</i>",
         6,
         19,
         0},
        {"disadvantage 20 then 3",
         SheetActionKind::AttackDisadvantage,
         {{20, 20}, {20, 3}},
         "",
         1,
         "Grim rolled (20, 3) <b>3</b> for Longsword attack on " + kOrcLink +
             " <i>(with disadvantage)</i>",
         7,
         3,
         0},
        {"range 2 and a 19",
         SheetActionKind::Attack,
         {{20, 19}},
         "",
         2,
         "Grim rolled <b><font color=\"red\">19 [Critical Hit]</font></b> for Longsword attack "
         "on " +
             kOrcLink,
         5,
         19,
         0},
        {"a bonus that rolls: the d20 is judged",
         SheetActionKind::Attack,
         {{4, 3}, {20, 20}},
         "1d4",
         1,
         "Grim rolled <b><font color=\"red\">23 [Critical Hit]</font></b> for Longsword attack "
         "on " +
             kOrcLink,
         5,
         23,
         0},
        {"advantage with a rolling bonus",
         SheetActionKind::AttackAdvantage,
         {{4, 1}, {20, 20}, {4, 4}, {20, 2}},
         "1d4",
         1,
         "Grim rolled (21, 6) <b><font color=\"red\">21 [Critical Hit]</font></b> for Longsword "
         "attack on " +
             kOrcLink + " <i>(with advantage)</i>",
         6,
         21,
         0},
        {"damage to the target",
         SheetActionKind::Damage,
         {{8, 5}},
         "",
         1,
         "Grim rolled <b>8</b> for Longsword slashing damage to " + kOrcLink,
         8,
         0,
         8},
        {"critical damage",
         SheetActionKind::CriticalDamage,
         {{8, 5}, {8, 7}},
         "",
         1,
         "Grim rolled <b>15</b> for Longsword slashing critical damage to " + kOrcLink,
         9,
         0,
         15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows() returns everything recorded since the last clear, so without this the count of
        // one would fail from the second case on.
        senders_.ClearSent();
        SheetAction action = Attack(c.kind);
        action.attack.AttackBonus = c.bonus;
        action.attack.CriticalRange = c.criticalRange;
        ttSrand(SeedFor(c.dice));
        Perform(action);
        const std::vector<NetMsg> rows = Rows();
        ASSERT_EQ(1u, rows.size());
        const NetMsg& row = rows[0];
        EXPECT_EQ(c.message, Text(row, "MESSAGE"));
        EXPECT_EQ(c.content, Int(row, "CONTENT_CODE"));
        EXPECT_EQ(c.attack, Int(row, "ATTACK"));
        EXPECT_EQ(c.damage, Int(row, "DAMAGE"));
        std::vector<DieRoll> dice = c.dice;
        EXPECT_EQ(FormatDiceRolls(dice), Text(row, "DICE_ROLLS"));
        // The whole attack record travels with the row, including the bonus and range the case put
        // in.
        EXPECT_EQ(ttToUtf8(action.attack.ToText()), Text(row, "EXTRA"));
        EXPECT_EQ(kGrim.str(), Text(row, "FROM_ID"));
        // No recipient means the row is for everybody.
        EXPECT_EQ("<absent>", Text(row, "TO_ID"));
        EXPECT_EQ(kGrim.str(), Text(row, "PLAYER_ID"));
        EXPECT_EQ(kOrc.str(), Text(row, "DEST_TOKEN_ID"));
    }
}

TEST_F(SheetActionsTest, TargetsAndDescriptions)
{
    // A target behind the page in front has no link, but the word stays; an
    // attack on the acting token itself names no target.
    SheetAction behind = Attack(SheetActionKind::Damage, kImp);
    // A 2 on the d8 plus dex_mod gives the 5 expected below.
    ttSrand(SeedFor({{8, 2}}));
    Perform(behind);
    SheetAction self = Attack(SheetActionKind::Attack, kOrc);
    self.sourceToken = kOrc;
    // Grim may not roll as the orc, so the switch has to come before Perform. The action still
    // holds Grim's id from when it was built, yet the row must name the orc and carry its owner,
    // the referee, as PLAYER_ID.
    BecomeReferee();
    ttSrand(SeedFor({{20, 7}}));
    Perform(self, {1, 1});
    // A sheet roll: the formula's text is the line, without dice.
    SheetAction roll;
    roll.playerId = kReferee;
    // The question mark yields the text to show. It is posted as it is, with no name in front,
    // under content code 1.
    roll.action = "?\"Perception\";";
    Perform(roll);
    const std::vector<NetMsg> rows = Rows();
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ("Grim rolled <b>5</b> for Longsword slashing damage to ", Text(rows[0], "MESSAGE"));
    EXPECT_EQ("Orc &lt;Chief&gt; rolled <b>12</b> for Longsword attack", Text(rows[1], "MESSAGE"));
    EXPECT_EQ(kReferee.str(), Text(rows[1], "PLAYER_ID"));
    EXPECT_EQ(1, Int(rows[2], "CONTENT_CODE"));
    EXPECT_EQ("Perception", Text(rows[2], "MESSAGE"));
}

TEST_F(SheetActionsTest, OnlyAssignedVariablesGoBackWithTheirKind)
{
    Variable(kGrim, "ammo", "5", DataDictionary::kTreatAsInteger);
    // The formulas below only read dex_mod. If read variables were written back too, the
    // evaluator's 3 would overwrite this 1.
    Variable(kGrim, "dex_mod", "1", DataDictionary::kTreatAsInteger);  // newer than the sheet's 3
    members_.GetCharParser(kGrim)->SetVariable("ammo", 5);
    struct Case
    {
        const char* formula;
        // An existing variable keeps its kind, so ammo stays an integer, while the new x goes out
        // as kind 3 with six decimals. It is 6 because the evaluator's dex_mod of 3 counts, not
        // the dictionary's 1. The assigned _tmp is not sent at all.
        std::vector<std::string> sets;
    } cases[] = {
        {"ammo=ammo-1;", {"ammo=4/1"}},
        {"_tmp=d6;", {}},
        {"x=dex_mod*2;", {"x=6.000000/3"}},
        {"ammo=5;", {}},  // the value the dictionary already holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        senders_.ClearSent();
        SheetAction roll;
        roll.playerId = kGrim;
        roll.action = c.formula;
        Perform(roll);
        // Taken inside the loop, so that one case's sets are not flushed into the next one's.
        EXPECT_EQ(c.sets, Sets());
        EXPECT_TRUE(Rows().empty()) << "a roll that sets no text sends nothing";
        // The first formula leaves 4 in the evaluator while the replica still holds 5, as nothing
        // feeds sent batches back; this brings the two together again.
        members_.GetCharParser(kGrim)->SetVariable("ammo", 5);
    }
}

TEST_F(SheetActionsTest, ErrorsAndRefusalsSendNothing)
{
    SheetAction broken;
    broken.playerId = kGrim;
    broken.action = "1+;";
    Perform(broken);
    // The error becomes a line of the local log only, reported once to the view, and puts no row
    // on the chat queue.
    ASSERT_EQ(1u, chat_.Count());
    EXPECT_EQ("Parse Error! syntax error in 1+; at 0", ttToUtf8(chat_.Entry(0).message));
    EXPECT_EQ(1, actionsView_.kept);

    // Lia's character, or a token of the referee's, is not Grim's to roll.
    SheetAction forLia = Attack(SheetActionKind::Attack);
    forLia.playerId = kLia;
    Perform(forLia);
    SheetAction forOrc = Attack(SheetActionKind::Attack);
    // The player id is still Grim's own; the acting token's owner decides, and that is the
    // referee.
    forOrc.sourceToken = kOrc;
    Perform(forOrc);
    SheetAction nobody = Attack(SheetActionKind::Attack);
    // This id never joined, so there is no member to roll for.
    nobody.playerId = TTID("Nobody00000000000000");
    Perform(nobody);
    // Nothing was cleared in this test, so the two checks cover all four attempts.
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Sets().empty());
}

TEST_F(SheetActionsTest, ARecordFromAChatRowRollsTheLocalCopyOrNothingIsWrittenBack)
{
    // Grim's own copy of the longsword, stored as a string variable under an index. It holds the
    // same AttackId as the record in the row, by which the two can be matched.
    Variable(kGrim, "#attack_item", ttToUtf8(Longsword().ToText()).c_str(),
             DataDictionary::kTreatAsString, "00000000");
    Variable(kGrim, "hp", "30", DataDictionary::kTreatAsInteger);

    // The row's record was changed on its way: the local one is rolled.
    SheetAction fromRow = Attack(SheetActionKind::Damage);
    // The id stays that of the longsword and only the formula differs. Had it been run, the d4
    // could not reach 9 and hp would have been assigned.
    fromRow.attack.Damage = "1d4;hp=0";
    fromRow.fromChatRow = true;
    // Fits the local 1d8+dex_mod: 6 + 3 = 9.
    ttSrand(SeedFor({{8, 6}}));
    Perform(fromRow);
    // An attack Grim has no copy of runs apart from his evaluator.
    SheetAction unknown = fromRow;
    // With no copy under this id the row's own formula is rolled. The generator is not reseeded,
    // so only the range 1 to 4 of the d4 can be checked.
    unknown.attack.AttackId = TTID("Unknown0000000000001");
    Perform(unknown);
    const std::vector<NetMsg> rows = Rows();
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(9, Int(rows[0], "DAMAGE"));
    EXPECT_GE(4, Int(rows[1], "DAMAGE"));
    EXPECT_LE(1, Int(rows[1], "DAMAGE"));
    EXPECT_TRUE(Sets().empty());
    EXPECT_EQ(3, members_.GetCharParser(kGrim)->GetVariable("dex_mod", 0));
    // The fallback -1 shows that Grim's evaluator has no hp at all; a 0 would mean the assignment
    // in the row's formula had reached it.
    EXPECT_EQ(-1, members_.GetCharParser(kGrim)->GetVariable("hp", -1));
}

TEST_F(SheetActionsTest, TheRefereesRollsFollowTheVisibilitySettings)
{
    BecomeReferee();
    const std::string referee = kReferee.str();
    struct Case
    {
        SheetActionKind kind;
        // Attack setting first, then damage; the kind of roll picks which one applies. 1 posts the
        // full line to everyone, 0 sends it to the referee alone, and 2 posts a bare announcement
        // followed by the private line. An attack setting of 7 acts like 0.
        RefereeRollVisibility visibility;
        // A private row has no sender and the referee as recipient. A plain sheet roll stays
        // private even with both settings at 1.
        std::vector<std::string> rows;  // "FROM -> TO: start of message"
    } cases[] = {
        {SheetActionKind::Attack, {1, 0}, {referee + " -> <absent>: Keeper rolled"}},
        {SheetActionKind::Attack, {0, 1}, {"<absent> -> " + referee + ": Keeper rolled"}},
        {SheetActionKind::AttackAdvantage,
         {2, 1},
         {referee + " -> <absent>: Keeper has rolled to attack!",
          "<absent> -> " + referee + ": Keeper rolled"}},
        {SheetActionKind::Attack, {7, 1}, {"<absent> -> " + referee + ": Keeper rolled"}},
        {SheetActionKind::Damage, {0, 1}, {referee + " -> <absent>: Keeper rolled"}},
        {SheetActionKind::CriticalDamage,
         {1, 2},
         {referee + " -> <absent>: Keeper has rolled damage!",
          "<absent> -> " + referee + ": Keeper rolled"}},
        {SheetActionKind::Damage, {1, 0}, {"<absent> -> " + referee + ": Keeper rolled"}},
        {SheetActionKind::RollAdvantage, {1, 1}, {"<absent> -> " + referee + ": 1"}},
    };
    for (const Case& c : cases) {
        senders_.ClearSent();
        SheetAction action = Attack(c.kind);
        // Matters for the RollAdvantage case only; the attack and damage kinds roll the formulas
        // of the attack record. No seed is needed, as totals are not compared.
        action.action = "?1;";
        Perform(action, c.visibility);
        std::vector<std::string> rows;
        // Thirteen characters are just the length of "Keeper rolled", which cuts off the random
        // total. Announcements are compared only up to "Keeper has ro", so their wording after
        // that is not checked.
        for (const NetMsg& row : Rows())
            rows.push_back(Text(row, "FROM_ID") + " -> " + Text(row, "TO_ID") + ": " +
                           Text(row, "MESSAGE").substr(0, c.rows.empty() ? 0 : 13));
        std::vector<std::string> expected;
        for (const std::string& r : c.rows)
            expected.push_back(r.substr(0, r.find(": ") + 2 + 13));
        EXPECT_EQ(expected, rows) << int(c.kind) << " " << c.visibility.attack << "/"
                                  << c.visibility.damage;
    }
}

TEST_F(SheetActionsTest, AttacksAreQueuedAndSpellsAnnounced)
{
    const ActionToken orc{kOrc, kReferee, "Orc <Chief>", true};
    // This variable alone turns the queued attack into one with advantage; the damage queued
    // further down stays plain.
    Variable(kGrim, "advantage", "1", DataDictionary::kTreatAsInteger);
    // The third argument chooses damage over attack. The action is only handed back, to be given
    // to Perform later, so no chat row exists yet.
    std::optional<SheetAction> queued = actions_.QueueAttack(Longsword(), kGrim, false, orc, {});
    ASSERT_TRUE(queued);
    EXPECT_EQ(SheetActionKind::AttackAdvantage, queued->kind);
    EXPECT_EQ(kOrc, queued->destToken);
    EXPECT_EQ(kGrim, queued->playerId);
    queued = actions_.QueueAttack(Longsword(), kGrim, true, std::nullopt, {});
    ASSERT_TRUE(queued);
    EXPECT_EQ(SheetActionKind::Damage, queued->kind);
    EXPECT_TRUE(Rows().empty());

    ttAttackListItem bless;
    bless.Name = "Bless";
    bless.SourceId = kBless;
    bless.Level = 0;
    // A spell with neither attack bonus nor damage leaves nothing to roll: it is announced at once
    // and no action is returned.
    EXPECT_FALSE(actions_.QueueAttack(bless, kGrim, false, orc, {}));
    ttAttackListItem unknown = bless;
    // An entry the rules do not know is still announced, but by its bare name without a link.
    unknown.SourceId = TTID("NotInTheRules0000001");
    EXPECT_FALSE(actions_.QueueAttack(unknown, kGrim, false, std::nullopt, {}));
    actions_.CastSpell(kGrim, kBless, "Bless");
    // Not a member, so no row comes of it; the three rows are from the two queued spells and the
    // cast before this one.
    actions_.CastSpell(TTID("Nobody00000000000000"), kBless, "Bless");
    const std::vector<NetMsg> rows = Rows();
    ASSERT_EQ(3u, rows.size());
    const std::string link = "<a href=\"spell:" + kBless.str() + "\">Bless</a>";
    EXPECT_EQ("Grim has cast <b>" + link + "</b>  on  " + kOrcLink, Text(rows[0], "MESSAGE"));
    EXPECT_EQ(kOrc.str(), Text(rows[0], "DEST_TOKEN_ID"));
    EXPECT_EQ("Grim has cast <b>Bless</b>", Text(rows[1], "MESSAGE"));
    EXPECT_EQ("Grim has cast <b>" + link + "</b>", Text(rows[2], "MESSAGE"));
}

// Checks the critical rule by itself, without evaluator or chat: AttackDice picks one d20 per
// evaluation, then IsCriticalHit judges the one that the mode keeps.
TEST(AttackDice, TheD20OfEachEvaluationIsJudged)
{
    ttAttackListItem attack;
    attack.CriticalRange = 1;
    struct Case
    {
        // Pairs of sides and value, in roll order, with the dice of all evaluations in one list.
        std::vector<std::pair<int32_t, int32_t>> dice;
        // The list is cut into this many equal parts. Four dice in two evaluations give two each;
        // three do not divide, so they count as one part, whose last d20, the 2, is taken.
        int evaluations;
        // 1 keeps the higher d20, -1 the lower, 0 the only one. So 20 and 3 are no critical hit
        // with -1, while 3 and 20 are one with 1.
        int mode;
        // Empty when no d20 was rolled, and then nothing is critical, even with every other die at
        // its highest.
        std::vector<int32_t> attackDice;
        bool critical;
    } cases[] = {
        {{{20, 20}}, 1, 0, {20}, true},
        {{{4, 4}, {20, 20}}, 1, 0, {20}, true},
        {{{20, 20}, {4, 1}}, 1, 0, {20}, true},
        {{{4, 4}, {20, 20}, {4, 4}, {20, 3}}, 2, -1, {20, 3}, false},
        {{{4, 4}, {20, 3}, {4, 4}, {20, 20}}, 2, 1, {3, 20}, true},
        {{{20, 20}, {20, 2}}, 2, -1, {20, 2}, false},
        {{{20, 20}, {20, 2}, {6, 1}}, 2, 1, {2}, false},  // does not split: one part
        {{{6, 6}, {8, 8}}, 1, 0, {}, false},
        {{}, 2, 1, {}, false},
    };
    for (const Case& c : cases) {
        const std::vector<int32_t> dice = ttAttackListItem::AttackDice(c.dice, c.evaluations);
        EXPECT_EQ(c.attackDice, dice) << ::testing::PrintToString(c.dice);
        EXPECT_EQ(c.critical, attack.IsCriticalHit(dice, c.mode))
            << ::testing::PrintToString(c.dice);
    }
}

}  // namespace
