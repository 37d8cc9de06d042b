// The durodive page: what it is made of, the object list's changes applied
// to its window, the layout of its chat row, the chat entry, the recipient
// choice and the chat overlay; the captionless text input frame of the
// page's unit.
#include <memory>

#include <wx/choice.h>
#include <wx/clntdata.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "DurodIve/durodive/ObjectAnnotation.h"
#include "DurodIve/durodive/ResizeTextInput.h"
#include "DurodIve/durodive/WorkQueue.h"
#include "DurodIvePanelFixture.h"
#include "TtGameLib/NetList.h"

namespace {

using namespace durodivetest;

// The first letters give the order of the ids: kNote sorts before kToken, which the walk over the
// page's objects relies on.
const TTID kToken("TokenAAAAAAAAAAAAAAA");
const TTID kNote("NoteBBBBBBBBBBBBBBBB");

// A row of the object list as the game service writes it.
NetMsg TokenRow(const TTID& id, int hitPoints, ttPoint position = ttPoint(70, 70))
{
    // Made without a window, so the row has neither PLAYER_ID nor DURODIVE_ID.
    ObjectToken token(id, nullptr, TTID("ImageImageImageImage"), position, ttSize(70, 70), TTID(),
                      0);
    token.HitPointsCurrent = hitPoints;
    token.HitPointsMaximum = 20;
    NetMsg row;
    token.MsgEncode(row);
    return row;
}

// row without its field name.
NetMsg Without(const NetMsg& row, const char* name)
{
    // Copies field by field and keeps the order. Tests use it to make incomplete rows, or to take
    // a field out before adding it again with another value.
    NetMsg out;
    for (uint32_t i = 0; i < row.getFieldCount(); ++i)
        if (std::string(row.fieldAt(i).getName()) != name)
            out.addField(row.fieldAt(i));
    return out;
}

NetMsg NoteRow(const TTID& id)
{
    ObjectAnnotation note(id, nullptr, *wxRED, ttRect(10, 10, 100, 30), "Door", false, 0, 0);
    NetMsg row;
    note.MsgEncode(row);
    return row;
}

// Feeds the page the way its object list does, but by calling the handlers directly. Nothing is
// queued, so a test sees the effect at once, and the receiver's event id plays no part.
class PageObjects : public DurodIvePage
{
  protected:
    // An added row comes with a null oldRow, a deleted one with a null newRow, and a changed one
    // brings both.
    void Item(int kind, const NetMsg* newRow, const NetMsg* oldRow)
    {
        NetListEvent event(kind, EVT_NET_LIST_ITEM, newRow, oldRow);
        page->OnObjectUpdate(event);
    }
    void BatchEnd(int changed, int added, int deleted)
    {
        NetListEvent event(NetListEventBatchEnd, EVT_NET_LIST_BATCH, nullptr, nullptr);
        event.SetChanged(changed);
        event.SetAdded(added);
        event.SetDeleted(deleted);
        page->OnObjectListReady(event);
    }
    const ObjectToken* Token(const TTID& id) const
    {
        // Null both for an unknown id and for an object that is not a token.
        return dynamic_cast<const ObjectToken*>(page->FindObject(id));
    }
};

TEST_F(DurodIvePage, HoldsALiveWindowWithItsQueueAndHiddenChatControls)
{
    EXPECT_EQ(page->GetKind(), APP_PANEL_DURODIVE);
    EXPECT_EQ(page->GetObjectId(), durodive);
    EXPECT_EQ(page->GetDurodIveId(), durodive);
    EXPECT_EQ(page->GetTitle(), "The Crypt");
    EXPECT_EQ(page->GetClientData(), page);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetParent(), page);
    EXPECT_EQ(window->GetDurodIveId(), durodive);
    EXPECT_TRUE(window->Live);
    // The queue and the window refer to each other: the window's Queue is the page's queue, and
    // that queue works for this same window.
    ASSERT_NE(page->GetWorkQueue(), nullptr);
    EXPECT_EQ(window->Queue, page->GetWorkQueue());
    EXPECT_EQ(&page->GetWorkQueue()->GetWindow(), window);
    EXPECT_TRUE(window->Overlay);
    // The page starts without a listener; CreateObjectListener makes it later.
    EXPECT_EQ(page->GetObjectListener(), nullptr);

    auto* entry = wxDynamicCast(page->FindWindow(AppPanelDurodIve::ID_CHAT_ENTRY), wxTextCtrl);
    auto* choice = wxDynamicCast(page->FindWindow(AppPanelDurodIve::ID_RECIPIENTS), wxChoice);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(entry, page->GetChatEntry());
    EXPECT_EQ(choice, page->GetRecipients());
    EXPECT_FALSE(entry->IsShown());
    EXPECT_FALSE(choice->IsShown());
    EXPECT_TRUE(entry->IsSingleLine());
    // The recipients are filled in when the entry is opened, so a fresh page has none.
    EXPECT_EQ(choice->GetCount(), 0u);

    page->SetFocus();
    EXPECT_TRUE(guitest::WaitUntil([this] { return page->HasFocus(); }, 2000));
}

TEST_F(DurodIvePage, EditsOfTheWindowAndThePagesSendsReachTheGame)
{
    ObjectToken token(kToken, window, TTID(), ttPoint(70, 70), ttSize(70, 70), TTID(), 0);
    window->AddObject(token);
    window->SetSelection(window->FindObject(kToken));
    // The key is handed to the window as a hook event, so the test needs no focus. With the token
    // selected, Delete must reach the host as an OBJECT_DELETE for its id.
    wxKeyEvent del(wxEVT_CHAR_HOOK);
    del.m_keyCode = WXK_DELETE;
    del.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(del);
    ASSERT_EQ(host.sentObjects.size(), 1u);
    EXPECT_EQ(host.sentObjects[0].operation, OBJECT_DELETE);
    EXPECT_EQ(host.sentObjects[0].message.getValueText("OBJECT_ID", ""), kToken.str());

    page->SendObjectAdd(token);
    page->SendObjectUpdate(token);
    page->SendObjectDelete(token);
    // Three sends from the page on top of the deletion made by the key.
    ASSERT_EQ(host.sentObjects.size(), 4u);
    EXPECT_EQ(host.sentObjects[1].operation, OBJECT_ADD);
    EXPECT_EQ(host.sentObjects[2].operation, OBJECT_UPDATE);
    EXPECT_EQ(host.sentObjects[3].operation, OBJECT_DELETE);

    page->SendMask();
    ASSERT_EQ(host.masks.size(), 1u);
    EXPECT_EQ(host.masks[0].getValueText("DURODIVE_ID", ""), durodive.str());
}

TEST(DurodIvePageKind, AHandoutPageHasItsOwnKind)
{
    TestHost host;
    DurodIveParameters& p = host.AddRecord(2, 2, false);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Handout");
    auto* page = new AppPanelDurodIve(frame, host, "A letter", p.DurodIveId, APP_PANEL_HANDOUT);
    EXPECT_EQ(page->GetKind(), APP_PANEL_HANDOUT);
    EXPECT_EQ(page->GetObjectId(), p.DurodIveId);
    // A top-level window is deleted later, from the event loop. The pumping gives it that chance
    // while the host, a local variable, still exists.
    frame->Destroy();
    guitest::PumpFor(20);
}

TEST_F(PageObjects, OnlyNoteAndTokenRowsBecomeObjectsAndAKnownIdKeepsItsObject)
{
    const NetMsg token = TokenRow(kToken, 7);
    const NetMsg note = NoteRow(kNote);
    // The same row with type 0, the plain object. Together with the row that has no type at all,
    // it has to be ignored.
    NetMsg plain = Without(TokenRow(TTID("PlainCCCCCCCCCCCCCCC"), 1), "TYPE");
    plain.addI32("TYPE", 0);
    const NetMsg untyped = Without(TokenRow(TTID("UntypedDDDDDDDDDDDDD"), 1), "TYPE");
    for (const NetMsg* row : std::vector<const NetMsg*>{&token, &note, &plain, &untyped})
        Item(NetListEventAdded, row, nullptr);

    // Four rows went in, and just the note and the token came out as objects.
    EXPECT_EQ(window->Objects().size(), 2u);
    ASSERT_NE(Token(kToken), nullptr);
    EXPECT_EQ(Token(kToken)->HitPointsCurrent, 7);
    // Decoding leaves Window null, so the page must have set it when it took the object in.
    EXPECT_EQ(Token(kToken)->Window, window);
    ASSERT_NE(page->FindObject(kNote), nullptr);
    EXPECT_EQ(page->FindObject(kNote)->Type, ttObject::TYPE_ANNOTATION);
    EXPECT_EQ(page->FindObject(kNote)->Window, window);
    // In id order, as the game session walks them.
    ASSERT_EQ(std::distance(page->ObjectsBegin(), page->ObjectsEnd()), 2);
    EXPECT_EQ(page->ObjectsBegin()->first, kNote);

    // A second row added under a known id is not an update: the object keeps its 7 hit points, and
    // the 3 is dropped. New values have to come as a change.
    const NetMsg again = TokenRow(kToken, 3);
    Item(NetListEventAdded, &again, nullptr);
    EXPECT_EQ(Token(kToken)->HitPointsCurrent, 7);
}

TEST_F(PageObjects, AChangeReplacesTheObjectAndEndsItsSelection)
{
    const NetMsg before = TokenRow(kToken, 7);
    Item(NetListEventAdded, &before, nullptr);
    window->SetSelection(window->FindObject(kToken));

    const NetMsg after = TokenRow(kToken, 2, ttPoint(140, 0));
    Item(NetListEventChanged, &after, &before);
    ASSERT_NE(Token(kToken), nullptr);
    EXPECT_EQ(Token(kToken)->HitPointsCurrent, 2);
    EXPECT_EQ(Token(kToken)->Position, ttPoint(140, 0));
    // The change puts a new object in place of the selected one, and a selection kept on the old
    // one would point at something no longer in the window.
    EXPECT_EQ(window->GetSelection(), nullptr);

    // A changed row whose old row has no id still adds the new row's object.
    const NetMsg anonymous = Without(TokenRow(kToken, 0), "OBJECT_ID");
    const NetMsg other = TokenRow(TTID("OtherEEEEEEEEEEEEEEE"), 5);
    Item(NetListEventChanged, &other, &anonymous);
    // One token from before and one from the new row. With no old id to go by, nothing is removed.
    EXPECT_EQ(window->Objects().size(), 2u);
    EXPECT_EQ(Token(kToken)->HitPointsCurrent, 2);
}

// Without the animation timer, nothing but the batch asks for a paint: the
// window is painted with the changed token where the change put it.
TEST_F(PageObjects, AChangedObjectIsPaintedAtTheNextFrame)
{
    const NetMsg before = TokenRow(kToken, 7);
    Item(NetListEventAdded, &before, nullptr);
    BatchEnd(0, 1, 0);
    struct Watch
    {
        bool watching = true;
        int paints = 0;
        bool painted = false;  // with the token at its new place
    };
    // The bound handler stays on the window after the test body has ended. It therefore shares the
    // counters and does not refer to local variables.
    auto watch = std::make_shared<Watch>();
    WndDurodIve* const watched = window;
    window->Bind(wxEVT_PAINT, [watch, watched](wxPaintEvent& event) {
        // Without Skip the window's own paint handler would not run and nothing would be drawn.
        event.Skip();
        if (!watch->watching)
            return;
        ++watch->paints;
        const ttObject* token = watched->FindObject(kToken);
        // Once true it stays true, so a later paint cannot undo what was seen.
        watch->painted = watch->painted || (token && token->Position == ttPoint(140, 0));
    });
    // Whatever paint the showing left pending is done with first.
    window->Refresh(false);
    // Waiting for one paint here keeps an old request from being taken for the one that the batch
    // below has to cause.
    ASSERT_TRUE(guitest::WaitUntil([&] { return watch->paints > 0; }, 5000));

    const NetMsg after = TokenRow(kToken, 7, ttPoint(140, 0));
    Item(NetListEventChanged, &after, &before);
    BatchEnd(1, 0, 0);
    EXPECT_TRUE(guitest::WaitUntil([&] { return watch->painted; }, 5000));
    // Paints may still come while the fixture is taken down, and the watch must not look up
    // objects then.
    watch->watching = false;
}

// A token moved by a change is drawn from the drawing (with its condition
// icons, as the window draws tokens) of the token it replaces; a change of
// its look draws it anew.
TEST_F(PageObjects, AMovedTokenIsDrawnFromItsFormerDrawing)
{
    host.referee = true;  // who sees the token under the fog
    auto paintedAt = [this](ttPoint place) {
        auto painted = std::make_shared<bool>(false);
        WndDurodIve* const watched = window;
        // Kept as a named variable because Unbind finds the handler by the very object that was
        // given to Bind; a second lambda with the same text would not match.
        auto watch = [painted, watched, place](wxPaintEvent& event) {
            event.Skip();
            const ttObject* token = watched->FindObject(kToken);
            *painted = *painted || (token && token->Position == place);
        };
        window->Bind(wxEVT_PAINT, watch);
        window->Refresh(false);
        const bool done = guitest::WaitUntil([&] { return *painted; }, 5000);
        window->Unbind(wxEVT_PAINT, watch);
        // The paint handler after the watch has drawn by the next round.
        guitest::WaitUntil([&] { return Token(kToken)->GetSprite(true).IsOk(); }, 5000);
        return done;
    };
    const NetMsg before = TokenRow(kToken, 7);
    Item(NetListEventAdded, &before, nullptr);
    BatchEnd(0, 1, 0);
    ASSERT_TRUE(paintedAt(ttPoint(70, 70)));
    // A copy of a wxBitmap shares its data. Holding it here keeps that data alive after the old
    // token is gone, so the comparisons below cannot be misled by memory used again.
    const wxBitmap drawn = Token(kToken)->GetSprite(true);
    ASSERT_TRUE(drawn.IsOk());

    const NetMsg moved = TokenRow(kToken, 7, ttPoint(140, 0));
    Item(NetListEventChanged, &moved, &before);
    BatchEnd(1, 0, 0);
    ASSERT_TRUE(paintedAt(ttPoint(140, 0)));
    // IsSameAs asks whether both share the same data, not whether they look alike. True means that
    // the new token took over the drawing and was not drawn again.
    EXPECT_TRUE(Token(kToken)->GetSprite(true).IsSameAs(drawn));

    // The heading goes from 0 to 2 while the position stays, so the turn alone must lead to a new
    // drawing.
    NetMsg turned = Without(moved, "HEADING");
    turned.addU8("HEADING", 2);
    Item(NetListEventChanged, &turned, &moved);
    BatchEnd(1, 0, 0);
    ASSERT_TRUE(paintedAt(ttPoint(140, 0)));
    EXPECT_EQ(2, Token(kToken)->Heading);
    EXPECT_FALSE(Token(kToken)->GetSprite(true).IsSameAs(drawn));
}

TEST_F(PageObjects, ADeletedRowRemovesItsObjectAndARowWithoutIdNothing)
{
    const NetMsg token = TokenRow(kToken, 7);
    const NetMsg note = NoteRow(kNote);
    Item(NetListEventAdded, &token, nullptr);
    Item(NetListEventAdded, &note, nullptr);
    window->SetSelection(window->FindObject(kNote));

    // A deleted row with no id names no object, and nothing may be removed by guesswork.
    const NetMsg anonymous = Without(TokenRow(kToken, 7), "OBJECT_ID");
    Item(NetListEventDeleted, nullptr, &anonymous);
    EXPECT_EQ(window->Objects().size(), 2u);

    Item(NetListEventDeleted, nullptr, &note);
    EXPECT_EQ(page->FindObject(kNote), nullptr);
    // The selected note is the one deleted, so the selection has to go with it.
    EXPECT_EQ(window->GetSelection(), nullptr);
    EXPECT_NE(page->FindObject(kToken), nullptr);
}

TEST_F(PageObjects, TheListenerTakesOnlyItsReceiversEvents)
{
    // Without a connection the list is not started, but its events are bound.
    page->CreateObjectListener(nullptr, TTID("GameGameGameGameGame"));
    const NetListEventReceive* receiver = page->GetObjectListener();
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver->GetSink(), page);
    EXPECT_EQ(receiver->GetKeyField(), "OBJECT_ID");

    const NetMsg row = TokenRow(kToken, 7);
    // QueueEvent takes over the event and deletes it after handling, so these are made with new
    // and not deleted here.
    auto* other = new NetListEvent(NetListEventAdded, EVT_NET_LIST_ITEM, &row, nullptr);
    // One above the receiver's id stands for the events of some other list, which the page has to
    // leave alone.
    other->SetId(receiver->GetEventId() + 1);
    page->GetEventHandler()->QueueEvent(other);
    auto* batch = new NetListEvent(NetListEventBatchEnd, EVT_NET_LIST_BATCH, nullptr, nullptr);
    batch->SetId(receiver->GetEventId() + 1);
    batch->SetAdded(1);
    page->GetEventHandler()->QueueEvent(batch);
    // Nothing is meant to happen, so there is no condition to wait for; the page just gets time in
    // which it could have reacted.
    guitest::PumpFor(30);
    EXPECT_EQ(page->FindObject(kToken), nullptr);
    EXPECT_TRUE(host.initiativeChecks.empty());

    auto* own = new NetListEvent(NetListEventAdded, EVT_NET_LIST_ITEM, &row, nullptr);
    own->SetId(receiver->GetEventId());
    page->GetEventHandler()->QueueEvent(own);
    auto* ownBatch = new NetListEvent(NetListEventBatchEnd, EVT_NET_LIST_BATCH, nullptr, nullptr);
    ownBatch->SetId(receiver->GetEventId());
    ownBatch->SetAdded(1);
    page->GetEventHandler()->QueueEvent(ownBatch);
    ASSERT_TRUE(guitest::WaitUntil([&] { return page->FindObject(kToken) != nullptr; }, 2000));
    // The item event makes the object and the batch event asks for the initiative check, so both
    // bindings are proved.
    EXPECT_TRUE(guitest::WaitUntil([&] { return host.initiativeChecks.size() == 1; }, 2000));
}

TEST_F(PageObjects, OnlyABatchThatAddsOrDeletesChecksTheInitiative)
{
    struct Case
    {
        int changed, added, deleted;
        bool checks;
    };
    const Case cases[] = {
        {0, 0, 0, false}, {3, 0, 0, false}, {0, 1, 0, true}, {0, 0, 1, true}, {2, 1, 1, true},
    };
    for (const Case& c : cases) {
        // The host gathers the checks in a list, so each case has to start from an empty one.
        host.initiativeChecks.clear();
        BatchEnd(c.changed, c.added, c.deleted);
        // The last case adds and deletes in one batch and still asks for a single check.
        EXPECT_EQ(host.initiativeChecks,
                  c.checks ? std::vector<std::string>{"OBJECTS"} : std::vector<std::string>{})
            << c.changed << " " << c.added << " " << c.deleted;
    }
}

// A page of a program that runs no combat: no initiative role.
class PageObjectsWithoutCombat : public PageObjects
{
  protected:
    void SetUp() override
    {
        // Has to come before the base SetUp, which builds the page on this host; set afterwards,
        // the page would already have seen a host with initiative.
        host.withInitiative = false;
        PageObjects::SetUp();
    }
};

TEST_F(PageObjectsWithoutCombat, NoBatchChecksTheInitiativeAndTabSelectsNoToken)
{
    BatchEnd(2, 1, 1);
    // The same kind of batch, with additions and deletions, does cause a check on a page with
    // combat.
    EXPECT_TRUE(host.initiativeChecks.empty());
    wxKeyEvent tab(wxEVT_CHAR_HOOK);
    tab.m_keyCode = WXK_TAB;
    tab.SetEventObject(page);
    page->GetEventHandler()->ProcessEvent(tab);
    EXPECT_TRUE(host.nextTokens.empty());
}

TEST_F(DurodIvePage, DoodlesPingsAndCentringReachTheWindow)
{
    page->AddDoodle({ttPoint(1, 2), ttPoint(3, 4)}, *wxGREEN);
    // The two points of the doodle are kept as two entries, each with the doodle's colour.
    ASSERT_EQ(window->GetReceivedDoodles().size(), 2u);
    EXPECT_EQ(window->GetReceivedDoodles()[1].Point, ttPoint(3, 4));
    EXPECT_EQ(window->GetReceivedDoodles()[1].Colour, *wxGREEN);

    page->AddPing(ttPoint(50, 60), *wxBLUE);
    ASSERT_EQ(window->GetPings().size(), 1u);
    EXPECT_EQ(window->GetPings()[0].Point, ttPoint(50, 60));
    EXPECT_EQ(window->GetPings()[0].Step, 0);

    ObjectToken token(kToken, window, TTID(), ttPoint(140, 70), ttSize(70, 70), TTID(), 0);
    window->AddObject(token);
    page->CenterOnObject(kToken, 2.0f);
    // The view goes to the middle of the token, not to its corner: 140 + 70 / 2 = 175 and 70 + 70
    // / 2 = 105.
    EXPECT_EQ(window->View().Centre.x, 175);
    EXPECT_EQ(window->View().Centre.y, 105);
    EXPECT_EQ(window->View().Zoom, 2.0f);
}

// The chat row at widths around twice the label width.
TEST_F(DurodIvePage, TheRecipientChoiceShowsOnlyOnAPageWiderThanTwoLabels)
{
    page->GetChatEntry()->Show();
    const int label = page->GetLabelWidth();
    // GetMetric gives -1 where the platform does not know the value, and the lower bound of 8
    // covers that as well as very thin scroll bars. v is the space between the parts of the row, s
    // sets its height above the bottom.
    const int v = std::max(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X), 8);
    const int s = std::max(wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y), 8);
    struct Case
    {
        int width;
        bool choice;
    };
    // The limit itself does not count as wider: at exactly two labels the choice is hidden, and
    // one pixel more shows it.
    for (const Case c : {Case{2 * label, false}, Case{2 * label + 1, true}, Case{kPageW, true}}) {
        frame->SetClientSize(c.width, kPageH);
        ASSERT_TRUE(guitest::WaitUntil(
            [&] { return page->GetClientSize() == wxSize(c.width, kPageH); }, 3000));
        // The layout is run by a direct call after the frame has its new size, so the checks do
        // not depend on when the toolkit's own size event comes.
        wxSizeEvent size(page->GetSize());
        page->OnSize(size);
        // The map fills the whole page, and the chat row lies on top of it.
        EXPECT_EQ(window->GetSize(), wxSize(c.width, kPageH)) << c.width;
        EXPECT_EQ(page->GetRecipients()->IsShown(), c.choice) << c.width;
        const wxRect entry = page->GetChatEntry()->GetRect();
        EXPECT_EQ(entry.y, kPageH - 2 * s) << c.width;
        if (c.choice) {
            const int x = page->GetRecipients()->GetSize().x;
            // From the left: a space, the choice, a space, the entry, a space. With v 16, a choice
            // 100 wide, labels of 80 and a page of 400, the entry starts at 32 + 100 = 132 and is
            // min(320, 400 - 48 - 100) = 252 wide.
            EXPECT_EQ(entry.x, 2 * v + x) << c.width;
            EXPECT_EQ(entry.width, std::min(4 * label, c.width - 3 * v - x)) << c.width;
        } else {
            EXPECT_EQ(entry.x, v) << c.width;
            // Without the choice the entry takes the whole row apart from one space on each side,
            // and the limit of four labels does not apply.
            EXPECT_EQ(entry.width, c.width - 2 * v) << c.width;
        }
    }
}

TEST_F(DurodIvePage, SelectRecipientPicksTheItemOfThatIdAndNamesItInTheHint)
{
    host.recipients = {{TTID(), "Everyone"},
                       {TTID("PlayerPlayerPlayer02"), "Bram"},
                       {TTID("PlayerPlayerPlayer03"), "Cleo"}};
    host.LoadChatRecipients(*page->GetRecipients(), *page->GetChatEntry());
    page->GetRecipients()->SetSelection(1);

    // No item has this id. The selection made above stays, and the hint does not take up Bram's
    // name.
    page->SelectRecipient(TTID("PlayerPlayerPlayer09"));
    EXPECT_EQ(page->GetRecipients()->GetSelection(), 1);
    EXPECT_EQ(page->GetChatEntry()->GetHint(), "(to everyone)");

    page->SelectRecipient(TTID("PlayerPlayerPlayer03"));
    EXPECT_EQ(page->GetRecipients()->GetSelection(), 2);
    EXPECT_EQ(page->GetChatEntry()->GetHint(), "(to Cleo)");

    // Choosing an item tells the host whom the player picked.
    wxCommandEvent chosen(wxEVT_CHOICE, AppPanelDurodIve::ID_RECIPIENTS);
    // The event carries the item's index; the page has to turn it into the id kept with that item.
    chosen.SetInt(1);
    chosen.SetEventObject(page->GetRecipients());
    page->GetRecipients()->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(host.selectedPlayers, std::vector<TTID>{TTID("PlayerPlayerPlayer02")});
}

// Key code through the character hook of from (the map or the entry); the
// hook travels up to the page.
bool CharHook(wxWindow* from, int code)
{
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = code;
    event.SetEventObject(from);
    from->GetEventHandler()->ProcessEvent(event);
    // True means that no handler kept the key, so it goes on to the focused control as ordinary
    // input.
    return event.GetSkipped();
}

TEST_F(DurodIvePage, ReturnOnTheMapOpensTheEntryAndEnterSendsItsLine)
{
    host.recipients = {{TTID(), "Everyone"}, {TTID("PlayerPlayerPlayer02"), "Bram"}};
    wxTextCtrl* entry = page->GetChatEntry();
    // On a narrower page the recipient choice would stay hidden and the checks on it below would
    // fail for that reason alone.
    ASSERT_GT(kPageW, 2 * page->GetLabelWidth());
    for (const int key : {int(WXK_RETURN), int(WXK_NUMPAD_ENTER)}) {
        CharHook(window, key);
        EXPECT_TRUE(entry->IsShown()) << key;
        EXPECT_TRUE(page->GetRecipients()->IsShown()) << key;
        EXPECT_EQ(page->GetRecipients()->GetCount(), 2u) << key;
        EXPECT_TRUE(guitest::WaitUntil([&] { return wxWindow::FindFocus() == entry; }, 2000));

        entry->ChangeValue("hello there");
        // The event is built by hand because the test sends no real key to the control. The page
        // must send the line, empty the entry and hide both controls again.
        wxCommandEvent enter(wxEVT_TEXT_ENTER, AppPanelDurodIve::ID_CHAT_ENTRY);
        enter.SetEventObject(entry);
        enter.SetString(entry->GetValue());
        entry->GetEventHandler()->ProcessEvent(enter);
        EXPECT_FALSE(entry->IsShown()) << key;
        EXPECT_FALSE(page->GetRecipients()->IsShown()) << key;
        EXPECT_EQ(entry->GetValue(), "") << key;
    }
    // Loaded once for each opening, so the list follows changes in who is there.
    EXPECT_EQ(host.recipientLoads, 2);
    EXPECT_EQ(host.chatCommands, (std::vector<std::string>{"hello there", "hello there"}));

    // Return inside the open entry is the entry's own: it does not reopen it.
    CharHook(window, WXK_RETURN);
    // The hook reaches the page from the entry too. The page must let it go on, or the entry would
    // never get its Return, and the recipients would be loaded a fourth time.
    EXPECT_TRUE(CharHook(entry, WXK_RETURN));
    EXPECT_EQ(host.recipientLoads, 3);
    // Other keys on the map open nothing and go on.
    EXPECT_TRUE(CharHook(window, 'a'));
    EXPECT_EQ(host.recipientLoads, 3);
}

// Saved as durodive-page-chat.png into $TT_SCREENSHOT_DIR when that is set.
TEST_F(DurodIvePage, ScreenshotOfThePageWithItsEntryAndOverlayOpen)
{
    // Four lines for five messages, so the oldest one has no place in the picture.
    host.settings["chat-over-game-board-lines"] = 4;
    host.recipients = {{TTID(), "Everyone"}, {TTID("PlayerPlayerPlayer02"), "Bram"}};
    host.chat = {"<b>Ann</b>: the oldest line", "<b>Bram</b>: rolled <b>17</b> (d20+3)",
                 "<i><b>Cleo</b> (to <b>Ann</b>): psst</i>",
                 "<b>System</b>: <font color=\"yellow\">Round 2</font>",
                 "<b>Ann</b>: &lt;the newest&gt;"};
    window->RevealRect(0, 0, kColumns * kCell, kRows * kCell, true);
    CharHook(window, WXK_RETURN);
    page->GetRecipients()->SetSelection(1);
    page->GetChatEntry()->ChangeValue("Where is the door?");
    window->Refresh();
    // Draws at once, so the picture does not depend on a later paint.
    window->Update();
    guitest::PumpFor(200);
    EXPECT_TRUE(page->GetChatEntry()->IsShownOnScreen());
    EXPECT_TRUE(page->GetRecipients()->IsShownOnScreen());
    guitest::SaveScreenshot(frame, "durodive-page-chat");
}

// The overlay over a grey page: the blended box, and the chat lines in white.
class PageOverlay : public DurodIvePage
{
  protected:
    // A middle grey leaves room on both sides: the box is darker than it, and the white of the
    // text is brighter.
    static constexpr int kGrey = 128;
    wxImage DrawOverlay()
    {
        wxBitmap bitmap(kPageW, kPageH);
        {
            // The inner block ends the dc before the bitmap is converted; a bitmap still selected
            // into a dc should not be read.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(wxColour(kGrey, kGrey, kGrey)));
            dc.Clear();
            // The window's paint reads the options before its overlay.
            page->GetWindow()->ReadDisplayOptions();
            page->DrawLabel(dc, wxRect(0, 0, kPageW, kPageH));
            // Measured after the drawing and on the same dc, so it goes by the font in use there.
            // The line positions in the tests are all counted in this height, so DrawOverlay has
            // to run first.
            h = dc.GetTextExtent("Hy").y;
        }
        return bitmap.ConvertToImage();
    }
    // Whether the band of the overlay's line i (1 the newest) holds white text.
    bool LineDrawn(const wxImage& shot, int i) const
    {
        // Two line heights are left free at the bottom for the chat row. The newest line thus
        // starts 3 * h above the lower edge, the next one 4 * h.
        const int top = kPageH - (2 + i) * h;
        for (int y = top; y < top + h; ++y)
            for (int x = 2 * h; x < 2 * h + 300; ++x)
                if (shot.GetRed(x, y) > 230 && shot.GetGreen(x, y) > 230)
                    return true;
        return false;
    }
    int h = 0;
};

TEST_F(PageOverlay, TheBoxDarkensTheMapAndEveryEntryUpToTheLineCountIsDrawn)
{
    host.settings["chat-over-game-board-lines"] = 3;
    host.chat = {"<b>Ann</b>: oldest", "Bram: middle", "Cleo: <i>newest</i>"};
    wxImage shot = DrawOverlay();
    ASSERT_GT(h, 0);
    // 128 under black at 96 of 255.
    const int blended = kGrey - kGrey * 96 / 255;
    // 400 pixels right of the text's start, beyond the 300 that LineDrawn searches, where these
    // short lines leave the box bare.
    const wxColour inside = Pixel(shot, 2 * h + 400, kPageH - 2 * h);
    EXPECT_NEAR(inside.Red(), blended, 3);
    EXPECT_NEAR(inside.Blue(), blended, 3);
    // The box starts half a line left of the text, which itself begins at 2 * h.
    const int boxLeft = 2 * h - h / 2;
    EXPECT_EQ(Pixel(shot, boxLeft - 1, kPageH - 2 * h), wxColour(kGrey, kGrey, kGrey));
    EXPECT_NEAR(shot.GetRed(boxLeft, kPageH - 2 * h), blended, 3);
    // The box spans (lines + 1) lines: from half a line below line 3's top.
    const int boxTop = kPageH - 5 * h - h / 2;
    EXPECT_EQ(shot.GetRed(2 * h + 400, boxTop - 1), kGrey);
    EXPECT_NEAR(shot.GetRed(2 * h + 400, boxTop), blended, 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(LineDrawn(shot, i)) << i;
    // The band above the third line lies outside the text, so a fourth line would mean that the
    // limit was passed.
    EXPECT_FALSE(LineDrawn(shot, 4));

    // A single entry is drawn too.
    host.chat = {"only"};
    shot = DrawOverlay();
    EXPECT_TRUE(LineDrawn(shot, 1));
    EXPECT_FALSE(LineDrawn(shot, 2));
}

TEST_F(PageOverlay, WithNoLinesOnlyABoxOneLineHighIsDrawn)
{
    host.settings["chat-over-game-board-lines"] = 0;
    host.chat = {"one", "two"};
    const wxImage shot = DrawOverlay();
    const int blended = kGrey - kGrey * 96 / 255;
    // The same rule with 0 lines: the box starts 2 * h + h / 2 above the lower edge and is (0 + 1)
    // * h high. Its lower end is where it was with three lines, so more lines make the box grow
    // upwards.
    const int boxTop = kPageH - 2 * h - h / 2;
    EXPECT_EQ(shot.GetRed(2 * h + 400, boxTop - 1), kGrey);
    EXPECT_NEAR(shot.GetRed(2 * h + 400, boxTop), blended, 3);
    EXPECT_NEAR(shot.GetRed(2 * h + 400, boxTop + h - 1), blended, 3);
    EXPECT_EQ(shot.GetRed(2 * h + 400, boxTop + h), kGrey);
    // There are two messages to show, so it is the setting of 0 that keeps the text away.
    EXPECT_FALSE(LineDrawn(shot, 1));
}

}  // namespace

TEST(ResizeTextInputTest, ACaptionlessFrameSizedByItsBorderHoldsOneTextControl)
{
    auto* owner = new wxFrame(nullptr, wxID_ANY, "owner");
    auto* input = new ResizeTextInput(owner, 77, wxPoint(40, 30), wxSize(220, 90));
    EXPECT_EQ(77, input->GetId());
    EXPECT_EQ(owner, input->GetParent());
    EXPECT_EQ("", input->GetTitle());
    // wxTAB_TRAVERSAL is taken out before comparing, since the toolkit can set it by itself;
    // beyond that the resize border must be the single style.
    EXPECT_EQ(long(wxRESIZE_BORDER), input->GetWindowStyleFlag() & ~long(wxTAB_TRAVERSAL))
        << "no caption, no system menu, no close box";

    wxTextCtrl* text = input->GetText();
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(1u, input->GetChildren().GetCount());
    EXPECT_EQ(input, text->GetParent());
    EXPECT_EQ(1, text->GetId());
    EXPECT_EQ("text", text->GetName());
    EXPECT_TRUE(text->IsMultiLine());
    EXPECT_TRUE(text->GetWindowStyleFlag() & wxTE_NO_VSCROLL);
    EXPECT_EQ(wxPoint(0, 0), text->GetPosition());
    // The text starts at the corner and has the full size given to the frame, so there is no
    // margin to grab beside the border.
    EXPECT_EQ(wxSize(220, 90), text->GetSize());

    // Saved as resize-text-input.png into $TT_SCREENSHOT_DIR when that is set.
    text->SetValue("Two lines\nof text");
    owner->Show();
    input->Show();
    guitest::PumpFor(200);
    guitest::SaveScreenshot(input, "resize-text-input");
    // The input is a child of the owner and is destroyed with it.
    owner->Destroy();
}
