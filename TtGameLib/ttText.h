// Locale-independent number formatting and explicit UTF-8 conversion.
// Numbers in files, messages and formulas never depend on the process locale.
#pragma once

#include <string>

class wxString;

// printf-style "%f" (fixed, 6 digits by default) and "%g", always with a point.
std::string ttFormatFixed(double value, int precision = 6);
std::string ttFormatGeneral(double value, int precision = 6);

// UTF-8 bytes to and from the toolkit's strings.
wxString ttFromUtf8(const std::string& bytes);
wxString ttFromUtf8(const char* bytes);
std::string ttToUtf8(const wxString& text);
