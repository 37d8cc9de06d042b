// The campaign file: a "ttasset" document whose "campaign" elements hold the
// campaign's items, in order: "folder" elements (with a label) holding items
// in turn, and the items themselves ("durodive" and "handout" records, "npc"
// characters, and whatever a later version adds). The campaign page builds
// its tree from it and the frame reads the records it names; both walk it
// with ReadCampaignItems. Plain functions; a document is used by one thread
// at a time.
#pragma once

#include <functional>

#include <wx/string.h>

class wxXmlDocument;
class wxXmlNode;

// Told of a campaign file's items in document order.
class CampaignItemSink
{
  public:
    virtual ~CampaignItemSink() = default;
    // A folder: its items follow, then EndFolder.
    virtual void BeginFolder(const wxXmlNode& folder) = 0;
    virtual void EndFolder() = 0;
    // Any other element among the items.
    virtual void Item(const wxXmlNode& element) = 0;
};

// Reads the campaign file at path into document: false, quietly, when it is
// missing, not XML, nested deeper than the program's XML files may be
// (refused before any tree is built) or has no root.
bool LoadCampaignDocument(wxXmlDocument& document, const wxString& path);

// Tells sink of every item of every "campaign" element of the document's
// root, folders' items between their BeginFolder and EndFolder. Nodes other
// than elements are skipped.
void ReadCampaignItems(const wxXmlDocument& document, CampaignItemSink& sink);

// Calls item for every item of every "campaign" element of the document's
// root, those inside folders too, in document order; folders themselves are
// not items.
void ForEachCampaignItem(const wxXmlDocument& document,
                         const std::function<void(const wxXmlNode&)>& item);
