// Locale-independent number reading (atoi, atof and "%d,%d" rules).
#include "TtGameLib/ttScan.h"

#include <clocale>
#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <wx/string.h>

namespace {

// Reading stops at the first character that cannot continue the number, and text without a leading
// number gives 0.
TEST(ScanTest, Int)
{
    struct Case
    {
        const char* text;
        int32_t value;
    };
    // Values out of range stick at the nearest int32_t limit, so "2147483648" gives 2147483647. A
    // sign must touch its digit, which makes "- 3" zero. The minimum is spelled -2147483647 - 1
    // because 2147483648 alone does not fit an int.
    const Case cases[] = {
        {"42", 42},
        {"  -17x", -17},
        {"+5", 5},
        {"\t\n 9", 9},
        {"", 0},
        {"abc", 0},
        {"- 3", 0},
        {"+-3", 0},
        {"3.9", 3},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},
        {"0x10", 0},
        {"007", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ttScanInt(c.text), c.value);
        EXPECT_EQ(ttScanInt(wxString::FromUTF8(c.text)), c.value);
    }
    EXPECT_EQ(ttScanInt(static_cast<const char*>(nullptr)), 0);
}

TEST(ScanTest, Double)
{
    struct Case
    {
        const char* text;
        double value;
    };
    // An exponent without digits is dropped, so "1e" reads as 1. A comma ends the number, and
    // "1e-400" underflows to zero.
    const Case cases[] = {
        {"3.5", 3.5},    {"  -0.25kg", -0.25}, {"+4.", 4.0},    {".5", 0.5},
        {"1e3", 1000.0}, {"1e", 1.0},          {"abc", 0.0},    {"", 0.0},
        {"+-1", 0.0},    {"12,5", 12.0},       {"1e-400", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(ttScanDouble(c.text), c.value);
    }
    EXPECT_TRUE(std::isinf(ttScanDouble("1e400")));
    EXPECT_TRUE(std::isinf(ttScanDouble("-INF")));
    EXPECT_LT(ttScanDouble("-1e400"), 0.0);
    EXPECT_TRUE(std::isnan(ttScanDouble("nan")));
}

TEST(ScanTest, DoubleIgnoresTheProcessLocale)
{
    // The returned pointer may be overwritten by the next setlocale call, so the name is copied.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_DOUBLE_EQ(ttScanDouble("2.75"), 2.75);
    std::setlocale(LC_NUMERIC, before.c_str());
}

TEST(ScanTest, IntPair)
{
    int32_t a = 11;
    int32_t b = 22;
    // A space before the comma or a missing second number fails the whole pair. The values 11 and
    // 22 show that a failed call leaves both outputs alone.
    EXPECT_FALSE(ttScanIntPair("1 ,2", a, b));
    EXPECT_FALSE(ttScanIntPair("1", a, b));
    EXPECT_FALSE(ttScanIntPair(static_cast<const char*>(nullptr), a, b));
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 22);
    EXPECT_TRUE(ttScanIntPair(" 1,\n-2 and more", a, b));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, -2);
}

TEST(ScanTest, AsciiCase)
{
    // Only ASCII letters change case; the accented letter stays as it is.
    EXPECT_EQ(ttAsciiLower(wxString::FromUTF8("CheckBox \u00c9")).utf8_string(), "checkbox \u00c9");
    EXPECT_EQ(ttAsciiUpper(wxString::FromUTF8("true \u00e9")).utf8_string(), "TRUE \u00e9");
}

}  // namespace
