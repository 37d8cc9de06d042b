// The big number, coin, radio and footnote items built from a definition:
// what they store, how they refresh and normalise, their arrows and
// annotation, the footnote's levels and threshold, the HTML text's colours,
// and what the sheet builder hands them.
#include <gtest/gtest.h>

#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DurodIve/charsheet/ttHtmlText.h"
#include "DurodIve/charsheet/ttSheetItemBigInt.h"
#include "DurodIve/charsheet/ttSheetItemCoin.h"
#include "DurodIve/charsheet/ttSheetItemFootnote.h"
#include "DurodIve/charsheet/ttSheetItemRadio.h"
#include "DurodIve/charsheet/ttTitleButton.h"
#include "SheetTestSupport.h"
#include "TtGameLib/ttScan.h"

namespace {

using sheettest::RecordingItem;
using sheettest::SheetFixture;

class BigItems : public SheetFixture
{
  protected:
    void Load(const std::string& items)
    {
        ASSERT_TRUE(sheet->LoadSheet(WriteSheet("big.xml", items), wxString()));
    }
    // Types the text into the box as the toolkit reports an edit.
    static void Type(wxTextCtrl* box, const wxString& text)
    {
        box->SetValue(text);  // raises the text event
    }
    static void Spin(ttSheetItemBigInt* item, bool up)
    {
        wxSpinEvent event(up ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, item->GetSpin()->GetId());
        event.SetEventObject(item->GetSpin());
        item->GetSpin()->GetEventHandler()->ProcessEvent(event);
    }
};

// Typed text goes to the sheet as a formula and the box is normalised after
// it: 0 and non-numbers empty it, the sign style writes "+n".
TEST_F(BigItems, BigNumberStoresAndNormalisesTheBox)
{
    Load("<bignum var='hp' label='HP'/><bignum var='str' mod_style='1' step='5'/>");
    auto* hp = Item<ttSheetItemBigInt>(0);
    auto* str = Item<ttSheetItemBigInt>(1);
    ASSERT_TRUE(hp && str);
    auto* watcher = new RecordingItem(sheet, "hp");
    sheet->AddDependent("hp", watcher);

    const struct
    {
        ttSheetItemBigInt* item;
        const char* typed;
        const char* box;
    } cases[] = {{hp, "5", "5"}, {str, "5", "+5"}, {hp, "-3", "-3"}, {str, "-3", "-3"},
                 {hp, "0", ""},  {hp, "-", ""},    {str, "abc", ""}, {hp, "2*6", "2*6"}};
    // A lone "-" does not parse; the sheet reports it.
    guitest::ScopedExpectLogErrors parseErrors;
    for (const auto& c : cases) {
        Type(c.item->GetBox(), c.typed);
        EXPECT_EQ(u8(c.item->GetBox()->GetValue()), c.box) << c.typed;
        EXPECT_EQ(u8(sheet->GetValue(c.item->GetVariableName())), c.typed) << c.typed;
    }
    // A formula typed is evaluated as one expression and its result assigned.
    EXPECT_EQ(parser.GetVariable("hp", -1), 12);
    EXPECT_GE(watcher->refreshes, 4);

    // The arrows step from the number in the box, whatever the spin's own
    // position.
    Type(str->GetBox(), "12");
    EXPECT_EQ(u8(str->GetBox()->GetValue()), "+12");
    Spin(str, false);
    EXPECT_EQ(u8(str->GetBox()->GetValue()), "+7");
    EXPECT_EQ(u8(sheet->GetValue("str")), "7");
    Type(hp->GetBox(), "");
    Spin(hp, true);
    EXPECT_EQ(u8(hp->GetBox()->GetValue()), "1");
    EXPECT_EQ(parser.GetVariable("hp", -1), 1);
}

TEST_F(BigItems, BigNumberAnnotationAndTitle)
{
    Load(
        "<bignum var='might' annotate_style='1' annotate_expr='floor((might-10)/2)' "
        "action='d20' label='Might'/>"
        "<bignum var='other' annotate_style='1' annotate_expr='ann'/><bignum var='x'/>");
    auto* might = Item<ttSheetItemBigInt>(0);
    auto* other = Item<ttSheetItemBigInt>(1);
    auto* plain = Item<ttSheetItemBigInt>(2);
    ASSERT_TRUE(might && other && plain);
    EXPECT_TRUE(might->GetTitle()->Active);
    EXPECT_FALSE(plain->GetTitle()->Active);
    EXPECT_EQ(plain->GetAnnotationLine(), nullptr);
    EXPECT_GT(might->GetSize().y, plain->GetSize().y);

    Type(might->GetBox(), "14");
    EXPECT_EQ(u8(might->GetAnnotationLine()->GetLabel()), "+2");
    Type(might->GetBox(), "7");
    EXPECT_EQ(u8(might->GetAnnotationLine()->GetLabel()), "-2");
    Type(might->GetBox(), "0");  // an empty box still shows its own line
    EXPECT_EQ(u8(might->GetAnnotationLine()->GetLabel()), "-5");

    const struct
    {
        const char* value;
        const char* line;
    } truncated[] = {{"2.9", "+2"}, {"-0.5", "--"}, {"-2.5", "-2"}, {"0", "--"}};
    for (const auto& c : truncated) {
        sheet->SetVariable(nullptr, "ann", c.value, TREAT_AS_REAL);
        other->RefreshFromData();
        EXPECT_EQ(u8(other->GetAnnotationLine()->GetLabel()), c.line) << c.value;
    }

    // The layout follows the measured texts: the box under the title, the
    // arrows at the box's right, the line under the box.
    const wxRect title = might->GetTitle()->GetRect();
    const wxRect box = might->GetBox()->GetRect();
    const wxRect spin = might->GetSpin()->GetRect();
    const wxRect line = might->GetAnnotationLine()->GetRect();
    EXPECT_GE(box.y, title.GetBottom());
    EXPECT_GE(spin.x, box.GetRight());
    EXPECT_GE(line.y, box.GetBottom());
    EXPECT_LE(line.GetBottom(), might->GetSize().y);
    EXPECT_GE(box.height, might->GetBox()->GetBestSize().y);
}

// The coin stores what is typed as text; the radio stores its value text and
// shows the option whose value equals the stored text exactly.
TEST_F(BigItems, CoinAndRadio)
{
    Load(
        "<coin var='gp' label='Gold'/>"
        "<radio var='stance'><o label='Careful' value='0'/><o/><o value='2'/></radio>");
    auto* coin = Item<ttSheetItemCoin>(0);
    auto* radio = Item<ttSheetItemRadio>(1);
    ASSERT_TRUE(coin && radio);
    for (const char* typed : {"1,200", "12 gp", ""}) {
        Type(coin->GetBox(), typed);
        EXPECT_EQ(u8(sheet->GetValue("gp")), typed);
        coin->GetBox()->ChangeValue("stale");
        coin->RefreshFromData();
        EXPECT_EQ(u8(coin->GetBox()->GetValue()), typed);
    }
    EXPECT_EQ(parser.GetVariable("gp", -1), -1);  // never evaluated
    EXPECT_EQ(coin->GetCaption()->GetLabel(), "Gold");
    EXPECT_EQ(coin->GetLabel(), "");
    EXPECT_GE(coin->GetBox()->GetPosition().y, coin->GetCaption()->GetRect().GetBottom());

    ASSERT_EQ(radio->GetButtons().size(), 3u);
    EXPECT_EQ(radio->GetButtons()[1]->GetLabel(), "Option 2");
    ASSERT_EQ(radio->GetValues().size(), 3u);
    EXPECT_EQ(radio->GetValues()[0], "0");
    EXPECT_EQ(radio->GetValues()[1], "1");
    EXPECT_EQ(radio->GetButtons()[2]->GetId(), 3);
    const struct
    {
        const char* stored;
        int selected;
    } shown[] = {{"1", 1}, {"2", 2}, {"1.0", -1}, {"", -1}, {"0", 0}};
    for (const auto& c : shown) {
        sheet->SetVariable(nullptr, "stance", c.stored, TREAT_AS_STRING);
        radio->RefreshFromData();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(radio->GetButtons()[size_t(i)]->GetValue(), i == c.selected) << c.stored;
    }
    wxRadioButton* bold = radio->GetButtons()[2];
    bold->SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, bold->GetId());
    click.SetEventObject(bold);
    bold->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(u8(sheet->GetValue("stance")), "2");
    EXPECT_EQ(parser.GetVariable("stance", -1), 2);
}

TEST(FootnotePageTest, LevelsThatHoldTheValue)
{
    const std::vector<FootnoteLevel> levels = {
        {"Light", "0", "10"}, {"Heavy", "10", "20"}, {"Any", "0", "99999"}, {"Mid", "5", "15"}};
    auto evaluate = [](const wxString& formula) { return ttScanDouble(formula); };
    const struct
    {
        double value;
        const char* page;
    } cases[] = {{10, "Heavy<br>Any<br>Mid"},
                 {9.999, "Light<br>Any<br>Mid"},
                 {0, "Light<br>Any"},
                 {-1, ""},
                 {99999, ""},
                 {20, "Any"}};
    for (const auto& c : cases)
        EXPECT_EQ(u8(FootnotePage(levels, c.value, evaluate)), c.page) << c.value;
}

// The value, threshold and page come from the evaluator at each refresh;
// the bounds are formulas of the character's values.
TEST_F(BigItems, FootnoteShowsTheLevelsOfItsValue)
{
    Load(
        "<footnote var='load' label='Load' threshold='limit' threshold_label='Limit' width='300'>"
        "<level max='limit'>Fine</level>"
        "<level min='limit'>Too <b>heavy</b></level></footnote>");
    auto* footnote = Item<ttSheetItemFootnote>(0);
    ASSERT_NE(footnote, nullptr);
    ASSERT_EQ(footnote->Levels.size(), 2u);
    EXPECT_EQ(u8(footnote->Levels[0].Min), "0");
    EXPECT_EQ(u8(footnote->Levels[1].Max), "99999");
    EXPECT_EQ(u8(footnote->Levels[1].Text), "Too <b>heavy</b>");
    EXPECT_EQ(u8(footnote->GetValueBox()->GetValue()), "0.000");

    sheet->SetVariable(nullptr, "limit", "12.7", TREAT_AS_REAL);
    sheet->SetVariable(nullptr, "load", "5", TREAT_AS_INT);
    EXPECT_EQ(u8(footnote->GetValueBox()->GetValue()), "5.000");
    EXPECT_EQ(u8(footnote->GetThresholdBox()->GetValue()), "12");
    EXPECT_NE(footnote->GetHtml()->GetPageText().Find("Fine"), wxNOT_FOUND);
    sheet->SetVariable(nullptr, "load", "13", TREAT_AS_INT);
    EXPECT_NE(footnote->GetHtml()->GetPageText().Find("heavy"), wxNOT_FOUND);
    EXPECT_EQ(footnote->GetHtml()->GetPageText().Find("Fine"), wxNOT_FOUND);
    sheet->SetVariable(nullptr, "limit", "-0.5", TREAT_AS_REAL);
    footnote->RefreshFromData();
    EXPECT_EQ(u8(footnote->GetThresholdBox()->GetValue()), "0");

    // The halves of the first row do not overlap; the text fills the rest.
    guitest::PumpFor(50);
    const wxRect thresholdBox = footnote->GetThresholdBox()->GetRect();
    const wxRect valueBox = footnote->GetValueBox()->GetRect();
    EXPECT_LE(thresholdBox.GetRight(), footnote->GetSize().x / 2);
    EXPECT_GE(valueBox.x, footnote->GetSize().x / 2);
    EXPECT_LE(valueBox.GetRight(), footnote->GetSize().x);
    EXPECT_EQ(footnote->GetHtml()->GetPosition().y, thresholdBox.height);
}

// White text over a dark parent; the sum 192 is light. The text never takes
// the focus.
TEST_F(BigItems, HtmlTextColoursAndFocus)
{
    auto* parent = new wxPanel(frame);
    auto* html = new ttHtmlText(parent, wxID_ANY, "start", wxDefaultPosition, wxSize(100, 40), "h");
    parent->SetBackgroundColour(wxColour(64, 64, 63));
    ASSERT_TRUE(html->SetText("x"));
    EXPECT_EQ(u8(html->GetPageText()), "<font color=\"white\">x</font>");
    EXPECT_EQ(html->GetBackgroundColour(), wxColour(64, 64, 63));
    parent->SetBackgroundColour(wxColour(64, 64, 64));
    ASSERT_TRUE(html->SetText("x"));
    EXPECT_EQ(u8(html->GetPageText()), "x");
    EXPECT_FALSE(html->AcceptsFocus());
    EXPECT_FALSE(html->AcceptsFocusRecursively());
}

}  // namespace
