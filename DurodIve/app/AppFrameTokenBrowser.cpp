// AppFrame: the new-asset handler. Every asset the catalogue reads or adds
// passes here: a picture becomes a resource of the store, so that the
// windows and choosers (the lobby's ruleset icons among them) can show it,
// and a token is filed into the token browser's tree by category and group.
#include <wx/log.h>
#include <wx/treectrl.h>

#include "DurodIve/app/AppFrame.h"
#include "DurodIve/panels/AppPanelObjects.h"
#include "TtGameLib/AttributeMap.h"
#include "TtGameLib/ttText.h"

namespace {

bool TraceEnabled()
{
    return wxLog::IsLevelEnabled(wxLOG_Trace, wxASCII_STR(wxLOG_COMPONENT));
}

}  // namespace

void AppFrame::OnNewAsset(const AppAssetPtr& asset)
{
    if (!asset)
        return;
    if (TraceEnabled())
        wxLogGeneric(wxLOG_Trace, "Asset: %s, %s   %s", ttFromUtf8(asset->id.str()), asset->kind,
                     asset->attributes.GetString("name"));
    if (asset->kind == "image") {
        // The cache folder is the game's; before a game there is none to
        // look in.
        const bool cached = !m_resourceStore.GetCacheDirectory().empty() &&
                            m_resourceStore.LoadFromCache(asset->id);
        if (!cached && !m_resourceStore.LoadFromAssets(*asset) && TraceEnabled())
            wxLogGeneric(wxLOG_Trace, "!!! could not load resource from cache %s",
                         ttFromUtf8(asset->id.ToText()));
        return;
    }
    if (asset->kind == "token" && m_panelObjects)
        FileToken(asset);
}

void AppFrame::FileToken(const AppAssetPtr& token)
{
    wxTreeCtrl& tree = m_panelObjects->GetTree();
    const AttributeMap& attributes = token->attributes;
    const wxString name = attributes.GetString("name");
    if (attributes.GetInt(AttributeMap::CountKey("children"), -1) >= 1) {
        const wxTreeItemId group =
            tree.AppendItem(TokenCategoryItem(attributes.GetString("category", "Unknown")),
                            attributes.GetString("name", "No Name!"), -1, -1, new TokenData(token));
        m_tokenGroups[token->id] = group;
        return;
    }
    const TTID parent = attributes.GetTTID("parent_id");
    if (!parent.IsEmpty()) {
        // A member reported before its group, or of a group the catalogue
        // does not hold, is listed nowhere.
        const auto group = m_tokenGroups.find(parent);
        if (m_assetStore.HasAsset(parent) && group != m_tokenGroups.end())
            tree.AppendItem(group->second, name, -1, -1, new TokenData(token));
        return;
    }
    tree.AppendItem(TokenCategoryItem(attributes.GetString("category", "Unknown")), name, -1, -1,
                    new TokenData(token));
}

wxTreeItemId AppFrame::TokenCategoryItem(const wxString& category)
{
    const auto known = m_tokenCategories.find(category);
    if (known != m_tokenCategories.end())
        return known->second;
    wxTreeCtrl& tree = m_panelObjects->GetTree();
    const wxTreeItemId item = tree.AppendItem(tree.GetRootItem(), category);
    m_tokenCategories.emplace(category, item);
    return item;
}
