// TokenImport: the "Import Token" command: a picture chosen by the user
// becomes a token description in the asset folder (reviewed in the "Asset
// Details" dialog first) and is copied next to it, so that the catalogue
// lists the new token and its image at once. GUI thread; modal dialogs.
#pragma once

#include <wx/string.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/campaign/DlgNewAsset.h"
#include "DurodIve/campaign/TokenAssetFile.h"

class wxWindow;

// The values of a filled "Asset Details" dialog that a token is written
// with: the picture's copy name ("Image File" reduced to a plain file name,
// empty when none is left), the token's name and category, and "Scale",
// "Facing" and "Center" read as numbers (0 for what does not parse).
struct TokenImportValues
{
    wxString imageFile;
    TokenAssetFields fields;
};
TokenImportValues ReadTokenImportValues(const DlgNewAsset& dialog);

// Fills the dialog for a picture file of that size: new ids (the token id
// given), the picture's names, category "Monsters", scale "1.0", facing "0"
// and the picture's centre.
void FillTokenImportDialog(DlgNewAsset& dialog, const wxString& picturePath,
                           const wxSize& pictureSize, const TTID& tokenId);

// Runs the command: asks for a picture, shows the details dialog (the id rows
// read-only), saves the picture into assetDirectory under the "Image File"
// name, then writes the description, which names that file, and reads it
// into store. Returns the new image asset; null when the user stopped or
// nothing was written. A name that is not a plain file name, a picture that
// cannot be saved (then no description is written) and a description that
// cannot be written (then the picture goes again) are told to the user in a
// message box. choose asks for the picture (the file dialog when empty).
AppAssetPtr ImportToken(wxWindow* parent, AppAssetStore& store, const wxString& assetDirectory,
                        const PictureFileChooser& choose = PictureFileChooser());
