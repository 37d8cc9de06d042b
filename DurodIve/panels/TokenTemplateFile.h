// TokenTemplateFile: a token asset as the token editor's template, and the
// template written back as the asset's description ("ttasset" root, "token"
// element) into the file the asset came from or a new file of the local
// asset folder, then catalogued again. GUI thread (the catalogue's).
#pragma once

#include <memory>

#include <wx/string.h>

#include "DurodIve/campaign/AppAssetStore.h"
#include "DurodIve/durodive/TokenTemplate.h"

class wxXmlNode;

// The template of a token asset: its attributes with the defaults of a
// token that lacks them (scale 0, facing, AC, move and experience -1, origin
// (-32767, 32768), spell DC 0), its "attack" array and its source file.
TokenTemplate TokenTemplateFromAsset(const AppAsset& asset);

// The "token" element of a template: the attacks' "array" first, then the
// token's values (its "spell-dc" among them), ending with "_attack-count"
// and "name".
std::unique_ptr<wxXmlNode> TokenTemplateElement(const TokenTemplate& tokenTemplate);

// The part of a new token file's name that comes from the typed name: every
// folder separator, character a file name cannot hold and control character
// becomes "_", and it keeps at most 64 characters.
wxString TokenFileNamePart(const wxString& name);

// Where a template is written: its source file; without one the file
// "<asset id>-<name part>.xml" in localAssetDirectory.
wxString TokenTemplatePath(const TokenTemplate& tokenTemplate, const wxString& localAssetDirectory);

// Writes the template to its path. A file that holds other descriptions
// keeps them: only the token element of the asset's id is replaced (or
// added). When it is saved, logs "Saved new Token <name> at <path>", reads
// the token element back into store and returns the new asset; otherwise
// returns null, catalogues nothing, and why says what went wrong.
AppAssetPtr SaveTokenTemplate(AppAssetStore& store, const TokenTemplate& tokenTemplate,
                              const wxString& localAssetDirectory, wxString& path, wxString& why);
