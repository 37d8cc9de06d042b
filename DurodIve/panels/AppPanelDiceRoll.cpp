// AppPanelDiceRoll: the docked panel of the dice roller.
#include "DurodIve/panels/AppPanelDiceRoll.h"

AppPanelDiceRoll::AppPanelDiceRoll(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                   const wxSize& size, long style, const wxString& name)
    : AppPanel(parent, APP_PANEL_DICE_ROLL, "Roll Dice", id, pos, size, style, name)
{
    SetInitialSize(wxSize(476, 76));
}
