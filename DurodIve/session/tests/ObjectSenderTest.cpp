// The object sender against recording queues: each operation on its own
// service and an unknown one reported and sent nowhere, the doodles and pings
// in the own colour, the fog mask, a client without a game, and which
// received marks are drawn.
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DurodIve/durodive/ttObject.h"
#include "DurodIve/session/ObjectSender.h"
#include "DurodIve/session/tests/RecordingSenders.h"
#include "TtGameLib/tests/support/TestSupport.h"

namespace {

// Drives one ObjectSender over a queue recorder, a player identity and a red colour, and checks
// what it puts on the queues. The sending tests call the sender, then compare queue, bytes and
// fields of the recorded messages. The reading test goes the other way: it feeds built messages to
// ReadDoodle and ReadPing and looks at the mark that comes back, or its absence.
const TTID kOwn("Player00000000000001");
const TTID kOther("Player00000000000002");
const TTID kCave("Cave0000000000000001");

class ObjectSenderTest : public ::testing::Test
{
  protected:
    // sender_ is already constructed here, and the doodle must still carry kOwn, so the sender has
    // to read the identity when it sends instead of copying it at construction.
    void SetUp() override { identity_.player = kOwn; }

    RecordingSenders senders_;
    GameIdentity identity_;
    wxColour colour_{255, 0, 0, 255};
    // Declared last because members are initialised in declaration order and the sender is built
    // from the three above.
    ObjectSender sender_{senders_, identity_, colour_};
};

TEST_F(ObjectSenderTest, EachOperationGoesToItsOwnServiceAndAnUnknownOneNowhere)
{
    ttObject bat;
    bat.Id = TTID("BatBatBatBatBatBatBa");
    bat.Type = ttObject::TYPE_TOKEN;
    bat.Position = ttPoint(35, 70);
    // Indexed by the operation number given to SendObject: 0 adds, 1 updates, 2 deletes.
    const GameQueue queues[] = {GameQueue::ObjectAdd, GameQueue::ObjectUpdate,
                                GameQueue::ObjectDelete};
    for (int op = 0; op < 3; ++op)
        sender_.SendObject(bat, op);
    {
        // Collects the assertions of the two calls just outside the range 0 to 2, one message for
        // each.
        AssertCatcher asserts;
        sender_.SendObject(bat, 3);
        sender_.SendObject(bat, -1);
        ASSERT_EQ(2u, asserts.messages().size());
        EXPECT_NE(std::string::npos, asserts.messages()[0].find("oa >= 0 && oa <= 2"));
    }
    // Endpoint 7 must add no record; the count of three below covers it and both refused
    // operations.
    sender_.SendMessage(7, NetMsg());
    NetMsg expected;
    // One encoding serves all three comparisons: the operation shows in the queue, not in the
    // bytes.
    bat.MsgEncode(expected);
    ASSERT_EQ(3u, senders_.Sent().size());
    for (int op = 0; op < 3; ++op) {
        EXPECT_EQ(queues[op], senders_.Sent()[op].queue) << op;
        EXPECT_FALSE(senders_.Sent()[op].delayed) << op;
        EXPECT_EQ(MessageBytes(expected), MessageBytes(senders_.Sent()[op].message)) << op;
    }
}

TEST_F(ObjectSenderTest, MarksAndMasksGoInTheOwnColourAndADoodleIsEmptiedSentOrNot)
{
    std::vector<ttPoint> stroke = {{10, 20}, {30, 40}};
    sender_.SendDoodle(kCave, stroke);
    EXPECT_TRUE(stroke.empty());
    sender_.SendPing(kCave, {{70, 140}});
    NetMsg mask;
    mask.addString("DURODIVE_ID", kCave.str());
    sender_.SendMask(mask);

    ASSERT_EQ(1u, senders_.On(GameQueue::Doodle).size());
    DurodIveMark doodle;
    ASSERT_TRUE(ReadDurodIveMark(senders_.On(GameQueue::Doodle)[0], doodle));
    EXPECT_EQ(kOwn, doodle.player);
    EXPECT_EQ(kCave, doodle.durodive);
    EXPECT_EQ((std::vector<ttPoint>{{10, 20}, {30, 40}}), doodle.points);
    // Red and alpha, both 255, fill the outer bytes, so the text is 4278190335. Being symmetric,
    // this colour cannot tell one byte order from the reverse.
    EXPECT_EQ(std::to_string(0xFF0000FFu),
              senders_.On(GameQueue::Doodle)[0].getValueText("COLOUR", ""));
    ASSERT_EQ(1u, senders_.On(GameQueue::Ping).size());
    DurodIveMark ping;
    ASSERT_TRUE(ReadDurodIveMark(senders_.On(GameQueue::Ping)[0], ping));
    EXPECT_EQ((std::vector<ttPoint>{{70, 140}}), ping.points);
    ASSERT_EQ(1u, senders_.On(GameQueue::DurodIveUpdate).size());
    EXPECT_EQ(kCave.str(), Text(senders_.On(GameQueue::DurodIveUpdate)[0], "DURODIVE_ID"));

    // Without a game nothing is sent, nor an object encoded; the doodle's
    // points are emptied all the same.
    senders_.RemoveAll();
    stroke = {{1, 1}};
    sender_.SendDoodle(kCave, stroke);
    EXPECT_TRUE(stroke.empty());
    sender_.SendPing(kCave, {{1, 1}});
    sender_.SendObject(ttObject(), 0);
    sender_.SendMask(mask);
    // RemoveAll keeps what was recorded, so the three are the earlier doodle, ping and mask.
    EXPECT_EQ(3u, senders_.Sent().size());
}

TEST_F(ObjectSenderTest, TheOwnDoodleIsNotDrawnAgainButTheOwnPingIs)
{
    const NetMsg own = BuildDoodleMsg(kOwn, kCave, wxColour(1, 2, 3), {{1, 2}});
    const NetMsg other = BuildDoodleMsg(kOther, kCave, wxColour(0, 200, 0), {{3, 4}});
    EXPECT_FALSE(sender_.ReadDoodle(own));
    const std::optional<DurodIveMark> drawn = sender_.ReadDoodle(other);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(kOther, drawn->player);
    // The colour was built without an alpha and comes back opaque, with 255.
    EXPECT_EQ(wxColour(0, 200, 0, 255), drawn->colour);
    // The same message that ReadDoodle refused is accepted here: ReadPing is static, has no
    // identity to compare with, and so does not filter by player.
    EXPECT_TRUE(ObjectSender::ReadPing(own));

    // A durodive id alone is not enough; without a player both readers return nothing.
    NetMsg anonymous;
    anonymous.addString("DURODIVE_ID", kCave.str());
    EXPECT_FALSE(sender_.ReadDoodle(anonymous));
    EXPECT_FALSE(ObjectSender::ReadPing(anonymous));
}

}  // namespace
