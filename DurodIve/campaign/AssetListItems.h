// AssetListItems: the assets that the items of a chooser's list control
// show, item n showing asset n, and the category test the choosers filter
// the catalogue with. GUI thread.
#pragma once

#include <vector>

#include <wx/string.h>

#include "DurodIve/campaign/AppAssetStore.h"

// True when category is empty or equals the asset's "category" (empty when
// absent) with letter case ignored.
bool AssetInCategory(const AppAsset& asset, const wxString& category);

class AssetListItems
{
  public:
    // Appends an asset; the item number it gets.
    long Add(const AppAssetPtr& asset);
    // The asset of item n; null for a number out of range.
    AppAssetPtr At(long n) const;
    size_t Count() const { return m_assets.size(); }
    void Clear() { m_assets.clear(); }

  private:
    std::vector<AppAssetPtr> m_assets;
};

class wxBitmap;
class wxImage;
class wxSize;

// The picture as an image-list entry of exactly size: a picture of another
// size is cut or padded (from its top left corner), not scaled.
wxBitmap ListPicture(const wxImage& picture, const wxSize& size);
