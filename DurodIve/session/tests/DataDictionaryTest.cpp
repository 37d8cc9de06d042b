// The data dictionary as the game session sets and reads it, against
// recording queues and replicas filled by hand: the batch and its flush timer,
// the two names that take another road, the owner's token, the single
// requests, a client without a game, reads that wait for the list, and what a
// change of the list asks of the frame.
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DurodIve/session/DataDictReplica.h"
#include "DurodIve/session/DataDictionary.h"
#include "DurodIve/session/tests/RecordingSenders.h"
#include "TtGameLib/NetList.h"

namespace {

// The three ids differ in what the member list holds for them: kOwner has a row without a token,
// kTokenOwner a row with one, and kSheet no row. kSheet mostly serves as the source of an update.
const TTID kOwner("Owner000000000000001");
const TTID kTokenOwner("Owner000000000000002");
const TTID kSheet("Sheet000000000000009");

// A list keyed by KEY that the tests fill by assigning rows directly. It stands in for both the
// data dictionary and the member list.
class Replica : public NetList
{
  public:
    Replica() : NetList("KEY") {}
    std::string GetName() const override { return "replica"; }
};

// The nested sets of a batch, in order.
std::vector<NetMsg> SetsOf(const NetMsg& batch)
{
    std::vector<NetMsg> sets;
    for (uint32_t i = 0; i < batch.getFieldCount(); ++i) {
        char field[32];
        // The name is rebuilt from the position, so position 3 must be found as UPDATE00003. A gap
        // or a wrong number in the batch fails the expectation below.
        std::snprintf(field, sizeof field, "UPDATE%05u", i);
        const NetMsg* set = nullptr;
        EXPECT_EQ(NETMSG_OK, batch.getMsg(field, set)) << field;
        // A set that was not found is skipped after its failure is recorded. The result is then
        // shorter than the batch, which is why callers assert the size before they index into it.
        if (set)
            sets.push_back(*set);
    }
    return sets;
}

// Reads a number field, with -999 standing for an absent one. The return code is dropped on
// purpose: the preset value survives a failed read, and the expectations compare against it.
int32_t Int(const NetMsg& message, const char* field)
{
    int32_t value = -999;
    (void)message.getI32(field, value);
    return value;
}

class DataDictionaryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // One member row names a token and the other does not, so a test can choose either case by
        // its owner id. Rows are stored under the text form of the id.
        NetMsg member;
        member.addString("PLAYER_ID", kTokenOwner.str());
        member.addString("TOKEN_ID", "Token000000000000077");
        members_[kTokenOwner.ToText()] = member;
        NetMsg bare;
        bare.addString("PLAYER_ID", kOwner.str());
        members_[kOwner.ToText()] = bare;
        // The dictionary gets the addresses of the lists, so rows that a test adds later are seen
        // without another call to SetLists.
        dict_.SetLists(&replica_, &members_);
    }

    // Writes a plain row under the key that DataDictKey builds from owner and name. A second call
    // with the same pair replaces the row, which is how a test plays the list delivering a new
    // value. A null value leaves VALUE out, while TREAT_AS is always written.
    void Row(const TTID& owner, const char* name, const char* value, int32_t treatAs)
    {
        NetMsg row;
        row.addString("PLAYER_ID", owner.str());
        row.addString("VARIABLE", name);
        if (value)
            row.addString("VALUE", value);
        row.addI32("TREAT_AS", treatAs);
        replica_[DataDictKey(owner, name)] = row;
    }

    // The order of these members matters: dict_ is built from senders_ and timer_, so it is
    // declared after them. It is then also destroyed before them and before the lists it was
    // given.
    RecordingSenders senders_;
    RecordingTimer timer_;
    Replica replica_;
    Replica members_;
    DataDictionary dict_{senders_, timer_};
};

TEST_F(DataDictionaryTest, SetsWithinOneWindowTravelAsOneBatchInTheirOrder)
{
    // Five sets through four different setters share one batch. The first two write the same
    // variable, to show that a later value does not replace an earlier one still waiting.
    dict_.SetInt(kOwner, "current_hp", 17, kSheet);
    dict_.SetInt(kOwner, "current_hp", 12, TTID());
    dict_.SetFloat(kOwner, "speed", 12.5, TTID());
    dict_.ArraySet(kOwner, "#attack_item", 3, "sword", TTID());
    dict_.SetIndexed(kOwner, "@gear", "rope", "50 ft", TTID());
    // The first set starts the flush; later ones leave the running timer.
    EXPECT_EQ(std::vector<int>{DataDictionary::kFlushDelayMs}, timer_.Starts());
    EXPECT_TRUE(senders_.Sent().empty());

    timer_.Fire();
    dict_.Flush();
    // Five sets have led to one message, even though the timer fired and Flush was also called
    // directly.
    ASSERT_EQ(1u, senders_.Sent().size());
    EXPECT_EQ(GameQueue::DataDictSet, senders_.Sent()[0].queue);
    EXPECT_FALSE(senders_.Sent()[0].delayed);
    const std::vector<NetMsg> sets = SetsOf(senders_.Sent()[0].message);
    ASSERT_EQ(5u, sets.size());
    // Nothing is merged: both sets of current_hp go, in order.
    EXPECT_EQ("17", Text(sets[0], "VALUE"));
    EXPECT_EQ(kSheet.str(), Text(sets[0], "UPDATE_SOURCE_ID"));
    // The kind follows from the setter: SetInt writes 1, SetFloat 3, and ArraySet 2 for text.
    EXPECT_EQ(1, Int(sets[0], "TREAT_AS"));
    EXPECT_EQ("12", Text(sets[1], "VALUE"));
    EXPECT_EQ("<absent>", Text(sets[1], "UPDATE_SOURCE_ID"));
    EXPECT_EQ("12.500000", Text(sets[2], "VALUE"));
    EXPECT_EQ(3, Int(sets[2], "TREAT_AS"));
    // ArraySet turns the number 3 into eight digits, while SetIndexed passes its index text "rope"
    // on unchanged.
    EXPECT_EQ("00000003", Text(sets[3], "INDEX"));
    EXPECT_EQ(2, Int(sets[3], "TREAT_AS"));
    EXPECT_EQ("rope", Text(sets[4], "INDEX"));
    EXPECT_EQ(0u, dict_.Pending().Count());

    // The next set starts a new batch numbered from 0, and the timer again.
    dict_.SetInt(kOwner, "move", 30, TTID());
    EXPECT_EQ(2u, timer_.Starts().size());
    // This flush comes without the timer having fired, so a waiting batch can also be sent on
    // demand.
    dict_.Flush();
    ASSERT_EQ(2u, senders_.Sent().size());
    EXPECT_EQ(1u, SetsOf(senders_.Sent()[1].message).size());
    // An empty batch sends nothing.
    dict_.Flush();
    EXPECT_EQ(2u, senders_.Sent().size());
}

TEST_F(DataDictionaryTest, InitiativeAndCharacterNameTakeTheirOwnRoads)
{
    // The value is text but leaves as a number: "14 (dex)" is read up to its first non-digit and
    // goes out as 14. It is sent at once and never enters the batch, so the pending count stays 0.
    dict_.Set(kOwner, "initiative", "14 (dex)", 1, kSheet);
    ASSERT_EQ(1u, senders_.On(GameQueue::CombatStatus).size());
    const NetMsg initiative = senders_.On(GameQueue::CombatStatus)[0];
    EXPECT_EQ(kOwner.str(), Text(initiative, "PLAYER_ID"));
    EXPECT_EQ(14, Int(initiative, "INITIATIVE"));
    EXPECT_EQ(0u, dict_.Pending().Count());
    // Only plain sets are special: the indexed one is batched.
    dict_.SetIndexed(kOwner, "initiative", "1", "9", TTID());
    EXPECT_EQ(1u, dict_.Pending().Count());

    // Unlike initiative, this name goes both ways: a member update leaves at once, and the set
    // also joins the batch. The pending count of 2 is the indexed initiative from above plus this
    // one.
    dict_.Set(kOwner, "character_name", "Brakka", 2, kSheet);
    ASSERT_EQ(1u, senders_.On(GameQueue::MemberUpdate).size());
    EXPECT_EQ("Brakka", Text(senders_.On(GameQueue::MemberUpdate)[0], "CHARACTER_NAME"));
    EXPECT_EQ(2u, dict_.Pending().Count());
    dict_.Flush();
    const std::vector<NetMsg> sets = SetsOf(senders_.On(GameQueue::DataDictSet).at(0));
    ASSERT_EQ(2u, sets.size());
    // Position 0 holds the indexed initiative, which was added first.
    EXPECT_EQ("character_name", Text(sets[1], "VARIABLE"));
}

TEST_F(DataDictionaryTest, AnOwnersTokenGoesWithItsSetsWhenItsMemberRowNamesOne)
{
    dict_.SetInt(kTokenOwner, "current_hp", 3, TTID());
    dict_.SetInt(kOwner, "current_hp", 4, TTID());  // member row without a token
    dict_.SetInt(kSheet, "current_hp", 5, TTID());  // no member row
    dict_.SetInt(TTID(), "current_hp", 6, TTID());  // the empty id matches no member
    // The first Pending gives the dictionary's batch and the second that batch's message. The sets
    // are read while they wait, so no flush is needed here.
    const std::vector<NetMsg> sets = SetsOf(dict_.Pending().Pending());
    ASSERT_EQ(4u, sets.size());
    EXPECT_EQ("Token000000000000077", Text(sets[0], "TOKEN_ID"));
    for (size_t i = 1; i < sets.size(); ++i)
        EXPECT_EQ("<absent>", Text(sets[i], "TOKEN_ID")) << i;
}

TEST_F(DataDictionaryTest, SingleRequestsGoAtOnceWithTheirFields)
{
    // Four requests that skip the batch: each is sent by the call itself, so nothing is left
    // pending and the timer is not started.
    dict_.ArrayAdd(kOwner, "#attack_item", "axe", kSheet);
    dict_.ArrayDelete(kOwner, "#attack_item", 7, TTID());
    dict_.DoDelete(kOwner, "@gear", "rope", kSheet);
    dict_.DoDelete(kOwner, "@gear", wxString(), TTID());
    EXPECT_EQ(0u, dict_.Pending().Count());
    EXPECT_TRUE(timer_.Starts().empty());

    // What one request must carry. "<absent>" and -999 are what the helpers return for a field
    // that is not in the message.
    struct Case
    {
        GameQueue queue;
        const char* index;
        const char* value;
        const char* source;
        int32_t treatAs;
    };
    // The rows follow the order of the calls above. Adding names no index and sends its text with
    // kind 2; deleting element 7 sends "00000007". An empty index leaves INDEX out of the delete
    // request instead of sending it empty.
    const Case cases[] = {
        {GameQueue::DataDictArrayAdd, "<absent>", "axe", "Sheet000000000000009", 2},
        {GameQueue::DataDictArrayDelete, "00000007", "<absent>", "<absent>", -999},
        {GameQueue::DataDictDelete, "rope", "<absent>", "Sheet000000000000009", -999},
        {GameQueue::DataDictDelete, "<absent>", "<absent>", "<absent>", -999},
    };
    // This must stop the test on a mismatch, because the loop indexes the sent messages by the
    // position of the case.
    ASSERT_EQ(std::size(cases), senders_.Sent().size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SentMessage& sent = senders_.Sent()[i];
        EXPECT_EQ(cases[i].queue, sent.queue) << i;
        EXPECT_EQ(kOwner.str(), Text(sent.message, "PLAYER_ID")) << i;
        EXPECT_EQ(cases[i].index, Text(sent.message, "INDEX")) << i;
        EXPECT_EQ(cases[i].value, Text(sent.message, "VALUE")) << i;
        EXPECT_EQ(cases[i].source, Text(sent.message, "UPDATE_SOURCE_ID")) << i;
        EXPECT_EQ(cases[i].treatAs, Int(sent.message, "TREAT_AS")) << i;
    }
}

TEST_F(DataDictionaryTest, WithoutAGameNothingIsSentAndEveryReadGivesItsDefault)
{
    // With the queues removed and both lists null, the calls below try the three ways of sending:
    // a set with its own queue, a single request and a batched set.
    senders_.RemoveAll();
    dict_.SetLists(nullptr, nullptr);
    dict_.Set(kOwner, "initiative", "5", 1, TTID());
    dict_.ArrayAdd(kOwner, "#a", "x", TTID());
    dict_.SetInt(kOwner, "current_hp", 3, TTID());
    dict_.Flush();
    EXPECT_TRUE(senders_.Sent().empty());
    // The lost batch is gone all the same.
    EXPECT_EQ(0u, dict_.Pending().Count());

    // Both out values start with recognisable content, so the check can tell that a failed read
    // leaves the text as it was.
    wxString value = "kept";
    int32_t treatAs = 9;
    EXPECT_FALSE(dict_.GetValue(kOwner, "current_hp", value, treatAs));
    EXPECT_EQ("kept", value);
    EXPECT_FALSE(dict_.Has(kOwner, "current_hp"));
    // The defaults are neither 0 nor empty, because those are what a row without a value gives.
    // Getting -1, 2.5 or "none" back shows that no row was found.
    EXPECT_EQ(-1, dict_.GetInt(kOwner, "current_hp", -1));
    EXPECT_EQ(2.5, dict_.GetFloat(kOwner, "current_hp", 2.5));
    EXPECT_EQ("none", dict_.GetString(kOwner, "current_hp", "none"));
    EXPECT_TRUE(dict_.GetArray(kOwner, "#a", false).empty());
    EXPECT_TRUE(dict_.GetList(kOwner, "#a").empty());
}

TEST_F(DataDictionaryTest, ReadsShowAValueOnlyOnceTheListDeliversIt)
{
    Row(kOwner, "current_hp", "17", 1);
    // Setting does not touch the replica. Even after the flush the read still gives 17, and it
    // turns to 4 when the row itself is replaced.
    dict_.SetInt(kOwner, "current_hp", 4, TTID());
    dict_.Flush();
    EXPECT_EQ(17, dict_.GetInt(kOwner, "current_hp", -1));
    Row(kOwner, "current_hp", "4", 1);
    EXPECT_EQ(4, dict_.GetInt(kOwner, "current_hp", -1));
    EXPECT_EQ(4.0, dict_.GetFloat(kOwner, "current_hp", -1));

    // A row without a value reads as 0 or empty, not as the default, and
    // leaves the out value of GetValue alone.
    Row(kOwner, "bare", nullptr, 3);
    EXPECT_EQ(0, dict_.GetInt(kOwner, "bare", -1));
    EXPECT_EQ("", dict_.GetString(kOwner, "bare", "none"));
    wxString value = "kept";
    int32_t treatAs = 0;
    EXPECT_TRUE(dict_.GetValue(kOwner, "bare", value, treatAs));
    EXPECT_EQ("kept", value);
    // The kind is still filled in although the value is not: the row holds TREAT_AS 3, which
    // overwrites the 0 set before the call.
    EXPECT_EQ(3, treatAs);
    EXPECT_TRUE(dict_.Has(kOwner, "bare"));
    EXPECT_FALSE(dict_.Has(kOwner, "Bare"));
}

TEST(DataDictionaryListChange, GameRowsBecomeSettingsAndThePhaseOneToTwoIsTheNextPlayer)
{
    // Builds a row of the list for the given owner. A null value leaves VALUE out, so the helper
    // can also be called for cases that have no old value.
    auto row = [](const TTID& owner, const char* variable, const char* value) {
        NetMsg message;
        message.addString("PLAYER_ID", owner.str());
        message.addString("VARIABLE", variable);
        if (value)
            message.addString("VALUE", value);
        message.addI32("TREAT_AS", 1);
        return message;
    };
    // One change of the list and what must come of it: whether it yields a setting and whether it
    // asks for the next player.
    struct Case
    {
        const char* what;
        int kind;
        TTID owner;
        const char* oldValue;  // null: no old row
        const char* newValue;
        bool referee;
        bool setting;
        bool nextPlayer;
    };
    // A setting needs a row owned by the game that was added or changed; a deleted one gives none.
    // The next player needs all of these together: a changed row, a referee, the old value 1 and
    // the new value 2. The cases break one condition at a time, such as 0 to 2, 1 to 3, or the
    // same step seen by a player.
    const Case cases[] = {
        {"added game row", NetListEventAdded, TTID_GAME, nullptr, "1", true, true, false},
        {"deleted game row", NetListEventDeleted, TTID_GAME, "1", "1", true, false, false},
        // The phase check reads any owner's row, the game's or not.
        {"player row", NetListEventChanged, kOwner, "1", "2", true, false, true},
        {"player row added", NetListEventAdded, kOwner, nullptr, "2", true, false, false},
        {"phase 1 to 2", NetListEventChanged, TTID_GAME, "1", "2", true, true, true},
        {"phase 1 to 2, player", NetListEventChanged, TTID_GAME, "1", "2", false, true, false},
        {"phase 0 to 2", NetListEventChanged, TTID_GAME, "0", "2", true, true, false},
        {"phase 1 to 3", NetListEventChanged, TTID_GAME, "1", "3", true, true, false},
        {"phase added as 2", NetListEventAdded, TTID_GAME, nullptr, "2", true, true, false},
    };
    for (const Case& c : cases) {
        const NetMsg newRow = row(c.owner, "initiative_phase", c.newValue);
        const NetMsg oldRow = row(c.owner, "initiative_phase", c.oldValue);
        // The old row is always built but handed over only when the case has an old value, so an
        // added row arrives with a null pointer.
        const DataDictListChange change = DataDictionary::ReadListChange(
            c.kind, &newRow, c.oldValue ? &oldRow : nullptr, c.referee);
        EXPECT_EQ(c.setting, change.setting.has_value()) << c.what;
        EXPECT_EQ(c.nextPlayer, change.nextPlayer) << c.what;
        // The content is checked only when a setting exists. A missing one has already failed
        // above if the case expected it, and reading it here would be invalid.
        if (change.setting) {
            EXPECT_EQ("initiative_phase", change.setting->name) << c.what;
            // The setting carries the value of the new row, so the step from 1 to 2 reports "2".
            EXPECT_EQ(c.newValue, change.setting->value) << c.what;
            EXPECT_EQ(c.kind, change.setting->changeKind) << c.what;
            EXPECT_EQ(1, change.setting->treatAs) << c.what;
        }
    }
    // A game row without fields reads "Unknown"; a row without PLAYER_ID is
    // nobody's.
    NetMsg bare;
    // The owner alone makes this a game row, so a setting is still produced, with both name and
    // value falling back.
    bare.addString("PLAYER_ID", TTID_GAME.str());
    const DataDictListChange unknown =
        DataDictionary::ReadListChange(NetListEventAdded, &bare, nullptr, true);
    ASSERT_TRUE(unknown.setting);
    EXPECT_EQ("Unknown", unknown.setting->name);
    EXPECT_EQ("Unknown", unknown.setting->value);
    NetMsg nobody;
    nobody.addString("VARIABLE", "x");
    EXPECT_FALSE(DataDictionary::ReadListChange(NetListEventAdded, &nobody, nullptr, true).setting);
}

}  // namespace
