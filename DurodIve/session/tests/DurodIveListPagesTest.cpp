// The durodive and handout lists against recording pages and queues: who
// gets which entries and pages as rows are added, activated, deactivated,
// changed and deleted, the referee's deletion of a durodive's object list,
// the add request and its reply, the unload, and the menus' cap.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DurodIve/session/DurodIveLists.h"
#include "DurodIve/session/DurodIveRow.h"
#include "DurodIve/session/GameStatusReport.h"
#include "DurodIve/session/tests/RecordingPages.h"
#include "DurodIve/session/tests/RecordingSenders.h"
#include "TtGameLib/NetList.h"

namespace {

const TTID kGame("GGGGGGGGGGGGGGGGGGG8");
const TTID kReferee("rrrrrrrrrrrrrrrrrrr4");
const TTID kPlayer("ppppppppppppppppppp6");
const TTID kCellar("CellarCellarCellar01");
const TTID kCrypt("CryptCryptCryptCryp2");
const TTID kLetter("LetterLetterLetter03");
const TTID kImage("ImageImageImageImag1");
// The two masks differ in their first byte, so the mask found on a page tells which of two rows
// last reached it.
const std::vector<uint8_t> kOldMask{0x01, 0, 0, 0};
const std::vector<uint8_t> kNewMask{0x80, 0, 0, 0};

using V = std::vector<wxString>;
using L = ListChange;

// A replica small enough for a test: the key is the name of the id field, and the tests fill it as
// a map from id string to row, without any messages being received.
class Replica : public NetList
{
  public:
    explicit Replica(const char* key) : NetList(key) {}
    std::string GetName() const override { return "replica"; }
};

// Builds a row with no grid or map size fields, so readers fall back to their defaults for those.
// HAS_MASK is true in each such row, and only the mask bytes vary.
NetMsg DurodIveRowOf(const TTID& id, bool active, const char* label,
                     const std::vector<uint8_t>& mask)
{
    NetMsg row;
    row.addString("DURODIVE_ID", id.str());
    row.addString("LABEL", label);
    row.addBool("ACTIVE", active);
    row.addString("IMAGE_ID", kImage.str());
    row.addBool("HAS_MASK", true);
    row.addOpaque("MASK_DATA", mask.data(), uint32_t(mask.size()));
    return row;
}

// A handout row carries no mask, and its id goes under HANDOUT_ID, the key that the handout
// replicas are built with.
NetMsg HandoutRowOf(const TTID& id, bool active, const char* label)
{
    NetMsg row;
    row.addString("HANDOUT_ID", id.str());
    row.addString("LABEL", label);
    row.addBool("ACTIVE", active);
    row.addString("IMAGE_ID", kImage.str());
    return row;
}

class DurodIveListsTest : public ::testing::Test
{
  protected:
    // Runs before any identity is set. The lists get the two replicas by pointer, so rows a test
    // puts there later are visible to them.
    DurodIveListsTest()
    {
        lists_.SetLists(&durodives_, &handouts_);
        lists_.SetConnection(kConnection);
    }
    // Fills the identity after lists_ was built on it. The tests count on this reaching the lists,
    // so the lists have to read the identity when an event comes in and not copy it at
    // construction.
    void As(const TTID& own)
    {
        identity_.game = kGame;
        identity_.player = own;
        identity_.referee = kReferee;
    }
    // One item event, the replica changed first as the receiver does.
    void Durodive(L change, const TTID& id, bool active, const char* label,
                  const std::vector<uint8_t>& mask = kNewMask)
    {
        Apply(durodives_, change, id, DurodIveRowOf(id, active, label, mask), false);
    }
    void Handout(L change, const TTID& id, bool active, const char* label)
    {
        Apply(handouts_, change, id, HandoutRowOf(id, active, label), true);
    }
    // Takes the held row aside, changes the replica and only then tells the lists, so a handler
    // that looks into the replica finds the new state. With an id that is not held, the earlier
    // row is an empty message.
    void Apply(Replica& replica, L change, const TTID& id, const NetMsg& row, bool handout)
    {
        NetMsg before;
        if (auto held = replica.find(id.str()); held != replica.end())
            before = held->second;
        if (change == L::Deleted)
            replica.erase(id.str());
        else
            replica[id.str()] = row;
        // A deletion hands over the row that was held before the erase, so the active flag and
        // label given to Durodive() or Handout() for a deletion do not reach the lists.
        const NetMsg& item = change == L::Deleted ? before : row;
        // Only a change has an earlier row to compare with; additions and deletions pass null. The
        // pointer is to a local copy and is valid for this one call.
        const NetMsg* old = change == L::Changed ? &before : nullptr;
        if (handout)
            lists_.OnHandoutChange(change, item, old);
        else
            lists_.OnDurodIveChange(change, item, old);
    }
    V DurodIveEntries() const { return RecordingPages::Labels(pages_.durodiveEntries); }
    V HandoutEntries() const { return RecordingPages::Labels(pages_.handoutEntries); }

    // Only passed on to the pages, never followed.
    cms::Connection* const kConnection = reinterpret_cast<cms::Connection*>(&connectionMark_);
    // Only the address matters. It is taken while kConnection is initialized, before this member
    // has its value, which is enough because the value is not read through it.
    int connectionMark_ = 0;
    GameIdentity identity_;
    RecordingSenders senders_;
    RecordingPages pages_;
    Replica durodives_{"DURODIVE_ID"};
    Replica handouts_{"HANDOUT_ID"};
    // Has to stay the last member. Members are built in the order they are declared, and this one
    // takes the senders, identity and pages, so they must exist before it and outlive it. The same
    // goes for the replicas it is pointed at.
    DurodIveLists lists_{senders_, identity_, pages_};
};

}  // namespace

// Runs each case as up to three steps: list a first row, close its tab, then apply one change.
// What is left in the menu, the pages and the queues is compared with the table, so a new rule for
// rows needs a new line there.
TEST_F(DurodIveListsTest, TheRefereeAndAPlayerSeeDurodiveRows)
{
    enum Before
    {
        None,
        Inactive,
        Active
    };
    enum Mask
    {
        Gone,  // no open page
        Old,
        New
    };
    struct Case
    {
        const char* what;
        bool referee;
        // None skips the first step, so the change under test is the first the lists hear of the
        // durodive.
        Before before;    // the row listed first ("Cellar", the old mask)
        bool hideBefore;  // its page's tab closed first
        L change;
        // Active flag and label of the changed row. A deletion does not use them, since it passes
        // the first row.
        bool active;
        const char* label;
        // The menu labels and the labels of the visible pages are checked apart because they can
        // differ: a player's closed page keeps its entry while nothing is shown.
        V entries, shown;
        // Tells how far the change got: New means the page took the changed row, Old that the page
        // was left as it was.
        Mask mask;
        // Counts over the whole case, the first row's opening included. A 1 after a change
        // therefore means the page was updated in place or left alone, and a 2 means it was opened
        // again.
        int openings;
        // True only for the referee's deletion; a player who sees the same deletion sends nothing.
        bool listDeleted;
    };
    // The roles differ most on changes. For a player, losing the active flag removes page and
    // entry, and a closed page takes the new mask but stays closed with its old entry label. For
    // the referee, an inactive change leaves an open page and its entry alone, so "Renamed" does
    // not show and the old mask stays. A closed page reopens with the new row, yet if that row is
    // inactive the menu still says "Cellar" while the page says "Lit".
    const Case cases[] = {
        {"player: an inactive row",
         false,
         None,
         false,
         L::Added,
         false,
         "Cellar",
         {},
         {},
         Gone,
         0,
         false},
        {"player: an active row",
         false,
         None,
         false,
         L::Added,
         true,
         "Cellar",
         {"Cellar"},
         {"*Cellar"},
         New,
         1,
         false},
        {"player: activated",
         false,
         Inactive,
         false,
         L::Changed,
         true,
         "Lit",
         {"Lit"},
         {"*Lit"},
         New,
         1,
         false},
        {"player: changed while active",
         false,
         Active,
         false,
         L::Changed,
         true,
         "Lit",
         {"Lit"},
         {"*Lit"},
         New,
         1,
         false},
        {"player: a closed page stays closed",
         false,
         Active,
         true,
         L::Changed,
         true,
         "Lit",
         {"Cellar"},
         {},
         New,
         1,
         false},
        {"player: deactivated",
         false,
         Active,
         false,
         L::Changed,
         false,
         "Cellar",
         {},
         {},
         Gone,
         1,
         false},
        {"player: stays inactive",
         false,
         Inactive,
         false,
         L::Changed,
         false,
         "Lit",
         {},
         {},
         Gone,
         0,
         false},
        {"player: deleted",
         false,
         Active,
         true,
         L::Deleted,
         true,
         "Cellar",
         {},
         {},
         Gone,
         1,
         false},
        {"referee: an inactive row",
         true,
         None,
         false,
         L::Added,
         false,
         "Cellar",
         {"Cellar"},
         {"*Cellar"},
         New,
         1,
         false},
        {"referee: an inactive change",
         true,
         Inactive,
         false,
         L::Changed,
         false,
         "Renamed",
         {"Cellar"},
         {"*Cellar"},
         Old,
         1,
         false},
        {"referee: deactivated",
         true,
         Active,
         false,
         L::Changed,
         false,
         "Renamed",
         {"Cellar"},
         {"*Cellar"},
         Old,
         1,
         false},
        {"referee: a closed page reopens",
         true,
         Active,
         true,
         L::Changed,
         true,
         "Lit",
         {"Lit"},
         {"*Lit"},
         New,
         2,
         false},
        {"referee: reopens inactive, entry kept",
         true,
         Active,
         true,
         L::Changed,
         false,
         "Lit",
         {"Cellar"},
         {"*Lit"},
         New,
         2,
         false},
        {"referee: deleted",
         true,
         Inactive,
         false,
         L::Deleted,
         false,
         "Cellar",
         {},
         {},
         Gone,
         1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own lists, pages and senders, so openings and messages are counted
        // from zero. Of the fixture only the connection pointer is used.
        RecordingSenders senders;
        RecordingPages pages;
        GameIdentity identity;
        identity.game = kGame;
        identity.player = c.referee ? kReferee : kPlayer;
        identity.referee = kReferee;
        DurodIveLists lists(senders, identity, pages);
        Replica replica("DURODIVE_ID");
        lists.SetLists(&replica, nullptr);
        lists.SetConnection(kConnection);
        // Built even when nothing is listed first; in that case it is never passed on. For a
        // deletion it serves as the deleted row, and for a change as the earlier one.
        NetMsg before = DurodIveRowOf(kCellar, c.before == Active, "Cellar", kOldMask);
        if (c.before != None) {
            replica[kCellar.str()] = before;
            lists.OnDurodIveChange(L::Added, before, nullptr);
        }
        // Closes the tab only. The row is still in the replica and the entry still in the menu,
        // which is what lets a later change reopen the page for the referee.
        if (c.hideBefore)
            lists.RemoveDurodIve(kCellar, true);

        const NetMsg row = DurodIveRowOf(kCellar, c.active, c.label, kNewMask);
        if (c.change == L::Deleted) {
            replica.erase(kCellar.str());
            lists.OnDurodIveChange(c.change, before, nullptr);
        } else {
            replica[kCellar.str()] = row;
            lists.OnDurodIveChange(c.change, row, c.change == L::Changed ? &before : nullptr);
        }

        EXPECT_EQ(c.entries, RecordingPages::Labels(pages.durodiveEntries));
        EXPECT_EQ(c.shown, pages.Shown());
        EXPECT_EQ(c.openings, pages.openings);
        auto page = pages.pages.find(kCellar);
        if (c.mask == Gone) {
            EXPECT_EQ(page, pages.pages.end()) << "no page is left open";
        } else if (page != pages.pages.end()) {
            // Looks at the page itself and not at what is shown, so it also covers the player's
            // closed page, which is kept up to date while hidden.
            EXPECT_EQ(c.mask == New ? kNewMask : kOldMask, page->second.mask);
            EXPECT_EQ(kConnection, page->second.objects) << "the page follows its objects";
            EXPECT_FALSE(page->second.handout);
        } else {
            ADD_FAILURE() << "the page is not open";
        }
        const std::vector<NetMsg> deletes = senders.On(GameQueue::NetListDelete);
        // Has to be an assertion that stops the test, because the lines below index the first
        // message.
        ASSERT_EQ(c.listDeleted ? 1u : 0u, deletes.size());
        if (c.listDeleted) {
            // The object list of a durodive is named "tto_" followed by the durodive's id, the
            // same name that the add reply gives when the list is started.
            EXPECT_EQ("tto_" + kCellar.str(), Text(deletes[0], "LIST_NAME"));
            EXPECT_EQ(1u, deletes[0].getFieldCount());
            EXPECT_TRUE(senders.Sent().back().delayed);
        }
        // The deletes were counted on one queue. Comparing them with all messages sent shows that
        // no other queue was used, in the cases with no deletion too.
        EXPECT_EQ(deletes.size(), senders.Sent().size()) << "nothing else is sent";
        // Holds for the cases where the page is gone as well: after a deactivation or a deletion
        // the parameters can still be looked up by id.
        if (c.openings) {
            EXPECT_NE(nullptr, lists.Parameters(kCellar))
                << "the record of an opened durodive stays";
        }
    }
}

TEST_F(DurodIveListsTest, RowsWithoutAnIdAndAClientWithoutAGameChangeNothing)
{
    // With the identity and both lists in place, the missing id is the only reason left for these
    // rows to be ignored.
    As(kReferee);
    NetMsg bare;
    bare.addString("LABEL", "No id");
    lists_.OnDurodIveChange(L::Added, bare, nullptr);
    lists_.OnHandoutChange(L::Added, bare, nullptr);
    EXPECT_TRUE(pages_.pages.empty());
    EXPECT_TRUE(pages_.durodiveEntries.empty());

    // Without the queues, a deleted row still takes the page and the entry.
    senders_.RemoveAll();
    Durodive(L::Added, kCellar, true, "Cellar");
    Durodive(L::Deleted, kCellar, true, "Cellar");
    EXPECT_TRUE(pages_.pages.empty());
    EXPECT_TRUE(pages_.durodiveEntries.empty());
    EXPECT_TRUE(senders_.Sent().empty());
}

// Runs the same table for the referee and a player and expects the same result for both: unlike
// durodives, handouts go by their active flag alone.
TEST_F(DurodIveListsTest, HandoutsFollowTheirActiveFlagAndLabel)
{
    enum Before
    {
        None,
        Inactive,
        Active
    };
    struct Case
    {
        const char* what;
        Before before;  // listed first as "Letter"
        bool hideBefore;
        L change;
        bool active;
        const char* label;
        V entries, shown;
        bool open;  // the page is still open
    };
    // A new title reaches the menu even if the page is closed, but does not open it. An inactive
    // handout has neither entry nor page, so a change of its label leaves no trace until it is
    // shared.
    const Case cases[] = {
        {"added inactive", None, false, L::Added, false, "Letter", {}, {}, false},
        {"added active", None, false, L::Added, true, "Letter", {"Letter"}, {"*Letter"}, true},
        {"shared after it was listed",
         Inactive,
         false,
         L::Changed,
         true,
         "Letter",
         {"Letter"},
         {"*Letter"},
         true},
        {"retitled", Active, false, L::Changed, true, "Torn", {"Torn"}, {"*Torn"}, true},
        {"retitled while closed", Active, true, L::Changed, true, "Torn", {"Torn"}, {}, false},
        {"an inactive change", Inactive, false, L::Changed, false, "Torn", {}, {}, false},
        {"withdrawn", Active, false, L::Changed, false, "Letter", {}, {}, false},
        {"deleted after its tab was closed",
         Active,
         true,
         L::Deleted,
         true,
         "Letter",
         {},
         {},
         false},
    };
    for (const TTID& own : {kReferee, kPlayer}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << (own == kReferee ? "referee: " : "player: ") << c.what);
            RecordingSenders senders;
            RecordingPages pages;
            GameIdentity identity;
            identity.game = kGame;
            identity.player = own;
            identity.referee = kReferee;
            DurodIveLists lists(senders, identity, pages);
            Replica replica("HANDOUT_ID");
            lists.SetLists(nullptr, &replica);
            lists.SetConnection(kConnection);
            NetMsg before = HandoutRowOf(kLetter, c.before == Active, "Letter");
            if (c.before != None) {
                replica[kLetter.str()] = before;
                lists.OnHandoutChange(L::Added, before, nullptr);
            }
            // Closing a handout's tab destroys its page.
            if (c.hideBefore)
                pages.ClosePage(kLetter);
            // Taken after the first row and the closing, so the comparison further down measures
            // the change alone.
            const int openings = pages.openings;

            const NetMsg row = HandoutRowOf(kLetter, c.active, c.label);
            if (c.change == L::Deleted) {
                replica.erase(kLetter.str());
                lists.OnHandoutChange(c.change, before, nullptr);
            } else {
                replica[kLetter.str()] = row;
                lists.OnHandoutChange(c.change, row, c.change == L::Changed ? &before : nullptr);
            }
            EXPECT_EQ(c.entries, RecordingPages::Labels(pages.handoutEntries));
            EXPECT_EQ(c.shown, pages.Shown());
            // Stops the test on a mismatch before the page is looked up by index, which would
            // otherwise create an empty page and test that one.
            ASSERT_EQ(c.open, pages.pages.count(kLetter) == 1);
            if (c.open) {
                EXPECT_TRUE(pages.pages[kLetter].handout);
                EXPECT_EQ(nullptr, pages.pages[kLetter].objects) << "a handout has no objects";
                // Left out for a handout that was inactive before, because its first opening is
                // due to the change itself.
                if (c.before == Active) {
                    EXPECT_EQ(openings, pages.openings) << "a change does not reopen";
                }
            }
            // Deleting a handout sends nothing, even as referee, as it has no object list to
            // delete.
            EXPECT_TRUE(senders.Sent().empty());
        }
    }
}

TEST_F(DurodIveListsTest, TheMenusHoldAtMost101EntriesAndShowTheirPages)
{
    // Only the referee gets pages and entries for inactive rows, which the loop below adds.
    As(kReferee);
    Handout(L::Added, kLetter, true, "Letter");
    EXPECT_EQ((std::map<int, wxString>{{6975, "Letter"}}), pages_.handoutEntries);
    for (int n = 0; n < 102; ++n) {
        char id[21];
        // Three letters and 17 digits make the 20 characters of an id, and the buffer has one more
        // for the terminating zero. The number keeps the ids distinct.
        std::snprintf(id, sizeof id, "Map%017d", n);
        Durodive(L::Added, TTID(id), false, "Map");
    }
    // Ids 6874 to 6974 make 101 entries. The first durodive takes 6874, the 101st takes 6974, and
    // the 102nd finds none left.
    EXPECT_EQ(101u, pages_.durodiveEntries.size());
    EXPECT_EQ(6874, pages_.durodiveEntries.begin()->first);
    EXPECT_EQ(6974, pages_.durodiveEntries.rbegin()->first);
    EXPECT_EQ(102u + 1u, pages_.pages.size()) << "the 102nd durodive opens without an entry";
    // The handout range starts at 6975, directly after the last durodive id. One id too many would
    // land on the handout's entry, so this checks that it is untouched.
    EXPECT_EQ((std::map<int, wxString>{{6975, "Letter"}}), pages_.handoutEntries);

    // An entry shows its page: a closed one reopens as a new page, and the
    // edit menu follows a durodive's.
    const TTID first("Map00000000000000000");
    lists_.RemoveDurodIve(first, true);
    // Both counters are read after the closing, so each difference below comes from showing an
    // entry.
    const int openings = pages_.openings;
    const int updates = pages_.editMenuUpdates;
    EXPECT_TRUE(lists_.ShowEntry(6874));
    EXPECT_EQ(first, pages_.selected);
    EXPECT_EQ(openings + 1, pages_.openings);
    EXPECT_EQ(updates + 1, pages_.editMenuUpdates);
    EXPECT_TRUE(lists_.ShowEntry(6975));
    EXPECT_EQ(kLetter, pages_.selected);
    EXPECT_EQ(openings + 1, pages_.openings) << "a shown page is only selected";
    // Lies within the handout range, but only one handout was added, so no page belongs to it.
    EXPECT_FALSE(lists_.ShowEntry(6976));

    // A deleted durodive's entry no longer shows it.
    Durodive(L::Deleted, first, false, "Map");
    // The id stays dead even though the menu is one entry short now: neither the lists nor the
    // menu ids lead from it to a page.
    EXPECT_FALSE(lists_.ShowEntry(6874));
    EXPECT_FALSE(lists_.DurodIveMenu().PageOf(6874));
}

// Follows adding a durodive in two halves: the request that goes out, then the reply, which is
// what makes the client ask for the start of the new object list.
TEST_F(DurodIveListsTest, TheAddRequestAndItsReplyStartTheObjectList)
{
    As(kReferee);
    AttributeMap attributes;
    attributes.SetTTID("image_id", kImage);
    attributes.SetString("name", "Cellar");
    // The null stands for no resource to send along. The result is true only if the request could
    // be sent, as the last check of this test shows.
    ASSERT_TRUE(lists_.SendAdd(kCellar, attributes, nullptr));
    ASSERT_EQ(1u, senders_.Sent().size());
    EXPECT_EQ(GameQueue::DurodIveAdd, senders_.Sent()[0].queue);
    EXPECT_TRUE(senders_.Sent()[0].delayed);
    EXPECT_EQ(kGame.str(), Text(senders_.Sent()[0].message, "GAME_ID"));
    EXPECT_EQ(kCellar.str(), Text(senders_.Sent()[0].message, "DURODIVE_ID"));

    struct Case
    {
        const char* what;
        bool succeeded;
        bool reply;
        // Whether the reply names the table and the game. The start request needs both, and
        // lacking either one it is not sent.
        bool table, game;
        bool started;
    };
    // The refused reply carries both names and still starts nothing, so the result decides before
    // the fields do. The timed out case has no reply at all, and the handler has to cope with
    // null.
    const Case cases[] = {
        {"added", true, true, true, true, true},
        {"a reply without TABLE_NAME", true, true, false, true, false},
        {"a reply without GAME_ID", true, true, true, false, false},
        {"refused", false, true, true, true, false},
        {"timed out", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSenders senders;
        RecordingPages pages;
        // Has neither replicas nor a connection: handling the reply needs only the senders, the
        // identity and the pages.
        DurodIveLists lists(senders, identity_, pages);
        NetMsg reply;
        reply.addI32("CODE", c.succeeded ? 0 : 5);
        if (c.table)
            reply.addString("TABLE_NAME", "tto_" + kCellar.str());
        if (c.game)
            reply.addString("GAME_ID", kGame.str());
        const std::string destination = "GAME.SERVICE.DURODIVE.ADD";
        // A missing reply is reported as a timeout. Any code but 0 counts as a failure, and 5 is
        // just one such code.
        const GameStatusReport report = MakeGameStatusReport(
            &destination, !c.reply, false, c.succeeded ? 0 : 5, "Only the referee may do this.");
        lists.OnAddReply(report, c.reply ? &reply : nullptr);
        const std::vector<NetMsg> starts = senders.On(GameQueue::NetListStartDynamic);
        ASSERT_EQ(c.started ? 1u : 0u, starts.size());
        EXPECT_EQ(starts.size(), senders.Sent().size());
        if (c.started) {
            EXPECT_TRUE(senders.Sent()[0].delayed);
            // The start request holds just the two names, with the values of the reply.
            EXPECT_EQ(2u, starts[0].getFieldCount());
            EXPECT_EQ("tto_" + kCellar.str(), Text(starts[0], "TABLE_NAME"));
            EXPECT_EQ(kGame.str(), Text(starts[0], "GAME_ID"));
        }
        // A successful reply that lacks a name is not reported: no list is started and no status
        // is shown.
        ASSERT_EQ(c.succeeded ? 0u : 1u, pages.status.size()) << "a failure is shown";
        if (!c.succeeded) {
            EXPECT_TRUE(pages.status[0].Contains("FAILED"));
        }
    }

    // Sending without a queue must return false, so that the caller can tell that no request is
    // under way.
    senders_.RemoveAll();
    EXPECT_FALSE(lists_.SendAdd(kCellar, attributes, nullptr)) << "no game, nothing sent";
}

// Covers the path from the question, through the optional copy, to the delete request. Each stage
// can end it, and the request goes out last so that nothing is deleted before the copy is saved.
TEST_F(DurodIveListsTest, TheUnloadAsksAndSendsTheDeleteOfTheCurrentDurodive)
{
    struct Case
    {
        const char* what;
        TTID unloaded;
        // No value means the question was declined. Otherwise the first flag asks for deletion on
        // the server and the second for a saved copy.
        std::optional<UnloadChoice> answer;
        bool withdrawnWhileAsked;
        int questions;
        // Three fields are the durodive's id, the game's id and the label; the fourth is the
        // resource id, added only when deletion on the server was chosen.
        size_t fields;  // of the delete request; 0: none sent
        // True when a copy was attempted, which includes the one that fails.
        bool copied;
        bool copyFails = false;
    };
    // Unloading with both boxes clear still sends the request, only without the resource id. With
    // a copy wanted, a failure to save it stops the unload before anything is sent.
    const Case cases[] = {
        {"another durodive's page", kCellar, UnloadChoice{true, true}, false, 0, 0, false},
        {"an unknown durodive", kLetter, UnloadChoice{true, true}, false, 0, 0, false},
        {"declined", kCrypt, std::nullopt, false, 1, 0, false},
        {"both boxes clear", kCrypt, UnloadChoice{false, false}, false, 1, 3, false},
        {"delete on the server", kCrypt, UnloadChoice{true, false}, false, 1, 4, false},
        {"a copy saved", kCrypt, UnloadChoice{false, true}, false, 1, 3, true},
        {"withdrawn while asked", kCrypt, UnloadChoice{true, true}, true, 1, 0, false},
        // The durodive stays on the server while its copy is not safe.
        {"a copy that failed", kCrypt, UnloadChoice{true, true}, false, 1, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSenders senders;
        RecordingPages pages;
        GameIdentity identity;
        identity.game = kGame;
        identity.player = identity.referee = kReferee;
        DurodIveLists lists(senders, identity, pages);
        Replica replica("DURODIVE_ID");
        lists.SetLists(&replica, nullptr);
        // The order matters: Crypt is opened last and so is the current page, which makes an
        // unload of Cellar the case of another durodive's page.
        for (const auto& [id, label] : {std::pair(kCellar, "Cellar"), std::pair(kCrypt, "Crypt")}) {
            replica[id.str()] = DurodIveRowOf(id, true, label, kNewMask);
            lists.OnDurodIveChange(L::Added, replica[id.str()], nullptr);
        }
        pages.mapImage = kImage;
        pages.answer = c.answer;
        pages.copySaves = !c.copyFails;
        // Delivers the deletion while the question is still open, as can happen when the list
        // changes during a dialog. The unload has to look the durodive up again after the answer,
        // and then neither copies nor sends.
        if (c.withdrawnWhileAsked)
            pages.whileAsked = [&] {
                lists.OnDurodIveChange(L::Deleted, DurodIveRowOf(kCrypt, true, "Crypt", kNewMask),
                                       nullptr);
            };

        lists.Unload(c.unloaded);
        EXPECT_EQ(c.questions, pages.questions);
        const std::vector<NetMsg> deletes = senders.On(GameQueue::DurodIveDelete);
        ASSERT_EQ(c.fields ? 1u : 0u, deletes.size());
        if (c.fields) {
            // This request is sent at once, unlike the deletion of an object list, which goes out
            // delayed.
            EXPECT_FALSE(senders.Sent().back().delayed);
            EXPECT_EQ(c.fields, deletes[0].getFieldCount());
            EXPECT_EQ(kCrypt.str(), Text(deletes[0], "DURODIVE_ID"));
            EXPECT_EQ(kGame.str(), Text(deletes[0], "GAME_ID"));
            EXPECT_EQ("Crypt", Text(deletes[0], "LABEL"));
            EXPECT_EQ(c.fields == 4 ? kImage.str() : "<absent>", Text(deletes[0], "RESOURCE_ID"));
        }
        EXPECT_EQ(c.copied ? std::vector<TTID>{kCrypt} : std::vector<TTID>(), pages.copies);
        if (c.fields) {
            // The request alone changes nothing on the screen. Crypt stays open until the list
            // reports its row as deleted.
            EXPECT_EQ((V{"Cellar", "*Crypt"}), pages.Shown()) << "the page goes with the row";
        }
    }
}

// The kept record has to come first: opening the durodive then merges the row into it and does not
// start from an empty record.
TEST_F(DurodIveListsTest, TheRefereesKeptRecordKeepsItsAreasWhenTheRowOpensIt)
{
    As(kReferee);
    DurodIveFile record;
    record.DurodIveId = kCrypt;
    record.Name = "Crypt of old";
    record.Description = "Cold stone.";
    record.GridSize = ttSize(64, 64);
    record.MapLayout.emplace_back(TTID("AreaAreaAreaAreaArea"), "Vault", "Dark.", "A trap.");
    lists_.KeepRecord(record);
    Durodive(L::Added, kCrypt, true, "Crypt");
    const DurodIveParameters* p = lists_.Parameters(kCrypt);
    ASSERT_NE(nullptr, p);
    ASSERT_EQ(1u, p->MapLayout.size());
    // The row has no areas and no description, so both can only have come from the kept record.
    EXPECT_EQ("Vault", p->MapLayout[0].Label);
    EXPECT_EQ("Cold stone.", p->Description);
    EXPECT_EQ("Crypt", p->Name) << "the row's fields replace the record's";
    // The row has no grid fields, so this expects the width read for an absent field to replace
    // the 64 of the record.
    EXPECT_EQ(ReadDurodIveFields(DurodIveRowOf(kCrypt, true, "Crypt", kNewMask)).gridSize.width,
              p->GridSize.width);
}
