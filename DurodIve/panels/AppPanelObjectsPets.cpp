// AppPanelObjectsPets: the pane of the token assets of one category.
#include "DurodIve/panels/AppPanelObjectsPets.h"

AppPanelObjectsPets::AppPanelObjectsPets(wxWindow* parent, wxWindowID id, const wxString& category,
                                         const wxPoint& pos, const wxSize& size, long style,
                                         const wxString& name)
    : AppPanel(parent, APP_PANEL_OBJECTS, category.utf8_str().data(), id, pos, size, style, name),
      m_category(category)
{
}
