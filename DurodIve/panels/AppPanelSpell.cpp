// AppPanelSpell: the pane of a spell's description.
#include "DurodIve/panels/AppPanelSpell.h"

#include "DurodIve/charsheet/ttHtmlView.h"
#include "DurodIve/rules/RuleSet.h"
#include "DurodIve/rules/RuleSetEntry.h"

// Turns a ruleset entry into an HTML page and shows it in a child view that fills the panel. Each
// new entry replaces the page before it.
AppPanelSpell::AppPanelSpell(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size, long style, const wxString& name)
    : AppPanel(parent, APP_PANEL_SPELL, "Spell", id, pos, size, style, name),
      m_html(new ttHtmlView(this, wxID_ANY, wxDefaultPosition, GetClientSize(), wxHW_SCROLLBAR_AUTO,
                            "htmlWindow"))
{
}

void AppPanelSpell::ShowSpell(const std::vector<RuleSetPageItem>& page, const RuleSetEntry& entry,
                              const PickListStore& lookups)
{
    // The page text is kept as well as shown, so GetPage can return it without asking the view.
    m_page = MakeEntryHtmlPage(page, entry, lookups);
    m_html->SetPage(m_page);
}

void AppPanelSpell::OnSize(wxSizeEvent& event)
{
    m_html->SetSize(GetClientSize());
    // Lets the toolkit's own size handling run too.
    event.Skip();
}
