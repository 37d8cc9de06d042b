#include "DurodIve/durodive/DurodIveHost.h"

#include <wx/utils.h>

bool DurodIveHost::IsShiftDown() const
{
    return wxGetKeyState(WXK_SHIFT);
}
