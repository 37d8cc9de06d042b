// AppPanelObjects: the docked panel of the tree of the game's tokens (the
// token browser). The frame's new-asset handler files the tokens into the
// tree; each token item carries a TokenData. Activating a token opens the
// token editor on it and saves what it returns; dragging a token item onto
// the durodive in front places that token there. GUI thread.
#pragma once

#include <wx/treectrl.h>

#include "DurodIve/app/AppPanel.h"

class TokenAssetHost;
class TokenDragHost;

class AppPanelObjects : public AppPanel
{
  public:
    // The toolkit panel's arguments and the hosts of the token drags it
    // starts and of the token assets it edits (the main frame), which
    // outlive the panel.
    AppPanelObjects(wxWindow* parent, TokenDragHost& host, TokenAssetHost& assets,
                    wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                    const wxString& name = wxPanelNameStr);
    ~AppPanelObjects() override;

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

    // The tree's begin-drag: starts a token drag (kind: a token asset) of
    // the item's asset on the durodive window in front, with the system
    // cursor's size of its picture. The picture is one of the asset's
    // "image_id" array drawn at random, else one of its catalogued
    // children's pictures drawn at random, else its own "image_id"; no drag
    // without a picture id or item data. A "scale" outside 0.1 to 10 (or
    // none) is refused with a message and the system beep, and so is a drag
    // without a durodive in front.
    void OnTreeDragBegin(wxTreeEvent& event);

    // The tree's item activation: a category or group opens or closes; a
    // token opens the token editor ("Token Editor") on its template and,
    // after OK, is written to its own file (or a new one in the local asset
    // folder) and catalogued again, whereupon its new item replaces the old.
    // A failed save is told to the user and changes nothing.
    void OnTreeActivate(wxTreeEvent& event);

  private:
    TokenDragHost& m_dragHost;
    TokenAssetHost& m_assets;
    wxTreeCtrl* m_tree;  // a child window, destroyed with the panel
};
