// TokenImport: the "Import Token" command.
#include "DurodIve/campaign/TokenImport.h"

#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "DurodIve/campaign/TokenAssetFile.h"
#include "TtGameLib/ttFolders.h"
#include "TtGameLib/ttPath.h"
#include "TtGameLib/ttScan.h"
#include "TtGameLib/ttText.h"

namespace {

// Leads the user from a chosen picture to a saved token. ImportToken asks for the picture, fills
// the details dialog, and after OK reads the fields back as values, from which the picture copy
// and the description are written. Nothing reaches the disk before OK, and a failure after it ends
// in a message box and a null result. The mask here has one bit per id row of the dialog.
constexpr unsigned kIdRows = (1u << DlgNewAsset::kImageId) | (1u << DlgNewAsset::kTokenId);

}  // namespace

TokenImportValues ReadTokenImportValues(const DlgNewAsset& dialog)
{
    TokenImportValues values;
    // "art/orc.png" becomes "orc.png"; a text with no usable name becomes empty, which ImportToken
    // must check before it joins paths.
    values.imageFile = PlainAssetFileName(dialog.Field(DlgNewAsset::kImageFile)).value_or("");
    TokenAssetFields& f = values.fields;
    f.name = dialog.Field(DlgNewAsset::kTokenName);
    f.category = dialog.Field(DlgNewAsset::kCategory);
    f.scale = static_cast<float>(ttScanDouble(dialog.Field(DlgNewAsset::kScale)));
    f.facing = ttScanInt(dialog.Field(DlgNewAsset::kFacing));
    // As "%d,%d" is scanned: a first number alone still counts.
    const wxString& center = dialog.Field(DlgNewAsset::kCenter);
    int32_t x = 0, y = 0;
    // "32,48" gives (32,48); "32" is no pair and gives (32,0). Both numbers are set again, so the
    // fallback does not depend on what the failed scan left in them.
    if (!ttScanIntPair(center, x, y)) {
        x = ttScanInt(center);
        y = 0;
    }
    f.origin = wxPoint(x, y);
    return values;
}

void FillTokenImportDialog(DlgNewAsset& dialog, const wxString& picturePath,
                           const wxSize& pictureSize, const TTID& tokenId)
{
    const wxFileName picture(picturePath);
    dialog.Field(DlgNewAsset::kImageId) = ttFromUtf8(TTID::Generate().ToText());
    dialog.Field(DlgNewAsset::kImageName) = picture.GetName();
    dialog.Field(DlgNewAsset::kImageFile) = picture.GetFullName();
    // The id comes from the caller, which needs the same one later for the description.
    dialog.Field(DlgNewAsset::kTokenId) = ttFromUtf8(tokenId.ToText());
    dialog.Field(DlgNewAsset::kTokenName) = wxString();
    dialog.Field(DlgNewAsset::kCategory) = "Monsters";
    dialog.Field(DlgNewAsset::kScale) = "1.0";
    dialog.Field(DlgNewAsset::kFacing) = "0";
    // Integer halves: a picture of 65 by 40 gives "32,20", in the form ReadTokenImportValues scans
    // back.
    dialog.Field(DlgNewAsset::kCenter) =
        wxString::Format("%d,%d", pictureSize.x / 2, pictureSize.y / 2);
}

AppAssetPtr ImportToken(wxWindow* parent, AppAssetStore& store, const wxString& assetDirectory,
                        const PictureFileChooser& choose)
{
    wxString path;
    wxImage picture;
    if (!AskTokenPicture(parent, choose, path, picture))
        return nullptr;
    // Drawn before the dialog because it is shown there, and it later names the description file
    // and appears in the failure message.
    const TTID tokenId = TTID::Generate();
    DlgNewAsset dialog(parent, kIdRows);
    FillTokenImportDialog(dialog, path, picture.GetSize(), tokenId);
    if (dialog.ShowModal() != wxID_OK)
        return nullptr;
    const TokenImportValues values = ReadTokenImportValues(dialog);
    if (values.imageFile.empty()) {
        // Quotes the text as typed, since the reduced name is empty here.
        wxMessageBox(wxString::Format("\"%s\" is not a plain file name.",
                                      dialog.Field(DlgNewAsset::kImageFile)),
                     "Could not save image file in asset directory!", wxOK, parent);
        return nullptr;
    }
    // Serves as the target of the copy and as the source of the names in the description, so the
    // two cannot differ.
    const wxString copy = ttJoinPath(assetDirectory, values.imageFile);
    AppAssetPtr image;
    wxString pictureWhy;
    wxString descriptionWhy;
    // Hands its asset out through image and answers only whether there is one, as
    // SavePictureThenDescription expects; it runs on its own when no copy is asked for.
    auto describe = [&] {
        image = SaveTokenDescription(store, assetDirectory, tokenId, copy, values.fields,
                                     &descriptionWhy);
        return image != nullptr;
    };
    // The picture goes first, so that the catalogue's new image asset can be
    // loaded at once; without the picture no description is written.
    const AssetFilesSaved saved =
        dialog.CopyImage()
            ? SavePictureThenDescription(picture, copy, describe, &pictureWhy)
            : (describe() ? AssetFilesSaved::kBoth : AssetFilesSaved::kNoDescription);
    // Each message names the file that could not be written and why.
    if (saved == AssetFilesSaved::kNoPicture)
        wxMessageBox(ttFailedSaveText(copy, pictureWhy),
                     "Could not save image file in asset directory!", wxOK, parent);
    else if (saved == AssetFilesSaved::kNoDescription)
        wxMessageBox(
            ttFailedSaveText(ttJoinPath(assetDirectory, ttFromUtf8(tokenId.ToText()) + ".xml"),
                             descriptionWhy),
            "Could not save token file in asset directory!", wxOK, parent);
    // Null after either failure: without the picture describe never ran, and a failed describe
    // left null.
    return image;
}
