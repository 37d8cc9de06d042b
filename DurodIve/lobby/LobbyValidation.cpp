// The lobby's account rules and relative times.
#include "DurodIve/lobby/LobbyValidation.h"

#include <cstdint>
#include <limits>
#include <regex>
#include <string>

#include "TtGameLib/ttText.h"

namespace {

// The whole text against an ECMAScript expression, made anew on every call.
bool MatchesWhole(const wxString& text, const char* expression)
{
    const std::regex rule(expression, std::regex::ECMAScript);
    return std::regex_match(ttToUtf8(text), rule);
}

// As atoi reads a number, but a value beyond 32 bits becomes the nearest
// 32-bit limit: leading blanks, an optional sign, the digits up to the first
// other character; 0 without digits.
int32_t ReadClampedInt32(const std::string& text)
{
    size_t i = 0;
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The largest magnitude allowed: 2147483648 for a negative number, 2147483647 otherwise. The
    // minimum is widened to 64 bits first, because its negation does not fit in 32.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : std::numeric_limits<int32_t>::max();
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so value never grows beyond ten times the limit plus 9 and
        // cannot overflow 64 bits.
        if (value > limit) {
            value = limit;
            break;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

wxString Ago(int number, const char* unit, bool singular)
{
    return wxString::Format("%d %s%s ago", number, unit, singular ? "" : "s");
}

}  // namespace

bool IsValidEmail(const wxString& text)
{
    return MatchesWhole(text, "^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,4}$");
}

bool IsValidUserName(const wxString& text)
{
    // Works on a copy, and the length counts only what remains: "a.b-cdef" becomes "abcdef" and
    // passes with six characters.
    wxString name = text;
    name.Replace(".", "");
    name.Replace("-", "");
    return MatchesWhole(name, "^[a-zA-Z][a-zA-Z0-9_]{5,23}$");
}

bool IsValidPassword(const wxString& text)
{
    bool lower = false;
    bool upper = false;
    bool digit = false;
    for (const wxUniChar c : text) {
        const wxUniChar::value_type v = c.GetValue();
        if (v >= 'a' && v <= 'z')
            lower = true;
        else if (v >= 'A' && v <= 'Z')
            upper = true;
        else if (v >= '0' && v <= '9')
            digit = true;
    }
    return text.length() > 7 && lower && upper && digit;
}

bool IsValidGamerTag(const wxString& text)
{
    // Splits at the first "#". A second one falls into the number part and fails there.
    const int hash = text.Find('#');
    if (hash == wxNOT_FOUND)
        return false;
    const wxString name = text.Left(hash);
    const std::string number = ttToUtf8(text.Mid(hash + 1));
    // The number must print back exactly as it was written. "007" reads as 7 and "2147483648" is
    // clamped to 2147483647, so both differ and fail, as do "-0" and an empty number; "-5" passes.
    return IsValidUserName(name) && std::to_string(ReadClampedInt32(number)) == number;
}

wxString RelativeTimeText(const wxDateTime& stamp, const wxDateTime& now)
{
    if (!stamp.IsValid())
        return "Never";
    const wxLongLong elapsed = now.GetValue() - stamp.GetValue();
    if (elapsed < 61000)
        return "Just now";
    // At least 1 here, since 61000 / 60000 truncates to 1, so "0 minutes ago" cannot appear.
    const int64_t m = (elapsed / 60000).GetValue();
    if (m < 120)
        return Ago(static_cast<int>(m), "minute", m == 1);
    // Never singular: the smallest value here is 120 minutes, which is 2 hours.
    if (m < 1440)
        return Ago(static_cast<int>(m / 60), "hour", false);
    // 1440 minutes make a day, so 1500 gives "1 day ago" and 2880 gives "2 days ago".
    if (m < 10080)
        return Ago(static_cast<int>(m / 1440), "day", m < 2880);
    // 10080 minutes make a week, and 524160 is 52 of them. The singular ends at twice the unit,
    // here 20160.
    if (m < 524160)
        return Ago(static_cast<int>(m / 10080), "week", m < 20160);
    return Ago(static_cast<int>(m / 524160), "year", m < 1048320);
}

wxString RelativeTimeText(const wxDateTime& stamp)
{
    return RelativeTimeText(stamp, wxDateTime::Now());
}
