// FormatBonus: the signed text of a to-hit bonus as the attack lists show it.
#pragma once

#include <wx/string.h>

// "+3" for a positive value, "-1" for a negative one; zero shows as "0", or
// as "--" when dashForZero is set.
wxString FormatBonus(int value, bool dashForZero = false);
