// TokenAssetFile: token and image descriptions and their pictures.
#include "DurodIve/campaign/TokenAssetFile.h"

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "DurodIve/app/SharedPicture.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttFolders.h"
#include "TtGameLib/ttPath.h"
#include "TtGameLib/ttText.h"

// Writes the XML that describes a picture as an image asset and, where wanted, as a token, and
// keeps picture and description in step on disk. SaveTokenDescription builds the tree, saves it,
// and only then reads the same nodes into the catalogue. File writes go through SaveWithFolder,
// which turns a failure into a text for the caller. SavePictureThenDescription takes the
// description step as a callback, so the picture is on disk before that step runs.
std::optional<wxString> PlainAssetFileName(const wxString& text)
{
    // "maps\orc.png" cuts at 4 and leaves "orc.png"; "maps/" leaves an empty text, refused below.
    const size_t cut = text.find_last_of("/\\");
    const wxString name = cut == wxString::npos ? text : text.Mid(cut + 1);
    // Joined to a folder, these would name that folder or its parent instead of a file in it.
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    return name;
}

wxString FormatTokenScale(float scale)
{
    wxString text = ttFromUtf8(ttFormatFixed(scale, 3));
    // 1.5 gives "1.500", already five characters; a shorter text gets its blanks on the left.
    if (text.length() < 5)
        text.Pad(5 - text.length(), ' ', false);
    return text;
}

wxXmlNode* AddImageDescription(wxXmlNode* root, const TTID& id, const wxString& name,
                               const wxString& file)
{
    auto* image = new wxXmlNode(wxXML_ELEMENT_NODE, "image");
    // From here root owns the node, so the returned pointer is valid only as long as the tree.
    root->AddChild(image);
    image->AddAttribute("id", ttFromUtf8(id.ToText()));
    AddXmlTextChild(image, "name", name);
    AddXmlTextChild(image, "file", file);
    return image;
}

namespace {

bool SaveWithFolder(const wxString& path, wxString* why, const std::function<bool()>& save)
{
    wxString reason;
    const bool saved = ttSaveWithFolder(path, save, reason);
    // why may be null, and a success leaves it as the caller had it.
    if (!saved && why)
        *why = reason;
    return saved;
}

}  // namespace

bool SaveAssetDescription(wxXmlDocument& document, const wxString& path, wxString* why)
{
    // Must come before Save, which writes in the encoding set here.
    document.SetFileEncoding("UTF-8");
    return SaveWithFolder(path, why, [&] { return document.Save(path, 2); });
}

AppAssetPtr SaveTokenDescription(AppAssetStore& store, const wxString& directory,
                                 const TTID& tokenId, const wxString& picturePath,
                                 const TokenAssetFields& fields, wxString* why)
{
    // Drawn on each call: saving the same token again gives its image another id, while the file
    // path, made from the token id, stays the same.
    const TTID imageId = TTID::Generate();
    const wxFileName picture(picturePath);
    wxXmlDocument document;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "ttasset");
    document.SetRoot(root);
    // ".../orc.png" gives the name "orc" and the file "orc.png"; the folder part is not written.
    wxXmlNode* image = AddImageDescription(root, imageId, picture.GetName(), picture.GetFullName());
    auto* token = new wxXmlNode(wxXML_ELEMENT_NODE, "token");
    root->AddChild(token);
    token->AddAttribute("id", ttFromUtf8(tokenId.ToText()));
    AddXmlTextChild(token, "name", fields.name);
    AddXmlTextChild(token, "category", fields.category);
    AddXmlTextChild(token, "scale", FormatTokenScale(fields.scale));
    AddXmlTextChild(token, "origin", FormatPoint(ttPoint{fields.origin.x, fields.origin.y}));
    AddXmlTextChild(token, "facing", wxString::Format("%d", fields.facing));
    // The token refers to its image by this id, not by file name, so it must equal the id of the
    // image element above.
    AddXmlTextChild(token, "image_id", ttFromUtf8(imageId.ToText()));

    const wxString path = ttJoinPath(directory, ttFromUtf8(tokenId.ToText()) + ".xml");
    if (!SaveAssetDescription(document, path, why))
        return nullptr;
    // Reads the nodes from memory, not from the saved file; document owns them, so both reads must
    // happen before it goes out of scope.
    AppAssetPtr asset = store.ReadAsset(imageId, "image", path, *image);
    store.ReadAsset(tokenId, "token", path, *token);
    return asset;
}

AssetFilesSaved SavePictureThenDescription(const wxImage& picture, const wxString& picturePath,
                                           const std::function<bool()>& writeDescription,
                                           wxString* why)
{
    // Asked before saving, since afterwards the file is there either way.
    const bool existed = wxFileExists(picturePath);
    if (!SaveWithFolder(picturePath, why, [&] { return picture.SaveFile(picturePath); }))
        return AssetFilesSaved::kNoPicture;
    if (writeDescription())
        return AssetFilesSaved::kBoth;
    // A file that was there before stays, now holding the new picture.
    if (!existed)
        wxRemoveFile(picturePath);
    return AssetFilesSaved::kNoDescription;
}

wxString ChooseTokenPictureFile(wxWindow* parent)
{
    // Every file is offered; "*.*" would hide names without a dot here.
    wxFileDialog dialog(parent, "Select Token Image", wxString(), wxString(),
                        wxFileSelectorDefaultWildcardStr, wxFD_OPEN);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

bool AskTokenPicture(wxWindow* parent, const PictureFileChooser& choose, wxString& path,
                     wxImage& picture)
{
    // An empty std::function tests false, which selects the file dialog.
    const wxString chosen = choose ? choose(parent) : ChooseTokenPictureFile(parent);
    if (chosen.empty())
        return false;
    const wxImage loaded = LoadPictureFile(chosen);
    if (!loaded.IsOk())
        return false;
    // Both results are set only after the picture has loaded, so on false the caller's values are
    // unchanged.
    path = chosen;
    picture = loaded;
    return true;
}
