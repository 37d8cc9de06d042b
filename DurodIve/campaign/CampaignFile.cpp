// Reading the campaign file's items.
#include "DurodIve/campaign/CampaignFile.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "TtGameLib/XmlHelpers.h"

namespace {

// The document's nesting is bounded (LoadXmlDocument), so is this recursion.
void ReadItems(const wxXmlNode* element, CampaignItemSink& sink)
{
    for (; element; element = element->GetNext()) {
        if (element->GetType() != wxXML_ELEMENT_NODE)
            continue;
        if (element->GetName() == "folder") {
            sink.BeginFolder(*element);
            ReadItems(element->GetChildren(), sink);
            sink.EndFolder();
        } else {
            sink.Item(*element);
        }
    }
}

}  // namespace

bool LoadCampaignDocument(wxXmlDocument& document, const wxString& path)
{
    wxLogNull quiet;
    return wxFileName::FileExists(path) && LoadXmlDocument(document, path) && document.GetRoot();
}

void ReadCampaignItems(const wxXmlDocument& document, CampaignItemSink& sink)
{
    const wxXmlNode* root = document.GetRoot();
    if (!root)
        return;
    for (const wxXmlNode* child = root->GetChildren(); child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == "campaign")
            ReadItems(child->GetChildren(), sink);
}
