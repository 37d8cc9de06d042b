// The ruleset icons that come with the program, drawn by tt_artgen into the
// install folder's "Rules/Icons": one 128 by 128 PNG per icon and the asset
// description "icons.xml" that catalogues them as images of the category
// "RULESETICON", which the lobby's icon chooser lists.
#pragma once

#include <wx/string.h>

// Writes the pictures and the description into folder (made when missing);
// false when a file cannot be written.
bool WriteRulesetIcons(const wxString& folder);
