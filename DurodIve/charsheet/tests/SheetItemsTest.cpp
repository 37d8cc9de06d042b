// The string item, the skill number item and the title button: their
// measured layout, what they store, how they refresh, and the caption that
// raises an action.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DurodIve/charsheet/ttSheetItemSkillNum.h"
#include "DurodIve/charsheet/ttSheetItemString.h"
#include "DurodIve/charsheet/ttTitleButton.h"
#include "SheetTestSupport.h"

namespace {

using sheettest::ActionRecorder;
using sheettest::RecordingItem;
using sheettest::SendCheckBox;
using sheettest::SendMouse;
using sheettest::SheetFixture;

const char* const ALPHABET = "AbCdEfGhIjKlMnOpQrStUvWxYz";

class SheetItems : public SheetFixture
{
  protected:
    // Loads a sheet of the items' markup.
    void Load(const std::string& items)
    {
        ASSERT_TRUE(sheet->LoadSheet(WriteSheet("items.xml", items), wxString()));
    }
};

// The width counts hundredths of the alphabet's width, less twice the
// border; the height is 2.4 alphabet heights; the caption is smaller than the
// item's font and the edit control sits under it.
TEST_F(SheetItems, StringItemIsMeasuredFromItsText)
{
    Load(
        "<string var='a' label='Name'/><string var='b' width='50' height='400'/>"
        "<number var='c' width='200'/>");
    auto* plain = Item<ttSheetItemString>(0);
    auto* half = Item<ttSheetItemString>(1);
    auto* wide = Item<ttSheetItemString>(2);
    ASSERT_TRUE(plain && half && wide);
    const wxSize text = plain->GetTextExtent(ALPHABET);
    const int border = ttSystemMetric(wxSYS_BORDER_X, plain, 1);
    EXPECT_EQ(plain->GetSize().x, text.x);
    EXPECT_EQ(half->GetSize().x, static_cast<int>(50.0 * text.x / 100 - 2.0 * border));
    EXPECT_EQ(wide->GetSize().x, static_cast<int>(2.0 * text.x - 2.0 * border));
    for (ttSheetItemString* item : {plain, half})
        EXPECT_EQ(item->GetSize().y, static_cast<int>(text.y * 2.4));
    // A number's spin control is never smaller than the toolkit lets it be:
    // the item grows to hold it under its caption.
    const wxSize spin = wide->GetEditControl()->GetBestSize();
    EXPECT_GE(wide->GetEditControl()->GetSize().y, spin.y);
    EXPECT_GE(wide->GetEditControl()->GetSize().x, spin.x);
    EXPECT_GE(wide->GetSize().y, static_cast<int>(text.y * 2.4));

    wxStaticText* caption = plain->GetCaption();
    EXPECT_EQ(caption->GetLabel(), "Name");
    EXPECT_EQ(caption->GetId(), 1);
    EXPECT_LT(caption->GetFont().GetFractionalPointSize(),
              plain->GetFont().GetFractionalPointSize());
    EXPECT_EQ(plain->GetEditControl()->GetId(), 2);
    EXPECT_EQ(plain->GetEditControl()->GetPosition().y, caption->GetSize().y);
}

// Every change is stored at once as a string (never evaluated); the spin
// control stores its number, the combo box its text.
TEST_F(SheetItems, StringItemStoresEveryChangeAsText)
{
    pickLists.ProcessPickList(ParseXml("<picklist name='sizes'><li>Small</li>"
                                       "<li>Large</li></picklist>")
                                  ->GetRoot());
    Load("<string var='name'/><number var='level'/><number var='size' picklist='sizes'/>");
    auto* name = Item<ttSheetItemString>(0);
    auto* level = Item<ttSheetItemString>(1);
    auto* size = Item<ttSheetItemString>(2);
    ASSERT_TRUE(name && level && size);
    auto* watcher = new RecordingItem(sheet, "name");
    sheet->AddDependent("name", watcher);

    auto* text = dynamic_cast<wxTextCtrl*>(name->GetEditControl());
    ASSERT_NE(text, nullptr);
    text->SetValue("x");
    text->AppendText("*2");
    text->AppendText("+1");
    EXPECT_EQ(sheet->GetValue("name"), "x*2+1");
    EXPECT_EQ(watcher->refreshes, 3);  // one store per change
    EXPECT_EQ(watcher->seenValues, (std::vector<wxString>{"", "x", "x*2"}));
    EXPECT_EQ(parser.GetVariable("name", -1), -1);  // not evaluated

    auto* spin = dynamic_cast<wxSpinCtrl*>(level->GetEditControl());
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->GetMin(), 0);
    EXPECT_EQ(spin->GetMax(), 100);
    spin->SetValue(7);
    wxCommandEvent changed(wxEVT_TEXT, spin->GetId());
    changed.SetEventObject(spin);
    spin->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ(sheet->GetValue("level"), "7");

    auto* combo = dynamic_cast<wxComboBox*>(size->GetEditControl());
    ASSERT_NE(combo, nullptr);
    combo->SetValue("Huge");
    EXPECT_EQ(sheet->GetValue("size"), "Huge");
}

// A refresh (here through a name the items are affected by) puts the stored
// value in without storing it again and keeps the caret of a text field and
// a combo box.
TEST_F(SheetItems, StringItemRefreshKeepsTheCaret)
{
    pickLists.ProcessPickList(ParseXml("<picklist name='p'><li>a</li></picklist>")->GetRoot());
    const char* const affected = "<affected-by><v>trigger</v></affected-by>";
    Load(std::string("<string var='name'>") + affected + "</string><number var='level'>" +
         affected + "</number><string var='kind' picklist='p'>" + affected + "</string>");
    auto* name = Item<ttSheetItemString>(0);
    auto* level = Item<ttSheetItemString>(1);
    auto* kind = Item<ttSheetItemString>(2);
    ASSERT_TRUE(name && level && kind);
    auto* text = dynamic_cast<wxTextCtrl*>(name->GetEditControl());
    auto* combo = dynamic_cast<wxComboBox*>(kind->GetEditControl());
    ASSERT_TRUE(text && combo);
    for (const char* var : {"name", "kind"})
        sheet->SetVariable(nullptr, var, "abcdefgh", TREAT_AS_STRING);
    sheet->SetVariable(nullptr, "level", "42", TREAT_AS_STRING);
    // what the user sees while typing
    text->ChangeValue("abcdef");
    text->SetInsertionPoint(2);
    combo->ChangeValue("abcdef");
    combo->SetInsertionPoint(3);

    std::vector<RecordingItem*> watchers;
    for (const char* var : {"name", "level", "kind"}) {
        watchers.push_back(new RecordingItem(sheet, var));
        sheet->AddDependent(var, watchers.back());
    }
    sheet->SetVariable(nullptr, "trigger", "1", TREAT_AS_STRING);
    EXPECT_EQ(text->GetValue(), "abcdefgh");
    EXPECT_EQ(text->GetInsertionPoint(), 2);
    EXPECT_EQ(combo->GetValue(), "abcdefgh");
    EXPECT_EQ(combo->GetInsertionPoint(), 3);
    EXPECT_EQ(dynamic_cast<wxSpinCtrl*>(level->GetEditControl())->GetValue(), 42);
    for (RecordingItem* watcher : watchers)
        EXPECT_EQ(watcher->refreshes, 0);  // nothing was stored again

    // A shorter text puts the caret at its end.
    sheet->SetVariable(nullptr, "name", "a", TREAT_AS_STRING);
    text->SetInsertionPoint(5);
    name->RefreshFromData();
    EXPECT_EQ(text->GetValue(), "a");
    EXPECT_EQ(text->GetInsertionPoint(), 1);
}

// The number shows the expression truncated toward zero with its sign.
TEST_F(SheetItems, SkillNumberShowsTheSignedValue)
{
    Load("<skillnum expr='v' label='Athletics'/>");
    auto* skill = Item<ttSheetItemSkillNum>(0);
    ASSERT_NE(skill, nullptr);
    struct Case
    {
        double value;
        const char* shown;
    };
    const Case cases[] = {{2.9, "+2"}, {-0.5, "--"},          {-1.7, "-1"},          {0, "--"},
                          {12, "+12"}, {1e12, "+2147483647"}, {-1e12, "-2147483647"}};
    for (const Case& c : cases) {
        parser.SetVariable("v", c.value);
        skill->RefreshFromData();
        EXPECT_EQ(skill->GetNumber()->GetValue(), c.shown) << c.value;
    }
}

// The layout comes from measured text: the big bold font's skill text gives
// the width, the normal font's "+999" the number's width.
TEST_F(SheetItems, SkillNumberLayout)
{
    Load("<skillnum label='Athletics'/>");
    auto* skill = Item<ttSheetItemSkillNum>(0);
    ASSERT_NE(skill, nullptr);
    const wxFont normal = skill->GetFont();
    const wxFont big = skill->GetNumber()->GetFont();
    EXPECT_GT(big.GetFractionalPointSize(), normal.GetFractionalPointSize());
    EXPECT_EQ(big.GetWeight(), wxFONTWEIGHT_BOLD);
    int bigWidth = 0;
    int bigHeight = 0;
    skill->GetTextExtent("-[] 999 xConstitutionx-", &bigWidth, &bigHeight, nullptr, nullptr, &big);
    EXPECT_EQ(skill->GetSize().x, bigWidth);
    EXPECT_GE(skill->GetSize().y, bigHeight);

    wxCheckBox* check = skill->GetCheckBox();
    wxTextCtrl* number = skill->GetNumber();
    ttTitleButton* title = skill->GetTitle();
    EXPECT_EQ(check->GetName(), "check");
    EXPECT_EQ(number->GetName(), "text");
    EXPECT_EQ(title->GetName(), "panel");
    EXPECT_EQ(check->GetId(), 1);
    EXPECT_EQ(title->GetId(), 1);
    EXPECT_EQ(number->GetId(), 3);
    EXPECT_EQ(number->GetPosition().x, check->GetSize().x);
    EXPECT_EQ(number->GetSize().x, skill->GetTextExtent("+999").x);
    EXPECT_TRUE(number->HasFlag(wxTE_READONLY));
    EXPECT_EQ(title->GetPosition().x, check->GetSize().x + number->GetSize().x + 4);
    EXPECT_EQ(title->GetPosition().x + title->GetSize().x, skill->GetSize().x);
    EXPECT_EQ(title->GetLabel(), "Athletics");
    EXPECT_EQ(title->GetAlignment(), wxALIGN_CENTER_VERTICAL);
    EXPECT_FALSE(title->Active);
}

// Ticking stores "1" as an integer and shows the new value at once, in the
// item and in the items that depend on the variable; unticking stores "0".
// A refresh ticks the box from the stored value.
TEST_F(SheetItems, SkillCheckBoxStoresAndRefreshes)
{
    parser.SetVariable("str_mod", 3);
    parser.SetVariable("prof", 0);  // expressions register only names that exist
    Load(
        "<skillnum var='prof' expr='prof*2+str_mod' label='Athletics'/>"
        "<skillnum expr='10+prof*2' label='Passive'><affected-by><v>prof</v></affected-by>"
        "</skillnum>");
    auto* athletics = Item<ttSheetItemSkillNum>(0);
    auto* passive = Item<ttSheetItemSkillNum>(1);
    ASSERT_TRUE(athletics && passive);
    EXPECT_EQ(athletics->GetNumber()->GetValue(), "+3");
    EXPECT_EQ(passive->GetNumber()->GetValue(), "+10");

    SendCheckBox(athletics->GetCheckBox(), true);
    EXPECT_EQ(sheet->GetValue("prof"), "1");
    EXPECT_EQ(parser.GetVariable("prof", 0), 1);
    EXPECT_EQ(athletics->GetNumber()->GetValue(), "+5");
    EXPECT_EQ(passive->GetNumber()->GetValue(), "+12");
    EXPECT_TRUE(athletics->GetCheckBox()->GetValue());

    SendCheckBox(athletics->GetCheckBox(), false);
    EXPECT_EQ(sheet->GetValue("prof"), "0");
    EXPECT_EQ(athletics->GetNumber()->GetValue(), "+3");
    EXPECT_EQ(passive->GetNumber()->GetValue(), "+10");
    EXPECT_FALSE(athletics->GetCheckBox()->GetValue());

    for (const char* stored : {"1", "2", "0.5", "-1"}) {
        sheet->SetVariable(nullptr, "prof", stored, TREAT_AS_STRING);
        athletics->RefreshFromData();
        EXPECT_TRUE(athletics->GetCheckBox()->GetValue()) << stored;
    }
    for (const char* stored : {"0", "", "abc"}) {
        sheet->SetVariable(nullptr, "prof", stored, TREAT_AS_STRING);
        athletics->RefreshFromData();
        EXPECT_FALSE(athletics->GetCheckBox()->GetValue()) << stored;
    }
}

// After a character is read, every item shows what was read, ticked boxes
// and texts included.
TEST_F(SheetItems, LoadedCharacterIsShown)
{
    Load("<string var='character_name'/><skillnum var='prof' expr='prof*2'/>");
    Write("char.xml",
          "<ttasset><character><character_name>Ayla</character_name>"
          "<prof>1</prof></character></ttasset>");
    {
        guitest::ScopedExpectLogErrors texts;  // "Ayla" is no formula
        ASSERT_TRUE(sheet->LoadCharacter(dir.path() + "/char.xml"));
    }
    auto* name = Item<ttSheetItemString>(0);
    auto* skill = Item<ttSheetItemSkillNum>(1);
    ASSERT_TRUE(name && skill);
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(name->GetEditControl())->GetValue(), "Ayla");
    EXPECT_TRUE(skill->GetCheckBox()->GetValue());
    EXPECT_EQ(skill->GetNumber()->GetValue(), "+2");
}

// The caption of a skill with an action raises it when clicked; without an
// action it stays plain and does nothing.
TEST_F(SheetItems, SkillCaptionRaisesTheAction)
{
    Load(
        "<skillnum var='ath' label='Athletics' action='d20+3' action_label='Athletics check'/>"
        "<skillnum var='plain' label='Plain'/>");
    auto* active = Item<ttSheetItemSkillNum>(0);
    auto* plain = Item<ttSheetItemSkillNum>(1);
    ASSERT_TRUE(active && plain);
    EXPECT_TRUE(active->GetTitle()->Active);
    EXPECT_FALSE(plain->GetTitle()->Active);

    ActionRecorder recorder(frame, &parser);
    for (ttTitleButton* title : {plain->GetTitle(), active->GetTitle()})
        SendMouse(title, wxEVT_LEFT_DOWN);
    ASSERT_TRUE(recorder.WaitFor(1));
    guitest::PumpFor(50);
    ASSERT_EQ(recorder.received.size(), 1u);
    EXPECT_EQ(recorder.received[0].type, EVT_CHARSHEET_ACTION);
    EXPECT_EQ(recorder.received[0].action, "d20+3");
    EXPECT_EQ(recorder.received[0].labelText, "Athletics");
    EXPECT_EQ(parser.GetTextVariable("action_label", ""), "Athletics check");
}

class TitleButtons : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Titles", wxPoint(0, 0), wxSize(420, 200));
        frame->SetBackgroundColour(*wxWHITE);
        frame->Show();
        frame->Raise();
    }
    void TearDown() override
    {
        frame->Destroy();
        guitest::PumpFor(10);
    }
    // The bounding box of the pixels that the button draws on white that are
    // far from white, and whether any of them is blue.
    static wxRect Ink(ttTitleButton* button, bool* blue = nullptr)
    {
        const wxSize size = button->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            button->Draw(dc);
        }
        const wxImage image = bitmap.ConvertToImage();
        wxRect box;
        bool first = true;
        if (blue)
            *blue = false;
        for (int y = 0; y < image.GetHeight(); ++y) {
            for (int x = 0; x < image.GetWidth(); ++x) {
                const int r = image.GetRed(x, y);
                const int g = image.GetGreen(x, y);
                const int b = image.GetBlue(x, y);
                if (r + g + b > 3 * 160)
                    continue;
                if (blue && b > 200 && r < 100 && g < 100)
                    *blue = true;
                const wxRect pixel(x, y, 1, 1);
                box = first ? pixel : box.Union(pixel);
                first = false;
            }
        }
        return box;
    }
    wxFrame* frame = nullptr;
};

// An inactive button never changes its look and raises nothing; an active
// one follows the pointer and raises one click event per press. Activating
// it under the pointer leaves it plain until the pointer leaves and enters.
TEST_F(TitleButtons, ActiveAndInactive)
{
    auto* button = new ttTitleButton(frame, 7, "Stealth", wxPoint(0, 0), wxSize(200, 40),
                                     wxALIGN_CENTER_VERTICAL);
    int clicks = 0;
    frame->Bind(ttEVT_TITLE_BUTTON_CLICK, [&](wxCommandEvent& e) {
        EXPECT_EQ(e.GetId(), 7);
        ++clicks;
    });
    SendMouse(button, wxEVT_ENTER_WINDOW);
    EXPECT_FALSE(button->IsHovered());
    SendMouse(button, wxEVT_LEFT_DOWN);
    guitest::PumpFor(50);
    EXPECT_EQ(clicks, 0);

    button->Active = true;
    EXPECT_FALSE(button->IsHovered());  // still plain under the pointer
    bool blue = true;
    Ink(button, &blue);
    EXPECT_FALSE(blue);
    SendMouse(button, wxEVT_LEAVE_WINDOW);
    SendMouse(button, wxEVT_ENTER_WINDOW);
    EXPECT_TRUE(button->IsHovered());
    Ink(button, &blue);
    EXPECT_TRUE(blue);  // drawn as a link
    SendMouse(button, wxEVT_LEFT_DOWN);
    SendMouse(button, wxEVT_LEFT_DOWN);
    EXPECT_EQ(clicks, 0);  // queued, not sent
    ASSERT_TRUE(guitest::WaitUntil([&] { return clicks == 2; }, 2000));
    SendMouse(button, wxEVT_LEAVE_WINDOW);
    EXPECT_FALSE(button->IsHovered());
}

// Only the alignment bits of the style place the label.
TEST_F(TitleButtons, Alignment)
{
    const wxSize size(300, 60);
    auto* vertical = new ttTitleButton(frame, wxID_ANY, "Mm", wxPoint(0, 0), size,
                                       wxALIGN_CENTER_VERTICAL | wxALIGN_BOTTOM);
    auto* right = new ttTitleButton(frame, wxID_ANY, "Mm", wxPoint(0, 70), size, wxALIGN_RIGHT);
    auto* none = new ttTitleButton(frame, wxID_ANY, "Mm", wxPoint(0, 140), size, 0);
    EXPECT_EQ(vertical->GetAlignment(), wxALIGN_CENTER_VERTICAL);
    EXPECT_EQ(right->GetAlignment(), wxALIGN_RIGHT);
    EXPECT_EQ(none->GetAlignment(), 0);

    const wxRect v = Ink(vertical);
    const wxRect r = Ink(right);
    const wxRect n = Ink(none);
    ASSERT_FALSE(v.IsEmpty());
    ASSERT_FALSE(r.IsEmpty());
    ASSERT_FALSE(n.IsEmpty());
    EXPECT_LT(v.x, 5);
    EXPECT_LE(std::abs((v.y + v.GetBottom()) / 2 - size.y / 2), 3);
    EXPECT_GT(r.GetRight(), size.x - 5);
    EXPECT_LT(r.y, 8);
    EXPECT_LT(n.x, 5);
    EXPECT_LT(n.y, 8);
}

}  // namespace
