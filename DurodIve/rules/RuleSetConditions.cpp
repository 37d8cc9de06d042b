// The conditions of a ruleset, their icon strip and the conditions menu.
#include <algorithm>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/xml/xml.h>

#include "DurodIve/rules/RuleSetLoader.h"
#include "TtGameLib/XmlHelpers.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr uint32_t LOG_CONDITIONS_LOADED = 0xFE08101E;

bool IsElement(const wxXmlNode* node, const char* name)
{
    return node->GetType() == wxXML_ELEMENT_NODE && node->GetName() == name;
}

// The icon drawn over the strip's black: transparent parts stay black.
wxImage OnBlack(const wxImage& icon)
{
    wxImage flat = icon.Copy();
    if (!flat.HasAlpha())
        return flat;
    unsigned char* rgb = flat.GetData();
    const unsigned char* alpha = flat.GetAlpha();
    const size_t pixels = static_cast<size_t>(flat.GetWidth()) * flat.GetHeight();
    for (size_t i = 0; i < pixels; ++i) {
        for (int k = 0; k < 3; ++k)
            rgb[3 * i + k] = static_cast<unsigned char>(rgb[3 * i + k] * alpha[i] / 255);
    }
    flat.ClearAlpha();
    return flat;
}

// The picture of a condition the strip has no cell for: a grey square with a
// darker frame.
wxImage PlaceholderCell(int size)
{
    wxImage cell(size, size);
    cell.SetRGB(wxRect(0, 0, size, size), 96, 96, 96);
    if (size > 2)
        cell.SetRGB(wxRect(1, 1, size - 2, size - 2), 160, 160, 160);
    return cell;
}

}  // namespace

bool RuleSetLoader::LoadRuleSetConditions(const wxXmlNode* first, const wxString& cachePath)
{
    m_iconSize = ConditionIconSize(m_host.GetMenuBarHeight());
    if (m_iconSize < 1)
        m_iconSize = 1;
    const int stripWidth = kConditionStripCells * m_iconSize;

    // The cached strip serves when it was drawn for this icon size.
    wxImage strip;
    bool redraw = true;
    if (wxFileName::FileExists(cachePath)) {
        wxLogNull quiet;
        redraw = !strip.LoadFile(cachePath, wxBITMAP_TYPE_PNG) || !strip.IsOk() ||
                 strip.GetHeight() != m_iconSize || strip.GetWidth() < stripWidth;
    }
    if (redraw)
        strip = wxImage(stripWidth, m_iconSize, true);

    m_conditionItems.clear();
    const wxString rulesDirectory = m_host.GetRulesDirectory();
    int index = 0;
    for (const wxXmlNode* child = first; child; child = child->GetNext()) {
        if (IsElement(child, "file")) {
            const wxString path = RuleSetPath(rulesDirectory, child);
            if (path.empty() || !wxFileName::FileExists(path))
                continue;
            wxXmlDocument doc;
            bool loaded = false;
            {
                wxLogNull quiet;  // an unreadable conditions file is skipped silently
                loaded = doc.Load(path, "UTF-8") && doc.GetRoot();
            }
            if (loaded)
                index = ParseRuleSetConditions(doc.GetRoot()->GetChildren(), index, redraw, strip,
                                               wxFileName(path).GetPath());
        } else if (IsElement(child, "conditions")) {
            index =
                ParseRuleSetConditions(child->GetChildren(), index, redraw, strip, rulesDirectory);
        }
    }

    if (redraw)
        strip.SaveFile(cachePath, wxBITMAP_TYPE_PNG);
    m_host.SetConditionsMenu(MakeConditionsMenu());
    m_conditionItems.clear();

    TT_LOG(wxLOG_Status, LOG_CONDITIONS_LOADED, "Loaded %d condition(s) for %s",
           static_cast<int>(m_host.GetConditionCount()), m_host.GetCurrentRuleSetName());
    return true;
}

int RuleSetLoader::ParseRuleSetConditions(const wxXmlNode* first, int index, bool redraw,
                                          wxImage& strip, const wxString& iconFolder)
{
    if (m_iconSize < 1)
        m_iconSize = ConditionIconSize(m_host.GetMenuBarHeight());
    const int size = m_iconSize;
    for (const wxXmlNode* node = first; node; node = node->GetNext()) {
        if (IsElement(node, "conditions")) {
            index = ParseRuleSetConditions(node->GetChildren(), index, redraw, strip, iconFolder);
            continue;
        }
        if (!IsElement(node, "condition"))
            continue;

        wxString label = node->GetNodeContent();
        const TTID id(node->GetAttribute("id", ""));
        const int32_t menuId = kConditionMenuFirstId + index;
        const bool stackLeft = ParseBool(node->GetAttribute("stack_left", "false"));
        if (stackLeft)
            label += "*";
        const wxString replaces = node->GetAttribute("replaces", "");
        const bool alwaysFirst = ParseBool(node->GetAttribute("always_first", "false"));
        const wxString iconPath = RuleSetFullPath(iconFolder, node->GetAttribute("file", ""));
        m_host.AddCondition(id, menuId, label, iconPath, stackLeft, alwaysFirst, replaces);

        wxImage picture;
        const bool inStrip = index < kConditionStripCells && strip.IsOk() &&
                             (index + 1) * size <= strip.GetWidth() && strip.GetHeight() >= size;
        if (inStrip) {
            if (redraw) {
                if (const wxImage* icon = m_host.GetConditionIcon(id, size, size))
                    strip.Paste(OnBlack(*icon), index * size, 0);
            }
            picture = strip.GetSubImage(wxRect(index * size, 0, size, size));
        } else {
            picture = PlaceholderCell(size);
        }
        // A condition without text shows its id in the menu.
        m_conditionItems.push_back(
            ConditionItem{menuId, RuleSetMenuText(label, ttFromUtf8(id.ToText())), picture});
        ++index;
    }
    return index;
}

std::unique_ptr<wxMenu> RuleSetLoader::MakeConditionsMenu() const
{
    auto menu = std::make_unique<wxMenu>();
    auto append = [](wxMenu* to, const ConditionItem& item) {
        auto* menuItem = new wxMenuItem(to, item.MenuId, item.Label, wxString(), wxITEM_NORMAL);
        menuItem->SetBitmap(wxBitmap(item.Picture));
        to->Append(menuItem);
    };
    const size_t count = m_conditionItems.size();
    if (count <= static_cast<size_t>(kConditionMenuGroup)) {
        for (const ConditionItem& item : m_conditionItems)
            append(menu.get(), item);
        return menu;
    }
    // GTK menus have no column breaks: every 20 conditions go into a submenu
    // named after its first and last condition.
    for (size_t start = 0; start < count; start += kConditionMenuGroup) {
        const size_t end = std::min(count, start + kConditionMenuGroup);
        auto* group = new wxMenu;
        for (size_t i = start; i < end; ++i)
            append(group, m_conditionItems[i]);
        menu->AppendSubMenu(
            group, m_conditionItems[start].Label + " - " + m_conditionItems[end - 1].Label);
    }
    return menu;
}
