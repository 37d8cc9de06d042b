// AppPanelPlayers: the docked panel of the player list with its initiative order and voice state.
// GUI thread.
#pragma once

#include "AppPanel.h"

class AppPanelPlayers : public AppPanel
{
  public:
    // The toolkit panel's arguments; the main frame passes itself.
    AppPanelPlayers(wxWindow* parent, wxWindowID id = wxID_ANY,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxTAB_TRAVERSAL, const wxString& name = wxPanelNameStr);
};
