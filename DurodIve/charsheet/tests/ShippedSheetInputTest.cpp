// The shipped ruleset's character sheet in a window: every item kind it
// builds today is there, and an ability typed with real keys reaches what is
// computed from it (its modifier, the skill over it, the carrying limit and
// the load's rule text).
#include <gtest/gtest.h>

#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "DurodIve/charsheet/ttHtmlText.h"
#include "DurodIve/charsheet/ttSheetItemBigInt.h"
#include "DurodIve/charsheet/ttSheetItemCoin.h"
#include "DurodIve/charsheet/ttSheetItemFootnote.h"
#include "DurodIve/charsheet/ttSheetItemRadio.h"
#include "DurodIve/charsheet/ttSheetItemSkillNum.h"
#include "DurodIve/charsheet/ttSheetItemString.h"
#include "SheetTestSupport.h"

namespace {

// Loads the sample rules' sheet with no character file and looks up its items by C++ type together
// with variable or label, so the tests don't depend on the order of the items.
class ShippedSheet : public sheettest::SheetFixture
{
  protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        frame->SetSize(wxSize(1200, 900));
        ASSERT_TRUE(
            sheet->LoadSheet(TT_TEST_RUNTIME_DIR "/Rules/Sample/char-common.xml", wxString()));
        frame->Layout();
        // The result of the wait is not checked: after 2000 ms the set-up goes on either way. The
        // wait is there because the simulator works in screen coordinates and needs the window on
        // screen.
        guitest::WaitUntil([&] { return frame->IsShownOnScreen(); }, 2000);
        guitest::PumpFor(200);
    }
    // Keeps the sheet's order. The cast also accepts classes derived from T, so a count made with
    // it includes them.
    template <class T>
    std::vector<T*> All() const
    {
        std::vector<T*> found;
        for (ttSheetItem* item : sheet->GetItems())
            if (auto* typed = dynamic_cast<T*>(item))
                found.push_back(typed);
        return found;
    }
    // The type is part of the key, since one variable can belong to several items: "carried" is
    // both a big number and a footnote. The first match wins, and null means there is none.
    template <class T>
    T* Named(const char* variable) const
    {
        for (T* item : All<T>())
            if (item->GetVariableName() == variable)
                return item;
        return nullptr;
    }
    ttSheetItemSkillNum* Skill(const char* label) const
    {
        for (ttSheetItemSkillNum* item : All<ttSheetItemSkillNum>())
            if (item->GetLabel() == label)
                return item;
        return nullptr;
    }

    wxUIActionSimulator sim;
};

TEST_F(ShippedSheet, TypingAnAbilityRefreshesWhatDependsOnIt)
{
    // These are exact counts, so adding an item of one of these kinds to the sample sheet, or
    // removing one, means changing the number here.
    EXPECT_EQ(All<ttSheetItemBigInt>().size(), 8u);
    EXPECT_EQ(All<ttSheetItemCoin>().size(), 3u);
    EXPECT_EQ(All<ttSheetItemRadio>().size(), 1u);
    EXPECT_EQ(All<ttSheetItemFootnote>().size(), 1u);
    EXPECT_EQ(All<ttSheetItemSkillNum>().size(), 4u);
    EXPECT_EQ(All<ttSheetItemString>().size(), 4u);

    auto* might = Named<ttSheetItemBigInt>("might");
    auto* carried = Named<ttSheetItemBigInt>("carried");
    auto* load = Named<ttSheetItemFootnote>("carried");
    ttSheetItemSkillNum* climbing = Skill("Climbing");
    ASSERT_TRUE(might && carried && load && climbing);

    // The simulator wants screen coordinates, so the middle of the client area is converted first.
    wxTextCtrl* box = might->GetBox();
    const wxSize size = box->GetClientSize();
    ASSERT_TRUE(sim.MouseMove(box->ClientToScreen(wxPoint(size.x / 2, size.y / 2))));
    guitest::PumpFor(40);
    ASSERT_TRUE(sim.MouseClick());
    // Sets the focus directly as well, so that the keys reach the box even if the click alone did
    // not focus it.
    box->SetFocus();
    guitest::PumpFor(60);
    ASSERT_TRUE(sim.Text("14"));
    // The text arrives as two keys, so the evaluator may hold 1 for a moment. Waiting for 14 keeps
    // the checks below from reading results computed from the half-typed number.
    ASSERT_TRUE(guitest::WaitUntil([&] { return parser.GetVariable("might", 0) == 14; }, 3000));
    EXPECT_EQ(u8(might->GetAnnotationLine()->GetLabel()), "+2");
    EXPECT_EQ(u8(climbing->GetNumber()->GetValue()), "+2");
    EXPECT_EQ(u8(load->GetThresholdBox()->GetValue()), "112");

    // A heavy load shows the rule text of its level.
    sheet->SetVariable(nullptr, "carried", "130", TREAT_AS_INT);
    // The footnote shows the stored 130 with three decimals, while the item over the same variable
    // shows plain "130" further down.
    EXPECT_EQ(u8(load->GetValueBox()->GetValue()), "130.000");
    EXPECT_NE(load->GetHtml()->GetPageText().Find("Burdened"), wxNOT_FOUND);
    sheet->SetVariable(nullptr, "coin_gold", "12 gp", TREAT_AS_STRING);
    sheet->SetVariable(nullptr, "stance", "1", TREAT_AS_INT);
    sheet->SetVariable(nullptr, "character_name", "Ilsa Reed", TREAT_AS_STRING);
    for (ttSheetItem* item : sheet->GetItems())
        item->RefreshFromData();
    // The buttons count from 0, so the stored "1" selects the second one.
    EXPECT_TRUE(Named<ttSheetItemRadio>("stance")->GetButtons()[1]->GetValue());
    EXPECT_EQ(u8(carried->GetBox()->GetValue()), "130");
    guitest::PumpFor(300);
    guitest::SaveScreenshot(frame, "shipped_sheet");
}

}  // namespace
