// Reading sheet definitions: includes (relative, chained, cyclic, missing),
// "sheet" elements, boxes, the common attributes, "define", pick lists, the
// item kinds skipped for now, and what every item is configured with.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "DurodIve/charsheet/ttSheetItemSkillNum.h"
#include "DurodIve/charsheet/ttSheetItemString.h"
#include "DurodIve/charsheet/ttTitleButton.h"
#include "SheetTestSupport.h"

namespace {

using sheettest::SheetFixture;

// The variables of the sheet's items, in item order.
std::vector<std::string> ItemVariables(const WndCharSheet* sheet)
{
    std::vector<std::string> vars;
    for (const ttSheetItem* item : sheet->GetItems())
        vars.push_back(u8(item->GetVariableName()));
    return vars;
}

// How many times the item of each variable is registered under it.
std::vector<size_t> Registrations(const WndCharSheet* sheet)
{
    std::vector<size_t> counts;
    for (const ttSheetItem* item : sheet->GetItems()) {
        const auto it = sheet->GetDependents().find(item->GetVariableName());
        counts.push_back(it == sheet->GetDependents().end() ? 0 : it->second.size());
    }
    return counts;
}

// The log records at the level or more severe, with their codes.
std::vector<std::pair<std::string, unsigned long>> Records(const rstest::LogCapture& log,
                                                           wxLogLevel level)
{
    std::vector<std::pair<std::string, unsigned long>> out;
    for (const rstest::LogCapture::Record& r : log.records) {
        if (r.level <= level)
            out.emplace_back(r.text, r.code);
    }
    return out;
}

// Items follow each other in document order across an include chain of
// three files (the second in a sub-folder, naming the third relative to its
// own folder); the end-of-file step runs for each file, so items read before
// the end of the innermost file are registered three times, the item after
// the includes once.
TEST_F(SheetFixture, IncludeChainKeepsDocumentOrder)
{
    ASSERT_TRUE(wxFileName::Mkdir(dir.path() + "/sub"));
    Write("sub/second.xml",
          "<defs><sheet><string var='b'/></sheet><include>third.xml</include></defs>");
    Write("sub/third.xml", "<defs><sheet><skillnum var='c'/></sheet></defs>");
    const wxString main = Write("main.xml",
                                "<defs><sheet><string var='a'/></sheet>"
                                "<include>sub/second.xml</include>"
                                "<sheet><number var='d'/></sheet></defs>");
    ASSERT_TRUE(sheet->LoadSheet(main, wxString()));

    EXPECT_EQ(ItemVariables(sheet), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(Registrations(sheet), (std::vector<size_t>{3, 3, 3, 1}));
    // One top sizer holds them all, in that order.
    ASSERT_NE(sheet->GetSizer(), nullptr);
    const wxSizerItemList& children = sheet->GetSizer()->GetChildren();
    ASSERT_EQ(children.size(), 4u);
    size_t i = 0;
    for (const wxSizerItem* child : children)
        EXPECT_EQ(child->GetWindow(), sheet->GetItems()[i++]);
}

// A file that includes itself, directly or through another file, is read
// once; the include that closes the cycle is refused with a warning.
TEST_F(SheetFixture, IncludeCycleIsRefused)
{
    Write("self.xml",
          "<defs><sheet><string var='self'/></sheet><include>self.xml</include></defs>");
    Write("x.xml", "<defs><sheet><string var='x'/></sheet><include>./y.xml</include></defs>");
    Write("y.xml", "<defs><include>../" + u8(wxFileName(dir.path()).GetFullName()) +
                       "/x.xml</include><sheet><string var='y'/></sheet></defs>");
    for (const char* file : {"self.xml", "x.xml"}) {
        MakeSheet();
        rstest::LogCapture log;
        ASSERT_TRUE(sheet->LoadSheet(dir.path() + "/" + file, wxString())) << file;
        const auto warnings = Records(log, wxLOG_Warning);
        ASSERT_EQ(warnings.size(), 1u) << file;
        EXPECT_EQ(warnings[0].second, 0xFE0B1025u);
        EXPECT_NE(warnings[0].first.find("already being read"), std::string::npos);
    }
    EXPECT_EQ(ItemVariables(sheet), (std::vector<std::string>{"x", "y"}));
}

// A missing or malformed definition loads nothing; an include that cannot be
// read is skipped and the rest of the file still read.
TEST_F(SheetFixture, UnreadableDefinitions)
{
    rstest::LogCapture log;
    EXPECT_FALSE(sheet->LoadSheet(dir.path() + "/missing.xml", wxString()));
    const wxString broken = Write("broken.xml", "<defs><sheet><string var='a'/></sheet>");
    EXPECT_FALSE(sheet->LoadSheet(broken, wxString()));
    EXPECT_TRUE(sheet->GetItems().empty());

    const wxString main = Write("main.xml",
                                "<defs><include>missing.xml</include><include>broken.xml</include>"
                                "<sheet><string var='after'/></sheet></defs>");
    EXPECT_TRUE(sheet->LoadSheet(main, wxString()));
    EXPECT_EQ(ItemVariables(sheet), (std::vector<std::string>{"after"}));
}

// Every "sheet" element, in and out of boxes, goes into the one top sizer;
// a box with a label is framed, one without is not.
TEST_F(SheetFixture, SheetsAndBoxes)
{
    const wxString file =
        Write("boxes.xml",
              "<defs><sheet><vertical_box label='Saves'><string var='a'/>"
              "<horizontal_box><string var='b'/><string var='c'/></horizontal_box>"
              "</vertical_box></sheet>"
              "<ignored><string var='never'/></ignored>"
              "<sheet><horizontal_box label=''><string var='d'/></horizontal_box>"
              "<unknown_item var='u'><string var='inner'/></unknown_item></sheet></defs>");
    ASSERT_TRUE(sheet->LoadSheet(file, wxString()));
    EXPECT_EQ(ItemVariables(sheet), (std::vector<std::string>{"a", "b", "c", "d"}));

    const wxSizerItemList& top = sheet->GetSizer()->GetChildren();
    ASSERT_EQ(top.size(), 2u);
    auto* framed = dynamic_cast<wxStaticBoxSizer*>(top[0]->GetSizer());
    ASSERT_NE(framed, nullptr);
    EXPECT_EQ(framed->GetStaticBox()->GetLabel(), "Saves");
    EXPECT_EQ(framed->GetOrientation(), wxVERTICAL);
    ASSERT_EQ(framed->GetChildren().size(), 2u);
    auto* inner = dynamic_cast<wxBoxSizer*>(framed->GetChildren()[1]->GetSizer());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(dynamic_cast<wxStaticBoxSizer*>(inner), nullptr);
    EXPECT_EQ(inner->GetOrientation(), wxHORIZONTAL);
    auto* plain = dynamic_cast<wxBoxSizer*>(top[1]->GetSizer());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<wxStaticBoxSizer*>(plain), nullptr);
    // items sit with a border of 10 on all sides; boxes with none
    EXPECT_EQ(framed->GetChildren()[0]->GetBorder(), 10);
    EXPECT_EQ(framed->GetChildren()[0]->GetFlag() & wxALL, wxALL);
    EXPECT_EQ(top[0]->GetBorder(), 0);
}

TEST_F(SheetFixture, ItemSizeAttributes)
{
    struct Case
    {
        const char* attributes;
        int width;   // -2: the width of "0000000"
        int height;  // -2: three times the height of "Yy^,"
    };
    const wxSize guide = sheet->GetTextExtent("0000000");
    const wxSize line = sheet->GetTextExtent("Yy^,");
    const Case cases[] = {
        {"", -1, -1},
        {"width='120' height='30'", 120, 30},
        {"width=' -7x' height='abc'", -7, 0},
        {"width='500' width-guide='0000000'", -2, -1},
        {"height='5' height-lines='3'", -1, -2},
        {"height-lines='many'", -1, 0},
    };
    for (const Case& c : cases) {
        const auto doc = ParseXml(std::string("<coin ") + c.attributes + "/>");
        ASSERT_TRUE(doc) << c.attributes;
        const wxSize size = sheet->GetItemSize(doc->GetRoot());
        EXPECT_EQ(size.x, c.width == -2 ? guide.x : c.width) << c.attributes;
        EXPECT_EQ(size.y, c.height == -2 ? 3 * line.y : c.height) << c.attributes;
    }
}

// What each item is given: variable, expression, action (which activates a
// skill's title), advantage flag, affected-by names (from child elements
// only), background colour; user functions and pick lists of the definition.
TEST_F(SheetFixture, ItemsAreConfiguredFromTheirElements)
{
    const wxString file =
        Write("items.xml",
              "<defs><picklist name='sizes'><li>Small</li><li>Large</li></picklist>"
              "<sheet><define function='twice()'>$1*2</define>"
              "<skillnum var='ath' expr='twice(3)' label='Athletics' action='d20+ath'"
              " action_label='Athletics check' uses_advantage=' YES ' bkgd='#102030'>"
              "<affected-by>ignored text<var>str</var><v></v><var>str</var></affected-by>"
              "<affected-by><x><![CDATA[dex]]></x></affected-by></skillnum>"
              "<skillnum var='plain' uses_advantage='on' bkgd='not a colour'/>"
              "<number var='size' picklist='sizes'/>"
              "<number var='level' picklist='unknown'/>"
              "<string var='name' label='Name'/></sheet></defs>");
    ASSERT_TRUE(sheet->LoadSheet(file, wxString()));
    ASSERT_EQ(sheet->GetItems().size(), 5u);

    auto* skill = Item<ttSheetItemSkillNum>(0);
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(skill->GetLabel(), "Athletics");
    EXPECT_EQ(skill->GetExpression(), "twice(3)");
    EXPECT_EQ(skill->GetAction(), "d20+ath");
    EXPECT_EQ(skill->GetActionLabel(), "Athletics check");
    EXPECT_TRUE(skill->UsesAdvantage());
    EXPECT_TRUE(skill->GetTitle()->Active);
    std::vector<std::string> affectedBy;
    for (const wxString& n : skill->GetAffectedBy())
        affectedBy.push_back(u8(n));
    EXPECT_EQ(affectedBy, (std::vector<std::string>{"str", "", "str", "dex"}));
    EXPECT_EQ(skill->GetBackgroundColour(), wxColour(0x10, 0x20, 0x30));
    EXPECT_EQ(skill->GetNumber()->GetValue(), "+6");  // the user function is defined

    auto* plain = Item<ttSheetItemSkillNum>(1);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->UsesAdvantage());
    EXPECT_FALSE(plain->GetTitle()->Active);
    EXPECT_TRUE(plain->GetAction().empty());

    auto* size = Item<ttSheetItemString>(2);
    ASSERT_NE(size, nullptr);
    EXPECT_TRUE(size->IsNumberMode());
    ASSERT_TRUE(size->HasPickList());
    auto* combo = dynamic_cast<wxComboBox*>(size->GetEditControl());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCount(), 2u);
    EXPECT_EQ(combo->GetString(1), "Large");
    EXPECT_EQ(pickLists.GetPickList("sizes").size(), 2u);

    auto* level = Item<ttSheetItemString>(3);
    ASSERT_NE(level, nullptr);
    EXPECT_FALSE(level->HasPickList());
    EXPECT_NE(dynamic_cast<wxSpinCtrl*>(level->GetEditControl()), nullptr);

    auto* name = Item<ttSheetItemString>(4);
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->IsNumberMode());
    EXPECT_NE(dynamic_cast<wxTextCtrl*>(name->GetEditControl()), nullptr);
    EXPECT_EQ(name->GetLabel(), "Name");

    // The affected-by names, the variable and the expression's names register
    // the skill item.
    for (const char* n : {"str", "", "dex", "ath"}) {
        const auto it = sheet->GetDependents().find(n);
        ASSERT_NE(it, sheet->GetDependents().end()) << n;
        EXPECT_EQ(it->second.front(), skill) << n;
    }
    EXPECT_EQ(sheet->GetDependents().at("str").size(), 2u);
}

// Publishing: each bound variable's current value is written back through
// the data interface while the sheet is read, so the store knows it.
TEST_F(SheetFixture, LoadingPublishesTheBoundVariables)
{
    const wxString file =
        WriteSheet("publish.xml", "<string var='name'/><skillnum var='*rec.f'/><string/>");
    ASSERT_TRUE(sheet->LoadSheet(file, wxString()));
    EXPECT_TRUE(sheet->GetScalars().Has("name"));
    EXPECT_TRUE(sheet->GetScalars().Has("*rec.f"));
    EXPECT_EQ(sheet->GetScalars().size(), 2u);
}

// Every kind of item is built, none skipped; a list without "source" is a
// definition error; unknown names are silent.
TEST_F(SheetFixture, EveryKindIsBuiltAndAListNeedsItsSource)
{
    const wxString file = WriteSheet(
        "kinds.xml",
        "<bignum var='str'/><coin var='gp'/><radio var='r'><o/></radio><footnote var='f'/>"
        "<spell_slots var='s'/><attack_list var='#attack'/><equipment_list var='@eq'/>"
        "<list var='@l' source='weapon'/><spell_list var='@sp' source='spell'/>"
        "<list var='@nosource'/><whatever var='w'/><string var='kept'/>");
    rstest::LogCapture log;
    ASSERT_TRUE(sheet->LoadSheet(file, wxString()));
    EXPECT_EQ(ItemVariables(sheet), (std::vector<std::string>{"str", "gp", "r", "f", "s", "#attack",
                                                              "@eq", "@l", "@sp", "kept"}));

    size_t skipped = 0;
    for (const rstest::LogCapture::Record& r : log.records) {
        if (r.code == 0xFE061026u) {
            ++skipped;
            EXPECT_EQ(r.level, wxLOG_Info);
        }
    }
    EXPECT_EQ(skipped, 0u);
    const auto errors = Records(log, wxLOG_Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first,
              "Error in Sheet Definition! You must specify a 'source' attribute when declaring a "
              "list");
    EXPECT_EQ(errors[0].second, 0xFE0C1020u);
}

}  // namespace
