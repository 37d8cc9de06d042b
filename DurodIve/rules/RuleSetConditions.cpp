// The conditions of a ruleset: their declarations in "ruleset.xml" and in the
// conditions files it names, read into condition records for the frame.
#include <utility>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "DurodIve/rules/RuleSetLoader.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr uint32_t LOG_CONDITIONS_LOADED = 0xFE08101E;
constexpr uint32_t LOG_CONDITIONS_CAPPED = 0xFE0C1031;

bool IsElement(const wxXmlNode* node, const char* name)
{
    return node->GetType() == wxXML_ELEMENT_NODE && node->GetName() == name;
}

}  // namespace

wxString RuleSetCondition::MenuText() const
{
    return RuleSetMenuText(Label, ttFromUtf8(Id.ToText()));
}

bool RuleSetLoader::LoadRuleSetConditions(const wxXmlNode* first, const wxString& cachePath)
{
    // The conditions of every source are gathered in this one record, so the host receives them in
    // a single call at the end.
    RuleSetConditions conditions;
    conditions.CachePath = cachePath;
    const wxString rulesDirectory = m_host.GetRulesDirectory();
    // The index runs on through the files and the inline blocks; restarting it for each source
    // would give two conditions the same menu id.
    int index = 0;
    for (const wxXmlNode* child = first; child; child = child->GetNext()) {
        if (IsElement(child, "file")) {
            const wxString path = RuleSetPath(rulesDirectory, child);
            if (path.empty() || !wxFileName::FileExists(path))
                continue;
            wxXmlDocument doc;
            bool loaded = false;
            {
                // The braces end the muting before the parse, which may have a warning of its own
                // to log.
                wxLogNull quiet;  // an unreadable conditions file is skipped silently
                loaded = LoadXmlDocument(doc, path) && doc.GetRoot();
            }
            // The name of the root is not checked; its children are parsed as if they stood in a
            // "conditions" element. Icons resolve against the folder of that file, unlike those of
            // inline conditions, which use the rules directory. The records copy what they need,
            // since the document ends with this pass.
            if (loaded)
                index = ParseRuleSetConditions(doc.GetRoot()->GetChildren(), index,
                                               wxFileName(path).GetPath(), conditions.Items);
        } else if (IsElement(child, "conditions")) {
            index = ParseRuleSetConditions(child->GetChildren(), index, rulesDirectory,
                                           conditions.Items);
        }
    }

    // The count logged is the one the host returns, not the number of items read here.
    const size_t known = m_host.AddConditions(conditions);
    TT_LOG(wxLOG_Status, LOG_CONDITIONS_LOADED, "Loaded %d condition(s) for %s",
           static_cast<int>(known), m_host.GetCurrentRuleSetName());
    return true;
}

int RuleSetLoader::ParseRuleSetConditions(const wxXmlNode* first, int index,
                                          const wxString& iconFolder,
                                          std::vector<RuleSetCondition>& conditions)
{
    for (const wxXmlNode* node = first; node; node = node->GetNext()) {
        // A nested group takes the running index and hands it back, so numbering follows document
        // order at any depth.
        if (IsElement(node, "conditions")) {
            index = ParseRuleSetConditions(node->GetChildren(), index, iconFolder, conditions);
            continue;
        }
        if (!IsElement(node, "condition"))
            continue;
        // The conditions menu has kConditionMenuCount command ids; a
        // condition past them would be offered under an id nothing serves.
        if (index >= kConditionMenuCount) {
            // The index keeps rising past the cap, so this equality holds for the first surplus
            // condition only. As the raised index is also returned, later groups and files do not
            // repeat the warning.
            if (index == kConditionMenuCount)
                TT_LOG(wxLOG_Warning, LOG_CONDITIONS_CAPPED,
                       "The ruleset has more than %d conditions; \"%s\" and the rest are "
                       "left out",
                       static_cast<int>(kConditionMenuCount), node->GetNodeContent());
            ++index;
            continue;
        }

        RuleSetCondition condition;
        condition.Label = node->GetNodeContent();
        condition.Id = TTID(node->GetAttribute("id", ""));
        // Menu ids follow the position: the first condition gets kConditionMenuFirstId, the fourth
        // that plus 3. The cap test above keeps the offset below kConditionMenuCount.
        condition.MenuId = kConditionMenuFirstId + index;
        condition.StackLeft = ParseBool(node->GetAttribute("stack_left", "false"));
        // The star becomes part of the stored label, so MenuText is built from the marked text and
        // a comparison with the label in the XML has to allow for it.
        if (condition.StackLeft)
            condition.Label += "*";
        condition.Replaces = node->GetAttribute("replaces", "");
        condition.AlwaysFirst = ParseBool(node->GetAttribute("always_first", "false"));
        condition.IconPath = RuleSetFullPath(iconFolder, node->GetAttribute("file", ""));
        conditions.push_back(std::move(condition));
        ++index;
    }
    return index;
}
