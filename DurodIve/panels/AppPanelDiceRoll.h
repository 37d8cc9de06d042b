// AppPanelDiceRoll: the docked panel of the dice roller. GUI thread.
#pragma once

#include "DurodIve/app/AppPanel.h"

class AppPanelDiceRoll : public AppPanel
{
  public:
    // The toolkit panel's arguments; the main frame passes itself.
    AppPanelDiceRoll(wxWindow* parent, wxWindowID id = wxID_ANY,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxTAB_TRAVERSAL, const wxString& name = wxPanelNameStr);
};
