/*
 * Reads numbers from the start of a text without depending on the process locale, and changes the
 * case of ASCII letters. scanNumber does the integer work for both ttScanInt and ttScanIntPair,
 * while ttScanDouble handles blanks and a plus sign itself and leaves the rest to std::from_chars.
 * Text after a number is ignored. Unreadable input gives 0, or false for a pair. The wxString
 * overloads of the scanners convert to UTF-8 and forward to the narrow ones.
 */
#include "TtGameLib/ttScan.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <wx/string.h>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads one "%d" conversion at p: white space, optional sign, digits.
// On success advances p past the number and stores the clamped value.
bool scanNumber(const char*& p, int32_t& out)
{
    // Works on a copy, so a failed scan leaves the caller's pointer where it was.
    const char* s = p;
    while (isBlank(*s))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s == '-';
        ++s;
    }
    if (!isDigit(*s))
        return false;
    int64_t value = 0;
    // The negative limit is one larger, 2147483648, so the smallest int32_t can be reached.
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                   : int64_t(std::numeric_limits<int32_t>::max());
    for (; isDigit(*s); ++s) {
        // Once past the limit, further digits are consumed but not added, so value cannot
        // overflow. "99999999999" stops growing at 9999999999 and is clamped to 2147483647.
        if (value <= limit)
            value = value * 10 + (*s - '0');
    }
    if (value > limit)
        value = limit;
    out = static_cast<int32_t>(negative ? -value : value);
    p = s;
    return true;
}

}  // namespace

int32_t ttScanInt(const char* text)
{
    if (!text)
        return 0;
    int32_t value = 0;
    // The result can be ignored because a failed scan leaves value at 0.
    scanNumber(text, value);
    return value;
}

int32_t ttScanInt(const wxString& text)
{
    return ttScanInt(text.utf8_str().data());
}

double ttScanDouble(const char* text)
{
    if (!text)
        return 0.0;
    const char* s = text;
    while (isBlank(*s))
        ++s;
    // from_chars takes a leading '-' but neither '+' nor white space.
    bool plus = false;
    if (*s == '+') {
        plus = true;
        ++s;
        // Without this test "+-5" would be read as -5, since from_chars accepts the minus.
        if (*s == '-' || *s == '+')
            return 0.0;
    }
    const char* end = s + std::strlen(s);
    double value = 0.0;
    const auto r = std::from_chars(s, end, value, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument)
        return 0.0;
    // from_chars does not store a value in this case, so the result is chosen from the text:
    // "1e999" gives HUGE_VAL and "1e-999" gives 0.
    if (r.ec == std::errc::result_out_of_range) {
        // Tell overflow from underflow by the exponent, or by an integer part
        // that is zero when there is no exponent.
        const std::string number(s, r.ptr);
        const bool negative = !plus && !number.empty() && number[0] == '-';
        const size_t e = number.find_first_of("eE");
        bool underflow;
        if (e != std::string::npos) {
            underflow = e + 1 < number.size() && number[e + 1] == '-';
        } else {
            underflow = true;
            for (char c : number) {
                if (c == '.')
                    break;
                if (c >= '1' && c <= '9')
                    underflow = false;
            }
        }
        if (underflow)
            return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    return value;
}

double ttScanDouble(const wxString& text)
{
    return ttScanDouble(text.utf8_str().data());
}

bool ttScanIntPair(const char* text, int32_t& first, int32_t& second)
{
    if (!text)
        return false;
    const char* p = text;
    int32_t a = 0;
    int32_t b = 0;
    // The comma must directly follow the first number, but blanks may follow the comma: "3, 4" is
    // read and "3 ,4" is not.
    if (!scanNumber(p, a) || *p != ',')
        return false;
    ++p;
    if (!scanNumber(p, b))
        return false;
    // Stored only after both numbers were read, so a failure leaves the caller's variables
    // untouched.
    first = a;
    second = b;
    return true;
}

bool ttScanIntPair(const wxString& text, int32_t& first, int32_t& second)
{
    return ttScanIntPair(text.utf8_str().data(), first, second);
}

wxString ttAsciiLower(const wxString& text)
{
    wxString out(text);
    for (wxString::iterator it = out.begin(); it != out.end(); ++it) {
        const wxUniChar c = *it;
        // Letters outside A to Z, such as "Ä", stay as they are.
        if (c >= 'A' && c <= 'Z')
            *it = wxUniChar(c.GetValue() - 'A' + 'a');
    }
    return out;
}

wxString ttAsciiUpper(const wxString& text)
{
    wxString out(text);
    for (wxString::iterator it = out.begin(); it != out.end(); ++it) {
        const wxUniChar c = *it;
        if (c >= 'a' && c <= 'z')
            *it = wxUniChar(c.GetValue() - 'a' + 'A');
    }
    return out;
}
