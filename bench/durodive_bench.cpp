// Redraws of a durodive window's map view beside a plain stretch copy of
// the same map bitmap into a buffer of the window's size, both in every
// iteration and timed by the thread's CPU clock, each benchmark printing the
// ratio of the two ("x_copy"):
//   BM_Redraw/map:M/tokens:T   an M x M map shown whole with the players' fog
//                              over half of it and T tokens spread over it,
//                              each with three conditions, hit points and a
//                              name
//   BM_RedrawZoomedIn/tokens:T the 4096 x 4096 map with T tokens at zoom 1,
//                              where the window shows a part of the map
//   BM_RedrawOneMoving/tokens:T the 4096 x 4096 map shown whole with T
//                              tokens, one of them moved a cell to and fro
//                              before each redraw (as while it is dragged)
// Needs a display (scripts/xvfb).
#include <benchmark/benchmark.h>

#include <time.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include "BenchDurodIveHost.h"
#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "TtGameLib/TTIDGenerator.h"

namespace {

constexpr int kGrid = 64;
constexpr int kClientW = 1280;
constexpr int kClientH = 1024;

// A map of coloured cells, made in memory: an 8192^2 map is larger than a
// shared picture may be, so the window is handed the picture itself.
wxImage MapImage(int map)
{
    wxImage image(map, map, false);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < map; ++y)
        for (int x = 0; x < map; ++x, rgb += 3) {
            rgb[0] = static_cast<unsigned char>((x / kGrid) * 4);
            rgb[1] = static_cast<unsigned char>((y / kGrid) * 4);
            rgb[2] = 160;
        }
    return image;
}

// One map with one window on it; the window's frame and the window go with it.
struct Scene
{
    int map;
    int tokens;
    BenchHost host;
    wxFrame* frame = nullptr;
    WndDurodIve* window = nullptr;
    wxBitmap mapBitmap;

    Scene(int mapSize, int tokenCount, const wxImage& image, const wxBitmap& bitmap)
        : map(mapSize), tokens(tokenCount), mapBitmap(bitmap)
    {
        host.record.GridSize = ttSize(kGrid, kGrid);
        host.record.MapSize = ttSize(map / kGrid, map / kGrid);
        host.record.HasMask = true;
        frame = new wxFrame(nullptr, wxID_ANY, "Durodive");
        window = new WndDurodIve(frame, host, host.record.DurodIveId);
        window->SetAnimated(false);
        window->SetClientSize(kClientW, kClientH);
        window->UseImage(image);
        window->SetAnimated(false);
        window->View().Zoom = float(kClientH) / float(map);
        window->RevealRect(0, 0, map / 2, map, true);
        // The tokens on a square lattice over the whole map.
        const int side = std::max(1, int(std::ceil(std::sqrt(double(tokens)))));
        const int step = map / side;
        for (int i = 0; i < tokens; ++i) {
            TTID id;
            GenerateTTID(id);
            ObjectToken token(id, window, TTID("ImageImageImageImage"),
                              ttPoint((i % side) * step + step / 4, (i / side) * step + step / 4),
                              ttSize(2 * kGrid, 2 * kGrid), TTID(), uint8_t(i % 8));
            token.Owner = TTID("OtherPlayerOtherPlay");
            token.SetHitPoints(i % 20, 20);
            token.SetLabel(wxString::Format("Goblin %d", i));
            for (int c = 0; c < 3; ++c) {
                TokenCondition condition;
                GenerateTTID(condition.ConditionId);
                condition.StackLeft = c == 2;
                token.Conditions.push_back(condition);
            }
            window->AddObject(token);
        }
    }
    // At once: the window uses the host, which goes with the scene.
    ~Scene() { delete frame; }
};

// The scene of the latest benchmark, kept while the next asks for the same
// map and token count (a map of 8192^2 holds a quarter of a gigabyte).
struct Scenes
{
    std::unique_ptr<Scene> scene;
    int imageMap = 0;
    wxImage image;
    wxBitmap bitmap;
};
Scenes* g_scenes = nullptr;

Scene& SceneFor(int map, int tokens)
{
    std::unique_ptr<Scene>& scene = g_scenes->scene;
    int& imageMap = g_scenes->imageMap;
    wxImage& image = g_scenes->image;
    wxBitmap& bitmap = g_scenes->bitmap;
    if (!scene || scene->map != map || scene->tokens != tokens) {
        scene.reset();
        if (imageMap != map) {
            bitmap = wxBitmap();
            image = wxImage();
            image = MapImage(map);
            bitmap = wxBitmap(image);
            imageMap = map;
        }
        scene = std::make_unique<Scene>(map, tokens, image, bitmap);
    }
    return *scene;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The plain copy of what the window shows (the anchor), then the window's
// redraw, in every iteration.
void RunBesideCopy(benchmark::State& state, Scene& scene,
                   const std::function<void()>& beforeEach = {})
{
    wxBitmap target(kClientW, kClientH);
    wxMemoryDC dc(target);
    wxMemoryDC source(scene.mapBitmap);
    const DurodIveView& view = scene.window->View();
    const float z = view.Zoom;
    const int sw = int(float(kClientW) / z);
    const int sh = int(float(kClientH) / z);
    const int sx = int(view.Centre.x - sw * 0.5);
    const int sy = int(view.Centre.y - sh * 0.5);
    scene.window->Draw();  // the first drawing makes the cached pictures
    double copy = 0;
    double redraw = 0;
    for (auto _ : state) {
        if (beforeEach)
            beforeEach();
        const double start = ThreadCpuSeconds();
        dc.StretchBlit(0, 0, kClientW, kClientH, &source, sx, sy, sw, sh, wxCOPY);
        const double copied = ThreadCpuSeconds();
        scene.window->Draw();
        redraw += ThreadCpuSeconds() - copied;
        copy += copied - start;
    }
    source.SelectObject(wxNullBitmap);
    dc.SelectObject(wxNullBitmap);
    const double n = static_cast<double>(state.iterations());
    state.counters["copy_ms"] = copy * 1e3 / n;
    state.counters["redraw_ms"] = redraw * 1e3 / n;
    state.counters["x_copy"] = copy > 0 ? redraw / copy : 0;
}

void BM_Redraw(benchmark::State& state)
{
    RunBesideCopy(state, SceneFor(int(state.range(0)), int(state.range(1))));
}
BENCHMARK(BM_Redraw)
    ->ArgNames({"map", "tokens"})
    ->ArgsProduct({{1024, 2048, 4096, 8192}, {0, 10, 50, 100, 1000}})
    ->Unit(benchmark::kMillisecond);

void BM_RedrawZoomedIn(benchmark::State& state)
{
    Scene& scene = SceneFor(4096, int(state.range(0)));
    scene.window->View().Zoom = 1.0f;
    RunBesideCopy(state, scene);
    scene.window->View().Zoom = float(kClientH) / float(scene.map);
}
BENCHMARK(BM_RedrawZoomedIn)
    ->ArgNames({"tokens"})
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

void BM_RedrawOneMoving(benchmark::State& state)
{
    Scene& scene = SceneFor(4096, int(state.range(0)));
    // A token in the revealed half, which the players see.
    ttObject* moving = nullptr;
    for (const auto& entry : scene.window->Objects())
        if (entry.second->Position.x < scene.map / 2 - 2 * kGrid) {
            moving = entry.second.get();
            break;
        }
    if (!moving) {
        state.SkipWithError("no token in the revealed half");
        return;
    }
    const ttPoint home = moving->Position;
    int step = 0;
    RunBesideCopy(state, scene,
                  [&] { moving->Position = ttPoint(home.x + (++step % 2) * kGrid, home.y); });
    moving->Position = home;
}
BENCHMARK(BM_RedrawOneMoving)->ArgNames({"tokens"})->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The toolkit sees no arguments: the benchmark library takes them all.
    wxApp::SetInstance(new wxApp());
    int toolkitArgc = 1;
    if (!wxEntryStart(toolkitArgc, argv)) {
        fprintf(stderr, "bench_durodive: no display\n");
        return 1;
    }
    wxInitAllImageHandlers();
    g_scenes = new Scenes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_scenes;
    wxEntryCleanup();
    const int status = 0;
    return status;
}
