// The durodive window's double click, right press, wheel and keys, and the
// token quick-properties popup: its values, the partial update made of
// their differences, and the popup driven through a double click.
#include <string>
#include <vector>

#include <wx/dcclient.h>
#include <wx/textctrl.h>

#include "DurodIve/durodive/DlgPopupProperties.h"
#include "DurodIve/durodive/ObjectAnnotation.h"
#include "DurodIve/durodive/WorkQueueXml.h"
#include "DurodIveWindowFixture.h"
#include "TtGameLib/NetMsg.h"

namespace {

using namespace durodivetest;

const TTID kOwn("TokenOwnTokenOwnToke");

// The field names of msg in order.
std::vector<std::string> FieldNames(const NetMsg& msg)
{
    // Collected by index, so a comparison checks the order of the fields and would also show a
    // field added twice. An update that changes only Move reads {"MOVE", "OBJECT_ID"}.
    std::vector<std::string> names;
    for (uint32_t i = 0; i < msg.getFieldCount(); ++i)
        names.emplace_back(msg.fieldAt(i).getName());
    return names;
}

// Starts from -12345, a number no test expects, because the result of getI32 is dropped: a lookup
// that writes nothing then can't pass for a real value.
int32_t IntField(const NetMsg& msg, const char* name)
{
    int32_t value = -12345;
    (void)msg.getI32(name, value);
    return value;
}

// Adds a work queue, a live window and a count of change events to the window fixture. Tests drive
// it with DoubleClick and Key, then read the token, the queue and what the host recorded.
class Popups : public DurodIveWindow
{
  protected:
    void SetUp() override
    {
        // The base goes first: the queue takes a reference to the window, so the window must exist
        // by then.
        DurodIveWindow::SetUp();
        queue = std::make_unique<WorkQueueXml>(durodive, *window);
        window->Queue = queue.get();
        // While Live is true an accepted popup sends its update to the host. With false it only
        // changes the token, as a later test shows.
        window->Live = true;
        window->Bind(EVT_DURODIVE_CHANGED, [this](wxCommandEvent&) { ++changes; });
        RevealAll();
    }
    // A double click as GTK delivers it: press, release, press, double
    // click, release.
    void DoubleClick(wxPoint at, bool shift = false)
    {
        // A popup opened by this needs its ScopedDialogAnswer in place before the call. The pump
        // at the end lets events that are still queued run, so callers can check results straight
        // after.
        Mouse(wxEVT_LEFT_DOWN, at, false, shift);
        Mouse(wxEVT_LEFT_UP, at, false, shift);
        Mouse(wxEVT_LEFT_DOWN, at, false, shift);
        Mouse(wxEVT_LEFT_DCLICK, at, false, shift);
        Mouse(wxEVT_LEFT_UP, at, false, shift);
        guitest::PumpFor(20);
    }
    // Key code through the window's character hook; whether it went on.
    bool Key(int code, bool shift = false)
    {
        // The event goes straight to the window's handler, so the test needs no keyboard focus and
        // has the result on return. False means the window used the key up; true means it skipped
        // the event and left it to others.
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = code;
        event.SetShiftDown(shift);
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
        return event.GetSkipped();
    }
    // The token covers (70, 70) to (140, 140), so its centre is the (105, 105) that the tests
    // click. It belongs to the host's player and starts with 7 of 20 hit points and no initiative.
    // The reference is to the window's own object, so edits made by the popup show through it.
    ObjectToken& OwnToken()
    {
        ObjectToken& token = AddToken(kOwn.str().c_str(), host.player, {70, 70}, {70, 70}, 7, 20);
        token.Move = 30;
        token.ArmourClass = 15;
        token.SpellDC = 13;
        token.Label = "Orc";
        return token;
    }

    // Owned here, while the window holds just the pointer from get(), so the queue must stay alive
    // as long as the window may use it.
    std::unique_ptr<WorkQueueXml> queue;
    int changes = 0;
};

// Blanks and a sign may come before the digits, and reading stops at the first other character: "3
// 4" gives 3. Text without a leading number gives 0, so a cleared field means zero and not
// "unchanged". Too large a number stops at INT32_MAX instead of wrapping.
TEST(DlgPopupProperties, LeadingIntegerReadsTheNumberAtTheStart)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"12", 12},
        {"12abc", 12},
        {"  -7", -7},
        {"+5", 5},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"3 4", 3},
        {"007", 7},
        {"x12", 0},
        {"99999999999", INT32_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DlgPopupProperties::LeadingInteger(c.first), c.second) << c.first;
}

TEST(DlgPopupProperties, BuildUpdateAddsTheDifferencesInOrderThenTheId)
{
    DlgPopupProperties::Values before;
    before.HitPointsCurrent = 7;
    before.HitPointsMaximum = 20;
    before.Move = 30;
    before.ArmourClass = 15;
    before.SpellDC = 13;
    before.Label = "Orc";

    NetMsg none;
    // Equal values still return true and still add the id, so the result doesn't tell whether
    // anything differs. A message holding OBJECT_ID alone is the sign of no change.
    EXPECT_TRUE(DlgPopupProperties::BuildUpdate(before, none, kOwn, before));
    EXPECT_EQ(FieldNames(none), std::vector<std::string>{"OBJECT_ID"});
    EXPECT_EQ(none.getValueText("OBJECT_ID", ""), kOwn.str());

    // The braces fill Values in member order, which differs from the order of the message:
    // initiative is fourth here but comes after SPELL_DC there. The checks for 4 and 5 below would
    // catch the two being swapped. The label ends in a two-byte UTF-8 letter, to show that it
    // reaches the message as UTF-8.
    DlgPopupProperties::Values all{1, 2, 3, 4, 5, 6, wxString::FromUTF8("Ork\xc3\xa9")};
    NetMsg every;
    DlgPopupProperties::BuildUpdate(before, every, kOwn, all);
    EXPECT_EQ(FieldNames(every),
              (std::vector<std::string>{"LABEL", "HITPOINTS_CURRENT", "HITPOINTS_MAXIMUM", "MOVE",
                                        "ARMOUR_CLASS", "SPELL_DC", "INITIATIVE", "OBJECT_ID"}));
    EXPECT_EQ(every.getValueText("LABEL", ""), "Ork\xc3\xa9");
    EXPECT_EQ(IntField(every, "INITIATIVE"), 4);
    EXPECT_EQ(IntField(every, "ARMOUR_CLASS"), 5);
}

// One edit of the popup's fields and what the double click then does.
struct EditCase
{
    const char* name;
    int control;  // 0: no edit
    const char* text;
    std::vector<std::string> fields;  // of the update; empty: nothing sent
};

TEST_F(Popups, OkSendsOnlyWhatChangedAndAppliesItToTheToken)
{
    // Each text is read as the popup reads it: "12abc" becomes 12 against a Move of 30, and the
    // empty armour field becomes 0 against 15, so both count as changes.
    const EditCase cases[] = {
        {"unchanged", 0, "", {}},
        {"maximum", DlgPopupProperties::ID_HIT_POINTS_MAXIMUM, "30", {"HITPOINTS_MAXIMUM"}},
        {"move", DlgPopupProperties::ID_MOVE, "12abc", {"MOVE"}},
        {"cleared armour", DlgPopupProperties::ID_ARMOUR_CLASS, "", {"ARMOUR_CLASS"}},
        {"label", DlgPopupProperties::ID_LABEL, "Orc chief", {"LABEL"}},
        {"initiative", DlgPopupProperties::ID_INITIATIVE, "14", {"INITIATIVE"}},
    };
    for (const EditCase& c : cases) {
        // An id already in the window keeps its old object when added again, so the token of the
        // round before must go first or its edited values would carry over.
        window->RemoveObject(kOwn);
        ObjectToken& token = OwnToken();
        host.updates.clear();
        changes = 0;
        // A starting text the popup never shows, so a round in which no popup opened fails the
        // check for an empty field.
        wxString initiativeShown = "unset";
        guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
            auto* popup = dynamic_cast<DlgPopupProperties*>(dialog);
            // EXPECT and a plain return, because ASSERT_NE returns no value and can't be used in a
            // lambda that returns int.
            EXPECT_NE(popup, nullptr);
            if (!popup)
                return int(wxID_CANCEL);
            initiativeShown =
                static_cast<wxTextCtrl*>(popup->FindWindow(DlgPopupProperties::ID_INITIATIVE))
                    ->GetValue();
            if (c.control)
                static_cast<wxTextCtrl*>(popup->FindWindow(c.control))->SetValue(c.text);
            // The returned id stands for the button that closes the popup, so OK here makes the
            // window take over the edited fields.
            return int(wxID_OK);
        });
        DoubleClick(ScreenOf(105, 105));
        guitest::PumpFor(20);

        // A token without an initiative shows an empty field, not a 0 that could be mistaken for a
        // real value.
        EXPECT_EQ(initiativeShown, "") << c.name;
        EXPECT_EQ(window->GetSelection(), nullptr) << c.name;
        if (c.fields.empty()) {
            EXPECT_TRUE(host.updates.empty()) << c.name;
            EXPECT_EQ(changes, 0) << c.name;
            continue;
        }
        ASSERT_EQ(host.updates.size(), 1u) << c.name;
        // BuildUpdate puts the id last, after the changed fields.
        std::vector<std::string> expected = c.fields;
        expected.push_back("OBJECT_ID");
        EXPECT_EQ(FieldNames(host.updates[0]), expected) << c.name;
        EXPECT_EQ(host.updates[0].getValueText("OBJECT_ID", ""), kOwn.str()) << c.name;
        EXPECT_EQ(changes, 1) << c.name;
        // Stays empty even in the initiative round, since host.playerTokens doesn't name this
        // token as the player's own.
        EXPECT_TRUE(host.playerInitiatives.empty()) << c.name;
        (void)token;
    }
    // The last token carries every case's value but its own.
    const auto& token = static_cast<const ObjectToken&>(*window->FindObject(kOwn));
    // Each round makes the token anew, so 14 is what the last round typed.
    EXPECT_EQ(token.Initiative, 14);
}

// Checks the token itself, not the message. Current hit points stay at 7 though the maximum goes
// to 30, "12 feet" is read as 12, and the cleared armour becomes 0.
TEST_F(Popups, TheLocalTokenTakesBothHitPointsAndTheReadNumbers)
{
    ObjectToken& token = OwnToken();
    guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
        static_cast<wxTextCtrl*>(dialog->FindWindow(DlgPopupProperties::ID_HIT_POINTS_MAXIMUM))
            ->SetValue("30");
        static_cast<wxTextCtrl*>(dialog->FindWindow(DlgPopupProperties::ID_MOVE))
            ->SetValue("12 feet");
        static_cast<wxTextCtrl*>(dialog->FindWindow(DlgPopupProperties::ID_ARMOUR_CLASS))
            ->SetValue("");
        return int(wxID_OK);
    });
    DoubleClick(ScreenOf(105, 105));
    EXPECT_EQ(token.HitPointsCurrent, 7);
    EXPECT_EQ(token.HitPointsMaximum, 30);
    EXPECT_EQ(token.Move, 12);
    EXPECT_EQ(token.ArmourClass, 0);
    EXPECT_EQ(token.SpellDC, 13);
    EXPECT_EQ(token.Label, "Orc");
}

TEST_F(Popups, ThePopupOpensCentredOnTheTokenFourDigitsWide)
{
    OwnToken();
    wxSize size;
    wxPoint centre;
    // The geometry is copied out inside the answer, while the dialog is still open.
    guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
        size = dialog->GetSize();
        const wxRect r = dialog->GetScreenRect();
        centre = wxPoint(r.x + r.width / 2, r.y + r.height / 2);
        return int(wxID_CANCEL);
    });
    DoubleClick(ScreenOf(105, 105));
    wxClientDC dc(window);
    dc.SetFont(window->GetFont());
    // Measured in the window's own font, so the expected side follows whatever font the system
    // gives.
    const int side = 4 * dc.GetTextExtent("M0000").x;
    EXPECT_EQ(size.x, side);
    // As tall as wide, or taller where the toolkit's controls need it.
    EXPECT_GE(size.y, side);
    // ScreenOf gives a point within the window, while the dialog's rectangle is in screen
    // coordinates. The tolerance of 1 covers the halves lost when an odd width or height is
    // divided by 2.
    const wxPoint expected = window->ClientToScreen(ScreenOf(105, 105));
    EXPECT_NEAR(centre.x, expected.x, 1);
    EXPECT_NEAR(centre.y, expected.y, 1);
    EXPECT_TRUE(host.updates.empty());
}

TEST_F(Popups, AnInitiativeOfTheOwnersOwnTokenAlsoSetsThePlayers)
{
    ObjectToken& token = OwnToken();
    // Naming the token as the player's own is what makes the initiative go to the player as well.
    // The token's update is still sent, so the 17 shows up in both places.
    host.playerTokens[host.player] = kOwn;
    guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
        static_cast<wxTextCtrl*>(dialog->FindWindow(DlgPopupProperties::ID_INITIATIVE))
            ->SetValue("17");
        return int(wxID_OK);
    });
    DoubleClick(ScreenOf(105, 105));
    EXPECT_EQ(token.Initiative, 17);
    ASSERT_EQ(host.updates.size(), 1u);
    EXPECT_EQ(IntField(host.updates[0], "INITIATIVE"), 17);
    EXPECT_EQ(host.playerInitiatives, (std::vector<std::pair<TTID, int32_t>>{{host.player, 17}}));
}

// The window of a program that runs no combat: no initiative role.
class PopupsWithoutCombat : public Popups
{
  protected:
    void SetUp() override
    {
        // Cleared before the base set-up, so that the window never starts out with the role.
        host.withInitiative = false;
        Popups::SetUp();
    }
};

TEST_F(PopupsWithoutCombat, OnlyTheInitiativeOfAPlayersOwnTokenTakesNoInput)
{
    ObjectToken& token = OwnToken();
    // The first round leaves the token unassigned; the second makes it the player's own, which is
    // when the field is disabled.
    for (const bool players : {false, true}) {
        SCOPED_TRACE(players);
        if (players)
            host.playerTokens[host.player] = kOwn;
        // Starts as the opposite of what is expected, so a popup that never opens fails the check.
        bool enabled = !players;
        guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
            enabled = dialog->FindWindow(DlgPopupProperties::ID_INITIATIVE)->IsEnabled();
            // The two rounds type different numbers, 5 and then 6. The same number twice would be
            // no change the second time, and only one update would be sent.
            static_cast<wxTextCtrl*>(dialog->FindWindow(DlgPopupProperties::ID_MOVE))
                ->SetValue(players ? "6" : "5");
            return int(wxID_OK);
        });
        DoubleClick(ScreenOf(105, 105));
        EXPECT_EQ(enabled, !players);
        EXPECT_EQ(token.Move, players ? 6 : 5) << "the other numbers still change";
    }
    EXPECT_EQ(host.updates.size(), 2u);
    EXPECT_TRUE(host.playerInitiatives.empty());
    // Tab is still used up by the window, though without the role it asks the host for nothing.
    EXPECT_FALSE(Key(WXK_TAB));
    EXPECT_TRUE(host.nextTokens.empty()) << "Tab selects no token";
}

TEST_F(Popups, CancelEditTokenShiftAndAWindowOutsideAGameSendNothing)
{
    ObjectToken& token = OwnToken();
    // Both results drop the typed 5, so Move stays at 30.
    for (const int result : {int(wxID_CANCEL), int(DlgPopupProperties::ID_EDIT_TOKEN)}) {
        guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
            static_cast<wxTextCtrl*>(dialog->FindWindow(DlgPopupProperties::ID_MOVE))
                ->SetValue("5");
            return result;
        });
        DoubleClick(ScreenOf(105, 105));
        EXPECT_EQ(token.Move, 30) << result;
        EXPECT_EQ(window->GetSelection(), nullptr) << result;
    }
    // Shift opens no popup (an unexpected dialog would fail the test).
    DoubleClick(ScreenOf(105, 105), true);
    EXPECT_TRUE(host.updates.empty());
    EXPECT_TRUE(host.pings.empty());

    // Outside a game OK still changes the token and raises a change event; just the sending is
    // left out. The count of 1 also shows that the rounds above raised none.
    window->Live = false;
    guitest::ScopedDialogAnswer answer([&](wxDialog* dialog) {
        static_cast<wxTextCtrl*>(dialog->FindWindow(DlgPopupProperties::ID_MOVE))->SetValue("5");
        return int(wxID_OK);
    });
    DoubleClick(ScreenOf(105, 105));
    EXPECT_EQ(token.Move, 5);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(host.updates.empty());
}

TEST_F(Popups, ADoubleClickOnTheMapOrAForeignTokenPings)
{
    window->View().Zoom = 2.0f;
    const wxPoint at(101, 77);
    DoubleClick(at);
    ASSERT_EQ(host.pings.size(), 1u);
    EXPECT_EQ(host.pingDurodives[0], durodive);
    ASSERT_EQ(host.pings[0].size(), 1u);
    // The expected point goes through the same conversion at zoom 2 and is then cut to whole
    // numbers, so a fraction is dropped, not rounded.
    const DurodIvePointD map = window->ScreenToMap({double(at.x), double(at.y)});
    EXPECT_EQ(host.pings[0][0].Point, ttPoint(int(map.x), int(map.y)));
    EXPECT_EQ(host.pings[0][0].Colour, host.colour);
    EXPECT_EQ(host.pings[0][0].Step, 0);
    EXPECT_EQ(host.pings[0][0].Repeat, 0);
    // Not drawn until the broadcast comes back.
    EXPECT_TRUE(window->GetPings().empty());

    window->View().Zoom = 1.0f;
    // Covers (0, 0) to (70, 70) and belongs to another player, so a double click at its centre
    // pings just as the bare map does. The first ping stays recorded, hence the count of 2.
    AddToken("TokenOtherTokenOther", TTID("SomeoneElseSomeoneEl"), {0, 0}, {70, 70});
    DoubleClick(ScreenOf(35, 35));
    EXPECT_EQ(host.pings.size(), 2u);
    EXPECT_TRUE(host.updates.empty());
}

TEST_F(Popups, ARightPressOnATokenAsksForItsMenuAndOnANoteOrTheMapNot)
{
    ObjectToken& token = OwnToken();
    ObjectAnnotation note(TTID("NoteNoteNoteNoteNote"), window, *wxBLACK, ttRect(210, 140, 60, 30),
                          "Door", false, 0, 0);
    window->AddObject(note);
    std::vector<std::pair<ObjectToken*, wxPoint>> menus;
    // Bound on the frame, so the test also shows that the event travels up from the window.
    frame->Bind(EVT_DURODIVE_CONTEXT_MENU, [&](DurodIveContextMenuEvent& event) {
        menus.emplace_back(event.GetToken(), event.GetPosition());
    });
    // In turn the token's centre, the bare map, and a point inside the note, which covers (210,
    // 140) to (270, 170). Just the first may ask for a menu.
    for (const wxPoint at : {ScreenOf(105, 105), ScreenOf(5, 5), ScreenOf(215, 145)})
        Mouse(wxEVT_RIGHT_DOWN, at);
    guitest::PumpFor(30);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].first, &token);
    EXPECT_EQ(menus[0].second, ScreenOf(105, 105));

    // wxWidgets queues events as clones, so a Clone that lost the token or the position would hand
    // the handler an empty request.
    const DurodIveContextMenuEvent event(&token, wxPoint(3, 4));
    std::unique_ptr<wxEvent> copy(event.Clone());
    EXPECT_EQ(static_cast<DurodIveContextMenuEvent&>(*copy).GetToken(), &token);
    EXPECT_EQ(static_cast<DurodIveContextMenuEvent&>(*copy).GetPosition(), wxPoint(3, 4));
}

TEST_F(Popups, TheWheelHalvesAndDoublesTheZoomWithinItsLimits)
{
    const auto wheel = [this](int rotation) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        // One notch is a rotation of 120 at a delta of 120; the sign gives the direction.
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
        return window->View().Zoom;
    };
    const DurodIvePointD centre = window->View().Centre;
    std::vector<float> down;
    for (int i = 0; i < 5; ++i)
        down.push_back(wheel(-120));
    // From 1 the zoom halves four times to 0.0625 and then stays there; upwards it stops at 8.
    // These are powers of two, which a float holds exactly, so comparing with == is sound.
    EXPECT_EQ(down, (std::vector<float>{0.5f, 0.25f, 0.125f, 0.0625f, 0.0625f}));
    window->View().Zoom = 1.0f;
    std::vector<float> up;
    for (int i = 0; i < 4; ++i)
        up.push_back(wheel(120));
    EXPECT_EQ(up, (std::vector<float>{2.0f, 4.0f, 8.0f, 8.0f}));
    // Zooming keeps the middle of the view in place.
    EXPECT_EQ(window->View().Centre.x, centre.x);
    EXPECT_EQ(window->View().Centre.y, centre.y);
}

TEST_F(Popups, ArrowsScrollByACellTabStepsTokensAndOtherKeysGoOn)
{
    struct Case
    {
        int key;
        double dx, dy;
    };
    const Case cases[] = {
        {WXK_LEFT, -70, 0}, {WXK_RIGHT, 70, 0},        {WXK_UP, 0, -70},
        {WXK_DOWN, 0, 70},  {WXK_NUMPAD_LEFT, -70, 0},
    };
    for (const Case& c : cases) {
        // Taken anew for each key, because the scrolls add up. The step is one cell of the map,
        // 70.
        const DurodIvePointD before = window->View().Centre;
        EXPECT_FALSE(Key(c.key)) << c.key;
        EXPECT_EQ(window->View().Centre.x, before.x + c.dx) << c.key;
        EXPECT_EQ(window->View().Centre.y, before.y + c.dy) << c.key;
    }
    EXPECT_FALSE(Key(WXK_TAB));
    EXPECT_FALSE(Key(WXK_TAB, true));
    // True is the step forward of Tab, false the step back of Shift+Tab.
    EXPECT_EQ(host.nextTokens, (std::vector<bool>{true, false}));
    // Keys the window has no use for must be skipped, or other handlers would never see them.
    for (const int key : {int('A'), int(WXK_RETURN), int(WXK_F5), int(WXK_SPACE)})
        EXPECT_TRUE(Key(key)) << key;
}

TEST_F(Popups, EscapeDuringADragPutsTheTokenBackAndSendsNothing)
{
    ObjectToken& token = OwnToken();
    Mouse(wxEVT_LEFT_DOWN, ScreenOf(105, 105));
    Mouse(wxEVT_MOTION, ScreenOf(200, 150));
    // Proves that the drag had moved the token; otherwise the check after Escape would pass
    // without anything being put back.
    ASSERT_NE(token.Position, ttPoint(70, 70));
    EXPECT_FALSE(Key(WXK_ESCAPE));
    EXPECT_EQ(token.Position, ttPoint(70, 70));
    EXPECT_EQ(window->GetSelection(), nullptr);
    // The button is still down after Escape, so more motion and a release follow. They must
    // neither move the token again nor leave an undo step.
    Mouse(wxEVT_MOTION, ScreenOf(220, 160));
    Mouse(wxEVT_LEFT_UP, ScreenOf(220, 160));
    EXPECT_EQ(token.Position, ttPoint(70, 70));
    EXPECT_EQ(queue->GetUndoCount(), 0u);
    guitest::PumpFor(20);
    EXPECT_EQ(changes, 0);

    // Selected but not moving: Escape changes nothing.
    window->SetSelection(&token);
    Key(WXK_ESCAPE);
    EXPECT_EQ(window->GetSelection(), &token);
}

TEST_F(Popups, DeleteRemovesTheSelectedObjectThroughTheQueue)
{
    ObjectToken& token = OwnToken();
    // Without a selection nothing is queued, so there is no empty step to undo.
    Key(WXK_DELETE);  // nothing selected
    EXPECT_EQ(queue->GetUndoCount(), 0u);
    window->SetSelection(&token);
    Key(WXK_DELETE);
    // Looked up by id, since the reference from OwnToken must not be used once the object is
    // removed.
    EXPECT_EQ(window->FindObject(kOwn), nullptr);
    EXPECT_EQ(window->GetSelection(), nullptr);
    EXPECT_EQ(queue->GetUndoCount(), 1u);
    guitest::PumpFor(20);
    // Read before Undo, so the count covers the deletion alone.
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(queue->Undo());
    EXPECT_NE(window->FindObject(kOwn), nullptr);
}

}  // namespace
