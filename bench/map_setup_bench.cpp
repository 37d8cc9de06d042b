// Putting the shipped 4096 x 4096 ready-made map ("Sunken Keep") on the table,
// in one run: opening its durodive window until the map is drawn on the
// referee's page and on a player's page (fogged), beside decoding the same
// picture alone; and the image preview's zoom steps over the picture (each
// step renders the preview's picture with its grid), beside one plain scale
// of the whole picture. The report ends with the ratios to the decode. The
// counters give the largest picture the preview held and the process's peak
// resident size after each benchmark.
// Needs a display (scripts/xvfb) and the shipped ruleset (the build draws it).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include "BenchDurodIveHost.h"
#include "BenchRatios.h"
#include "DurodIve/durodive/ImagePreview.h"
#include "DurodIve/durodive/InstantDurodIveFiles.h"
#include "DurodIve/durodive/WndDurodIve.h"

namespace {

constexpr int kClientW = 1280;
constexpr int kClientH = 1024;
const char* const kKeep = TT_RULES_DIR "/Sample/instant-durodives/sunken-keep.kqx";

struct Scene
{
    BenchHost host;
    wxFrame* frame = nullptr;
    wxImage picture;
    bool ok = false;

    Scene()
    {
        wxInitAllImageHandlers();
        ok = LoadInstantDurodIve(kKeep, host.record) == InstantLoad::Loaded;
        std::ifstream in(host.record.ImageFile.utf8_string(), std::ios::binary);
        host.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ok = ok && !host.bytes.empty();
        wxMemoryInputStream stream(host.bytes.data(), host.bytes.size());
        ok = ok && picture.LoadFile(stream, wxBITMAP_TYPE_PNG);
        frame = new wxFrame(nullptr, wxID_ANY, "Map");
        frame->SetClientSize(kClientW, kClientH);
    }
};

Scene* g_scene = nullptr;

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_DecodeMapPicture(benchmark::State& state)
{
    for (auto _ : state) {
        wxMemoryInputStream in(g_scene->host.bytes.data(), g_scene->host.bytes.size());
        wxImage image;
        benchmark::DoNotOptimize(image.LoadFile(in, wxBITMAP_TYPE_PNG));
    }
    state.counters["peak_MiB"] = double(PeakKiB()) / 1024;
}
BENCHMARK(BM_DecodeMapPicture)->Unit(benchmark::kMillisecond);

// A page's window made over the record, its picture taken from the
// resources, shown whole and drawn once.
void OpenPage(benchmark::State& state, bool referee)
{
    g_scene->host.referee = referee;
    for (auto _ : state) {
        auto* window =
            new WndDurodIve(g_scene->frame, g_scene->host, g_scene->host.record.DurodIveId);
        window->SetAnimated(false);
        window->SetClientSize(kClientW, kClientH);
        window->DoImageUpdate();
        if (!window->IsImageReady())
            state.SkipWithError("the map did not load");
        window->View().Zoom = float(kClientH) / 4096.0f;
        window->Draw();
        state.PauseTiming();
        window->Destroy();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = double(PeakKiB()) / 1024;
}

void BM_RefereePageDrawn(benchmark::State& state)
{
    OpenPage(state, true);
}
BENCHMARK(BM_RefereePageDrawn)->Unit(benchmark::kMillisecond);

void BM_PlayerPageDrawn(benchmark::State& state)
{
    OpenPage(state, false);
}
BENCHMARK(BM_PlayerPageDrawn)->Unit(benchmark::kMillisecond);

void BM_PlainScale(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_scene->picture.Scale(1024, 1024, wxIMAGE_QUALITY_NORMAL));
    state.counters["peak_MiB"] = double(PeakKiB()) / 1024;
}
BENCHMARK(BM_PlainScale)->Unit(benchmark::kMillisecond);

// From 1/32 up to 4, one render per step, with the picture's grid.
void BM_PreviewZoomSteps(benchmark::State& state)
{
    auto* preview =
        new ImagePreview(g_scene->frame, wxID_ANY, wxString(), wxDefaultPosition, wxSize(512, 512));
    preview->SetSize(512, 512);
    preview->SetCellSize({64, 64});
    int64_t largest = 0;
    for (auto _ : state) {
        preview->SetImage(g_scene->picture);
        for (int i = 0; i < 5; ++i)
            preview->Zoom(true);
        for (int i = 0; i < 7; ++i) {
            preview->Zoom(false);
            const wxSize held = preview->GetPicture()->GetSize();
            largest = std::max<int64_t>(largest, int64_t(held.x) * held.y * 4);
        }
    }
    state.counters["largest_picture_MiB"] = double(largest) / (1024 * 1024);
    state.counters["peak_MiB"] = double(PeakKiB()) / 1024;
    preview->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_PreviewZoomSteps)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new wxApp());
    int toolkitArgc = 1;
    if (!wxEntryStart(toolkitArgc, argv)) {
        fprintf(stderr, "bench_map_setup: no display\n");
        return 1;
    }
    g_scene = new Scene();
    if (!g_scene->ok) {
        fprintf(stderr, "bench_map_setup: cannot read %s\n", kKeep);
        return 1;
    }
    const int status = RunWithRatios(argc, argv, "BM_DecodeMapPicture");
    g_scene->frame->Destroy();
    wxEntryCleanup();
    return status;
}
