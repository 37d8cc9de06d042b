// The main frame as the ruleset loader's host: a game's ruleset fills the
// frame's database, game resources menu, pick lists and conditions.
#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/menu.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/rules/PickListStore.h"
#include "DurodIve/rules/RuleSet.h"
#include "GuiTestSupport.h"

namespace {

class AppFrameRuleSetTest : public guitest::FrameFixture<>
{
  protected:
    void SetUp() override
    {
        m_saved = wxGetApp().GetConfig().Directories();
        m_user = wxFileName::CreateTempFileName("tt-frame-rules");
        wxRemoveFile(m_user);
        ASSERT_TRUE(wxFileName::Mkdir(m_user, 0700, wxPATH_MKDIR_FULL));
        AppDirectories& dirs = wxGetApp().GetConfig().Directories();
        dirs.rules = TT_RULES_FIXTURE_DIR;
        dirs.user = m_user;
        m_frame = MakeFrame({"Tavrinel"});
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        wxGetApp().GetConfig().Directories() = m_saved;
        wxFileName::Rmdir(m_user, wxPATH_RMDIR_RECURSIVE);
    }

    AppDirectories m_saved;
    wxString m_user;
    AppFrame* m_frame = nullptr;
};

TEST_F(AppFrameRuleSetTest, LoadingFillsTheFramesRulesMembers)
{
    // The fixture holds unreadable icons and inventories on purpose.
    guitest::ScopedExpectLogErrors errors;
    ASSERT_TRUE(AppFrame::LoadRuleSet(m_frame, "ruleset.xml", "fixture"));
    EXPECT_EQ("fixture", m_frame->GetCurrentRuleSetName());
    EXPECT_FALSE(m_frame->GetRuleSet().GetLists().empty());
    EXPECT_GT(m_frame->GetGameResourcesMenu()->GetMenuItemCount(), 0u);
    EXPECT_GT(m_frame->GetConditionIcons().GetCount(), 0u);
    ASSERT_NE(nullptr, m_frame->GetConditionsMenu());
    EXPECT_GT(m_frame->GetConditionsMenu()->GetMenuItemCount(), 0u);

    // Every command of the game resources menu stands for a list or page,
    // is enabled once the menu opens, and is answered (a browser or page
    // pane; the fixture's pages may be unreadable).
    wxMenu* menu = m_frame->GetGameResourcesMenu();
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, menu);
    m_frame->ProcessWindowEvent(open);
    for (size_t i = 0; i < menu->GetMenuItemCount(); ++i) {
        const wxMenuItem* item = menu->FindItemByPosition(i);
        if (item->IsSeparator() || item->IsSubMenu())
            continue;
        const RuleSetMenuChoice choice =
            FindRuleSetMenuChoice(m_frame->GetRuleSet(), m_frame->GetPageMap(), item->GetId());
        EXPECT_TRUE(choice.List || choice.Page) << item->GetItemLabelText();
        EXPECT_TRUE(item->IsEnabled()) << item->GetItemLabelText();
        wxCommandEvent command(wxEVT_MENU, item->GetId());
        EXPECT_TRUE(m_frame->ProcessWindowEvent(command));
    }
}

TEST_F(AppFrameRuleSetTest, ARefusedOrMissingRulesetLoadsNothing)
{
    guitest::ScopedExpectLogErrors errors;
    EXPECT_FALSE(AppFrame::LoadRuleSet(m_frame, "ruleset.xml", "../fixture"));
    EXPECT_FALSE(AppFrame::LoadRuleSet(m_frame, "missing.xml", "fixture"));
    EXPECT_FALSE(AppFrame::LoadRuleSet(nullptr, "ruleset.xml", "fixture"));
    EXPECT_TRUE(m_frame->GetRuleSet().GetLists().empty());
    EXPECT_EQ(0u, m_frame->GetConditionIcons().GetCount());
}

}  // namespace
