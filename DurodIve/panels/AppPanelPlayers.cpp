// AppPanelPlayers: the docked panel of the player list with its initiative order and voice state.
#include "AppPanelPlayers.h"

AppPanelPlayers::AppPanelPlayers(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style, const wxString& name)
    : AppPanel(parent, APP_PANEL_PLAYERS, nullptr, id, pos, size, style, name)
{
}
