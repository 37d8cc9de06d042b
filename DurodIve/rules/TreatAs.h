// TreatAs: the kind of a character variable's value, carried with the
// variable, written by name into exported characters and sent as the numeric
// TREAT_AS of data-dictionary rows. Pure functions.
#pragma once

#include <wx/string.h>

enum TreatAs : int
{
    TREAT_AS_INVALID = 0,
    TREAT_AS_INT = 1,
    TREAT_AS_STRING = 2,
    TREAT_AS_REAL = 3,
    TREAT_AS_BOOLEAN = 4,
};

// "int", "string", "real" and "boolean" (letter case counts) give their
// kinds; every other text, the empty one included, TREAT_AS_INVALID.
TreatAs TreatAsFromName(const wxString& name);

// The name of a kind: "int", "string", "real", "boolean"; "invalid" for any
// other code.
wxString TreatAsName(int code);
