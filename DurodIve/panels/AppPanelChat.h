// AppPanelChat: the docked panel of the game's chat. GUI thread.
#pragma once

#include "DurodIve/app/AppPanel.h"

class AppPanelChat : public AppPanel
{
  public:
    // The toolkit panel's arguments; the main frame passes itself.
    AppPanelChat(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                 const wxString& name = wxPanelNameStr);
};
