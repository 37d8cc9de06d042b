/*
 * Drives one evaluation: it turns the text and its arguments into a prepared copy, scans that copy
 * and lets the grammar evaluate it while parsing. Everything the evaluation reads or leaves behind
 * sits in the FormulaState, which nested function calls share with the outer evaluation. The
 * helpers below format numbers, roll dice and rewrite text.
 */
#include "DurodIve/rules/Formula.h"

#include <climits>
#include <cmath>

#include "DurodIve/rules/FormulaScanner.h"
#include "FormulaGrammar.hpp"
#include "TtGameLib/ttRandom.h"
#include "TtGameLib/ttText.h"

const char* const FORMULA_ERROR_TOO_MANY_DICE = "Too many dice.";
const char* const FORMULA_ERROR_CALLS_TOO_DEEP = "Functions nested too deeply.";
const char* const FORMULA_ERROR_TOO_MANY_CALLS = "Too many function calls.";
const char* const FORMULA_ERROR_NOT_FINITE = "Not a finite number.";
const char* const FORMULA_ERROR_NOT_EXPRESSION = "Not a single expression.";

void FormulaState::Reset()
{
    result = 0;
    textMode = false;
    textOutput.clear();
    tooltip.clear();
}

int FormulaState::SetError(const std::string& message)
{
    // Keeps just the latest message and does not stop the evaluation; Halt does that by also
    // setting the flag.
    error = message;
    return 0;
}

void FormulaState::Halt(const std::string& message)
{
    SetError(message);
    // The flag stays set until the next outermost FormulaParse, so the evaluations around a nested
    // call can see it as well.
    halted = true;
}

namespace {

bool IsTrailingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Deletes a scanner state and its buffer when the parse is over.
class ScannerGuard
{
  public:
    explicit ScannerGuard(yyscan_t scanner) : m_scanner(scanner) {}
    ~ScannerGuard()
    {
        // The buffer goes first because deleting it still needs the scanner state. It is null when
        // the parse returned before a buffer was made.
        if (m_buffer)
            yy_delete_buffer(m_buffer, m_scanner);
        FormulaScannerDestroy(m_scanner);
    }
    ScannerGuard(const ScannerGuard&) = delete;
    ScannerGuard& operator=(const ScannerGuard&) = delete;

    void SetBuffer(YY_BUFFER_STATE buffer) { m_buffer = buffer; }

  private:
    yyscan_t m_scanner;
    YY_BUFFER_STATE m_buffer = nullptr;
};

}  // namespace

double FormulaParse(FormulaState& state, const std::string& text, int argCount, double arg1,
                    double arg2, double arg3)
{
    if (text.empty())
        return 0;
    // Only the outermost evaluation starts the counters afresh. Resetting them in a nested one
    // would let each function call begin with a full allowance of dice and calls.
    if (state.callDepth == 0) {
        state.calls = 0;
        state.diceRolled = 0;
        state.halted = false;
    }

    // The arguments are written into the text; a number without a finite
    // value has no such form (it would read as a name).
    const double args[3] = {arg1, arg2, arg3};
    if (argCount > 3)
        argCount = 3;
    for (int i = 0; i < argCount; ++i) {
        if (!std::isfinite(args[i])) {
            state.SetError(FORMULA_ERROR_NOT_FINITE);
            state.result = 0;
            return 0;
        }
    }

    yyscan_t scanner = nullptr;
    if (FormulaScannerCreate(&scanner, &state) != 0) {
        state.SetError("Cannot initialize scanner");
        return 0;
    }
    ScannerGuard guard(scanner);

    std::string prepared = text;
    while (!prepared.empty() && IsTrailingSpace(prepared.back()))
        prepared.pop_back();
    if (!prepared.empty() && prepared.back() != ';')
        prepared.push_back(';');
    // With a first argument of 3, "$1*2" has become "$1*2;" and now turns into "3.000000*2;".
    // Inserted numbers hold no "$", so later passes leave them alone.
    for (int i = 0; i < argCount; ++i)
        prepared = ReplaceAllText(std::move(prepared), "$" + std::to_string(i + 1),
                                  ttFormatFixed(args[i], 6));

    // The scanner takes an int length and adds two NUL bytes to its copy, hence the margin of 2.
    if (prepared.size() > static_cast<size_t>(INT_MAX - 2)) {
        state.SetError("memory exhausted");
        state.result = 0;
        return 0;
    }
    guard.SetBuffer(yy_scan_bytes(prepared.data(), static_cast<int>(prepared.size()), scanner));
    if (FormulaGrammarParse(scanner, state) != 0)
        state.result = 0;
    return state.result;
}

std::string FormatFormulaNumber(double value)
{
    std::string s = ttFormatFixed(value, 6);
    size_t end = s.size();
    // The point stops the loop, so zeros of the whole part survive: "100.000000" shrinks to "100."
    // and then to "100".
    while (end > 1 && s[end - 1] == '0')
        --end;
    if (end > 0 && s[end - 1] == '.')
        --end;
    s.resize(end);
    return s;
}

int32_t RollDie(FormulaState& state, int32_t sides)
{
    if (sides < 1)
        return 0;
    // For six sides the remainder 0 to 5 becomes 1 to 6. The roll is recorded, but diceRolled is
    // not raised here.
    const int32_t value = ttRand() % sides + 1;
    state.rolls.push_back(DieRoll{sides, value});
    return value;
}

std::string ReplaceAllText(std::string text, const std::string& what, const std::string& by)
{
    // An empty search text matches at every position, so the loop below would never end with a
    // non-empty replacement.
    if (what.empty())
        return text;
    for (size_t pos = text.find(what); pos != std::string::npos;
         pos = text.find(what, pos + by.size()))
        text.replace(pos, what.size(), by);
    return text;
}

std::string LowerText(std::string text)
{
    // Only ASCII letters change, so the bytes of multi-byte UTF-8 characters stay intact.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}
