/*
 * Formats doubles through std::to_chars, which does not consult the process locale, and converts
 * between std::string and wxString with UTF-8 named explicitly. Both number formatters go through
 * one helper and differ only in the chars_format they pass.
 */
#include "TtGameLib/ttText.h"

#include <charconv>
#include <cmath>

#include <wx/string.h>

namespace {
std::string format(double value, std::chars_format fmt, int precision)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // The longest result at the default precision is the lowest double in fixed form: sign, 309
    // digits, point and 6 decimals, 317 characters.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, fmt, precision);
    if (r.ec != std::errc())
        return "0";
    return std::string(buf, r.ptr);
}
}  // namespace

std::string ttFormatFixed(double value, int precision)
{
    return format(value, std::chars_format::fixed, precision);
}

std::string ttFormatGeneral(double value, int precision)
{
    return format(value, std::chars_format::general, precision);
}

wxString ttFromUtf8(const std::string& bytes)
{
    return wxString::FromUTF8(bytes.data(), bytes.size());
}

wxString ttFromUtf8(const char* bytes)
{
    return bytes ? wxString::FromUTF8(bytes) : wxString();
}

std::string ttToUtf8(const wxString& text)
{
    const wxScopedCharBuffer buf = text.utf8_str();
    return std::string(buf.data(), buf.length());
}
