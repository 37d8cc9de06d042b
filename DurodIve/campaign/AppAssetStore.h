// AppAssetStore: the catalogue of assets (token pictures, tokens, maps,
// handouts, NPCs) read from the asset description files ("*.xml" with the
// root "ttasset") of the asset folders, one AppAsset per id. Assets are
// shared-owned: a later read of the same id replaces the catalogue's entry,
// while anyone still holding the earlier asset keeps it alive. GUI thread
// only; no lock.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include <wx/string.h>

#include "TtGameLib/AttributeMap.h"
#include "TtGameLib/TTID.h"

class AppResourceStore;
class DurodIveFile;
class wxXmlNode;

// One asset: its id, its kind (the describing element's name, compared
// exactly) and its flat text attributes.
struct AppAsset
{
    TTID id;
    wxString kind;
    AttributeMap attributes;
};

using AppAssetPtr = std::shared_ptr<AppAsset>;

class AppAssetStore
{
  public:
    // Told of every asset added, nested images before the asset holding them.
    using NewAssetCallback = std::function<void(const AppAssetPtr&)>;

    AppAssetStore() = default;
    AppAssetStore(const AppAssetStore&) = delete;
    AppAssetStore& operator=(const AppAssetStore&) = delete;

    // Installs callback (it stays until the next load), then reads every
    // "*.xml" below directory: each folder's sub-folders first, then its own
    // files; hidden entries are read, symbolic links are not followed. A
    // later description of an id replaces an earlier one. Returns true.
    bool LoadDirectory(const wxString& directory, NewAssetCallback callback);

    // Reads one description file; a file that is not XML or whose root is
    // not "ttasset" yields nothing. Returns the number of top-level assets.
    int LoadFile(const wxString& path);

    // Builds the asset that element describes (file: the description's full
    // path), catalogues it in place of any asset of that id, tells the
    // callback and returns it. Nested "image" elements with an "id" are
    // catalogued and reported first.
    AppAssetPtr ReadAsset(const TTID& id, const wxString& kind, const wxString& file,
                          const wxXmlNode& element);

    // Catalogues asset unless its id is held (the held one stays); tells the
    // callback of the given asset either way.
    void AddAsset(const AppAssetPtr& asset);

    // An image asset and a durodive asset made from a durodive record; when
    // add is set both go to AddAsset, image first. Returns true.
    bool AddDurodIveAssets(const DurodIveFile& record, AppAssetPtr& image, AppAssetPtr& durodive,
                           bool add);

    // The asset, or null.
    AppAssetPtr GetAsset(const TTID& id) const;
    bool HasAsset(const TTID& id) const { return m_assets.count(id) != 0; }
    size_t GetCount() const { return m_assets.size(); }
    const std::map<TTID, AppAssetPtr>& GetAssets() const { return m_assets; }

    // Not owned; kept for the catalogue's users.
    void SetResourceStore(AppResourceStore* store) { m_resourceStore = store; }
    AppResourceStore* GetResourceStore() const { return m_resourceStore; }

    // Empties the catalogue; callback and resource store stay.
    void Clear() { m_assets.clear(); }

  private:
    void ReadArray(AppAsset& asset, const wxString& file, const wxXmlNode& array);
    void Catalogue(const AppAssetPtr& asset);

    std::map<TTID, AppAssetPtr> m_assets;
    NewAssetCallback m_callback;
    AppResourceStore* m_resourceStore = nullptr;
};
