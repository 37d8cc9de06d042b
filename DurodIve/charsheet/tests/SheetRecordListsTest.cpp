// The attack and equipment lists of a sheet against a recording data
// dictionary: the rows shown from its elements, every edit of the menu and
// of the ruleset browser as the calls it makes, by the element each row came
// from, the cells of attacks and the encumbrance.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "DurodIve/charsheet/AppPanelGameSpecific.h"
#include "DurodIve/charsheet/CharSheetShowListEvent.h"
#include "DurodIve/charsheet/DlgAttackItem.h"
#include "DurodIve/charsheet/DlgEquipItem.h"
#include "DurodIve/charsheet/ttSheetItemAttackList.h"
#include "DurodIve/charsheet/ttSheetItemEquipmentList.h"
#include "DurodIve/rules/CharParser.h"
#include "DurodIve/rules/PickListStore.h"
#include "DurodIve/rules/RuleSetEntry.h"
#include "DurodIve/rules/tests/support/RuleSetTestSupport.h"
#include "GuiTestSupport.h"
#include "RecordingSheet.h"
#include "SheetTestSupport.h"
#include "TtGameLib/tests/support/FileTestSupport.h"

namespace {

using sheettest::RecordingSheet;
using Call = RecordingSheet::Call;

// The fixture's parser is built with this id, and the click test expects it back as the player of
// the events raised.
const TTID kCharacter("CharCharCharCharChar");

// The defaults give a complete record, so a test that edits only the name can compare the whole
// stored text. The damage type is fixed here; a test that needs another sets it afterwards.
ttAttackListItem Attack(const char* id, const char* name, const char* bonus = "1",
                        const char* damage = "1d6")
{
    ttAttackListItem attack;
    attack.AttackId = TTID(id);
    attack.Name = name;
    attack.AttackBonus = bonus;
    attack.Damage = damage;
    attack.DamageType = "Slashing";
    return attack;
}

// Quantity and weight stay separate because the encumbrance is built from their product: 2 pieces
// of 1.5 count 3.0 while ticked.
ttEquipListItem Piece(const char* id, const char* name, bool equipped, int quantity, float weight)
{
    ttEquipListItem item;
    item.ItemId = TTID(id);
    item.Name = name;
    item.Equipped = equipped;
    item.Quantity = quantity;
    item.Weight = weight;
    return item;
}

// Gives null when no window has the id or its class is not T. The callers use the result at once,
// so T must be the class the dialog really creates for that id.
template <class T>
T* Control(wxDialog* dialog, int id)
{
    return dynamic_cast<T*>(dialog->FindWindow(id));
}

// Answers each dialog as a user would: the form shows the record, fill
// changes it, then OK is pressed (a refused OK is followed by Cancel).
class Answer
{
  public:
    // The handler captures this to count, so the object has to stay where it was built while
    // dialogs can appear. An empty fill is allowed and accepts the form as shown.
    explicit Answer(std::function<void(wxDialog*)> fill)
        : m_scope([this, fill](wxDialog* dialog) {
              ++shown;
              // Must run before fill: the other way round, the record's values would overwrite
              // what fill has just typed.
              dialog->TransferDataToWindow();
              if (fill)
                  fill(dialog);
              // The && stops at a failed Validate, so a refused form is never copied back into the
              // record and ends as Cancel.
              return dialog->Validate() && dialog->TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
          })
    {
    }
    // Lets a test tell a command that opened its dialog from one that did nothing. It is declared
    // ahead of m_scope, so it is set to zero before the handler that increments it is installed.
    int shown = 0;

  private:
    guitest::ScopedDialogAnswer m_scope;
};

// A test first stores its elements, then calls Load, and only then uses attacks or equipment.
// Elements go straight into the sheet's containers, while edits run through the items and show up
// in sheet->calls.
class SheetRecordLists : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Sheet", wxPoint(0, 0), wxSize(900, 700));
        sheet = new RecordingSheet(frame, parser, pickLists);
        frame->Show();
    }
    void TearDown() override
    {
        // Destroying a top-level window is deferred to the event loop, so the loop is pumped
        // briefly afterwards. The sheet is a child of the frame and goes with it; it needs no
        // delete of its own.
        frame->Destroy();
        guitest::PumpFor(10);
    }
    // Builds the sheet's two lists over the elements stored so far.
    void Load(const std::string& equipmentAttributes = " encumber=\"carried\"")
    {
        // The attributes are glued directly behind the var attribute, so the argument has to start
        // with a space, as the default does. An empty string leaves the encumber attribute out.
        const wxString path = dir.path() + "/sheet.xml";
        ASSERT_TRUE(WriteTextFile(
            path.utf8_string(),
            "<defs><sheet><attack_list var=\"#attack_item\" damage_action=\"@damage\" "
            "damage_action_label=\"Damage\"/><equipment_list var=\"@equipment\"" +
                equipmentAttributes + "/></sheet></defs>"));
        ASSERT_TRUE(sheet->LoadSheet(path, wxString()));
        ASSERT_EQ(sheet->GetItems().size(), 2u);
        // Items come in the order of the markup: the attack list is element 0 and the equipment
        // list element 1.
        attacks = dynamic_cast<ttSheetItemAttackList*>(sheet->GetItems()[0]);
        equipment = dynamic_cast<ttSheetItemEquipmentList*>(sheet->GetItems()[1]);
        ASSERT_TRUE(attacks && equipment);
        // Drops what loading itself recorded, so tests see only the calls of their own edits.
        // Values written while loading stay in sheet->scalars, where the first encumbrance can
        // still be read.
        sheet->calls.clear();
    }
    void StoreAttack(const char* key, const ttAttackListItem& attack)
    {
        // Written past the recorded calls. Attack keys are eight-digit numbers here, while an edit
        // names the same element by its plain number: "00000005" appears in a call as "5".
        sheet->containers["#attack_item"][key] = attack.ToText();
    }
    void StorePiece(const wxString& key, const ttEquipListItem& item)
    {
        // The key is free text and need not match the piece's own ItemId; one test relies on the
        // two being different.
        sheet->containers["@equipment"][key] = item.ToText();
    }
    static void Command(wxWindow* item, int id)
    {
        // The event is handled before this returns, dialogs included, so an Answer has to be in
        // place before the call.
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(item);
        item->ProcessWindowEvent(event);
    }
    // The ruleset browser's answer to the item: the entry chosen.
    void Choose(wxWindow* item, const RuleSetEntry& entry)
    {
        // The event carries the item's id but is sent to the frame, so the item has to pick out
        // its own answers there. The list name stays "weapon" even when equipment is chosen: the
        // id decides.
        AppPanelGameSpecificEvent event(EVT_GAME_SPECIFIC_CHOSEN, item->GetId(), "weapon", entry,
                                        0);
        frame->ProcessWindowEvent(event);
    }
    // The name is in column 0 of the attack list but in column 1 of the equipment list.
    std::vector<wxString> Names(ttListCtrl* list, int column) const
    {
        std::vector<wxString> names;
        for (int i = 0; i < list->GetRowCount(); ++i)
            names.push_back(list->GetItem(i).GetAt(column));
        return names;
    }
    wxString Stored(const char* container, const wxString& key)
    {
        return sheet->containers[container][key];
    }

    rstest::TempDir dir;
    CharParser parser{kCharacter};
    PickListStore pickLists;
    // The window pointers below own nothing: the frame deletes its children when it is destroyed.
    wxFrame* frame = nullptr;
    RecordingSheet* sheet = nullptr;
    // This and equipment stay null until Load has found the items in the sheet.
    ttSheetItemAttackList* attacks = nullptr;
    ttSheetItemEquipmentList* equipment = nullptr;
};

TEST(AttackRowCells, BonusAndDamageCells)
{
    // With might at 2, "d8+might" shows as "d8+2": the dice stay and the variable is replaced.
    // "might+0.9" is 2.9 and shows "+2", the fraction dropped. Positive bonuses get a plus sign,
    // zero gets none, and a set noRoll hides the bonus behind "--". Empty damage leaves out the
    // damage type as well.
    struct Case
    {
        const char* bonus;
        int noRoll;
        const char* damage;
        const char* atk;
        const char* damageCell;
    } cases[] = {
        {"0", 0, "", "0", ""},
        {"3", 0, "2d6", "+3", "2d6 Fire"},
        {"-1", 0, "d8+might", "-1", "d8+2 Fire"},
        {"7", 1, "3d4+3", "--", "3d4+3 Fire"},
        {"might+0.9", 0, "1d4", "+2", "1d4 Fire"},
        // A record written elsewhere evaluates as one expression only: an
        // assignment changes nothing and shows as zero, or as the error text.
        {"might=9", 0, "might=9", "0", "Not a single expression. Fire"},
    };
    for (const Case& c : cases) {
        // A new parser for each case keeps an assignment that did get through from spoiling the
        // cases after it.
        CharParser parser(kCharacter);
        parser.SetVariable("might", 2);
        ttAttackListItem attack = Attack("AttackAttackAttack01", "Axe", c.bonus, c.damage);
        attack.NoRollToHit = c.noRoll;
        attack.DamageType = "Fire";
        const wxArrayString cells = AttackRowCells(attack, parser);
        ASSERT_EQ(cells.size(), 3u);
        EXPECT_EQ(cells[0], "Axe");
        EXPECT_EQ(cells[1], c.atk) << c.bonus;
        EXPECT_EQ(cells[2], c.damageCell) << c.damage;
        // Catches the "might=9" case: building the cells must leave the character's variables as
        // they were.
        EXPECT_EQ(parser.GetVariable("might", 0), 2) << c.bonus;
    }
}

// Rows come from elements 2, 5 and 9: every edit names the element of its
// row, never the row's position, and the rows follow.
TEST_F(SheetRecordLists, AttackEditsAddressTheirElements)
{
    // The gaps in the numbering matter: with elements 0, 1 and 2 an edit by row position would
    // pass unnoticed.
    StoreAttack("00000002", Attack("AttackAttackAttack02", "Dagger"));
    StoreAttack("00000005", Attack("AttackAttackAttack05", "Sling"));
    StoreAttack("00000009", Attack("AttackAttackAttack09", "Saber"));
    Load();
    ttListCtrl* list = attacks->GetList();
    ASSERT_EQ(Names(list, 0), (std::vector<wxString>{"Dagger", "Sling", "Saber"}));

    // The steps share one list, so each row number refers to what the steps before it have left.
    struct Step
    {
        const char* what;
        int row;  // selected before the command; -1 none
        int command;
        const char* name;  // typed into the dialog's name; null: no dialog
        std::vector<Call> calls;
        std::vector<wxString> rows;
    };
    // The expected text is the whole record, so a lost bonus or damage would show too. The bar can
    // be given raw because ToText treats it the same way on both sides; read back, it is a slash.
    ttAttackListItem slingEdited = Attack("AttackAttackAttack05", "Sling|Heavy");
    slingEdited.Name = "Sling|Heavy";
    // Deleting row 0 removes element 2 and moves Sling (5) and Saber (9) up. Row 1 is then Saber,
    // so the next delete has to name 9. With one row left, both moves have nowhere to go and make
    // no call.
    const std::vector<Step> steps = {
        {"edit without a selection",
         -1,
         ID_SHEET_LIST_EDIT,
         nullptr,
         {},
         {"Dagger", "Sling", "Saber"}},
        {"edit row 1",
         1,
         ID_SHEET_LIST_EDIT,
         "Sling|Heavy",
         {{"index", "#attack_item", "5", slingEdited.ToText()}},
         {"Dagger", "Sling/Heavy", "Saber"}},
        {"delete row 0",
         0,
         ID_SHEET_LIST_DELETE,
         nullptr,
         {{"remove-index", "#attack_item", "2", ""}},
         {"Sling/Heavy", "Saber"}},
        {"delete row 1",
         1,
         ID_SHEET_LIST_DELETE,
         nullptr,
         {{"remove-index", "#attack_item", "9", ""}},
         {"Sling/Heavy"}},
        {"move up", 0, ID_SHEET_LIST_MOVE_UP, nullptr, {}, {"Sling/Heavy"}},
        {"move down", 0, ID_SHEET_LIST_MOVE_DOWN, nullptr, {}, {"Sling/Heavy"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        sheet->calls.clear();
        // An index of -1 leaves no row selected.
        list->SelectIndex(step.row);
        const char* name = step.name;
        // In steps without a name this filler must not run at all; the count checked after the
        // command confirms that no dialog opened.
        Answer answer([name](wxDialog* dialog) {
            Control<wxTextCtrl>(dialog, ID_ATTACK_NAME)->ChangeValue(wxString::FromUTF8(name));
        });
        Command(attacks, step.command);
        EXPECT_EQ(answer.shown, name ? 1 : 0);
        EXPECT_EQ(sheet->calls, step.calls);
        // Rebuilds the rows from the stored elements, so the next check sees what was saved rather
        // than what the list happened to display. The calls are compared before this.
        attacks->RefreshFromData();
        EXPECT_EQ(Names(list, 0), step.rows);
    }
    // The "|" typed in the name went in escaped: the other fields kept their places.
    const ttAttackListItem stored = ttAttackListItem::FromText(Stored("#attack_item", "00000005"));
    EXPECT_EQ(stored.Name, "Sling/Heavy");
    EXPECT_EQ(stored.Damage, "1d6");
    EXPECT_EQ(stored.AttackId, TTID("AttackAttackAttack05"));
}

// Added and picked attacks append an element each, also the same entry
// twice; a row added here and not read back is found by its attack id.
TEST_F(SheetRecordLists, AttackAddAndPickTwiceAppend)
{
    // One element numbered 4 makes the appended ones 5 (Club), 6 and 7 (the two Sabers).
    StoreAttack("00000004", Attack("AttackAttackAttack04", "Dagger"));
    Load();
    {
        Answer answer([](wxDialog* dialog) {
            Control<wxTextCtrl>(dialog, ID_ATTACK_NAME)->ChangeValue("Club");
            Control<wxTextCtrl>(dialog, ID_ATTACK_BONUS)->ChangeValue("might");
        });
        Command(attacks, ID_SHEET_LIST_ADD);
    }
    RuleSetEntry saber;
    saber.Id = TTID("WeapSaberSaberSaber1");
    saber.Attributes.SetString("name", "Saber");
    saber.Attributes.SetString("damage_roll", "1d8");
    Choose(attacks, saber);
    Choose(attacks, saber);
    // Another item's answer is not this item's.
    AppPanelGameSpecificEvent other(EVT_GAME_SPECIFIC_CHOSEN, attacks->GetId() + 1000, "weapon",
                                    saber, 0);
    frame->ProcessWindowEvent(other);

    // Three calls are the typed attack and the two picks; the answer addressed to another item has
    // added none.
    const std::vector<Call> calls = sheet->CallsOf("#attack_item");
    ASSERT_EQ(calls.size(), 3u);
    std::vector<ttAttackListItem> added;
    for (const Call& call : calls) {
        EXPECT_EQ(call.op, "append");
        added.push_back(ttAttackListItem::FromText(call.value));
    }
    EXPECT_EQ(added[0].Name, "Club");
    EXPECT_EQ(added[0].AttackBonus, "might");
    EXPECT_FALSE(added[0].AttackId.IsEmpty());
    EXPECT_EQ(added[1].SourceId, saber.Id);
    // Both picks share the source entry, so only a fresh attack id tells the two records apart.
    EXPECT_NE(added[1].AttackId, added[2].AttackId);
    EXPECT_EQ(Names(attacks->GetList(), 0),
              (std::vector<wxString>{"Dagger", "Club", "Saber", "Saber"}));
    EXPECT_EQ(sheet->GetList("#attack_item").size(), 4u);

    // Edit the second Saber before any rebuild: its element is 00000007.
    sheet->calls.clear();
    // Row 3 is the last of elements 4, 5, 6 and 7. The rows were added without a refresh, so the
    // list has to look the element up.
    attacks->GetList()->SelectIndex(3);
    {
        Answer answer([](wxDialog* dialog) {
            Control<wxTextCtrl>(dialog, ID_ATTACK_NAME)->ChangeValue("Old Saber");
        });
        Command(attacks, ID_SHEET_LIST_EDIT);
    }
    ASSERT_EQ(sheet->calls.size(), 1u);
    EXPECT_EQ(sheet->calls[0].op, "index");
    EXPECT_EQ(sheet->calls[0].key, "7");
    // The first Saber is the neighbour that a search by name or source entry would have hit
    // instead.
    EXPECT_EQ(ttAttackListItem::FromText(Stored("#attack_item", "00000006")).Name, "Saber");

    // Its element removed elsewhere: a delete removes nothing and keeps the row.
    sheet->containers["#attack_item"].erase("00000007");
    sheet->calls.clear();
    {
        // The second Saber is still selected, but its element is gone; the delete is expected to
        // report that in the log.
        guitest::ScopedExpectLogErrors expected;
        Command(attacks, ID_SHEET_LIST_DELETE);
    }
    EXPECT_TRUE(sheet->calls.empty());
    EXPECT_EQ(attacks->GetList()->GetRowCount(), 4);

    // Cancel changes nothing.
    {
        // Row 0 is selected before the edit so that its dialog really opens and the Cancel is what
        // prevents the call.
        guitest::ScopedDialogAnswer cancel([](wxDialog*) { return wxID_CANCEL; });
        Command(attacks, ID_SHEET_LIST_ADD);
        attacks->GetList()->SelectIndex(0);
        Command(attacks, ID_SHEET_LIST_EDIT);
    }
    EXPECT_TRUE(sheet->calls.empty());
}

TEST_F(SheetRecordLists, AttackClicksRaiseRollsAndShowListAsksForWeapons)
{
    // An attack that hits without a roll: a click on its name has to raise its damage, even with
    // an empty bonus.
    ttAttackListItem noRoll = Attack("AttackAttackAttack02", "Magic Missile", "", "3d4+3");
    noRoll.NoRollToHit = 1;
    StoreAttack("00000001", Attack("AttackAttackAttack01", "Dagger"));
    StoreAttack("00000002", noRoll);
    StoreAttack("00000003", Attack("AttackAttackAttack03", "Shove", "2", ""));
    Load();
    // No parser is passed, so the recorder leaves the label text empty; these checks do not use
    // it.
    sheettest::ActionRecorder recorder(frame, nullptr);
    std::vector<std::pair<wxString, int>> requests;
    frame->Bind(EVT_CHARSHEET_SHOW_LIST,
                [&](CharSheetShowListEvent& e) { requests.emplace_back(e.ListName, e.ItemId); });

    // The event goes to the inner list control, where a real click would start, with the row in
    // its integer value.
    const auto click = [&](int row, int column) {
        ttListCtrlEvent event(column, ttEVT_LIST_LINK_CLICK, 1);
        event.SetInt(row);
        attacks->GetList()->list->GetEventHandler()->ProcessEvent(event);
    };
    click(0, 0);
    parser.SetVariable("advantage", 1);
    click(0, 0);
    // Stays at -1 for the remaining clicks. Damage is raised as plain damage all the same, while
    // the last click on Shove becomes an attack at disadvantage.
    parser.SetVariable("advantage", -1);
    click(0, 2);
    click(1, 0);  // hits without a roll: its damage
    click(2, 2);  // no damage: nothing
    click(2, 1);  // not a link column
    click(-1, 0);
    // A valid click after three ignored ones: had any of those raised an event, it would stand
    // before this one in the record.
    click(2, 0);
    ASSERT_TRUE(recorder.WaitFor(5));
    // Gives a surplus sixth event time to arrive, so that the exact count below can fail on it.
    guitest::PumpFor(20);
    const std::vector<std::pair<wxEventType, const char*>> expected = {
        {EVT_CHARSHEET_ATTACK, "Dagger"},
        {EVT_CHARSHEET_ATTACK_ADVANTAGE, "Dagger"},
        {EVT_CHARSHEET_DAMAGE, "Dagger"},
        {EVT_CHARSHEET_DAMAGE, "Magic Missile"},
        {EVT_CHARSHEET_ATTACK_DISADVANTAGE, "Shove"},
    };
    ASSERT_EQ(recorder.received.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(recorder.received[i].type, expected[i].first) << i;
        EXPECT_EQ(recorder.received[i].attack.Name, expected[i].second) << i;
        EXPECT_EQ(recorder.received[i].playerId, kCharacter) << i;
    }

    Command(attacks, ID_SHEET_LIST_SHOW_LIST);
    Command(equipment, ID_SHEET_LIST_SHOW_LIST);
    Command(equipment, ID_SHEET_LIST_SHOW_ARMOUR);
    // The requests are collected while the event loop runs, so the test waits for all three before
    // it looks at them.
    ASSERT_TRUE(guitest::WaitUntil([&] { return requests.size() == 3; }, 2000));
    EXPECT_EQ(requests[0], std::make_pair(wxString("weapon"), attacks->GetId()));
    EXPECT_EQ(requests[1], std::make_pair(wxString("mundane_item"), equipment->GetId()));
    EXPECT_EQ(requests[2], std::make_pair(wxString("armour"), equipment->GetId()));
}

// The pieces keyed by text (also keys that read as numbers) each have a
// row, in key order; edits, ticks and deletes name the row's key even where
// the piece's own id says otherwise, and the encumbrance follows each.
TEST_F(SheetRecordLists, EquipmentEditsAddressTheirKeys)
{
    // Keys sort as text, so "10" comes before "9" and both before "Gear...". Ticked are Boots and
    // Cloak at 2 times 1.5 each, which makes 6.0; the unticked Rope of 10 does not count.
    StorePiece("10", Piece("BootsBootsBootsBoots", "Boots", true, 2, 1.5f));
    StorePiece("9", Piece("CloakCloakCloakCloak", "Cloak", true, 2, 1.5f));
    StorePiece("GearRopeRopeRopeRope", Piece("GearRopeRopeRopeRope", "Rope", false, 1, 10));
    Load();
    ttListCtrl* list = equipment->GetList();
    EXPECT_EQ(Names(list, 1), (std::vector<wxString>{"Boots", "Cloak", "Rope"}));
    // The cell shows the weight of one piece, not the 3.00 of both, with two decimals and a
    // leading space.
    EXPECT_EQ(list->GetItem(0).GetAt(3), " 1.50");
    EXPECT_EQ(sheet->scalars["carried"], "6.0");

    // The event names only the row and carries no new state; the item has to turn the tick over by
    // itself.
    const auto toggle = [&](int row) {
        ttListCtrlEvent event(0, ttEVT_LIST_BOOL_TOGGLE, 1);
        event.SetInt(row);
        list->list->GetEventHandler()->ProcessEvent(event);
    };
    struct Step
    {
        const char* what;
        std::function<void()> act;
        std::vector<Call> calls;  // on "@equipment"
        const char* carried;      // the last encumbrance written; null: none
    };
    // The name is typed with a bar and expected with a slash, as in the attack list.
    ttEquipListItem cloakEdited = Piece("CloakCloakCloakCloak", "Cloak/Wool", true, 2, 1.5f);
    ttEquipListItem bootsOff = Piece("BootsBootsBootsBoots", "Boots", false, 2, 1.5f);
    // The total goes from 6.0 to 3.0 when Boots are unticked and to 0.0 when Cloak is deleted, as
    // Rope was never ticked. Renaming Cloak changes no weight, yet the total is written again.
    const std::vector<Step> steps = {
        {"edit without a selection",
         [&] {
             list->SelectIndex(-1);
             Command(equipment, ID_SHEET_LIST_EDIT);
         },
         {},
         nullptr},
        {"edit row 1",
         [&] {
             list->SelectIndex(1);
             Answer answer([](wxDialog* dialog) {
                 Control<wxTextCtrl>(dialog, ID_EQUIP_NAME)->ChangeValue("Cloak|Wool");
             });
             Command(equipment, ID_SHEET_LIST_EDIT);
         },
         {{"field", "@equipment", "9", cloakEdited.ToText()}},
         "6.0"},
        {"untick row 0",
         [&] { toggle(0); },
         {{"field", "@equipment", "10", bootsOff.ToText()}},
         "3.0"},
        {"delete row 1",
         [&] {
             list->SelectIndex(1);
             Command(equipment, ID_SHEET_LIST_DELETE);
         },
         {{"remove", "@equipment", "9", ""}},
         "0.0"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        sheet->calls.clear();
        step.act();
        EXPECT_EQ(sheet->CallsOf("@equipment"), step.calls);
        const std::vector<Call> sets = sheet->CallsOf("carried");
        if (step.carried) {
            // An edit writes the total exactly once, also when the value is the same as before.
            ASSERT_EQ(sets.size(), 1u);
            EXPECT_EQ(sets[0].value, step.carried);
        } else {
            EXPECT_TRUE(sets.empty());
        }
    }
    EXPECT_EQ(sheet->GetList("@equipment").size(), 2u);
    EXPECT_EQ(ttEquipListItem::FromText(Stored("@equipment", "10")).Equipped, false);
}

TEST_F(SheetRecordLists, EquipmentAddPickTwiceAndRefreshKeepsTheSelection)
{
    // Starts from an empty container, so the first piece added is row 0.
    Load();
    {
        Answer answer([](wxDialog* dialog) {
            Control<wxTextCtrl>(dialog, ID_EQUIP_NAME)->ChangeValue("Lamp");
            Control<wxSpinCtrl>(dialog, ID_EQUIP_QUANTITY)->SetValue(2);
            Control<wxSpinCtrlDouble>(dialog, ID_EQUIP_WEIGHT)->SetValue(1.25);
            Control<wxCheckBox>(dialog, ID_EQUIP_EQUIPPED)->SetValue(true);
        });
        Command(equipment, ID_SHEET_LIST_ADD);
    }
    RuleSetEntry rope;
    rope.Id = TTID("GearRopeRopeRopeRope");
    rope.Attributes.SetString("name", "Rope, 50 ft");
    rope.Attributes.SetString("weight", "8");
    Choose(equipment, rope);
    Choose(equipment, rope);

    const std::vector<Call> calls = sheet->CallsOf("@equipment");
    ASSERT_EQ(calls.size(), 3u);
    // A new piece is stored under its own id, so key and ItemId agree here, unlike in the pieces
    // stored by hand above.
    for (const Call& call : calls) {
        EXPECT_EQ(call.op, "list");
        EXPECT_EQ(call.key,
                  wxString::FromUTF8(ttEquipListItem::FromText(call.value).ItemId.ToText()));
    }
    // Equal keys would make the second pick overwrite the first, and only two pieces would remain.
    EXPECT_NE(calls[1].key, calls[2].key);
    EXPECT_EQ(ttEquipListItem::FromText(calls[1].value).SourceId, rope.Id);
    EXPECT_EQ(sheet->containers["@equipment"].size(), 3u);
    // Lamp gives 2 times 1.25, or 2.5, and the two ropes 8 each: 18.5. Picked pieces therefore
    // arrive ticked and with a quantity of one.
    EXPECT_EQ(sheet->scalars["carried"], "18.5");

    // A rebuild orders by key and keeps the piece selected.
    const wxString lampKey = calls[0].key;
    // Lamp was added first and is row 0 now, but the rebuild may put it elsewhere. The check
    // therefore compares the id of the selected piece, not its row.
    equipment->GetList()->SelectIndex(0);
    equipment->RefreshFromData();
    ttEquipListItem selected;
    ASSERT_TRUE(equipment->GetSelectedItem(selected));
    EXPECT_EQ(wxString::FromUTF8(selected.ItemId.ToText()), lampKey);
    EXPECT_EQ(selected.Name, "Lamp");
}

// Without an "encumber" attribute no total is written at all.
TEST_F(SheetRecordLists, EquipmentWithoutEncumbranceWritesNoTotal)
{
    // Ticked and with a weight, so there would be a total to write if the list were asked for one.
    StorePiece("BootsBootsBootsBoots", Piece("BootsBootsBootsBoots", "Boots", true, 1, 2));
    Load(std::string());
    RuleSetEntry rope;
    // The entry has only a name, no id and no weight, and still has to become a piece.
    rope.Attributes.SetString("name", "Rope");
    Choose(equipment, rope);
    equipment->RefreshFromData();
    for (const Call& call : sheet->calls)
        EXPECT_NE(call.op, "set") << call;
    // Shows that the pick did add its row, so the absence of a total is not merely the result of
    // nothing having happened.
    EXPECT_EQ(equipment->GetList()->GetRowCount(), 2);
}

}  // namespace
