// The main frame's pages and panes on demand: the token browser's tree as
// the new-asset handler files an asset folder (categories, groups and their
// members, kinds that change nothing, the maps kept over a second load of
// the folders), image assets taken from the cache before their files, what
// a page's close button does to each kind of page, the chat recipient
// choices of the frame and of the chat panel, the map layout pane following
// the current page, and the pets panes of "Add Pet" and "Add Spell Effect".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/aui/auibook.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/weakref.h>

#include "AppFrameTestAccess.h"
#include "DurodIve/app/AppChatRecipients.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/app/AppPanel.h"
#include "DurodIve/app/AppPanelLog.h"
#include "DurodIve/app/tests/support/FrameFixture.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/panels/AppPanelChat.h"
#include "DurodIve/panels/AppPanelDungeonLayout.h"
#include "DurodIve/panels/AppPanelObjects.h"
#include "DurodIve/panels/AppPanelObjectsPets.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/AppPanelSpell.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "DurodIve/rules/RuleSet.h"
#include "DurodIve/rules/RuleSetEntry.h"
#include "GuiTestSupport.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/tests/support/FileTestSupport.h"

namespace {

using Access = AppFrameTestAccess;

const TTID kGame("GAMEPANELS0000000001");
const TTID kReferee("REFEREEPANELS0000001");
const TTID kPlayer("PLAYERPANELS00000001");
const TTID kAnna("ANNAANNAANNAANNAANN1");
const TTID kBert("BERTBERTBERTBERTBER2");
const TTID kNpc("NPCNPCNPCNPCNPCNPCN3");
const TTID kGone("GONEGONEGONEGONEGON4");
const TTID kCave("CAVECAVECAVECAVECAV5");
const TTID kLetter("LETTERLETTERLETTER06");

std::string Asset(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ttasset>" + body + "</ttasset>\n";
}

// "text" of an item, then "{children}" when it has any; with "*" after the
// text of an item that carries the token data of an asset.
std::string Dump(const wxTreeCtrl& tree, const wxTreeItemId& item)
{
    std::string out = tree.GetItemText(item).utf8_string();
    if (dynamic_cast<const TokenData*>(tree.GetItemData(item)))
        out += "*";
    wxTreeItemIdValue cookie;
    wxTreeItemId child = tree.GetFirstChild(item, cookie);
    if (!child.IsOk())
        return out;
    out += "{";
    for (bool first = true; child.IsOk(); child = tree.GetNextChild(item, cookie), first = false)
        out += (first ? "" : ",") + Dump(tree, child);
    return out + "}";
}

// The kinds of page without a class of their own here: a sheet and a
// campaign page, which writes its changes when the frame asks.
class TestPage : public AppPanel, public AppSavingPage
{
  public:
    TestPage(wxWindow* parent, int32_t kind, std::vector<std::string>& log)
        : AppPanel(parent, kind, "page"), m_log(log)
    {
    }
    ~TestPage() override { m_log.push_back("destroyed"); }
    void SavePending() override { m_log.push_back("saved"); }

  private:
    std::vector<std::string>& m_log;
};

class Replica : public NetList
{
  public:
    explicit Replica(const char* key) : NetList(key) {}
    std::string GetName() const override { return "replica"; }
};

NetMsg PageRow(const char* key, const TTID& id, const char* label)
{
    NetMsg row;
    row.addString(key, id.str());
    row.addString("LABEL", label);
    row.addBool("ACTIVE", true);
    return row;
}

class AppFramePanelsTest : public guitest::FrameFixture<>
{
  protected:
    void SetUp() override
    {
        m_frame = MakeFrame();
        m_frame->SetGameIdentity(kGame, kPlayer, kReferee);
        m_frame->Show();
        m_folder = MakeTempDir("panels");
        ASSERT_FALSE(m_folder.empty());
    }
    void TearDown() override
    {
        m_frame->SetDurodIveLinks(AppFrame::DurodIveLinks());
        FrameFixture::TearDown();
        RemoveTree(m_folder);
    }

    void Write(const std::string& name, const std::string& body)
    {
        ASSERT_TRUE(WriteTextFile(m_folder + "/" + name, Asset(body)));
    }
    // The asset folder read into the frame's catalogue, as a game start does.
    void LoadAssets()
    {
        m_frame->GetAssetStore().LoadDirectory(
            wxString::FromUTF8(m_folder), [this](const AppAssetPtr& a) { m_frame->OnNewAsset(a); });
    }
    wxTreeCtrl& Tree() { return Access::ObjectsPanel(*m_frame)->GetTree(); }
    std::string TreeDump() { return Dump(Tree(), Tree().GetRootItem()); }

    wxAuiNotebook& Notebook() { return *Access::Notebook(*m_frame); }
    // A page's close button as the notebook reports it; true when the
    // notebook was left to close the page itself.
    bool ClickClose(wxWindow* page)
    {
        wxAuiNotebookEvent event(wxEVT_AUINOTEBOOK_PAGE_CLOSE, Notebook().GetId());
        event.SetSelection(Notebook().GetPageIndex(page));
        event.SetEventObject(&Notebook());
        Notebook().GetEventHandler()->ProcessEvent(event);
        return event.IsAllowed();
    }
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        m_frame->ProcessWindowEvent(event);
    }
    void AddPlayer(const TTID& id, const char* character, bool active, bool npc)
    {
        PlayerEntry entry;
        entry.playerId = id;
        entry.characterName = character;
        entry.active = active;
        entry.npc = npc;
        Access::PlayersPanel(*m_frame)->AddPlayer(entry);
    }
    // The texts of a choice's items with their recipients' ids.
    static std::vector<std::string> Items(const wxChoice& choice)
    {
        std::vector<std::string> items;
        for (unsigned int i = 0; i < choice.GetCount(); ++i)
            items.push_back(choice.GetString(i).utf8_string() + "=" +
                            ChatRecipientAt(choice, int(i)).str());
        return items;
    }

    AppFrame* m_frame = nullptr;
    std::string m_folder;
};

}  // namespace

TEST_F(AppFramePanelsTest, TokensAreFiledByCategoryAndUnderTheirGroups)
{
    // Two monsters and a token without category; a token without name; a
    // member read before its group; the group with two members after it; a
    // member of a group that is not catalogued; a group without name; and
    // the kinds that are not tokens.
    Write("a.xml",
          "<token id=\"ORCORCORCORCORCORCO1\"><name>Orc</name><category>Monsters</category>"
          "</token>"
          "<token id=\"GOBLINGOBLINGOBLIN02\"><name>Goblin</name><category>Monsters</category>"
          "</token>"
          "<token id=\"BATBATBATBATBATBATB3\"><name>Bat</name></token>"
          "<token id=\"NONAMENONAMENONAME04\"><category>Monsters</category></token>"
          "<token id=\"EARLYEARLYEARLYEARL5\"><name>Early Wolf</name>"
          "<parent_id>WOLVESWOLVESWOLVES06</parent_id></token>"
          "<token id=\"WOLVESWOLVESWOLVES06\"><name>Wolves</name><category>Beasts</category>"
          "<array name=\"children\"><children><name>a</name></children>"
          "<children><name>b</name></children></array></token>"
          "<token id=\"GREYWOLFGREYWOLFGRE7\"><name>Grey Wolf</name>"
          "<parent_id>WOLVESWOLVESWOLVES06</parent_id></token>"
          "<token id=\"DIREWOLFDIREWOLFDIR8\"><name>Dire Wolf</name>"
          "<parent_id>WOLVESWOLVESWOLVES06</parent_id></token>"
          "<token id=\"STRAYSTRAYSTRAYSTRA9\"><name>Stray</name>"
          "<parent_id>NOSUCHGROUPNOSUCHGR0</parent_id></token>"
          "<token id=\"HERDHERDHERDHERDHERD\"><category>Beasts</category>"
          "<array name=\"children\"><children><name>c</name></children></array></token>"
          "<durodive id=\"CAVECAVECAVECAVECAV5\"><name>Cave</name></durodive>"
          "<handout id=\"LETTERLETTERLETTER06\"><name>Letter</name></handout>");
    LoadAssets();
    EXPECT_EQ(
        "Tokens{Monsters{Orc*,Goblin*,*},Unknown{Bat*},"
        "Beasts{Wolves*{Grey Wolf*,Dire Wolf*},No Name!*}}",
        TreeDump());

    // Each token item shares its asset with the catalogue.
    wxTreeItemIdValue cookie;
    const wxTreeItemId monsters = Tree().GetFirstChild(Tree().GetRootItem(), cookie);
    const wxTreeItemId orc = Tree().GetFirstChild(monsters, cookie);
    const auto* data = dynamic_cast<const TokenData*>(Tree().GetItemData(orc));
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(m_frame->GetAssetStore().GetAsset(TTID("ORCORCORCORCORCORCO1")), data->GetAssetPtr());

    // The next game's load finds the categories and the groups filed
    // before: no second category item, and the member read before its
    // group now goes under the group's item of the first load.
    LoadAssets();
    EXPECT_EQ(
        "Tokens{Monsters{Orc*,Goblin*,*,Orc*,Goblin*,*},Unknown{Bat*,Bat*},"
        "Beasts{Wolves*{Grey Wolf*,Dire Wolf*,Early Wolf*},No Name!*,"
        "Wolves*{Grey Wolf*,Dire Wolf*},No Name!*}}",
        TreeDump());
}

TEST_F(AppFramePanelsTest, ImageAssetsComeFromTheCacheBeforeTheirFiles)
{
    const TTID cached("CACHEDCACHEDCACHED01");
    const TTID plain("PLAINPLAINPLAINPLAI2");
    ASSERT_TRUE(WriteTextFile(m_folder + "/cached.png", "file bytes"));
    ASSERT_TRUE(WriteTextFile(m_folder + "/plain.png", "plain bytes"));
    Write("images.xml",
          "<image id=\"CACHEDCACHEDCACHED01\"><file>cached.png</file></image>"
          "<image id=\"PLAINPLAINPLAINPLAI2\"><file>plain.png</file></image>");
    const std::string cache = m_folder + "/cache";
    AppResourceStore& store = m_frame->GetResourceStore();
    store.SetCacheDirectory(wxString::FromUTF8(cache));
    ASSERT_TRUE(store.WriteToCache(cached, 1, 1, 15, "cached", "cache bytes", 11));

    LoadAssets();
    std::string bytes;
    wxBitmapType type;
    ASSERT_TRUE(m_frame->GetResource(cached, bytes, type));
    EXPECT_EQ("cache bytes", bytes);
    ASSERT_TRUE(m_frame->GetResource(plain, bytes, type));
    EXPECT_EQ("plain bytes", bytes);
    EXPECT_EQ("Tokens", TreeDump());
}

TEST_F(AppFramePanelsTest, ACloseButtonHidesOrDestroysThePageByItsKind)
{
    m_frame->SetGameIdentity(kGame, kReferee, kReferee);
    Replica durodives("DURODIVE_ID");
    Replica handouts("HANDOUT_ID");
    durodives[kCave.str()] = PageRow("DURODIVE_ID", kCave, "Cave");
    handouts[kLetter.str()] = PageRow("HANDOUT_ID", kLetter, "Letter");
    AppFrame::DurodIveLinks links;
    links.durodives = &durodives;
    links.handouts = &handouts;
    m_frame->SetDurodIveLinks(links);

    std::vector<std::string> log;
    wxWeakRef<AppPanel> sheet = new TestPage(&Notebook(), APP_PANEL_CHAR_SHEET, log);
    Notebook().AddPage(sheet.get(), "Sheet", true);
    ASSERT_FALSE(ClickClose(sheet.get()));
    EXPECT_EQ(nullptr, sheet.get());
    EXPECT_EQ((std::vector<std::string>{"destroyed"}), log);

    // The campaign page's pending changes are written before it goes.
    log.clear();
    wxWeakRef<AppPanel> campaign = new TestPage(&Notebook(), APP_PANEL_CAMPAIGN, log);
    Notebook().AddPage(campaign.get(), "Manage Campaign", true);
    EXPECT_TRUE(m_frame->SelectAppPanel(APP_PANEL_CAMPAIGN));
    ASSERT_FALSE(ClickClose(campaign.get()));
    EXPECT_EQ(nullptr, campaign.get());
    EXPECT_EQ((std::vector<std::string>{"saved", "destroyed"}), log);
    EXPECT_FALSE(m_frame->SelectAppPanel(APP_PANEL_CAMPAIGN));

    // A handout page goes; its entry opens a new one.
    m_frame->DisplayHandout(kLetter);
    wxWeakRef<AppPanel> letter = m_frame->FindDurodIvePage(kLetter);
    ASSERT_NE(nullptr, letter.get());
    ASSERT_FALSE(ClickClose(letter.get()));
    EXPECT_EQ(nullptr, letter.get());
    EXPECT_EQ(nullptr, m_frame->FindDurodIvePage(kLetter));
    m_frame->DisplayHandout(kLetter);
    EXPECT_NE(nullptr, m_frame->IsPageOpen(kLetter));

    // A durodive page is hidden and stays open; the log page is hidden and
    // stays alive.
    m_frame->DisplayDurodIve(kCave);
    wxWeakRef<AppPanel> cave = m_frame->FindDurodIvePage(kCave);
    ASSERT_NE(nullptr, cave.get());
    ASSERT_FALSE(ClickClose(cave.get()));
    EXPECT_EQ(cave.get(), m_frame->FindDurodIvePage(kCave));
    EXPECT_EQ(nullptr, m_frame->IsPageOpen(kCave));
    EXPECT_FALSE(cave->IsShown());

    wxWeakRef<AppPanelLog> logPage = Access::LogPanel(*m_frame);
    ASSERT_FALSE(ClickClose(logPage.get()));
    ASSERT_NE(nullptr, logPage.get());
    EXPECT_EQ(wxNOT_FOUND, Notebook().GetPageIndex(logPage.get()));
    EXPECT_FALSE(logPage->IsShown());
}

TEST_F(AppFramePanelsTest, RecipientsAreEveryoneAndTheActivePlayersWithTheFramesChoiceSelected)
{
    AddPlayer(kPlayer, "Me", true, false);
    AddPlayer(kAnna, "Anna", true, false);
    AddPlayer(kNpc, "Guard", true, true);
    AddPlayer(kGone, "Gone", false, false);
    AddPlayer(kBert, "Bert", true, false);
    const std::vector<std::string> offered = {"Everyone=" + TTID_EVERYONE.str(),
                                              "Me=" + kPlayer.str(), "Anna=" + kAnna.str(),
                                              "Bert=" + kBert.str()};

    const struct
    {
        TTID recipient;
        int selection;
        const char* hint;
    } cases[] = {
        {TTID_EVERYONE, 0, "(to Everyone)"},
        {kBert, 3, "(to Bert)"},
        // Not offered: nothing selected and the hint left as it was.
        {kGone, wxNOT_FOUND, "earlier hint"},
        {kNpc, wxNOT_FOUND, "earlier hint"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipient.str());
        m_frame->SelectPlayer(c.recipient);
        wxChoice choice(m_frame, wxID_ANY);
        AppendChatRecipient(choice, "stale", kGone);
        choice.SetSelection(0);
        wxTextCtrl entry(m_frame, wxID_ANY);
        entry.SetHint("earlier hint");
        m_frame->LoadChatRecipients(choice, entry);
        EXPECT_EQ(offered, Items(choice));
        EXPECT_EQ(c.selection, choice.GetSelection());
        EXPECT_EQ(c.hint, entry.GetHint().utf8_string());
    }
}

TEST_F(AppFramePanelsTest, TheChatPanelsRecipientsGoThroughTheFrame)
{
    AddPlayer(kAnna, "Anna", true, false);
    AddPlayer(kBert, "Bert", true, false);
    m_frame->SelectPlayer(TTID_EVERYONE);
    AppPanelChat& chat = *Access::ChatPanel(*m_frame);
    chat.UpdateRecipients();
    wxChoice& choice = *chat.GetRecipients();
    ASSERT_EQ(3u, choice.GetCount());
    EXPECT_EQ(0, choice.GetSelection());

    // A recipient chosen on a page is chosen in the panel too.
    m_frame->SelectPlayer(kAnna);
    EXPECT_EQ(1, choice.GetSelection());
    EXPECT_EQ("(to Anna)", chat.GetChatEntry()->GetHint().utf8_string());

    // One chosen in the panel becomes the frame's recipient.
    choice.SetSelection(2);
    wxCommandEvent chosen(wxEVT_CHOICE, choice.GetId());
    chosen.SetInt(2);
    chosen.SetEventObject(&choice);
    choice.GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(kBert, m_frame->GetChatRecipient());
    EXPECT_EQ("(to Bert)", chat.GetChatEntry()->GetHint().utf8_string());

    // A page's chat line, opened by Return on its map, is filled the same way.
    m_frame->OpenDurodIve(kLetter, PageRow("HANDOUT_ID", kLetter, "Letter"), true);
    AppPanelDurodIve* page = m_frame->FindDurodIvePage(kLetter);
    ASSERT_NE(nullptr, page);
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_RETURN;
    key.SetEventObject(page->GetWindow());
    page->GetWindow()->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(Items(choice), Items(*page->GetRecipients()));
    EXPECT_EQ(2, page->GetRecipients()->GetSelection());
    EXPECT_EQ("(to Bert)", page->GetChatEntry()->GetHint().utf8_string());
}

TEST_F(AppFramePanelsTest, TheMapLayoutPaneFollowsTheRefereesDurodivePage)
{
    wxAuiManager& panes = Access::PaneManager(*m_frame);
    AppPanelDungeonLayout& layout = *Access::DungeonLayoutPanel(*m_frame);
    for (const bool referee : {true, false}) {
        SCOPED_TRACE(referee ? "referee" : "player");
        m_frame->SetGameIdentity(kGame, referee ? kReferee : kPlayer, kReferee);
        panes.GetPane("dungeon_layout").Hide();
        m_frame->OpenDurodIve(kCave, PageRow("DURODIVE_ID", kCave, "Cave"), false);
        const wxAuiPaneInfo& pane = panes.GetPane("dungeon_layout");
        EXPECT_EQ(referee ? "Cave" : "Layout Not Available", pane.caption);
        EXPECT_EQ(referee, pane.IsShown());
        EXPECT_EQ(referee ? kCave : TTID(), layout.GetDurodIve());

        // Another page clears it.
        ASSERT_TRUE(m_frame->SelectAppPanel(APP_PANEL_LOG));
        EXPECT_EQ("Layout Not Available", panes.GetPane("dungeon_layout").caption);
        EXPECT_EQ(TTID(), layout.GetDurodIve());
        m_frame->RemoveDurodIve(kCave, false);
    }
}

TEST_F(AppFramePanelsTest, AddPetAndAddSpellEffectEachKeepOnePane)
{
    wxAuiManager& panes = Access::PaneManager(*m_frame);
    Command(ID_ADD_PET);
    wxAuiPaneInfo& pets = panes.GetPane("Pets");
    ASSERT_TRUE(pets.IsOk());
    wxWeakRef<wxWindow> first = pets.window;
    auto* panel = dynamic_cast<AppPanelObjectsPets*>(first.get());
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ("Pets", panel->GetCategory());
    EXPECT_EQ(APP_PANEL_OBJECTS, panel->GetKind());
    EXPECT_EQ("panel", panel->GetName());
    EXPECT_TRUE(pets.IsFloating());
    EXPECT_TRUE(pets.IsDestroyOnClose());
    EXPECT_TRUE(pets.IsTopDockable() && pets.IsBottomDockable() && pets.IsLeftDockable() &&
                pets.IsRightDockable());
    EXPECT_TRUE(pets.HasMinimizeButton() && pets.HasMaximizeButton() && pets.IsResizable());
    EXPECT_EQ(wxSize(480, 320), pets.best_size);
    guitest::PumpFor(200);
    guitest::SaveScreenshot(panel, "pets_pane");

    // The second time: the same pane, its caption put back.
    pets.Caption("Renamed");
    Command(ID_ADD_PET);
    EXPECT_EQ(first.get(), panes.GetPane("Pets").window);
    EXPECT_EQ("Pets", panes.GetPane("Pets").caption);

    Command(ID_ADD_SPELL_EFFECT);
    const wxAuiPaneInfo& effects = panes.GetPane("Spell Effects");
    ASSERT_TRUE(effects.IsOk());
    EXPECT_NE(first.get(), effects.window);
    EXPECT_EQ("Spell Effects", effects.caption);
    int petPanes = 0;
    const wxAuiPaneInfoArray& all = panes.GetAllPanes();
    for (size_t i = 0; i < all.GetCount(); ++i)
        petPanes += dynamic_cast<AppPanelObjectsPets*>(all.Item(i).window) != nullptr;
    EXPECT_EQ(2, petPanes);

    // Closed with its own button the pane is gone, and the next command
    // makes it again.
    panes.ClosePane(panes.GetPane("Pets"));
    guitest::PumpFor(20);
    EXPECT_EQ(nullptr, first.get());
    EXPECT_FALSE(panes.GetPane("Pets").IsOk());
    Command(ID_ADD_PET);
    EXPECT_NE(nullptr, dynamic_cast<AppPanelObjectsPets*>(panes.GetPane("Pets").window));
}

TEST_F(AppFramePanelsTest, ASecondSpellReplacesTheFirstInTheSamePane)
{
    RuleSetPageItem title;
    title.Template = "<h1><node></node></h1>";
    title.Node = "name";
    RuleSetPageItem range;
    range.Template = "<p><node></node></p>";
    range.Node = "range";
    const std::vector<RuleSetPageItem> page = {title, range};
    RuleSetEntry fireball;
    fireball.Attributes.SetString("name", "Fireball");
    fireball.Attributes.SetString("range", "150 feet");
    RuleSetEntry nameless;
    nameless.Attributes.SetString("range", "Touch");

    wxAuiManager& panes = Access::PaneManager(*m_frame);
    m_frame->DisplaySpell(page, fireball);
    wxWeakRef<wxWindow> first = panes.GetPane("game_spell").window;
    auto* spell = dynamic_cast<AppPanelSpell*>(first.get());
    ASSERT_NE(nullptr, spell);
    EXPECT_EQ(6035, spell->GetId());
    EXPECT_EQ("Fireball", panes.GetPane("game_spell").caption);
    EXPECT_EQ("<html><body><h1>Fireball</h1><p>150 feet</p></body></html>", spell->GetPage());
    guitest::PumpFor(200);
    guitest::SaveScreenshot(spell, "spell_pane");

    m_frame->DisplaySpell(page, nameless);
    EXPECT_EQ(first.get(), panes.GetPane("game_spell").window);
    EXPECT_EQ("Spell", panes.GetPane("game_spell").caption);
    EXPECT_EQ("<html><body><p>Touch</p></body></html>", spell->GetPage());
}

TEST_F(AppFramePanelsTest, ScreenshotOfTheFilledTokenBrowser)
{
    Write("monsters.xml",
          "<token id=\"ORCORCORCORCORCORCO1\"><name>Orc</name><category>Monsters</category>"
          "</token>"
          "<token id=\"GOBLINGOBLINGOBLIN02\"><name>Goblin</name><category>Monsters</category>"
          "</token>"
          "<token id=\"WOLVESWOLVESWOLVES06\"><name>Wolves</name><category>Beasts</category>"
          "<array name=\"children\"><children><name>a</name></children></array></token>"
          "<token id=\"GREYWOLFGREYWOLFGRE7\"><name>Grey Wolf</name>"
          "<parent_id>WOLVESWOLVESWOLVES06</parent_id></token>"
          "<token id=\"BATBATBATBATBATBATB3\"><name>Bat</name></token>");
    LoadAssets();
    wxAuiManager& panes = Access::PaneManager(*m_frame);
    // Wide enough to read: the docked panels have no size of their own yet.
    panes.GetPane("Objects").Show().MinSize(wxSize(260, 300));
    panes.Update();
    Tree().ExpandAll();
    guitest::PumpFor(200);
    EXPECT_EQ("Tokens{Monsters{Orc*,Goblin*},Beasts{Wolves*{Grey Wolf*}},Unknown{Bat*}}",
              TreeDump());
    guitest::SaveScreenshot(m_frame, "token_browser");
}
