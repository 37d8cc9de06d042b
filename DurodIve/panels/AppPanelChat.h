// AppPanelChat: the docked panel of the game's chat. It shows the frame's
// chat entries and offers the members as recipients; what it draws comes
// with the panel's own work. GUI thread.
#pragma once

#include <cstddef>

#include "DurodIve/app/AppPanel.h"

class AppPanelChat : public AppPanel
{
  public:
    // The toolkit panel's arguments; the main frame passes itself.
    AppPanelChat(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                 const wxString& name = wxPanelNameStr);

    // The frame's chat entries changed: the list shows count entries, the
    // last one in view.
    void ShowEntries(size_t count);
    // The members changed: the recipient choice is filled again.
    void UpdateRecipients();

    size_t GetShownCount() const { return m_shown; }
    int GetRefreshCount() const { return m_refreshes; }
    int GetRecipientUpdates() const { return m_recipientUpdates; }

  private:
    size_t m_shown = 0;
    int m_refreshes = 0;
    int m_recipientUpdates = 0;
};
