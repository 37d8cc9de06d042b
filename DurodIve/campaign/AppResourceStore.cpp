// AppResourceStore: the held resources, their cache files and the freshness
// test that decides between memory, cache and download.
#include "DurodIve/campaign/AppResourceStore.h"

#include <wx/datetime.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/campaign/AssetFilePath.h"
#include "DurodIve/campaign/ResourceCacheFile.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

// Moves pictures between memory, the cache folder and asset files. CheckResource compares times
// and tells the caller which source will do; LoadFromCache, StoreResource and LoadFromAssets then
// bring the bytes in. The resource's time is kept as the cache file's modification time, so
// WriteToCache sets it and LoadFromCache reads it back. Records are built whole by MakeRecord and
// swapped in the map, never edited.
constexpr uint32_t kResourceErrorCode = 0xFE0C1000;

// Copies the bytes, so the caller's buffer may go afterwards; null data or a zero length gives a
// record without bytes.
AppResourcePtr MakeRecord(const TTID& id, int64_t time, uint32_t type, uint16_t subtype,
                          const wxString& name, const void* data, size_t length)
{
    auto record = std::make_shared<AppResource>();
    record->id = id;
    record->time = time;
    record->type = type;
    record->subtype = subtype;
    record->name = name;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes && length)
        record->data.assign(bytes, bytes + length);
    return record;
}

wxString TimeText(int64_t seconds)
{
    if (seconds < 0)
        return "(none)";
    return wxDateTime(time_t(seconds)).Format("%Y-%m-%dT%H:%M:%S");
}

// Reads exactly length bytes; false on a short read.
bool ReadExactly(wxFile& file, void* buffer, size_t length)
{
    // A zero length succeeds without a read, as an empty vector may have a null data pointer.
    return length == 0 || file.Read(buffer, length) == ssize_t(length);
}

}  // namespace

// Judges by the name alone and does not open the file: "Map.PNG" gives png, and a name without an
// extension gives the any subtype.
void GetResourceTypeFromFile(const wxString& file, uint32_t& type, uint16_t& subtype)
{
    type = kResourceTypeImage;
    const wxString ext = wxFileName(file).GetExt().Lower();
    if (ext == "bmp")
        subtype = ResourceSubtypeBmp;
    else if (ext == "jpg" || ext == "jpeg")
        subtype = ResourceSubtypeJpeg;
    else if (ext == "png")
        subtype = ResourceSubtypePng;
    else if (ext == "gif")
        subtype = ResourceSubtypeGif;
    else if (ext == "tif" || ext == "tiff")
        subtype = ResourceSubtypeTiff;
    else if (ext == "pcx")
        subtype = ResourceSubtypePcx;
    else
        subtype = ResourceSubtypeAny;
}

int64_t ResourceFileTime(const wxString& path)
{
    const wxDateTime modified = wxFileName(path).GetModificationTime();
    return modified.IsValid() ? int64_t(modified.GetTicks()) : -1;
}

AppResourceStore::AppResourceStore(const wxString& cacheDirectory)
{
    SetCacheDirectory(cacheDirectory);
}

void AppResourceStore::SetCacheDirectory(const wxString& cacheDirectory)
{
    m_cacheDirectory = cacheDirectory;
    if (!m_cacheDirectory.empty() && !wxFileName::DirExists(m_cacheDirectory))
        wxFileName::Mkdir(m_cacheDirectory, 0700, wxPATH_MKDIR_FULL);
}

AppResourcePtr AppResourceStore::GetResource(const TTID& id) const
{
    auto it = m_resources.find(id);
    return it == m_resources.end() ? nullptr : it->second;
}

bool AppResourceStore::AddResource(const TTID& id, int64_t time, uint32_t type, uint16_t subtype,
                                   const wxString& name, const void* data, size_t length)
{
    // The existing record wins and the new bytes are ignored; use ReplaceResource where newer
    // bytes must take over.
    if (!HasResource(id))
        m_resources[id] = MakeRecord(id, time, type, subtype, name, data, length);
    return true;
}

void AppResourceStore::ReplaceResource(const TTID& id, int64_t time, uint32_t type,
                                       uint16_t subtype, const wxString& name, const void* data,
                                       size_t length)
{
    // Only the map's pointer changes, so a reader holding the earlier record keeps its bytes.
    m_resources[id] = MakeRecord(id, time, type, subtype, name, data, length);
}

wxString AppResourceStore::GetCacheFileName(const TTID& id) const
{
    // The id becomes part of a path, so one that is not plain yields an empty name, which callers
    // must test for.
    if (!IsPlainResourceId(id))
        return wxString();
    const wxString file = ttFromUtf8(id.str()) + ".TTID";
    if (m_cacheDirectory.empty())
        return file;
    return m_cacheDirectory + wxFileName::GetPathSeparator() + file;
}

AppResourceStore::t_ResourceLoaded AppResourceStore::CheckResource(const TTID& id,
                                                                   int64_t remoteTime) const
{
    // Memory is judged before the cache file. A record of time 100 against a remote time of 200
    // needs a refresh, and against 100 it counts as loaded. A record without a time (-1) is older
    // even than a remote time of 0.
    if (const AppResourcePtr held = GetResource(id))
        return held->time < remoteTime ? ResourceRefresh : ResourceLoaded;
    const wxString path = GetCacheFileName(id);
    if (path.empty() || !wxFileExists(path))
        return ResourceAbsent;
    const int64_t localTime = ResourceFileTime(path);
    wxLogGeneric(wxLOG_Trace, "Local: %s", TimeText(localTime));
    wxLogGeneric(wxLOG_Trace, "Remote: %s", TimeText(remoteTime));
    // The test for -1 stands apart so that a file whose time cannot be read asks for a refresh
    // whatever the remote time is.
    return localTime == -1 || localTime < remoteTime ? ResourceRefresh : ResourceInCache;
}

bool AppResourceStore::LoadFromCache(const TTID& id)
{
    const wxString path = GetCacheFileName(id);
    if (path.empty() || !wxFileExists(path))
        return false;
    // This is the time WriteToCache gave the file; the header fields filled there hold none.
    const int64_t time = ResourceFileTime(path);
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return false;
    uint8_t block[kResourceCacheHeaderSize];
    ResourceCacheHeader header;
    if (!ReadExactly(file, block, sizeof block) || !DecodeCacheHeader(block, header))
        return false;
    // The size field must describe the file exactly: a damaged field would
    // otherwise ask for any amount of memory.
    const wxFileOffset length = file.Length();
    // Checked before the buffer is allocated. The sum is made in 64 bits, so a size near the
    // 32-bit limit cannot wrap round to a small number.
    if (length < 0 || uint64_t(length) != kResourceCacheHeaderSize + uint64_t(header.size))
        return false;
    std::vector<uint8_t> data(header.size);
    if (!ReadExactly(file, data.data(), data.size()))
        return false;
    return AddResource(id, time, header.type, header.subtype, ttFromUtf8(header.name), data.data(),
                       data.size());
}

bool AppResourceStore::WriteToCache(const TTID& id, int64_t time, uint32_t type, uint16_t subtype,
                                    const wxString& name, const void* data, size_t length)
{
    const wxString path = GetCacheFileName(id);
    // The bytes go to a neighbouring file first, so a failed write leaves the previous cache file
    // as it was.
    const wxString temporary = path + ".tmp";
    wxFile file;
    // The order matters: a bad id, or a length that does not fit the header's 32-bit size, is
    // refused before a file is created.
    if (path.empty() || length > UINT32_MAX ||
        !file.Create(temporary, true, wxS_IRUSR | wxS_IWUSR | wxS_IRGRP | wxS_IROTH)) {
        TT_LOG(wxLOG_Error, kResourceErrorCode, "Cannot update cached object: %s",
               ttFromUtf8(id.ToText()));
        return false;
    }
    ResourceCacheHeader header;
    header.type = uint16_t(type);
    header.subtype = subtype;
    header.name = ttToUtf8(name);
    header.size = uint32_t(length);
    const auto block = EncodeCacheHeader(header);
    const bool written = file.Write(block.data(), block.size()) == block.size() &&
                         (length == 0 || file.Write(data, length) == length);
    // Closed even after a failed write, and its result counts too, since an error may show only at
    // closing.
    const bool closed = file.Close();
    if (!written || !closed) {
        wxRemoveFile(temporary);
        return false;
    }
    // The time is set after closing, because later writes would change it, and before the rename,
    // so the file appears under its final name with the right time. A negative time leaves the
    // time of writing.
    if (time >= 0) {
        const wxDateTime when(static_cast<time_t>(time));
        wxFileName(temporary).SetTimes(&when, &when, &when);
    }
    if (!wxRenameFile(temporary, path, true)) {
        wxRemoveFile(temporary);
        TT_LOG(wxLOG_Error, kResourceErrorCode, "Cannot update cached object: %s",
               ttFromUtf8(id.ToText()));
        return false;
    }
    wxLogGeneric(wxLOG_Trace, "Updated cached object: %s", ttFromUtf8(id.ToText()));
    return true;
}

bool AppResourceStore::StoreResource(const TTID& id, int64_t time, uint32_t type, uint16_t subtype,
                                     const wxString& name, const void* data, size_t length)
{
    const bool written = WriteToCache(id, time, type, subtype, name, data, length);
    // Runs whatever the write returned, so the resource can be used from memory when the disk
    // fails.
    ReplaceResource(id, time, type, subtype, name, data, length);
    return written;
}

bool AppResourceStore::UpdateResource(const TTID& id, const void* data, size_t length, int64_t time,
                                      const wxString& name)
{
    // This pointer keeps the old record alive after ReplaceResource has swapped it out; the cache
    // write below still reads its type and subtype.
    const AppResourcePtr held = GetResource(id);
    if (!held)
        return false;
    const int64_t when = time == 0 ? int64_t(wxDateTime::Now().GetTicks()) : time;
    const wxString label = name.empty() ? held->name : name;
    ReplaceResource(id, when, held->type, held->subtype, label, data, length);
    return WriteToCache(id, when, held->type, held->subtype, label, data, length);
}

bool AppResourceStore::LoadFromAssets(const AppAsset& asset)
{
    const AttributeMap& a = asset.attributes;
    const wxString file = a.GetString("file");
    // Without a name of its own the asset takes the file's, less folder and extension:
    // "maps/cave.png" becomes "cave".
    const wxString name = a.GetString("name", wxFileName(file).GetName());
    if (file.empty()) {
        TT_LOG(wxLOG_Error, kResourceErrorCode,
               "Cannot load %s.  Filename must not be empty.  (Use <file> tag)", name);
        return false;
    }
    const auto path = ResolveAssetFile(a.GetString("directory"), file, AssetFileRule::KeepFolders);
    if (!path) {
        TT_LOG(wxLOG_Error, kResourceErrorCode, "Asset %s: file %s is outside its folder %s",
               ttFromUtf8(asset.id.ToText()), file, a.GetString("directory"));
        return false;
    }
    const int64_t time = ResourceFileTime(*path);
    wxFile input;
    if (!input.Open(*path, wxFile::read))
        return false;
    const wxFileOffset length = input.Length();
    // AppResource gives its size in 32 bits, so longer files are refused before the buffer is
    // allocated.
    if (length < 0 || uint64_t(length) > UINT32_MAX)
        return false;
    std::vector<uint8_t> data(static_cast<size_t>(length));
    if (!ReadExactly(input, data.data(), data.size()))
        return false;
    uint32_t type = 0;
    uint16_t subtype = 0;
    GetResourceTypeFromFile(*path, type, subtype);
    // If the id is already held, that record stays and the result is still true.
    return AddResource(asset.id, time, type, subtype, name, data.data(), data.size());
}
