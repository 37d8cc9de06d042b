%code top {
// Grammar of the formula language, with the action of every rule. Generated
// into an LALR(1) parser that evaluates while it parses: there is no syntax
// tree, a rule's action runs as soon as the rule is recognised.
}

%code requires {
#include <cstdint>

#include "DurodIve/rules/Formula.h"

class FormulaTexts;

// The value of every grammar symbol, copied at every shift and reduce: small
// and trivially copyable. A symbol with a text (an identifier, a text literal,
// a body, a text item or a text list) holds the index of its text among the
// texts of the parse. Like the scanner's token value, a token sets only its
// own fields.
struct FormulaSymbol
{
    double value = 0;   // a number literal; the value of an expression
    int32_t count = 0;  // number of dice of a dice term
    int32_t sides = 0;  // sides of each die of a dice term
    uint32_t text = 0;  // index of the symbol's text in the parse's FormulaTexts
};

// Bison is not told that the type is trivial (FGSTYPE_IS_TRIVIAL), so the
// parse stack is never moved: it is full at 200 entries.
#define FGSTYPE FormulaSymbol
#define FGSTYPE_IS_DECLARED 1

#ifndef YY_TYPEDEF_YY_SCANNER_T
#define YY_TYPEDEF_YY_SCANNER_T
typedef void* yyscan_t;
#endif
}

%code provides {
// Parses the current buffer of the scanner on the state: 0 when the text was
// accepted, 1 after a syntax error (or an evaluation that was ended), 2 when
// the parse stack was exhausted.
int FormulaGrammarParse(yyscan_t scanner, FormulaState& state);
}

%code {
#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "DurodIve/rules/FormulaScanner.h"

static_assert(std::is_trivially_copyable<FormulaSymbol>::value,
              "the parser copies a symbol's value at every shift and reduce");

// Every text a grammar symbol of one parse refers to. A text belongs to the
// one symbol that holds its index, so a rule may change the texts of its
// symbols in place; all of them live until the parse ends.
class FormulaTexts
{
  public:
    // Stores the text; answers its index.
    uint32_t Add(std::string text)
    {
        if (m_texts.empty())
            m_texts.reserve(16);
        m_texts.push_back(std::move(text));
        return static_cast<uint32_t>(m_texts.size() - 1);
    }

    // The text of an index that Add answered. Valid until the next Add.
    std::string& operator[](uint32_t index) { return m_texts[index]; }

  private:
    std::vector<std::string> m_texts;
};

namespace {

// Scans the next token into a grammar symbol: the fields that the token sets,
// with its text moved into the texts of the parse.
int NextSymbol(FormulaSymbol* symbol, yyscan_t scanner, FormulaTexts& texts)
{
    FormulaValue token;
    const int code = FormulaNextToken(&token, scanner);
    switch (code) {
        case NUMBER:
            symbol->value = token.value;
            break;
        case DICE:
            symbol->count = token.count;
            symbol->sides = token.sides;
            break;
        case ID:
        case TEXT:
        case BODY:
            symbol->text = texts.Add(std::move(token.text));
            break;
        default:
            break;
    }
    return code;
}

}  // namespace

#define fglex NextSymbol

// The parse stack holds 200 entries and never grows.
#define YYINITDEPTH 200
#define YYMAXDEPTH 200

namespace {

void fgerror(yyscan_t, FormulaState& state, FormulaTexts&, const char* message)
{
    state.SetError(message);
}

// An operand of "%": truncated toward zero; outside the signed 32-bit range,
// or not a number, it becomes the smallest signed 32-bit number.
int32_t ModuloOperand(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

double Modulo(double a, double b)
{
    const int32_t x = ModuloOperand(a);
    const int32_t y = ModuloOperand(b);
    // A zero divisor gives 0; any number divided by -1 leaves 0, which also
    // keeps the smallest number divided by -1 from overflowing.
    if (y == 0 || y == -1)
        return 0;
    return x % y;
}

// Rolls a dice term; false when it exceeds the bounds and ended the evaluation.
bool RollDice(FormulaState& state, int32_t count, int32_t sides, double& value)
{
    if (count > FORMULA_MAX_DICE_PER_TERM ||
        state.diceRolled + count > FORMULA_MAX_DICE_PER_EVALUATION) {
        state.Halt(FORMULA_ERROR_TOO_MANY_DICE);
        return false;
    }
    state.diceRolled += count;
    uint32_t sum = 0;  // added up as a signed 32-bit number
    for (int32_t i = 0; i < count; ++i)
        sum += static_cast<uint32_t>(RollDie(state, sides));
    value = static_cast<int32_t>(sum);
    return true;
}

// Calls a user function: its body is evaluated on the same state, with the
// arguments as "$1" to "$3".
double CallFunction(FormulaState& state, const std::string& name, int argCount, double a,
                    double b, double c)
{
    const auto it = state.functions.find(name);
    if (it == state.functions.end()) {
        state.SetError("Function not found.");
        return 0;
    }
    if (state.callDepth >= FORMULA_MAX_CALL_DEPTH) {
        state.Halt(FORMULA_ERROR_CALLS_TOO_DEEP);
        return 0;
    }
    if (++state.calls > FORMULA_MAX_CALLS_PER_EVALUATION) {
        state.Halt(FORMULA_ERROR_TOO_MANY_CALLS);
        return 0;
    }
    const std::string body = it->second;  // the body may redefine its own function
    struct Depth
    {
        explicit Depth(int& depth) : depth(depth) { ++depth; }
        ~Depth() { --depth; }
        int& depth;
    } depth(state.callDepth);
    return FormulaParse(state, body, argCount, a, b, c);
}

double ReadVariable(FormulaState& state, const std::string& name)
{
    const auto it = state.variables.find(name);
    if (it == state.variables.end())
        return 0;
    state.usedNames[name] = 1;
    return it->second;
}

std::string ReadTextVariable(FormulaState& state, const std::string& name)
{
    const auto it = state.textVariables.find(name);
    if (it == state.textVariables.end()) {
        state.SetError("$" + name + " is not a valid variable.");
        return std::string();
    }
    return it->second;
}

}  // namespace

// A call that ended the whole evaluation (a bound was reached) ends this
// parse as well.
#define CALL(target, ...)                                  \
    do {                                                   \
        (target) = CallFunction(state, __VA_ARGS__);       \
        if (state.halted)                                  \
            YYABORT;                                       \
    } while (0)
}

%define api.prefix {fg}
%define api.pure full
%lex-param {yyscan_t scanner} {FormulaTexts& texts}
%parse-param {yyscan_t scanner} {FormulaState& state} {FormulaTexts& texts}

%token NUMBER 258 DICE 259 ID 260 TEXT 261 BODY 262
%token MIN 263 MAX 264 FLOOR 265 CEIL 266 PRINT 267 TOOLTIP 268 RETURN 269
%token UNARY 270

%left '|'
%left '&'
%left '+' '-'
%left '*' '/' '%'
%precedence UNARY

/* "+" after an expression item of a text list continues the expression. */
%expect 1

%start statements

%%

statements
    : %empty
    | statements ';'
    | statements statement ';'
    | statements statement ';' error    { yyerrok; }
    ;

statement
    : expression                        { state.result = $1.value; }
    | ID '=' expression                 {
                                            state.result = $3.value;
                                            state.variables[texts[$1.text]] = $3.value;
                                            state.usedNames[texts[$1.text]] = 1;
                                            state.assignedNames.insert(texts[$1.text]);
                                        }
    | ID '(' ')' '=' BODY               {
                                            state.result = 0;
                                            state.functions[texts[$1.text]] = texts[$5.text];
                                        }
    | '?' text_list                     { state.textOutput = texts[$2.text]; }
    | TOOLTIP text_list                 { state.tooltip = texts[$2.text]; }
    | RETURN expression                 { state.result = $2.value; }
    ;

expression
    : '(' expression ')'                { $$.value = $2.value; }
    | MIN '(' expression ',' expression ')'
                                        { $$.value = $5.value > $3.value ? $3.value : $5.value; }
    | MAX '(' expression ',' expression ')'
                                        { $$.value = $3.value > $5.value ? $3.value : $5.value; }
    | FLOOR '(' expression ')'          { $$.value = std::floor($3.value); }
    | CEIL '(' expression ')'           { $$.value = std::ceil($3.value); }
    | expression '*' expression         { $$.value = $1.value * $3.value; }
    | expression '/' expression         { $$.value = $1.value / $3.value; }
    | expression '%' expression         { $$.value = Modulo($1.value, $3.value); }
    | expression '+' expression         { $$.value = $1.value + $3.value; }
    | expression '-' expression         { $$.value = $1.value - $3.value; }
    | expression '&' expression         { $$.value = $1.value != 0 && $3.value != 0 ? 1 : 0; }
    | expression '|' expression         { $$.value = $1.value != 0 || $3.value != 0 ? 1 : 0; }
    | '-' expression %prec UNARY        { $$.value = -$2.value; }
    | '+' expression %prec UNARY        { $$.value = $2.value; }
    | ID '(' ')'                        { CALL($$.value, texts[$1.text], 0, 0, 0, 0); }
    | ID '(' expression ')'             { CALL($$.value, texts[$1.text], 1, $3.value, 0, 0); }
    | ID '(' expression ',' expression ')'
                                        { CALL($$.value, texts[$1.text], 2, $3.value, $5.value, 0); }
    | ID '(' expression ',' expression ',' expression ')'
                                        { CALL($$.value, texts[$1.text], 3, $3.value, $5.value, $7.value); }
    | ID                                { $$.value = ReadVariable(state, texts[$1.text]); }
    | NUMBER
    | DICE                              {
                                            if (!RollDice(state, $1.count, $1.sides, $$.value))
                                                YYABORT;
                                        }
    ;

/* A text list grows in the text of its first item. */
text_list
    : text_item                         { $$.text = $1.text; }
    | text_list ',' text_item           {
                                            texts[$1.text] += texts[$3.text];
                                            $$.text = $1.text;
                                        }
    | text_list '+' text_item           {
                                            std::string& list = texts[$1.text];
                                            list += '+';
                                            list += texts[$3.text];
                                            $$.text = $1.text;
                                        }
    ;

text_item
    : '$' ID                            { $$.text = texts.Add(ReadTextVariable(state, texts[$2.text])); }
    | TEXT                              { $$.text = $1.text; }
    | expression                        { $$.text = texts.Add(FormatFormulaNumber($1.value)); }
    ;

%%

int FormulaGrammarParse(yyscan_t scanner, FormulaState& state)
{
    FormulaTexts texts;
    return fgparse(scanner, state, texts);
}
