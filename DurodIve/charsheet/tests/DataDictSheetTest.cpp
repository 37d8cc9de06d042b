// The game's character sheet against a recording data dictionary: what each
// operation of its data interface sends, what building a sheet sends with and
// without the set-up flag, how changes of the replica reach the items, the
// page that the sheet fills, and the export of a character's rows (with
// hostile names) read back by the character loader.
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sstream.h>
#include <wx/textctrl.h>
#include <wx/xml/xml.h>

#include "DurodIve/charsheet/AppPanelCharSheet.h"
#include "DurodIve/charsheet/CharSheetDataHost.h"
#include "DurodIve/charsheet/CharacterFile.h"
#include "DurodIve/charsheet/DataDictCharacter.h"
#include "DurodIve/charsheet/WndCharSheetDataDict.h"
#include "DurodIve/charsheet/ttSheetItemString.h"
#include "GuiTestSupport.h"
#include "SheetTestSupport.h"

namespace {

using sheettest::CharacterId;
using sheettest::RecordingItem;

// Sent as the source of every request, while CharacterId() is the owner. The two ids differ, so a
// request that swapped owner and source would give a different recorded line.
const TTID kOwn("OwnOwnOwnOwnOwnOwnOw");

// Records each call as one line; reads answer from plain maps.
class RecordingData : public CharSheetDataHost
{
  public:
    TTID GetUpdateSourceId() const override { return kOwn; }
    void DataDictSet(const TTID& owner, const wxString& name, const wxString& value,
                     int32_t treatAs, const TTID& source) override
    {
        Record("Set", owner, name, "", value, treatAs, source);
    }
    void DataDictSetIndexed(const TTID& owner, const wxString& name, const wxString& index,
                            const wxString& value, const TTID& source) override
    {
        // An indexed write carries no kind in this interface, so the 2 is filled in here to give
        // all lines the same shape. It says nothing about what the sheet sent; only in "Set" lines
        // is the number the caller's own kind.
        Record("SetIndexed", owner, name, index, value, 2, source);
    }
    void DataDictArraySet(const TTID& owner, const wxString& name, int32_t element,
                          const wxString& value, const TTID& source) override
    {
        Record("ArraySet", owner, name, wxString::Format("%d", element), value, 2, source);
    }
    void DataDictArrayAdd(const TTID& owner, const wxString& name, const wxString& value,
                          const TTID& source) override
    {
        Record("ArrayAdd", owner, name, "", value, 2, source);
    }
    void DataDictArrayDelete(const TTID& owner, const wxString& name, int32_t element,
                             const TTID& source) override
    {
        // A delete has no value and no kind, so it is recorded with an empty value and 0. The
        // empty value leaves two spaces in a row in the line, as in "[3]  0", and the expected
        // texts have to repeat them.
        Record("ArrayDelete", owner, name, wxString::Format("%d", element), "", 0, source);
    }
    void DataDictDeleteIndexed(const TTID& owner, const wxString& name, const wxString& index,
                               const TTID& source) override
    {
        Record("Delete", owner, name, index, "", 0, source);
    }
    bool DataDictGetValue(const TTID& owner, const wxString& name, wxString& value,
                          int32_t& treatAs) override
    {
        const auto it = values.find(name);
        // Another owner reads as if the variable were absent, so a sheet asking for the wrong
        // character gets nothing. On false both out parameters keep what the caller put in them.
        if (owner != CharacterId() || it == values.end())
            return false;
        value = it->second.first;
        treatAs = it->second.second;
        return true;
    }
    wxString DataDictGetString(const TTID& owner, const wxString& name,
                               const wxString& def) override
    {
        wxString value;
        int32_t kind = 0;
        return DataDictGetValue(owner, name, value, kind) ? value : def;
    }
    std::map<wxString, wxString> DataDictGetArray(const TTID&, const wxString& name,
                                                  bool renumber) override
    {
        // The flag is logged because the choice to renumber is the sheet's and the answer would
        // not reveal it. The single entry returned is a filler that carries the name as its value.
        arrayReads.emplace_back(name, renumber);
        return {{"k", name}};
    }
    std::vector<NetMsg> DataDictCharacterRows(const TTID&) override { return rows; }

    void Record(const char* op, const TTID& owner, const wxString& name, const wxString& key,
                const wxString& value, int32_t kind, const TTID& source)
    {
        // The line reads operation, owner, name, [key], value, kind, source. Setting hp to 7 as an
        // integer gives "Set <character> hp [] 7 1 <own>", with empty brackets where an operation
        // has no key.
        calls.push_back(wxString::Format("%s %s %s [%s] %s %d %s", op,
                                         wxString::FromUTF8(owner.str()), name, key, value, kind,
                                         wxString::FromUTF8(source.str())));
    }

    std::map<wxString, std::pair<wxString, int32_t>> values;
    std::vector<NetMsg> rows;
    std::vector<wxString> calls;
    std::vector<std::pair<wxString, bool>> arrayReads;
};

class DataDictSheet : public sheettest::SheetFixture
{
  protected:
    void SetUp() override
    {
        // The base set-up goes first, since the frame, parser and pick lists passed to the
        // constructor below belong to the base fixture. The parser is shared with it, so values
        // published by this sheet are checked there.
        SheetFixture::SetUp();
        game = new WndCharSheetDataDict(frame, parser, pickLists, data, wxID_ANY, wxDefaultPosition,
                                        wxSize(400, 300), 0, "panel");
    }
    wxString Own() const { return wxString::FromUTF8(kOwn.str()); }
    wxString Char() const { return wxString::FromUTF8(CharacterId().str()); }

    // Plain member, so each test starts with no values and no recorded calls.
    RecordingData data;
    WndCharSheetDataDict* game = nullptr;
};

TEST_F(DataDictSheet, EachOperationSendsOneRequestForTheCharacterFromTheOwnPlayer)
{
    auto* item = new RecordingItem(game, "watched");
    // The item's own variable is "watched", yet it is registered under "hp". Its refresh count
    // therefore follows the registration and not the name it was built with.
    game->AddDependent("hp", item);
    struct Case
    {
        std::function<void()> call;
        const char* expected;  // with C for the character and O for the own player
    };
    // Each case is one call on the sheet and the one line it must cause. Plain sets pass their
    // kind on (1 for the integer, 2 for the string), and an empty list key is still sent, as "[]",
    // rather than dropped or taken as the whole list.
    const std::vector<Case> cases = {
        {[&] { game->SetVariable(nullptr, "hp", "7", TREAT_AS_INT); }, "Set C hp [] 7 1 O"},
        {[&] { game->SetVariable(nullptr, "character_name", "Ash", TREAT_AS_STRING); },
         "Set C character_name [] Ash 2 O"},
        {[&] { game->SetListItem(nullptr, "@equipment", "rope", "Rope|"); },
         "SetIndexed C @equipment [rope] Rope| 2 O"},
        {[&] { game->AppendListItem(nullptr, "#attack_item", "Bite|"); },
         "ArrayAdd C #attack_item [] Bite| 2 O"},
        {[&] { game->RemoveListItem(nullptr, "@equipment", "rope"); },
         "Delete C @equipment [rope]  0 O"},
        {[&] { game->RemoveListItem(nullptr, "@equipment", ""); }, "Delete C @equipment []  0 O"},
        {[&] { game->RemoveArrayItem(nullptr, "#attack_item", 3); },
         "ArrayDelete C #attack_item [3]  0 O"},
        {[&] { game->SetRecordField(nullptr, "*spell_slots", "Total", "1|2|"); },
         "SetIndexed C *spell_slots [Total] 1|2| 2 O"},
        {[&] { game->SetArrayItem(nullptr, "#attack_item", 2, "Claw|"); },
         "ArraySet C #attack_item [2] Claw| 2 O"},
    };
    for (const Case& c : cases) {
        // Without this the lines of earlier cases would stay in the list and the count of one
        // below would fail from the second case on.
        data.calls.clear();
        c.call();
        wxString expected = c.expected;
        // The spaces around C keep the replacement off other words: "Claw|" also follows a space
        // but has no space after its C. The O stands last in each text, so it is matched with a
        // leading space only.
        expected.Replace(" C ", " " + Char() + " ");
        expected.Replace(" O", " " + Own());
        // Stops the test before calls[0] is read from an empty list.
        ASSERT_EQ(1u, data.calls.size()) << c.expected;
        EXPECT_EQ(expected, data.calls[0]);
    }
    // Only the plain set reaches the evaluator and the dependents.
    EXPECT_DOUBLE_EQ(7, parser.GetVariable("hp", 0));
    // No event loop has run up to here, so the refresh was made inside SetVariable itself. Changes
    // arriving from the replica are queued instead.
    EXPECT_EQ(1, item->refreshes);
}

TEST_F(DataDictSheet, ReadsComeFromTheReplicaArraysRenumberedListsByText)
{
    data.values["hp"] = {"12", TREAT_AS_INT};
    // Starts as a kind other than the stored one, so that reading back the integer kind proves it
    // was written.
    TreatAs kind = TREAT_AS_STRING;
    EXPECT_EQ("12", game->GetVariable("hp", kind));
    EXPECT_EQ(TREAT_AS_INT, kind);
    // An unknown name has to overwrite the kind as well. It still holds the integer kind from the
    // read before, and the recording data leaves it untouched on failure, so the invalid kind
    // comes from the sheet.
    EXPECT_EQ("", game->GetVariable("absent", kind));
    EXPECT_EQ(TREAT_AS_INVALID, kind);

    game->GetList("#attack_item");
    game->GetList("@equipment");
    game->GetList("*spell_slots");
    // The flag follows the prefix: "#" asks for renumbering, "@" and "*" do not, because their
    // keys are texts with a meaning of their own.
    const std::vector<std::pair<wxString, bool>> expected = {
        {"#attack_item", true}, {"@equipment", false}, {"*spell_slots", false}};
    EXPECT_EQ(expected, data.arrayReads);
}

TEST_F(DataDictSheet, BuildingSendsOnlyWhenSettingUpAndNeverInventsValues)
{
    const wxString file = WriteSheet("s.xml",
                                     "<bignum var=\"hp\" label=\"HP\"/>"
                                     "<string var=\"character_name\" label=\"Name\"/>"
                                     "<coin var=\"gold\" label=\"Gold\"/>");
    // Values for two of the three items; gold is left out on purpose, so the build meets a
    // variable that the replica does not know.
    data.values["hp"] = {"9", TREAT_AS_INT};
    data.values["character_name"] = {"Ash", TREAT_AS_STRING};

    ASSERT_TRUE(game->LoadSheet(file, false));
    // The message reads calls[0] only when the check fails, which means the list is not empty
    // then.
    EXPECT_TRUE(data.calls.empty()) << data.calls[0];
    EXPECT_DOUBLE_EQ(9, parser.GetVariable("hp", 0)) << "the evaluator follows the replica";

    // The second sheet shares the data and parser with the first. The first build recorded
    // nothing, so whatever is in the list afterwards was sent by this one.
    auto* fresh = new WndCharSheetDataDict(frame, parser, pickLists, data, wxID_ANY,
                                           wxDefaultPosition, wxSize(400, 300), 0, "panel");
    ASSERT_TRUE(fresh->LoadSheet(file, true));
    // The requests come in the order of the items in the sheet file and repeat the replica's value
    // and kind: 9 with kind 1, Ash with kind 2.
    const std::vector<wxString> expected = {
        "Set " + Char() + " hp [] 9 1 " + Own(),
        "Set " + Char() + " character_name [] Ash 2 " + Own(),
    };
    EXPECT_EQ(expected, data.calls) << "gold has no value to write";
}

TEST_F(DataDictSheet, ReplicaChangesRefreshEachVariableOnceAfterTheBurst)
{
    auto* hp = new RecordingItem(game, "hp");
    auto* attacks = new RecordingItem(game, "#attack_item");
    game->AddDependent("hp", hp);
    game->AddDependent("#attack_item", attacks);
    // The replica holds the final value before the first notification arrives, which itself still
    // says 3. The item must see 4 alone, so the refresh reads the current value and not the one in
    // the message.
    data.values["hp"] = {"4", TREAT_AS_INT};
    game->OnDataChanged("hp", "3", TREAT_AS_INT, false);
    game->OnDataChanged("hp", "4", TREAT_AS_INT, false);
    // An array changes by entry, but both entries belong to one variable name, so the two
    // notifications must end in one refresh.
    game->OnDataChanged("#attack_item", "Bite|", TREAT_AS_STRING, false);
    game->OnDataChanged("#attack_item", "Claw|", TREAT_AS_STRING, false);
    EXPECT_EQ(0, hp->refreshes) << "nothing before the queued events run";
    ASSERT_TRUE(guitest::WaitUntil([&] { return hp->refreshes > 0; }, 2000));
    // The wait above ends at the first refresh. Running the loop a little longer gives a surplus
    // second one the chance to happen before the counts are checked.
    guitest::PumpFor(20);
    EXPECT_EQ(1, hp->refreshes);
    EXPECT_EQ(1, attacks->refreshes);
    EXPECT_EQ(std::vector<wxString>{"4"}, hp->seenValues);
    EXPECT_DOUBLE_EQ(4, parser.GetVariable("hp", 0));
    EXPECT_TRUE(data.calls.empty()) << "a change of the replica is never sent back";
}

TEST_F(DataDictSheet, TheOwnEchoLeavesTheFocusedItemAlone)
{
    const wxString file = WriteSheet("s.xml",
                                     "<string var=\"character_name\" label=\"Name\"/>"
                                     "<coin var=\"gold\" label=\"Gold\"/>");
    ASSERT_TRUE(game->LoadSheet(file, false));
    // Items keep the order of the sheet file, so the first is the name field. The focus check
    // below depends on getting its real edit control.
    auto* name = dynamic_cast<ttSheetItemString*>(game->GetItems()[0]);
    ASSERT_NE(nullptr, name);
    auto* edit = dynamic_cast<wxTextCtrl*>(name->GetEditControl());
    ASSERT_NE(nullptr, edit);
    // ChangeValue sends no text event, so the control gets ahead of the replica without the item
    // being told of an edit. This is the state while typing: "Ashe" on screen, "Ash" still on its
    // way back.
    edit->ChangeValue("Ashe");
    edit->SetFocus();
    // Focus may arrive only after events have run, and the rule under test applies to the focused
    // control.
    ASSERT_TRUE(guitest::WaitUntil([&] { return wxWindow::FindFocus() == edit; }, 2000));

    data.values["character_name"] = {"Ash", TREAT_AS_STRING};
    game->OnDataChanged("character_name", "Ash", TREAT_AS_STRING, true);
    // Applies the queued changes at once instead of waiting for the event loop, so the two
    // notifications are handled separately and are not merged into one.
    game->ApplyDataChanges();
    EXPECT_EQ("Ashe", edit->GetValue()) << "the own echo of what is being typed";
    // Same name, value and kind as before; only the last argument, which marks the own echo,
    // differs. The control still has the focus, so that flag alone decides whether the typed text
    // is replaced.
    game->OnDataChanged("character_name", "Ash", TREAT_AS_STRING, false);
    game->ApplyDataChanges();
    EXPECT_EQ("Ash", edit->GetValue()) << "another player's change shows";
}

TEST_F(DataDictSheet, ThePageKeepsItsSheetAtItsOwnSize)
{
    auto* page = new AppPanelCharSheet(frame, parser, pickLists, data, wxID_ANY, wxDefaultPosition,
                                       wxSize(300, 200), wxTAB_TRAVERSAL, "panel");
    EXPECT_EQ(APP_PANEL_CHAR_SHEET, page->GetKind());
    EXPECT_EQ("panel", page->GetSheet().GetName());
    // Both sizes differ from the 300 by 200 the page is created with, and the second grows in
    // width while shrinking in height, so a sheet that kept an old size fails.
    for (const wxSize size : {wxSize(321, 234), wxSize(500, 90)}) {
        page->SetSize(size);
        // The size event is handed over directly, so the layout is done before the checks whether
        // or not the platform has delivered its own event yet.
        page->ProcessWindowEvent(*std::make_unique<wxSizeEvent>(size));
        EXPECT_EQ(size, page->GetSheet().GetSize());
        EXPECT_EQ(wxPoint(0, 0), page->GetSheet().GetPosition());
    }
    EXPECT_TRUE(page->AcceptsFocus());
}

// A data-dictionary row as the service publishes it.
NetMsg Row(const char* variable, const char* index, const char* value, int treatAs = 2)
{
    NetMsg row;
    row.addString("PLAYER_ID", CharacterId().str());
    row.addString("VARIABLE", variable);
    // A null index or value leaves the field out of the message, whereas "" adds an empty field. A
    // negative kind leaves TREAT_AS out in the same way.
    if (index)
        row.addString("INDEX", index);
    if (value)
        row.addString("VALUE", value);
    if (treatAs >= 0)
        row.addI32("TREAT_AS", treatAs);
    return row;
}

std::string ExportText(const std::vector<NetMsg>& rows, const TTID& id, const wxString& name)
{
    wxXmlDocument doc;
    // Goes through the complete document and its serialised text, so the expected strings cover
    // indentation, attribute order and the comment as well as the elements.
    WriteDataDictCharacter(doc, id, name, rows);
    wxStringOutputStream out;
    doc.Save(out, 2);
    return out.GetString().utf8_string();
}

TEST(DataDictCharacterExport, RowsBecomeElements)
{
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!--+ Character:  %s +-->\n<ttasset>\n";
    const std::string id = CharacterId().str();
    struct Case
    {
        const char* what;
        std::vector<NetMsg> rows;
        const char* name;
        std::string body;
    };
    // Rows of one container share a single element. In the last case "lost" has no kind and yields
    // no element at all, while "odd" has the unknown kind 9 and is written as "invalid". Scalars
    // and containers stay in row order and are not grouped.
    const std::vector<Case> cases = {
        {"nothing", {}, "", "  <character id=\"" + id + "\"/>\n"},
        {"an array",
         {Row("#attack_item", "00000000", "Bite|"), Row("#attack_item", "00000001", "Claw|"),
          Row("#attack_item", "00000002", "Tail|")},
         "Ash",
         "  <character id=\"" + id +
             "\">\n    <attack_item type=\"array\">\n"
             "      <li id=\"00000000\">Bite|</li>\n      <li id=\"00000001\">Claw|</li>\n"
             "      <li id=\"00000002\">Tail|</li>\n    </attack_item>\n  </character>\n"},
        {"two containers, scalars, a row without a kind",
         {Row("#a", "00000000", "x"), Row("*rec", "Total", "1|"), Row("hp", "", "7", 1),
          Row("lost", "", "9", -1), Row("@list", "k", "v"), Row("odd", "", "1", 9)},
         "Ash",
         "  <character id=\"" + id +
             "\">\n    <a type=\"array\">\n      <li id=\"00000000\">x</li>\n    </a>\n"
             "    <rec type=\"record\">\n      <li id=\"Total\">1|</li>\n    </rec>\n"
             "    <hp type=\"int\">7</hp>\n    <list type=\"list\">\n"
             "      <li id=\"k\">v</li>\n    </list>\n    <odd type=\"invalid\">1</odd>\n"
             "  </character>\n"},
    };
    for (const Case& c : cases) {
        // The head takes 73 characters without the name, so 128 is enough for the short names used
        // here. A longer name would be cut off by snprintf and the comparison would fail.
        char expectedHead[128];
        std::snprintf(expectedHead, sizeof expectedHead, head.c_str(), c.name);
        EXPECT_EQ(std::string(expectedHead) + c.body + "</ttasset>\n",
                  ExportText(c.rows, CharacterId(), c.name))
            << c.what;
    }
    EXPECT_NE(std::string::npos, ExportText({}, TTID(), "").find("id=\"(invalid)\""));
}

// What the character loader hands over, as name -> (kind, value) and
// container -> entries.
struct ReadBack : CharacterValues
{
    void Scalar(const wxString& name, const wxString& value, TreatAs kind) override
    {
        // A name handed over twice would keep its last value.
        scalars[name] = {kind, value};
    }
    void ArrayEntry(const wxString& name, const wxString& value) override
    {
        // The loader passes the bare name and tells the container type by the method it calls, so
        // the prefix is put back here. Array entries come without an index; the key stays empty
        // and their order is their position.
        containers["#" + name].push_back({"", value});
    }
    void ListEntry(const wxString& name, const wxString& key, const wxString& value) override
    {
        containers["@" + name].push_back({key, value});
    }
    void RecordEntry(const wxString& name, const wxString& key, const wxString& value) override
    {
        containers["*" + name].push_back({key, value});
    }
    std::map<wxString, std::pair<TreatAs, wxString>> scalars;
    // Entries are kept in a list and not a map, so repeated or reordered ones would show in the
    // comparison.
    std::map<wxString, std::vector<std::pair<wxString, wxString>>> containers;
};

TEST(DataDictCharacterExport, HostileNamesReadBackToTheSameVariablesAndKinds)
{
    // The names hold a space, markup, quotes, hyphens, leading tildes and non-ASCII letters, and
    // the scalars cover the kinds 1 to 4. Container names are hostile after their prefix, and one
    // entry key needs escaping too.
    const std::vector<NetMsg> rows = {
        Row("a b", "", "1", 1),
        Row("<x/>", "", "two", 2),
        Row("q\"'&", "", "3.5", 3),
        Row("--", "", "1", 4),
        Row("~~~top", "", "<&>", 2),
        Row("#we ird", "00000000", "A|"),
        Row("@li<st", "k&\"", "v"),
        Row("*rec", "Total", "1|2|"),
        Row("\xc3\xa9t\xc3\xa9", "", "summer", 2),
    };
    wxXmlDocument doc;
    // The character name goes into an XML comment, where two hyphens in a row are not allowed, so
    // it must be altered there for the document to load again.
    WriteDataDictCharacter(doc, CharacterId(), "--Ash--", rows);
    wxStringOutputStream out;
    ASSERT_TRUE(doc.Save(out, 2));
    wxStringInputStream in(out.GetString());
    wxXmlDocument again;
    ASSERT_TRUE(again.Load(in)) << out.GetString();
    ReadBack values;
    ReadCharacterDocument(again, values);

    using Scalars = std::map<wxString, std::pair<TreatAs, wxString>>;
    const Scalars scalars = {
        {"a b", {TREAT_AS_INT, "1"}},
        {"<x/>", {TREAT_AS_STRING, "two"}},
        {"q\"'&", {TREAT_AS_REAL, "3.5"}},
        {"--", {TREAT_AS_BOOLEAN, "1"}},
        {"~~~top", {TREAT_AS_STRING, "<&>"}},
        {wxString::FromUTF8("\xc3\xa9t\xc3\xa9"), {TREAT_AS_STRING, "summer"}},
    };
    // Comparing whole maps also catches an extra scalar, such as a name read back in a changed
    // form next to the right one.
    EXPECT_EQ(scalars, values.scalars);
    using Entries = std::vector<std::pair<wxString, wxString>>;
    EXPECT_EQ((Entries{{"", "A|"}}), values.containers["#we ird"]);
    EXPECT_EQ((Entries{{"k&\"", "v"}}), values.containers["@li<st"]);
    EXPECT_EQ((Entries{{"Total", "1|2|"}}), values.containers["*rec"]);
    // Looking up a missing container above would add an empty one and fail its own check. With all
    // three found, a count of three proves that no further container was read under another name.
    EXPECT_EQ(3u, values.containers.size());
}

}  // namespace
