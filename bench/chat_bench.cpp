// Drawing a chat of 5,000 rows as the chat panel's list does (each row's HTML
// built by the list, with its die pictures from the memory file system, laid
// out and drawn by the toolkit's HTML renderer) beside the same rows drawn as
// plain text lines, in one run; the report ends with the ratios. A third
// benchmark builds the rows' HTML only, to tell the building's share.
// Needs a display (scripts/xvfb).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/html/htmprint.h>
#include <wx/init.h>

#include "BenchRatios.h"
#include "DurodIve/app/ttZipResource.h"
#include "DurodIve/panels/AppPanelChat.h"
#include "DurodIve/panels/ChatHost.h"
#include "DurodIve/panels/ChatListBox.h"
#include "TtGameLib/NetMsg.h"

namespace {

constexpr int kRows = 5000;
constexpr int kWidth = 420;
constexpr int kRowHeight = 40;

const TTID kRoller("RollerRollerRoller01");

// The chat of a long evening: every row a roll of one to four dice by one
// of four members, as the game session keeps the entries.
class BenchChat : public wxFrame, public ChatHost
{
  public:
    BenchChat() : wxFrame(nullptr, wxID_ANY, "Chat", wxPoint(0, 0), wxSize(kWidth, 600))
    {
        const int sides[] = {4, 6, 8, 10, 12, 20, 100};
        for (int i = 0; i < kRows; ++i) {
            ChatEntry entry;
            entry.content = 1;
            entry.fromId = kRoller;
            const int dice = 1 + i % 4;
            const int s = sides[i % 7];
            int total = 0;
            for (int d = 0; d < dice; ++d) {
                const int value = 1 + (i * 7 + d * 13) % s;
                total += value;
                entry.diceRolls += wxString::Format("%d,%d;", s, value);
            }
            entry.message =
                wxString::Format("<b>Grim</b>:  has rolled <b>%d</b> (%dd%d)", total, dice, s);
            plain.push_back(wxString::Format("Grim:  has rolled %d (%dd%d)", total, dice, s));
            entries.push_back(entry);
        }
    }
    size_t GetChatEntryCount() const override { return entries.size(); }
    const ChatEntry& GetChatEntry(size_t index) const override { return entries.at(index); }
    wxString FormatChatMessage(size_t index, bool) override { return entries.at(index).message; }
    bool GetMemberColour(const TTID&, wxColour& colour) override
    {
        colour = wxColour(200, 40, 40);
        return true;
    }
    bool CanControl(const TTID&) const override { return true; }
    bool FindChatToken(const TTID&, ChatTokenInfo&) override { return false; }
    void SetHover(const TTID&, const wxColour&) override {}
    bool CentreOnToken(const TTID&) override { return false; }
    bool DisplaySpellEntry(const TTID&) override { return false; }
    void ChatCommand(const wxString&) override {}
    void SendObjectUpdate(const NetMsg&) override {}
    void SendChatNotice(const wxString&) override {}

    std::vector<ChatEntry> entries;
    std::vector<wxString> plain;
};

struct Scene
{
    // The program's own dice and icons.
    ttZipResource archive{TT_RUNTIME_DIR "/tavrinel.zip"};
    BenchChat* frame = new BenchChat();
    AppPanelChat* panel = new AppPanelChat(frame, *frame, &archive);
    wxBitmap target{kWidth, kRowHeight};
};

Scene* g_scene = nullptr;

// The anchor: each row's text drawn as one plain line.
void BM_PlainTextRows(benchmark::State& state)
{
    wxMemoryDC dc(g_scene->target);
    dc.SetFont(g_scene->panel->GetList()->GetFont());
    for (auto _ : state) {
        for (const wxString& line : g_scene->frame->plain) {
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            dc.SetTextForeground(*wxWHITE);
            dc.DrawText(line, 2, 2);
        }
    }
    dc.SelectObject(wxNullBitmap);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainTextRows)->Unit(benchmark::kMillisecond);

// The chat list's rows: their HTML with the die pictures, laid out and drawn.
void BM_HtmlRowsWithDice(benchmark::State& state)
{
    ChatListBox& list = *g_scene->panel->GetList();
    wxMemoryDC dc(g_scene->target);
    wxHtmlDCRenderer renderer;
    renderer.SetDC(&dc);
    renderer.SetSize(kWidth, kRowHeight);
    for (auto _ : state) {
        for (size_t n = 0; n < size_t(kRows); ++n) {
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            renderer.SetHtmlText(list.RowHtml(n));
            renderer.Render(0, 0);
        }
    }
    dc.SelectObject(wxNullBitmap);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_HtmlRowsWithDice)->Unit(benchmark::kMillisecond);

// The rows' HTML alone (pictures drawn once, then found by name).
void BM_RowHtmlOnly(benchmark::State& state)
{
    ChatListBox& list = *g_scene->panel->GetList();
    for (auto _ : state)
        for (size_t n = 0; n < size_t(kRows); ++n)
            benchmark::DoNotOptimize(list.RowHtml(n));
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RowHtmlOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The toolkit sees no arguments: the benchmark library takes them all.
    wxApp::SetInstance(new wxApp());
    int toolkitArgc = 1;
    if (!wxEntryStart(toolkitArgc, argv)) {
        fprintf(stderr, "bench_chat: no display\n");
        return 1;
    }
    wxInitAllImageHandlers();
    g_scene = new Scene();
    g_scene->panel->ShowEntries(kRows);
    const int status = RunWithRatios(argc, argv, "BM_PlainTextRows");
    g_scene->frame->Destroy();
    wxEntryCleanup();
    return status;
}
