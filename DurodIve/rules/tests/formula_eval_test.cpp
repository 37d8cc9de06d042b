// Evaluation of the formula language: operators, dice, variables, user
// functions, text output, errors and the bounds on hostile formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "DurodIve/rules/Formula.h"
#include "TtGameLib/ttRandom.h"

namespace {

class FormulaEval : public ::testing::Test
{
  protected:
    double Eval(const std::string& text) { return FormulaParse(state, text); }

    // The dice that seed would roll, as (R modulo sides) + 1 for each die.
    static std::vector<int> ExpectedRolls(uint32_t seed, const std::vector<int>& sides)
    {
        ttSrand(seed);
        std::vector<int> out;
        for (int s : sides)
            out.push_back(ttRand() % s + 1);
        ttSrand(seed);
        return out;
    }

    std::map<std::string, double> variables;
    FormulaState state{variables};
};

struct EvalCase
{
    const char* text;
    double value;
};

TEST_F(FormulaEval, OperatorsAndPrecedence)
{
    const EvalCase cases[] = {
        {"1+2", 3},
        {"1+2;", 3},
        {"1+2 \t\n", 3},
        {"2+3*4", 14},
        {"(2+3)*4", 20},
        {"1-2-3", -4},
        {"8/2/2", 2},
        {"5/2", 2.5},
        {"1|0&0", 1},  // "&" binds tighter than "|"
        {"0&1|1", 1},
        {"1+1&0", 0},  // "+" binds tighter than "&"
        {"1%2*3", 3},  // left to right at one level
        {"-1+2", 1},   // unary minus binds tightest
        {"-2%3", -2},
        {"+-+2", -2},
        {"min(4,2)", 2},
        {"max(4,2)", 4},
        {"min(2,4)", 2},
        {"max(-1,-3)", -1},
        {"floor(-1.5)", -2},
        {"ceil(-1.5)", -1},
        {"floor(2.5)+ceil(2.1)", 5},
        {"7%3", 1},
        {"-7%3", -1},
        {"7.9%3", 1},
        {"7%-3", 1},
        {"7%0", 0},
        {"7%0.5", 0},
        {"-2147483648%-1", 0},
        {"99999999999%7", -2},  // out of range: the smallest 32-bit number
        {"2&0", 0},
        {"2&3", 1},
        {"0|0", 0},
        {"0|7", 1},
        {"(0/0)&1", 1},  // not-a-number counts as non-zero
        {"((((1))))", 1},
        {"a=1;b=2;return a+b;c=9", 9},
        {"return 4", 4},
        {";;3;;", 3},
    };
    for (const EvalCase& c : cases) {
        state.error.clear();
        EXPECT_EQ(Eval(c.text), c.value) << "formula: " << c.text;
        EXPECT_EQ(state.error, "") << "formula: " << c.text;
    }
    EXPECT_TRUE(std::isinf(Eval("5/0")));
    EXPECT_TRUE(std::isnan(Eval("0/0")));
}

TEST_F(FormulaEval, SyntaxErrorsYieldZeroAndKeepEarlierEffects)
{
    const char* const errors[] = {
        "print 1",  "g(1,2,3,4)", "1+", "x = 1 2;", "(1", "1)", "min(1)", "f()=1", "\"a\"", "$x",
        "1 \xC3 2",  // a byte from 0x80 ends the input early
    };
    for (const char* text : errors) {
        state.error.clear();
        state.result = 42;
        EXPECT_EQ(Eval(text), 0) << "formula: " << text;
        EXPECT_EQ(state.result, 0) << "formula: " << text;
        EXPECT_EQ(state.error, "syntax error") << "formula: " << text;
    }

    // x := y has happened when the second "=" is rejected
    variables.clear();
    variables["y"] = 7;
    EXPECT_EQ(Eval("x = y = 1;"), 0);
    EXPECT_EQ(variables["x"], 7);

    variables.clear();
    EXPECT_EQ(Eval("x = 1 2;"), 0);
    EXPECT_EQ(variables["x"], 1);
    EXPECT_EQ(state.usedNames.count("x"), 1u);
}

TEST_F(FormulaEval, EmptyAndBlankTextsLeaveTheState)
{
    state.result = 42;
    state.error = "earlier";
    EXPECT_EQ(Eval(""), 0);
    EXPECT_EQ(state.result, 42);
    EXPECT_EQ(state.error, "earlier");
    EXPECT_EQ(Eval("   "), 42);
    EXPECT_EQ(state.error, "earlier");
}

TEST_F(FormulaEval, Variables)
{
    EXPECT_EQ(Eval("x=5"), 5);
    EXPECT_EQ(Eval("x*2"), 10);
    EXPECT_EQ(Eval("X*2"), 10);
    state.usedNames.clear();
    EXPECT_EQ(Eval("y*2"), 0);
    EXPECT_EQ(state.usedNames.count("y"), 0u);
    EXPECT_TRUE(variables.count("y") == 0);

    state.usedNames.clear();
    EXPECT_EQ(Eval("z=1;x+z+w"), 6);
    EXPECT_EQ(state.usedNames, (std::map<std::string, int32_t>{{"x", 1}, {"z", 1}}));

    // the error text survives later good statements; the driver never clears it
    EXPECT_EQ(Eval("nope(); 1"), 1);
    EXPECT_EQ(state.error, "Function not found.");
}

TEST_F(FormulaEval, DiceRollFromTheSeededGenerator)
{
    const std::vector<int> one = ExpectedRolls(5, {6});
    EXPECT_EQ(Eval("d6"), one[0]);
    ASSERT_EQ(state.rolls.size(), 1u);
    EXPECT_EQ(state.rolls[0].sides, 6);
    EXPECT_EQ(state.rolls[0].value, one[0]);

    state.rolls.clear();
    const std::vector<int> three = ExpectedRolls(1234, {6, 6, 6});
    EXPECT_EQ(Eval("3d6"), three[0] + three[1] + three[2]);
    ASSERT_EQ(state.rolls.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(state.rolls[i].sides, 6);
        EXPECT_EQ(state.rolls[i].value, three[i]);
    }

    // rolls accumulate over evaluations, in rolling order
    const std::vector<int> more = ExpectedRolls(99, {20, 100, 4});
    EXPECT_EQ(Eval("d20 + d0 * 0 + 1d4"), more[0] + more[2]);
    ASSERT_EQ(state.rolls.size(), 6u);
    EXPECT_EQ(state.rolls[3].sides, 20);
    EXPECT_EQ(state.rolls[4].sides, 100);
    EXPECT_EQ(state.rolls[4].value, more[1]);
    EXPECT_EQ(state.rolls[5].value, more[2]);

    // a die of more sides than the generator's range shows R + 1
    ttSrand(3);
    const int r = ttRand();
    ttSrand(3);
    EXPECT_EQ(Eval("d1000000"), r + 1);

    for (const DieRoll& roll : state.rolls) {
        EXPECT_GE(roll.value, 1);
        EXPECT_LE(roll.value, roll.sides);
    }
}

TEST_F(FormulaEval, TextOutputAndTooltip)
{
    variables["hp"] = 12;
    variables["dex_mod"] = 2;
    variables["prof_bonus"] = 3;
    variables["x"] = 4;
    state.textVariables["name"] = "Ayla";
    struct TextCase
    {
        const char* text;
        const char* output;
    };
    const TextCase cases[] = {
        {"?\"HP: \",hp", "HP: 12"},
        {"?\"a\"+\"b\"", "a+b"},
        {"?\"a\",\"b\"", "ab"},
        {"?1/3", "0.333333"},
        {"?d20+dex_mod+prof_bonus", "d20+5"},
        {"?\"a\"+x", "a+4"},
        {"?$name,\" rolls \",2d6", "Ayla rolls 2d6"},
        {"?hp-2,\"/\",hp", "10/12"},
        {"?\"say \\\"hi\\\"\"", "say \"hi\""},
    };
    for (const TextCase& c : cases) {
        state.Reset();
        state.error.clear();
        Eval(c.text);
        EXPECT_EQ(state.textOutput, c.output) << "formula: " << c.text;
        EXPECT_EQ(state.error, "") << "formula: " << c.text;
    }

    // after an expression item "+" continues the expression
    state.Reset();
    EXPECT_EQ(Eval("?1+\"a\""), 0);
    EXPECT_EQ(state.error, "syntax error");

    state.Reset();
    state.error.clear();
    Eval("?$nope");
    EXPECT_EQ(state.error, "$nope is not a valid variable.");
    EXPECT_EQ(state.textOutput, "");

    // outside text mode the tooltip's dice are rolled
    state.Reset();
    state.error.clear();
    state.rolls.clear();
    const std::vector<int> roll = ExpectedRolls(77, {20});
    Eval("tooltip d20");
    EXPECT_EQ(state.tooltip, std::to_string(roll[0]));
    EXPECT_EQ(state.rolls.size(), 1u);

    // once "?" is scanned, later dice terms are text: the assignment fails
    state.Reset();
    variables.erase("x");
    EXPECT_EQ(Eval("?1; x=d6"), 0);
    EXPECT_EQ(state.textOutput, "1");
    EXPECT_EQ(state.error, "syntax error");
    EXPECT_EQ(variables.count("x"), 0u);
    // the driver itself never leaves text mode
    EXPECT_TRUE(state.textMode);
    EXPECT_EQ(Eval("d6"), 0);
}

TEST_F(FormulaEval, NumberFormatting)
{
    struct FormatCase
    {
        double value;
        const char* text;
    };
    const FormatCase cases[] = {
        {3, "3"},
        {2.5, "2.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333"},
        {100, "100"},
        {0, "0"},
        {-2, "-2"},
        {0.0000001, "0"},
        {-0.0000001, "-0"},
        {1e6, "1000000"},
        {2.25e-6, "0.000002"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatFormulaNumber(c.value), c.text) << c.value;

    // large numbers keep all their digits
    const std::string big = FormatFormulaNumber(1e80);
    EXPECT_EQ(big.size(), 81u);
    EXPECT_EQ(big.substr(0, 17), "10000000000000000");
    EXPECT_EQ(FormatFormulaNumber(HUGE_VAL), "inf");
}

TEST_F(FormulaEval, UserFunctions)
{
    EXPECT_EQ(Eval("f()={$1*2}; f(4)"), 8);
    EXPECT_EQ(state.functions["f"], "$1*2");
    EXPECT_EQ(Eval("f()={$1*2}"), 0);  // a definition sets the result to 0

    EXPECT_EQ(Eval("h()={$1+$2*$3}; h(1,2,3)"), 7);
    EXPECT_EQ(Eval("h(-1,0.5,-2)"), -2);
    EXPECT_EQ(Eval("k()={7}; k()+k(1)+k(1,2)"), 21);

    // arguments are written with six decimals, inside quotes too
    Eval("t()={?\"$1\"}; t(2)");
    EXPECT_EQ(state.textOutput, "2.000000");
    state.Reset();

    // a "$2" left over is a syntax error in the body; the caller goes on
    state.error.clear();
    EXPECT_EQ(Eval("h(1,2)+5"), 5);
    EXPECT_EQ(state.error, "syntax error");

    // a body runs to the last "}" of the text
    state.error.clear();
    Eval("f()={1}; g()={2}");
    EXPECT_EQ(state.functions["f"], "1}; g()={2");
    EXPECT_EQ(state.functions.count("g"), 0u);
    EXPECT_EQ(Eval("f()"), 0);
    EXPECT_EQ(state.error, "syntax error");

    // a missing function: error text, the call yields 0, the evaluation goes on
    state.error.clear();
    EXPECT_EQ(Eval("nope(1)+2"), 2);
    EXPECT_EQ(state.error, "Function not found.");

    // an empty body yields 0
    state.error.clear();
    EXPECT_EQ(Eval("e()={}; e()+3"), 3);
    EXPECT_EQ(state.error, "");

    // the body runs in the caller's state: assignments and definitions stay
    EXPECT_EQ(Eval("s()={v=3; w()={4}}; s(); v+w()"), 7);

    // a body may redefine its own function while it runs
    EXPECT_EQ(Eval("r()={r()={2}; 1}; r()+r()"), 3);
}

// A call runs its own scanner: the outer text goes on where it stopped.
TEST_F(FormulaEval, NestedEvaluationLeavesTheOuterScannerIntact)
{
    const std::vector<int> rolls = ExpectedRolls(4242, {8, 4});
    EXPECT_EQ(Eval("f()={q=1d8; return $1*2}; x = f(3) + 10; y = 1d4; z = x + y"), 16 + rolls[1]);
    EXPECT_EQ(variables["x"], 16);
    EXPECT_EQ(variables["q"], rolls[0]);
    EXPECT_EQ(variables["y"], rolls[1]);
    EXPECT_EQ(state.error, "");
    ASSERT_EQ(state.rolls.size(), 2u);
    EXPECT_EQ(state.rolls[0].sides, 8);
    EXPECT_EQ(state.rolls[1].sides, 4);

    // the body's "?" sets the caller's output and text mode for the rest
    state.Reset();
    EXPECT_EQ(Eval("g()={?\"in\",$1; 5}; a = g(2) * 2; ?\"out \",a"), 10);
    EXPECT_EQ(state.textOutput, "out 10");
    EXPECT_EQ(variables["a"], 10);
    state.Reset();
    EXPECT_EQ(Eval("g(1); b = d6"), 0);
    EXPECT_EQ(state.error, "syntax error");
    EXPECT_EQ(variables.count("b"), 0u);
}

// A push that fills the 200th entry of the parse stack ends the parse.
TEST_F(FormulaEval, ParseStackBoundary)
{
    auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
    EXPECT_EQ(Eval(nested(195)), 1);
    EXPECT_EQ(state.error, "");
    EXPECT_EQ(Eval(nested(196)), 0);
    EXPECT_EQ(state.error, "memory exhausted");

    // each nested call has a stack of its own
    state.error.clear();
    EXPECT_EQ(Eval("p()={" + nested(190) + "}; " + nested(190).replace(190, 1, "p()")), 1);
    EXPECT_EQ(state.error, "");
}

TEST_F(FormulaEval, DiceCountIsBounded)
{
    EXPECT_EQ(Eval("1000d1"), 1000);
    EXPECT_EQ(state.rolls.size(), 1000u);
    state.rolls.clear();

    EXPECT_EQ(Eval("x=1; y=1001d6; z=3"), 0);
    EXPECT_EQ(state.error, FORMULA_ERROR_TOO_MANY_DICE);
    EXPECT_EQ(variables["x"], 1);
    EXPECT_EQ(variables.count("y"), 0u);
    EXPECT_EQ(variables.count("z"), 0u);
    EXPECT_TRUE(state.rolls.empty());

    state.error.clear();
    EXPECT_EQ(Eval("1000000000d6"), 0);
    EXPECT_EQ(state.error, FORMULA_ERROR_TOO_MANY_DICE);
    EXPECT_TRUE(state.rolls.empty());

    // and so is the number of dice of one evaluation, calls included
    std::string terms = "0";
    for (int i = 0; i < 100; ++i)
        terms += "+1000d1";
    state.error.clear();
    EXPECT_EQ(Eval(terms), 100000);
    EXPECT_EQ(state.error, "");
    state.rolls.clear();
    EXPECT_EQ(Eval("m()={1000d1}; " + terms + "+m()"), 0);
    EXPECT_EQ(state.error, FORMULA_ERROR_TOO_MANY_DICE);

    // a later evaluation starts its count afresh
    state.error.clear();
    EXPECT_EQ(Eval("m()"), 1000);
    EXPECT_EQ(state.error, "");
}

TEST_F(FormulaEval, CallNestingIsBounded)
{
    // f0 is called FORMULA_MAX_CALL_DEPTH calls deep from f31
    Eval("f0()={1}");
    for (int i = 1; i <= FORMULA_MAX_CALL_DEPTH; ++i)
        Eval("f" + std::to_string(i) + "()={f" + std::to_string(i - 1) + "()+1}");
    EXPECT_EQ(Eval("f31()"), 32);
    EXPECT_EQ(state.error, "");
    EXPECT_EQ(Eval("x=5; y=f32(); z=6"), 0);
    EXPECT_EQ(state.error, FORMULA_ERROR_CALLS_TOO_DEEP);
    EXPECT_EQ(variables["x"], 5);
    EXPECT_EQ(variables.count("y"), 0u);
    EXPECT_EQ(variables.count("z"), 0u);

    // a function that calls itself ends with the error, not with the stack
    state.error.clear();
    EXPECT_EQ(Eval("loop()={loop()+1}; loop()"), 0);
    EXPECT_EQ(state.error, FORMULA_ERROR_CALLS_TOO_DEEP);
    state.error.clear();
    EXPECT_EQ(Eval("two()={two()+two()}; two()"), 0);
    EXPECT_EQ(state.error, FORMULA_ERROR_CALLS_TOO_DEEP);

    // shallow calls that fan out are bounded by their number
    Eval("l0()={1}");
    for (int i = 1; i <= 9; ++i) {
        const std::string prev = "l" + std::to_string(i - 1) + "()";
        Eval("l" + std::to_string(i) + "()={" + prev + "+" + prev + "}");
    }
    state.error.clear();
    EXPECT_EQ(Eval("l8()"), 256);  // 511 calls
    EXPECT_EQ(state.error, "");
    EXPECT_EQ(Eval("l9()"), 0);  // 1023 calls
    EXPECT_EQ(state.error, FORMULA_ERROR_TOO_MANY_CALLS);
}

// An argument without a finite value has no text form in a formula.
TEST_F(FormulaEval, NonFiniteArgumentsAreErrors)
{
    variables["inf"] = 5;
    variables["nan"] = 6;
    Eval("id()={$1}");
    const char* const calls[] = {"id(1/0)", "id(-1/0)", "id(0/0)", "id(1, 1/0)+0"};
    for (const char* call : calls) {
        state.error.clear();
        EXPECT_EQ(Eval(call), 0) << call;
        EXPECT_EQ(state.error, FORMULA_ERROR_NOT_FINITE) << call;
    }
    // a literal too large for a real number reads as an infinity
    const std::string huge = "1" + std::string(400, '0');
    state.error.clear();
    EXPECT_EQ(Eval("id(" + huge + ")+1"), 1);
    EXPECT_EQ(state.error, FORMULA_ERROR_NOT_FINITE);
    const std::string large = "1" + std::string(300, '0');
    state.error.clear();
    EXPECT_EQ(Eval("id(" + large + ")/" + large), 1);
    EXPECT_EQ(state.error, "");
}

TEST(FormulaText, ReplaceAndLower)
{
    EXPECT_EQ(ReplaceAllText("$1+$1", "$1", "2.000000"), "2.000000+2.000000");
    EXPECT_EQ(ReplaceAllText("aaa", "a", "aa"), "aaaaaa");  // replacements are not re-examined
    EXPECT_EQ(ReplaceAllText("abc", "", "x"), "abc");
    EXPECT_EQ(LowerText("AbC_[Z]\xC3\x84"), "abc_[z]\xC3\x84");
}

}  // namespace
