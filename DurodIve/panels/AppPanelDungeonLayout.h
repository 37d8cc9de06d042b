// AppPanelDungeonLayout: the docked panel of the map layout areas of the current durodive. GUI
// thread.
#pragma once

#include "DurodIve/app/AppPanel.h"

class AppPanelDungeonLayout : public AppPanel
{
  public:
    // The toolkit panel's arguments; the main frame passes itself.
    AppPanelDungeonLayout(wxWindow* parent, wxWindowID id = wxID_ANY,
                          const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                          const wxString& name = wxPanelNameStr);

    // The durodive whose layout the panel shows; the empty id empties it.
    void SetDurodIve(const TTID& durodiveId) { m_durodiveId = durodiveId; }
    const TTID& GetDurodIve() const { return m_durodiveId; }

  private:
    TTID m_durodiveId;
};
