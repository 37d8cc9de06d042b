// AppPanelObjects: the docked panel of the tree of the game's tokens. GUI thread.
#pragma once

#include "DurodIve/app/AppPanel.h"

class AppPanelObjects : public AppPanel
{
  public:
    // The toolkit panel's arguments; the main frame passes itself.
    AppPanelObjects(wxWindow* parent, wxWindowID id = wxID_ANY,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxTAB_TRAVERSAL, const wxString& name = wxPanelNameStr);
};
