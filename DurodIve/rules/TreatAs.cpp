/*
 * Two halves of one mapping: a chain of exact comparisons turns a name into its kind, and a switch
 * turns a code back into the name, so a new kind must be added to both.
 */
#include "DurodIve/rules/TreatAs.h"

TreatAs TreatAsFromName(const wxString& name)
{
    if (name == "int")
        return TREAT_AS_INT;
    if (name == "string")
        return TREAT_AS_STRING;
    if (name == "real")
        return TREAT_AS_REAL;
    if (name == "boolean")
        return TREAT_AS_BOOLEAN;
    return TREAT_AS_INVALID;
}

wxString TreatAsName(int code)
{
    switch (code) {
        case TREAT_AS_INT:
            return "int";
        case TREAT_AS_STRING:
            return "string";
        case TREAT_AS_REAL:
            return "real";
        case TREAT_AS_BOOLEAN:
            return "boolean";
        default:
            return "invalid";
    }
}
