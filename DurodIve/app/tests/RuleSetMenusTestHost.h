// A main frame stand-in for the tests of the ruleset menus: the frame's menu
// making (AppRuleSetMenus) over real menus, a real ruleset database, pick
// lists, page map and condition icon store, with directories, the referee
// flag and the menu-bar height set by the test, and the icon requests
// counted.
#pragma once

#include <memory>

#include <wx/image.h>
#include <wx/menu.h>

#include "DurodIve/app/AppRuleSetMenus.h"
#include "DurodIve/campaign/AppConditionIcons.h"
#include "DurodIve/rules/tests/support/RuleSetTestHost.h"

namespace rstest {

// The placeholder the icon store of the tests uses: pure magenta.
inline wxImage MagentaImage()
{
    wxImage image(8, 8);
    image.SetRGB(wxRect(0, 0, 8, 8), 255, 0, 255);
    return image;
}

class MenusTestHost : public HostState<AppRuleSetMenus>
{
  public:
    int menuBarHeight = 20;
    std::unique_ptr<wxMenu> gameMenu = std::make_unique<wxMenu>();
    std::unique_ptr<wxMenu> conditionsMenu;
    int conditionsMenusSet = 0;
    AppConditionIcons icons{MagentaImage()};
    int iconRequests = 0;

    wxMenu* GetGameResourcesMenu() override { return gameMenu.get(); }
    void SetConditionsMenu(std::unique_ptr<wxMenu> menu) override
    {
        conditionsMenu = std::move(menu);
        ++conditionsMenusSet;
    }
    AppConditionIcons& GetConditionIcons() override { return icons; }
    const wxImage* GetConditionIconImage(const TTID& id, int width, int height) override
    {
        ++iconRequests;
        return AppRuleSetMenus::GetConditionIconImage(id, width, height);
    }
    int GetMenuBarHeight() const override { return menuBarHeight; }
};

}  // namespace rstest
