// The main frame as the host of the ruleset loader; its menus are made by
// AppRuleSetMenus.
#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/rules/RuleSetLoader.h"
#include "TtGameLib/ttLogger.h"

bool AppFrame::LoadRuleSet(AppFrame* frame, const wxString& fileName, const wxString& ruleSetName)
{
    if (!frame)
        return false;
    return RuleSetLoader(*frame).LoadRuleSet(fileName, ruleSetName);
}

void AppFrame::OnMenuRuleSetList(wxCommandEvent& event)
{
    const RuleSetMenuChoice choice =
        FindRuleSetMenuChoice(m_rules.Rules(), m_rules.Pages(), event.GetId());
    // The ruleset browser that shows the list or page comes with the game
    // session; until then the command only finds what it stands for.
    if (choice.List && choice.ListNode)
        TT_LOG(wxLOG_Debug, 0xFE031030, "Ruleset list %s chosen", *choice.ListNode);
    else if (choice.Page)
        TT_LOG(wxLOG_Debug, 0xFE031031, "Ruleset page %s chosen", choice.Page->Name);
}

wxString AppFrame::GetRulesDirectory() const
{
    return m_config.Directories().rules;
}

wxString AppFrame::GetUserDirectory() const
{
    return m_config.Directories().user;
}

wxString AppFrame::GetCurrentRuleSetName() const
{
    return m_rules.Name();
}

void AppFrame::SetCurrentRuleSetName(const wxString& name)
{
    m_rules.SetName(name);
}

void AppFrame::SetConditionsMenu(std::unique_ptr<wxMenu> menu)
{
    m_menuConditions = std::move(menu);
}
