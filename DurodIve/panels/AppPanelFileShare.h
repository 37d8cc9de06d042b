// AppPanelFileShare: the docked panel of the shared resources of the game. GUI thread.
#pragma once

#include "DurodIve/app/AppPanel.h"

class AppPanelFileShare : public AppPanel
{
  public:
    // The toolkit panel's arguments; the main frame passes itself.
    AppPanelFileShare(wxWindow* parent, wxWindowID id = wxID_ANY,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      long style = wxTAB_TRAVERSAL, const wxString& name = wxPanelNameStr);
};
