// AppPanelObjects: the docked panel of the tree of the game's tokens.
#include "DurodIve/panels/AppPanelObjects.h"

AppPanelObjects::AppPanelObjects(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style, const wxString& name)
    : AppPanel(parent, APP_PANEL_OBJECTS, nullptr, id, pos, size, style, name)
{
}
