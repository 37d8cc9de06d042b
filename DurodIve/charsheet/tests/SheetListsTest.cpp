// The generic and spell list items in the real main frame over the shipped
// ruleset and sheet: a spell added from the ruleset browser (its "Show
// List" request, the check, the ticks of what the character has, its
// removal), shown, cast and kept in the character file; every list edit as a
// table against a recording data dictionary (the entry dialog's add, edit
// and refusals, delete, the browser's entry, a boolean cell, the spell's
// pick twice); and a source the ruleset lacks.
#include <algorithm>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/charsheet/AppPanelGameSpecific.h"
#include "DurodIve/charsheet/DlgGenericListAdd.h"
#include "DurodIve/charsheet/SheetActionHost.h"
#include "DurodIve/charsheet/WndCharSheetXml.h"
#include "DurodIve/charsheet/ttListCtrl.h"
#include "DurodIve/charsheet/ttSheetItemGenericList.h"
#include "DurodIve/charsheet/ttSheetItemSpellList.h"
#include "DurodIve/rules/CharParser.h"
#include "DurodIve/rules/PickListStore.h"
#include "DurodIve/rules/RuleSet.h"
#include "DurodIve/rules/tests/support/RuleSetTestSupport.h"
#include "GuiTestSupport.h"
#include "RecordingDataDictSheet.h"
#include "TtGameLib/TTID.h"
#include "TtGameLib/tests/support/FileTestSupport.h"
#include "TtGameLib/ttText.h"

namespace {

using sheettest::DataDictRequest;
using Requests = std::vector<DataDictRequest>;

// Ids in this test are texts of twenty characters. kOwn is the player the main frame runs as,
// while kHero goes to the parser; the cast test expects kHero as the player id, which shows that a
// cast names the character and not the player at the frame.
const TTID kOwn("OWNPLAYEROWNPLAYER01");
const TTID kHero("HEROHEROHEROHEROHERO");

// Holds one main frame and one floating frame per test, and hands the same parser and pick lists
// to each sheet built in that test, so two sheets in one test share what the parser knows.
class SheetListsTest : public guitest::FrameFixture<>
{
  protected:
    void SetUp() override
    {
        // The configuration belongs to the application object, which outlives a single test, so a
        // copy is kept here for TearDown. The reference taken next changes the live settings, and
        // it must do so before the ruleset is loaded.
        m_saved = wxGetApp().GetConfig().Directories();
        AppDirectories& dirs = wxGetApp().GetConfig().Directories();
        dirs.rules = TT_TEST_RUNTIME_DIR "/Rules/Sample";
        dirs.user = m_dir.path();
        m_frame = MakeFrame({"Tavrinel", wxPoint(0, 0), wxSize(1200, 900)});
        m_frame->SetOwnPlayer(kOwn, "Me");
        // A failure here ends SetUp. GoogleTest then skips the test body but still runs TearDown,
        // which copes because no sheet has been registered yet.
        ASSERT_TRUE(AppFrame::LoadRuleSet(m_frame, "ruleset.xml", "Sample"));
        m_frame->Show();
        // The sheets float in a frame of their own over the main frame, as a
        // sheet's pane does when it is torn off.
        m_holder = new wxFrame(m_frame, wxID_ANY, "Sheet", wxPoint(0, 0), wxSize(1100, 800));
        m_holder->Show();
        m_holder->Raise();
        guitest::WaitUntil([&] { return m_holder->IsShownOnScreen(); }, 2000);
        guitest::PumpFor(50);
    }
    void TearDown() override
    {
        // The sheets go while their parent windows still exist. A CastRecorder between a sheet and
        // the holder is not in this list; it goes with the holder, as its child.
        for (wxWindow* sheet : m_sheets)
            sheet->Destroy();
        guitest::PumpFor(10);
        FrameFixture::TearDown();
        // Restored last, so that whatever the frame does while it closes still sees the
        // directories of the test.
        wxGetApp().GetConfig().Directories() = m_saved;
    }

    // The shipped sheet built into the sheet, a child of the frame.
    template <class Sheet>
    Sheet* Build(Sheet* sheet, const wxString& characterFile = wxString())
    {
        // Registered before loading, so that TearDown also destroys a sheet whose definition
        // failed to load. The check below is an EXPECT because ASSERT can only be used in
        // functions that return void.
        m_sheets.push_back(sheet);
        sheet->SetSize(0, 0, 1100, 800);
        EXPECT_TRUE(
            sheet->LoadSheet(TT_TEST_RUNTIME_DIR "/Rules/Sample/char-common.xml", characterFile));
        return sheet;
    }
    WndCharSheetXml* LocalSheet(const wxString& file)
    {
        return Build(new WndCharSheetXml(m_holder, m_parser, m_pickLists, wxID_ANY,
                                         wxDefaultPosition, wxDefaultSize, 0, "sheet"),
                     file);
    }
    // Stops at the first item with that variable name. The result is null both when no item has
    // the name and when the item that has it is of another class, so callers check it before use.
    template <class Item = ttSheetItemGenericList>
    static Item* FindList(WndCharSheet& sheet, const wxString& variable)
    {
        for (ttSheetItem* item : sheet.GetItems())
            if (item->GetVariableName() == variable)
                return dynamic_cast<Item*>(item);
        return nullptr;
    }
    // The first cell of every shown row, in order.
    static std::vector<wxString> Rows(const ttSheetItemGenericList& item)
    {
        std::vector<wxString> rows;
        for (int i = 0; i < item.GetList()->GetRowCount(); ++i)
            rows.push_back(item.GetList()->GetItem(i).GetAt(0));
        return rows;
    }
    // Matches the text of the first cell, and gives -1 when no row has it.
    static int RowOf(ttListCtrl* list, const wxString& first)
    {
        for (int i = 0; i < list->GetRowCount(); ++i)
            if (list->GetItem(i).GetAt(0) == first)
                return i;
        return -1;
    }
    // A right click on the row (-1: below the rows), answered in the menu
    // with the command.
    static void ChooseFromMenu(ttSheetItemGenericList& item, int row, int command)
    {
        // The commands act on the selected row, so the row is passed on through the selection; the
        // right click raised at the end carries 0 whatever the row is.
        item.GetList()->SelectIndex(row);
        // Stands in for the popup, which would otherwise wait for a user. The command is captured
        // by value, so the callback does not depend on this function's parameter after it returns.
        item.SetMenuPopup([command](ttSheetItemGenericList& target, wxMenu& menu) {
            // A failed check leaves only this callback, before the choice is sent; the caller
            // carries on.
            ASSERT_NE(menu.FindItem(command), nullptr);
            wxCommandEvent choice(wxEVT_MENU, command);
            choice.SetEventObject(&target);
            target.GetEventHandler()->ProcessEvent(choice);
        });
        Raise(item, ttEVT_LIST_ITEM_RIGHT_CLICK, 0);
    }
    // A list event of the row, raised by the rows as a click would.
    static void Raise(ttSheetItemGenericList& item, wxEventType type, int row, bool flag = false)
    {
        // The event goes to the inner list under that list's id, so it takes the same way up
        // through the handlers as one from the rows. ProcessEvent handles it at once, and the
        // short pump afterwards is for anything the handlers queued.
        ttListCtrlEvent event(-1, type, item.GetList()->list->GetId());
        event.SetInt(row);
        event.Flag = flag;
        event.SetEventObject(item.GetList()->list);
        item.GetList()->list->GetEventHandler()->ProcessEvent(event);
        guitest::PumpFor(5);
    }
    // A browser's event for the item, on the road the browser's take.
    void FromBrowser(ttSheetItemGenericList& item, wxEventType type, const wxString& list,
                     const char* entryId, int value)
    {
        // The entry is looked up in the loaded ruleset because the event carries the entry itself.
        // An unknown id ends this helper before the pointer is used, but not the calling test.
        const RuleSetEntry* entry = m_frame->GetRuleSet().FindEntry(TTID(entryId));
        ASSERT_NE(entry, nullptr) << entryId;
        // QueueEvent takes over the heap object, so it is not deleted here. The event enters at
        // the main frame and finds its sheet item by the id it carries; a value of 1 means checked
        // and 0 unchecked. The pump delivers it before the caller looks at the result.
        m_frame->GetEventHandler()->QueueEvent(
            new AppPanelGameSpecificEvent(type, item.GetId(), list, *entry, value));
        guitest::PumpFor(20);
    }
    wxAuiPaneInfo& Pane(const wxString& name)
    {
        // For a name it does not know, wxAUI returns a null pane whose IsOk() is false, which is
        // what the waits poll. Fetch the pane anew each time and do not keep the reference,
        // because adding panes can move them.
        return AppFrameTestAccess::PaneManager(*m_frame).GetPane(name);
    }

    AppDirectories m_saved;
    rstest::TempDir m_dir;
    CharParser m_parser{kHero};
    PickListStore m_pickLists;
    AppFrame* m_frame = nullptr;
    wxFrame* m_holder = nullptr;  // owned by the main frame
    // Kept as plain windows because the tests build sheets of different classes; TearDown only
    // needs to destroy them.
    std::vector<wxWindow*> m_sheets;
};

// Answers the entry dialog by typing the texts into its fields, then
// pressing OK; a refused OK cancels. What the dialog showed is kept.
class EntryAnswer
{
  public:
    // The answer callback captures this, so an object must stay where it was constructed: copying
    // or moving it would leave the callback writing to the old one. The table test therefore
    // builds it in place with emplace.
    explicit EntryAnswer(std::vector<wxString> texts)
        : m_answer([this, texts](wxDialog* dialog) {
              auto* entry = dynamic_cast<DlgGenericListAdd*>(dialog);
              // A dialog of another kind is reported and cancelled, since leaving it open would
              // keep the test waiting in its modal loop.
              if (!entry) {
                  ADD_FAILURE() << "unexpected dialog " << dialog->GetTitle().utf8_string();
                  return int(wxID_CANCEL);
              }
              title = entry->GetTitle();
              // The texts fill the fields by position. An index without a text field is skipped,
              // and fields beyond the last text keep what the dialog put there. ChangeValue sets
              // the text without sending a change event.
              for (size_t i = 0; i < texts.size(); ++i) {
                  if (wxTextCtrl* field = entry->GetField(i))
                      field->ChangeValue(texts[i]);
              }
              // This is the step that checks and collects the fields. The error is read straight
              // after it, before the dialog is closed by the returned code.
              const bool accepted = entry->TransferDataFromWindow();
              error = entry->GetError();
              return int(accepted ? wxID_OK : wxID_CANCEL);
          })
    {
    }

    wxString title;
    wxString error;

  private:
    // Declared after the two strings, so it is constructed after them and destroyed before them;
    // the callback never outlives what it writes to.
    guitest::ScopedDialogAnswer m_answer;
};

// Follows one spell all the way round: the browser is opened from the item, its checks change the
// sheet, the sheet is saved, and a second sheet reads the file.
TEST_F(SheetListsTest, ASpellFromTheBrowserIsStoredShownAndLoadedBack)
{
    const wxString file = m_dir.path() + "/hero.xml";
    WndCharSheetXml* sheet = LocalSheet(file);
    auto* spells = FindList<ttSheetItemSpellList>(*sheet, "@spells");
    ASSERT_NE(spells, nullptr);
    ASSERT_NE(spells->GetList(), nullptr);
    const wxMenu* menu = spells->GetMenu();
    EXPECT_EQ(menu->FindItem(ID_LIST_ADD)->GetItemLabelText(), "Add New Item");
    EXPECT_EQ(menu->FindItem(ID_LIST_EDIT)->GetItemLabelText(), "Edit Item");
    EXPECT_EQ(menu->FindItem(ID_LIST_DELETE)->GetItemLabelText(), "Delete Item");
    EXPECT_EQ(menu->FindItem(ID_LIST_SHOW)->GetItemLabelText(), "Show List");

    // "Show List" opens the browser on the spells for this item.
    ChooseFromMenu(*spells, -1, ID_LIST_SHOW);
    ASSERT_TRUE(guitest::WaitUntil([&] { return Pane("spell").IsOk(); }, 2000));
    auto* browser = dynamic_cast<AppPanelGameSpecific*>(Pane("spell").window);
    ASSERT_NE(browser, nullptr);
    // The browser remembers the id of the item that opened it, and its checks are sent back to
    // that id.
    EXPECT_EQ(browser->GetTarget(), spells->GetId());
    ttListCtrl* offered = browser->GetList();

    // Checking entries there adds them to the sheet.
    auto check = [&](const wxString& name, bool on) {
        // The row is looked up on every call, as the browser's list is refilled during the test. A
        // missing name ends only this lambda.
        const int row = RowOf(offered, name);
        ASSERT_GE(row, 0) << name;
        ttListCtrlEvent event(-1, ttEVT_LIST_ITEM_CHECK, offered->list->GetId());
        event.SetInt(row);
        event.Flag = on;
        event.SetEventObject(offered->list);
        offered->list->GetEventHandler()->ProcessEvent(event);
        guitest::PumpFor(30);
    };
    check("Ward", true);
    check("Spark", true);
    // Ward was checked first but is shown second: the rows are ordered by name and not by when
    // they were added.
    EXPECT_EQ(Rows(*spells), (std::vector<wxString>{"Spark", "Ward"}));
    const WndCharSheet::SheetList stored = sheet->GetList("@spells");
    ASSERT_EQ(stored.count("Ward"), 1u);
    // The element is stored under its first cell. Its text is the four shown cells, then the
    // ruleset id as the fifth field, each closed by a bar; the row's Id below comes from that
    // fifth field.
    EXPECT_EQ(stored.at("Ward"), "Ward|1|Abjuration|Cast...|SpellWardWardWardWar|");
    EXPECT_EQ(spells->GetList()->GetItem(1).Id, "SpellWardWardWardWar");

    // Refilled, the browser learns which entries the character has.
    browser->ShowList(wxString());
    auto ticked = [&](const wxString& name) {
        // While the list is being refilled the row may be absent, which counts as not ticked, so
        // the wait can go on polling.
        const int row = RowOf(offered, name);
        return row >= 0 && offered->GetItem(row).Checked;
    };
    EXPECT_TRUE(guitest::WaitUntil([&] { return ticked("Ward") && ticked("Spark"); }, 2000));
    // Checked only after the two ticks have arrived; before that, an unticked Veil would prove
    // nothing.
    EXPECT_FALSE(ticked("Veil"));

    // Unchecked, it goes again.
    check("Spark", false);
    EXPECT_EQ(Rows(*spells), (std::vector<wxString>{"Ward"}));
    EXPECT_EQ(sheet->GetList("@spells").count("Spark"), 0u);

    // A plain click on the link shows the spell; a double click on a spell
    // row shows nothing.
    Raise(*spells, ttEVT_LIST_LINK_CLICK, 0);
    ASSERT_TRUE(guitest::WaitUntil([&] { return Pane("game_spell").IsOk(); }, 2000));
    EXPECT_EQ(Pane("game_spell").caption, "Ward");
    // The caption serves as a marker. Showing a spell sets it to the spell's name, so if it still
    // reads "before" after the next action, nothing was shown.
    Pane("game_spell").Caption("before");
    Raise(*spells, ttEVT_LIST_ITEM_ACTIVATED, 0);
    EXPECT_EQ(Pane("game_spell").caption, "before");
    // Row -1 stands for no row, and must be ignored.
    spells->ActOnLink(-1, false);
    EXPECT_EQ(Pane("game_spell").caption, "before");

    // Kept in the character file and read back, also after a refresh.
    ASSERT_TRUE(sheet->SaveCharacter(file));
    WndCharSheetXml* again = LocalSheet(file);
    ASSERT_TRUE(again->LoadCharacter(file));
    auto* loaded = FindList<ttSheetItemSpellList>(*again, "@spells");
    ASSERT_NE(loaded, nullptr);
    // The rows are rebuilt from the stored data, so the checks below cover that data and not just
    // what loading drew.
    loaded->RefreshFromData();
    EXPECT_EQ(Rows(*loaded), (std::vector<wxString>{"Ward"}));
    EXPECT_EQ(loaded->GetList()->GetItem(0).Id, "SpellWardWardWardWar");

    // With TT_SCREENSHOT_DIR: the spells part of the sheet, with some slots.
    sheet->Hide();
    // With these two rows the first column has 2 of 4 left, the second 3 of 3 and the third 0 of
    // 2, so the picture shows partly used, full and spent slots.
    again->SetListItem(nullptr, "*spell_slots", "Total", "4|3|2|0|0|0|0|0|0|1|");
    again->SetListItem(nullptr, "*spell_slots", "Unused", "2|3|0|0|0|0|0|0|0|1|");
    for (ttSheetItem* item : again->GetItems())
        item->RefreshFromData();
    Pane("spell").Hide();
    Pane("game_spell").Hide();
    // Hiding a pane only marks it as hidden; the manager applies the change to the windows in
    // Update().
    AppFrameTestAccess::PaneManager(*m_frame).Update();
    int unit = 1;
    again->GetScrollPixelsPerUnit(nullptr, &unit);
    // The item's position is relative to the scrolled view, so it is first converted to a position
    // in the whole sheet. Scroll() counts in units: with a top of 1000 and a unit of 10 pixels it
    // gets (1000 - 260) / 10 = 74, and a top below 260 gives 0. The lower bound on the unit avoids
    // dividing by zero, since wxWidgets reports 0 for a direction that does not scroll.
    const int top = again->CalcUnscrolledPosition(loaded->GetPosition()).y;
    again->Scroll(0, std::max(0, top - 260) / std::max(1, unit));
    m_holder->Raise();
    again->Refresh();
    guitest::PumpFor(200);
    guitest::SaveScreenshot(again, "sheet-spells");
}

// Each step is judged three ways: by the exact requests it sends, by the dialog's answer if there
// was one, and by the rows both lists show after a refresh.
TEST_F(SheetListsTest, EveryListEditReachesTheDataDictionaryByItsElement)
{
    sheettest::DataDictRows rows;
    auto* sheet =
        Build(new sheettest::RecordingDataDictSheet(m_holder, m_parser, m_pickLists, rows));
    auto* talents = FindList(*sheet, "@talents");
    auto* spells = FindList<ttSheetItemSpellList>(*sheet, "@spells");
    ASSERT_NE(talents, nullptr);
    ASSERT_NE(spells, nullptr);
    const RuleSetEntry* spark = m_frame->GetRuleSet().FindEntry(TTID("SpellSparkSparkSpark"));
    ASSERT_NE(spark, nullptr);
    // An attack's text without its own id, which each new attack draws.
    const wxString sparkAttack = spark->ToAttack().ToText().AfterFirst('|');
    std::optional<EntryAnswer> answer;
    // Only looks up a row's index and selects nothing. It goes by the element's key, not the first
    // cell, because the two differ once a row is renamed.
    auto select = [&](ttSheetItemGenericList* item, const wxString& key) {
        for (int i = 0; i < item->GetList()->GetRowCount(); ++i)
            if (item->GetList()->GetItem(i).Key == key)
                return i;
        return -1;
    };
    auto dialog = [&](ttSheetItemGenericList* item, int command, const wxString& key,
                      std::vector<wxString> texts) {
        // The answer must be installed before the menu command opens the modal dialog, and it
        // stays until the next step so that the loop can read the title and the error. An empty
        // key matches no row, so adding starts without a selection.
        answer.emplace(std::move(texts));
        ChooseFromMenu(*item, select(item, key), command);
    };
    // A left press on the row's cell of the column, as the pointer makes it.
    auto pressCell = [&](ttSheetItemGenericList* item, const wxString& key, int column) {
        // Searches from the left for the first pixel of the column and stops at 2000 if there is
        // none. The press lands 3 pixels inside the column and halfway down the row: with a row
        // height of 20, row 0 is pressed at y = 10 and row 1 at y = 30.
        ttList* list = item->GetList()->list;
        int x = 0;
        while (x < 2000 && list->ColumnAt(x) != column)
            ++x;
        const int h = list->GetRowHeight();
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetPosition(wxPoint(x + 3, select(item, key) * h + h / 2));
        press.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(press);
        guitest::PumpFor(20);
    };

    struct Step
    {
        const char* what;
        std::function<void()> act;
        Requests requests;
        std::vector<wxString> talentRows;  // after a refresh
        std::vector<wxString> spellRows;
        const char* refusal;  // the dialog's reason; empty when accepted or none
    };
    // The steps run in order on one sheet, and each starts from the rows the one before it left.
    // Moving, adding or removing a step changes what the later ones must expect.
    const Step steps[] = {
        {"add by the dialog",
         [&] {
             // The three typed cells are followed by an empty field. That is where an entry from
             // the ruleset has its id, so it is empty for a row typed by hand.
             dialog(talents, ID_LIST_ADD, "", {"Lockpicking", "1", "fast"});
         },
         {{"set", "@talents", "Lockpicking", "Lockpicking|1|fast||"}},
         {"Lockpicking"},
         {},
         ""},
        {"a second row keyed by text stays a row of its own",
         [&] {
             dialog(talents, ID_LIST_ADD, "", {"Climbing", "0", ""});
         },
         {{"set", "@talents", "Climbing", "Climbing|0|||"}},
         {"Climbing", "Lockpicking"},
         {},
         ""},
        {"adding an existing first cell replaces that element",
         [&] {
             // The key is taken from the first cell, so this "Climbing" gets the key of the
             // existing row and overwrites it instead of adding another.
             dialog(talents, ID_LIST_ADD, "", {"Climbing", "1", "ropes"});
         },
         {{"set", "@talents", "Climbing", "Climbing|1|ropes||"}},
         {"Climbing", "Lockpicking"},
         {},
         ""},
        {"an edit replaces its own element",
         [&] {
             dialog(talents, ID_LIST_EDIT, "Lockpicking", {"Lockpicking", "1", "slow"});
         },
         {{"set", "@talents", "Lockpicking", "Lockpicking|1|slow||"}},
         {"Climbing", "Lockpicking"},
         {},
         ""},
        {"a renamed row stays its element",
         [&] {
             // The key stays "Lockpicking" while the first cell becomes "Picking". Later lookups
             // of this row must therefore still ask for "Lockpicking".
             dialog(talents, ID_LIST_EDIT, "Lockpicking", {"Picking", "1", "slow"});
         },
         {{"set", "@talents", "Lockpicking", "Picking|1|slow||"}},
         {"Climbing", "Picking"},
         {},
         ""},
        {"a bar in a field is refused",
         [&] {
             // The bar separates the fields in the stored text, so "Rope|work" would read back as
             // two cells and shift the rest.
             dialog(talents, ID_LIST_ADD, "", {"Rope|work", "0", ""});
         },
         {},
         {"Climbing", "Picking"},
         {},
         "A field cannot hold \"|\"."},
        {"an empty first field is refused",
         [&] {
             dialog(talents, ID_LIST_ADD, "", {"", "0", "nameless"});
         },
         {},
         {"Climbing", "Picking"},
         {},
         "The first field must not be empty."},
        {"delete the selected row",
         [&] { ChooseFromMenu(*talents, select(talents, "Climbing"), ID_LIST_DELETE); },
         {{"delete", "@talents", "Climbing", ""}},
         {"Picking"},
         {},
         ""},
        {"edit and delete without a selection do nothing",
         [&] {
             // Neither command may open a dialog here. The answer stays empty, so the loop skips
             // the checks of title and refusal.
             ChooseFromMenu(*talents, -1, ID_LIST_EDIT);
             ChooseFromMenu(*talents, -1, ID_LIST_DELETE);
         },
         {},
         {"Picking"},
         {},
         ""},
        {"an entry checked in the browser",
         [&] {
             FromBrowser(*talents, EVT_GAME_SPECIFIC_CHECKED, "talent", "TalentKeenKeenKeenKe", 1);
         },
         {{"set", "@talents", "Keen Nose",
           "Keen Nose|0|Smells smoke a mile off|TalentKeenKeenKeenKe|"}},
         {"Keen Nose", "Picking"},
         {},
         ""},
        {"a boolean cell clicked",
         [&] { pressCell(talents, "Keen Nose", 1); },
         {{"set", "@talents", "Keen Nose",
           "Keen Nose|1|Smells smoke a mile off|TalentKeenKeenKeenKe|"}},
         {"Keen Nose", "Picking"},
         {},
         ""},
        {"a spell from the browser",
         [&] {
             FromBrowser(*spells, EVT_GAME_SPECIFIC_CHECKED, "spell", "SpellSparkSparkSpark", 1);
         },
         {{"set", "@spells", "Spark", "Spark|0|Evocation|Cast...|SpellSparkSparkSpark|"}},
         {"Keen Nose", "Picking"},
         {"Spark"},
         ""},
        {"its pick cell twice adds two equal attacks (each with an id of its own)",
         [&] {
             Raise(*spells, ttEVT_LIST_PICK_CLICK, select(spells, "Spark"));
             Raise(*spells, ttEVT_LIST_PICK_CLICK, select(spells, "Spark"));
             // Cuts each recorded value after its first bar, which drops the attack's own id, just
             // as sparkAttack was cut. The requests are changed in place before the loop compares
             // them; the keys 00000000 and 00000001 show that the second pick added an element and
             // did not replace the first.
             for (DataDictRequest& request : sheet->requests)
                 request.value = request.value.AfterFirst('|');
         },
         {{"append", "#attack_item", "00000000", sparkAttack},
          {"append", "#attack_item", "00000001", sparkAttack}},
         {"Keen Nose", "Picking"},
         {"Spark"},
         ""},
        {"a spell typed by hand has no attack to pick",
         [&] {
             dialog(spells, ID_LIST_ADD, "", {"Glow", "0", ""});
             // The row has no ruleset id, so the pick finds no spell to make an attack from, and
             // the only request expected is the one that stored the row.
             Raise(*spells, ttEVT_LIST_PICK_CLICK, select(spells, "Glow"));
         },
         {{"set", "@spells", "Glow", "Glow|0||||"}},
         {"Keen Nose", "Picking"},
         {"Glow", "Spark"},
         ""},
        {"the browser drops an entry",
         [&] {
             FromBrowser(*spells, EVT_GAME_SPECIFIC_CHECKED, "spell", "SpellSparkSparkSpark", 0);
         },
         {{"delete", "@spells", "Spark", ""}},
         {"Keen Nose", "Picking"},
         {"Glow"},
         ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Forgets the requests and the dialog answer of the step before, so that each step is
        // compared with its own effects only.
        sheet->requests.clear();
        answer.reset();
        step.act();
        EXPECT_EQ(sheet->requests, step.requests);
        if (answer) {
            EXPECT_EQ(answer->title, "Add/Edit Entry");
            EXPECT_EQ(answer->error, step.refusal);
        }
        // The requests are compared before this point; the refresh then makes the rows show what
        // is stored rather than what the edit itself drew.
        talents->RefreshFromData();
        spells->RefreshFromData();
        EXPECT_EQ(Rows(*talents), step.talentRows);
        EXPECT_EQ(Rows(*spells), step.spellRows);
    }

    // A double click on a talent from the ruleset shows its entry; on a row
    // typed by hand it shows nothing.
    Raise(*talents, ttEVT_LIST_ITEM_ACTIVATED, select(talents, "Keen Nose"));
    ASSERT_TRUE(guitest::WaitUntil([&] { return Pane("game_spell").IsOk(); }, 2000));
    EXPECT_EQ(Pane("game_spell").caption, "Keen Nose");
    Pane("game_spell").Caption("before");
    // This is the key of the row now shown as "Picking".
    Raise(*talents, ttEVT_LIST_ITEM_ACTIVATED, select(talents, "Lockpicking"));
    EXPECT_EQ(Pane("game_spell").caption, "before");

    // The refresh keeps the selected row by its element.
    talents->GetList()->SelectIndex(select(talents, "Lockpicking"));
    // The rows are "Keen Nose" and "Picking", so index 1 must be selected both before and after
    // they are rebuilt.
    talents->RefreshFromData();
    EXPECT_EQ(talents->GetList()->GetSelection(), select(talents, "Lockpicking"));
}

// A window between the sheet and the frame that takes the casts, as the
// frame's chat would.
class CastRecorder : public wxWindow, public SheetActionHost
{
  public:
    explicit CastRecorder(wxWindow* parent) : wxWindow(parent, wxID_ANY) {}
    void QueueAttackAction(const ttAttackListItem& attack, const TTID&, bool) override
    {
        attacks.push_back(attack.Name);
    }
    void CastSpell(const TTID& playerId, const TTID& spellId, const wxString& name) override
    {
        // Joins the player id, the spell id and the name with single spaces, so one string
        // comparison checks all three and their order.
        casts.push_back(ttFromUtf8(playerId.ToText()) + " " + ttFromUtf8(spellId.ToText()) + " " +
                        name);
    }
    std::vector<wxString> casts;
    std::vector<wxString> attacks;
};

TEST_F(SheetListsTest, ALinkWithShiftCastsTheSpellAndWithoutShowsIt)
{
    // Becomes a child of the holder, which owns it. The sheet is then built inside it, so the
    // recorder is the first window above the sheet.
    auto* caster = new CastRecorder(m_holder);
    caster->SetSize(0, 0, 1100, 800);
    auto* sheet = Build(new WndCharSheetXml(caster, m_parser, m_pickLists, wxID_ANY,
                                            wxDefaultPosition, wxDefaultSize, 0, "sheet"));
    auto* spells = FindList<ttSheetItemSpellList>(*sheet, "@spells");
    ASSERT_NE(spells, nullptr);
    FromBrowser(*spells, EVT_GAME_SPECIFIC_CHECKED, "spell", "SpellVeilVeilVeilVei", 1);
    ASSERT_EQ(Rows(*spells), (std::vector<wxString>{"Veil"}));

    spells->ActOnLink(0, true);
    EXPECT_EQ(caster->casts,
              (std::vector<wxString>{"HEROHEROHEROHEROHERO SpellVeilVeilVeilVei Veil"}));
    // This must be checked before the plain click below, because that click opens the pane and it
    // stays open.
    EXPECT_FALSE(Pane("game_spell").IsOk());
    spells->ActOnLink(0, false);
    ASSERT_TRUE(guitest::WaitUntil([&] { return Pane("game_spell").IsOk(); }, 2000));
    EXPECT_EQ(Pane("game_spell").caption, "Veil");
    // The count is still one, so the plain click showed the spell without casting it.
    EXPECT_EQ(caster->casts.size(), 1u);
}

TEST_F(SheetListsTest, ASourceTheRulesetLacksShowsWhyAndOffersNothing)
{
    const wxString definition = m_dir.path() + "/missing.xml";
    ASSERT_TRUE(WriteTextFile(definition.utf8_string(),
                              R"(<defs><sheet><list var="@x" source="nosuch"/></sheet></defs>)"));
    // Built by hand because Build() loads the shipped sheet, while this test needs its own
    // definition. The sheet still has to be registered for TearDown, and before the load is
    // asserted.
    auto* sheet = new WndCharSheetXml(m_holder, m_parser, m_pickLists, wxID_ANY, wxDefaultPosition,
                                      wxDefaultSize, 0, "sheet");
    m_sheets.push_back(sheet);
    ASSERT_TRUE(sheet->LoadSheet(definition, wxString()));
    auto* item = FindList(*sheet, "@x");
    ASSERT_NE(item, nullptr);
    // Without a source the item has neither a list nor a menu, so code that uses them has to allow
    // for null. Its only child is the message checked below, which quotes the source name from the
    // markup.
    EXPECT_EQ(item->GetList(), nullptr);
    EXPECT_EQ(item->GetMenu(), nullptr);
    wxWindowList children = item->GetChildren();
    ASSERT_EQ(children.size(), 1u);
    auto* text = dynamic_cast<wxStaticText*>(children.front());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetLabel(), "!missing\n'nosuch'\nin ruleset.xml!");
    item->RefreshFromData();  // nothing to show, nothing to fail
}

}  // namespace
