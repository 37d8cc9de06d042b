// Tokens of the formula language: codes, patterns, longest match and text mode.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "DurodIve/rules/Formula.h"
#include "DurodIve/rules/FormulaScanner.h"
#include "FormulaGrammar.hpp"

namespace {

// One token as text: "ID min", "DICE 3d6", "'('", "#13".
std::string Describe(int code, const FormulaValue& v)
{
    // The grammar's named tokens are spelled out first, each with just the fields of v that this
    // kind of token fills. Other codes fall through to the single-byte forms below.
    switch (code) {
        case NUMBER:
            return "NUMBER " + FormatFormulaNumber(v.value);
        case DICE:
            return "DICE " + std::to_string(v.count) + "d" + std::to_string(v.sides);
        case ID:
            return "ID " + v.text;
        case TEXT:
            return "TEXT " + v.text;
        case BODY:
            return "BODY " + v.text;
        case MIN:
            return "MIN";
        case MAX:
            return "MAX";
        case FLOOR:
            return "FLOOR";
        case CEIL:
            return "CEIL";
        case PRINT:
            return "PRINT";
        case TOOLTIP:
            return "TOOLTIP";
        case RETURN:
            return "RETURN";
        default:
            break;
    }
    // Printable bytes are quoted. Space (32) and DEL (127) lie outside the range, and the named
    // codes from 258 up cannot fall into it.
    if (code > 32 && code < 127)
        return std::string("'") + static_cast<char>(code) + "'";
    // Control bytes and negative codes show as numbers: a carriage return is "#13", and byte 0xC3
    // read as a signed char is 195 - 256, so "#-61".
    return "#" + std::to_string(code);
}

// Every token of the text up to the end of input, joined by " | ".
std::string Scan(const std::string& text, bool textMode = false)
{
    std::map<std::string, double> variables;
    FormulaState state(variables);
    // Set before the first token is asked for, so the mode already holds for a dice term at the
    // very start of the text.
    state.textMode = textMode;
    yyscan_t scanner = nullptr;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so compiles
    // only in a void function.
    EXPECT_EQ(FormulaScannerCreate(&scanner, &state), 0);
    YY_BUFFER_STATE buffer = yy_scan_bytes(text.data(), static_cast<int>(text.size()), scanner);
    // One value serves all tokens and keeps fields of earlier ones, which is why Describe must
    // choose the fields by code.
    FormulaValue value;
    std::string out;
    // The bound ends the loop even if a faulty scanner never reports the end of input; the test
    // then fails on the text instead of hanging.
    for (int i = 0; i < 100; ++i) {
        const int code = FormulaNextToken(&value, scanner);
        if (code == 0)
            break;
        if (!out.empty())
            out += " | ";
        out += Describe(code, value);
    }
    // The buffer goes first, since deleting it still needs the live scanner.
    yy_delete_buffer(buffer, scanner);
    FormulaScannerDestroy(scanner);
    return out;
}

struct ScanCase
{
    // Becomes a std::string up to its first zero byte, so a row cannot test a text with a zero
    // byte inside.
    const char* text;
    const char* tokens;
};

TEST(FormulaScanner, TokenTable)
{
    // The longest match decides between rules. In "d6x" the identifier covers three bytes and the
    // dice term two, so ID wins; in "3d6x" no identifier can begin with a digit, so DICE takes
    // "3d6" and "x" is left over. A missing or zero count becomes 1, zero sides become 100, and
    // numbers too large for 32 bits stop at 2147483647. Only a lower-case "d" makes dice, hence
    // "2D6" splits into a number and an identifier.
    const ScanCase cases[] = {
        // keywords: lower case only, whole words only
        {"min max print tooltip floor ceil return",
         "MIN | MAX | PRINT | TOOLTIP | FLOOR | CEIL | RETURN"},
        {"tooltips minx return2", "ID tooltips | ID minx | ID return2"},
        {"Min(1,2)", "ID min | '(' | NUMBER 1 | ',' | NUMBER 2 | ')'"},
        {"MAX", "ID max"},
        // dice terms
        {"3d6", "DICE 3d6"},
        {"d6", "DICE 1d6"},
        {"0d6", "DICE 1d6"},
        {"000d6", "DICE 1d6"},
        {"d0", "DICE 1d100"},
        {"2d00", "DICE 2d100"},
        {"99999999999d6", "DICE 2147483647d6"},
        {"d99999999999", "DICE 1d2147483647"},
        {"d6x", "ID d6x"},
        {"d20abc", "ID d20abc"},
        {"3d6d6", "DICE 3d6 | DICE 1d6"},
        {"3d6x", "DICE 3d6 | ID x"},
        {"3d6.5", "DICE 3d6 | NUMBER 0.5"},
        {"2D6", "NUMBER 2 | ID d6"},
        {"D6", "ID d6"},
        {"3d", "NUMBER 3 | ID d"},
        {"d", "ID d"},
        // identifiers: bytes "A" to "z", then digits too; A-Z lower-cased
        {"Dex_Mod2", "ID dex_mod2"},
        {"[a]^_`b", "ID [a]^_`b"},
        {"a\\b", "ID a\\b"},
        {"2x", "NUMBER 2 | ID x"},
        // numbers
        {"1.2.3", "NUMBER 1.2 | NUMBER 0.3"},
        {"1e5", "NUMBER 1 | ID e5"},
        {".", "NUMBER 0"},
        {"..", "NUMBER 0 | NUMBER 0"},
        {"5.", "NUMBER 5"},
        {".5", "NUMBER 0.5"},
        {"007.250", "NUMBER 7.25"},
        // text literals
        {"\"HP: \"", "TEXT HP: "},
        {"\"a\\\"b\"", "TEXT a\"b"},
        {"\"a\"\"b\"", "TEXT a\"\"b"},
        {"\"a\" \"b\"", "TEXT a | TEXT b"},
        {"\"\"", "TEXT "},
        {"\"ab", "'\"' | ID ab"},
        {"\"a\nb\"", "'\"' | ID a | ID b | '\"'"},
        {"\"d6\"", "TEXT d6"},
        // bodies run to the last "}"
        {"{a}{b}", "BODY a}{b"},
        {"{}", "BODY "},
        {"{", "'{'"},
        {"f()={\n$1*2\n}", "ID f | '(' | ')' | '=' | BODY \n$1*2\n"},
        // single bytes, white space, backspace, bytes from 0x80
        {"$name", "'$' | ID name"},
        {"+-*/%&|;=,()?",
         "'+' | '-' | '*' | '/' | '%' | '&' | '|' | ';' | '=' | ',' | '(' | ')' | '?'"},
        {"x\r\n", "ID x | #13"},
        {"x \xC3", "ID x | #-61"},
        {"a\bb", "ID a | ID b"},
        {" \t\n ", ""},
        {"#", "'#'"},
        // "?" switches dice terms to text for the rest of the scan
        {"d20+dex_mod", "DICE 1d20 | '+' | ID dex_mod"},
        {"?d20+dex_mod", "'?' | TEXT d20 | '+' | ID dex_mod"},
        {"d6?d6", "DICE 1d6 | '?' | TEXT d6"},
    };
    // Each row gets a fresh state and scanner through Scan, so the text mode a "?" switches on
    // cannot reach the next row. A failing row prints its text and the loop goes on.
    for (const ScanCase& c : cases)
        EXPECT_EQ(Scan(c.text), c.tokens) << "text: " << c.text;
}

// Bison numbers named tokens from 258 in the order of their declaration, which leaves the lower
// codes free for single bytes returned as themselves. Reordering or inserting a token in the
// grammar shifts the codes after it and fails here.
TEST(FormulaScanner, TokenCodes)
{
    EXPECT_EQ(NUMBER, 258);
    EXPECT_EQ(DICE, 259);
    EXPECT_EQ(ID, 260);
    EXPECT_EQ(TEXT, 261);
    EXPECT_EQ(BODY, 262);
    EXPECT_EQ(MIN, 263);
    EXPECT_EQ(MAX, 264);
    EXPECT_EQ(FLOOR, 265);
    EXPECT_EQ(CEIL, 266);
    EXPECT_EQ(PRINT, 267);
    EXPECT_EQ(TOOLTIP, 268);
    EXPECT_EQ(RETURN, 269);
    EXPECT_EQ(UNARY, 270);
}

// The flag works in both directions: the scanner obeys a mode set beforehand, and writes the mode
// back into the state when it meets "?".
TEST(FormulaScanner, TextModeComesFromTheFormulaState)
{
    EXPECT_EQ(Scan("3d6", true), "TEXT 3d6");

    std::map<std::string, double> variables;
    FormulaState state(variables);
    yyscan_t scanner = nullptr;
    // ASSERT, since nothing below can run without a scanner.
    ASSERT_EQ(FormulaScannerCreate(&scanner, &state), 0);
    const std::string text = "? d4";
    YY_BUFFER_STATE buffer = yy_scan_bytes(text.data(), static_cast<int>(text.size()), scanner);
    FormulaValue value;
    EXPECT_EQ(FormulaNextToken(&value, scanner), '?');
    // The flag is checked between the two tokens, so it must be set by the time "?" is returned
    // and not first when "d4" is read.
    EXPECT_TRUE(state.textMode);
    EXPECT_EQ(FormulaNextToken(&value, scanner), TEXT);
    yy_delete_buffer(buffer, scanner);
    FormulaScannerDestroy(scanner);
}

// A token writes only its own fields; the end of input repeats.
TEST(FormulaScanner, TokensKeepOtherFieldsAndEndRepeats)
{
    yyscan_t scanner = nullptr;
    // Created without a state; dice, number and identifier tokens do not need one here.
    ASSERT_EQ(FormulaScannerCreate(&scanner), 0);
    const std::string text = "4d8 2.5 abc";
    YY_BUFFER_STATE buffer = yy_scan_bytes(text.data(), static_cast<int>(text.size()), scanner);
    FormulaValue value;
    ASSERT_EQ(FormulaNextToken(&value, scanner), DICE);
    ASSERT_EQ(FormulaNextToken(&value, scanner), NUMBER);
    ASSERT_EQ(FormulaNextToken(&value, scanner), ID);
    // Checked only after the NUMBER and ID tokens, so 4 and 8 prove that those two left the dice
    // fields alone.
    EXPECT_EQ(value.count, 4);
    EXPECT_EQ(value.sides, 8);
    // 2.5 has an exact binary form, so plain equality holds.
    EXPECT_EQ(value.value, 2.5);
    EXPECT_EQ(value.text, "abc");
    EXPECT_EQ(FormulaNextToken(&value, scanner), 0);
    // Asking again after the end must give 0 once more and not read past the text.
    EXPECT_EQ(FormulaNextToken(&value, scanner), 0);
    yy_delete_buffer(buffer, scanner);
    FormulaScannerDestroy(scanner);
}

// Two scanners over different texts, asked in turn, stay independent: a
// nested evaluation does not disturb the suspended outer one.
TEST(FormulaScanner, InterleavedScannersAreIndependent)
{
    yyscan_t outer = nullptr;
    yyscan_t inner = nullptr;
    ASSERT_EQ(FormulaScannerCreate(&outer), 0);
    ASSERT_EQ(FormulaScannerCreate(&inner), 0);
    const std::string a = "x + {body} 2d4";
    const std::string b = "\"t\" y";
    YY_BUFFER_STATE ba = yy_scan_bytes(a.data(), static_cast<int>(a.size()), outer);
    // Each scanner writes to its own value, so a mix-up between them would show in the texts and
    // counts below.
    FormulaValue va;
    FormulaValue vb;
    EXPECT_EQ(FormulaNextToken(&va, outer), ID);
    // The inner text is opened while the outer scanner stands between "x" and "+". If the current
    // buffer were shared, the next outer token would come from the wrong text.
    YY_BUFFER_STATE bb = yy_scan_bytes(b.data(), static_cast<int>(b.size()), inner);
    EXPECT_EQ(FormulaNextToken(&va, outer), '+');
    EXPECT_EQ(FormulaNextToken(&vb, inner), TEXT);
    EXPECT_EQ(vb.text, "t");
    EXPECT_EQ(FormulaNextToken(&va, outer), BODY);
    // The braces delimit the body and are not part of its text.
    EXPECT_EQ(va.text, "body");
    EXPECT_EQ(FormulaNextToken(&vb, inner), ID);
    EXPECT_EQ(vb.text, "y");
    // The inner scan ends while the outer still has "2d4" to give, so one scanner's end of input
    // must not end the other.
    EXPECT_EQ(FormulaNextToken(&vb, inner), 0);
    EXPECT_EQ(FormulaNextToken(&va, outer), DICE);
    EXPECT_EQ(va.count, 2);
    EXPECT_EQ(FormulaNextToken(&va, outer), 0);
    // Each buffer is deleted through the scanner it was made with, before that scanner is
    // destroyed.
    yy_delete_buffer(bb, inner);
    FormulaScannerDestroy(inner);
    yy_delete_buffer(ba, outer);
    FormulaScannerDestroy(outer);
}

TEST(FormulaScanner, CreateWithoutPlaceForTheResultFails)
{
    // Cleared first, so the EINVAL below can only come from this call and not from an earlier
    // failure.
    errno = 0;
    EXPECT_EQ(FormulaScannerCreate(nullptr), 1);
    EXPECT_EQ(errno, EINVAL);
}

// The buffer holds a copy: the caller's text may change after the hand-over.
TEST(FormulaScanner, ScansACopyOfTheText)
{
    yyscan_t scanner = nullptr;
    ASSERT_EQ(FormulaScannerCreate(&scanner), 0);
    std::string text = "abc";
    YY_BUFFER_STATE buffer = yy_scan_bytes(text.data(), static_cast<int>(text.size()), scanner);
    // Changed before the first token is read. A scanner working on the caller's own storage would
    // meet digits and give NUMBER instead of ID.
    text = "123";
    FormulaValue value;
    EXPECT_EQ(FormulaNextToken(&value, scanner), ID);
    EXPECT_EQ(value.text, "abc");
    yy_delete_buffer(buffer, scanner);
    FormulaScannerDestroy(scanner);
}

}  // namespace
