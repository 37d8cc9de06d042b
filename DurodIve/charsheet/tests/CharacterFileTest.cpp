// The character file: its format with names that are no XML names and
// hostile character names, reading it back, the timed save, and a broken
// file left alone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/xml/xml.h>

#include "DurodIve/charsheet/CharacterFile.h"
#include "SheetTestSupport.h"

namespace {

using sheettest::CharacterId;
using sheettest::SheetFixture;

using Entries = std::map<wxString, wxString>;

TEST(CharacterFileNames, XmlElementNames)
{
    for (const char* name : {"str", "_x", "a.b-c", "Attack1", "xml"})
        EXPECT_TRUE(IsXmlElementName(name)) << name;
    for (const char* name : {"", "*rec.field", "#arr", "@list", "a b", "1x", "-x", ".x", "a:b",
                             "a<b", "a&b", "a\"b", "[a]", "x^2", "\xC3\xA4"})
        EXPECT_FALSE(IsXmlElementName(wxString::FromUTF8(name))) << name;
}

TEST(CharacterFileNames, CommentText)
{
    EXPECT_EQ(CharacterFileComment("Bob"), "+ Character:  Bob +");
    EXPECT_EQ(CharacterFileComment(""), "+ Character:   +");
    EXPECT_EQ(CharacterFileComment("a--b"), "+ Character:  a- -b +");
    for (const char* name : {"--", "---", "a--", "x-", "-", "<!-- x -->", "- -- -"}) {
        const wxString text = CharacterFileComment(name);
        EXPECT_EQ(text.Find("--"), wxNOT_FOUND) << name;
        EXPECT_FALSE(text.EndsWith("-")) << name;
        EXPECT_TRUE(text.StartsWith("+ Character:  ")) << name;
    }
}

class CharacterFile : public SheetFixture
{
  protected:
    // The scalars as name/value pairs, in order.
    std::vector<std::pair<std::string, std::string>> Scalars() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& [name, value] : sheet->GetScalars())
            out.emplace_back(u8(name), u8(value));
        return out;
    }
    wxString CharacterPath() const { return dir.path() + "/character.xml"; }
    std::string ReadCharacter() const { return ReadTextFile(u8(CharacterPath())); }
};

// Every kind of name the store can hold is written so that the file stays
// well-formed and reads back into the same store (arrays renumbered, list
// entries with an empty key dropped, records also published field by field,
// a container without a known prefix read as an empty scalar, as the format
// says).
TEST_F(CharacterFile, RoundTripKeepsEveryName)
{
    const wxString hostile = wxString::FromUTF8("Bob -- the <brave> & \"bold\" \xC3\xA4-");
    sheet->SetVariable(nullptr, "character_name", hostile, TREAT_AS_STRING);
    sheet->SetVariable(nullptr, "str", "14", TREAT_AS_INT);
    sheet->SetVariable(nullptr, "*bio.age", "30", TREAT_AS_STRING);
    sheet->SetVariable(nullptr, "#attack", "", TREAT_AS_INVALID);
    sheet->SetVariable(nullptr, "a b", "x<y", TREAT_AS_STRING);
    sheet->SetVariable(nullptr, "", "unnamed", TREAT_AS_STRING);
    sheet->AppendListItem(nullptr, "#attack", "Sword|1d8|");
    sheet->AppendListItem(nullptr, "#attack", "Axe");
    sheet->AppendListItem(nullptr, "#attack", "Bow & arrows");
    sheet->RemoveArrayItem(nullptr, "#attack", 1);
    sheet->SetRecordField(nullptr, "*bio", "age", "30");
    sheet->SetRecordField(nullptr, "*bio", "name", "Bob");
    sheet->SetListItem(nullptr, "@eq", "rope", "1");
    sheet->SetListItem(nullptr, "@eq", "", "empty key");
    sheet->SetListItem(nullptr, "xyz", "k", "v");
    sheet->SetListItem(nullptr, "#my arr", "00000000", "a");
    sheet->SetListItem(nullptr, "#", "00000000", "z");
    sheet->GetList("@empty");  // an empty container is not written
    ASSERT_TRUE(sheet->SaveCharacter(CharacterPath()));

    const std::string text = ReadCharacter();
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    const auto doc = ParseXml(text);
    ASSERT_TRUE(doc) << text;
    const wxXmlNode* comment = doc->GetDocumentNode()->GetChildren();
    ASSERT_NE(comment, nullptr);
    ASSERT_EQ(comment->GetType(), wxXML_COMMENT_NODE);
    EXPECT_EQ(comment->GetContent(), CharacterFileComment(hostile));
    ASSERT_EQ(doc->GetRoot()->GetName(), "ttasset");
    const wxXmlNode* character = doc->GetRoot()->GetChildren();
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->GetName(), "character");
    EXPECT_EQ(character->GetAttribute("id"), "CharCharCharCharChar");
    std::vector<std::string> elements;
    for (const wxXmlNode* e = character->GetChildren(); e; e = e->GetNext())
        elements.push_back(
            u8(e->GetName() + "/" + CharacterElementName(e) + "/" + e->GetAttribute("type", "-")));
    EXPECT_EQ(elements, (std::vector<std::string>{
                            "variable//array", "attack/attack/array", "variable/my arr/array",
                            "bio/bio/record", "eq/eq/list", "yz/yz/invalid", "variable//-",
                            "variable/#attack/-", "variable/*bio.age/-", "variable/a b/-",
                            "character_name/character_name/-", "str/str/-"}));
    EXPECT_NE(text.find("<li id=\"00000002\">Bow &amp; arrows</li>"), std::string::npos) << text;
    const size_t open = text.find("<!--");
    const size_t close = text.find("-->", open + 4);
    ASSERT_NE(close, std::string::npos);
    EXPECT_EQ(text.substr(open + 4, close - open - 4).find("--"), std::string::npos) << text;

    MakeSheet();
    {
        rstest::LogCapture log;  // the texts are evaluated as formulas; most fail
        ASSERT_TRUE(sheet->LoadCharacter(CharacterPath()));
    }
    EXPECT_EQ(Scalars(),
              (std::vector<std::pair<std::string, std::string>>{{"", "unnamed"},
                                                                {"#attack", ""},
                                                                {"*bio.age", "30"},
                                                                {"*bio.name", "Bob"},
                                                                {"a b", "x<y"},
                                                                {"character_name", u8(hostile)},
                                                                {"str", "14"},
                                                                {"yz", ""}}));
    EXPECT_EQ(parser.GetVariable("str", 0), 14);
    const WndCharSheetXml::Containers& c = sheet->GetContainers();
    EXPECT_EQ(c.size(), 5u);
    EXPECT_EQ(c.at("#attack"), (Entries{{"00000000", "Sword|1d8|"}, {"00000001", "Bow & arrows"}}));
    EXPECT_EQ(c.at("*bio"), (Entries{{"age", "30"}, {"name", "Bob"}}));
    EXPECT_EQ(c.at("@eq"), (Entries{{"rope", "1"}}));
    EXPECT_EQ(c.at("#my arr"), (Entries{{"00000000", "a"}}));
    EXPECT_EQ(c.at("#"), (Entries{{"00000000", "z"}}));
}

// Hostile character names keep the comment, and so the file, well-formed.
TEST_F(CharacterFile, HostileCharacterNames)
{
    for (const char* name : {"--", "a--b", "x-", "-", "--->", "<!-- -->", "]]>", "a---"}) {
        MakeSheet();
        sheet->SetVariable(nullptr, "character_name", name, TREAT_AS_STRING);
        ASSERT_TRUE(sheet->SaveCharacter(CharacterPath())) << name;
        const auto doc = ParseXml(ReadCharacter());
        ASSERT_TRUE(doc) << name << "\n" << ReadCharacter();
        MakeSheet();
        rstest::LogCapture log;
        ASSERT_TRUE(sheet->LoadCharacter(CharacterPath()));
        EXPECT_EQ(sheet->GetValue("character_name"), name);
    }
}

// Characters XML cannot hold are left out of values, list entries and the
// comment, so the file still reads back and can be saved over.
TEST_F(CharacterFile, ControlCharactersLeaveTheFileReadable)
{
    const wxString bell = wxString::FromUTF8(
        "a\x07"
        "b\x01"
        "c\td\x1F");
    sheet->SetVariable(nullptr, "character_name", bell, TREAT_AS_STRING);
    sheet->SetVariable(nullptr, "notes", bell, TREAT_AS_STRING);
    sheet->SetListItem(nullptr, "@eq", "rope", bell);
    ASSERT_TRUE(sheet->SaveCharacter(CharacterPath()));
    ASSERT_TRUE(ParseXml(ReadCharacter())) << ReadCharacter();
    MakeSheet();
    rstest::LogCapture log;
    ASSERT_TRUE(sheet->LoadCharacter(CharacterPath()));
    EXPECT_EQ(sheet->GetValue("notes"), "abc\td");
    EXPECT_EQ(sheet->GetValue("character_name"), "abc\td");
    EXPECT_EQ(sheet->GetContainers().at("@eq"), (Entries{{"rope", "abc\td"}}));
}

// An empty id is written "(invalid)"; the id read changes nothing. Two
// "character" elements are read into one sheet, the second after the first.
TEST_F(CharacterFile, IdsAndTwoCharacters)
{
    CharParser nobody{TTID()};
    auto* anonymous = new WndCharSheetXml(frame, nobody, pickLists, wxID_ANY, wxDefaultPosition,
                                          wxDefaultSize, 0, "anonymous");
    ASSERT_TRUE(anonymous->SaveCharacter(CharacterPath()));
    anonymous->Destroy();
    EXPECT_NE(ReadCharacter().find("<character id=\"(invalid)\"/>"), std::string::npos)
        << ReadCharacter();

    Write("two.xml",
          "<ttasset><character id='OtherOtherOtherOther'><str>10</str><dex>12</dex>"
          "<arr type='array'><li id='5'>a</li></arr></character>"
          "<other><str>1</str></other>"
          "<character><str>16</str><arr type='array'><li id='9'>b</li><li>no id</li></arr>"
          "</character></ttasset>");
    ASSERT_TRUE(sheet->LoadCharacter(dir.path() + "/two.xml"));
    EXPECT_EQ(sheet->GetValue("str"), "16");
    EXPECT_EQ(sheet->GetValue("dex"), "12");
    EXPECT_EQ(parser.GetVariable("str", 0), 16);
    EXPECT_EQ(sheet->GetContainers().at("#arr"), (Entries{{"00000000", "a"}, {"00000001", "b"}}));
    EXPECT_EQ(parser.GetOwnerId(), CharacterId());
}

// The file is written once, 2500 ms after the last access of any kind.
TEST_F(CharacterFile, SavedOnce2500msAfterTheLastAccess)
{
    const wxString definition = WriteSheet("sheet.xml", "<string var='name'/>");
    ASSERT_TRUE(sheet->LoadSheet(definition, CharacterPath()));
    EXPECT_TRUE(sheet->IsSavePending());  // publishing read the store
    sheet->SetVariable(nullptr, "name", "Ann", TREAT_AS_STRING);
    guitest::PumpFor(1000);
    sheet->SetListItem(nullptr, "@eq", "rope", "1");
    guitest::PumpFor(1000);
    sheet->GetValue("name");  // a read counts too
    guitest::PumpFor(2200);
    EXPECT_FALSE(Exists(u8(CharacterPath())));
    ASSERT_TRUE(guitest::WaitUntil([&] { return Exists(u8(CharacterPath())); }, 3000));
    EXPECT_NE(ReadCharacter().find("<name>Ann</name>"), std::string::npos) << ReadCharacter();
    ASSERT_TRUE(wxRemoveFile(CharacterPath()));
    guitest::PumpFor(3000);
    EXPECT_FALSE(Exists(u8(CharacterPath())));  // written once
    EXPECT_EQ(ListFiles(u8(dir.path())), std::vector<std::string>{"sheet.xml"});
}

// Without a character file nothing is ever scheduled or written; a save
// still pending when the window goes is made at once.
TEST_F(CharacterFile, NoFileNoSaveAndPendingSaveOnDestruction)
{
    const wxString definition = WriteSheet("sheet.xml", "<string var='name'/>");
    ASSERT_TRUE(sheet->LoadSheet(definition, wxString()));
    sheet->SetVariable(nullptr, "name", "Ann", TREAT_AS_STRING);
    EXPECT_FALSE(sheet->IsSavePending());
    MakeSheet();
    EXPECT_EQ(ListFiles(u8(dir.path())), std::vector<std::string>{"sheet.xml"});

    ASSERT_TRUE(sheet->LoadSheet(definition, CharacterPath()));
    sheet->SetVariable(nullptr, "name", "Bea", TREAT_AS_STRING);
    ASSERT_TRUE(sheet->IsSavePending());
    sheet->Destroy();
    sheet = nullptr;
    EXPECT_NE(ReadCharacter().find("<name>Bea</name>"), std::string::npos) << ReadCharacter();
}

// A timed save that fails is logged as an error; a failed save leaves the
// file as it was and no temporary file behind.
TEST_F(CharacterFile, FailedSaves)
{
    EXPECT_FALSE(Exists(u8(dir.path() + "/missing")));
    {
        rstest::LogCapture log;
        EXPECT_FALSE(sheet->SaveCharacter(dir.path() + "/missing/character.xml"));
    }

    const wxString definition = WriteSheet("sheet.xml", "<string var='name'/>");
    const wxString lost = dir.path() + "/missing/character.xml";
    ASSERT_TRUE(sheet->LoadSheet(definition, lost));
    rstest::LogCapture log;
    ASSERT_TRUE(guitest::WaitUntil([&] { return !sheet->IsSavePending(); }, 4000));
    guitest::PumpFor(50);
    bool logged = false;
    for (const rstest::LogCapture::Record& r : log.records) {
        if (r.code == 0xFE0C1027u) {
            logged = true;
            EXPECT_EQ(r.level, wxLOG_Error);
            EXPECT_EQ(r.text, "Cannot save the character to " + u8(lost));
        }
    }
    EXPECT_TRUE(logged);

    // A folder that cannot be written to: the old file stays as it was.
    const std::string locked = u8(dir.path()) + "/locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0700), 0);
    ASSERT_TRUE(WriteTextFile(locked + "/character.xml", "old"));
    ASSERT_EQ(chmod(locked.c_str(), 0500), 0);
    if (access(locked.c_str(), W_OK) != 0) {  // not when the tests run as root
        EXPECT_FALSE(sheet->SaveCharacter(wxString::FromUTF8(locked + "/character.xml")));
        EXPECT_EQ(ReadTextFile(locked + "/character.xml"), "old");
        EXPECT_EQ(ListFiles(locked), std::vector<std::string>{"character.xml"});
    }
    chmod(locked.c_str(), 0700);
}

// A character file that does not load is never overwritten: the save that
// loading the sheet scheduled is cancelled and saving stays off. A file that
// is not there yet (a new character) leaves saving on.
TEST_F(CharacterFile, BrokenCharacterFileIsLeftUntouched)
{
    const wxString definition = WriteSheet("sheet.xml", "<string var='name'/>");
    const std::string broken = "<ttasset><character id='x'><name>Ann</name>";
    ASSERT_TRUE(WriteTextFile(u8(CharacterPath()), broken));
    ASSERT_TRUE(sheet->LoadSheet(definition, CharacterPath()));
    ASSERT_TRUE(sheet->IsSavePending());
    {
        rstest::LogCapture log;  // the toolkit reports the parse error
        EXPECT_FALSE(sheet->LoadCharacter(CharacterPath()));
    }
    EXPECT_FALSE(sheet->IsSavePending());
    EXPECT_FALSE(sheet->IsSavingEnabled());
    sheet->SetVariable(nullptr, "name", "Bea", TREAT_AS_STRING);
    EXPECT_FALSE(sheet->IsSavePending());
    guitest::PumpFor(3000);
    EXPECT_EQ(ReadCharacter(), broken);
    MakeSheet();  // destroying it writes nothing either
    EXPECT_EQ(ReadCharacter(), broken);

    const wxString fresh = dir.path() + "/new.xml";
    ASSERT_TRUE(sheet->LoadSheet(definition, fresh));
    EXPECT_FALSE(sheet->LoadCharacter(fresh));
    EXPECT_TRUE(sheet->IsSavingEnabled());
    EXPECT_TRUE(sheet->IsSavePending());
}

}  // namespace
