// The formula and dice language of character sheets: the state that an
// evaluation reads and changes, and the driver that evaluates one formula text.
//
// A formula is a sequence of statements separated by ";": expressions,
// assignments, function definitions, text output ("?") and tooltip output.
// Evaluation happens while parsing; formula errors never throw, they leave an
// error text in the state and make the evaluation yield 0.
//
// Not locked: every evaluation runs on the GUI thread.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// One recorded die: its number of sides and the value it showed (1 to sides).
struct DieRoll
{
    int32_t sides = 0;
    int32_t value = 0;
};

// The value the scanner gives with a token. A token writes only its own
// fields; the others keep what an earlier token left. (The parser carries a
// smaller value of its own on its stack, with the texts kept aside.)
struct FormulaValue
{
    double value = 0;   // a number literal
    int32_t sides = 0;  // sides of each die of a dice term
    std::string text;   // identifier (lower-cased), text literal or body contents
    int32_t count = 0;  // number of dice of a dice term
};

// Bounds on the work one evaluation may do. Past any of them the evaluation
// ends with an error text and yields 0, like a syntax error.
constexpr int32_t FORMULA_MAX_DICE_PER_TERM = 1000;
constexpr int64_t FORMULA_MAX_DICE_PER_EVALUATION = 100000;
constexpr int FORMULA_MAX_CALL_DEPTH = 32;  // user functions calling user functions
constexpr int FORMULA_MAX_CALLS_PER_EVALUATION = 1000;

// The error texts of the bounds above, and of a non-finite number that would
// have to be written into a formula.
extern const char* const FORMULA_ERROR_TOO_MANY_DICE;   // "Too many dice."
extern const char* const FORMULA_ERROR_CALLS_TOO_DEEP;  // "Functions nested too deeply."
extern const char* const FORMULA_ERROR_TOO_MANY_CALLS;  // "Too many function calls."
extern const char* const FORMULA_ERROR_NOT_FINITE;      // "Not a finite number."
// The error text of a text refused where only one expression may stand.
extern const char* const FORMULA_ERROR_NOT_EXPRESSION;  // "Not a single expression."

// The state shared by an evaluation and every nested evaluation it starts
// (user-function calls). The numeric variables belong to the owner of the
// state (the character evaluator); all maps order their keys byte by byte.
struct FormulaState
{
    explicit FormulaState(std::map<std::string, double>& variables) : variables(variables) {}
    FormulaState(const FormulaState&) = delete;
    FormulaState& operator=(const FormulaState&) = delete;

    // Result 0, text mode off, text output and tooltip emptied.
    void Reset();
    // Stores the message as the error text; answers 0.
    int SetError(const std::string& message);

    // Names the evaluation assigned, or read while they existed (value 1).
    std::map<std::string, int32_t> usedNames;
    // Names the evaluation assigned (a subset of usedNames).
    std::set<std::string> assignedNames;
    std::map<std::string, double>& variables;
    // User functions: name -> body text.
    std::map<std::string, std::string> functions;
    // Set by the scanner at every "?": dice terms then stay text.
    bool textMode = false;
    double result = 0;
    // Every die rolled, in rolling order; only its owner clears it.
    std::vector<DieRoll> rolls;
    // The last error text; empty when none.
    std::string error;
    // The text of the last "?" statement and of the last "tooltip" statement.
    std::string textOutput;
    std::string tooltip;
    // Text variables, read in formulas as "$" followed by the name.
    std::map<std::string, std::string> textVariables;

    // Bookkeeping of the evaluation in progress (see the bounds above).
    // FormulaParse starts it afresh at every outermost evaluation.
    int callDepth = 0;
    int calls = 0;
    int64_t diceRolled = 0;
    bool halted = false;

    // Ends the whole evaluation, the outer ones of a nested call included.
    void Halt(const std::string& message);
};

// Evaluates the text on the state and answers the state's result (0 when the
// text is empty, and after any error that ends the evaluation). "$1" to "$3"
// in the text are replaced by the first argCount arguments, written with six
// decimals. The state is not reset: results, outputs and the error text keep
// what earlier evaluations left unless the caller resets them.
double FormulaParse(FormulaState& state, const std::string& text, int argCount = 0, double arg1 = 0,
                    double arg2 = 0, double arg3 = 0);

// The value written with six decimals, trailing zeros and a trailing point
// dropped: 3 gives "3", 2.5 "2.5", 1/3 "0.333333", -0.0000001 "-0".
std::string FormatFormulaNumber(double value);

// Rolls one die of the given sides from the process generator and records it.
// Sides below 1 roll nothing and answer 0.
int32_t RollDie(FormulaState& state, int32_t sides);

// Every occurrence of what replaced by by, scanning on after each replacement.
std::string ReplaceAllText(std::string text, const std::string& what, const std::string& by);

// A-Z turned into a-z; every other byte unchanged.
std::string LowerText(std::string text);
