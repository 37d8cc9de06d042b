// Sheet values: what a change does in the evaluator and to the dependents,
// the dependency map, and the local sheet's stores.
#include <gtest/gtest.h>

#include "SheetTestSupport.h"

namespace {

using sheettest::RecordingItem;
using sheettest::SheetFixture;

class SheetValues : public SheetFixture
{
  protected:
    // Error records of evaluated values: their texts.
    static std::vector<std::string> EvaluationErrors(const rstest::LogCapture& log)
    {
        std::vector<std::string> texts;
        for (const rstest::LogCapture::Record& r : log.records) {
            if (r.level <= wxLOG_Error) {
                EXPECT_EQ(r.code, 0xFE0C1018u) << r.text;
                texts.push_back(r.text);
            }
        }
        return texts;
    }
};

// A formula-kind value is evaluated and assigned with six decimals; every
// dependent but the changing item is refreshed before the value is stored,
// so it reads the previous stored value while the evaluator already holds
// the new one.
TEST_F(SheetValues, FormulaKindIsEvaluatedAndRefreshesOtherDependents)
{
    auto* a = new RecordingItem(sheet, "str");
    auto* b = new RecordingItem(sheet, "str");
    sheet->AddDependent("str", a);
    sheet->AddDependent("str", b);
    sheet->AddDependent("str", b);
    sheet->SetVariable(nullptr, "str", "10", TREAT_AS_STRING);
    b->seenValues.clear();
    b->refreshes = 0;
    a->refreshes = 0;

    a->SetSheetVariable("str", "14", TREAT_AS_INT);
    EXPECT_EQ(parser.GetVariable("str", 0), 14);
    EXPECT_EQ(a->refreshes, 0);
    EXPECT_EQ(b->refreshes, 2);  // registered twice
    EXPECT_EQ(b->seenValues, (std::vector<wxString>{"10", "10"}));
    EXPECT_EQ(sheet->GetValue("str"), "14");

    a->SetSheetVariable("str", "1/3", TREAT_AS_REAL);
    EXPECT_EQ(parser.GetVariable("str", 0), 0.333333);
    a->SetSheetVariable("str", "str*3", TREAT_AS_BOOLEAN);
    EXPECT_EQ(parser.GetVariable("str", 0), 0.999999);
    EXPECT_EQ(sheet->GetValue("str"), "str*3");  // the text is stored as given
}

// Kinds 0 and 2 are stored as they are; the dependents are refreshed all the same.
TEST_F(SheetValues, StringKindsAreNotEvaluated)
{
    auto* b = new RecordingItem(sheet, "str");
    sheet->AddDependent("str", b);
    parser.SetVariable("str", 3);
    for (TreatAs kind : {TREAT_AS_STRING, TREAT_AS_INVALID}) {
        sheet->SetVariable(nullptr, "str", "str=99", kind);
        EXPECT_EQ(parser.GetVariable("str", 0), 3);
        EXPECT_EQ(sheet->GetValue("str"), "str=99");
    }
    EXPECT_EQ(b->refreshes, 2);
}

// A value is one expression: statements and assignments in it are refused,
// and a value that does not evaluate is logged, assigns nothing, and is still
// stored and still refreshes the dependents. Names that the evaluator cannot
// hold are refused by it the same way.
TEST_F(SheetValues, ValuesAreOneExpression)
{
    auto* b = new RecordingItem(sheet, "str");
    sheet->AddDependent("str", b);
    parser.SetVariable("str", 3);
    parser.SetVariable("hp", 20);
    struct Case
    {
        const char* name;
        const char* value;
        const char* log;
    };
    const Case cases[] = {
        {"str", "1; hp=0",
         "Parse Error! (in evaluated variables) Not a single expression. in "
         "str=1; hp=0 at 0"},
        {"str", "hp=0",
         "Parse Error! (in evaluated variables) Not a single expression. in "
         "str=hp=0 at 0"},
        {"str", "(2", "Parse Error! (in evaluated variables) syntax error in str=(2 at 0"},
        {"*bio.age", "5", "Parse Error! (in evaluated variables) syntax error in *bio.age=5 at 0"},
    };
    for (const Case& c : cases) {
        rstest::LogCapture log;
        b->refreshes = 0;
        sheet->SetVariable(nullptr, c.name, c.value, TREAT_AS_INT);
        EXPECT_EQ(EvaluationErrors(log), std::vector<std::string>{c.log}) << c.value;
        EXPECT_EQ(parser.GetVariable("str", 0), 3) << c.value;
        EXPECT_EQ(parser.GetVariable("hp", 0), 20) << c.value;
        EXPECT_EQ(sheet->GetValue(c.name), c.value);
        EXPECT_EQ(b->refreshes, c.name == std::string("str") ? 1 : 0) << c.value;
    }
}

// Record fields refresh the record's dependents; only "*" names are cut.
TEST_F(SheetValues, RefreshedName)
{
    auto* record = new RecordingItem(sheet);
    auto* field = new RecordingItem(sheet);
    auto* array = new RecordingItem(sheet);
    auto* arrayField = new RecordingItem(sheet);
    sheet->AddDependent("*bio", record);
    sheet->AddDependent("*bio.age", field);
    sheet->AddDependent("#arr", array);
    sheet->AddDependent("#arr.x", arrayField);
    struct Case
    {
        const char* name;
        std::vector<int> refreshes;  // record, field, array, arrayField
    };
    const Case cases[] = {
        {"*bio.age", {1, 0, 0, 0}}, {"*bio.a.b", {1, 0, 0, 0}}, {"*bio", {1, 0, 0, 0}},
        {"#arr.x", {0, 0, 0, 1}},   {"#arr", {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        for (RecordingItem* item : {record, field, array, arrayField})
            item->refreshes = 0;
        sheet->SetVariable(nullptr, c.name, "x", TREAT_AS_STRING);
        EXPECT_EQ((std::vector<int>{record->refreshes, field->refreshes, array->refreshes,
                                    arrayField->refreshes}),
                  c.refreshes)
            << c.name;
    }
}

// Items are registered under their affected-by names, their variable and
// every name their expression reads, and refreshed after each registration
// (a skill evaluates its expression at each refresh; this one counts its
// evaluations); a second pass registers them again.
TEST_F(SheetValues, RebuildDependencies)
{
    const wxString file = WriteSheet("deps.xml",
                                     "<skillnum var='prof' expr='prof*2+str_mod'>"
                                     "<affected-by><v>level</v></affected-by></skillnum>"
                                     "<skillnum expr='evaluations=evaluations+1+0*(a+b)'/>");
    for (const char* name : {"prof", "str_mod", "a", "b"})
        parser.SetVariable(name, 1);
    ASSERT_TRUE(sheet->LoadSheet(file, wxString()));
    const WndCharSheet::Dependents& deps = sheet->GetDependents();
    ttSheetItem* skill = sheet->GetItems()[0];
    ttSheetItem* counter = sheet->GetItems()[1];
    EXPECT_EQ(deps.at("level"), std::vector<ttSheetItem*>{skill});
    EXPECT_EQ(deps.at("prof").size(), 2u);  // its variable and its expression
    EXPECT_EQ(deps.at("str_mod").size(), 1u);
    for (const char* name : {"a", "b", "evaluations"})
        EXPECT_EQ(deps.at(name), std::vector<ttSheetItem*>{counter}) << name;
    // One evaluation to find the names, then one refresh after each of three.
    EXPECT_EQ(parser.GetVariable("evaluations", 0), 4);

    sheet->RebuildDependencies(false);
    EXPECT_EQ(deps.at("prof").size(), 4u);
    EXPECT_EQ(deps.at("a").size(), 2u);
    EXPECT_EQ(parser.GetVariable("evaluations", 0), 8);
    sheet->RebuildDependencies(true);
    EXPECT_TRUE(sheet->GetDependents().empty());
}

// The local stores: containers by key, arrays by "%08d" keys; an append
// never replaces an entry that is still there.
TEST_F(SheetValues, LocalContainers)
{
    for (const char* value : {"a", "b", "c"})
        sheet->AppendListItem(nullptr, "#arr", value);
    sheet->RemoveArrayItem(nullptr, "#arr", 1);
    EXPECT_EQ(sheet->GetList("#arr"),
              (WndCharSheet::SheetList{{"00000000", "a"}, {"00000002", "c"}}));
    sheet->AppendListItem(nullptr, "#arr", "d");
    EXPECT_EQ(sheet->GetList("#arr"),
              (WndCharSheet::SheetList{{"00000000", "a"}, {"00000002", "c"}, {"00000003", "d"}}));
    sheet->SetArrayItem(nullptr, "#arr", 1, "b2");
    sheet->RemoveArrayItem(nullptr, "#arr", 7);
    EXPECT_EQ(sheet->GetList("#arr").at("00000001"), "b2");
    EXPECT_EQ(sheet->GetList("#arr").size(), 4u);

    sheet->SetListItem(nullptr, "@eq", "rope", "1");
    sheet->SetListItem(nullptr, "@eq", "rope", "2");
    sheet->SetRecordField(nullptr, "*bio", "age", "30");
    sheet->RemoveListItem(nullptr, "@eq", "none");
    EXPECT_EQ(sheet->GetList("@eq"), (WndCharSheet::SheetList{{"rope", "2"}}));
    sheet->RemoveListItem(nullptr, "@eq", "rope");
    EXPECT_TRUE(sheet->GetList("@eq").empty());
    EXPECT_EQ(sheet->GetList("*bio"), (WndCharSheet::SheetList{{"age", "30"}}));
    // Removing from a container that does not exist creates none.
    sheet->RemoveListItem(nullptr, "@none", "x");
    EXPECT_EQ(sheet->GetContainers().count("@none"), 0u);

    // Reading an unknown container leaves it, empty, in the store.
    EXPECT_TRUE(sheet->GetList("#unknown").empty());
    EXPECT_EQ(sheet->GetContainers().count("#unknown"), 1u);

    TreatAs kind = TREAT_AS_STRING;
    EXPECT_EQ(sheet->GetVariable("unknown", kind), "");
    EXPECT_EQ(kind, TREAT_AS_INVALID);
    EXPECT_TRUE(sheet->GetScalars().empty());
}

}  // namespace
