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
    // The walk covers one chain of siblings. Callers pass a first child, so an empty folder or
    // campaign arrives as null and the loop does not run.
    for (; element; element = element->GetNext()) {
        if (element->GetType() != wxXML_ELEMENT_NODE)
            continue;
        if (element->GetName() == "folder") {
            // The calls come strictly paired: BeginFolder, then the folder's own items however
            // deep, then EndFolder. A sink can therefore track its current parent with a simple
            // stack.
            sink.BeginFolder(*element);
            ReadItems(element->GetChildren(), sink);
            sink.EndFolder();
        } else {
            sink.Item(*element);
        }
    }
}

// The same walk as ReadItems with the folder calls left out: a folder is entered but not reported,
// so folder(a, b), c gives a, b, c.
void EachItem(const wxXmlNode* element, const std::function<void(const wxXmlNode&)>& item)
{
    for (; element; element = element->GetNext()) {
        if (element->GetType() != wxXML_ELEMENT_NODE)
            continue;
        if (element->GetName() == "folder")
            EachItem(element->GetChildren(), item);
        else
            item(*element);
    }
}

// Calls read with the first child of every "campaign" element of the root.
template <class Read>
void ReadCampaigns(const wxXmlDocument& document, Read read)
{
    const wxXmlNode* root = document.GetRoot();
    if (!root)
        return;
    // Only direct children of the root are looked at; a "campaign" element deeper down is not
    // searched for.
    for (const wxXmlNode* child = root->GetChildren(); child; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == "campaign")
            read(child->GetChildren());
}

}  // namespace

bool LoadCampaignDocument(wxXmlDocument& document, const wxString& path)
{
    // Lives until the return, so messages logged while loading are dropped too.
    wxLogNull quiet;
    return wxFileName::FileExists(path) && LoadXmlDocument(document, path) && document.GetRoot();
}

void ReadCampaignItems(const wxXmlDocument& document, CampaignItemSink& sink)
{
    ReadCampaigns(document, [&sink](const wxXmlNode* first) { ReadItems(first, sink); });
}

void ForEachCampaignItem(const wxXmlDocument& document,
                         const std::function<void(const wxXmlNode&)>& item)
{
    ReadCampaigns(document, [&item](const wxXmlNode* first) { EachItem(first, item); });
}
