// The rule systems of a rules folder.
#include "services/lobby/RuleSystems.h"

#include <algorithm>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttPath.h"
#include "TtGameLib/ttText.h"
#include "services/lobby/LobbyText.h"

// The constructor does all the disk work: it walks the subfolders of the given folder, parses each
// one's rule file and appends an entry to m_all, which it finally sorts by id. All and Find then
// only read that list. A later change on disk shows only in a newly built object, and a pointer
// from Find is good only while its object keeps the list.
RuleSystems::RuleSystems(const std::string& folder)
{
    const wxString root = ttFromUtf8(folder);
    if (folder.empty() || !wxDir::Exists(root))
        return;
    wxDir dir(root);
    if (!dir.IsOpened())
        return;
    wxString name;
    for (bool more = dir.GetFirst(&name, wxString(), wxDIR_DIRS); more; more = dir.GetNext(&name)) {
        const std::string id = ttToUtf8(name);
        if (id.empty() || id[0] == '.' || !IsUtf8(id))
            continue;
        const wxString file = ttJoinPath(root, name, "ruleset.xml");
        if (!wxFileName::FileExists(file))
            continue;
        wxXmlDocument doc;
        {
            // A broken file, or one nested too deep to be read safely, is
            // left out, not reported line by line.
            wxLogNull quiet;
            if (!LoadXmlDocument(doc, file) || !doc.GetRoot())
                continue;
        }
        const wxXmlNode* top = doc.GetRoot();
        RuleSystem system;
        system.id = id;
        // The folder name stands in only when the attribute is missing; one present but empty
        // gives an empty label.
        system.label = ttToUtf8(top->GetAttribute("label", name));
        system.description = ttToUtf8(top->GetAttribute("description", wxString()));
        system.defaultImageId = ttToUtf8(top->GetAttribute("default-image-id", wxString()));
        m_all.push_back(std::move(system));
    }
    // Directory order depends on the file system, so it is replaced here. Upper case sorts before
    // lower: "Zeta" precedes "alpha".
    std::sort(m_all.begin(), m_all.end(),
              [](const RuleSystem& a, const RuleSystem& b) { return a.id < b.id; });
}

const RuleSystem* RuleSystems::Find(const std::string& id) const
{
    for (const RuleSystem& system : m_all)
        if (system.id == id)
            return &system;
    return nullptr;
}
