// AppPanelDungeonLayout: the docked panel of the map layout areas of the current durodive.
#include "DurodIve/panels/AppPanelDungeonLayout.h"

AppPanelDungeonLayout::AppPanelDungeonLayout(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                             const wxSize& size, long style, const wxString& name)
    : AppPanel(parent, APP_PANEL_DUNGEON_LAYOUT, "Map Layout", id, pos, size, style, name)
{
}
