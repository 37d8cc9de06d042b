// The main frame's doodles, pings and object sends: each object operation on
// its own service queue and an unknown one sent nowhere, the doodle and ping
// requests as they reach the broker (the doodle's points emptied after the
// send), and the broadcasts drawn on the shown page of their durodive only:
// another's doodle but not the own one, every ping, counts believed only as
// far as the points go.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cms/cms.h>
#include <wx/aui/auibook.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/session/DurodIveMarks.h"
#include "DurodIveTestHost.h"
#include "GuiTestSupport.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/tests/support/NetTestSupport.h"
#include "TtGameLib/tests/support/TestSupport.h"

namespace {

// Drives one main frame from both ends. Outgoing calls pass through real broker queues into one
// inbox per queue, where the tests read back the fields that arrived. Incoming broadcasts skip the
// broker: a message is built in memory, handed straight to the frame's handler, and its effect
// read from the durodive window. A test that sends must call Connect first and wait for arrival
// before looking into an inbox, while a broadcast test needs only a shown page and can check at
// once.
const TTID kGame("GGGGGGGGGGGGGGGGGGG9");
const TTID kReferee("rrrrrrrrrrrrrrrrrrr3");
const TTID kOwn("mmmmmmmmmmmmmmmmmmm5");
const TTID kOther("ooooooooooooooooooo7");
const TTID kCave("CaveCaveCaveCaveCave");

// What one queue of the test broker received, in order.
struct Inbox
{
    // Runs inside the service's message handler while the test body polls Count, so each access
    // takes the lock.
    void Add(const NetMsg& m)
    {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back(m);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages.size();
    }
    // Returns a copy, so the caller's message stays valid if a later Add makes the vector
    // reallocate. An index past the end throws instead of reading beyond the messages.
    NetMsg At(size_t i)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages.at(i);
    }
    std::mutex mutex;
    std::vector<NetMsg> messages;
};

// Each test gets a fresh frame with its own identity as a plain player, since kOwn differs from
// kReferee. The connection stays null unless the test calls Connect.
class FrameObjects : public guitest::FrameFixture<>
{
  protected:
    void SetUp() override
    {
        frame_ = MakeFrame({"Tavrinel", wxDefaultPosition, wxSize(800, 600)});
        frame_->SetGameIdentity(kGame, kOwn, kReferee);
    }
    // The order matters: the frame drops its sender pointers first, then the services end while
    // their server and connection still exist, then the server's objects go and the connection
    // closes. The base class comes last, after the frame has nothing left that points into the
    // network. Without Connect the connection is null and that part is skipped.
    void TearDown() override
    {
        frame_->SetDurodIveSenders(AppFrame::DurodIveSenders());
        services_.clear();
        if (connection_) {
            game_.DeleteAll();
            connection_->close();
        }
        FrameFixture::TearDown();
    }

    // Senders of the frame on queues of the test broker, each read by a
    // service of this process.
    void Connect()
    {
        cms::ConnectionFactory factory(TestBrokerUrl());
        connection_ = factory.createConnection();
        connection_->start();
        game_.SetConnection(connection_.get());
        AppFrame::DurodIveSenders senders;
        const char* stems[] = {"OBJECT.ADD", "OBJECT.UPDATE", "OBJECT.DELETE", "DOODLE", "PING"};
        // Runs parallel to stems and to inboxes_, so index i names the same operation in all
        // three: a request with operation 1 must turn up in inboxes_[1].
        NetSenderEvt** slots[] = {&senders.object[0], &senders.object[1], &senders.object[2],
                                  &senders.doodle, &senders.ping};
        for (size_t i = 0; i < 5; ++i) {
            const std::string name = TestDestinationName("TEST.", stems[i]);
            *slots[i] = game_.CreateSenderEvt(frame_, name, false);
            // The handler outlives this loop pass, so it captures the inbox pointer by value. The
            // array is a member and its elements never move.
            Inbox* inbox = &inboxes_[i];
            services_.push_back(std::make_unique<TestService>(
                game_, name, [inbox](TestService& s, const NetMsg& m) {
                    // Stored before the reply goes out, so a request that has been answered is
                    // already in its inbox.
                    inbox->Add(m);
                    s.Reply(0, nullptr, nullptr);
                }));
        }
        frame_->SetDurodIveSenders(senders);
    }

    // A durodive page in the frame's notebook, as the game opens one.
    WndDurodIve& ShowPage(const TTID& durodive)
    {
        // The host's record is filled in before the page is built, because the page is given the
        // host and this id.
        host_.records[durodive].DurodIveId = durodive;
        wxAuiNotebook* notebook = AppFrameTestAccess::Notebook(*frame_);
        auto* page = new AppPanelDurodIve(notebook, host_, "Cave", durodive);
        // The last argument selects the page, which makes it the shown one. The notebook is its
        // parent and owns it.
        notebook->AddPage(page, "Cave", true);
        return *page->GetWindow();
    }

    void Broadcast(void (AppFrame::*handler)(NetServerListenerEvent&), const NetMsg& message)
    {
        // The event only points at the message. A temporary passed by a test lives until the whole
        // call ends, which is long enough because the handler runs directly here.
        NetServerListenerEvent event(nullptr, EVT_NET_LISTENER_MESSAGE, 0, 0, nullptr, &message);
        (frame_->*handler)(event);
    }

    AppFrame* frame_ = nullptr;
    durodivetest::TestHost host_;
    NetServer game_;
    std::unique_ptr<cms::Connection> connection_;
    // Declared before services_, so that members destroyed in reverse order end the services
    // before the inboxes they write to.
    Inbox inboxes_[5];  // add, update, delete, doodle, ping
    std::vector<std::unique_ptr<TestService>> services_;
};

TEST_F(FrameObjects, EachOperationGoesToItsOwnServiceAndAnUnknownOneNowhere)
{
    Connect();
    ObjectToken bat(TTID("BatBatBatBatBatBatBa"), nullptr, TTID(), ttPoint(35, 70), ttSize(70, 70),
                    TTID(), 2, "Bat");
    for (int op = 0; op < 3; ++op) {
        // The x position marks the operation: 100, 101 and 102 for operations 0, 1 and 2, so a
        // swapped queue shows up as a wrong LOCATION_X.
        bat.Position.x = 100 + op;
        frame_->Send_Object(bat, op);
    }
    {
        // Collects the assertions raised in this block, one for 3 just above the range and one for
        // -1 just below it.
        AssertCatcher asserts;
        frame_->Send_Object(bat, 3);
        frame_->Send_Object(bat, -1);
        ASSERT_EQ(asserts.messages().size(), 2u);
        EXPECT_NE(asserts.messages()[0].find("oa >= 0 && oa <= 2"), std::string::npos);
    }
    // A doodle after them shows that everything before it has arrived.
    std::vector<ttPoint> marker = {{1, 1}};
    frame_->Send_DurodIveDoodle(kCave, marker);
    ASSERT_TRUE(guitest::WaitUntil([&] { return inboxes_[3].Count() == 1; }, 5000));
    // The queues are separate, so the doodle's arrival alone does not order the others. The sum
    // lets a misrouted object end the wait too, and the count per inbox below then names the
    // queue.
    ASSERT_TRUE(guitest::WaitUntil(
        [&] { return inboxes_[0].Count() + inboxes_[1].Count() + inboxes_[2].Count() == 3; },
        5000));
    for (int op = 0; op < 3; ++op) {
        SCOPED_TRACE(op);
        ASSERT_EQ(inboxes_[op].Count(), 1u);
        NetMsg expected;
        bat.Position.x = 100 + op;
        bat.MsgEncode(expected);
        EXPECT_EQ(FieldNames(inboxes_[op].At(0)), FieldNames(expected));
        EXPECT_EQ(inboxes_[op].At(0).getValueText("LOCATION_X", ""), std::to_string(100 + op));
        EXPECT_EQ(inboxes_[op].At(0).getValueText("LABEL", ""), "Bat");
    }
}

TEST_F(FrameObjects, DoodleAndPingRequestsReachTheServiceInTheOwnColour)
{
    Connect();
    frame_->OnListLoginUpdate(*[] {
        // Static because the event keeps a pointer to the row and the lambda returns a pointer to
        // the event; both must outlive the lambda. It runs once, so each field is added once.
        static NetMsg row;
        row.addString("PLAYER_ID", kOwn.str());
        row.addBool("ACTIVE", true);
        row.addU32("COLOUR", 0x0000FFu);  // red, as the members list gives it
        static NetListEvent event(NetListEventAdded, EVT_NET_LIST_ITEM, &row, nullptr);
        return &event;
    }());
    // The middle point carries large coordinates of both signs, to show that they survive the trip
    // unchanged.
    std::vector<ttPoint> stroke = {{10, 20}, {-32767, 32768}, {30, 40}};
    frame_->Send_DurodIveDoodle(kCave, stroke);
    EXPECT_TRUE(stroke.empty());
    frame_->Send_DurodIvePing(kCave, std::vector<ttPoint>{{70, 140}});
    // The windows' road: their batch stays theirs.
    const std::vector<ttPoint> batch = {{5, 5}};
    frame_->SendDoodle(kCave, batch);
    ASSERT_TRUE(guitest::WaitUntil([&] { return inboxes_[3].Count() == 2; }, 5000));
    ASSERT_TRUE(guitest::WaitUntil([&] { return inboxes_[4].Count() == 1; }, 5000));

    DurodIveMark doodle;
    ASSERT_TRUE(ReadDurodIveMark(inboxes_[3].At(0), doodle));
    EXPECT_EQ(doodle.player, kOwn);
    EXPECT_EQ(doodle.durodive, kCave);
    EXPECT_EQ(doodle.points, (std::vector<ttPoint>{{10, 20}, {-32767, 32768}, {30, 40}}));
    // The member's colour gains full opacity in the top byte: 0x0000FF becomes 0xFF0000FF, with
    // red still in the lowest byte.
    EXPECT_EQ(inboxes_[3].At(0).getValueText("COLOUR", ""), std::to_string(0xFF0000FFu));
    ASSERT_TRUE(ReadDurodIveMark(inboxes_[3].At(1), doodle));
    EXPECT_EQ(doodle.points, batch);
    DurodIveMark ping;
    ASSERT_TRUE(ReadDurodIveMark(inboxes_[4].At(0), ping));
    EXPECT_EQ(ping.points, (std::vector<ttPoint>{{70, 140}}));
    EXPECT_EQ(inboxes_[4].At(0).getValueText("FORCE_LOCATE", ""), "false");
}

TEST_F(FrameObjects, BroadcastsAreDrawnOnTheShownPageOfTheirDurodive)
{
    WndDurodIve& cave = ShowPage(kCave);
    const wxColour green(0, 200, 0);
    Broadcast(&AppFrame::OnNetDurodIveDoodle,
              BuildDoodleMsg(kOther, kCave, green, {{1, 2}, {3, 4}}));
    Broadcast(&AppFrame::OnNetDurodIveDoodle, BuildDoodleMsg(kOwn, kCave, green, {{5, 6}}));
    Broadcast(&AppFrame::OnNetDurodIveDoodle,
              BuildDoodleMsg(kOther, TTID("ElsewhereElsewhereEl"), green, {{7, 8}}));
    ASSERT_EQ(cave.GetReceivedDoodles().size(), 2u) << "the own doodle is on the map already";
    EXPECT_EQ(cave.GetReceivedDoodles()[1].Point, ttPoint(3, 4));
    EXPECT_EQ(cave.GetReceivedDoodles()[0].Colour, wxColour(0, 200, 0, 255));

    Broadcast(&AppFrame::OnNetDurodIvePing,
              BuildPingMsg(kOwn, kCave, green, {{70, 70}, {140, 0}}, NetMsgDt()));
    ASSERT_EQ(cave.GetPings().size(), 2u) << "the own pings come back to be drawn";
    EXPECT_EQ(cave.GetPings()[1].Point, ttPoint(140, 0));

    // A forged count draws only the points present; a negative one none.
    NetMsg forged = BuildPingMsg(kOther, kCave, green, {{1, 1}}, NetMsgDt());
    NetMsg lying;
    // Rebuilds the message field by field, swapping only COUNT, so everything else stays as the
    // builder wrote it.
    for (uint32_t i = 0; i < forged.getFieldCount(); ++i)
        if (std::string(forged.fieldAt(i).getName()) == "COUNT")
            lying.addI32("COUNT", INT32_MAX);
        else
            lying.addField(forged.fieldAt(i));
    Broadcast(&AppFrame::OnNetDurodIvePing, lying);
    // Two pings were there and the message holds one point, so the total is three despite the huge
    // count.
    EXPECT_EQ(cave.GetPings().size(), 3u);
    NetMsg negative = BuildDoodleMsg(kOther, kCave, green, {});
    // Gives the message a coordinate to find, so that the negative count and not a lack of point
    // fields is put to the test.
    negative.addI32("POINT_X000", 9);
    NetMsg counted;
    for (uint32_t i = 0; i < negative.getFieldCount(); ++i)
        if (std::string(negative.fieldAt(i).getName()) == "COUNT")
            counted.addI32("COUNT", -3);
        else
            counted.addField(negative.fieldAt(i));
    Broadcast(&AppFrame::OnNetDurodIveDoodle, counted);
    EXPECT_EQ(cave.GetReceivedDoodles().size(), 2u);

    // A page out of the notebook (its tab closed) takes nothing.
    wxAuiNotebook& notebook = *AppFrameTestAccess::Notebook(*frame_);
    wxWindow* page = cave.GetParent();
    // RemovePage detaches the page without deleting it, so cave can still be read below.
    ASSERT_TRUE(notebook.RemovePage(size_t(notebook.GetPageIndex(page))));
    Broadcast(&AppFrame::OnNetDurodIvePing, BuildPingMsg(kOwn, kCave, green, {{1, 1}}, NetMsgDt()));
    EXPECT_EQ(cave.GetPings().size(), 3u);
    // Once removed, the page is no longer the notebook's to delete, so the test destroys it, and
    // cave with it.
    page->Destroy();
}

}  // namespace
