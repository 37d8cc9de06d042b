// AppRuleSetMenus: the window side of the ruleset loader's host. Of what the
// headless loader reads it makes the items of the "&Game Resources" menu and
// the conditions menu: the conditions go into the condition icon store, and
// the menu pictures are cut from an icon strip cached as PNG in the user
// folder (redrawn from the store's icons when the cache is missing,
// unreadable or of another icon size). The main frame derives from it, and
// so may a stand-in host. GUI thread.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "DurodIve/rules/RuleSetHost.h"
#include "DurodIve/rules/RuleSetMenus.h"
#include "TtGameLib/TTID.h"

class AppConditionIcons;
class wxImage;
class wxMenu;

// Cells of the condition icon strip; conditions past them show a placeholder.
constexpr int kConditionStripCells = 100;
// Conditions per submenu when the conditions menu is laid out in groups.
constexpr int kConditionMenuGroup = 20;

// Side of the square condition icons for a menu-bar height.
inline int ConditionIconSize(int menuBarHeight)
{
    return menuBarHeight + 4;
}

class AppRuleSetMenus : public RuleSetHost
{
  public:
    // Appends the items to the game resources menu, in order: a list or page
    // as an item of its id and text, a group as a submenu (any id) of its
    // items. Nothing without a game resources menu.
    void AddGameResourcesItems(const std::vector<RuleSetMenuItem>& items) override;

    // Registers every condition in the icon store (AddCondition), then makes
    // the new conditions menu and hands it to SetConditionsMenu: one normal
    // item per condition, its menu id and text, without help text, its
    // picture the strip's cell of its index (a placeholder past the strip's
    // 100 cells). Up to 20 conditions make plain items; more go into
    // submenus of 20, each named after its first and last condition ("A -
    // B"). The strip is read from the cache path; when it is stale it is
    // drawn from the icons (GetConditionIconImage) and saved there. Answers the
    // number of conditions the store holds by id.
    size_t AddConditions(const RuleSetConditions& conditions) override;

    // The "&Game Resources" menu made with the frame; owned by it.
    virtual wxMenu* GetGameResourcesMenu() = 0;
    // Replaces the frame's conditions menu (the one the durodive pops up on
    // a token) by a new one; the frame owns it from then on.
    virtual void SetConditionsMenu(std::unique_ptr<wxMenu> menu) = 0;
    // The condition icon store the conditions are registered in.
    virtual AppConditionIcons& GetConditionIcons() = 0;

    // A condition's icon at a size from the icon store (null for an unknown
    // id), for drawing the strip.
    virtual const wxImage* GetConditionIconImage(const TTID& id, int width, int height);

    // The system's menu-bar height in pixels; condition icons are squares of
    // this height plus 4. Where the toolkit does not know it (GTK), 20.
    virtual int GetMenuBarHeight() const;
};
