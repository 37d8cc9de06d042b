// Where a new game's campaign lives on disk: the folder named after the
// game's name inside the campaign directory, and its campaign file. The
// name is outside input: it may never lead out of the campaign directory nor
// over another game's campaign.
#pragma once

#include <wx/string.h>

class TTID;

// The folder name of a game name: its first 32 characters, with each of
// * ? \ / : " < > | and every control character replaced by "-", and
// leading dots replaced by "-" too (so "." and ".." name no special
// folder and no folder is hidden). An empty name gives "-".
wxString CampaignFolderName(const wxString& gameName);

// The full path of the new game's campaign folder below campaignDirectory:
// the folder of CampaignFolderName, or, when that folder already holds a
// campaign file, the first of "<name>-2", "<name>-3", ... that holds none.
// Empty when the result would not be a direct child of the campaign
// directory or no free name is found.
wxString ChooseCampaignFolder(const wxString& campaignDirectory, const wxString& gameName);

// Writes "campaign.xml" into the folder (absolute path, no change of the
// working directory): a "ttasset" root with one "campaign" element whose
// "id" is the game id, UTF-8, indented by 2. False when the folder is not
// there or the file cannot be saved; why then says what went wrong.
bool WriteCampaignFile(const wxString& folder, const TTID& gameId, wxString& why);
