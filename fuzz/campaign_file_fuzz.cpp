// Reads fuzz input as a campaign file, as the campaign page and the game
// start read it: the document (refused beyond the nesting depth before any
// tree is built), then its items folder by folder. Folders open and close in
// pairs no deeper than the document may nest. The items are kept as read and
// written out again under their folders, as the page saves them; the file
// written reads back to the same items.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include "DurodIve/campaign/CampaignFile.h"
#include "FuzzSupport.h"
#include "TtGameLib/XmlHelpers.h"

namespace {

using fuzz::check;

// The file the input is written to, one for the run.
const fuzz::ScratchFile& File()
{
    static const fuzz::ScratchFile file("fuzz-campaign");
    return file;
}

// What the readers see of an item: its kind, id and label, and the folders
// around it.
struct Seen
{
    int depth;
    wxString name;
    wxString id;
    wxString label;
    bool operator==(const Seen& o) const
    {
        return depth == o.depth && name == o.name && id == o.id && label == o.label;
    }
};

// Keeps the items as read and writes them under copies of their folders.
class Keeper : public CampaignItemSink
{
  public:
    explicit Keeper(wxXmlNode* campaign) { m_parents.push_back(campaign); }

    void BeginFolder(const wxXmlNode& folder) override
    {
        Note(folder, false);  // a folder is saved with its label only
        auto* copy = new wxXmlNode(wxXML_ELEMENT_NODE, "folder");
        const wxString label = folder.GetAttribute("label", wxString());
        if (!label.empty())
            copy->AddAttribute("label", label);
        m_parents.back()->AddChild(copy);
        m_parents.push_back(copy);
        check(m_parents.size() <= size_t(kMaxXmlDepth));
    }
    void EndFolder() override
    {
        check(m_parents.size() > 1);
        m_parents.pop_back();
    }
    void Item(const wxXmlNode& element) override
    {
        check(element.GetType() == wxXML_ELEMENT_NODE && element.GetName() != "folder");
        Note(element, true);
        m_parents.back()->AddChild(new wxXmlNode(element));
    }

    std::vector<Seen> seen;
    size_t open() const { return m_parents.size(); }

  private:
    void Note(const wxXmlNode& element, bool withId)
    {
        seen.push_back(Seen{int(m_parents.size()), element.GetName(),
                            withId ? element.GetAttribute("id", wxString()) : wxString(),
                            element.GetAttribute("label", wxString())});
    }
    std::vector<wxXmlNode*> m_parents;  // not owned: the written document's
};

// Reads document with a Keeper whose copies go into written.
std::vector<Seen> Read(const wxXmlDocument& document, wxXmlDocument& written)
{
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "ttasset");
    auto* campaign = new wxXmlNode(wxXML_ELEMENT_NODE, "campaign");
    root->AddChild(campaign);
    written.SetRoot(root);
    Keeper keeper(campaign);
    ReadCampaignItems(document, keeper);
    check(keeper.open() == 1);
    return keeper.seen;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitToolkit();
    (void)File();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!File().Write(data, size))
        return 0;
    wxXmlDocument document;
    if (!LoadCampaignDocument(document, File().Path()))
        return 0;
    wxXmlDocument written;
    const std::vector<Seen> first = Read(document, written);
    wxStringOutputStream out;
    check(written.Save(out));
    const wxScopedCharBuffer utf8 = out.GetString().utf8_str();
    wxMemoryInputStream back(utf8.data(), utf8.length());
    wxXmlDocument again;
    check(LoadXmlDocument(again, back));
    wxXmlDocument rewritten;
    check(Read(again, rewritten) == first);
    return 0;
}
