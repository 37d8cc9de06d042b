// AppAssetStore: reading asset description files into the catalogue.
#include "DurodIve/campaign/AppAssetStore.h"

#include <filesystem>
#include <system_error>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/xml/xml.h>

#include "TtGameLib/DurodIveFile.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttText.h"

namespace {

// Turns XML asset descriptions into attribute maps held in a catalogue by id. LoadDirectory walks
// a folder tree and passes its XML files to LoadFile, which calls ReadAsset for the root's
// children that have an id; ReadAsset calls itself for nested images and ReadArray for lists.
// AddDurodIveAssets builds the same kind of assets from a record instead of XML. Both ways end in
// m_assets and then the callback, which LoadDirectory sets and which stays in place for later
// loads.
wxString Trimmed(wxString text)
{
    text.Trim(true).Trim(false);
    return text;
}

// The content of the node's first text or CDATA child; empty for none.
wxString TextContent(const wxXmlNode& node)
{
    for (const wxXmlNode* child = node.GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() == wxXML_TEXT_NODE || child->GetType() == wxXML_CDATA_SECTION_NODE)
            return child->GetContent();
    }
    return wxString();
}

// An "image" element without an id is not an asset of its own and is read as an ordinary field.
bool IsNestedImage(const wxXmlNode& node)
{
    return node.GetType() == wxXML_ELEMENT_NODE && node.GetName() == "image" &&
           node.HasAttribute("id");
}

// The error_code form does not throw: a path that cannot be examined counts as no link.
bool IsSymbolicLink(const wxString& path)
{
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::u8path(ttToUtf8(path)), error);
}

// Made absolute, so the stored folder stays valid if the working directory changes.
wxString FolderOf(const wxString& path)
{
    wxFileName name(path);
    name.MakeAbsolute();
    return name.GetPath(wxPATH_GET_VOLUME);
}

// Passes plain files to the store and goes on whatever LoadFile returns, so one unreadable
// description does not end the walk. Links are left out for files and folders alike, which also
// keeps a link to a parent folder from causing an endless walk.
class AssetTraverser : public wxDirTraverser
{
  public:
    explicit AssetTraverser(AppAssetStore& store) : m_store(store) {}

    wxDirTraverseResult OnFile(const wxString& path) override
    {
        if (!IsSymbolicLink(path))
            m_store.LoadFile(path);
        return wxDIR_CONTINUE;
    }
    wxDirTraverseResult OnDir(const wxString& path) override
    {
        // wxDIR_IGNORE skips this folder only; its siblings are still visited.
        return IsSymbolicLink(path) ? wxDIR_IGNORE : wxDIR_CONTINUE;
    }

  private:
    AppAssetStore& m_store;
};

}  // namespace

bool AppAssetStore::LoadDirectory(const wxString& directory, NewAssetCallback callback)
{
    // Set before the walk, since ReadAsset calls it for assets as they are read.
    m_callback = std::move(callback);
    wxDir dir(directory);
    // A folder that cannot be opened counts as an empty one.
    if (!dir.IsOpened())
        return true;
    AssetTraverser traverser(*this);
    dir.Traverse(traverser, "*.xml", wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN | wxDIR_NO_FOLLOW);
    return true;
}

// Answers how many direct children of the root were read. Nested images are stored but not
// counted: one element with an image inside gives 1, though two assets are added. An unreadable
// file or another root element gives 0.
int AppAssetStore::LoadFile(const wxString& path)
{
    wxXmlDocument document;
    if (!LoadXmlDocument(document, path))
        return 0;
    const wxXmlNode* root = document.GetRoot();
    if (!root || root->GetName() != "ttasset")
        return 0;
    wxFileName full(path);
    full.MakeAbsolute();
    const wxString nativePath = full.GetFullPath();
    int count = 0;
    for (const wxXmlNode* child = root->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE || !child->HasAttribute("id"))
            continue;
        ReadAsset(TTID(child->GetAttribute("id")), child->GetName(), nativePath, *child);
        ++count;
    }
    return count;
}

// Fills the map in a fixed order: source paths, the element's own attributes, then its children.
// Blank values are left out, so a missing key and an empty one look the same to readers.
AppAssetPtr AppAssetStore::ReadAsset(const TTID& id, const wxString& kind, const wxString& file,
                                     const wxXmlNode& element)
{
    auto asset = std::make_shared<AppAsset>();
    asset->id = id;
    asset->kind = kind;
    AttributeMap& attributes = asset->attributes;
    attributes.SetString("directory", FolderOf(file));
    attributes.SetString(".asset-source-file", file);
    for (const wxXmlAttribute* a = element.GetAttributes(); a; a = a->GetNext()) {
        const wxString value = Trimmed(a->GetValue());
        if (!value.empty())
            attributes.SetString(a->GetName(), value);
    }
    for (const wxXmlNode* child = element.GetChildren(); child; child = child->GetNext()) {
        if (IsNestedImage(*child)) {
            // The nested image is complete, stored and announced before its parent, so the
            // parent's image_id already leads to an asset when the callback sees it.
            const AppAssetPtr image =
                ReadAsset(TTID(child->GetAttribute("id")), "image", file, *child);
            attributes.SetTTID("image_id", image->id);
        } else if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == "array") {
            ReadArray(*asset, file, *child);
        } else if (child->GetType() == wxXML_ELEMENT_NODE) {
            const wxString value = Trimmed(TextContent(*child));
            if (!value.empty())
                attributes.SetString(child->GetName(), value);
        }
    }
    // An image without a name takes its file's, less folder and extension: "maps/cave.png" gives
    // "cave".
    if (kind == "image" && attributes.Has("file") && !attributes.Has("name"))
        attributes.SetString("name", wxFileName(attributes.GetString("file")).GetName());
    // Replaces an asset already held under the id, so the description read last wins; AddAsset
    // keeps the first instead.
    m_assets[id] = asset;
    if (m_callback)
        m_callback(asset);
    return asset;
}

// Flattens a list into indexed keys plus a count. Two items under the name "attack" give keys with
// the index 0 and 1 and a count of 2.
void AppAssetStore::ReadArray(AppAsset& asset, const wxString& file, const wxXmlNode& array)
{
    AttributeMap& attributes = asset.attributes;
    wxString prefix = array.GetAttribute("name");
    // Without a name attribute, the first item that has content lends its element name; if there
    // is none, the prefix stays empty.
    if (prefix.empty()) {
        for (const wxXmlNode* item = array.GetChildren(); item; item = item->GetNext()) {
            if (item->GetChildren()) {
                prefix = item->GetName();
                break;
            }
        }
    }
    int index = 0;
    // The index advances for each child node, also after the continue for an image and for an item
    // with no values, so indexes match positions in the list.
    for (const wxXmlNode* item = array.GetChildren(); item; item = item->GetNext(), ++index) {
        if (IsNestedImage(*item)) {
            const AppAssetPtr image =
                ReadAsset(TTID(item->GetAttribute("id")), "image", file, *item);
            attributes.SetTTID(AttributeMap::IndexedKey(prefix, "image_id", index), image->id);
            continue;
        }
        for (const wxXmlNode* field = item->GetChildren(); field; field = field->GetNext()) {
            wxString name;
            wxString value;
            // Text directly inside an item is stored under the item's own name, while a child
            // element is stored under the child's.
            if (field->GetType() == wxXML_TEXT_NODE ||
                field->GetType() == wxXML_CDATA_SECTION_NODE) {
                name = item->GetName();
                value = field->GetContent();
            } else if (field->GetType() == wxXML_ELEMENT_NODE) {
                name = field->GetName();
                value = TextContent(*field);
            } else {
                continue;
            }
            value = Trimmed(value);
            if (!value.empty())
                attributes.SetString(AttributeMap::IndexedKey(prefix, name, index), value);
        }
        for (const wxXmlAttribute* a = item->GetAttributes(); a; a = a->GetNext()) {
            const wxString value = Trimmed(a->GetValue());
            if (!value.empty())
                attributes.SetString(AttributeMap::IndexedKey(prefix, a->GetName(), index), value);
        }
    }
    // Counts positions, not stored values: of three items with an empty middle one the count is 3,
    // and index 1 has no keys.
    attributes.SetInt(AttributeMap::CountKey(prefix), index);
}

void AppAssetStore::AddAsset(const AppAssetPtr& asset)
{
    if (!asset)
        return;
    // emplace leaves an asset already held under this id in place. The callback runs in either
    // case.
    m_assets.emplace(asset->id, asset);
    if (m_callback)
        m_callback(asset);
}

// Both pointers are replaced by new assets whatever add is; with add false they reach neither the
// catalogue nor the callback.
bool AppAssetStore::AddDurodIveAssets(const DurodIveFile& record, AppAssetPtr& image,
                                      AppAssetPtr& durodive, bool add)
{
    image = std::make_shared<AppAsset>();
    image->id = record.ImageId;
    image->kind = "image";
    // Split into parts: "/maps/cave.png" gives the directory "/maps", the file "cave.png" and the
    // name "cave".
    const wxFileName imageFile(record.ImageFile);
    AttributeMap& i = image->attributes;
    i.SetTTID("id", record.ImageId);
    i.SetString("directory", imageFile.GetPath(wxPATH_GET_VOLUME));
    i.SetString("file", imageFile.GetFullName());
    i.SetString("name", imageFile.GetName());
    // Only the file name is kept, without its folder.
    if (!record.ThumbnailFile.empty())
        i.SetString("thumbnail", wxFileName(record.ThumbnailFile).GetFullName());

    durodive = std::make_shared<AppAsset>();
    durodive->id = record.DurodIveId;
    durodive->kind = "durodive";
    AttributeMap& d = durodive->attributes;
    d.SetTTID("id", record.DurodIveId);
    d.SetInt("has_mask", record.HasMask ? 1 : 0);
    d.SetInt("is_hexagonal", record.IsHexagonal ? 1 : 0);
    d.SetString("name", record.Name);
    d.SetString("attribution", record.Attribution);
    d.SetString("description", record.Description);
    d.SetString("tags", record.Tags);
    d.SetPoint("image_origin", record.ImageOrigin);
    // Sizes are stored as points, with width as x and height as y.
    d.SetPoint("grid_size", ttPoint{record.GridSize.width, record.GridSize.height});
    d.SetPoint("grid_offset", record.GridOffset);
    d.SetTTID("image_id", record.ImageId);
    d.SetPoint("map_size", ttPoint{record.MapSize.width, record.MapSize.height});
    if (add) {
        // The image goes first, so that a callback for the second asset can already look up its
        // image_id.
        AddAsset(image);
        AddAsset(durodive);
    }
    return true;
}

// Gives null for an unknown id; otherwise the caller shares ownership, so the asset stays alive
// even if the catalogue replaces it.
AppAssetPtr AppAssetStore::GetAsset(const TTID& id) const
{
    auto it = m_assets.find(id);
    return it == m_assets.end() ? nullptr : it->second;
}
