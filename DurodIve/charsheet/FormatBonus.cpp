// The signed bonus text of the attack lists.
#include "DurodIve/charsheet/FormatBonus.h"

wxString FormatBonus(int value, bool dashForZero)
{
    if (value > 0)
        return wxString::Format("+%d", value);
    if (value < 0)
        return wxString::Format("%d", value);
    return dashForZero ? wxString("--") : wxString("0");
}
