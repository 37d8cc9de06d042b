// The character evaluator: variables, text variables, functions, definitions
// files, used names and the log records of failed evaluations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "DurodIve/rules/CharParser.h"
#include "TtGameLib/ttRandom.h"
#include "TtGameLib/ttText.h"

namespace {

// Collects the log records made while it lives.
class LogCapture : public wxLog
{
  public:
    struct Record
    {
        wxLogLevel level;
        wxString text;
        std::string function;
        bool hasCode;
        wxUIntPtr code;
    };

    // SetActiveTarget returns the target it replaces, which the destructor puts back. Captures
    // therefore have to end in the reverse order of their making.
    LogCapture() { m_previous = wxLog::SetActiveTarget(this); }
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }

    std::vector<Record> records;

  protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        // The function name may be null in the record info, and a std::string cannot be built from
        // null, so it becomes an empty text.
        Record r{level, msg, info.func ? info.func : "", false, 0};
        // GetNumValue fills the code only when the record carries a value named "Code"; otherwise
        // the 0 set above stays.
        r.hasCode = info.GetNumValue("Code", &r.code);
        records.push_back(r);
    }

  private:
    wxLog* m_previous = nullptr;
};

// Stands in for the receiver of pick lists and keeps their names in the order they arrive. An
// element without a name is refused and leaves no entry.
class RecordingPickLists : public PickListHandler
{
  public:
    bool ProcessPickList(const wxXmlNode* picklist) override
    {
        wxString name;
        if (!picklist->GetAttribute("name", &name))
            return false;
        names.push_back(name);
        return true;
    }
    std::vector<wxString> names;
};

std::vector<wxString> Names(std::initializer_list<const char*> names)
{
    std::vector<wxString> out;
    for (const char* n : names)
        out.emplace_back(n);
    return out;
}

wxString DataFile(const char* name)
{
    return wxString(TT_RULES_TEST_DATA) + "/" + name;
}

// A "define" element with the given attribute (none when null) and content.
std::unique_ptr<wxXmlNode> DefineElement(const char* function, const char* content)
{
    auto node = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "define");
    if (function)
        node->AddAttribute("function", function);
    // The node owns its children and deletes them, hence the plain new. With null content the
    // element has no child at all, which is how a definition with an empty body is made.
    if (content)
        node->AddChild(new wxXmlNode(wxXML_TEXT_NODE, "", content));
    return node;
}

// Each test gets a fresh parser, so variables, functions and rolls never carry over from one test
// to the next.
class CharParserTest : public ::testing::Test
{
  protected:
    CharParser parser{TTID("PlayerPlayerPlayer01")};
};

TEST_F(CharParserTest, StartsEmptyAndKeepsItsOwner)
{
    EXPECT_EQ(parser.GetOwnerId(), TTID("PlayerPlayerPlayer01"));
    // The fallback is -1 and not 0, so that a missing variable can be told from one that holds 0.
    EXPECT_EQ(parser.GetVariable("x", -1), -1);
    EXPECT_EQ(parser.GetTextVariable("x", "none"), "none");
    EXPECT_EQ(parser.GetState().result, 0);
    EXPECT_FALSE(parser.GetState().textMode);
    EXPECT_TRUE(parser.GetState().rolls.empty());
}

// The name is lower-cased on storing but not on reading, so "Str" is found as "str" only. The
// value is kept with six decimals, while the call returns the number it was given.
TEST_F(CharParserTest, SetVariableLowerCasesAndRoundsLikeTheAssignment)
{
    EXPECT_EQ(parser.SetVariable("Str", 15), 15);
    EXPECT_EQ(parser.GetVariable("Str", 0), 0);
    EXPECT_EQ(parser.GetVariable("str", 0), 15);
    EXPECT_EQ(parser.GetState().result, 15);
    EXPECT_EQ(parser.GetUsedVariables(""), Names({"str"}));
    EXPECT_EQ(parser.Parse("str+1"), 16);

    // With six decimals 0.0000004 becomes 0.000000, so 0 is stored although the answer is still
    // the full value.
    EXPECT_EQ(parser.SetVariable("tiny", 0.0000004), 0.0000004);
    EXPECT_EQ(parser.GetVariable("tiny", -1), 0);
    parser.SetVariable("third", 1.0 / 3);
    EXPECT_EQ(parser.GetVariable("third", -1), 0.333333);
    parser.SetVariable("neg", -2.5);
    EXPECT_EQ(parser.GetVariable("neg", 0), -2.5);

    // identifiers of every kind the scanner makes
    const char* const good[] = {"x", "dex_mod", "d6x", "a1", "[a]", "MIN", "D6", "Tooltips"};
    // "MIN" and "D6" pass here while "min" and "d6" are refused in the next test: reserved words
    // count in lower case only. "Tooltips" merely begins like one.
    for (const char* name : good) {
        parser.SetVariable(name, 3);
        EXPECT_EQ(parser.GetState().error, "") << name;
        EXPECT_EQ(parser.GetVariable(ttFromUtf8(LowerText(name)), 0), 3) << name;
    }
}

// The name is never read as formula text: anything but one identifier is
// refused without evaluating anything.
TEST_F(CharParserTest, SetVariableRefusesHostileNames)
{
    // Known values for x and y reveal a name that was run as a formula: "y=99;x" would change y,
    // and "x=d6;y" would leave a roll behind.
    parser.SetVariable("x", 1);
    parser.SetVariable("y", 2);
    parser.ClearRolls();
    const char* const hostile[] = {
        "x;y", "y=99;x", "a=1;b", "x=d6;y",  "x+y", "f()={y=0}; g", "1x",  "",   " x",  "x ", "x y",
        "min", "d6",     "d0",    "tooltip", "$x",  "\xC3\x84",     "x\n", "?y", "(x)",
    };
    for (const char* name : hostile) {
        // A refused call still returns the value passed in, so a caller learns of the refusal from
        // the error text alone.
        EXPECT_EQ(parser.SetVariable(name, 7), 7) << name;
        EXPECT_EQ(parser.GetState().error, "syntax error") << name;
        EXPECT_EQ(parser.GetVariable("x", 0), 1) << name;
        EXPECT_EQ(parser.GetVariable("y", 0), 2) << name;
    }
    EXPECT_TRUE(parser.GetState().rolls.empty());
    // Running "f()={y=0}; g" would have defined f here, just as "a=1;b" would have set the two
    // names checked below.
    EXPECT_TRUE(parser.GetState().functions.empty());
    EXPECT_EQ(parser.GetVariable("a", -1), -1);
    EXPECT_EQ(parser.GetVariable("b", -1), -1);
}

// Infinities and not-a-number set the error text and leave the earlier value, 10, in place.
TEST_F(CharParserTest, SetVariableRefusesNonFiniteValues)
{
    parser.SetVariable("hp", 10);
    const double values[] = {std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    for (double v : values) {
        parser.SetVariable("hp", v);
        EXPECT_EQ(parser.GetState().error, FORMULA_ERROR_NOT_FINITE) << v;
        EXPECT_EQ(parser.GetVariable("hp", 0), 10) << v;
    }
}

// Only one expression is evaluated: statement lists, assignments, function
// definitions and text output are refused or fail, and change no variable.
TEST_F(CharParserTest, ParseExpressionEvaluatesOneExpressionOnly)
{
    // hp is the witness: several of the refused texts try to set it to 0, and it is read again
    // after each case.
    parser.SetVariable("hp", 10);
    parser.SetVariable("str", 3);
    parser.Parse("twice()={$1*2};");
    struct Case
    {
        const char* text;
        double result;
        const char* error;
    };
    // "1)+(2" gives 3, as if the text stood in parentheses: (1)+(2). The cases with the
    // not-an-expression error are turned down by their form, the "syntax error" ones by the
    // parser.
    const Case cases[] = {
        {"14", 14, ""},
        {"str*2+1", 7, ""},
        {" -str ", -3, ""},
        {"twice(str)", 6, ""},
        {"1)+(2", 3, ""},  // still one expression
        {"1; hp=0", 0, FORMULA_ERROR_NOT_EXPRESSION},
        {"hp=0", 0, FORMULA_ERROR_NOT_EXPRESSION},
        {"f()={hp=0}", 0, FORMULA_ERROR_NOT_EXPRESSION},
        {"\"a;b\"", 0, FORMULA_ERROR_NOT_EXPRESSION},
        {"?hp", 0, "syntax error"},
        {"tooltip 1", 0, "syntax error"},
        {"return 5", 0, "syntax error"},
        {"1,2", 0, "syntax error"},
        {"(1", 0, "syntax error"},
        {"", 0, "syntax error"},
    };
    for (const Case& c : cases) {
        // The check by form lets malformed texts such as "1,2" or "(1" through; their fault shows
        // only when they are evaluated.
        EXPECT_EQ(IsFormulaExpression(c.text), c.error != FORMULA_ERROR_NOT_EXPRESSION) << c.text;
        EXPECT_EQ(parser.ParseExpression(c.text), c.result) << c.text;
        EXPECT_EQ(parser.GetState().error, c.error) << c.text;
        EXPECT_EQ(parser.GetVariable("hp", 0), 10) << c.text;
        EXPECT_EQ(parser.GetState().textOutput, "") << c.text;
        EXPECT_EQ(parser.GetState().tooltip, "") << c.text;
    }
    // The dice bounds hold inside an expression too.
    EXPECT_EQ(parser.ParseExpression("1001d6"), 0);
    EXPECT_EQ(parser.GetState().error, FORMULA_ERROR_TOO_MANY_DICE);
}

// Parse clears the result, error, tooltip, text output and text mode of the evaluation before it.
// Rolls pile up until ClearRolls is called.
TEST_F(CharParserTest, ParseResetsTheStateButNotTheRolls)
{
    ttSrand(11);
    // EvaluateText leaves text mode on, in which a die stays text. If Parse did not switch it off,
    // the d20 below would yield no roll.
    parser.EvaluateText("1");
    EXPECT_TRUE(parser.GetState().textMode);
    parser.GetState().tooltip = "old";
    EXPECT_GE(parser.Parse("d20"), 1);  // text mode is off again: the die is rolled
    EXPECT_EQ(parser.GetState().textOutput, "");
    EXPECT_EQ(parser.GetState().tooltip, "");
    EXPECT_EQ(parser.GetState().error, "");
    parser.Parse("d20");
    EXPECT_EQ(parser.GetState().rolls.size(), 2u);
    parser.ClearRolls();
    EXPECT_TRUE(parser.GetState().rolls.empty());

    parser.Parse("nope()");
    EXPECT_EQ(parser.GetState().error, "Function not found.");
    parser.Parse("1");
    EXPECT_EQ(parser.GetState().error, "");

    // A 5 is planted because the formula driver by itself leaves the result alone on an empty
    // text; the 0 shows that Parse resets it first.
    parser.GetState().result = 5;
    EXPECT_EQ(parser.Parse(""), 0);
    EXPECT_EQ(parser.GetState().result, 0);
}

TEST_F(CharParserTest, UsedVariables)
{
    // y was never set: it reads as 0 and does not count as used.
    EXPECT_EQ(parser.Parse("x=1;y"), 0);
    EXPECT_EQ(parser.GetUsedVariables(""), Names({"x"}));
    // An empty argument asks about the last evaluation, as above; a formula given here is
    // evaluated for its own names.
    EXPECT_EQ(parser.GetUsedVariables("x=1;y"), Names({"x"}));

    parser.SetVariable("b", 2);
    parser.SetVariable("a", 1);
    parser.Parse("b+a+c");
    // The names come sorted and not in the order of the formula, and c is left out because it has
    // no value.
    EXPECT_EQ(parser.GetUsedVariables(""), Names({"a", "b"}));
    EXPECT_EQ(parser.GetUsedVariables("a*2+q"), Names({"a"}));
}

TEST_F(CharParserTest, FailedEvaluationLogsAndGivesNoNames)
{
    LogCapture log;
    parser.SetVariable("a", 1);
    // "a" is read before the formula breaks off, yet a failed evaluation gives no names at all.
    EXPECT_TRUE(parser.GetUsedVariables("a+").empty());
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].level, wxLOG_Warning);
    EXPECT_EQ(log.records[0].text, "Parse error: syntax error");
    EXPECT_EQ(log.records[0].function, "CharParser::GetUsedVariables");
    EXPECT_TRUE(log.records[0].hasCode);
    EXPECT_EQ(log.records[0].code, 0x000B0022u);

    // filtered out by the log level: no record
    log.records.clear();
    const wxLogLevel level = wxLog::GetLogLevel();
    // The log level is global to wxLog, so it is raised past warnings for one call only and put
    // back before the check.
    wxLog::SetLogLevel(wxLOG_Error);
    EXPECT_TRUE(parser.GetUsedVariables("a+").empty());
    wxLog::SetLogLevel(level);
    EXPECT_TRUE(log.records.empty());
}

TEST_F(CharParserTest, EvaluateText)
{
    parser.SetVariable("dex_mod", 2);
    // In text mode variables are replaced by their values while dice terms stay as written, so
    // nothing is rolled, as the last check confirms.
    EXPECT_EQ(parser.EvaluateText("d20+dex_mod"), "d20+2");
    // On failure the error text itself is returned, so the caller sees it where the output would
    // be.
    EXPECT_EQ(parser.EvaluateText("$nope"), "$nope is not a valid variable.");
    // The literal is split because a hex escape takes every hex digit that follows: an "e"
    // directly after \x9F would become part of the escape.
    parser.SetTextVariable("character_name", wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F"
                                                                "e"));
    EXPECT_EQ(parser.EvaluateText("$character_name,\" (\",dex_mod,\")\""),
              wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F"
                                 "e (2)"));
    EXPECT_EQ(parser.EvaluateText(wxString::FromUTF8("\"\xE2\x9A\x94 \",1/4")),
              wxString::FromUTF8("\xE2\x9A\x94 0.25"));
    EXPECT_EQ(parser.EvaluateText("1+"), "syntax error");
    EXPECT_TRUE(parser.GetState().rolls.empty());
}

TEST_F(CharParserTest, TextVariablesAndRemoval)
{
    parser.SetTextVariable("location", "Harbour");
    parser.SetTextVariable("location", "Keep");
    EXPECT_EQ(parser.GetTextVariable("location", ""), "Keep");
    // Text variable names are matched with their case, so "Location" misses and the fallback comes
    // back.
    EXPECT_EQ(parser.GetTextVariable("Location", "?"), "?");

    parser.SetVariable("hp", 8);
    // Removal does not lower-case the name, so "HP" leaves hp alone. Removing a name that is
    // already gone, as at the end, does nothing.
    parser.RemoveVariable("HP");
    EXPECT_EQ(parser.GetVariable("hp", 0), 8);
    parser.RemoveVariable("hp");
    EXPECT_EQ(parser.GetVariable("hp", -1), -1);
    parser.RemoveVariable("hp");
}

TEST_F(CharParserTest, DefineFunctionXml)
{
    LogCapture log;
    EXPECT_TRUE(parser.DefineFunctionXml(DefineElement("prof()", "return 2;").get()));
    EXPECT_EQ(parser.Parse("prof()+1"), 3);
    // The body is a formula whose $1 is replaced by the first argument: half(9) evaluates 9/2.
    EXPECT_TRUE(parser.DefineFunctionXml(DefineElement("half()", "$1/2").get()));
    EXPECT_EQ(parser.Parse("half(9)"), 4.5);
    EXPECT_TRUE(parser.DefineFunctionXml(DefineElement("zero()", nullptr).get()));
    EXPECT_EQ(parser.Parse("zero()+1"), 1);
    EXPECT_TRUE(log.records.empty());

    // The attribute must include the parentheses. The logged text adds "()" after the name, so it
    // shows "prof() {...}" even though the attribute was just "prof".
    EXPECT_FALSE(parser.DefineFunctionXml(DefineElement("prof", "return 2;").get()));
    EXPECT_EQ(parser.GetState().error, "syntax error");
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].level, wxLOG_Error);
    EXPECT_EQ(log.records[0].text, "User defined function has error prof() {return 2;}");
    EXPECT_EQ(log.records[0].function, "CharParser::DefineFunctionXml");
    EXPECT_EQ(log.records[0].code, 0xFE0C1016u);

    // without the attribute nothing is evaluated; the answer is about the
    // earlier error text
    EXPECT_FALSE(parser.DefineFunctionXml(DefineElement(nullptr, "1").get()));
    // A good evaluation clears the syntax error left by "prof", so the same call without the
    // attribute now answers true.
    parser.Parse("1");
    EXPECT_TRUE(parser.DefineFunctionXml(DefineElement(nullptr, "1").get()));
    EXPECT_EQ(log.records.size(), 1u);
}

TEST_F(CharParserTest, DefineFunctionsXmlWalksTheDefineSiblings)
{
    wxXmlNode parent(wxXML_ELEMENT_NODE, "sheet");
    parent.AddChild(DefineElement("one()", "1").release());
    // This sibling has a function attribute and a body like the others, so only its element name
    // can keep it from being defined.
    auto other = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "item");
    other->AddAttribute("function", "skipped()");
    other->AddChild(new wxXmlNode(wxXML_TEXT_NODE, "", "9"));
    parent.AddChild(other.release());
    parent.AddChild(DefineElement("two()", "2").release());
    // The walk starts at the first child and follows its siblings, so it has to step over the
    // "item" to reach two().
    EXPECT_TRUE(parser.DefineFunctionsXml(parent.GetChildren()));
    EXPECT_EQ(parser.Parse("one()+two()"), 3);
    EXPECT_EQ(parser.GetState().functions.count("skipped"), 0u);
}

TEST_F(CharParserTest, LoadDefinitionsFromAFile)
{
    LogCapture log;
    RecordingPickLists pickLists;
    ASSERT_TRUE(parser.LoadDefinitions(DataFile("char-common.xml"), &pickLists));
    // Pick lists reach the handler in the order they have in the file.
    EXPECT_EQ(pickLists.names, Names({"alignment", "size"}));

    const auto& functions = parser.GetState().functions;
    EXPECT_EQ(functions.count("prof"), 1u);
    EXPECT_EQ(functions.count("mod"), 1u);
    EXPECT_EQ(functions.count("attack"), 1u);
    EXPECT_EQ(functions.count("outside"), 0u);  // a "define" outside a "sheet"
    EXPECT_EQ(functions.count("broken"), 0u);

    // the broken definition is logged; the others still load
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].text, "User defined function has error broken() {1}");

    EXPECT_EQ(parser.Parse("prof()+mod(15)"), 4);
    // Seeding twice with the same number makes the test and the parser draw the same value, so r
    // is what the d20 in attack will show.
    ttSrand(8);
    const int r = ttRand() % 20 + 1;
    ttSrand(8);
    EXPECT_EQ(parser.Parse("attack(14)"), r + 2 + 2);  // body from character data

    // without a handler the pick lists are skipped
    CharParser other(TTID("OtherOtherOtherOther"));
    EXPECT_TRUE(other.LoadDefinitions(DataFile("char-common.xml"), nullptr));
    EXPECT_EQ(other.GetState().functions.count("prof"), 1u);
}

TEST_F(CharParserTest, UnreadableDefinitionsDefineNothing)
{
    RecordingPickLists pickLists;
    EXPECT_FALSE(parser.LoadDefinitions(DataFile("no-such-file.xml"), &pickLists));

    // The temporary file holds a complete definition of a() but lacks the closing "definitions"
    // tag, so it is not well-formed XML and nothing of it may be taken over.
    const wxString path = wxFileName::CreateTempFileName("charparser");
    {
        // The inner block closes the file, which writes out its buffer before LoadDefinitions
        // reads it.
        wxFFile f(path, "w");
        f.Write("<definitions><sheet><define function=\"a()\">1</define></sheet>");
    }
    EXPECT_FALSE(parser.LoadDefinitions(path, &pickLists));
    wxRemoveFile(path);
    EXPECT_TRUE(parser.GetState().functions.empty());
    EXPECT_TRUE(pickLists.names.empty());
}

}  // namespace
