// AppPanelObjects: the docked panel of the tree of the game's tokens (the
// token browser). The frame's new-asset handler files the tokens into the
// tree; each token item carries a TokenData. GUI thread.
#pragma once

#include <wx/treectrl.h>

#include "DurodIve/app/AppPanel.h"

class AppPanelObjects : public AppPanel
{
  public:
    // The toolkit panel's arguments; the main frame passes itself.
    AppPanelObjects(wxWindow* parent, wxWindowID id = wxID_ANY,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxTAB_TRAVERSAL, const wxString& name = wxPanelNameStr);

    // The tree itself (a hidden root "Tokens"; items without pictures).
    wxTreeCtrl& GetTree() { return *m_tree; }

    virtual wxString GetItemText(const wxTreeItemId& item) const;
    virtual wxTreeItemId GetSelection() const;
    virtual wxTreeItemData* GetItemData(const wxTreeItemId& item) const;
    virtual wxTreeItemId GetRootItem() const;

    void SetFocus() override;
    bool HasFocus() const override;
    bool AcceptsFocus() const override { return true; }
    void OnSize(wxSizeEvent& event) override;

  private:
    wxTreeCtrl* m_tree;  // a child window, destroyed with the panel
};
