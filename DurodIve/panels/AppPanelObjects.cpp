// AppPanelObjects: the docked panel of the tree of the game's tokens.
#include "DurodIve/panels/AppPanelObjects.h"

AppPanelObjects::AppPanelObjects(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style, const wxString& name)
    : AppPanel(parent, APP_PANEL_OBJECTS, nullptr, id, pos, size, style, name),
      m_tree(new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, GetClientSize(), wxTR_HIDE_ROOT,
                            wxDefaultValidator, "treeCtrl"))
{
    m_tree->AddRoot("Tokens");
}

wxString AppPanelObjects::GetItemText(const wxTreeItemId& item) const
{
    return m_tree->GetItemText(item);
}

wxTreeItemId AppPanelObjects::GetSelection() const
{
    return m_tree->GetSelection();
}

wxTreeItemData* AppPanelObjects::GetItemData(const wxTreeItemId& item) const
{
    return m_tree->GetItemData(item);
}

wxTreeItemId AppPanelObjects::GetRootItem() const
{
    return m_tree->GetRootItem();
}

void AppPanelObjects::SetFocus()
{
    m_tree->SetFocus();
}

bool AppPanelObjects::HasFocus() const
{
    return wxWindow::FindFocus() == m_tree;
}

void AppPanelObjects::OnSize(wxSizeEvent& event)
{
    m_tree->SetSize(GetClientSize());
    event.Skip();
}
