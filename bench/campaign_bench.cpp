// A campaign of 500 durodives with 20 layout areas each, in chapters of 25:
// loading it as the game start and the campaign page do (every record read
// into the frame's list, then the tree built from the campaign file) and
// saving it (the campaign file and every record written), beside reading and
// writing the same XML files with the toolkit's XML documents alone, in one
// run; the report ends with the ratios. Needs a display (scripts/xvfb).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/xml/xml.h>

#include "BenchRatios.h"
#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/campaign/AppPanelCampaign.h"
#include "DurodIve/campaign/CampaignPaths.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/rules/PickListStore.h"
#include "DurodIveTestHost.h"
#include "TtGameLib/TTIDGenerator.h"

namespace {

// Times the program's campaign load and save against plain XML work on the same files. Before any
// benchmark runs, main starts the toolkit and has MakeCampaign write the files and create the
// window, all kept in one Scene that the benchmarks reach through g_scene. LoadCampaign refills
// the host's records and then the panel's tree, for the load benchmark and as preparation for the
// save. The save benchmarks overwrite the record files in place, so whatever reads them afterwards
// gets what was written last.
constexpr int kDurodIves = 500;
constexpr int kAreas = 20;
constexpr int kPerChapter = 25;
// Written into the campaign file and returned by the host's GetGameId, so that both name the same
// game.
const TTID kGame("GameGameGameGame0001");

// The frame's side of the campaign page: the records only.
class BenchHost : public CampaignHost
{
  public:
    explicit BenchHost(const wxString& folder) : folder(folder) {}
    const TTID& GetGameId() const override { return kGame; }
    wxString GetCampaignGameLabel() const override { return "Bench"; }
    const wxString& GetInviteCode() const override { return invite; }
    wxString GetCampaignFolder() const override { return folder; }
    // Null for an unknown id. The pointer leads into the map, whose nodes stay put when others are
    // added, so it holds until the records are cleared.
    DurodIveParameters* FindDurodIveParameters(const TTID& id) override
    {
        auto it = records.find(id);
        return it == records.end() ? nullptr : &it->second;
    }
    // An id already present keeps its old record, and the pointer returned is to that one;
    // LoadCampaign therefore clears the map before it reads again.
    DurodIveParameters* KeepDurodIveParameters(const TTID& id,
                                               const DurodIveParameters& record) override
    {
        return &records.emplace(id, record).first->second;
    }
    DurodIveHost GetCampaignDurodIveRoles() override { return windows; }
    wxEvtHandler* GetCampaignEventTarget() override { return &events; }
    void ShowDungeonLayout(const TTID&) override {}
    void DisplayDurodIve(const TTID&) override {}
    wxImage GetArchiveImage(const wxString&) override { return wxImage(); }
    void ShowCampaignStatus(const wxString&) override {}
    PickListStore& GetPickLists() override { return pickLists; }
    wxString GetDefaultCharSheet(const TTID&) const override { return wxString(); }
    AppAssetStore& GetAssetStore() override { return assets; }
    void CatalogueDurodIve(const DurodIveFile&) override {}
    // From here on the host plays a client without a server: nothing is present, and each request,
    // share, upload or transfer reports that it was not sent.
    CampaignPresence GetPresence(CampaignList, const TTID&) override
    {
        return CampaignPresence::Absent;
    }
    bool SendCampaignRequest(CampaignQueue, const NetMsg&) override { return false; }
    bool ShareCampaignDurodIve(const TTID&, const std::vector<uint8_t>*) override { return false; }
    bool UploadResource(const TTID&, bool) override { return false; }
    bool TransferCharacterToServer(const wxString&, const TTID&, int,
                                   std::function<void()>) override
    {
        return false;
    }
    void RenameGame(const wxString&) override {}

    wxString folder;
    wxString invite;
    std::map<TTID, DurodIveParameters> records;
    durodivetest::TestHost windows;
    wxEvtHandler events;
    PickListStore pickLists;
    AppAssetStore assets;
};

struct Scene
{
    wxString folder;
    std::vector<TTID> ids;
    wxFrame* frame = nullptr;
    BenchHost* host = nullptr;
    AppPanelCampaign* panel = nullptr;

    wxString Record(const TTID& id) const
    {
        return CampaignRecordPath(folder, wxString::FromUTF8(id.str()));
    }
    wxString CampaignFile() const { return folder + "/campaign.xml"; }
};

// Benchmark functions receive nothing but their State, so the scene reaches them through this
// pointer, which main sets before running them.
Scene* g_scene = nullptr;

// Writes the records through their own Save and the campaign file as a hand-built XML tree, then
// creates the window over them. It needs a started toolkit, as it makes a frame.
void MakeCampaign(Scene& s)
{
    s.folder = wxFileName::CreateTempFileName("tt-campaign-bench");
    // The call above creates an empty file to reserve the name; it has to go before a folder can
    // take that name.
    wxRemoveFile(s.folder);
    wxMkdir(s.folder);
    wxXmlDocument campaign;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "ttasset");
    campaign.SetRoot(root);
    // Given a parent, the node attaches itself; the chapters and items below are made without one
    // and need AddChild. The document owns the whole tree.
    auto* top = new wxXmlNode(root, wxXML_ELEMENT_NODE, "campaign");
    top->AddAttribute("id", kGame.str());
    wxXmlNode* chapter = nullptr;
    for (int d = 0; d < kDurodIves; ++d) {
        // True at d = 0 already, so chapter is set before its first use. With 500 durodives in
        // chapters of 25, the last one begins at d = 475 as "Chapter 20".
        if (d % kPerChapter == 0) {
            chapter = new wxXmlNode(wxXML_ELEMENT_NODE, "folder");
            chapter->AddAttribute("label", wxString::Format("Chapter %d", d / kPerChapter + 1));
            top->AddChild(chapter);
        }
        DurodIveParameters record;
        GenerateTTID(record.DurodIveId);
        GenerateTTID(record.ImageId);
        record.ImageFile = s.folder + "/map.png";
        record.Name = wxString::Format("Durodive %d", d);
        record.GridSize = {50, 50};
        record.MapSize = {40, 30};
        for (int a = 0; a < kAreas; ++a) {
            TTID areaId;
            GenerateTTID(areaId);
            DurodIveArea area(areaId, wxString::Format("Room %d", a), wxString(), wxString());
            // Even areas are fogged, which makes 10 of the 20.
            area.Fog = a % 2 == 0;
            area.Narrate = "<p>A damp room.</p>";
            // Both rectangles shift with the area's number: a = 3 gives {30, 30, 100, 80} and
            // {130, 30, 40, 40}.
            area.Rects.push_back({a * 10, a * 10, 100, 80});
            area.Rects.push_back({a * 10 + 100, a * 10, 40, 40});
            record.MapLayout.push_back(area);
        }
        record.Save(s.Record(record.DurodIveId), nullptr, nullptr);
        // The ids are generated anew in each run, so this list is how the benchmarks find the
        // record files again.
        s.ids.push_back(record.DurodIveId);
        auto* item = new wxXmlNode(wxXML_ELEMENT_NODE, "durodive");
        item->AddAttribute("id", record.DurodIveId.str());
        item->AddAttribute("label", record.Name);
        item->AddAttribute("file", s.Record(record.DurodIveId));
        chapter->AddChild(item);
    }
    campaign.Save(s.CampaignFile(), 2);
    s.frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
    s.host = new BenchHost(s.folder);
    s.panel = new AppPanelCampaign(s.frame, *s.host);
}

// The game start's read of every record, then the page's tree.
void LoadCampaign(Scene& s)
{
    // Without this, every load after the first would keep the old records and drop the ones just
    // read.
    s.host->records.clear();
    for (const TTID& id : s.ids) {
        DurodIveParameters record;
        record.Load(s.Record(id));
        s.host->KeepDurodIveParameters(id, record);
    }
    s.panel->LoadCampaign(s.CampaignFile());
}

void BM_CampaignLoad(benchmark::State& state)
{
    for (auto _ : state)
        LoadCampaign(*g_scene);
    // Counted after the timed loop, so it costs the measurement nothing, and a load that left the
    // tree empty shows in the report.
    state.counters["items"] =
        double(g_scene->panel->GetTree()->GetChildCount(g_scene->panel->GetRootItem()));
}
BENCHMARK(BM_CampaignLoad)->Unit(benchmark::kMillisecond);

void BM_XmlLoadOnly(benchmark::State& state)
{
    for (auto _ : state) {
        // Each document is parsed and freed within the iteration, so the time includes tearing the
        // trees down.
        for (const TTID& id : g_scene->ids) {
            wxXmlDocument record(g_scene->Record(id), "UTF-8");
            benchmark::DoNotOptimize(record.GetRoot());
        }
        wxXmlDocument campaign(g_scene->CampaignFile(), "UTF-8");
        benchmark::DoNotOptimize(campaign.GetRoot());
    }
}
BENCHMARK(BM_XmlLoadOnly)->Unit(benchmark::kMillisecond);

void BM_CampaignSave(benchmark::State& state)
{
    // Loaded here, untimed, because this benchmark may be the only one chosen. With an empty map,
    // records[id] below would create blank records and write them over the files.
    LoadCampaign(*g_scene);
    // The campaign goes to a second file, which leaves campaign.xml as MakeCampaign wrote it for
    // the other benchmarks.
    const wxString copy = g_scene->folder + "/saved.xml";
    for (auto _ : state) {
        for (const TTID& id : g_scene->ids)
            g_scene->host->records[id].Save(g_scene->Record(id), nullptr, nullptr);
        g_scene->panel->Save(copy);
    }
}
BENCHMARK(BM_CampaignSave)->Unit(benchmark::kMillisecond);

void BM_XmlSaveOnly(benchmark::State& state)
{
    // Everything is parsed before the loop, so that writing alone is timed.
    std::vector<std::unique_ptr<wxXmlDocument>> records;
    for (const TTID& id : g_scene->ids)
        records.push_back(std::make_unique<wxXmlDocument>(g_scene->Record(id), "UTF-8"));
    wxXmlDocument campaign(g_scene->CampaignFile(), "UTF-8");
    const wxString copy = g_scene->folder + "/saved.xml";
    for (auto _ : state) {
        // The documents were added in the order of ids, so index i names the document and its own
        // file.
        for (size_t i = 0; i < records.size(); ++i)
            records[i]->Save(g_scene->Record(g_scene->ids[i]), 2);
        campaign.Save(copy, 2);
    }
}
BENCHMARK(BM_XmlSaveOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The toolkit sees no arguments: the benchmark library takes them all.
    wxApp::SetInstance(new wxApp());
    int toolkitArgc = 1;
    if (!wxEntryStart(toolkitArgc, argv)) {
        fprintf(stderr, "bench_campaign: no display\n");
        return 1;
    }
    // Log messages from the timed code would otherwise mix with the report or open dialogs.
    wxLog::EnableLogging(false);
    g_scene = new Scene();
    MakeCampaign(*g_scene);
    // The save benchmarks are also shown as multiples of the XML reading time; to judge saving,
    // compare their two rows with each other. If the command line leaves the anchor out, no ratios
    // are printed.
    const int status = RunWithRatios(argc, argv, "BM_XmlLoadOnly");
    g_scene->frame->Destroy();
    delete g_scene->host;
    // Recursive, as the folder still holds the record files, campaign.xml and perhaps saved.xml.
    wxDir::Remove(g_scene->folder, wxPATH_RMDIR_RECURSIVE);
    wxEntryCleanup();
    return status;
}
