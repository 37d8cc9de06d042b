// AssetListItems: list items of the asset choosers.
#include "DurodIve/campaign/AssetListItems.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include "TtGameLib/ttScan.h"

// Helps the asset choosers: filters by category without regard to ASCII case, maps list positions
// to assets and sizes pictures.
bool AssetInCategory(const AppAsset& asset, const wxString& category)
{
    return category.empty() ||
           ttAsciiUpper(asset.attributes.GetString("category")) == ttAsciiUpper(category);
}

long AssetListItems::Add(const AppAssetPtr& asset)
{
    m_assets.push_back(asset);
    return static_cast<long>(m_assets.size() - 1);
}

AppAssetPtr AssetListItems::At(long n) const
{
    // Covers -1, the toolkit's usual value for no selection.
    if (n < 0 || static_cast<size_t>(n) >= m_assets.size())
        return nullptr;
    return m_assets[static_cast<size_t>(n)];
}

wxBitmap ListPicture(const wxImage& picture, const wxSize& size)
{
    wxImage fitted = picture;
    // Resize crops or pads without scaling: a 100x100 picture in a 64x64 slot keeps its top left
    // part.
    if (fitted.GetSize() != size)
        fitted.Resize(size, wxPoint(0, 0));
    return wxBitmap(fitted);
}
