// The campaign folder and campaign file of a new game.
#include "DurodIve/lobby/LobbyCampaignFolder.h"

#include <wx/filename.h>
#include <wx/xml/xml.h>

#include "TtGameLib/TTID.h"
#include "TtGameLib/ttConstants.h"
#include "TtGameLib/ttFolders.h"
#include "TtGameLib/ttPath.h"
#include "TtGameLib/ttText.h"

namespace {

// Turns a game's name into a campaign folder path and writes the campaign file there.
// CampaignFolderName makes the name usable, ChooseCampaignFolder tries numbered variants of it,
// and WriteCampaignFile saves the XML. Choosing creates nothing on disk and writing refuses a
// folder that does not exist, so the folder has to be created between the two calls.
constexpr size_t kFolderNameLength = 32;
// More games of one name than this is no longer a clash but a fault.
constexpr int kMaxSuffix = 1000;

bool Forbidden(wxUniChar c)
{
    static const wxString forbidden = "*?\\/:\"<>|";
    return c < 0x20 || c == 0x7F || forbidden.Find(c) != wxNOT_FOUND;
}

bool HoldsCampaign(const wxString& folder)
{
    return wxFileName::FileExists(ttJoinPath(folder, kCampaignFileName));
}

// The folder's absolute, normalised path without a trailing separator.
wxString Normalised(const wxString& folder)
{
    wxFileName name = wxFileName::DirName(folder);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    return name.GetPath();
}

}  // namespace

wxString CampaignFolderName(const wxString& gameName)
{
    // Cut first, then replaced one for one, so the result stays within 32 characters: "..a/b"
    // becomes "--a-b".
    wxString folder = gameName.Left(kFolderNameLength);
    for (auto it = folder.begin(); it != folder.end(); ++it)
        if (Forbidden(*it))
            *it = '-';
    for (auto it = folder.begin(); it != folder.end() && *it == '.'; ++it)
        *it = '-';
    return folder.empty() ? wxString("-") : folder;
}

wxString ChooseCampaignFolder(const wxString& campaignDirectory, const wxString& gameName)
{
    const wxString parent = Normalised(campaignDirectory);
    const wxString base = CampaignFolderName(gameName);
    for (int n = 1; n <= kMaxSuffix; ++n) {
        const wxString name = n == 1 ? base : wxString::Format("%s-%d", base, n);
        const wxString folder = ttJoinPath(parent, name);
        wxFileName child = wxFileName::DirName(folder);
        child.RemoveLastDir();
        // The candidate must have the campaign directory as its parent and must come out of
        // normalising unchanged; otherwise no path is given at all.
        if (Normalised(child.GetPath()) != parent || Normalised(folder) != folder)
            return wxString();
        // Only a campaign file makes a folder taken; an existing folder without one is returned.
        if (!HoldsCampaign(folder))
            return folder;
    }
    return wxString();
}

bool WriteCampaignFile(const wxString& folder, const TTID& gameId, wxString& why)
{
    wxXmlDocument document;
    document.SetVersion("1.0");
    document.SetFileEncoding("UTF-8");
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "ttasset");
    auto* campaign = new wxXmlNode(wxXML_ELEMENT_NODE, "campaign");
    campaign->AddAttribute("id", ttFromUtf8(gameId.str()));
    root->AddChild(campaign);
    // The document takes ownership of the root and its children, so the nodes are not deleted
    // here.
    document.SetRoot(root);
    if (!wxFileName::DirExists(folder)) {
        why = "The folder " + folder + " is not there.";
        return false;
    }
    const wxString file = ttJoinPath(folder, kCampaignFileName);
    // Success needs both a good result from Save and the file present on disk.
    return ttSaveWithFolder(
        file, [&] { return document.Save(file, 2) && wxFileName::FileExists(file); }, why);
}
