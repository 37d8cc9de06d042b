/*
 * Reads a durodive or handout description from XML into plain fields and writes it back. Both Load
 * overloads parse first and then go through readDocument, which calls Reset and hands the root's
 * known children to the readers. Image paths are resolved against the folder of the file on the
 * way in, and Save splits them into a directory and bare names again. Areas are looked up by id,
 * with CurrentArea standing in when TTID_NONE is asked for.
 */
#include "TtGameLib/DurodIveFile.h"

#include <memory>

#include <wx/filename.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include "TtGameLib/TTIDGenerator.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttPath.h"
#include "TtGameLib/ttScan.h"

namespace {

const ttPoint kDefaultImageOrigin(-32767, 32768);

wxString boolText(bool value)
{
    return value ? "true" : "false";
}

wxString idText(const TTID& id)
{
    return wxString::FromUTF8(TTIDToString(id, false));
}

// folder + separator + name, without doubling a separator the folder ends with.
wxString joinPath(const wxString& folder, const wxString& name)
{
    // With a separator in front, a bare name would turn into a path from the root. This test also
    // comes first because Last() needs a non-empty string.
    if (folder.empty())
        return name;
    if (wxFileName::IsPathSeparator(folder.Last()))
        return folder + name;
    return ttJoinPath(folder, name);
}

// The folder that the "directory" attribute of an image element names: the
// folder of the durodive file when there is none, a relative one taken from
// that folder.
wxString imageFolder(const wxXmlNode& image, const wxString& fileFolder)
{
    wxString directory;
    if (!image.GetAttribute("directory", &directory))
        return fileFolder;
    // DirName takes the whole text as a folder; otherwise the last part would count as a file name
    // and GetPath would lose it.
    wxFileName dir = wxFileName::DirName(directory);
    if (dir.IsRelative())
        dir = wxFileName::DirName(joinPath(fileFolder, directory));
    // Folds the dots away: "../art" seen from "/data/maps" becomes "/data/art".
    dir.Normalize(wxPATH_NORM_DOTS);
    return dir.GetPath();
}

bool hasFolder(const wxString& path)
{
    const wxFileName fn(path);
    return fn.HasVolume() || !fn.GetPath().empty();
}

wxXmlNode* addElement(wxXmlNode* parent, const wxString& name)
{
    // The parent owns the node and frees it; the returned pointer is only for filling it in.
    // Children are appended, so the order of calls is the order in the file.
    wxXmlNode* e = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    parent->AddChild(e);
    return e;
}

// The "directory" attribute for an image folder seen from the folder of the
// file being saved: none when they are the same, relative when one can be
// made (one volume), else absolute.
bool imageDirectory(const wxString& imageFile, const wxString& savePath, wxString& directory)
{
    if (imageFile.empty())
        return false;
    wxFileName image(imageFile);
    image.MakeAbsolute();
    wxFileName target(savePath);
    target.MakeAbsolute();
    const wxFileName imageDir = wxFileName::DirName(image.GetPath());
    const wxFileName saveDir = wxFileName::DirName(target.GetPath());
    if (imageDir.SameAs(saveDir))
        return false;
    wxFileName relative(imageDir);
    // An image in "/data/art" saved from "/data/maps" gives "../art", which imageFolder turns back
    // into the full folder. Between volumes no relative path exists and the call fails.
    if (relative.MakeRelativeTo(saveDir.GetPath()))
        directory = relative.GetPath();
    else
        directory = imageDir.GetPath();
    return true;
}

}  // namespace

DurodIveArea::DurodIveArea(const TTID& id, const wxString& label, const wxString& narrate,
                           const wxString& gmNotes)
    : AreaId(id), Label(label), Narrate(narrate), GmNotes(gmNotes)
{
}

DurodIveArea DurodIveArea::ReadXml(const wxXmlNode& element)
{
    wxString id;
    // An area without an id attribute, which is how Save writes them, gets a new id at each load,
    // so such an id does not last beyond one load.
    const TTID areaId = element.GetAttribute("id", &id) ? TTID(id) : TTID::Generate();
    DurodIveArea area(areaId, element.GetAttribute("label"), wxString(), wxString());
    area.Cr = element.GetAttribute("cr");
    area.Experience = element.GetAttribute("experience");
    for (const wxXmlNode* c = element.GetChildren(); c; c = c->GetNext()) {
        // Load keeps white space, so text nodes can lie between the elements and have to be passed
        // over.
        if (c->GetType() != wxXML_ELEMENT_NODE)
            continue;
        if (c->GetName() == "narrate") {
            area.Narrate = XmlNodeToPlainText(c->GetChildren());
        } else if (c->GetName() == "gm-notes") {
            area.GmNotes = XmlNodeToPlainText(c->GetChildren());
        } else if (c->GetName() == "dimensions") {
            // The fog flag sits on the dimensions element, so an area without one leaves Fog
            // untouched. Save writes that element only for areas with rectangles.
            area.Fog = ParseBool(c->GetAttribute("fog"));
            for (const wxXmlNode* r = c->GetChildren(); r; r = r->GetNext()) {
                if (r->GetType() != wxXML_ELEMENT_NODE || r->GetName() != "rect")
                    continue;
                area.Rects.emplace_back(
                    ttScanInt(r->GetAttribute("x")), ttScanInt(r->GetAttribute("y")),
                    ttScanInt(r->GetAttribute("width")), ttScanInt(r->GetAttribute("height")));
            }
        }
    }
    return area;
}

DurodIveFile::DurodIveFile()
{
    Reset();
}

DurodIveFile::DurodIveFile(const wxString& path)
{
    Reset();
    Load(path);
}

// Copies field by field, so a new member must be added here too. CurrentArea is the exception:
// each object keeps its own selection. That id may then be absent from the copied layout, in which
// case FindArea with TTID_NONE gives null.
DurodIveFile& DurodIveFile::operator=(const DurodIveFile& other)
{
    if (this == &other)
        return *this;
    const TTID keep = CurrentArea;
    Modified = other.Modified;
    ImageId = other.ImageId;
    ImageName = other.ImageName;
    ImageFile = other.ImageFile;
    ThumbnailFile = other.ThumbnailFile;
    DurodIveId = other.DurodIveId;
    IsHandout = other.IsHandout;
    HasMask = other.HasMask;
    IsHexagonal = other.IsHexagonal;
    StartFogged = other.StartFogged;
    Name = other.Name;
    Attribution = other.Attribution;
    Description = other.Description;
    Tags = other.Tags;
    ImageOrigin = other.ImageOrigin;
    GridSize = other.GridSize;
    GridOffset = other.GridOffset;
    MapSize = other.MapSize;
    MapLayout = other.MapLayout;
    CurrentArea = keep;
    return *this;
}

DurodIveFile::~DurodIveFile() = default;

void DurodIveFile::Reset()
{
    GenerateTTID(ImageId);
    GenerateTTID(DurodIveId);
    IsHandout = false;
    HasMask = false;
    IsHexagonal = false;
    StartFogged = false;
    Modified = false;
    ImageOrigin = kDefaultImageOrigin;
    GridSize = ttSize(0, 0);
    GridOffset = ttPoint(0, 0);
    MapSize = ttSize(0, 0);
    CurrentArea = TTID_NONE;
}

// Handles an image element directly under the root, where name, file and thumbnail are child
// elements; readImage handles the one inside a durodive, where they are attributes.
void DurodIveFile::readLegacyImage(const wxXmlNode& image, const wxString& fileFolder)
{
    const wxString base = imageFolder(image, fileFolder);
    ImageId = TTID(image.GetAttribute("id"));
    for (const wxXmlNode* c = image.GetChildren(); c; c = c->GetNext()) {
        if (c->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString text = c->GetNodeContent();
        if (c->GetName() == "name")
            ImageName = text;
        else if (c->GetName() == "file")
            ImageFile = hasFolder(text) ? text : joinPath(base, text);
        else if (c->GetName() == "thumbnail")
            ThumbnailFile = joinPath(base, text);
    }
}

void DurodIveFile::readImage(const wxXmlNode& image, const wxString& fileFolder)
{
    const wxString base = imageFolder(image, fileFolder);
    ImageId = TTID(image.GetAttribute("id"));
    ImageName = image.GetAttribute("name");
    ImageFile = joinPath(base, image.GetAttribute("file"));
    wxString thumbnail;
    // Without the attribute, ThumbnailFile is left alone rather than set to the bare folder.
    if (image.GetAttribute("thumbnail", &thumbnail))
        ThumbnailFile = joinPath(base, thumbnail);
}

void DurodIveFile::readDurodIve(const wxXmlNode& element, const wxString& fileFolder)
{
    DurodIveId = TTID(element.GetAttribute("id"));
    IsHandout = element.GetName() == "handout";
    StartFogged = ParseBool(element.GetAttribute("fog"));
    // Save writes this flag both as an attribute and as a child element. The child element is read
    // later and wins when the two differ.
    HasMask = ParseBool(element.GetAttribute("has_mask"));
    for (const wxXmlNode* c = element.GetChildren(); c; c = c->GetNext()) {
        if (c->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString& name = c->GetName();
        if (name == "grid_offset") {
            GridOffset = ParsePoint(c->GetNodeContent());
        } else if (name == "map_size") {
            MapSize = ParseSize(c->GetNodeContent());
        } else if (name == "grid_size") {
            GridSize = ParseSize(c->GetNodeContent());
        } else if (name == "image_origin") {
            ImageOrigin = ParsePoint(c->GetNodeContent());
        } else if (name == "name") {
            Name = c->GetNodeContent();
        } else if (name == "attribution") {
            Attribution = c->GetNodeContent();
        } else if (name == "description") {
            Description = c->GetNodeContent();
        } else if (name == "tags") {
            Tags = c->GetNodeContent();
        } else if (name == "has_mask") {
            HasMask = ParseBool(c->GetNodeContent());
        } else if (name == "is_hexagonal") {
            IsHexagonal = ParseBool(c->GetNodeContent());
        } else if (name == "image") {
            readImage(*c, fileFolder);
        } else if (name == "layout") {
            for (const wxXmlNode* a = c->GetChildren(); a; a = a->GetNext()) {
                if (a->GetType() == wxXML_ELEMENT_NODE && a->GetName() == "area")
                    MapLayout.push_back(DurodIveArea::ReadXml(*a));
            }
        } else if (name == "objects") {
            for (const wxXmlNode* o = c->GetChildren(); o; o = o->GetNext()) {
                if (o->GetType() == wxXML_ELEMENT_NODE)
                    ReadObject(*o);
            }
        }
    }
}

bool DurodIveFile::Load(const wxString& path)
{
    wxXmlDocument doc;
    // White space is kept so that text values and narration read back as
    // they were written.
    if (!LoadXmlDocument(doc, path, "UTF-8", wxXMLDOC_KEEP_WHITESPACE_NODES) || !doc.GetRoot())
        return false;
    // Reached only once the text has parsed and has a root, so a failed Load leaves the object as
    // it was.
    readDocument(doc, wxFileName(path).GetPath());
    return true;
}

bool DurodIveFile::Load(wxInputStream& stream, const wxString& fileFolder)
{
    wxXmlDocument doc;
    if (!LoadXmlDocument(doc, stream, "UTF-8", wxXMLDOC_KEEP_WHITESPACE_NODES) || !doc.GetRoot())
        return false;
    readDocument(doc, fileFolder);
    return true;
}

void DurodIveFile::readDocument(const wxXmlDocument& doc, const wxString& fileFolder)
{
    Reset();
    // Children are taken in file order, so when a legacy image and a durodive with its own image
    // both occur, the later one decides the image fields they share.
    for (const wxXmlNode* c = doc.GetRoot()->GetChildren(); c; c = c->GetNext()) {
        if (c->GetType() != wxXML_ELEMENT_NODE)
            continue;
        if (c->GetName() == "image")
            readLegacyImage(*c, fileFolder);
        else if (c->GetName() == "durodive" || c->GetName() == "handout")
            readDurodIve(*c, fileFolder);
    }
    Modified = false;
}

bool DurodIveFile::Save(const wxString& path)
{
    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, "ttasset");
    wxXmlDocument doc;
    // The document owns the tree from here on and frees it on every return.
    doc.SetRoot(root);
    doc.SetVersion("1.0");
    doc.SetFileEncoding("UTF-8");

    wxXmlNode* durodive = addElement(root, "durodive");
    durodive->AddAttribute("id", idText(DurodIveId));
    durodive->AddAttribute("has_mask", boolText(HasMask));
    durodive->AddAttribute("fog", boolText(StartFogged));

    // The name and file attributes both come from this path: "art/cave.png" gives "cave" and
    // "cave.png".
    const wxFileName imageName(ImageFile);
    wxXmlNode* image = addElement(durodive, "image");
    image->AddAttribute("id", idText(ImageId));
    image->AddAttribute("name", imageName.GetName());
    wxString directory;
    if (imageDirectory(ImageFile, path, directory))
        image->AddAttribute("directory", directory);
    image->AddAttribute("file", imageName.GetFullName());
    // Only the file name is written. The reader joins it to the image's folder, so the thumbnail
    // is found again only when it lies beside the image.
    if (!ThumbnailFile.empty())
        image->AddAttribute("thumbnail", wxFileName(ThumbnailFile).GetFullName());

    AddXmlTextChild(durodive, "has_mask", boolText(HasMask));
    AddXmlTextChild(durodive, "is_hexagonal", boolText(IsHexagonal));
    AddXmlTextChild(durodive, "name", Name);
    AddXmlTextChildIfSet(durodive, "attribution", Attribution);
    AddXmlTextChildIfSet(durodive, "description", Description);
    AddXmlTextChildIfSet(durodive, "tags", Tags);
    AddXmlTextChild(durodive, "image_origin", FormatPoint(ImageOrigin));
    AddXmlTextChild(durodive, "grid_size", FormatSize(GridSize));
    AddXmlTextChild(durodive, "grid_offset", FormatPoint(GridOffset));
    AddXmlTextChild(durodive, "map_size", FormatSize(MapSize));

    if (!MapLayout.empty()) {
        wxXmlNode* layout = addElement(durodive, "layout");
        layout->AddAttribute("id", idText(DurodIveId));
        for (const DurodIveArea& a : MapLayout) {
            wxXmlNode* area = addElement(layout, "area");
            area->AddAttribute("label", a.Label);
            area->AddAttribute("cr", a.Cr);
            area->AddAttribute("experience", a.Experience);
            AddXmlTextChild(area, "narrate", a.Narrate);
            AddXmlTextChild(area, "gm-notes", a.GmNotes);
            if (!a.Rects.empty()) {
                wxXmlNode* dimensions = addElement(area, "dimensions");
                dimensions->AddAttribute("fog", boolText(a.Fog));
                for (const ttRect& r : a.Rects) {
                    wxXmlNode* rect = addElement(dimensions, "rect");
                    rect->AddAttribute("x", wxString::Format("%d", r.x));
                    rect->AddAttribute("y", wxString::Format("%d", r.y));
                    rect->AddAttribute("width", wxString::Format("%d", r.width));
                    rect->AddAttribute("height", wxString::Format("%d", r.height));
                }
            }
        }
    }

    auto objects = std::make_unique<wxXmlNode>(wxXML_ELEMENT_NODE, "objects");
    // The node stays with the unique_ptr until WriteObjects answers. On true the tree takes it
    // over through release; on false it is deleted and the file has no objects element.
    if (WriteObjects(*objects))
        durodive->AddChild(objects.release());

    // Written to a temporary file beside the target and renamed over it once
    // complete, so a failed write never leaves a truncated durodive behind.
    wxTempFileOutputStream out(path);
    if (!out.IsOk())
        return false;
    // The stream is asked as well as the document, so an error that only the stream recorded also
    // counts. Discard drops the temporary file, and an existing target stays as it was.
    if (!doc.Save(out, 2) || out.GetLastError() != wxSTREAM_NO_ERROR) {
        out.Discard();
        return false;
    }
    if (!out.Commit())
        return false;
    // Cleared only after the commit, so a failed save leaves the flag as it was.
    Modified = false;
    return true;
}

TTID DurodIveFile::IndexToAreaId(int area) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index. wxFAIL_MSG
    // reports the bad index where asserts are enabled; the caller gets the empty id in either
    // case.
    if (area < 0 || static_cast<size_t>(area) >= MapLayout.size()) {
        wxFAIL_MSG("area >= 0 && area < MapLayout.size()");
        return TTID();
    }
    return MapLayout[static_cast<size_t>(area)].AreaId;
}

int DurodIveFile::AreaIdToIndex(const TTID& id) const
{
    // With duplicate ids the first area wins.
    for (size_t i = 0; i < MapLayout.size(); ++i) {
        if (MapLayout[i].AreaId == id)
            return static_cast<int>(i);
    }
    return -1;
}

DurodIveArea* DurodIveFile::FindArea(const TTID& id)
{
    const int index = AreaIdToIndex(id == TTID_NONE ? CurrentArea : id);
    // The pointer goes into the MapLayout vector, so it must not be kept once areas are added or
    // another durodive is assigned.
    return index < 0 ? nullptr : &MapLayout[static_cast<size_t>(index)];
}

const DurodIveArea* DurodIveFile::FindArea(const TTID& id) const
{
    const int index = AreaIdToIndex(id == TTID_NONE ? CurrentArea : id);
    return index < 0 ? nullptr : &MapLayout[static_cast<size_t>(index)];
}

void DurodIveFile::ReadObject(const wxXmlNode& element) {}

// Returning true makes Save write the objects element even when nothing was added to it.
bool DurodIveFile::WriteObjects(wxXmlNode& objects)
{
    return true;
}
