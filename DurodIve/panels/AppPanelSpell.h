// AppPanelSpell: the floating pane "game_spell" that shows the description
// of one ruleset entry (a spell) as an HTML page; the main frame makes it on
// the first spell shown and reuses it for the next ones. Panel kind 10,
// title "Spell". GUI thread.
#pragma once

#include <vector>

#include "DurodIve/app/AppPanel.h"

class PickListStore;
class RuleSetEntry;
struct RuleSetPageItem;
class ttHtmlView;

class AppPanelSpell : public AppPanel
{
  public:
    // The toolkit panel's arguments; the main frame passes itself.
    AppPanelSpell(wxWindow* parent, wxWindowID id = wxID_ANY,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = wxTAB_TRAVERSAL, const wxString& name = wxPanelNameStr);

    // Shows the entry's page, made from the list's page layout (its values
    // translated through the lookup lists), in place of the previous one.
    void ShowSpell(const std::vector<RuleSetPageItem>& page, const RuleSetEntry& entry,
                   const PickListStore& lookups);
    // The passive view the page is shown in (its links and allowed folder
    // are the frame's).
    ttHtmlView* GetView() const { return m_html; }
    // The page shown last; empty before the first.
    const wxString& GetPage() const { return m_page; }

    // The HTML window takes the whole panel.
    void OnSize(wxSizeEvent& event) override;

  private:
    ttHtmlView* m_html;  // a child window, destroyed with the panel
    wxString m_page;
};
