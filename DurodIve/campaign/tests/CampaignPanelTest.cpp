// The campaign page in a window of its own over a recording host: the Share
// buttons by item kind and list state, the tree's moves and refused drops,
// the campaign file read and written (items it cannot show kept, nothing
// written after a failed read, ids that are no ids refused), the requests
// of sharing and renaming, the imports and new items in the campaign
// folder, and the offline views.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/xml/xml.h>

#include "CampaignTestSupport.h"
#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/campaign/AppPanelCampaign.h"
#include "DurodIve/campaign/CampaignPaths.h"
#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/rules/PickListStore.h"
#include "DurodIveTestHost.h"
#include "GuiTestSupport.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttText.h"

namespace {

const TTID kGame("GameGameGameGame0001");

// Gives an empty string for a file that cannot be opened or read, so a caller cannot tell that
// from an empty file. Opened in binary mode, so line ends are compared as they stand on disk.
std::string FileText(const wxString& path)
{
    wxFFile file(path, "rb");
    wxString text;
    if (!file.IsOpened() || !file.ReadAll(&text, wxConvUTF8))
        return std::string();
    return ttToUtf8(text);
}

// The fields of a message as "NAME=value", in order.
std::vector<std::string> Fields(const NetMsg& message)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < message.getFieldCount(); ++i) {
        const NetMsgField& f = message.fieldAt(i);
        out.push_back(std::string(f.getName()) + "=" + message.getValueText(f.getName(), ""));
    }
    return out;
}

// Answers the panel's dialogs from queues a test fills.
class ScriptedPrompter : public CampaignPrompter
{
  public:
    // Answers are taken from the front, one per dialog. An empty queue acts like a cancelled
    // dialog: false, with the output untouched. An empty string in the queue is different, an
    // accepted empty entry.
    std::vector<wxString> files, texts;
    std::vector<std::string> told;
    bool ChooseFile(wxWindow*, const wxString& title, const wxString&, const wxString&,
                    wxString& path) override
    {
        asked.push_back(ttToUtf8(title));
        if (files.empty())
            return false;
        path = files.front();
        files.erase(files.begin());
        return true;
    }
    bool EnterText(wxWindow*, const wxString& prompt, const wxString&, wxString& text) override
    {
        asked.push_back(ttToUtf8(prompt));
        if (texts.empty())
            return false;
        text = texts.front();
        texts.erase(texts.begin());
        return true;
    }
    void Tell(wxWindow*, const wxString& text, const wxString& caption) override
    {
        told.push_back(ttToUtf8(caption + ": " + text));
    }
    std::vector<std::string> asked;
};

// The frame's side: records, presence and requests kept in memory.
class RecordingHost : public CampaignHost
{
  public:
    explicit RecordingHost(const wxString& folder) : folder(folder) {}

    const TTID& GetGameId() const override { return kGame; }
    wxString GetCampaignGameLabel() const override { return label; }
    const wxString& GetInviteCode() const override { return invite; }
    wxString GetCampaignFolder() const override { return folder; }
    DurodIveParameters* FindDurodIveParameters(const TTID& id) override
    {
        return durodive.FindDurodIveParameters(id);
    }
    DurodIveParameters* KeepDurodIveParameters(const TTID& id,
                                               const DurodIveParameters& record) override
    {
        // emplace leaves a record already held under the id in place and returns it, so a second
        // call does not replace the first.
        return &durodive.records.emplace(id, record).first->second;
    }
    DurodIveHost GetCampaignDurodIveRoles() override { return durodive; }
    wxEvtHandler* GetCampaignEventTarget() override { return &events; }
    void ShowDungeonLayout(const TTID& id) override { layouts.push_back(id); }
    void DisplayDurodIve(const TTID& id) override { displayed.push_back(id); }
    wxImage GetArchiveImage(const wxString&) override { return wxImage(16, 16); }
    void ShowCampaignStatus(const wxString& text) override { status = ttToUtf8(text); }
    PickListStore& GetPickLists() override { return pickLists; }
    wxString GetDefaultCharSheet(const TTID&) const override { return wxString(); }
    AppAssetStore& GetAssetStore() override { return assets; }
    void CatalogueDurodIve(const DurodIveFile& record) override
    {
        AppAssetPtr image, durodive;
        assets.AddDurodIveAssets(record, image, durodive, true);
    }
    CampaignPresence GetPresence(CampaignList list, const TTID& id) override
    {
        // Tests set presence by hand: no request recorded here changes it, so an item stays Absent
        // until a test lists it.
        auto it = presence.find({int(list), id});
        return it == presence.end() ? CampaignPresence::Absent : it->second;
    }
    bool SendCampaignRequest(CampaignQueue queue, const NetMsg& message) override
    {
        // Copies the message, so it can be examined after the panel's own is gone.
        sent.push_back({queue, message});
        return true;
    }
    bool ShareCampaignDurodIve(const TTID& id, const std::vector<uint8_t>* mask) override
    {
        // An id that is not catalogued is refused, which is the failure the panel has to report to
        // the user.
        if (!assets.HasAsset(id))
            return false;
        added.push_back(id);
        masks.push_back(mask ? mask->size() : 0);
        return true;
    }
    bool UploadResource(const TTID& id, bool) override
    {
        uploads.push_back(id);
        return true;
    }
    bool TransferCharacterToServer(const wxString& file, const TTID&, int,
                                   std::function<void()> done) override
    {
        // Recorded before the outcome is known. done runs within the call and only on success, so
        // whatever the panel hangs on it must not happen after a failed transfer.
        transfers.push_back(ttToUtf8(file));
        if (!transferWorks)
            return false;
        done();
        return true;
    }
    void RenameGame(const wxString& name) override
    {
        label = name;
        renames.push_back(ttToUtf8(name));
    }

    wxString folder;
    wxString label = "The Long Road";
    wxString invite = "INVITE42";
    durodivetest::TestHost durodive;
    durodivetest::EventRecorder events;
    PickListStore pickLists;
    AppAssetStore assets;
    std::map<std::pair<int, TTID>, CampaignPresence> presence;
    std::vector<std::pair<CampaignQueue, NetMsg>> sent;
    std::vector<TTID> added, uploads, layouts, displayed;
    std::vector<size_t> masks;  // bytes of the fog mask of each add
    std::vector<std::string> transfers, renames;
    std::string status;
    bool transferWorks = true;
};

TTID Id(const char* text)
{
    return TTID(text);
}

// Each test gets its own folder, host, frame and panel. A test writes records with Record and the
// campaign with Campaign, in that order, then calls LoadCampaign and compares the tree through
// Shape and the messages through Sent.
class CampaignPanel : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        host = std::make_unique<RecordingHost>(folder.wx());
        frame = new wxFrame(nullptr, wxID_ANY, "campaign", wxDefaultPosition, wxSize(900, 600));
        // The frame owns the panel; the panel works with the host and prompter of this fixture,
        // which must outlive it.
        panel = new AppPanelCampaign(frame, *host);
        panel->SetPrompter(&prompter);
        frame->Show();
        guitest::PumpFor(20);
    }
    void TearDown() override
    {
        // Destroy only marks a top-level window; it is deleted once events are handled again.
        // Pumping here gets that done while host and prompter still exist.
        frame->Destroy();
        guitest::PumpFor(20);
    }

    // A durodive record named name with the areas, written to the campaign
    // folder and held by the host.
    wxString Record(const TTID& id, const wxString& name, std::vector<std::pair<TTID, bool>> areas,
                    bool handout = false)
    {
        DurodIveParameters record;
        record.DurodIveId = id;
        // One picture id for all records, which is why sharing a durodive and a handout uploads
        // the same id twice.
        record.ImageId = Id("Imag0000000000000001");
        record.ImageFile = folder.wx() + "/map.png";
        record.Name = name;
        record.IsHandout = handout;
        record.GridSize = {40, 40};
        record.MapSize = {8, 5};
        for (const auto& [areaId, fog] : areas) {
            // Named after the last two characters of its id: Area0000000000000001 gives Area 01.
            DurodIveArea area(areaId, "Area " + ttFromUtf8(areaId.str()).Right(2), wxString(),
                              wxString());
            area.Fog = fog;
            area.Rects.push_back({0, 0, 40, 40});
            record.MapLayout.push_back(area);
        }
        const wxString path = CampaignRecordPath(folder.wx(), ttFromUtf8(id.str()));
        EXPECT_TRUE(record.Save(path, nullptr, nullptr));
        // Held as well as written: the loader leaves out of the tree a durodive the host does not
        // hold. If the id is already held, the earlier record stays.
        host->KeepDurodIveParameters(id, record);
        return path;
    }
    wxString Campaign(const std::string& items)
    {
        // Written to the same name each time, so a second call replaces the first campaign.
        return wxString::FromUTF8(folder.Write(
            "campaign.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ttasset>\n  <campaign id=\"" +
                kGame.str() + "\">" + items + "</campaign>\n</ttasset>\n"));
    }
    wxDataViewItem Child(const wxDataViewItem& parent, unsigned n) const
    {
        return panel->GetTree()->GetNthChild(parent, n);
    }
    std::string Label(const wxDataViewItem& item) const
    {
        return ttToUtf8(panel->GetTree()->GetItemText(item));
    }
    // The tree below item as "label(children...)".
    std::string Shape(const wxDataViewItem& item) const
    {
        // Calls itself for each child; a leaf is its bare label, so an empty chapter and an NPC
        // look alike. Children are separated by one blank, so an empty label in last place shows
        // as a blank before the bracket.
        std::string out = Label(item);
        const int n = panel->GetTree()->GetChildCount(item);
        if (n == 0)
            return out;
        out += "(";
        for (int i = 0; i < n; ++i)
            out += (i ? " " : "") + Shape(Child(item, unsigned(i)));
        return out + ")";
    }
    // One string per message of the queue, in sending order, with its fields joined by blanks in
    // their own order. A changed field order therefore fails a comparison.
    std::vector<std::string> Sent(CampaignQueue queue) const
    {
        std::vector<std::string> out;
        for (const auto& [q, message] : host->sent)
            if (q == queue) {
                std::string line;
                for (const std::string& f : Fields(message))
                    line += (line.empty() ? "" : " ") + f;
                out.push_back(line);
            }
        return out;
    }

    // Members are destroyed from the last to the first, so the folder goes after the host that
    // names it.
    TempFolder folder;
    std::unique_ptr<RecordingHost> host;
    ScriptedPrompter prompter;
    wxFrame* frame = nullptr;
    AppPanelCampaign* panel = nullptr;
};

const TTID kMap = Id("Map00000000000000001");
const TTID kHandout = Id("Hand0000000000000001");
const TTID kNpc = Id("Npc00000000000000001");
const TTID kArea1 = Id("Area0000000000000001");
const TTID kArea2 = Id("Area0000000000000002");

// Presence decides the buttons: Absent and Inactive allow sharing, Active allows withdrawing,
// except for an NPC, where Active allows neither. The root and chapters allow neither.
TEST_F(CampaignPanel, ShareAndUnShareFollowTheKindAndTheGamesLists)
{
    Record(kMap, "Crypt", {{kArea1, true}});
    Record(kHandout, "Letter", {}, true);
    Campaign("<folder label=\"One\"/><durodive id=\"" + kMap.str() + "\"/><handout id=\"" +
             kHandout.str() + "\"/><npc id=\"" + kNpc.str() + "\" label=\"Orc\" file=\"\"/>");
    ASSERT_TRUE(panel->LoadCampaign(folder.wx() + "/campaign.xml"));
    const wxDataViewItem root = panel->GetRootItem();
    const wxDataViewItem chapter = Child(root, 0), map = Child(root, 1), handout = Child(root, 2),
                         npc = Child(root, 3);
    using P = CampaignPresence;
    struct Case
    {
        const char* what;
        wxDataViewItem item;
        int list;
        P presence;
        bool share, unshare;
    } cases[] = {
        {"durodive not listed", map, int(CampaignList::DurodIves), P::Absent, true, false},
        {"durodive withdrawn", map, int(CampaignList::DurodIves), P::Inactive, true, false},
        {"durodive shown", map, int(CampaignList::DurodIves), P::Active, false, true},
        {"handout not listed", handout, int(CampaignList::Handouts), P::Absent, true, false},
        {"handout withdrawn", handout, int(CampaignList::Handouts), P::Inactive, true, false},
        {"handout shown", handout, int(CampaignList::Handouts), P::Active, false, true},
        {"NPC not a member", npc, int(CampaignList::Members), P::Absent, true, false},
        // A member is not withdrawn from the campaign page.
        {"NPC a member", npc, int(CampaignList::Members), P::Active, false, false},
        {"root", root, 0, P::Absent, false, false},
        {"chapter", chapter, 0, P::Absent, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host->presence.clear();
        // The number of the DurodIves list may be 0, as in the rows without a list, so the map is
        // named explicitly; otherwise its presence would not be set.
        if (c.list || c.item == map)
            host->presence[{c.list, panel->GetData(c.item)->id}] = c.presence;
        // Both buttons are first put in the wrong state, so SelectItem has to set each of them.
        // Consecutive rows use the same item, so this must happen even if the selection does not
        // change.
        panel->GetShareButton()->Enable(!c.share);
        panel->GetUnShareButton()->Enable(!c.unshare);
        panel->SelectItem(c.item);
        EXPECT_EQ(c.share, panel->GetShareButton()->IsEnabled());
        EXPECT_EQ(c.unshare, panel->GetUnShareButton()->IsEnabled());
    }
}

// Labels tell the items apart: A to D are chapters, N1 to N3 NPCs, Crypt a durodive with two
// areas. C lies three levels down, so a move that copied only direct children would lose N2.
TEST_F(CampaignPanel, MovesKeepEveryLevelInOrderAndRefuseWhatCannotBeRead)
{
    Record(kMap, "Crypt", {{kArea1, false}, {kArea2, true}});
    Campaign(
        "<folder label=\"A\"><folder label=\"B\"><npc id=\"Npc00000000000000001\" label=\"N1\" "
        "file=\"/n1.xml\"/><folder label=\"C\"><npc id=\"Npc00000000000000002\" label=\"N2\" "
        "file=\"/n2.xml\"/></folder></folder><npc id=\"Npc00000000000000003\" label=\"N3\" "
        "file=\"/n3.xml\"/></folder><folder label=\"D\"/><durodive id=\"" +
        kMap.str() + "\"/>");
    ASSERT_TRUE(panel->LoadCampaign(folder.wx() + "/campaign.xml"));
    const wxDataViewItem root = panel->GetRootItem();
    ASSERT_EQ("The Long Road(A(B(N1 C(N2)) N3) D Crypt(Area 01 Area 02))", Shape(root));
    const wxDataViewItem a = Child(root, 0), d = Child(root, 1), map = Child(root, 2);
    const wxDataViewItem b = Child(a, 0), c = Child(b, 1), n3 = Child(a, 1);
    const wxDataViewItem area1 = Child(map, 0);

    struct Refused
    {
        const char* what;
        wxDataViewItem dragged, target;
    } refused[] = {
        {"onto itself", a, a},
        {"into its own child", a, b},
        {"into its grandchild", a, c},
        {"onto a leaf", d, n3},
        {"onto an area", d, area1},
        {"into a durodive", n3, map},
        {"an area out of its durodive", area1, d},
        {"the root", root, d},
    };
    // The first three would hang a chapter below itself and cut it off from the tree; the others
    // would put an item under a parent that cannot hold it, or move the root.
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(panel->DropItem(r.dragged, r.target));
    }
    EXPECT_EQ("The Long Road(A(B(N1 C(N2)) N3) D Crypt(Area 01 Area 02))", Shape(root));
    // A refused drop must not schedule a write either.
    EXPECT_FALSE(panel->IsSavePending());

    // A three-level chapter moves whole into D, then D onto the root.
    EXPECT_TRUE(panel->DropItem(a, d));
    EXPECT_EQ("The Long Road(D(A(B(N1 C(N2)) N3)) Crypt(Area 01 Area 02))", Shape(root));
    EXPECT_TRUE(panel->DropItem(Child(root, 0), root));
    // A dropped item goes to the end of its new parent, even when it was there already: D moves
    // behind Crypt. Items are fetched anew by position after each move, not taken from the
    // variables above.
    EXPECT_EQ("The Long Road(Crypt(Area 01 Area 02) D(A(B(N1 C(N2)) N3)))", Shape(root));
    EXPECT_TRUE(panel->IsSavePending());
    // Every moved item kept its data.
    const wxDataViewItem movedA = Child(Child(root, 1), 0);
    // From A down through B (0) and C (1) to N2 (0), the deepest item of the move.
    const wxDataViewItem n2 = Child(Child(Child(movedA, 0), 1), 0);
    ASSERT_NE(nullptr, panel->GetData(n2));
    EXPECT_EQ("Npc00000000000000002", panel->GetData(n2)->id.str());
    EXPECT_EQ("/n2.xml", ttToUtf8(panel->GetData(n2)->GetFile()));
    // A leaf moves; an area may be dropped back onto its own durodive.
    EXPECT_TRUE(panel->DropItem(Child(movedA, 1), root));
    EXPECT_EQ("/n3.xml", ttToUtf8(panel->GetData(Child(root, 2))->GetFile()));
    EXPECT_TRUE(panel->DropItem(Child(Child(root, 0), 0), Child(root, 0)));
    // Dropping on its own parent reorders: the first area becomes the last.
    EXPECT_EQ("Crypt(Area 02 Area 01)", Shape(Child(root, 0)));

    // The search finds durodives inside chapters and areas by both ids,
    // never handouts or NPCs.
    EXPECT_EQ(Child(root, 0), panel->FindItemRecursively(kMap, TTID_NONE, root));
    // Index 1, as the drop above moved area 1 behind area 2.
    EXPECT_EQ(Child(Child(root, 0), 1), panel->FindItemRecursively(kMap, kArea1, root));
    EXPECT_FALSE(panel->FindItemRecursively(Id("Npc00000000000000002"), TTID_NONE, root).IsOk());
}

// Two elements cannot be shown: one whose record is not held and one whose id is a path. Loading
// still succeeds, and saving writes them back as they were found.
TEST_F(CampaignPanel, TheFileKeepsWhatItCannotShowAndRefusesIdsThatNameOtherFiles)
{
    LogCapture log;
    Record(kMap, "Crypt", {{kArea1, false}});
    Record(kHandout, "Letter", {}, true);
    // A record elsewhere, named by a traversal "id": never read.
    folder.Write("outside.xml", "<ttasset/>");
    Campaign("<folder label=\"Act I\"><folder label=\"Inner\"/><durodive id=\"" + kMap.str() +
             "\" label=\"Old\" file=\"x\"/><durodive id=\"Gone0000000000000001\" label=\"Lost\"/>"
             "</folder><handout id=\"" +
             kHandout.str() + "\"/><durodive id=\"../outside\"/><npc id=\"" + kNpc.str() +
             "\" label=\"Orc\"/>");
    ASSERT_TRUE(panel->LoadCampaign(folder.wx() + "/campaign.xml"));
    EXPECT_EQ("The Long Road(Act I(Inner Crypt(Area 01)) Letter Orc)", Shape(panel->GetRootItem()));

    const wxString second = folder.wx() + "/second.xml";
    ASSERT_TRUE(panel->Save(second));
    const std::string f = folder.path();
    // The shown durodive gets its label and file from the record, replacing Old and x. Elements
    // not shown come last within their parent: ../outside stood before the NPC and now follows it,
    // while Gone0000000000000001 stays in its chapter. An NPC without a file gets an empty
    // attribute.
    EXPECT_EQ(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<ttasset>\n"
        "  <campaign id=\"" +
            kGame.str() +
            "\" label=\"The Long Road\">\n"
            "    <folder label=\"Act I\">\n"
            "      <folder label=\"Inner\"/>\n"
            "      <durodive id=\"" +
            kMap.str() + "\" label=\"Crypt\" file=\"" + f + "/" + kMap.str() +
            ".xml\"/>\n"
            "      <durodive id=\"Gone0000000000000001\" label=\"Lost\"/>\n"
            "    </folder>\n"
            "    <handout id=\"" +
            kHandout.str() + "\" label=\"Letter\" file=\"" + f + "/" + kHandout.str() +
            ".xml\"/>\n"
            "    <npc id=\"" +
            kNpc.str() +
            "\" label=\"Orc\" file=\"\"/>\n"
            "    <durodive id=\"../outside\"/>\n"
            "  </campaign>\n"
            "</ttasset>\n",
        FileText(second));
    EXPECT_EQ(1, log.Count("Campaign The Long Road Saved"));
    // The remembered file is the loaded one.
    EXPECT_EQ(folder.wx() + "/campaign.xml", panel->GetCampaignFile());
}

TEST_F(CampaignPanel, AFailedLoadIsNeverSavedOver)
{
    // Cut off, and folders nested far deeper than any campaign (refused
    // before a tree is built, which freeing would overflow the stack).
    std::string deep = "<ttasset><campaign id=\"x\">";
    for (int i = 0; i < 100000; ++i)
        deep += "<folder>";
    for (const std::string& bad :
         {std::string("<ttasset><campaign id=\"x\"><folder label=\"half"), deep}) {
        const wxString path = wxString::FromUTF8(folder.Write("campaign.xml", bad));
        EXPECT_FALSE(panel->LoadCampaign(path));
        // No root at all, so there is nothing an edit could attach to and nothing to save.
        EXPECT_FALSE(panel->GetRootItem().IsOk());
        // Each way to a write is tried in turn: a direct Save, a scheduled one carried out by
        // SavePending, and the Save button. A write by any of them would replace the user's file
        // with an empty campaign.
        panel->ScheduleSave();
        EXPECT_FALSE(panel->Save());
        panel->SavePending();
        wxCommandEvent save(wxEVT_BUTTON, wxID_SAVE);
        panel->GetEventHandler()->ProcessEvent(save);
        // EXPECT_TRUE keeps a failure short; EXPECT_EQ would print the deep case, 100000 times 8
        // characters.
        EXPECT_TRUE(bad == FileText(path));
    }
}

TEST_F(CampaignPanel, ABurstOfChangesIsWrittenOnce)
{
    LogCapture log;
    Campaign("<folder label=\"A\"/>");
    ASSERT_TRUE(panel->LoadCampaign(folder.wx() + "/campaign.xml"));
    // Short enough to wait for, but longer than the ten renames should take, so they fall into one
    // delay.
    panel->SetSaveDelay(80);
    const wxDataViewItem chapter = Child(panel->GetRootItem(), 0);
    for (int i = 0; i < 10; ++i)
        panel->RenameItem(chapter, wxString::Format("A%d", i));
    EXPECT_TRUE(host->sent.empty()) << "a chapter's name is the campaign's own";
    EXPECT_TRUE(guitest::WaitUntil([&] { return !panel->IsSavePending(); }, 3000));
    // Longer than the delay of 80, so a second scheduled write would show up in the log before it
    // is counted.
    guitest::PumpFor(150);
    EXPECT_EQ(1, log.Count("Campaign The Long Road Saved"));
    EXPECT_NE(std::string::npos, FileText(panel->GetCampaignFile()).find("label=\"A9\""));
}

// The first share of an item sends an add, later ones an update, depending on the presence the
// host reports. The host does not change presence itself, so the test sets Inactive where the game
// would have listed the item.
TEST_F(CampaignPanel, SharingAndRenamingSendWhatTheItemNeeds)
{
    Record(kMap, "Crypt", {});
    Record(kHandout, "Letter", {}, true);
    Campaign("<durodive id=\"" + kMap.str() + "\"/><handout id=\"" + kHandout.str() +
             "\"/><npc id=\"" + kNpc.str() + "\" label=\"Orc\" file=\"" + folder.path() +
             "/orc.xml\"/><folder label=\"F\"/>");
    ASSERT_TRUE(panel->LoadCampaign(folder.wx() + "/campaign.xml"));
    const wxDataViewItem root = panel->GetRootItem();
    const wxDataViewItem map = Child(root, 0), handout = Child(root, 1), npc = Child(root, 2);
    // Sent straight to the panel, so they arrive even where the button is disabled; unsharing is
    // handled below while presence is still Inactive.
    wxCommandEvent share(wxEVT_BUTTON, ID_CAMPAIGN_SHARE);
    wxCommandEvent unshare(wxEVT_BUTTON, ID_CAMPAIGN_UNSHARE);
    const std::string game = "GAME_ID=" + kGame.str();

    // A durodive not catalogued is refused with a message; once catalogued
    // it is added; listed, it is only made active again.
    panel->SelectItem(map);
    panel->GetEventHandler()->ProcessEvent(share);
    ASSERT_EQ(1u, prompter.told.size());
    EXPECT_NE(std::string::npos, prompter.told[0].find("Cannot Share Table Top!"));
    // Puts the record into the asset store, the condition under which this host's
    // ShareCampaignDurodIve accepts the id.
    host->CatalogueDurodIve(*host->FindDurodIveParameters(kMap));
    panel->GetEventHandler()->ProcessEvent(share);
    EXPECT_EQ(std::vector<TTID>{kMap}, host->added);
    // The offline window has no picture here, so no fog of its own: the
    // uniform mask goes.
    EXPECT_EQ(std::vector<size_t>{0}, host->masks);
    host->presence[{int(CampaignList::DurodIves), kMap}] = CampaignPresence::Inactive;
    panel->GetEventHandler()->ProcessEvent(share);
    panel->GetEventHandler()->ProcessEvent(unshare);
    EXPECT_EQ(std::vector<TTID>{kMap}, host->added);
    // Making it active carries the GAME_ID, withdrawing it does not.
    EXPECT_EQ((std::vector<std::string>{game + " DURODIVE_ID=" + kMap.str() + " ACTIVE=true",
                                        "DURODIVE_ID=" + kMap.str() + " ACTIVE=false"}),
              Sent(CampaignQueue::DurodIveUpdate));

    // A handout: its picture announced, then added; listed, made active.
    panel->SelectItem(handout);
    // Uploads the picture once. With the one from the durodive's add that makes two in all: the
    // refused share and the updates sent none.
    panel->GetEventHandler()->ProcessEvent(share);
    // The map's picture and then the handout's (one picture here).
    EXPECT_EQ(std::vector<TTID>(2, Id("Imag0000000000000001")), host->uploads);
    host->presence[{int(CampaignList::Handouts), kHandout}] = CampaignPresence::Inactive;
    panel->GetEventHandler()->ProcessEvent(share);
    panel->GetEventHandler()->ProcessEvent(unshare);
    // One add for two shares, as the second found the handout listed.
    EXPECT_EQ((std::vector<std::string>{game + " HANDOUT_ID=" + kHandout.str() +
                                        " IMAGE_ID=Imag0000000000000001 NAME=Letter ACTIVE=true"}),
              Sent(CampaignQueue::HandoutAdd));
    EXPECT_EQ((std::vector<std::string>{game + " HANDOUT_ID=" + kHandout.str() + " ACTIVE=true",
                                        "HANDOUT_ID=" + kHandout.str() + " ACTIVE=false"}),
              Sent(CampaignQueue::HandoutUpdate));

    // An NPC joins once its character was transferred, never otherwise.
    panel->SelectItem(npc);
    // The transfer fails without calling done, and no member may be added then.
    host->transferWorks = false;
    panel->GetEventHandler()->ProcessEvent(share);
    EXPECT_TRUE(Sent(CampaignQueue::MemberAddNpc).empty());
    host->transferWorks = true;
    panel->GetEventHandler()->ProcessEvent(share);
    // Presence was not changed, so the same NPC is added a second time and draws again.
    panel->GetEventHandler()->ProcessEvent(share);
    const std::vector<std::string> npcs = Sent(CampaignQueue::MemberAddNpc);
    ASSERT_EQ(2u, npcs.size());
    // The colour is drawn anew and unknown here, so the text before and after it is checked, not
    // the whole line.
    EXPECT_EQ(0u, npcs[0].find(game + " PLAYER_ID=" + kNpc.str() + " COLOUR="));
    EXPECT_NE(std::string::npos, npcs[0].find(" CHARACTER_NAME=Orc PLAYER_NAME=NPC NPC_FLAG=true"));
    EXPECT_NE(npcs[0], npcs[1]) << "each NPC draws its own colour";

    // Renames: the durodive and the handout tell the game, the root the
    // lobby; a chapter nothing.
    host->sent.clear();
    // RenameItem does more than relabel: depending on the item it updates the host's record and
    // tells the game or the lobby, and it schedules a save.
    panel->RenameItem(map, "Deep Crypt");
    panel->RenameItem(handout, "Note");
    panel->RenameItem(root, "The Short Road");
    panel->RenameItem(Child(root, 3), "G");
    EXPECT_EQ(std::vector<std::string>{"LABEL=Deep Crypt DURODIVE_ID=" + kMap.str()},
              Sent(CampaignQueue::DurodIveUpdate));
    EXPECT_EQ(std::vector<std::string>{"LABEL=Note HANDOUT_ID=" + kHandout.str()},
              Sent(CampaignQueue::HandoutUpdate));
    EXPECT_EQ(std::vector<std::string>{"The Short Road"}, host->renames);
    EXPECT_EQ("Deep Crypt", ttToUtf8(host->FindDurodIveParameters(kMap)->Name));
    // Counts all queues, so the root and the chapter are shown to send nothing there.
    EXPECT_EQ(2u, host->sent.size());
    EXPECT_TRUE(panel->IsSavePending());
}

TEST_F(CampaignPanel, NewItemsGoUnderTheSelectionsFolderAndNameTheirFilesById)
{
    Record(kMap, "Crypt", {});
    const wxString campaign =
        Campaign("<folder label=\"A\"><durodive id=\"" + kMap.str() + "\"/></folder>");
    ASSERT_TRUE(panel->LoadCampaign(campaign));
    const wxDataViewItem root = panel->GetRootItem();
    // Chapters: nothing selected, then into the selected chapter, and with
    // a durodive selected beside it (a durodive holds only its areas).
    prompter.texts = {"Act I"};
    // One event object serves all three chapters; the selection at the time decides the parent.
    wxCommandEvent chapter(wxEVT_BUTTON, ID_CAMPAIGN_NEW_CHAPTER);
    panel->GetEventHandler()->ProcessEvent(chapter);
    panel->SelectItem(Child(root, 0));
    prompter.texts = {"Inside"};
    panel->GetEventHandler()->ProcessEvent(chapter);
    // The parent of Crypt is the chapter A, so the new chapter goes there, behind Inside.
    panel->SelectItem(Child(Child(root, 0), 0));
    prompter.texts = {"Beside"};
    panel->GetEventHandler()->ProcessEvent(chapter);
    EXPECT_EQ("The Long Road(A(Crypt Inside Beside) Act I)", Shape(root));

    // NPC names that would be paths or the campaign file's own name.
    wxCommandEvent npc(wxEVT_BUTTON, ID_CAMPAIGN_CHARACTER_NEW);
    // Used as file names, the first would leave the folder and the second would overwrite
    // campaign.xml.
    for (const char* name : {"../x", "campaign", ""}) {
        SCOPED_TRACE(name);
        panel->SelectItem(root);
        prompter.texts = {wxString::FromUTF8(name)};
        panel->GetEventHandler()->ProcessEvent(npc);
    }
    EXPECT_EQ("The Long Road(A(Crypt Inside Beside) Act I ../x campaign )", Shape(root));
    // No Save is called and no events are pumped, so creating the items must itself have written
    // the campaign.
    const std::string saved = FileText(campaign);
    EXPECT_NE(std::string::npos, saved.find("label=\"../x\"")) << saved;
    EXPECT_FALSE(wxFileExists(folder.wx() + "/../x.xml"));
    for (int i = 2; i <= 4; ++i) {
        const CampaignTreeData* data = panel->GetData(Child(root, unsigned(i)));
        ASSERT_NE(nullptr, data);
        // The id names the file; the typed name serves only as a label.
        EXPECT_EQ(CampaignRecordPath(folder.wx(), ttFromUtf8(data->id.str())), data->GetFile());
        EXPECT_TRUE(wxFileExists(data->GetFile()));
    }
    EXPECT_EQ(5, panel->GetTree()->GetChildCount(root)) << "the empty name is an NPC too";

    // A failed write adds nothing and says so.
    {
        LogCapture quiet;
        // A path below a regular file, where no folder can be made.
        host->folder = folder.wx() + "/campaign.xml/inside";
        prompter.texts = {"Nowhere"};
        panel->GetEventHandler()->ProcessEvent(npc);
        host->folder = folder.wx();
    }
    EXPECT_EQ(5, panel->GetTree()->GetChildCount(root));
    ASSERT_EQ(1u, prompter.told.size());
    EXPECT_NE(std::string::npos, prompter.told[0].find("Cannot Create NPC!"));
}

TEST_F(CampaignPanel, AHandoutPictureIsCopiedUnderAFreeNameAndDescribed)
{
    const wxString campaign = Campaign("");
    ASSERT_TRUE(panel->LoadCampaign(campaign));
    TempFolder pictures("pictures");
    // Same size, different colour, so the two files can share a name but not their bytes.
    wxImage green(40, 30), red(40, 30);
    green.SetRGB(wxRect(0, 0, 40, 30), 0, 200, 0);
    red.SetRGB(wxRect(0, 0, 40, 30), 200, 0, 0);
    ASSERT_TRUE(green.SaveFile(pictures.wx() + "/cave.png", wxBITMAP_TYPE_PNG));
    wxMkdir(pictures.wx() + "/other");
    ASSERT_TRUE(red.SaveFile(pictures.wx() + "/other/cave.png", wxBITMAP_TYPE_PNG));

    // The same file twice, then another file of the same name. Each import takes one file and one
    // text from the queues.
    prompter.files = {pictures.wx() + "/cave.png", pictures.wx() + "/cave.png",
                      pictures.wx() + "/other/cave.png"};
    prompter.texts = {"Cave", "Cave again", "Red Cave"};
    for (int i = 0; i < 3; ++i)
        panel->HandoutImport();
    EXPECT_EQ("The Long Road(Cave Cave again Red Cave)", Shape(panel->GetRootItem()));
    // The same bytes share one copy; other bytes get a name of their own.
    EXPECT_TRUE(wxFileExists(folder.wx() + "/cave.png"));
    // Red Cave finds cave.png taken by other bytes and gets -2. The second import reused cave.png;
    // had it made a copy, that would be -2 and Red Cave would have got -3.
    EXPECT_TRUE(wxFileExists(folder.wx() + "/cave-2.png"));
    EXPECT_FALSE(wxFileExists(folder.wx() + "/cave-3.png"));

    const CampaignTreeData* first = panel->GetData(Child(panel->GetRootItem(), 0));
    // The description holds two elements in this order, image and then handout, and the steps
    // below rely on it.
    wxXmlDocument description(first->GetFile());
    ASSERT_TRUE(description.IsOk());
    const wxXmlNode* image = description.GetRoot()->GetChildren();
    const wxXmlNode* handout = image->GetNext();
    ASSERT_NE(nullptr, handout);
    EXPECT_EQ("handout", handout->GetName());
    EXPECT_EQ(first->id.str(), ttToUtf8(handout->GetAttribute("id")));
    EXPECT_EQ("Cave (handout)", ttToUtf8(image->GetChildren()->GetNodeContent()));
    const wxString imageId = image->GetAttribute("id");
    // The handout's second child holds the picture's id; it must match the image element, or the
    // handout would point to no picture described here.
    EXPECT_EQ(imageId, handout->GetChildren()->GetNext()->GetNodeContent());
    EXPECT_TRUE(host->assets.HasAsset(TTID(imageId)));
    const CampaignTreeData* third = panel->GetData(Child(panel->GetRootItem(), 2));
    // The file is given by its name alone, without the campaign folder.
    EXPECT_NE(std::string::npos, FileText(third->GetFile()).find("<file>cave-2.png</file>"));
    EXPECT_NE(std::string::npos, FileText(campaign).find("label=\"Red Cave\""));

    // A picture that is gone adds nothing and says so.
    prompter.files = {pictures.wx() + "/none.png"};
    prompter.texts = {"Nothing"};
    panel->HandoutImport();
    EXPECT_EQ(3, panel->GetTree()->GetChildCount(panel->GetRootItem()));
    // One message over all four imports, so the three that worked told nothing.
    EXPECT_EQ(1u, prompter.told.size());
}

TEST_F(CampaignPanel, ADurodiveImportStoresTheMeasuresAndIsCatalogued)
{
    ASSERT_TRUE(panel->LoadCampaign(Campaign("")));
    TempFolder pictures("pictures");
    wxImage picture(80, 60);
    ASSERT_TRUE(picture.SaveFile(pictures.wx() + "/map.png", wxBITMAP_TYPE_PNG));
    // Takes the place of the measuring step and returns true for accepted. The name comes from
    // here, so no text is queued.
    panel->SetDurodIveMeasure([](wxWindow*, const wxString& path, DurodIveParameters& record) {
        record.Name = "Measured";
        record.ImageFile = path;
        // This cell size is halved and the count doubled when stored: 51 / 2 is 25 in whole
        // numbers, and 20 by 15 becomes 40 by 30 cells.
        record.GridSize = {51, 51};
        record.MapSize = {20, 15};
        return true;
    });
    prompter.files = {pictures.wx() + "/map.png"};
    panel->ImportDurodIve();
    const wxDataViewItem item = Child(panel->GetRootItem(), 0);
    ASSERT_TRUE(item.IsOk());
    const CampaignTreeData* data = panel->GetData(item);
    DurodIveFile stored;
    ASSERT_TRUE(stored.Load(data->GetFile()));
    EXPECT_EQ(25, stored.GridSize.width);
    EXPECT_EQ(25, stored.GridSize.height);
    EXPECT_EQ(40, stored.MapSize.width);
    EXPECT_EQ(30, stored.MapSize.height);
    // The stored record names the copy in the campaign folder, so it does not depend on the chosen
    // picture staying where it was.
    EXPECT_EQ(folder.wx() + "/map.png", stored.ImageFile);
    EXPECT_TRUE(host->assets.HasAsset(data->id)) << "shareable in this game";
}

TEST_F(CampaignPanel, OfflineViewsAreMadeOnceAndFollowTheLayout)
{
    const wxString file = Record(kMap, "Crypt", {{kArea1, false}, {kArea2, true}});
    host->durodive.records.clear();  // read from its file when first shown
    Campaign("<durodive id=\"" + kMap.str() + "\"/>");
    // The record is not held, so the loader keeps the element unread.
    ASSERT_TRUE(panel->LoadCampaign(folder.wx() + "/campaign.xml"));
    EXPECT_EQ(0, panel->GetTree()->GetChildCount(panel->GetRootItem()));

    host->KeepDurodIveParameters(kMap, DurodIveParameters(file));
    // Loading again rebuilds the tree, now with the record held and its two areas below the
    // durodive.
    ASSERT_TRUE(panel->LoadCampaign(folder.wx() + "/campaign.xml"));
    const wxDataViewItem map = Child(panel->GetRootItem(), 0);
    panel->SelectItem(map);
    WndDurodIve* window = panel->GetSelectedDurodIve();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(window, panel->GetShownView());
    panel->SelectItem(panel->GetRootItem());
    // The root has no durodive, though the window made before is kept for the next selection.
    EXPECT_EQ(nullptr, panel->GetSelectedDurodIve());
    panel->SelectItem(Child(map, 1));
    EXPECT_EQ(window, panel->GetSelectedDurodIve()) << "one window per durodive";

    // An area added to the record: its items follow, the one named selected.
    DurodIveArea third(Id("Area0000000000000003"), "Hall", wxString(), wxString());
    // The record changes without notice, so the event sent after it is what makes the panel update
    // the tree.
    host->FindDurodIveParameters(kMap)->MapLayout.push_back(third);
    // The area id in the event names the item to select; the panel also marks the record Modified
    // and schedules the save.
    DurodIveLayoutEvent changed(EVT_DURODIVE_AREA_CHANGED, kMap, nullptr, third.AreaId);
    host->events.ProcessEvent(changed);
    EXPECT_EQ("Crypt(Area 01 Area 02 Hall)", Shape(map));
    EXPECT_EQ("Hall", Label(panel->GetTree()->GetSelection()));
    EXPECT_TRUE(host->FindDurodIveParameters(kMap)->Modified);
    EXPECT_TRUE(panel->IsSavePending());

    // Another window's area selection moves the tree; the panel's own not.
    const TTID first = host->FindDurodIveParameters(kMap)->MapLayout[0].AreaId;
    const TTID second = host->FindDurodIveParameters(kMap)->MapLayout[1].AreaId;
    // The third argument is the window the event came from. Hall was selected until now, so the
    // tree must really move.
    DurodIveLayoutEvent selected(EVT_DURODIVE_AREA_SELECTED, kMap, frame, first);
    host->events.ProcessEvent(selected);
    EXPECT_EQ("Area 01", Label(panel->GetTree()->GetSelection()));
    DurodIveLayoutEvent own(EVT_DURODIVE_AREA_SELECTED, kMap, panel, second);
    // Ignored since it names the panel as its source; following it would mean reacting to the
    // panel's own selection.
    host->events.ProcessEvent(own);
    EXPECT_EQ("Area 01", Label(panel->GetTree()->GetSelection()));

    // A save writes the modified record back through its offline window.
    ASSERT_TRUE(panel->Save());
    DurodIveFile stored;
    ASSERT_TRUE(stored.Load(file));
    // The file held two areas when Record wrote it; three show that the change reached it.
    EXPECT_EQ(3u, stored.MapLayout.size());
}

}  // namespace
