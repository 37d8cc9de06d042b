// Formulas per second: our formula language on a mix of arithmetic and dice
// expressions, on formulas that carry texts (long names, text literals, text
// variables, function bodies), and on the arithmetic subset side by side with
// muparser (each formula parsed from its text every time, as sheets do, and
// muparser also with its precompiled bytecode for reference).
// muparser before the toolkit's headers, which define _UNICODE and would
// switch muparser's headers to wide texts that Debian's library lacks.
#ifdef TT_HAVE_MUPARSER
#include <muParser.h>
#endif

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "DurodIve/rules/CharParser.h"
#include "DurodIve/rules/Formula.h"
#include "TtGameLib/ttRandom.h"

namespace {

// The same formulas in both languages: variables, the four operations,
// parentheses, unary minus, min, max and floor.
const std::vector<std::string> kArithmetic = {
    "1+2*3-4/5",
    "(str-10)/2+prof",
    "floor((dex-10)/2)+level/4",
    "min(str,dex)+max(con,wis)*2",
    "-(hp-damage)*1.5+armor",
    "((level+1)*(prof+2)-(str-dex))/(wis+0.5)",
    "max(0,hp-damage)/hp*100",
    "str*dex+con*wis-level/prof+armor*2-damage",
};

// Sheet and roll formulas with dice, text and user functions.
const std::vector<std::string> kDice = {
    "_attack=d20+floor((dex-10)/2)+prof",
    "_damage=2d6+floor((str-10)/2)",
    "4d6-min(d6,d6)",
    "d20+mod(dex)+prof",
    "?d20+mod(dex)+prof",
    "tooltip 3d8+level",
    "8d6",
    "x=d100; x>50",
};

// Sheet formulas whose tokens carry texts: names longer than a short string
// holds in place, text literals and text variables joined into outputs, and
// a function defined from its body and called.
const std::vector<std::string> kText = {
    "?\"Attack: \",d20+floor((dexterity_modifier-10)/2)+proficiency_bonus",
    "?$character_name,\" hits for \",2d6+strength_modifier,\" damage\"",
    "tooltip \"Saving throw against \"+$condition_name+\": \",d20+wisdom_modifier",
    "?\"Hit points \",hit_points_current,\" of \",hit_points_maximum",
    "spell_save_difficulty=8+proficiency_bonus+wisdom_modifier; spell_save_difficulty",
    "half_of_the_value()={floor($1/2)}; half_of_the_value(hit_points_maximum)+strength_modifier",
};

void SetVariables(std::map<std::string, double>& v)
{
    v = {{"str", 16}, {"dex", 14}, {"con", 13},   {"wis", 12},   {"level", 5},
         {"prof", 3}, {"hp", 38},  {"damage", 9}, {"armor", 15}, {"x", 0}};
}

void BM_Formula_Arithmetic(benchmark::State& state)
{
    std::map<std::string, double> variables;
    SetVariables(variables);
    FormulaState formula(variables);
    double sum = 0;
    for (auto _ : state) {
        for (const std::string& text : kArithmetic)
            sum += FormulaParse(formula, text);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kArithmetic.size());
}
BENCHMARK(BM_Formula_Arithmetic);

void BM_Formula_ArithmeticAndDice(benchmark::State& state)
{
    std::map<std::string, double> variables;
    SetVariables(variables);
    FormulaState formula(variables);
    FormulaParse(formula, "mod()={floor(($1-10)/2)}");
    ttSrand(1);
    double sum = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < kArithmetic.size(); ++i) {
            sum += FormulaParse(formula, kArithmetic[i]);
            formula.Reset();  // leaves text mode after "?"
            sum += FormulaParse(formula, kDice[i]);
            formula.Reset();
        }
        formula.rolls.clear();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * (kArithmetic.size() + kDice.size()));
}
BENCHMARK(BM_Formula_ArithmeticAndDice);

void BM_Formula_Text(benchmark::State& state)
{
    std::map<std::string, double> variables = {
        {"dexterity_modifier", 14},  {"proficiency_bonus", 3},   {"strength_modifier", 3},
        {"wisdom_modifier", 1},      {"hit_points_current", 29}, {"hit_points_maximum", 38},
        {"spell_save_difficulty", 0}};
    FormulaState formula(variables);
    formula.textVariables = {{"character_name", "Aldric of the Northern Marches"},
                             {"condition_name", "poison"}};
    ttSrand(1);
    for (const std::string& text : kText) {
        FormulaParse(formula, text);
        formula.Reset();  // leaves text mode after "?"
    }
    if (!formula.error.empty()) {
        state.SkipWithError(formula.error.c_str());
        return;
    }
    double sum = 0;
    for (auto _ : state) {
        for (const std::string& text : kText) {
            sum += FormulaParse(formula, text);
            benchmark::DoNotOptimize(formula.textOutput.data());
            formula.Reset();
        }
        formula.rolls.clear();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kText.size());
}
BENCHMARK(BM_Formula_Text);

// The same mix through the character evaluator, from the toolkit's strings.
void BM_CharParser_ArithmeticAndDice(benchmark::State& state)
{
    CharParser parser(TTID("BenchBenchBenchBench"));
    const char* names[] = {"str", "dex", "con", "wis", "level", "prof", "hp", "damage", "armor"};
    const double values[] = {16, 14, 13, 12, 5, 3, 38, 9, 15};
    for (int i = 0; i < 9; ++i)
        parser.SetVariable(names[i], values[i]);
    parser.Parse("mod()={floor(($1-10)/2)}");
    std::vector<wxString> texts;
    for (size_t i = 0; i < kArithmetic.size(); ++i) {
        texts.push_back(wxString::FromUTF8(kArithmetic[i]));
        texts.push_back(wxString::FromUTF8(kDice[i]));
    }
    ttSrand(1);
    double sum = 0;
    for (auto _ : state) {
        for (const wxString& text : texts)
            sum += parser.Parse(text);
        parser.ClearRolls();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_CharParser_ArithmeticAndDice);

#ifdef TT_HAVE_MUPARSER

double Floor(double v)
{
    return std::floor(v);
}

// muparser's texts are of its own character type.
mu::string_type MuText(const std::string& ascii)
{
    return mu::string_type(ascii.begin(), ascii.end());
}

std::vector<mu::string_type> MuTexts()
{
    std::vector<mu::string_type> out;
    for (const std::string& text : kArithmetic)
        out.push_back(MuText(text));
    return out;
}

class MuParserFixture
{
  public:
    MuParserFixture()
    {
        SetVariables(m_variables);
        for (auto& v : m_variables)
            m_parser.DefineVar(MuText(v.first), &v.second);
        m_parser.DefineFun(MuText("floor"), Floor);
    }
    mu::Parser& parser() { return m_parser; }

  private:
    std::map<std::string, double> m_variables;
    mu::Parser m_parser;
};

// Parsed from the text at every evaluation, like our formulas.
void BM_MuParser_Arithmetic(benchmark::State& state)
{
    MuParserFixture mu;
    const std::vector<mu::string_type> texts = MuTexts();
    double sum = 0;
    for (auto _ : state) {
        for (const mu::string_type& text : texts) {
            mu.parser().SetExpr(text);
            sum += mu.parser().Eval();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kArithmetic.size());
}
BENCHMARK(BM_MuParser_Arithmetic);

// Reference only: one parser per formula, evaluated from its bytecode.
void BM_MuParser_ArithmeticPrecompiled(benchmark::State& state)
{
    std::vector<std::unique_ptr<MuParserFixture>> parsers;
    for (const std::string& text : kArithmetic) {
        parsers.push_back(std::make_unique<MuParserFixture>());
        parsers.back()->parser().SetExpr(MuText(text));
        parsers.back()->parser().Eval();
    }
    double sum = 0;
    for (auto _ : state) {
        for (auto& p : parsers)
            sum += p->parser().Eval();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kArithmetic.size());
}
BENCHMARK(BM_MuParser_ArithmeticPrecompiled);

// Both evaluators agree on the arithmetic subset.
bool SameResults()
{
    std::map<std::string, double> variables;
    SetVariables(variables);
    FormulaState formula(variables);
    MuParserFixture mu;
    for (const std::string& text : kArithmetic) {
        mu.parser().SetExpr(MuText(text));
        const double a = FormulaParse(formula, text);
        const double b = mu.parser().Eval();
        if (std::fabs(a - b) > 1e-9 * std::max(1.0, std::fabs(a))) {
            std::fprintf(stderr, "formula %s: ours %g, muparser %g\n", text.c_str(), a, b);
            return false;
        }
    }
    return true;
}
const bool kChecked = [] {
    if (!SameResults())
        std::abort();
    return true;
}();

#endif

}  // namespace

BENCHMARK_MAIN();
