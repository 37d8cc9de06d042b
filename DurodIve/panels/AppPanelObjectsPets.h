// AppPanelObjectsPets: a pets panel, the floating pane of the own token
// assets of one category ("Pets" or "Spell Effects") that the main frame
// opens for its "Add Pet" and "Add Spell Effect" commands. Panel kind 5, as
// the token browser. GUI thread.
#pragma once

#include "DurodIve/app/AppPanel.h"

class AppPanelObjectsPets : public AppPanel
{
  public:
    // The toolkit panel's arguments with the category the panel lists; the
    // main frame passes itself as parent.
    AppPanelObjectsPets(wxWindow* parent, wxWindowID id, const wxString& category,
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                        long style = wxTAB_TRAVERSAL, const wxString& name = wxPanelNameStr);

    const wxString& GetCategory() const { return m_category; }

  private:
    wxString m_category;
};
