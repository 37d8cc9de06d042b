// A whole sheet of our own (tests/data/showcase.xml: an include chain, two
// sheets, boxes, a user function, a pick list, strings, numbers, skills with
// actions) in a window with a character read into it: what it shows, a
// picture of it, ticks and typing refreshing the dependents at once, and an
// action reaching the frame.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "DurodIve/charsheet/ttSheetItemSkillNum.h"
#include "DurodIve/charsheet/ttSheetItemString.h"
#include "DurodIve/charsheet/ttTitleButton.h"
#include "SheetTestSupport.h"

namespace {

using sheettest::ActionRecorder;
using sheettest::CharacterId;
using sheettest::RecordingItem;
using sheettest::SendCheckBox;
using sheettest::SendMouse;
using sheettest::SheetFixture;

class Showcase : public SheetFixture
{
  protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        frame->SetSize(wxSize(620, 520));
        character = Write("ayla.xml",
                          "<ttasset><character id='CharCharCharCharChar'>"
                          "<character_name>Ayla Stormwind</character_name><class>Ranger</class>"
                          "<level>5</level><size>Medium</size><str_mod>1</str_mod>"
                          "<dex_mod>3</dex_mod><wis_mod>2</wis_mod>"
                          "<athletics_prof>1</athletics_prof><stealth_prof>1</stealth_prof>"
                          "<perception_prof>0</perception_prof></character></ttasset>");
        rstest::LogCapture log;
        ASSERT_TRUE(
            sheet->LoadSheet(wxString(TT_CHARSHEET_TEST_DATA) + "/showcase.xml", character));
        for (const rstest::LogCapture::Record& r : log.records)
            skipped += r.code == 0xFE061026u ? 1 : 0;
        // The texts of the file are evaluated as formulas too, and fail.
        ASSERT_TRUE(sheet->LoadCharacter(character));
        frame->Layout();
        guitest::PumpFor(100);
    }
    ttSheetItemSkillNum* Skill(const char* label) const
    {
        for (ttSheetItem* item : sheet->GetItems()) {
            auto* skill = dynamic_cast<ttSheetItemSkillNum*>(item);
            if (skill && skill->GetLabel() == label)
                return skill;
        }
        return nullptr;
    }
    ttSheetItemString* Field(const char* var) const
    {
        for (ttSheetItem* item : sheet->GetItems()) {
            if (item->GetVariableName() == var)
                return dynamic_cast<ttSheetItemString*>(item);
        }
        return nullptr;
    }
    static wxString Shown(ttSheetItemString* field)
    {
        if (auto* text = dynamic_cast<wxTextEntry*>(field->GetEditControl()))
            return text->GetValue();
        return wxString();
    }

    wxString character;
    int skipped = 0;
};

TEST_F(Showcase, BuildsTheSheetAndShowsTheCharacter)
{
    std::vector<std::string> labels;
    for (const ttSheetItem* item : sheet->GetItems())
        labels.push_back(u8(item->GetLabel()));
    EXPECT_EQ(labels, (std::vector<std::string>{"Strength", "Dexterity", "Wisdom", "Character Name",
                                                "Class", "Level", "Size", "Athletics", "Stealth",
                                                "Perception", "Passive Perception", "Hit Points"}));
    EXPECT_EQ(skipped, 0);

    EXPECT_EQ(Shown(Field("character_name")), "Ayla Stormwind");
    EXPECT_EQ(Shown(Field("class")), "Ranger");
    EXPECT_EQ(Shown(Field("size")), "Medium");
    EXPECT_TRUE(Field("size")->HasPickList());
    EXPECT_EQ(Shown(Field("dex_mod")), "3");
    // prof_bonus() of level 5 is 3
    EXPECT_EQ(Skill("Athletics")->GetNumber()->GetValue(), "+4");
    EXPECT_EQ(Skill("Stealth")->GetNumber()->GetValue(), "+6");
    EXPECT_EQ(Skill("Perception")->GetNumber()->GetValue(), "+2");
    EXPECT_EQ(Skill("Passive Perception")->GetNumber()->GetValue(), "+12");
    EXPECT_TRUE(Skill("Athletics")->GetCheckBox()->GetValue());
    EXPECT_TRUE(Skill("Stealth")->GetCheckBox()->GetValue());
    EXPECT_FALSE(Skill("Perception")->GetCheckBox()->GetValue());
    EXPECT_TRUE(Skill("Athletics")->GetTitle()->Active);
    EXPECT_FALSE(Skill("Perception")->GetTitle()->Active);
    EXPECT_EQ(Skill("Stealth")->GetBackgroundColour(), wxColour(0xF0, 0xE8, 0xD8));

    // The items lie inside the window, one below the other within a box.
    const wxRect area(wxPoint(0, 0), sheet->GetVirtualSize());
    for (const ttSheetItem* item : sheet->GetItems())
        EXPECT_TRUE(area.Contains(item->GetRect())) << u8(item->GetLabel());
    EXPECT_LT(Skill("Athletics")->GetRect().GetBottom(), Skill("Stealth")->GetRect().GetTop());
    EXPECT_LT(Field("class")->GetRect().GetRight(), Field("level")->GetRect().GetLeft());

    // The pointer over an active caption shows it as a link.
    SendMouse(Skill("Athletics")->GetTitle(), wxEVT_ENTER_WINDOW);
    guitest::PumpFor(200);
    guitest::SaveScreenshot(frame, "charsheet-showcase");
}

// A tick refreshes, at once, the item's number and every item that depends
// on the variable.
TEST_F(Showcase, TickingRefreshesTheDependentsAtOnce)
{
    ttSheetItemSkillNum* perception = Skill("Perception");
    SendCheckBox(perception->GetCheckBox(), true);
    EXPECT_EQ(perception->GetNumber()->GetValue(), "+5");
    EXPECT_EQ(Skill("Passive Perception")->GetNumber()->GetValue(), "+15");
    EXPECT_EQ(sheet->GetValue("perception_prof"), "1");
}

// Every change of a field is stored at once as text and refreshes the items
// registered under its variable at once (the skill affected by "wis_mod"
// among them); texts are not formulas, so the evaluator keeps its value.
TEST_F(Showcase, TypingRefreshesTheDependentsAtOnce)
{
    auto* watcher = new RecordingItem(sheet, "wis_mod");
    sheet->AddDependent("wis_mod", watcher);
    auto* wisdom = dynamic_cast<wxTextCtrl*>(Field("wis_mod")->GetEditControl());
    ASSERT_NE(wisdom, nullptr);
    wisdom->SetValue("4");
    EXPECT_EQ(sheet->GetValue("wis_mod"), "4");
    EXPECT_EQ(watcher->refreshes, 1);
    wisdom->AppendText("0");
    EXPECT_EQ(sheet->GetValue("wis_mod"), "40");
    EXPECT_EQ(watcher->refreshes, 2);
    EXPECT_EQ(parser.GetVariable("wis_mod", 0), 2);
    EXPECT_EQ(Skill("Passive Perception")->GetNumber()->GetValue(), "+12");
}

// A click on an active caption queues the action, with advantage when the
// item uses it, and the frame's handler receives it.
TEST_F(Showcase, ActionReachesTheFrame)
{
    ActionRecorder recorder(frame, &parser);
    parser.SetVariable("advantage", 1);
    for (const char* label : {"Athletics", "Stealth", "Perception"})
        SendMouse(Skill(label)->GetTitle(), wxEVT_LEFT_DOWN);
    ASSERT_TRUE(recorder.WaitFor(2));
    guitest::PumpFor(50);
    ASSERT_EQ(recorder.received.size(), 2u);
    EXPECT_EQ(recorder.received[0].type, EVT_CHARSHEET_ACTION_ADVANTAGE);
    EXPECT_EQ(recorder.received[0].action, "d20+athletics_prof*prof_bonus()+str_mod");
    EXPECT_EQ(recorder.received[1].type, EVT_CHARSHEET_ACTION);
    EXPECT_EQ(recorder.received[1].action, "d20+stealth_prof*prof_bonus()+dex_mod");
    for (const ActionRecorder::Received& got : recorder.received) {
        EXPECT_EQ(got.playerId, CharacterId());
        EXPECT_EQ(got.labelText, "Stealth");
    }
}

}  // namespace
