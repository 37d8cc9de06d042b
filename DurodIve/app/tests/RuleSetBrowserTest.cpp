// The ruleset browser in the real frame over the shipped ruleset, under the
// real pointer: opened from "&Game Resources", filtered, sorted by a header
// click, an entry's page shown by a double click, a link in that page
// opening another entry, images that load only from the ruleset's folder,
// the rules pages and their links, and a sheet item's request answered
// under the item's window id, also when the pane is reused for another
// character.
#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/html/htmlcell.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/charsheet/AppPanelGameSpecific.h"
#include "DurodIve/charsheet/CharSheetShowListEvent.h"
#include "DurodIve/charsheet/ttHtmlView.h"
#include "DurodIve/charsheet/ttListCtrl.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/AppPanelSpell.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "DurodIve/rules/RuleSet.h"
#include "DurodIve/rules/tests/support/RuleSetTestSupport.h"
#include "GuiTestSupport.h"
#include "TtGameLib/tests/support/FileTestSupport.h"

namespace {

using Access = AppFrameTestAccess;

const TTID kOwn("OWNPLAYEROWNPLAYER01");
const TTID kAnna("ANNAANNAANNAANNAANN1");

// The first cell of the page whose link leads to href; null when none.
const wxHtmlCell* FindLinkCell(const wxHtmlCell* cell, const wxString& href)
{
    for (; cell; cell = cell->GetNext()) {
        if (const wxHtmlLinkInfo* link = cell->GetLink())
            if (link->GetHref() == href)
                return cell;
        if (const wxHtmlCell* inner = FindLinkCell(cell->GetFirstChild(), href))
            return inner;
    }
    return nullptr;
}

class RuleSetBrowserTest : public guitest::FrameFixture<>
{
  protected:
    void SetUp() override
    {
        m_saved = wxGetApp().GetConfig().Directories();
        AppDirectories& dirs = wxGetApp().GetConfig().Directories();
        dirs.rules = TT_TEST_RUNTIME_DIR "/Rules/Sample";
        dirs.user = m_user.path();
        m_frame = MakeFrame({"Tavrinel", wxPoint(0, 0), wxSize(1024, 768)});
        m_frame->SetOwnPlayer(kOwn, "Me");
        ASSERT_TRUE(AppFrame::LoadRuleSet(m_frame, "ruleset.xml", "Sample"));
        static_cast<GameStartView&>(*m_frame).ShowGameMenus();  // as a game start does
        m_frame->Show();
        guitest::WaitUntil([&] { return m_frame->IsShownOnScreen(); }, 2000);
        guitest::PumpFor(100);
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        wxGetApp().GetConfig().Directories() = m_saved;
    }

    // The game resources command whose text is label, as the menu would send it.
    void Choose(const wxString& label)
    {
        wxMenu* menu = m_frame->GetGameResourcesMenu();
        wxMenuEvent open(wxEVT_MENU_OPEN, 0, menu);
        m_frame->ProcessWindowEvent(open);
        const int id = menu->FindItem(label);
        ASSERT_NE(id, wxNOT_FOUND) << label;
        ASSERT_TRUE(menu->IsEnabled(id)) << label;
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(menu);
        ASSERT_TRUE(m_frame->ProcessWindowEvent(command)) << label;
        guitest::PumpFor(150);
    }
    wxAuiPaneInfo& Pane(const wxString& name)
    {
        return Access::PaneManager(*m_frame).GetPane(name);
    }
    AppPanelGameSpecific* Browser(const wxString& list)
    {
        return dynamic_cast<AppPanelGameSpecific*>(Pane(list).window);
    }
    std::vector<wxString> Column(ttListCtrl* list, int column)
    {
        std::vector<wxString> cells;
        for (int i = 0; i < list->GetRowCount(); ++i)
            cells.push_back(list->GetItem(i).GetAt(column));
        return cells;
    }
    void MoveTo(wxWindow* window, const wxPoint& point)
    {
        ASSERT_TRUE(m_sim.MouseMove(window->ClientToScreen(point)));
        guitest::PumpFor(60);
    }
    // The middle of a row of the list.
    static wxPoint RowMiddle(ttListCtrl* list, int row, int x)
    {
        const int h = list->list->GetRowHeight();
        return wxPoint(x, row * h + h / 2);
    }
    AppPanelSpell* SpellPane() { return dynamic_cast<AppPanelSpell*>(Pane("game_spell").window); }

    AppDirectories m_saved;
    rstest::TempDir m_user;
    // What the frame heard from the browsers: (window id, entry name) of
    // each choice, the window id of each "shown".
    std::vector<std::pair<int, wxString>> m_chosen;
    std::vector<int> m_shownFor;
    AppFrame* m_frame = nullptr;
    wxUIActionSimulator m_sim;
};

TEST_F(RuleSetBrowserTest, BrowseFilterSortAndFollowLinks)
{
    Choose("Weapons");
    AppPanelGameSpecific* browser = Browser("weapon");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetId(), 6034);
    EXPECT_EQ(Pane("weapon").caption, "Weapons");
    EXPECT_EQ(browser->GetTarget(), wxID_NONE);
    ttListCtrl* list = browser->GetList();
    EXPECT_EQ(list->GetRowCount(), 6);
    EXPECT_TRUE(list->list->GetCheckMode());

    // The filter's values; one of them shows only its entries, in key order.
    wxChoice* filter = browser->GetFilterChoice();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetString(0), "- None -");
    filter->SetSelection(filter->FindString("martial"));
    wxCommandEvent choice(wxEVT_CHOICE, filter->GetId());
    choice.SetEventObject(filter);
    choice.SetInt(filter->GetSelection());
    filter->GetEventHandler()->ProcessEvent(choice);
    EXPECT_EQ(Column(list, 0), (std::vector<wxString>{"Crank Crossbow", "Hookspear", "Saber"}));
    filter->SetSelection(0);
    choice.SetInt(0);
    filter->GetEventHandler()->ProcessEvent(choice);
    EXPECT_EQ(list->GetRowCount(), 6);
    guitest::PumpFor(100);
    guitest::SaveScreenshot(browser, "ruleset_browser_weapons");

    // A click on the weight header sorts by weight as numbers, lightest first;
    // a second click reverses it.
    wxRect header = list->header->GetScreenRect();
    int x = ttList::kCheckWidth;
    for (int c = 0; c < 3; ++c)
        x += list->GetColumns()[size_t(c)].Width;
    const wxPoint weight(x - ttList::kCheckWidth + list->GetColumns()[3].Width / 2,
                         header.height / 2);
    MoveTo(list->header, weight);
    ASSERT_TRUE(m_sim.MouseClick());
    ASSERT_TRUE(guitest::WaitUntil([&] { return list->GetItem(0).GetAt(0) == "Sling"; }, 2000))
        << list->GetItem(0).GetAt(0);
    EXPECT_EQ(list->GetItem(5).GetAt(0), "Crank Crossbow");
    guitest::PumpFor(700);  // not a double click
    MoveTo(list->header, weight);
    ASSERT_TRUE(m_sim.MouseClick());
    ASSERT_TRUE(
        guitest::WaitUntil([&] { return list->GetItem(0).GetAt(0) == "Crank Crossbow"; }, 2000));

    // A double click on a row shows the entry's page in the spell pane.
    const int hookspear = list->IndexOf("WeapHookspearHookspe");
    ASSERT_GE(hookspear, 0);
    MoveTo(list->list, RowMiddle(list, hookspear, ttList::kCheckWidth + 20));
    ASSERT_TRUE(m_sim.MouseDblClick());
    ASSERT_TRUE(guitest::WaitUntil([&] { return SpellPane() != nullptr; }, 2000));
    AppPanelSpell* spell = SpellPane();
    EXPECT_EQ(Pane("game_spell").caption, "Hookspear");
    EXPECT_NE(spell->GetPage().Find("pulling riders"), wxNOT_FOUND);
    guitest::PumpFor(200);
    guitest::SaveScreenshot(spell, "ruleset_entry_page");

    // Its link to the Saber, clicked, shows the Saber.
    ttHtmlView* view = spell->GetView();
    const wxHtmlCell* link =
        FindLinkCell(view->GetInternalRepresentation(), "entry:WeapSaberSaberSaber1");
    ASSERT_NE(link, nullptr);
    const wxPoint at = view->CalcScrolledPosition(link->GetAbsPos()) +
                       wxPoint(link->GetWidth() / 2, link->GetHeight() / 2);
    MoveTo(view, at);
    ASSERT_TRUE(m_sim.MouseClick());
    ASSERT_TRUE(guitest::WaitUntil([&] { return Pane("game_spell").caption == "Saber"; }, 2000));
    EXPECT_NE(spell->GetPage().Find("cutting from the saddle"), wxNOT_FOUND);
}

// Images of ruleset pages load from the ruleset's folder only.
TEST_F(RuleSetBrowserTest, ImagesLoadOnlyFromTheRulesetsFolder)
{
    const wxString outside = m_user.path() + "/outside.png";
    wxImage(4, 4).SaveFile(outside, wxBITMAP_TYPE_PNG);
    const wxString fileOutside = wxFileSystem::FileNameToURL(wxFileName(outside));
    RuleSetEntry entry;
    entry.Attributes.SetString("name", "Probe");
    entry.Attributes.SetString("description", "<img src=\"icons/prone.png\"><img src=\"" +
                                                  fileOutside + "\"><img src=\"../../" +
                                                  "outside.png\"><img src=\"/etc/hostname\">");
    RuleSetPageItem page;
    page.Node = "description";
    page.Template = "<div><node></node></div>";
    m_frame->DisplaySpell({page}, entry);
    guitest::PumpFor(100);
    const std::vector<wxString>& refused = SpellPane()->GetView()->GetRefused();
    int outsideRefused = 0;
    int hostnameRefused = 0;
    for (const wxString& url : refused) {
        EXPECT_EQ(url.Find("prone.png"), wxNOT_FOUND) << url;
        outsideRefused += url.Find("outside.png") != wxNOT_FOUND;
        hostnameRefused += url.Find("hostname") != wxNOT_FOUND;
    }
    EXPECT_EQ(outsideRefused, 2);
    EXPECT_EQ(hostnameRefused, 1);
}

// A rules page from the menu, its link to another page of the ruleset
// opening in the same pane, and its link to an entry showing the entry.
TEST_F(RuleSetBrowserTest, RulesPagesAndTheirLinks)
{
    Choose("Carrying");
    auto* blurb = dynamic_cast<AppPanelGameSpecificBlurb*>(Pane("html_blurb").window);
    ASSERT_NE(blurb, nullptr);
    EXPECT_EQ(Pane("html_blurb").caption, "Carrying");
    ttHtmlView* view = blurb->GetView();
    guitest::PumpFor(200);
    EXPECT_TRUE(view->GetRefused().empty()) << view->GetRefused().front();
    EXPECT_NE(view->ToText().Find("eight pounds"), wxNOT_FOUND);
    guitest::SaveScreenshot(blurb, "ruleset_page_carrying");

    view->OnLinkClicked(wxHtmlLinkInfo("entry:GearRopeRopeRopeRope"));
    EXPECT_EQ(Pane("game_spell").caption, "Rope, 50 ft");
    view->OnLinkClicked(wxHtmlLinkInfo("conditions.html"));
    guitest::PumpFor(100);
    EXPECT_NE(view->ToText().Find("Stunned"), wxNOT_FOUND);
    view->OnLinkClicked(wxHtmlLinkInfo("https://example.invalid/"));
    view->OnLinkClicked(wxHtmlLinkInfo("../../../../etc/hostname"));
    guitest::PumpFor(100);
    EXPECT_NE(view->ToText().Find("Stunned"), wxNOT_FOUND);
}

// A sheet item's request: the browser answers the item's window id, and a
// pane reused for another character answers that character's item.
TEST_F(RuleSetBrowserTest, ARequestIsAnsweredUnderTheItemsId)
{
    PlayerEntry anna;
    anna.playerId = kAnna;
    anna.characterName = "Anna";
    anna.active = true;
    Access::PlayersPanel(*m_frame)->AddPlayer(anna);

    auto* first = new wxWindow(m_frame, wxID_ANY);
    auto* second = new wxWindow(m_frame, wxID_ANY);
    m_frame->Bind(EVT_GAME_SPECIFIC_CHOSEN, [this](AppPanelGameSpecificEvent& e) {
        m_chosen.emplace_back(e.GetId(), e.Entry.GetName());
    });
    m_frame->Bind(EVT_GAME_SPECIFIC_SHOWN,
                  [this](AppPanelGameSpecificEvent& e) { m_shownFor.push_back(e.GetId()); });
    std::vector<std::pair<int, wxString>>& chosen = m_chosen;

    first->GetEventHandler()->QueueEvent(new CharSheetShowListEvent("spell", kOwn, nullptr));
    CharSheetShowListEvent request("spell", kOwn, nullptr);
    request.ItemId = first->GetId();
    first->GetEventHandler()->QueueEvent(request.Clone());
    guitest::PumpFor(150);
    AppPanelGameSpecific* browser = Browser("spell");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetTarget(), first->GetId());
    EXPECT_EQ(Pane("spell").caption, "Spells");
    ttListCtrl* list = browser->GetList();

    auto activate = [&](int row) {
        ttListCtrlEvent e(-1, ttEVT_LIST_ITEM_ACTIVATED, 1);
        e.SetInt(row);
        e.SetEventObject(list->list);
        list->list->GetEventHandler()->ProcessEvent(e);
        guitest::PumpFor(50);
    };
    activate(0);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].first, first->GetId());

    request.CharacterId = kAnna;
    request.ItemId = second->GetId();
    second->GetEventHandler()->QueueEvent(request.Clone());
    guitest::PumpFor(150);
    EXPECT_EQ(Browser("spell"), browser);
    EXPECT_EQ(Pane("spell").caption, "Spells (for Anna)");
    activate(1);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[1].first, second->GetId());
    EXPECT_EQ(chosen[1].second, list->GetItem(1).GetAt(0));
    // Each refill for an item tells that item; the first pane browsed.
    EXPECT_EQ(m_shownFor, (std::vector<int>{first->GetId(), second->GetId()}));

    // The item gone, the browser browses again: the entry's page is shown
    // and nothing is chosen.
    second->Destroy();
    guitest::PumpFor(20);
    activate(2);
    EXPECT_EQ(chosen.size(), 2u);
    EXPECT_EQ(Pane("game_spell").caption, list->GetItem(2).GetAt(0));
}

}  // namespace
