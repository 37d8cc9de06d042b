// A main frame stand-in for the ruleset loader's tests: real menus, a real
// ruleset database, pick lists, page map and condition icon store, with
// directories and the referee flag set by the test.
#pragma once

#include <memory>

#include <wx/filename.h>
#include <wx/menu.h>

#include "DurodIve/campaign/AppConditionIcons.h"
#include "DurodIve/rules/PickListStore.h"
#include "DurodIve/rules/RuleSet.h"
#include "DurodIve/rules/RuleSetHost.h"

namespace rstest {

// The fixture ruleset folder of the tests' data.
inline wxString FixtureDirectory()
{
    return wxString::FromUTF8(TT_RULES_TEST_DATA) + "/Rules/fixture";
}

// A fresh folder, removed with its content at the end.
class TempDir
{
  public:
    TempDir()
    {
        m_path = wxFileName::CreateTempFileName("tt-rules");
        wxRemoveFile(m_path);
        wxFileName::Mkdir(m_path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    }
    ~TempDir() { wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const wxString& path() const { return m_path; }

  private:
    wxString m_path;
};

// The placeholder the icon store of the tests uses: pure magenta.
inline wxImage MagentaImage()
{
    wxImage image(8, 8);
    image.SetRGB(wxRect(0, 0, 8, 8), 255, 0, 255);
    return image;
}

class TestHost : public RuleSetHost
{
  public:
    wxString rulesDirectory = FixtureDirectory();
    wxString userDirectory;
    wxString currentName = "before";
    bool referee = true;
    int menuBarHeight = 20;
    std::unique_ptr<wxMenu> gameMenu = std::make_unique<wxMenu>();
    std::unique_ptr<wxMenu> conditionsMenu;
    int conditionsMenusSet = 0;
    RuleSet ruleSet;
    PickListStore pickLists;
    RuleSetPageMap pages;
    AppConditionIcons icons{MagentaImage()};
    int iconRequests = 0;

    wxString GetRulesDirectory() const override { return rulesDirectory; }
    wxString GetUserDirectory() const override { return userDirectory; }
    wxString GetCurrentRuleSetName() const override { return currentName; }
    void SetCurrentRuleSetName(const wxString& name) override { currentName = name; }
    bool IsReferee() const override { return referee; }
    wxMenu* GetGameResourcesMenu() override { return gameMenu.get(); }
    void SetConditionsMenu(std::unique_ptr<wxMenu> menu) override
    {
        conditionsMenu = std::move(menu);
        ++conditionsMenusSet;
    }
    RuleSet& GetRuleSet() override { return ruleSet; }
    PickListStore& GetPickLists() override { return pickLists; }
    RuleSetPageMap& GetPageMap() override { return pages; }
    void AddCondition(const TTID& id, int32_t menuId, const wxString& label,
                      const wxString& iconPath, bool stackLeft, bool alwaysFirst,
                      const wxString& replaces) override
    {
        icons.AddCondition(id, menuId, label, iconPath, stackLeft, alwaysFirst, replaces);
    }
    const wxImage* GetConditionIcon(const TTID& id, int width, int height) override
    {
        ++iconRequests;
        return icons.GetIconImage(id, width, height);
    }
    size_t GetConditionCount() const override { return icons.GetCount(); }
    int GetMenuBarHeight() const override { return menuBarHeight; }
};

}  // namespace rstest
