// Locale-independent reading of numbers from texts, with the rules of the C
// library's atoi, atof and sscanf("%d,%d") in the "C" locale. Pure functions.
#pragma once

#include <cstdint>

class wxString;

// atoi: leading white space skipped, an optional sign, then decimal digits up
// to the first other character; 0 when there are none. Values beyond the
// 32-bit range are clamped to its limits. A null text gives 0.
int32_t ttScanInt(const char* text);
int32_t ttScanInt(const wxString& text);

// atof: leading white space skipped, an optional sign, then a decimal number
// with optional fraction and exponent, or "inf"/"infinity"/"nan" in any case;
// reading stops at the first character that does not fit; 0 when nothing
// fits. Overflow gives an infinity, underflow 0. A null text gives 0.
double ttScanDouble(const char* text);
double ttScanDouble(const wxString& text);

// sscanf(text, "%d,%d"): white space skipped before each number, the comma
// directly after the first number, anything after the second number ignored.
// True when both numbers were read; first and second are then set (clamped as
// ttScanInt clamps). On false both are left untouched.
bool ttScanIntPair(const char* text, int32_t& first, int32_t& second);
bool ttScanIntPair(const wxString& text, int32_t& first, int32_t& second);

// Copies with only the ASCII letters changed, independent of the locale.
wxString ttAsciiLower(const wxString& text);
wxString ttAsciiUpper(const wxString& text);
