// Real keys and clicks on a sheet: typing into a field stores every
// keystroke and a refresh keeps the caret, the spin control's arrows store
// its number, a click on a skill's box ticks it, and a click on an active
// caption raises the action.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "DurodIve/charsheet/ttSheetItemSkillNum.h"
#include "DurodIve/charsheet/ttSheetItemString.h"
#include "DurodIve/charsheet/ttTitleButton.h"
#include "SheetTestSupport.h"

namespace {

using sheettest::ActionRecorder;
using sheettest::RecordingItem;
using sheettest::SheetFixture;

class SheetInput : public SheetFixture
{
  protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        const wxString file = WriteSheet(
            "input.xml",
            "<string var='name' label='Name'><affected-by><v>trigger</v></affected-by></string>"
            "<number var='level' label='Level' width='120'/>"
            "<skillnum var='prof' expr='prof*2+1' label='Athletics' action='d20+prof'/>");
        ASSERT_TRUE(sheet->LoadSheet(file, wxString()));
        frame->Layout();
        guitest::WaitUntil([&] { return frame->IsShownOnScreen(); }, 2000);
        guitest::PumpFor(150);
    }
    // Moves the pointer to the point of the window (client coordinates).
    void MoveTo(wxWindow* window, const wxPoint& point)
    {
        ASSERT_TRUE(sim.MouseMove(window->ClientToScreen(point)));
        guitest::PumpFor(50);
    }
    void ClickAt(wxWindow* window, const wxPoint& point)
    {
        MoveTo(window, point);
        ASSERT_TRUE(sim.MouseClick());
        guitest::PumpFor(50);
    }
    // The edit control of the string item at the index, of type T.
    template <class T>
    T* EditOf(size_t index) const
    {
        auto* field = Item<ttSheetItemString>(index);
        return field ? dynamic_cast<T*>(field->GetEditControl()) : nullptr;
    }
    static wxPoint Middle(wxWindow* window)
    {
        const wxSize size = window->GetClientSize();
        return wxPoint(size.x / 2, size.y / 2);
    }

    wxUIActionSimulator sim;
};

TEST_F(SheetInput, TypingStoresEveryKeystrokeAndARefreshKeepsTheCaret)
{
    auto* text = EditOf<wxTextCtrl>(0);
    ASSERT_NE(text, nullptr);
    auto* watcher = new RecordingItem(sheet, "name");
    sheet->AddDependent("name", watcher);

    ClickAt(text, Middle(text));
    text->SetFocus();
    guitest::PumpFor(50);
    ASSERT_TRUE(sim.Text("x+1"));
    ASSERT_TRUE(guitest::WaitUntil([&] { return sheet->GetValue("name") == "x+1"; }, 3000))
        << u8(sheet->GetValue("name"));
    EXPECT_EQ(watcher->seenValues, (std::vector<wxString>{"", "x", "x+"}));
    EXPECT_EQ(parser.GetVariable("name", -1), -1);  // a text, never evaluated

    ASSERT_TRUE(sim.Char(WXK_LEFT));
    ASSERT_TRUE(sim.Char(WXK_LEFT));
    ASSERT_TRUE(guitest::WaitUntil([&] { return text->GetInsertionPoint() == 1; }, 2000));
    sheet->SetVariable(nullptr, "trigger", "1", TREAT_AS_STRING);  // refreshes the field
    EXPECT_EQ(text->GetInsertionPoint(), 1);
    ASSERT_TRUE(sim.Char('y'));
    EXPECT_TRUE(guitest::WaitUntil([&] { return sheet->GetValue("name") == "xy+1"; }, 2000))
        << u8(sheet->GetValue("name"));
}

// The arrows of the spin control change its number, which is stored.
TEST_F(SheetInput, SpinArrowsStoreTheNumber)
{
    auto* spin = EditOf<wxSpinCtrl>(1);
    ASSERT_NE(spin, nullptr);
    auto* watcher = new RecordingItem(sheet, "level");
    sheet->AddDependent("level", watcher);
    const wxSize size = spin->GetClientSize();
    // The "+" button is the right end of the control; its click raises the
    // text event, which stores the number once.
    ClickAt(spin, wxPoint(size.x - 6, size.y / 2));
    ASSERT_TRUE(guitest::WaitUntil([&] { return spin->GetValue() == 1; }, 2000))
        << spin->GetValue();
    EXPECT_TRUE(guitest::WaitUntil([&] { return sheet->GetValue("level") == "1"; }, 2000))
        << u8(sheet->GetValue("level"));
    guitest::PumpFor(100);
    EXPECT_EQ(watcher->refreshes, 1);
    ClickAt(spin, wxPoint(size.x - 6, size.y / 2));
    EXPECT_TRUE(guitest::WaitUntil([&] { return sheet->GetValue("level") == "2"; }, 2000))
        << u8(sheet->GetValue("level"));
}

// A click on the box ticks it, stores 1 and shows the new value at once; a
// click on the caption while the pointer is over it raises the action.
TEST_F(SheetInput, SkillBoxAndCaption)
{
    auto* skill = Item<ttSheetItemSkillNum>(2);
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(skill->GetNumber()->GetValue(), "+1");
    ClickAt(skill->GetCheckBox(), Middle(skill->GetCheckBox()));
    ASSERT_TRUE(guitest::WaitUntil([&] { return sheet->GetValue("prof") == "1"; }, 2000));
    EXPECT_TRUE(skill->GetCheckBox()->GetValue());
    EXPECT_EQ(skill->GetNumber()->GetValue(), "+3");
    ClickAt(skill->GetCheckBox(), Middle(skill->GetCheckBox()));
    ASSERT_TRUE(guitest::WaitUntil([&] { return sheet->GetValue("prof") == "0"; }, 2000));
    EXPECT_EQ(skill->GetNumber()->GetValue(), "+1");

    ActionRecorder recorder(frame, &parser);
    ttTitleButton* title = skill->GetTitle();
    MoveTo(title, wxPoint(8, title->GetClientSize().y / 2));
    EXPECT_TRUE(guitest::WaitUntil([&] { return title->IsHovered(); }, 2000));
    ASSERT_TRUE(sim.MouseClick());
    ASSERT_TRUE(recorder.WaitFor(1));
    EXPECT_EQ(recorder.received[0].type, EVT_CHARSHEET_ACTION);
    EXPECT_EQ(recorder.received[0].action, "d20+prof");
    MoveTo(frame, wxPoint(600, 600));
    EXPECT_TRUE(guitest::WaitUntil([&] { return !title->IsHovered(); }, 2000));
}

}  // namespace
