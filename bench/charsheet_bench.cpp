// Character sheets, each beside its reference in one run:
// - the shipped ruleset's sheet (char-common.xml and its includes) built in a
//   shown window until its items are laid out and painted, beside parsing
//   the same XML files alone;
// - the same sheet over a character file of 50 attacks and 200 pieces of
//   equipment, read and shown until both lists hold their rows, beside the
//   empty shipped sheet;
// - one variable changed in a sheet of 500 big numbers whose annotations
//   compute from it, until every dependent item shows the new value, beside
//   evaluating the same 500 formulas alone.
// The report ends with the ratios. Needs a display (scripts/xvfb).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xml/xml.h>

#include "BenchRatios.h"
#include "DurodIve/charsheet/WndCharSheetXml.h"
#include "DurodIve/charsheet/ttSheetItemAttackList.h"
#include "DurodIve/charsheet/ttSheetItemBigInt.h"
#include "DurodIve/charsheet/ttSheetItemEquipmentList.h"
#include "DurodIve/rules/CharParser.h"
#include "DurodIve/rules/PickListStore.h"

namespace {

constexpr int kItems = 500;
constexpr int kAttacks = 50;
constexpr int kPieces = 200;

const TTID& CharacterId()
{
    static const TTID id("BenchBenchBenchBench");
    return id;
}

wxString SheetFile()
{
    return wxString(TT_RULES_DIR) + "/Sample/char-common.xml";
}

// The definition files of the shipped sheet, in the order they are read.
std::vector<wxString> SheetFiles()
{
    const wxString folder = wxString(TT_RULES_DIR) + "/Sample/";
    return {folder + "char-common.xml", folder + "sheet/rules.xml", folder + "sheet/identity.xml",
            folder + "sheet/abilities.xml", folder + "sheet/gear.xml"};
}

// A sheet of kItems big numbers, each annotated with a formula of "base".
wxString WriteLargeSheet()
{
    wxString items;
    for (int i = 0; i < kItems; ++i)
        items += wxString::Format(
            "<bignum var='v%d' annotate_style='1' annotate_expr='floor((base+%d-10)/2)'/>", i, i);
    const wxString path = wxFileName::CreateTempFileName("tt-bench-sheet");
    wxFFile file(path, "w");
    file.Write("<defs><sheet><horizontal_box><bignum var='base'/></horizontal_box><vertical_box>" +
               items + "</vertical_box></sheet></defs>");
    file.Close();
    return path;
}

struct SheetWindow
{
    SheetWindow()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Sheet", wxPoint(0, 0), wxSize(1200, 900));
        sheet = new WndCharSheetXml(frame, parser, pickLists, wxID_ANY, wxDefaultPosition,
                                    wxDefaultSize, 0, "sheet");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(sheet, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
    }
    ~SheetWindow() { frame->Destroy(); }
    // Lets the window lay itself out and paint.
    void Show()
    {
        frame->Layout();
        sheet->Update();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->ProcessIdle();
    }

    CharParser parser{CharacterId()};
    PickListStore pickLists;
    wxFrame* frame;
    WndCharSheetXml* sheet;
};

void BM_ParseShippedSheetXml(benchmark::State& state)
{
    const std::vector<wxString> files = SheetFiles();
    for (auto _ : state) {
        for (const wxString& file : files) {
            wxXmlDocument doc;
            benchmark::DoNotOptimize(doc.Load(file, "UTF-8"));
        }
    }
}
BENCHMARK(BM_ParseShippedSheetXml)->Unit(benchmark::kMillisecond);

void BM_BuildShippedSheetUntilShown(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = std::make_unique<SheetWindow>();
        if (!window->sheet->LoadSheet(SheetFile(), wxString()))
            state.SkipWithError("the shipped sheet does not load");
        window->Show();
        state.PauseTiming();
        window.reset();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildShippedSheetUntilShown)->Unit(benchmark::kMillisecond);

// A character file of kAttacks attacks and kPieces pieces of equipment.
wxString WriteCharacterWithLists()
{
    const wxString path = wxFileName::CreateTempFileName("tt-bench-character");
    CharParser parser(CharacterId());
    PickListStore pickLists;
    wxFrame frame(nullptr, wxID_ANY, "Character");
    auto* sheet = new WndCharSheetXml(&frame, parser, pickLists, wxID_ANY, wxDefaultPosition,
                                      wxDefaultSize, 0, "sheet");
    for (int i = 0; i < kAttacks; ++i) {
        ttAttackListItem attack;
        attack.AttackId = TTID::Generate();
        attack.Name = wxString::Format("Attack %d", i);
        attack.AttackBonus = "might+2";
        attack.Damage = "1d8+might";
        attack.DamageType = "Slashing";
        sheet->AppendListItem(nullptr, "#attack_item", attack.ToText());
    }
    for (int i = 0; i < kPieces; ++i) {
        ttEquipListItem piece;
        piece.ItemId = TTID::Generate();
        piece.Name = wxString::Format("Piece %d", i);
        piece.Equipped = i % 2 == 0;
        piece.Quantity = 1 + i % 3;
        piece.Weight = 0.5f * float(i % 7);
        sheet->SetListItem(nullptr, "@equipment", wxString::FromUTF8(piece.ItemId.ToText()),
                           piece.ToText());
    }
    sheet->SaveCharacter(path);
    return path;
}

void BM_BuildShippedSheetWithListsUntilShown(benchmark::State& state)
{
    const wxString character = WriteCharacterWithLists();
    for (auto _ : state) {
        auto window = std::make_unique<SheetWindow>();
        if (!window->sheet->LoadSheet(SheetFile(), wxString()) ||
            !window->sheet->LoadCharacter(character))
            state.SkipWithError("the shipped sheet or the character does not load");
        window->Show();
        int attacks = 0;
        int pieces = 0;
        for (ttSheetItem* item : window->sheet->GetItems()) {
            if (auto* list = dynamic_cast<ttSheetItemAttackList*>(item))
                attacks = list->GetList()->GetRowCount();
            if (auto* list = dynamic_cast<ttSheetItemEquipmentList*>(item))
                pieces = list->GetList()->GetRowCount();
        }
        if (attacks != kAttacks || pieces != kPieces)
            state.SkipWithError("the lists do not show the character's rows");
        state.PauseTiming();
        window.reset();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
    wxRemoveFile(character);
}
BENCHMARK(BM_BuildShippedSheetWithListsUntilShown)->Unit(benchmark::kMillisecond);

void BM_EvaluateFormulasAlone(benchmark::State& state)
{
    CharParser parser(CharacterId());
    std::vector<wxString> formulas;
    for (int i = 0; i < kItems; ++i)
        formulas.push_back(wxString::Format("floor((base+%d-10)/2)", i));
    int base = 10;
    for (auto _ : state) {
        parser.SetVariable("base", ++base);
        double sum = 0;
        for (const wxString& formula : formulas)
            sum += parser.Parse(formula);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EvaluateFormulasAlone)->Unit(benchmark::kMillisecond);

void BM_ChangeOneVariableUntilShown(benchmark::State& state)
{
    const wxString file = WriteLargeSheet();
    SheetWindow window;
    if (!window.sheet->LoadSheet(file, wxString()))
        state.SkipWithError("the large sheet does not load");
    window.Show();
    std::vector<ttSheetItemBigInt*> items;
    for (ttSheetItem* item : window.sheet->GetItems())
        if (auto* number = dynamic_cast<ttSheetItemBigInt*>(item))
            if (number->GetAnnotationLine())
                items.push_back(number);
    int base = 10;
    for (auto _ : state) {
        ++base;
        window.sheet->SetVariable(nullptr, "base", wxString::Format("%d", base), TREAT_AS_INT);
        window.Show();
        // The last item's line shows the new value.
        const int last = (base + kItems - 1 - 10) / 2;
        if (items.empty() || items.back()->GetAnnotationLine()->GetLabel() !=
                                 wxString::Format(last > 0 ? "+%d" : "%d", last))
            state.SkipWithError("a dependent item does not show the change");
    }
    wxRemoveFile(file);
}
BENCHMARK(BM_ChangeOneVariableUntilShown)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The toolkit sees no arguments: the benchmark library takes them all.
    wxApp::SetInstance(new wxApp());
    int toolkitArgc = 1;
    if (!wxEntryStart(toolkitArgc, argv)) {
        fprintf(stderr, "bench_charsheet: no display\n");
        return 1;
    }
    wxLog::SetLogLevel(wxLOG_Warning);
    const int status = RunWithRatios(argc, argv, "BM_ParseShippedSheetXml");
    wxEntryCleanup();
    return status;
}
