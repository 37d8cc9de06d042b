// The attack and equipment lists of the shipped ruleset's sheet, as an NPC
// of the campaign page of the real frame shows it: an attack written in its
// dialog under the real keyboard and pointer, its name clicked into an attack roll that reaches the
// frame, equipment chosen twice in the frame's ruleset browser and added in its dialog, the load
// computed from it, and the whole kept in the character file.
#include <functional>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/campaign/AppPanelCampaign.h"
#include "DurodIve/charsheet/AppPanelGameSpecific.h"
#include "DurodIve/charsheet/CharSheetActionEvent.h"
#include "DurodIve/charsheet/DlgAttackItem.h"
#include "DurodIve/charsheet/DlgEquipItem.h"
#include "DurodIve/charsheet/FormatBonus.h"
#include "DurodIve/charsheet/WndCharSheetXml.h"
#include "DurodIve/charsheet/ttListCtrl.h"
#include "DurodIve/charsheet/ttSheetItemAttackList.h"
#include "DurodIve/charsheet/ttSheetItemEquipmentList.h"
#include "DurodIve/rules/CharParser.h"
#include "DurodIve/rules/tests/support/RuleSetTestSupport.h"
#include "GuiTestSupport.h"
#include "TtGameLib/tests/support/FileTestSupport.h"

namespace {

using Access = AppFrameTestAccess;

const TTID kHero("HEROHEROHEROHEROHER1");

class SheetListsFrameTest : public guitest::FrameFixture<>
{
  protected:
    void SetUp() override
    {
        m_saved = wxGetApp().GetConfig().Directories();
        AppDirectories& dirs = wxGetApp().GetConfig().Directories();
        dirs.rules = TT_TEST_RUNTIME_DIR "/Rules/Sample";
        dirs.user = m_user.path();
        m_frame = MakeFrame({"Tavrinel", wxPoint(0, 0), wxSize(1280, 1000)});
        m_frame->SetOwnPlayer(kHero, "Me");
        ASSERT_TRUE(AppFrame::LoadRuleSet(m_frame, "ruleset.xml", "Sample"));
        static_cast<GameStartView&>(*m_frame).ShowGameMenus();
        m_characterFile = m_user.path() + "/hero.xml";
        const wxString campaign = m_user.path() + "/campaign.xml";
        ASSERT_TRUE(WriteTextFile(campaign.utf8_string(),
                                  "<ttasset><campaign id=\"GAMEGAMEGAMEGAMEGAM1\"><npc id=\"" +
                                      kHero.str() + "\" label=\"Hero\" file=\"" +
                                      m_characterFile.utf8_string() + "\"/></campaign></ttasset>"));
        ASSERT_TRUE(m_frame->DisplayCampaignPanel());
        m_campaign = m_frame->GetCampaignPanel();
        ASSERT_TRUE(m_campaign->LoadCampaign(campaign));
        m_npc = m_campaign->GetTree()->GetNthChild(m_campaign->GetRootItem(), 0);
        m_campaign->SelectItem(m_npc);
        m_sheet = m_campaign->GetNpcSheet();
        ASSERT_NE(m_sheet, nullptr);
        m_frame->Show();
        guitest::WaitUntil([&] { return m_sheet->IsShownOnScreen(); }, 2000);
        guitest::PumpFor(100);
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        wxGetApp().GetConfig().Directories() = m_saved;
    }
    template <class T>
    T* Find() const
    {
        for (ttSheetItem* item : m_sheet->GetItems()) {
            if (auto* typed = dynamic_cast<T*>(item))
                return typed;
        }
        return nullptr;
    }
    // Scrolls the sheet so that the window is in view.
    void ScrollTo(wxWindow* window)
    {
        int unitX = 0;
        int unitY = 0;
        m_sheet->GetScrollPixelsPerUnit(&unitX, &unitY);
        const wxPoint at = m_sheet->CalcUnscrolledPosition(window->GetPosition());
        m_sheet->Scroll(-1, unitY > 0 ? std::max(0, at.y - 20) / unitY : 0);
        guitest::PumpFor(100);
    }
    void ClickAt(wxWindow* window, const wxPoint& point)
    {
        ASSERT_TRUE(m_sim.MouseMove(window->ClientToScreen(point)));
        guitest::PumpFor(60);
        ASSERT_TRUE(m_sim.MouseClick());
        guitest::PumpFor(60);
    }
    void ClickMiddle(wxWindow* window)
    {
        const wxSize size = window->GetClientSize();
        ClickAt(window, wxPoint(size.x / 2, size.y / 2));
    }
    // Types the texts into the dialog's fields and presses OK, all under
    // the real keyboard and pointer.
    void FillAndConfirm(wxDialog* dialog, const std::vector<std::pair<int, wxString>>& fields)
    {
        guitest::WaitUntil([dialog] { return dialog->IsShownOnScreen(); }, 3000);
        guitest::PumpFor(200);
        for (const auto& field : fields) {
            auto* text = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(field.first));
            ASSERT_NE(text, nullptr) << field.first;
            ClickMiddle(text);
            ASSERT_TRUE(m_sim.Text(field.second.utf8_str()));
            EXPECT_TRUE(guitest::WaitUntil([&] { return text->GetValue() == field.second; }, 2000))
                << text->GetValue();
        }
        ClickMiddle(dialog->FindWindow(wxID_OK));
    }
    // While alive, the dialog of type T is shown for real and filled.
    template <class T>
    std::unique_ptr<guitest::ScopedDialogAnswer> Fill(std::vector<std::pair<int, wxString>> fields)
    {
        return std::make_unique<guitest::ScopedDialogAnswer>([this, fields](wxDialog* dialog) {
            if (!dynamic_cast<T*>(dialog))
                return int(wxID_CANCEL);
            dialog->CallAfter([this, dialog, fields] { FillAndConfirm(dialog, fields); });
            return int(wxID_NONE);
        });
    }
    static void Command(wxWindow* item, int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(item);
        item->ProcessWindowEvent(event);
    }
    AppPanelGameSpecific* Browser(const wxString& list)
    {
        return dynamic_cast<AppPanelGameSpecific*>(
            Access::PaneManager(*m_frame).GetPane(list).window);
    }
    static std::vector<wxString> Column(ttListCtrl* list, int column)
    {
        std::vector<wxString> cells;
        for (int i = 0; i < list->GetRowCount(); ++i)
            cells.push_back(list->GetItem(i).GetAt(column));
        return cells;
    }

    AppDirectories m_saved;
    rstest::TempDir m_user;
    AppFrame* m_frame = nullptr;
    AppPanelCampaign* m_campaign = nullptr;
    wxDataViewItem m_npc;
    wxString m_characterFile;
    WndCharSheetXml* m_sheet = nullptr;
    wxUIActionSimulator m_sim;
};

TEST_F(SheetListsFrameTest, AttacksAndEquipmentOnTheShippedSheet)
{
    ttSheetItemAttackList* attacks = Find<ttSheetItemAttackList>();
    ttSheetItemEquipmentList* equipment = Find<ttSheetItemEquipmentList>();
    ASSERT_TRUE(attacks && equipment);
    EXPECT_EQ(attacks->GetVariableName(), "#attack_item");
    EXPECT_EQ(attacks->DamageAction, "@damage");
    EXPECT_EQ(equipment->EncumbranceVariable, "carried");
    EXPECT_EQ(attacks->GetMenu().FindItem("Add New Item"), ID_SHEET_LIST_ADD);
    EXPECT_EQ(equipment->GetMenu().FindItem("Show Armour List"), ID_SHEET_LIST_SHOW_ARMOUR);
    ScrollTo(attacks);

    // An attack written in its dialog, opened from the list's menu: a right
    // click pops it up, the keys choose "Add New Item" (the third entry the
    // keys reach: the disabled "Move Up" and "Move Down" are passed over).
    {
        auto answer = Fill<DlgAttackItem>(
            {{ID_ATTACK_NAME, "Club"}, {ID_ATTACK_BONUS, "might"}, {ID_ATTACK_DAMAGE, "1d6"}});
        wxTimer keys;
        keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // Off the menu, so that no entry is under the pointer.
            m_sim.MouseMove(m_frame->GetScreenRect().GetBottomRight() - wxPoint(5, 5));
            guitest::PumpFor(100);
            for (int i = 0; i < 3; ++i) {
                m_sim.Char(WXK_DOWN);
                guitest::PumpFor(40);
            }
            m_sim.Char(WXK_RETURN);
        });
        // Counted from the menu's showing, not from the click: a loaded
        // machine can take longer than any fixed wait to pop it up.
        const auto opened = [&](wxMenuEvent& event) {
            event.Skip();
            if (!keys.IsRunning())
                keys.StartOnce(300);
        };
        attacks->Bind(wxEVT_MENU_OPEN, opened);
        struct Unbind
        {
            std::function<void()> undo;
            ~Unbind() { undo(); }
        } unbind{[&] { attacks->Unbind(wxEVT_MENU_OPEN, opened); }};
        const wxPoint inside(20, attacks->GetList()->list->GetClientSize().y / 2);
        ASSERT_TRUE(m_sim.MouseMove(attacks->GetList()->list->ClientToScreen(inside)));
        guitest::PumpFor(60);
        ASSERT_TRUE(m_sim.MouseClick(wxMOUSE_BTN_RIGHT));
        ASSERT_TRUE(guitest::WaitUntil(
            [&] { return answer && attacks->GetList()->GetRowCount() == 1; }, 5000));
    }
    ttListCtrl* attackRows = attacks->GetList();
    ASSERT_EQ(attackRows->GetRowCount(), 1);
    const wxString bonus =
        FormatBonus(ttTruncateToInt(m_sheet->GetParser().ParseExpression("might")));
    EXPECT_EQ(attackRows->GetItem(0).GetAt(0), "Club");
    EXPECT_EQ(attackRows->GetItem(0).GetAt(1), bonus);
    ASSERT_EQ(m_sheet->GetContainers().at("#attack_item").size(), 1u);
    EXPECT_EQ(
        ttAttackListItem::FromText(m_sheet->GetContainers().at("#attack_item").begin()->second)
            .AttackBonus,
        "might");

    // Its name clicked: an attack roll for the character reaches the frame.
    std::vector<CharSheetActionEvent> rolls;
    const auto record = [&](CharSheetActionEvent& e) { rolls.push_back(e); };
    m_frame->Bind(EVT_CHARSHEET_ATTACK, record);
    m_frame->Bind(EVT_CHARSHEET_DAMAGE, record);
    const int rowHeight = attackRows->list->GetRowHeight();
    ClickAt(attackRows->list, wxPoint(10, rowHeight / 2));
    ASSERT_TRUE(guitest::WaitUntil([&] { return rolls.size() == 1; }, 2000));
    EXPECT_EQ(rolls[0].GetEventType(), EVT_CHARSHEET_ATTACK);
    EXPECT_EQ(rolls[0].Attack.Name, "Club");
    EXPECT_EQ(rolls[0].PlayerId, kHero);
    m_frame->Unbind(EVT_CHARSHEET_ATTACK, record);
    m_frame->Unbind(EVT_CHARSHEET_DAMAGE, record);

    // Equipment from the frame's ruleset browser, the same entry twice.
    ScrollTo(equipment);
    Command(equipment, ID_SHEET_LIST_SHOW_LIST);
    ASSERT_TRUE(guitest::WaitUntil([&] { return Browser("mundane_item") != nullptr; }, 2000));
    AppPanelGameSpecific* browser = Browser("mundane_item");
    EXPECT_EQ(browser->GetTarget(), equipment->GetId());
    ttListCtrl* entries = browser->GetList();
    ASSERT_GT(entries->GetRowCount(), 0);
    const auto activate = [&](int row) {
        ttListCtrlEvent e(-1, ttEVT_LIST_ITEM_ACTIVATED, 1);
        e.SetInt(row);
        e.SetEventObject(entries->list);
        entries->list->GetEventHandler()->ProcessEvent(e);
    };
    activate(0);
    activate(0);
    ttListCtrl* pieces = equipment->GetList();
    ASSERT_TRUE(guitest::WaitUntil([&] { return pieces->GetRowCount() == 2; }, 2000));
    const wxString picked = entries->GetItem(0).GetAt(0);
    EXPECT_EQ(Column(pieces, 1), (std::vector<wxString>{picked, picked}));
    EXPECT_NE(pieces->GetItem(0).Id, pieces->GetItem(1).Id);

    // And one written in its dialog.
    {
        auto answer = Fill<DlgEquipItem>({{ID_EQUIP_NAME, "Lamp"}});
        Command(equipment, ID_SHEET_LIST_ADD);
    }
    ASSERT_EQ(pieces->GetRowCount(), 3);
    EXPECT_EQ(pieces->GetItem(2).GetAt(1), "Lamp");
    EXPECT_EQ(pieces->GetItem(2).GetAt(0), "0");
    EXPECT_EQ(m_sheet->GetContainers().at("@equipment").size(), 3u);
    // The load: the two picked pieces, equipped; the lamp is not.
    const ttEquipListItem first = ttEquipListItem::FromText(
        m_sheet->GetContainers().at("@equipment").at(pieces->GetItem(0).Id));
    EXPECT_EQ(m_sheet->GetValue("carried"),
              wxString::Format("%.1f", double(2 * first.Quantity * first.Weight)));
    Access::PaneManager(*m_frame).GetPane("mundane_item").Hide();
    Access::PaneManager(*m_frame).Update();
    guitest::PumpFor(200);
    guitest::SaveScreenshot(m_frame, "sheet_attacks_equipment");

    // Kept in the character file: the NPC opened again shows the same rows.
    ASSERT_TRUE(m_sheet->SaveCharacter(m_characterFile));
    m_campaign->OpenDurodIveOffline(m_npc);
    m_sheet = m_campaign->GetNpcSheet();
    ASSERT_NE(m_sheet, nullptr);
    guitest::PumpFor(100);
    EXPECT_EQ(Column(Find<ttSheetItemAttackList>()->GetList(), 0), (std::vector<wxString>{"Club"}));
    EXPECT_EQ(Find<ttSheetItemEquipmentList>()->GetList()->GetRowCount(), 3);
}

}  // namespace
