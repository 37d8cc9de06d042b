/*
 * Turns ids and booleans into file text and reads ids and unsigned numbers back, without any
 * state.
 */
#include "DurodIve/durodive/ttObjectText.h"

#include <cctype>
#include <string>

#include "TtGameLib/XmlHelpers.h"

namespace objecttext {

wxString IdText(const TTID& id)
{
    return wxString::FromUTF8(TTIDToString(id, false));
}

TTID ReadId(const wxString& text)
{
    if (text == "(invalid)")
        return TTID();
    return TTID(text);
}

uint32_t ScanUnsigned(const wxString& text)
{
    const std::string s = text.utf8_string();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    uint32_t value = 0;
    // Unsigned arithmetic wraps, so "4294967296" gives 0 instead of undefined behaviour; "12px"
    // stops at the p and gives 12.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(s[i] - '0');
    // "-1" wraps to 4294967295.
    return negative ? 0u - value : value;
}

wxString BoolText(bool value)
{
    return value ? "true" : "false";
}

}  // namespace objecttext
