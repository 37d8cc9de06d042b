// TokenAssetFile: writing asset descriptions for pictures turned into tokens
// and images (the root "ttasset" with an "image" element, and for a token a
// "token" element), the rule for the file name a picture is copied under,
// and the file chooser that asks for such a picture. GUI thread.
#pragma once

#include <functional>
#include <optional>

#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

#include "DurodIve/campaign/AppAssetStore.h"

class wxWindow;
class wxXmlDocument;
class wxXmlNode;

// The game values of a new token.
struct TokenAssetFields
{
    wxString name;
    wxString category;
    float scale = 1.0f;
    wxPoint origin;
    int facing = 0;
};

// The plain file name a picture is saved under in an asset folder: text
// without any folder part ("/" and "\" both separate folders). Nothing when
// that leaves an empty name, "." or "..".
std::optional<wxString> PlainAssetFileName(const wxString& text);

// "%5.3f" of the scale, with a point whatever the locale.
wxString FormatTokenScale(float scale);

// Appends to root an element "image" with attribute "id" and the text
// children "name" and "file"; returns it (root owns it).
wxXmlNode* AddImageDescription(wxXmlNode* root, const TTID& id, const wxString& name,
                               const wxString& file);

// Saves the document as UTF-8 with an indentation of 2, making its folder
// first when it is missing; false when the file cannot be written (nothing is
// logged; why, when given, says what went wrong).
bool SaveAssetDescription(wxXmlDocument& document, const wxString& path, wxString* why = nullptr);

// Writes directory/<token id>.xml describing a new image (drawn id, "name"
// the base name and "file" the file name with extension of picturePath) and
// the token, then reads the image and then the token into store. Returns
// the catalogued image asset; null when the file cannot be saved (why, when
// given, says what went wrong), and then nothing is catalogued. A missing
// directory is made first. The picture itself is not copied.
AppAssetPtr SaveTokenDescription(AppAssetStore& store, const wxString& directory,
                                 const TTID& tokenId, const wxString& picturePath,
                                 const TokenAssetFields& fields, wxString* why = nullptr);

// What saving a new asset's picture and then its description came to.
enum class AssetFilesSaved
{
    kBoth,           // the picture and the description are there
    kNoPicture,      // the picture could not be saved; nothing was written
    kNoDescription,  // the description failed; a picture saved here was taken away again
};

// Saves picture at picturePath (in the format of its extension, encoded
// again; its folder is made first when it is missing), and only then runs
// writeDescription, which writes (and may catalogue) the description and
// answers whether it did. When the description fails, the picture goes again
// unless a file of that name was there before. Nothing is logged or shown;
// why, when given, says why the picture could not be saved.
AssetFilesSaved SavePictureThenDescription(const wxImage& picture, const wxString& picturePath,
                                           const std::function<bool()>& writeDescription,
                                           wxString* why = nullptr);

// Asks the user for a picture file; the empty text when they cancel.
using PictureFileChooser = std::function<wxString(wxWindow* parent)>;

// The file dialog for a token picture: one existing file, title "Select
// Token Image", any file name.
wxString ChooseTokenPictureFile(wxWindow* parent);

// Asks for a file with choose (ChooseTokenPictureFile when empty) and loads
// it as a picture of any format the toolkit reads. False when the user
// cancels or the file is not a picture (nothing is shown then); otherwise
// path and picture hold the choice.
bool AskTokenPicture(wxWindow* parent, const PictureFileChooser& choose, wxString& path,
                     wxImage& picture);
