// The main frame's durodives and handouts, fed with list events as the
// durodive and handout lists deliver them (their replicas held by the test):
// who gets which "&DurodIves" and "&Handouts" entries and pages, retitles,
// fog masks, the records made from the rows, hidden pages, the menus' cap,
// and the requests: the add of a durodive file and its reply, the object
// list's deletion and the unload, caught on their way to the broker; and
// the dialogs over a page while a list event withdraws the page.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <cms/cms.h>
#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/campaign/AppResourceStore.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/DlgPopupProperties.h"
#include "DurodIve/durodive/DlgToken.h"
#include "DurodIve/durodive/DlgUnloadDurodIve.h"
#include "DurodIve/durodive/FogGrid.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/session/AttackMenu.h"
#include "DurodIve/session/DurodIveAddRequest.h"
#include "GuiTestSupport.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetListener.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetServer.h"
#include "TtGameLib/tests/support/NetTestSupport.h"

namespace {

// The three identities decide the role: a frame whose own id equals kReferee acts as the
// referee's. The row helpers give their rows kMapImage as the picture; tests that need a picture
// to load put one in the store under an id of their own.
const TTID kGame("GGGGGGGGGGGGGGGGGGG8");
const TTID kReferee("rrrrrrrrrrrrrrrrrrr4");
const TTID kPlayer("ppppppppppppppppppp6");
const TTID kCellar("CellarCellarCellar01");
const TTID kCrypt("CryptCryptCryptCryp2");
const TTID kLetter("LetterLetterLetter03");
const TTID kMapImage("MapImageMapImageMap4");

// A list without a connection behind it. The fixture writes its rows directly, like a map from id
// text to message, and hands its address to the frame, which sees the same rows when a handler
// runs.
class Replica : public NetList
{
  public:
    explicit Replica(const char* key) : NetList(key) {}
    std::string GetName() const override { return "replica"; }
};

struct Row
{
    // Left implicit so that a test can write {kCellar, true, "Cellar"} where a Row is expected.
    // The defaults describe a 3 x 2 map that declares a mask but brings no mask bytes.
    Row(const TTID& i, bool a, const char* l, int c = 3, int r = 2, bool m = true,
        std::vector<uint8_t> data = {})
        : id(i), active(a), label(l), columns(c), rows(r), mask(m), maskData(std::move(data))
    {
    }
    TTID id;
    bool active;
    // The text is not copied, so it must outlive the Row; the tests pass literals.
    const char* label;
    int columns;  // map cells
    int rows;
    bool mask;
    std::vector<uint8_t> maskData;  // MASK_DATA when not empty
};

NetMsg DurodIveRowOf(const Row& r)
{
    NetMsg row;
    row.addString("DURODIVE_ID", r.id.str());
    row.addString("LABEL", r.label);
    row.addBool("ACTIVE", r.active);
    row.addString("IMAGE_ID", kMapImage.str());
    row.addI32("GRID_SIZE_X", 40);
    row.addI32("GRID_SIZE_Y", 40);
    row.addI32("MAP_SIZE_X", r.columns);
    row.addI32("MAP_SIZE_Y", r.rows);
    row.addBool("HAS_MASK", r.mask);
    // HAS_MASK and MASK_DATA are independent: with no bytes given the row may still say that it
    // has a mask, and the field is left out altogether rather than sent with length zero.
    if (!r.maskData.empty())
        row.addOpaque("MASK_DATA", r.maskData.data(), uint32_t(r.maskData.size()));
    return row;
}

// Carries no grid or mask fields, unlike a durodive's row.
NetMsg HandoutRowOf(const TTID& id, bool active, const char* label)
{
    NetMsg row;
    row.addString("HANDOUT_ID", id.str());
    row.addString("LABEL", label);
    row.addBool("ACTIVE", active);
    row.addString("IMAGE_ID", kMapImage.str());
    return row;
}

// Tests call MakeFrame first, then ConnectSenders if they look at requests, and then feed rows
// through Durodive or Handout. These change the replica and call the frame's list handler
// directly, so the menus and pages can be checked as soon as the call returns. Requests that the
// frame queues end up in sent_ and are read with Sent.
class DurodIvePagesTest : public guitest::FrameFixture<>
{
  protected:
    void MakeFrame(const TTID& own)
    {
        frame_ = FrameFixture::MakeFrame(
            {"Tavrinel Virtual Table Top", wxDefaultPosition, wxSize(900, 700)});
        // The identity has to be known before the first row arrives, because the handlers treat an
        // inactive row differently for the referee and for a player.
        frame_->SetGameIdentity(kGame, own, kReferee);
        frame_->Show();
        links_.durodives = &durodives_;
        links_.handouts = &handouts_;
        frame_->SetDurodIveLinks(links_);
    }
    void TearDown() override
    {
        // The order matters. The handler goes first so that no late event reaches a finished test,
        // then the frame gets empty links so that it keeps no pointer to a sender, and only then
        // are the senders deleted and the connection closed. Tests that loop over roles call this
        // themselves and reset connection_, so the framework's own call afterwards skips the
        // block.
        if (connection_) {
            wxTheApp->Unbind(EVT_NET_DELAYED_SEND, &DurodIvePagesTest::OnSend, this);
            frame_->SetDurodIveLinks(AppFrame::DurodIveLinks());
            game_.DeleteAll();
            connection_->close();
        }
        FrameFixture::TearDown();
    }
    // Senders on the test broker whose queued sends the test holds back.
    void ConnectSenders()
    {
        cms::ConnectionFactory factory(TestBrokerUrl());
        connection_ = factory.createConnection();
        connection_->start();
        game_.SetConnection(connection_.get());
        // The destination names are built from one stem for this fixture, so a listener made from
        // removeQueue_ hears the same queue that the delete sender writes to.
        const std::string stem = TestDestinationName("TEST.", "DurodIvePages");
        links_.add = game_.CreateSenderEvt(frame_, stem + ".SERVICE.DURODIVE.ADD", false);
        links_.remove = game_.CreateSenderEvt(frame_, stem + ".SERVICE.DURODIVE.DELETE", false);
        links_.startDynamic =
            game_.CreateSenderEvt(frame_, stem + ".SERVICE.NETLIST.START_DYNAMIC", false);
        links_.listDelete = game_.CreateSenderEvt(frame_, stem + ".SERVICE.NETLIST.DELETE", false);
        removeQueue_ = stem + ".SERVICE.DURODIVE.DELETE";
        // MakeFrame handed over the links while the senders were still null, so they are handed
        // over again now that the senders exist.
        frame_->SetDurodIveLinks(links_);
        sent_.clear();
        // Bound on the application because that is where the queued sends are delivered. OnSend
        // does not call Skip, so the event's processing ends there and the message stays off the
        // broker.
        wxTheApp->Bind(EVT_NET_DELAYED_SEND, &DurodIvePagesTest::OnSend, this);
    }
    void OnSend(NetListEventDelayedSend& event)
    {
        // The message is copied because the event and what it points to may be gone by the time
        // the test looks at it.
        sent_.push_back({event.GetSender(), *event.GetMsg()});
    }
    // The queued sends so far, after a marker send proved them all queued.
    std::vector<std::pair<NetSenderEvt*, NetMsg>> Sent()
    {
        // Queued events arrive in order, so once the marker is the last entry, everything queued
        // before it has arrived too. This makes an empty result meaningful without a fixed pause.
        // The marker is dropped and the record cleared, so a call reports what was queued since
        // the previous one. It needs ConnectSenders, which creates the sender used for the marker.
        NetMsg marker;
        marker.addString("MARKER", "1");
        links_.startDynamic->SendDelayed(marker);
        EXPECT_TRUE(guitest::WaitUntil(
            [&] { return !sent_.empty() && sent_.back().second.hasField("MARKER"); }, 5000));
        auto sent = sent_;
        if (!sent.empty())
            sent.pop_back();
        sent_.clear();
        return sent;
    }

    // One item event of the durodive list, the replica changed first as
    // the receiver does.
    void Durodive(int kind, const Row& r, const NetMsg* old = nullptr)
    {
        const NetMsg row = DurodIveRowOf(r);
        Apply(durodives_, kind, r.id, row, old, &AppFrame::OnListDurodIveUpdate);
    }
    void Handout(int kind, const TTID& id, bool active, const char* label,
                 const NetMsg* old = nullptr)
    {
        const NetMsg row = HandoutRowOf(id, active, label);
        Apply(handouts_, kind, id, row, old, &AppFrame::OnListHandoutUpdate);
    }
    void Apply(Replica& replica, int kind, const TTID& id, const NetMsg& row, const NetMsg* old,
               void (AppFrame::*handler)(NetListEvent&))
    {
        // The previous row is taken from the replica before it is changed, because the event has
        // to carry it. A row passed as old takes its place.
        NetMsg before;
        auto held = replica.find(id.str());
        if (held != replica.end())
            before = held->second;
        if (old)
            before = *old;
        // For a deletion the event carries no new row, just the one held until now. The Row a test
        // passes with the deletion serves for its id; its label and active flag do not reach the
        // handler.
        if (kind == NetListEventDeleted) {
            replica.erase(id.str());
            NetListEvent event(kind, EVT_NET_LIST_ITEM, nullptr, &before);
            (frame_->*handler)(event);
            return;
        }
        replica[id.str()] = row;
        // An added row has no predecessor, so the old row is null for it even if the replica
        // already held that id.
        NetListEvent event(kind, EVT_NET_LIST_ITEM, &row,
                           kind == NetListEventChanged ? &before : nullptr);
        (frame_->*handler)(event);
    }

    wxAuiNotebook& Notebook() { return *AppFrameTestAccess::Notebook(*frame_); }
    // The labels of the entries after the fixed items of a menu.
    std::vector<wxString> Entries(wxMenu* menu, int first, int last)
    {
        std::vector<wxString> labels;
        // The menus also hold fixed items, and the id range, with both ends included, tells the
        // entries from them. GetItemLabelText strips the mnemonic marks and accelerators, so the
        // result compares with the plain label.
        for (const wxMenuItem* item : menu->GetMenuItems())
            if (item->GetId() >= first && item->GetId() <= last)
                labels.push_back(item->GetItemLabelText());
        return labels;
    }
    std::vector<wxString> DurodIveEntries()
    {
        // The range 6874 to 6974 holds 101 ids, and the handouts' range begins at the very next
        // one, 6975.
        return Entries(AppFrameTestAccess::DurodIvesMenu(*frame_), 6874, 6974);
    }
    std::vector<wxString> HandoutEntries()
    {
        return Entries(AppFrameTestAccess::HandoutsMenu(*frame_), 6975, 7075);
    }
    // The notebook's durodive and handout pages as "title" (the selected
    // one as "*title").
    std::vector<wxString> Pages()
    {
        std::vector<wxString> titles;
        for (size_t i = 0; i < Notebook().GetPageCount(); ++i) {
            // Other kinds of page share the notebook and are passed over. A page closed by Hide is
            // not in the notebook, so it is missing here although FindDurodIvePage may still
            // return it.
            if (!dynamic_cast<AppPanelDurodIve*>(Notebook().GetPage(i)))
                continue;
            const bool selected = int(i) == Notebook().GetSelection();
            titles.push_back((selected ? "*" : "") + Notebook().GetPageText(i));
        }
        return titles;
    }
    // Stands for the user closing the tab. With true as the second argument the page is taken out
    // of the notebook but stays alive and can still be found by its id.
    void Hide(const TTID& id) { frame_->RemoveDurodIve(id, true); }
    // The player's own token placed on the durodive's page and selected, then
    // double-clicked (with Shift when shift).
    void DoubleClickOwnToken(const TTID& durodive, bool shift)
    {
        // FindDurodIvePage is dereferenced unchecked, so the durodive must have an open page.
        WndDurodIve& window = *frame_->FindDurodIvePage(durodive)->GetWindow();
        const TTID id("TokenOwnTokenOwnToke");
        ObjectToken token(id, &window, kMapImage, ttPoint(40, 40), ttSize(40, 40), TTID(), 0);
        token.Owner = kPlayer;
        window.AddObject(token);
        // The selection is the window's own object, looked up by id, and not the local token,
        // which ends with this function.
        window.SetSelection(window.FindObject(id));
        // The token starts at (40, 40) and measures 40 x 40, so its centre on the map is (60, 60).
        // The conversion to screen coordinates makes the click hit whatever the window's zoom and
        // scroll position are.
        const DurodIvePointD centre = window.MapToScreen({60.0, 60.0});
        wxMouseEvent click(wxEVT_LEFT_DCLICK);
        click.SetPosition(wxPoint(wxRound(centre.x), wxRound(centre.y)));
        click.m_leftDown = true;
        click.SetShiftDown(shift);
        click.SetEventObject(&window);
        // The event is processed at once and not queued, so when it opens a modal dialog this call
        // returns after that dialog has ended. RunWithdrawingDuring depends on that.
        window.GetEventHandler()->ProcessEvent(click);
    }
    // Lets the next modal dialog run its loop, and from inside it calls
    // withdraw, as a list event that arrives meanwhile is handled; a dialog
    // still open 20 s later is ended with wxID_ABORT. The dialogs that ran.
    int RunWithdrawingDuring(const std::function<void()>& open,
                             const std::function<void()>& withdraw)
    {
        int shown = 0;
        bool withdrawn = false;
        // A weak reference, because the dialog can be destroyed along with its page while the
        // timers still wait; it then reads as null instead of dangling.
        wxWeakRef<wxDialog> running;
        // A timer, not an idle call: a page's drawing under load can keep
        // the loop from ever being idle.
        wxTimer arrives;
        arrives.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            withdraw();
            withdrawn = true;
        });
        // Answering wxID_NONE lets the dialog run its real loop. The timer starts here, when the
        // dialog is about to run, so that 100 ms later the withdrawal is handled inside that loop,
        // nested in the code that opened the dialog.
        guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
            ++shown;
            running = dialog;
            arrives.StartOnce(100);
            return int(wxID_NONE);
        });
        wxTimer stuck;
        stuck.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            ADD_FAILURE() << "the dialog outlived its page";
            if (running && running->IsModal())
                running->EndModal(wxID_ABORT);
        });
        // Keeps a dialog that ignores the withdrawal from blocking the whole run: after 20 s the
        // test fails and the dialog is ended by force. The timer is stopped as soon as open
        // returns, so a slow withdrawal afterwards is not reported as a stuck dialog.
        stuck.StartOnce(20000);
        open();
        stuck.Stop();
        // A withdrawal that the dialog's loop left undone runs before its
        // state goes.
        EXPECT_TRUE(guitest::WaitUntil([&] { return withdrawn; }, 20000));
        return shown;
    }

    AppFrame* frame_ = nullptr;
    Replica durodives_{"DURODIVE_ID"};
    Replica handouts_{"HANDOUT_ID"};
    // Kept as a member because it is handed over twice, first with the lists alone and then with
    // the senders added. The frame reaches the replicas above through the pointers in it.
    AppFrame::DurodIveLinks links_;
    // Creates the senders and listeners and deletes them in DeleteAll. After that the sender
    // pointers in links_ must not be used.
    NetServer game_;
    std::unique_ptr<cms::Connection> connection_;
    std::string removeQueue_;
    // The sender pointers are for comparison with those in links_, to tell which request was made;
    // the messages are copies.
    std::vector<std::pair<NetSenderEvt*, NetMsg>> sent_;
};

using V = std::vector<wxString>;

}  // namespace

TEST_F(DurodIvePagesTest, APlayerSeesActiveDurodivesOnly)
{
    MakeFrame(kPlayer);
    struct Step
    {
        int kind;
        bool active;
        const char* label;
        bool hideBefore;  // the player closes the page's tab first
        V entries, pages;
    };
    // The steps form one history: a step starts from the menu and pages the step before it left
    // behind, so they cannot be reordered or run alone. An inactive row gives the player neither
    // entry nor page, and turning inactive takes both away.
    const Step steps[] = {
        {NetListEventAdded, false, "Cellar", false, {}, {}},
        {NetListEventChanged, false, "Cellar", false, {}, {}},
        {NetListEventChanged, true, "Cellar", false, {"Cellar"}, {"*Cellar"}},
        {NetListEventChanged, true, "Wet Cellar", false, {"Wet Cellar"}, {"*Wet Cellar"}},
        // A closed page stays closed while the row stays active; without a
        // shown page nothing is retitled.
        {NetListEventChanged, true, "Dry Cellar", true, {"Wet Cellar"}, {}},
        {NetListEventChanged, false, "Dry Cellar", false, {}, {}},
        {NetListEventChanged, true, "Cellar", false, {"Cellar"}, {"*Cellar"}},
        {NetListEventDeleted, true, "Cellar", false, {}, {}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(::testing::Message() << "step " << i);
        // The tab is closed before the event is sent, so the step shows what the event does to a
        // page that is already hidden. The label change to "Dry Cellar" then leaves the entry at
        // "Wet Cellar" and opens nothing.
        if (s.hideBefore)
            Hide(kCellar);
        Row row{kCellar, s.active, s.label};
        Durodive(s.kind, row);
        EXPECT_EQ(s.entries, DurodIveEntries());
        EXPECT_EQ(s.pages, Pages());
    }
    EXPECT_EQ(nullptr, frame_->FindDurodIvePage(kCellar)) << "the hidden page went with the row";
    ASSERT_NE(nullptr, frame_->FindDurodIveParameters(kCellar)) << "the record stays";
}

TEST_F(DurodIvePagesTest, TheRefereeSeesEveryDurodiveAndReopensAClosedOne)
{
    MakeFrame(kReferee);
    // For the referee an inactive row gets its entry and page as well. The page opened last
    // becomes the selected one, hence the star on Crypt below.
    Durodive(NetListEventAdded, {kCellar, false, "Cellar"});
    Durodive(NetListEventAdded, {kCrypt, true, "Crypt"});
    EXPECT_EQ((V{"Cellar", "Crypt"}), DurodIveEntries());
    EXPECT_EQ((V{"Cellar", "*Crypt"}), Pages());

    // An inactive row opens its page but neither retitles nor re-masks it.
    Durodive(NetListEventChanged, {kCellar, false, "Renamed"});
    EXPECT_EQ((V{"Cellar", "Crypt"}), DurodIveEntries());

    Hide(kCellar);
    AppPanelDurodIve* closed = frame_->FindDurodIvePage(kCellar);
    ASSERT_NE(nullptr, closed) << "a closed page stays open";
    EXPECT_EQ((V{"*Crypt"}), Pages());
    // The test expects the old page to be destroyed, so it watches it through a weak reference;
    // the plain pointer must not be used after the next event.
    wxWeakRef<AppPanelDurodIve> old(closed);
    Durodive(NetListEventChanged, {kCellar, true, "Lit Cellar"});
    EXPECT_EQ((V{"Lit Cellar", "Crypt"}), DurodIveEntries());
    // The replacement page is added at the end, so the tabs now read Crypt, Lit Cellar, while the
    // menu keeps its entry in the old place and merely changes the label.
    EXPECT_EQ((V{"Crypt", "*Lit Cellar"}), Pages());
    EXPECT_FALSE(old) << "the hidden page went before the new one opened";
    EXPECT_NE(nullptr, frame_->FindDurodIvePage(kCellar));

    // The menu entry shows a page again: the hidden one goes, a new one opens.
    Hide(kCrypt);
    // Entry ids count up from 6874, so 6875 is the second entry, Crypt. The handler is called
    // directly with the event a click would produce.
    wxCommandEvent menu(wxEVT_MENU, 6875);
    frame_->OnMenuDurodIve(menu);
    EXPECT_EQ((V{"Lit Cellar", "*Crypt"}), Pages());
}

TEST_F(DurodIvePagesTest, ADeletedRowDropsTheObjectListOnlyForTheReferee)
{
    for (const TTID& own : {kReferee, kPlayer}) {
        SCOPED_TRACE(own == kReferee ? "referee" : "player");
        MakeFrame(own);
        ConnectSenders();
        Durodive(NetListEventAdded, {kCellar, true, "Cellar"});
        // Empties the record of whatever opening the page queued, so that the next call shows the
        // deletion's requests alone.
        Sent();
        Durodive(NetListEventDeleted, {kCellar, true, "Cellar"});
        const auto sent = Sent();
        if (own == kReferee) {
            // The referee's frame asks the server to delete the list that holds the durodive's
            // objects, named by the prefix tto_ and the id. The request has that one field. A
            // player's frame must not ask, since the list is shared.
            ASSERT_EQ(1u, sent.size());
            EXPECT_EQ(links_.listDelete, sent[0].first);
            EXPECT_EQ("tto_" + kCellar.str(), sent[0].second.getValueText("LIST_NAME", ""));
            EXPECT_EQ(1u, sent[0].second.getFieldCount());
        } else {
            EXPECT_TRUE(sent.empty());
        }
        EXPECT_TRUE(DurodIveEntries().empty());
        EXPECT_TRUE(Pages().empty());
        // The second role needs a new frame and new senders, so the fixture is taken down by hand.
        // Resetting the connection and clearing the replica afterwards keeps the next round from
        // closing the old connection again or finding the first round's row.
        TearDown();
        frame_ = nullptr;
        connection_.reset();
        durodives_.clear();
    }
}

TEST_F(DurodIvePagesTest, MasksOfTheGridsLengthReachShownAndHiddenPages)
{
    MakeFrame(kPlayer);
    // 3 x 2 cells: 6 x 4 half cells, one byte a row.
    Durodive(NetListEventAdded, {kCellar, true, "Cellar", 3, 2, true, {0x80, 0, 0, 0}});
    AppPanelDurodIve* page = frame_->FindDurodIvePage(kCellar);
    ASSERT_NE(nullptr, page);
    ASSERT_NE(nullptr, page->GetWindow());
    // A reference to the live grid, so the checks below see later masks without fetching it again.
    // It stays valid because the page is changed and then hidden in this test, but not replaced.
    const BitGrid& fog = page->GetWindow()->Fog().Grid();
    ASSERT_EQ(6, fog.GetWidth());
    ASSERT_EQ(4, fog.GetRowCount());
    EXPECT_TRUE(fog.Get(0, 0)) << "the opening row's mask";

    // The highest bit is the leftmost half cell. In the last of the four bytes 0x04 is 0x80
    // shifted right by five, which is column 5 of row 3, the bottom right corner. The first byte
    // is now zero, so the corner set by the opening mask clears.
    Durodive(NetListEventChanged, {kCellar, true, "Cellar", 3, 2, true, {0, 0, 0, 0x04}});
    EXPECT_FALSE(fog.Get(0, 0));
    EXPECT_TRUE(fog.Get(5, 3));

    // Whole cells (the length of a 3 x 2 grid): not this grid.
    Durodive(NetListEventChanged, {kCellar, true, "Cellar", 3, 2, true, {0xff, 0xff}});
    EXPECT_TRUE(fog.Get(5, 3));
    EXPECT_FALSE(fog.Get(0, 0));

    Hide(kCellar);
    Durodive(NetListEventChanged, {kCellar, true, "Cellar", 3, 2, true, {0xff, 0, 0, 0}});
    EXPECT_TRUE(fog.Get(0, 0)) << "a hidden page takes the mask too";
}

TEST_F(DurodIvePagesTest, OpeningTakesTheRowsFieldsOrTheirDefaults)
{
    MakeFrame(kReferee);
    Durodive(NetListEventAdded, {kCellar, true, "Cellar", 7, 5});
    ASSERT_NE(nullptr, frame_->FindDurodIveParameters(kCellar));
    DurodIveParameters& seed = *frame_->FindDurodIveParameters(kCellar);
    EXPECT_EQ(ttSize(7, 5), seed.MapSize);
    EXPECT_EQ(ttSize(40, 40), seed.GridSize);
    EXPECT_TRUE(seed.HasMask);
    EXPECT_EQ(kMapImage, seed.ImageId);
    // Written straight into the record, since the rows carry no such field. Finding it again after
    // the reopening shows that the existing record is updated and not replaced by a new one.
    seed.Description = "kept";

    // A row without the grid fields: their defaults, not the earlier values.
    NetMsg bare;
    bare.addString("DURODIVE_ID", kCellar.str());
    // Opening an id that already has a page replaces the page. Fields missing from the row fall
    // back to their defaults, so the map size goes from 7 x 5 to 50 x 50 and the picture id
    // becomes empty.
    frame_->OpenDurodIve(kCellar, bare, false);
    const DurodIveParameters& p = *frame_->FindDurodIveParameters(kCellar);
    EXPECT_EQ(ttSize(50, 50), p.MapSize);
    EXPECT_EQ(ttSize(50, 50), p.GridSize);
    EXPECT_EQ(ttPoint(0, 0), p.GridOffset);
    EXPECT_FALSE(p.HasMask);
    EXPECT_TRUE(p.ImageId.IsEmpty());
    EXPECT_EQ("", p.Name) << "no label on opening";
    EXPECT_EQ("kept", p.Description);
    EXPECT_FALSE(p.IsHandout);
    EXPECT_EQ(1u, Pages().size()) << "the page of the id was replaced";

    // A handout's page: kind 16, every grid field at its default.
    frame_->OpenDurodIve(kLetter, DurodIveRowOf({kLetter, true, "Letter", 9, 9, true}), true);
    const DurodIveParameters& h = *frame_->FindDurodIveParameters(kLetter);
    EXPECT_EQ(ttSize(50, 50), h.MapSize);
    EXPECT_EQ(ttSize(50, 50), h.GridSize);
    EXPECT_FALSE(h.HasMask);
    EXPECT_TRUE(h.IsHandout);
    ASSERT_NE(nullptr, frame_->FindDurodIvePage(kLetter));
    EXPECT_EQ(APP_PANEL_HANDOUT, frame_->FindDurodIvePage(kLetter)->GetKind());
    EXPECT_EQ(frame_->FindDurodIvePage(kLetter), frame_->IsPageOpen(kLetter));
    // The new page is put directly behind the one already open.
    EXPECT_EQ(1, frame_->GetPageIndex(kLetter) - frame_->GetPageIndex(kCellar));
}

TEST_F(DurodIvePagesTest, HandoutsShowWhileActiveForEveryone)
{
    for (const TTID& own : {kReferee, kPlayer}) {
        SCOPED_TRACE(own == kReferee ? "referee" : "player");
        MakeFrame(own);
        struct Step
        {
            int kind;
            bool active;
            const char* label;
            bool hideBefore;
            V entries, pages;
        };
        // As with the durodives, the steps build on one another. The difference lies in the roles:
        // the same table has to hold for the referee too, who gets no entry for an inactive
        // handout although an inactive durodive would show.
        const Step steps[] = {
            {NetListEventAdded, false, "Letter", false, {}, {}},
            {NetListEventChanged, false, "Torn Letter", false, {}, {}},
            // Shared after it was listed.
            {NetListEventChanged, true, "Letter", false, {"Letter"}, {"*Letter"}},
            {NetListEventChanged, true, "Letter", false, {"Letter"}, {"*Letter"}},
            {NetListEventChanged, true, "Old Letter", false, {"Old Letter"}, {"*Old Letter"}},
            // Withdrawn: gone for the players too.
            {NetListEventChanged, false, "Old Letter", false, {}, {}},
            {NetListEventChanged, true, "Letter", false, {"Letter"}, {"*Letter"}},
            // Deleted after its tab was closed: the entry and the page go.
            {NetListEventDeleted, true, "Letter", true, {}, {}},
        };
        for (size_t i = 0; i < std::size(steps); ++i) {
            const Step& s = steps[i];
            SCOPED_TRACE(::testing::Message() << "step " << i);
            if (s.hideBefore)
                Hide(kLetter);
            Handout(s.kind, kLetter, s.active, s.label);
            EXPECT_EQ(s.entries, HandoutEntries());
            EXPECT_EQ(s.pages, Pages());
        }
        EXPECT_EQ(nullptr, frame_->FindDurodIvePage(kLetter));
        // There is no connection in this test, so the teardown is just the base fixture's. The
        // handout replica has to be cleared because it belongs to the test and not to the frame.
        TearDown();
        frame_ = nullptr;
        handouts_.clear();
    }
}

TEST_F(DurodIvePagesTest, MenusHoldAtMost101EntriesFromTheirFirstIds)
{
    MakeFrame(kReferee);
    // The handout comes first so that it already holds id 6975 when the durodives fill their own
    // range up to 6974.
    Handout(NetListEventAdded, kLetter, true, "Letter");
    EXPECT_EQ(kLetter, TTID(frame_->FindDurodIvePage(kLetter)->GetObjectId()));
    EXPECT_NE(nullptr, AppFrameTestAccess::HandoutsMenu(*frame_)->FindItem(6975))
        << "the first handout entry";

    guitest::ScopedExpectLogErrors full;
    // One row more than the range holds. The first 101 take 6874 to 6974; the last would need
    // 6975, so it gets no entry and an error is logged, which the guard above expects.
    for (int n = 0; n < 102; ++n) {
        char id[21];
        // Three letters and seventeen digits make the twenty characters of an id, and the buffer
        // has one more for the closing zero.
        std::snprintf(id, sizeof id, "Map%017d", n);
        NetMsg row;
        row.addString("DURODIVE_ID", id);
        row.addString("LABEL", "Map");
        row.addBool("ACTIVE", false);
        // The replica is filled before the handler runs, in the same order as Apply keeps.
        durodives_[id] = row;
        NetListEvent event(NetListEventAdded, EVT_NET_LIST_ITEM, &row, nullptr);
        frame_->OnListDurodIveUpdate(event);
    }
    EXPECT_EQ(101u, DurodIveEntries().size());
    wxMenu* handouts = AppFrameTestAccess::HandoutsMenu(*frame_);
    EXPECT_EQ("Letter", handouts->FindItem(6975)->GetItemLabelText())
        << "the 102nd durodive did not take the first handout id";
    EXPECT_EQ(nullptr, AppFrameTestAccess::DurodIvesMenu(*frame_)->FindItem(6975));
}

TEST_F(DurodIvePagesTest, AddingADurodiveFileAndTheReply)
{
    MakeFrame(kReferee);
    ConnectSenders();
    // A small durodive made here: a picture and its record beside it.
    const wxString folder = wxFileName(guitest::ScratchDir(), "instant").GetFullPath();
    wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    const wxString picture = wxFileName(folder, "map.png").GetFullPath();
    ASSERT_TRUE(wxImage(80, 40).SaveFile(picture, wxBITMAP_TYPE_PNG));
    DurodIveFile record;
    record.DurodIveId = kCellar;
    record.ImageId = kMapImage;
    record.ImageFile = picture;
    record.Name = "Cellar";
    // The picture is 80 x 40 pixels, so cells of 40 pixels give a map of 2 x 1, which is the map
    // size set next.
    record.GridSize = ttSize(40, 40);
    record.MapSize = ttSize(2, 1);
    record.HasMask = true;
    const wxString path = wxFileName(folder, "cellar.xml").GetFullPath();
    ASSERT_TRUE(record.Save(path));

    // A true result means that the file was read and the request queued. What the server says
    // comes later as a separate reply, which the test delivers by hand further down.
    ASSERT_TRUE(frame_->AddDurodIveFile(path));
    auto sent = Sent();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(links_.add, sent[0].first);
    const NetMsg& add = sent[0].second;
    EXPECT_EQ(kCellar.str(), add.getValueText("DURODIVE_ID", ""));
    EXPECT_EQ(kGame.str(), add.getValueText("GAME_ID", ""));
    EXPECT_EQ(kMapImage.str(), add.getValueText("IMAGE_ID", ""));
    EXPECT_EQ("Cellar", add.getValueText("LABEL", ""));
    const uint8_t* mask = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(NETMSG_OK, add.getOpaque("MASK_DATA", mask, length));
    // The mask has one byte for a row of up to eight half cells. The 2 x 1 map has two rows of
    // four half cells, so two bytes are sent although the record itself came with no mask data set
    // here.
    EXPECT_EQ(2u, length) << "4 x 2 half cells";
    const NetMsg* resource = nullptr;
    ASSERT_EQ(NETMSG_OK, add.getMsg("RESOURCE", resource));
    // The picture travels inside the same request as a nested message, so the server receives the
    // durodive and its resource together.
    EXPECT_EQ(kMapImage.str(), resource->getValueText("RESOURCE_ID", ""));

    // The reply starts the object list on the server.
    NetMsg reply;
    reply.addI32("CODE", 0);
    reply.addString("TABLE_NAME", "tto_" + kCellar.str());
    reply.addString("GAME_ID", kGame.str());
    // The reply is built here and passed straight to the handler, because the request was held
    // back and no server will answer it. The frame sends the table name and game id of the reply
    // on to start the list.
    NetServerSenderEvent ok(links_.add, links_.add->GetId(), 0, "", &reply, nullptr,
                            EVT_NET_SENDER);
    frame_->OnNetDurodIveAdd(ok);
    sent = Sent();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(links_.startDynamic, sent[0].first);
    EXPECT_EQ(2u, sent[0].second.getFieldCount());
    EXPECT_EQ("tto_" + kCellar.str(), sent[0].second.getValueText("TABLE_NAME", ""));
    EXPECT_EQ(kGame.str(), sent[0].second.getValueText("GAME_ID", ""));

    // A refused add starts nothing and tells the referee.
    NetMsg refusal;
    refusal.addI32("CODE", 5);
    refusal.addString("REASON", "Only the referee may do this.");
    NetServerSenderEvent refused(links_.add, links_.add->GetId(), 5, "", &refusal, nullptr,
                                 EVT_NET_SENDER);
    frame_->OnNetDurodIveAdd(refused);
    // Checked before the status bar so that a start request sent in spite of the refusal would be
    // caught; Sent waits for its marker, so the empty result is not a matter of timing.
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(frame_->GetStatusBar()->GetStatusText(0).Contains("FAILED"));

    guitest::ScopedExpectLogErrors missing;
    EXPECT_FALSE(frame_->AddDurodIveFile(wxFileName(folder, "none.xml").GetFullPath()));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(DurodIvePagesTest, UnloadAsksSavesIntoTheCampaignAndSendsTheDelete)
{
    MakeFrame(kReferee);
    ConnectSenders();
    const wxString campaign = wxFileName(guitest::ScratchDir(), "campaign").GetFullPath();
    wxFileName::Mkdir(campaign, 0700, wxPATH_MKDIR_FULL);
    // Ties the game to a folder. The copies go to the folder named in these settings, so the test
    // steers them by writing the settings again.
    ASSERT_TRUE(wxGetApp().GetConfig().WriteGameSettings(kGame, campaign));
    // The delete requests, as the service would take them.
    EventRecorder service;
    // The delete request does not turn up among the sends that OnSend holds back, so it is awaited
    // at its real destination. The listener reports to a local recorder and therefore has to be
    // deleted before this function returns.
    NetListenerEvt* listener = game_.CreateListenerEvt(&service, removeQueue_, false);
    ASSERT_NE(nullptr, listener);
    listener->StartListening();
    const auto& requests = service.listener;

    Durodive(NetListEventAdded, {kCellar, true, "Cellar"});
    Durodive(NetListEventAdded, {kCrypt, true, "Crypt"});
    {
        // The current page shows another durodive: no question, nothing sent.
        guitest::ScopedExpectLogErrors refused;
        // Crypt was added last and is the selected page, so a request to unload Cellar does not
        // match the current page and is refused with a logged error.
        frame_->DoUnloadDurodIve(kCellar);
    }

    bool deleteOnServer = false, saveCopy = false;
    int asked = 0;
    std::vector<wxString> told;
    // The flags are captured by reference, so changing them between the calls changes how the same
    // handler fills in the next question. The failure notice is told apart by its title and is not
    // counted as a question.
    guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
        if (dialog->GetTitle() == "Cannot Save a Copy!") {
            told.push_back(dialog->GetTitle());
            return int(wxID_OK);
        }
        ++asked;
        EXPECT_EQ("Unload (Unshare) DurodIve and Reclaim Space", dialog->GetTitle());
        static_cast<wxCheckBox*>(dialog->FindWindow(DlgUnloadDurodIve::ID_DELETE_ON_SERVER))
            ->SetValue(deleteOnServer);
        static_cast<wxCheckBox*>(dialog->FindWindow(DlgUnloadDurodIve::ID_SAVE_COPY))
            ->SetValue(saveCopy);
        return int(wxID_OK);
    });
    // The copies in the campaign folder, named after the durodive and the
    // time.
    auto copies = [&] {
        wxArrayString found;
        // The space before the star belongs to the pattern: it separates the durodive's name from
        // the rest of the file name.
        wxDir::GetAllFiles(campaign, &found, "Crypt *.xml", wxDIR_FILES);
        return found;
    };
    frame_->DoUnloadDurodIve(kCrypt);
    EXPECT_EQ(1, asked);
    ASSERT_TRUE(guitest::WaitUntil([&] { return requests.size() == 1; }, 5000));
    const NetMsg& first = *requests[0]->GetMsg();
    // With both boxes clear the request holds the three fields checked below and nothing else, and
    // no file is written. The picture's id is added when deletion on the server is ticked, as the
    // third call shows.
    EXPECT_EQ(3u, first.getFieldCount());
    EXPECT_EQ(kCrypt.str(), first.getValueText("DURODIVE_ID", ""));
    EXPECT_EQ(kGame.str(), first.getValueText("GAME_ID", ""));
    EXPECT_EQ("Crypt", first.getValueText("LABEL", ""));
    EXPECT_TRUE(copies().empty());

    // A copy that cannot be saved (the campaign "folder" is a file): the
    // user is told and the durodive stays on the server.
    const wxString blocked = wxFileName(guitest::ScratchDir(), "blocked").GetFullPath();
    // Creates an empty file where the folder should be, so that no file can be written inside it.
    ASSERT_TRUE(wxFFile(blocked, "w").Close());
    ASSERT_TRUE(wxGetApp().GetConfig().WriteGameSettings(kGame, blocked));
    deleteOnServer = saveCopy = true;
    {
        guitest::ScopedExpectLogErrors failed;
        frame_->DoUnloadDurodIve(kCrypt);
    }
    EXPECT_EQ(std::vector<wxString>{"Cannot Save a Copy!"}, told);
    // The absence of a request cannot be waited for, so the event loop runs for a while to give an
    // unwanted one time to arrive. The count of 1 is the request from the first call.
    guitest::PumpFor(300);
    EXPECT_EQ(1u, requests.size()) << "no delete without the copy";
    ASSERT_TRUE(wxGetApp().GetConfig().WriteGameSettings(kGame, campaign));

    frame_->DoUnloadDurodIve(kCrypt);
    ASSERT_TRUE(guitest::WaitUntil([&] { return requests.size() == 2; }, 5000));
    EXPECT_EQ(kMapImage.str(), requests[1]->GetMsg()->getValueText("RESOURCE_ID", ""));
    ASSERT_EQ(1u, copies().size()) << "the copy is in the campaign folder";
    // Reading the copy back shows that it is a complete record and not just a file of the right
    // name.
    EXPECT_EQ(kCrypt, DurodIveFile(copies()[0]).DurodIveId);
    // Unloading sends the request but does not close the page itself. No deletion event was fed in
    // here, so both pages are still there.
    EXPECT_EQ((V{"Cellar", "*Crypt"}), Pages()) << "the page goes with the list's row";
    // Removes the listener while its recorder still exists. The fixture's teardown runs after the
    // locals are gone and would be too late for that.
    game_.DeleteAll();
}

TEST_F(DurodIvePagesTest, ATokenPopupEndsWithItsWithdrawnPageAndTheFrameGoesOn)
{
    MakeFrame(kPlayer);
    Durodive(NetListEventAdded, {kCellar, true, "Cellar"});
    Durodive(NetListEventAdded, {kCrypt, true, "Crypt"});
    // The player's own token on each page; a double click on the
    // selected token opens its popup.
    const auto popup = [&](const TTID& durodive) { DoubleClickOwnToken(durodive, false); };

    // The durodive goes inactive while the popup is open: the page goes,
    // taking neither the popup nor the code that opened it along.
    const int shown =
        RunWithdrawingDuring([&] { popup(kCrypt); },
                             [&] {
                                 // For a player a row turning inactive is enough to take the page
                                 // away, and here that happens while the page's own event handler
                                 // is still waiting for the popup to return.
                                 Durodive(NetListEventChanged, {kCrypt, false, "Crypt"});
                             });
    // Exactly one dialog ran: ending the popup early neither opens it again nor leads on to
    // another one.
    EXPECT_EQ(1, shown);
    EXPECT_EQ(nullptr, frame_->FindDurodIvePage(kCrypt));
    EXPECT_EQ((V{"*Cellar"}), Pages());

    // The frame goes on: the other page's popup opens and closes.
    int answered = 0;
    {
        guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
            ++answered;
            EXPECT_NE(nullptr, dynamic_cast<DlgPopupProperties*>(dialog));
            return int(wxID_CANCEL);
        });
        popup(kCellar);
    }
    EXPECT_EQ(1, answered);
    // Cancelling the popup also drops the selection, so a repeated double click has to select the
    // token again, which DoubleClickOwnToken does.
    EXPECT_EQ(nullptr, frame_->FindDurodIvePage(kCellar)->GetWindow()->GetSelection());
    // The withdrawn durodive can come back under the same id and opens a new page, so the forced
    // end left no stale entry behind.
    Durodive(NetListEventAdded, {kCrypt, true, "Crypt"});
    EXPECT_EQ((V{"Cellar", "*Crypt"}), Pages());
}

TEST_F(DurodIvePagesTest, ATokenSheetEndsWithItsWithdrawnPageAndTheFrameGoesOn)
{
    MakeFrame(kPlayer);
    Durodive(NetListEventAdded, {kCellar, true, "Cellar"});
    Durodive(NetListEventAdded, {kCrypt, true, "Crypt"});
    // A Shift+double click on the player's own token opens its token sheet
    // at once.
    const auto sheet = [&](const TTID& durodive) { DoubleClickOwnToken(durodive, true); };

    const int shown =
        RunWithdrawingDuring([&] { sheet(kCrypt); },
                             [&] {
                                 // The same withdrawal as in the popup test, but the open dialog
                                 // is now the token sheet, which is reached without the popup and
                                 // so has its own way of ending.
                                 Durodive(NetListEventChanged, {kCrypt, false, "Crypt"});
                             });
    EXPECT_EQ(1, shown);
    EXPECT_EQ(nullptr, frame_->FindDurodIvePage(kCrypt));
    EXPECT_EQ((V{"*Cellar"}), Pages());

    int answered = 0;
    {
        guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
            ++answered;
            // The dialog's type confirms that Shift leads to the sheet and not to the popup, so
            // the first half of the test did exercise the intended dialog.
            EXPECT_NE(nullptr, dynamic_cast<DlgToken*>(dialog));
            return int(wxID_CANCEL);
        });
        sheet(kCellar);
    }
    EXPECT_EQ(1, answered);
    EXPECT_EQ(nullptr, frame_->FindDurodIvePage(kCellar)->GetWindow()->GetSelection());
}

TEST_F(DurodIvePagesTest, TheContextMenuOffersTheCurrentTokensAttacksFromItsAssets)
{
    MakeFrame(kReferee);
    Durodive(NetListEventAdded, {kCellar, true, "Cellar"});
    WndDurodIve& window = *frame_->FindDurodIvePage(kCellar)->GetWindow();
    // A wolf made from a dire wolf's asset, whose parent is a wolf's; the
    // wolf's own attacks are none in the data dictionary.
    const TTID wolfAsset("WolfAssetWolfAssetWo");
    const TTID direAsset("DireWolfDireWolfDire");
    auto parent = std::make_shared<AppAsset>();
    parent->id = wolfAsset;
    parent->kind = "token";
    parent->attributes.SetString("attack000.name", "Bite");
    parent->attributes.SetString("attack000.damage", "2d4");
    auto dire = std::make_shared<AppAsset>();
    dire->id = direAsset;
    dire->kind = "token";
    dire->attributes.SetString("attack000.name", "Maul");
    dire->attributes.SetString("attack000.no-roll-to-hit", "1");
    dire->attributes.SetString("attack001.name", "Howl");
    dire->attributes.SetString("attack001.level", "2");
    // This link makes the wolf's asset the parent. The attacks are collected along the chain, so
    // the token made from the dire wolf's asset also gets Bite, listed after the asset's own Maul
    // and Howl.
    dire->attributes.SetString("parent_id", wolfAsset.str());
    frame_->GetAssetStore().AddAsset(parent);
    frame_->GetAssetStore().AddAsset(dire);
    const TTID wolf("WolfTokenWolfTokenWo");
    const TTID orc("OrcTokenOrcTokenOrcT");
    ObjectToken wolfToken(wolf, &window, kMapImage, ttPoint(0, 0), ttSize(40, 40), direAsset, 0,
                          "Wolf");
    // The orc has an empty asset id and serves as the target that is clicked; the attacks offered
    // are those of the current token.
    ObjectToken orcToken(orc, &window, kMapImage, ttPoint(80, 0), ttSize(40, 40), TTID(), 0, "Orc");
    window.AddObject(wolfToken);
    window.AddObject(orcToken);

    const auto entries = [&](const TTID& clicked) {
        std::vector<std::string> labels;
        // A null menu is a normal result, meaning that there is nothing to offer, and becomes an
        // empty list of labels.
        if (const std::unique_ptr<wxMenu> menu = frame_->BuildAttackMenu(clicked))
            for (const wxMenuItem* item : menu->GetMenuItems())
                labels.push_back(std::to_string(item->GetId()) + " " +
                                 item->GetItemLabel().utf8_string());
        return labels;
    };
    const auto label = [](int id, const char* name, const char* kind) {
        return std::to_string(id) + " " + AttackMenuLabel(name, kind).utf8_string();
    };
    // Without a current token there is no menu, and the map stays empty.
    EXPECT_TRUE(entries(orc).empty());
    EXPECT_TRUE(frame_->CurrentAttackMenuMap().empty());

    frame_->SetCurrentTokenId(wolf);
    // Ids run on from 6668, where the generic attack always stands first. The attributes choose
    // the kind: no-roll-to-hit makes Maul weapon damage, a level makes Howl a spell, and Bite with
    // plain damage is a weapon attack.
    EXPECT_EQ(entries(orc),
              (std::vector<std::string>{
                  label(6668, "Attack Orc", "Generic Attack"), label(6669, "Maul", "Weapon Damage"),
                  label(6670, "Howl", "Spell"), label(6671, "Bite", "Weapon Attack")}));
    ASSERT_EQ(frame_->CurrentAttackMenuMap().size(), 4u);
    // The map is keyed by menu id, so the handler of a chosen entry can find the attack behind it:
    // 6671 is the fourth entry, Bite.
    EXPECT_EQ(frame_->CurrentAttackMenuMap().at(6671).Name, "Bite");
    EXPECT_EQ(entries(wolf).front(), label(6668, "d20", "Generic Attack")) << "the wolf itself";
    EXPECT_TRUE(entries(TTID("NoSuchTokenNoSuchTok")).empty()) << "nothing was clicked";
    // The failed build also empties the map that the previous menu had filled, so an old menu id
    // can no longer be resolved to an attack.
    EXPECT_TRUE(frame_->CurrentAttackMenuMap().empty());
}

TEST_F(DurodIvePagesTest, TheUnloadQuestionEndsWithItsDeletedPageAndSendsNothing)
{
    MakeFrame(kReferee);
    ConnectSenders();
    EventRecorder service;
    NetListenerEvt* listener = game_.CreateListenerEvt(&service, removeQueue_, false);
    ASSERT_NE(nullptr, listener);
    listener->StartListening();
    Durodive(NetListEventAdded, {kCellar, true, "Cellar"});
    Durodive(NetListEventAdded, {kCrypt, true, "Crypt"});

    const int shown =
        RunWithdrawingDuring([&] { frame_->DoUnloadDurodIve(kCrypt); },
                             [&] {
                                 // A deletion is used because the referee keeps the page of a
                                 // durodive that merely turns inactive.
                                 Durodive(NetListEventDeleted, {kCrypt, true, "Crypt"});
                             });
    EXPECT_EQ(1, shown);
    EXPECT_EQ((V{"*Cellar"}), Pages());
    const auto sent = Sent();
    // This one request comes from the row's deletion. The unload itself has to give up when its
    // question ends without an answer.
    ASSERT_EQ(1u, sent.size()) << "only the object list's deletion";
    EXPECT_EQ(links_.listDelete, sent[0].first);

    // The frame goes on: the other durodive unloads.
    guitest::ScopedDialogAnswer answer([](wxDialog*) { return int(wxID_OK); });
    frame_->DoUnloadDurodIve(kCellar);
    // A delete request for Crypt would have been recorded before this one, so a count of 1 with
    // Cellar's id also proves that the interrupted unload sent nothing to the broker.
    ASSERT_TRUE(guitest::WaitUntil([&] { return service.listener.size() == 1; }, 5000));
    EXPECT_EQ(kCellar.str(), service.listener[0]->GetMsg()->getValueText("DURODIVE_ID", ""));
    game_.DeleteAll();
}

namespace {

// A real PNG of w x h, its header then made to declare declaredW x declaredH.
std::vector<uint8_t> PngDeclaringSize(int w, int h, uint32_t declaredW, uint32_t declaredH)
{
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), 90, 120, 30);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::vector<uint8_t> bytes(out.GetLength());
    out.CopyTo(bytes.data(), bytes.size());
    // A PNG file stores its width at byte 16 and its height at byte 20, four bytes each with the
    // highest first. For 8000, which is 0x1F40, the bytes become 0, 0, 0x1F and 0x40. When the
    // declared size equals the real one, the bytes do not change and the picture stays valid.
    for (int i = 0; i < 4; ++i) {
        bytes[size_t(16 + i)] = uint8_t(declaredW >> (24 - 8 * i));
        bytes[size_t(20 + i)] = uint8_t(declaredH >> (24 - 8 * i));
    }
    return bytes;
}

TEST_F(DurodIvePagesTest, HostileSizesOpenPagesWithoutAllocatingThem)
{
    MakeFrame(kReferee);
    // Declared before the pages open so that it also covers the destruction of the frame at the
    // end, when refused pictures may be logged again.
    const guitest::ScopedExpectLogErrors refusalsAreLogged;
    // A fogged map of 50 x 12,500,000 cells: the page opens without cells,
    // and the fog hides the whole map.
    Durodive(NetListEventAdded, {kCellar, true, "Cellar", 50, 12500000, true});
    AppPanelDurodIve* page = frame_->FindDurodIvePage(kCellar);
    ASSERT_NE(nullptr, page);
    ASSERT_NE(nullptr, page->GetWindow());
    const FogGrid& fog = page->GetWindow()->Fog();
    EXPECT_EQ(0, fog.Grid().GetWidth());
    EXPECT_EQ(0, fog.Grid().GetRowCount());
    // A missing grid must not read as a map without fog: the point is reported as hidden, so a
    // refused size never reveals anything to the players.
    EXPECT_TRUE(fog.IsHidden(ttPoint(10, 10)));
    EXPECT_EQ(ttSize(0, 0), page->GetWindow()->GetMapSize());
    Durodive(NetListEventChanged, {kCellar, true, "Cellar", 50, 12500000, true, {0xff, 0xff}});
    EXPECT_EQ(0, fog.Grid().GetRowCount()) << "no mask fits a grid that is not there";

    // Pictures: one the size it declares shows; one whose header declares
    // 8000 x 8000 (a few hundred bytes) is never decoded, as a map or as a
    // handout.
    const TTID good("GoodGoodGoodGoodGoo1");
    const TTID hostile("HostHostHostHostHos1");
    const std::vector<uint8_t> fine = PngDeclaringSize(64, 48, 64, 48);
    const std::vector<uint8_t> big = PngDeclaringSize(64, 48, 8000, 8000);
    frame_->GetResourceStore().ReplaceResource(good, 1, kResourceTypeImage, ResourceSubtypePng,
                                               "good", fine.data(), fine.size());
    frame_->GetResourceStore().ReplaceResource(hostile, 1, kResourceTypeImage, ResourceSubtypePng,
                                               "hostile", big.data(), big.size());
    // The id field's name is a parameter because durodive and handout rows differ in it. The rows
    // carry no grid fields, so the pages take the default sizes and the picture is the one thing
    // under test.
    const auto rowOf = [](const char* idField, const TTID& id, const TTID& image) {
        NetMsg row;
        row.addString(idField, id.str());
        row.addString("LABEL", "Picture");
        row.addBool("ACTIVE", true);
        row.addString("IMAGE_ID", image.str());
        return row;
    };
    const TTID shown("ShownShownShownShow1");
    frame_->OpenDurodIve(kCrypt, rowOf("DURODIVE_ID", kCrypt, hostile), false);
    frame_->OpenDurodIve(kLetter, rowOf("HANDOUT_ID", kLetter, hostile), true);
    frame_->OpenDurodIve(shown, rowOf("DURODIVE_ID", shown, good), false);
    ASSERT_NE(nullptr, frame_->FindDurodIvePage(shown));
    WndDurodIve* control_window = frame_->FindDurodIvePage(shown)->GetWindow();
    // The good picture is the control, and its page was opened last. Once it is ready, loading
    // demonstrably works and has had time to run, so the other pages' lack of a picture is a
    // refusal and not a delay.
    ASSERT_TRUE(guitest::WaitUntil([&] { return control_window->IsImageReady(); }, 5000));
    for (const TTID& id : {kCrypt, kLetter}) {
        ASSERT_NE(nullptr, frame_->FindDurodIvePage(id));
        WndDurodIve* window = frame_->FindDurodIvePage(id)->GetWindow();
        // Asks for the picture once more, so the check covers a repeated attempt as well as the
        // one made on opening.
        window->DoImageUpdate();
        EXPECT_FALSE(window->IsImageReady()) << id.str();
    }
    // The refused pictures are tried again, and logged, as the frame goes.
    DestroyFrame();
}

// A page squeezed to no width or height (a docked pane beside it took the
// room) draws nothing: a copy of its picture into no pixels would scale by
// zero, and the toolkit's drawing of the frame around it would fail.
TEST_F(DurodIvePagesTest, APageSqueezedToNothingDrawsNothing)
{
    MakeFrame(kReferee);
    const TTID picture("PictPictPictPictPic1");
    const std::vector<uint8_t> png = PngDeclaringSize(64, 48, 64, 48);
    frame_->GetResourceStore().ReplaceResource(picture, 1, kResourceTypeImage, ResourceSubtypePng,
                                               "picture", png.data(), png.size());
    NetMsg row;
    row.addString("DURODIVE_ID", kCrypt.str());
    row.addString("LABEL", "Crypt");
    row.addBool("ACTIVE", true);
    row.addString("IMAGE_ID", picture.str());
    frame_->OpenDurodIve(kCrypt, row, false);
    ASSERT_NE(nullptr, frame_->FindDurodIvePage(kCrypt));
    WndDurodIve* window = frame_->FindDurodIvePage(kCrypt)->GetWindow();
    // The picture must be loaded before the window is squeezed; without it the drawing would have
    // nothing to scale and the test would prove little.
    ASSERT_TRUE(guitest::WaitUntil([&] { return window->IsImageReady(); }, 5000));
    // Covers a missing width, a missing height and both, since a scale is computed for either
    // direction.
    for (const wxSize& size : {wxSize(0, 300), wxSize(300, 0), wxSize(0, 0)}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        window->SetSize(size);
        // Lets the events caused by the new size be handled before the window is asked to draw.
        guitest::PumpFor(20);
        // What a drawing leaves the context in shows in what comes after it.
        wxBitmap canvas(20, 20);
        wxMemoryDC dc(canvas);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        // Draws into the test's own 20 x 20 canvas rather than the window, so the state of the
        // context can be examined afterwards.
        window->Paint(dc);
        dc.SetPen(*wxRED_PEN);
        dc.SetBrush(*wxRED_BRUSH);
        // Covers the canvas in red. If the drawing had left a zero scale, a clipping region or an
        // error behind in the context, the rectangle would not reach the middle.
        dc.DrawRectangle(0, 0, 20, 20);
        // The bitmap has to be released from the context before its pixels are read.
        dc.SelectObject(wxNullBitmap);
        const wxImage drawn = canvas.ConvertToImage();
        EXPECT_EQ("rgb(255, 0, 0)",
                  wxColour(drawn.GetRed(10, 10), drawn.GetGreen(10, 10), drawn.GetBlue(10, 10))
                      .GetAsString(wxC2S_CSS_SYNTAX)
                      .utf8_string());
    }
}

}  // namespace
