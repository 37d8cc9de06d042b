// AppResourceStore: the complete shared resources (pictures of maps, tokens
// and handouts) this client holds in memory, keyed by resource id, each with
// a copy in the game's cache folder ("<id>.TTID", see ResourceCacheFile.h).
// Only ids of 20 plain letters and digits name cache files. Held records are
// shared-owned and never changed in place, so a reader's record stays valid
// when a refresh replaces it. GUI thread only; no lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "TtGameLib/TTID.h"

struct AppAsset;

// t_ResourceType: the only type the system makes is an image.
constexpr uint32_t kResourceTypeImage = 1;

// Image subtypes: the toolkit's bitmap type numbers.
enum ResourceSubtype : uint16_t
{
    ResourceSubtypeBmp = 1,
    ResourceSubtypeTiff = 11,
    ResourceSubtypeGif = 13,
    ResourceSubtypePng = 15,
    ResourceSubtypeJpeg = 17,
    ResourceSubtypePcx = 21,
    ResourceSubtypeAny = 50,
};

// Type (always an image) and subtype by the file name's lower-cased
// extension: bmp, jpg/jpeg, png, gif, tif/tiff, pcx; anything else "any".
void GetResourceTypeFromFile(const wxString& file, uint32_t& type, uint16_t& subtype);

// One held resource.
struct AppResource
{
    wxString name;
    TTID id;
    uint16_t subtype = 0;
    uint32_t type = 0;
    int64_t time = -1;  // seconds since 1970 UTC; -1 for none
    std::vector<uint8_t> data;

    uint32_t size() const { return uint32_t(data.size()); }
};

using AppResourcePtr = std::shared_ptr<const AppResource>;

class AppResourceStore
{
  public:
    enum t_ResourceLoaded
    {
        ResourceAbsent = 0,   // not in memory, no cache file
        ResourceInCache = 1,  // cache file not older than the announced time
        ResourceLoaded = 2,   // in memory, not older than the announced time
        ResourceRefresh = 3,  // the memory copy or the cache file is older
    };

    // An empty store over the cache folder, which is created (mode 0700) when
    // missing; an empty text names no folder yet.
    explicit AppResourceStore(const wxString& cacheDirectory = wxString());
    AppResourceStore(const AppResourceStore&) = delete;
    AppResourceStore& operator=(const AppResourceStore&) = delete;

    // As the constructor, for a store that already holds records.
    void SetCacheDirectory(const wxString& cacheDirectory);
    const wxString& GetCacheDirectory() const { return m_cacheDirectory; }

    bool HasResource(const TTID& id) const { return m_resources.count(id) != 0; }
    // The held record, or null.
    AppResourcePtr GetResource(const TTID& id) const;
    size_t GetCount() const { return m_resources.size(); }

    // Holds a copy of the bytes unless the id is held already (the held
    // record stays). Returns true either way.
    bool AddResource(const TTID& id, int64_t time, uint32_t type, uint16_t subtype,
                     const wxString& name, const void* data, size_t length);
    // Holds a copy of the bytes in place of any held record of the id.
    void ReplaceResource(const TTID& id, int64_t time, uint32_t type, uint16_t subtype,
                         const wxString& name, const void* data, size_t length);

    // The cache file's path: the folder, a separator, the id and ".TTID"
    // (only the id and ".TTID" when no folder is set); empty when the id is
    // not plain (IsPlainResourceId).
    wxString GetCacheFileName(const TTID& id) const;

    // The freshness of the id against the announced time (seconds; 0 when
    // none was announced).
    t_ResourceLoaded CheckResource(const TTID& id, int64_t remoteTime) const;

    // Reads the cache file into memory (AddResource, so a held record
    // stays). False when the file is missing, unreadable, shorter than its
    // header, without the magic, or when its size field does not match the
    // file's length.
    bool LoadFromCache(const TTID& id);

    // Writes the cache file through a temporary file that is renamed over
    // it, and gives it the resource's time. False (logged) when the file
    // cannot be written.
    bool WriteToCache(const TTID& id, int64_t time, uint32_t type, uint16_t subtype,
                      const wxString& name, const void* data, size_t length);

    // Writes the cache file, then holds the bytes in place of any held
    // record (a refreshed or downloaded resource is used from memory even
    // when the cache cannot be written). Returns the write's result.
    bool StoreResource(const TTID& id, int64_t time, uint32_t type, uint16_t subtype,
                       const wxString& name, const void* data, size_t length);

    // Replaces a held record's bytes and time (0: now) and its name unless
    // name is empty, then rewrites the cache file; false when the id is not
    // held or the write fails.
    bool UpdateResource(const TTID& id, const void* data, size_t length, int64_t time,
                        const wxString& name);

    // Reads the file that an asset describes ("file" inside "directory")
    // into memory under the asset's id; nothing goes to the cache. False
    // (logged) for an asset without "file" or whose file leaves its
    // directory; false when the file cannot be read.
    bool LoadFromAssets(const AppAsset& asset);

    // Forgets the held record (one that failed its check); true when held.
    bool DropResource(const TTID& id) { return m_resources.erase(id) != 0; }
    void Clear() { m_resources.clear(); }

  private:
    std::map<TTID, AppResourcePtr> m_resources;
    wxString m_cacheDirectory;
};

// The file's modification time in seconds, -1 when it cannot be read.
int64_t ResourceFileTime(const wxString& path);
