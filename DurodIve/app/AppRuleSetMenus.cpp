// The menus of a loaded ruleset: game resources items, the conditions menu
// and its icon strip cache.
#include "DurodIve/app/AppRuleSetMenus.h"

#include <algorithm>

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "DurodIve/campaign/AppConditionIcons.h"
#include "TtGameLib/ttFolders.h"
#include "TtGameLib/ttLogger.h"

namespace {

constexpr int kFallbackMenuBarHeight = 20;
// The code of the error records of files that could not be saved.
constexpr uint32_t kCacheSaveFailedLogCode = 0xFE0C1000;

// One picture and text of the conditions menu.
struct ConditionItem
{
    int32_t MenuId;
    wxString Text;
    wxImage Picture;
};

void AppendItems(wxMenu* menu, const std::vector<RuleSetMenuItem>& items)
{
    for (const RuleSetMenuItem& item : items) {
        if (item.Group) {
            auto* submenu = new wxMenu;
            AppendItems(submenu, item.Items);
            menu->Append(wxID_ANY, item.Text, submenu);
        } else {
            menu->Append(item.MenuId, item.Text);
        }
    }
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

// The cached strip when it was drawn for this icon size; else false, with a
// black strip of that size to draw on.
bool LoadCachedStrip(const wxString& cachePath, int iconSize, wxImage& strip)
{
    const int width = kConditionStripCells * iconSize;
    if (wxFileName::FileExists(cachePath)) {
        wxLogNull quiet;
        if (strip.LoadFile(cachePath, wxBITMAP_TYPE_PNG) && strip.IsOk() &&
            strip.GetHeight() == iconSize && strip.GetWidth() >= width)
            return true;
    }
    strip = wxImage(width, iconSize, true);
    return false;
}

std::unique_ptr<wxMenu> MakeConditionsMenu(const std::vector<ConditionItem>& items)
{
    auto menu = std::make_unique<wxMenu>();
    auto append = [](wxMenu* to, const ConditionItem& item) {
        auto* menuItem = new wxMenuItem(to, item.MenuId, item.Text, wxString(), wxITEM_NORMAL);
        menuItem->SetBitmap(wxBitmap(item.Picture));
        to->Append(menuItem);
    };
    const size_t count = items.size();
    if (count <= static_cast<size_t>(kConditionMenuGroup)) {
        for (const ConditionItem& item : items)
            append(menu.get(), item);
        return menu;
    }
    // GTK menus have no column breaks: every 20 conditions go into a submenu
    // named after its first and last condition.
    for (size_t start = 0; start < count; start += kConditionMenuGroup) {
        const size_t end = std::min(count, start + kConditionMenuGroup);
        auto* group = new wxMenu;
        for (size_t i = start; i < end; ++i)
            append(group, items[i]);
        menu->AppendSubMenu(group, items[start].Text + " - " + items[end - 1].Text);
    }
    return menu;
}

}  // namespace

void AppRuleSetMenus::AddGameResourcesItems(const std::vector<RuleSetMenuItem>& items)
{
    if (wxMenu* menu = GetGameResourcesMenu())
        AppendItems(menu, items);
}

size_t AppRuleSetMenus::AddConditions(const RuleSetConditions& conditions)
{
    const int size = std::max(ConditionIconSize(GetMenuBarHeight()), 1);
    wxImage strip;
    const bool redraw = !LoadCachedStrip(conditions.CachePath, size, strip);

    AppConditionIcons& icons = GetConditionIcons();
    std::vector<ConditionItem> items;
    for (const RuleSetCondition& c : conditions.Items) {
        icons.AddCondition(c.Id, c.MenuId, c.Label, c.IconPath, c.StackLeft, c.AlwaysFirst,
                           c.Replaces);
        const int index = c.MenuId - kConditionMenuFirstId;  // the strip's cell
        wxImage picture;
        if (index >= 0 && index < kConditionStripCells) {
            if (redraw) {
                if (const wxImage* icon = GetConditionIconImage(c.Id, size, size))
                    strip.Paste(OnBlack(*icon), index * size, 0);
            }
            picture = strip.GetSubImage(wxRect(index * size, 0, size, size));
        } else {
            picture = PlaceholderCell(size);
        }
        items.push_back(ConditionItem{c.MenuId, c.MenuText(), picture});
    }

    if (redraw) {
        // Only a cache: the menu is whole without it, so a failure is noted and play goes on.
        wxString why;
        if (!ttSaveWithFolder(
                conditions.CachePath,
                [&] { return strip.SaveFile(conditions.CachePath, wxBITMAP_TYPE_PNG); }, why))
            TT_LOG(wxLOG_Warning, kCacheSaveFailedLogCode,
                   "Could not save the condition icon cache %s: %s", conditions.CachePath, why);
    }
    SetConditionsMenu(MakeConditionsMenu(items));
    return icons.GetCount();
}

const wxImage* AppRuleSetMenus::GetConditionIconImage(const TTID& id, int width, int height)
{
    return GetConditionIcons().GetIconImage(id, width, height);
}

int AppRuleSetMenus::GetMenuBarHeight() const
{
    const int height = wxSystemSettings::GetMetric(wxSYS_MENU_Y);
    return height > 0 ? height : kFallbackMenuBarHeight;
}
