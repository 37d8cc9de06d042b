// AppPanelObjects: the docked panel of the tree of the game's tokens.
#include "DurodIve/panels/AppPanelObjects.h"

#include <memory>
#include <vector>

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "DurodIve/app/AppFrameTypes.h"
#include "DurodIve/durodive/DlgTokenEdit.h"
#include "DurodIve/durodive/TokenDragData.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/panels/TokenAssetHost.h"
#include "DurodIve/panels/TokenDragHost.h"
#include "DurodIve/panels/TokenTemplateFile.h"
#include "TtGameLib/ttFolders.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttRandom.h"

namespace {

// Shows the game's tokens as a tree and turns two tree gestures into work on the token under the
// mouse. Both handlers fetch the item's TokenData and give up silently when it or its asset is
// missing. Activation runs the editor on a template made from the asset and saves the result
// through the asset host. Dragging checks the target window and the scale, picks a picture and
// hands a payload to the durodive window, which carries on the drag. The handlers keep no state
// between calls; what they need hangs on the tree items.
constexpr uint32_t kDragRefusedCode = 0xFE091038;
constexpr float kSmallestScale = 0.1f;
constexpr float kLargestScale = 10.0f;

// The picture a dragged token asset shows: see OnTreeDragBegin.
TTID DragImageId(const AppAsset& asset, TokenDragHost& host)
{
    // A count key that is present settles the choice here, even at zero: the children are then not
    // looked at and the asset's own picture stands.
    const AttributeMap& a = asset.attributes;
    TTID imageId = a.GetTTID("image_id");
    if (a.Has(AttributeMap::CountKey("image_id"))) {
        const int n = a.GetInt(AttributeMap::CountKey("image_id"), -1);
        if (n > 0)
            imageId =
                a.GetTTID(AttributeMap::IndexedKey("image_id", "image_id", int(ttRand() % n)));
        return imageId;
    }
    // A missing count reads as -1, so the loop does not run and the asset's own picture is
    // returned. Children the catalogue does not know are skipped, so with three listed and one
    // unknown the draw is between two.
    const int n = a.GetInt(AttributeMap::CountKey("children"), -1);
    std::vector<TTID> pictures;
    for (int i = 0; i < n; ++i)
        if (const AppAssetPtr child =
                host.GetCatalogueAsset(a.GetTTID(AttributeMap::IndexedKey("children", "id", i))))
            pictures.push_back(child->attributes.GetTTID("image_id"));
    if (!pictures.empty())
        imageId = pictures[size_t(ttRand()) % pictures.size()];
    return imageId;
}

}  // namespace

AppPanelObjects::AppPanelObjects(wxWindow* parent, TokenDragHost& host, TokenAssetHost& assets,
                                 wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 const wxString& name)
    : AppPanel(parent, APP_PANEL_OBJECTS, nullptr, id, pos, size, style, name),
      m_dragHost(host),
      m_assets(assets),
      m_tree(new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, GetClientSize(), wxTR_HIDE_ROOT,
                            wxDefaultValidator, "treeCtrl"))
{
    SetInitialSize(wxSize(240, -1));
    // The tree control needs a root before any item can be appended, so it is made here, ahead of
    // any filing.
    m_tree->AddRoot("Tokens");
    m_tree->Bind(wxEVT_TREE_BEGIN_DRAG, &AppPanelObjects::OnTreeDragBegin, this);
    m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, &AppPanelObjects::OnTreeActivate, this);
}

// The tree is destroyed by the base class, after this class's part of the object is gone.
// Unbinding first keeps a late tree event from reaching a handler of a half-destroyed panel.
AppPanelObjects::~AppPanelObjects()
{
    m_tree->Unbind(wxEVT_TREE_BEGIN_DRAG, &AppPanelObjects::OnTreeDragBegin, this);
    m_tree->Unbind(wxEVT_TREE_ITEM_ACTIVATED, &AppPanelObjects::OnTreeActivate, this);
}

void AppPanelObjects::OnTreeActivate(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk())
        return;
    // Skipping passes the event on to the tree's own handling, which opens or closes the group. An
    // item without children goes on below, where one that carries no TokenData ends at the cast.
    if (m_tree->ItemHasChildren(item)) {
        event.Skip();
        return;
    }
    m_tree->SelectItem(item);
    const auto* data = dynamic_cast<const TokenData*>(GetItemData(item));
    if (!data || !data->GetAsset())
        return;
    // Declared outside the block so that the edited template outlives the dialog, which is gone
    // before the save and its possible error box.
    TokenTemplate edited;
    {
        DlgTokenEdit editor(this, TokenTemplateFromAsset(*data->GetAsset()), "Token Editor",
                            m_assets.GetTokenEditServices());
        if (editor.ShowModal() != wxID_OK)
            return;
        edited = editor.GetTokenTemplate();
    }
    wxString path;
    wxString why;
    // Returning on failure comes before the deletion below, so the old item stays in the tree with
    // its asset.
    if (!SaveTokenTemplate(m_assets.GetAssetStore(), edited, m_assets.GetLocalAssetDirectory(),
                           path, why)) {
        wxMessageBox(ttFailedSaveText(path, why), "Cannot Save Token!", wxOK | wxICON_ERROR, this);
        return;
    }
    // Cataloguing the token again has filed a new item for it.
    m_tree->Delete(item);
}

void AppPanelObjects::OnTreeDragBegin(wxTreeEvent& event)
{
    // The drag is not the tree's own: the event stays vetoed, so the tree
    // neither captures the mouse nor draws a drag of its own.
    WndDurodIve* window = m_dragHost.GetCurrentDurodIve(true);
    if (!window) {
        TT_LOG(wxLOG_Message, kDragRefusedCode,
               "Drag is not available at this time.  Select a table top!");
        return;
    }
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk())
        return;
    m_tree->SelectItem(item);
    const auto* data = dynamic_cast<const TokenData*>(GetItemData(item));
    if (!data || !data->GetAsset())
        return;
    const AppAsset& asset = *data->GetAsset();
    const float scale = asset.attributes.GetFloat("scale", 0.0f);
    // An asset without a scale reads as 0.0 and is refused here too. Both limits themselves pass:
    // 10.0 is dragged, 10.5 is not.
    if (scale < kSmallestScale || scale > kLargestScale) {
        TT_LOG(wxLOG_Message, kDragRefusedCode,
               "This token has not been defined properly!  Select another.");
        wxBell();
        return;
    }
    // The picture is drawn once and the same id goes into the payload and the drag image. A second
    // call could draw another picture, and the two would then differ.
    const TTID imageId = DragImageId(asset, m_dragHost);
    if (imageId.IsEmpty())
        return;
    auto payload = std::make_unique<TokenDragData>();
    payload->asset = asset;
    payload->kind = TOKEN_DRAG_ASSET;
    payload->owner = m_dragHost.GetPlayerId();
    payload->name = asset.attributes.GetString("name");
    payload->imageId = imageId;
    // Ownership of the payload moves to the window with this call; it must not be used here
    // afterwards.
    window->StartDrag(m_dragHost.GetDragPicture(imageId, DragPictureSize(this)),
                      std::move(payload));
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

// Compares with the tree rather than the panel, because SetFocus hands the keyboard focus on to
// the tree.
bool AppPanelObjects::HasFocus() const
{
    return wxWindow::FindFocus() == m_tree;
}

// The tree is fitted by hand to the client area; skipping the event lets other size handlers run
// as well.
void AppPanelObjects::OnSize(wxSizeEvent& event)
{
    m_tree->SetSize(GetClientSize());
    event.Skip();
}
