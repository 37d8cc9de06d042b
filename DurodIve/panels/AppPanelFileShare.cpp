// AppPanelFileShare: the docked panel of the shared resources of the game.
#include "DurodIve/panels/AppPanelFileShare.h"

AppPanelFileShare::AppPanelFileShare(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                     const wxSize& size, long style, const wxString& name)
    : AppPanel(parent, APP_PANEL_FILE_SHARE, "Resources", id, pos, size, style, name)
{
    // The docked pane takes its first width from the panel.
    SetInitialSize(wxSize(240, -1));
}
