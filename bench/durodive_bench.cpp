// A full redraw of a durodive window's map view (a 4096 x 4096 map shown
// whole, the players' fog over half of it and 50 tokens with conditions and
// hit-point bars) beside a plain stretch copy of the same map bitmap into a
// buffer of the same size, in one run, and the redraw without the tokens to
// tell their share; the report ends with the ratios.
// Needs a display (scripts/xvfb).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include "BenchDurodIveHost.h"
#include "BenchRatios.h"
#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/ObjectToken.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "TtGameLib/TTIDGenerator.h"

namespace {

constexpr int kMap = 4096;
constexpr int kGrid = 64;
constexpr int kClientW = 1280;
constexpr int kClientH = 1024;
constexpr int kTokens = 50;

// A map of coloured cells as PNG bytes.
std::string MapPng()
{
    wxImage image(kMap, kMap);
    unsigned char* rgb = image.GetData();
    for (int y = 0; y < kMap; ++y)
        for (int x = 0; x < kMap; ++x, rgb += 3) {
            rgb[0] = static_cast<unsigned char>((x / kGrid) * 4);
            rgb[1] = static_cast<unsigned char>((y / kGrid) * 4);
            rgb[2] = 160;
        }
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(&bytes[0], bytes.size());
    return bytes;
}

struct Scene
{
    BenchHost host;
    wxFrame* frame = nullptr;
    WndDurodIve* window = nullptr;
    WndDurodIve* bare = nullptr;  // the same map and fog without tokens
    wxBitmap map;

    WndDurodIve* open()
    {
        auto* w = new WndDurodIve(frame, host, host.record.DurodIveId);
        w->SetAnimated(false);
        w->SetClientSize(kClientW, kClientH);
        w->DoImageUpdate();
        w->SetAnimated(false);
        w->View().Zoom = float(kClientH) / float(kMap);
        w->RevealRect(0, 0, kMap / 2, kMap, true);
        return w;
    }

    Scene()
    {
        wxInitAllImageHandlers();
        host.bytes = MapPng();
        host.record.GridSize = ttSize(kGrid, kGrid);
        host.record.MapSize = ttSize(kMap / kGrid, kMap / kGrid);
        host.record.HasMask = true;
        frame = new wxFrame(nullptr, wxID_ANY, "Durodive");
        window = open();
        bare = open();
        for (int i = 0; i < kTokens; ++i) {
            TTID id;
            GenerateTTID(id);
            ObjectToken token(id, window, TTID("ImageImageImageImage"),
                              ttPoint((i % 10) * 6 * kGrid + kGrid, (i / 10) * 12 * kGrid + kGrid),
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
        wxImage image;
        wxMemoryInputStream in(host.bytes.data(), host.bytes.size());
        image.LoadFile(in, wxBITMAP_TYPE_PNG);
        map = wxBitmap(image);
    }
};

Scene* g_scene = nullptr;

void BM_MapStretchCopy(benchmark::State& state)
{
    wxBitmap target(kClientW, kClientH);
    wxMemoryDC dc(target);
    wxMemoryDC source(g_scene->map);
    const float z = g_scene->window->View().Zoom;
    const int sw = int(float(kClientW) / z);
    const int sh = int(float(kClientH) / z);
    const int sx = int(kMap * 0.5 - sw * 0.5);
    const int sy = int(kMap * 0.5 - sh * 0.5);
    for (auto _ : state)
        dc.StretchBlit(0, 0, kClientW, kClientH, &source, sx, sy, sw, sh, wxCOPY);
    source.SelectObject(wxNullBitmap);
    dc.SelectObject(wxNullBitmap);
}
BENCHMARK(BM_MapStretchCopy)->Unit(benchmark::kMillisecond);

void BM_FullRedraw(benchmark::State& state)
{
    for (auto _ : state)
        g_scene->window->Draw();
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

// What the tokens add: the same redraw without them.
void BM_RedrawWithoutTokens(benchmark::State& state)
{
    for (auto _ : state)
        g_scene->bare->Draw();
}
BENCHMARK(BM_RedrawWithoutTokens)->Unit(benchmark::kMillisecond);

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
    g_scene = new Scene();
    const int status = RunWithRatios(argc, argv, "BM_MapStretchCopy");
    g_scene->frame->Destroy();
    wxEntryCleanup();
    return status;
}
