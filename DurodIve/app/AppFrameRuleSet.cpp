// The main frame as the host of the ruleset loader; its menus are made by
// AppRuleSetMenus.
#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/charsheet/AppPanelGameSpecific.h"
#include "DurodIve/charsheet/CharSheetShowListEvent.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "DurodIve/rules/RuleSetLoader.h"
#include "TtGameLib/ttLogger.h"

namespace {

// A menu choice or a character sheet's request is resolved to a list or a page of m_rules and
// shown in a floating pane through ShowFloatingPane. List panes are keyed by list name, while all
// pages share one pane, so a repeated request refills an existing window. Links inside the
// ruleset's text end in the spell pane or in a log line.
constexpr wxWindowID kRuleSetListPanelId = 6034;
const char* const kPagePane = "html_blurb";
const wxSize kRuleSetPaneSize(800, 600);
const char* const kEntryLink = "entry:";

}  // namespace

bool AppFrame::LoadRuleSet(AppFrame* frame, const wxString& fileName, const wxString& ruleSetName)
{
    if (!frame)
        return false;
    // The loader is a temporary that lives for this one call, so it keeps no state between loads.
    return RuleSetLoader(*frame).LoadRuleSet(fileName, ruleSetName);
}

void AppFrame::OnMenuRuleSetList(wxCommandEvent& event)
{
    const RuleSetMenuChoice choice =
        FindRuleSetMenuChoice(m_rules.Rules(), m_rules.Pages(), event.GetId());
    // A list is preferred to a page, and it needs its node's name to be found. A menu id that
    // matches neither does nothing.
    if (choice.List && choice.ListNode)
        ShowRuleSetList(*choice.ListNode, GetPlayerId(), wxID_NONE);
    else if (choice.Page)
        ShowRuleSetPage(*choice.Page);
}

void AppFrame::OnCharSheetShowList(wxEvent& event)
{
    auto* request = dynamic_cast<CharSheetShowListEvent*>(&event);
    if (!request)
        return;
    ShowRuleSetList(request->ListName, request->CharacterId, request->ItemId);
    ApplyPaneLayout();
}

void AppFrame::ShowRuleSetList(const wxString& listName, const TTID& playerId, wxWindowID itemId)
{
    // An unknown list name still opens a pane under that name, only without a label.
    const RuleSetList* list = m_rules.Rules().FindList(listName);
    const wxString label = list ? list->Name : wxString();
    wxString caption;
    if (playerId == GetPlayerId()) {
        // The caption names the player only when it is somebody else: "Feats" for one's own sheet,
        // "Feats (for Orla)" for another's. If the player has no row, the caption stays empty.
        caption = label;
    } else if (const std::optional<PlayerEntry> player = FindPlayerRow(playerId)) {
        caption = wxString::Format("%s (for %s)", label, player->characterName);
    }
    // One pane serves a list for all players. The lambda runs only when no such pane exists, which
    // is why target and player are set again below.
    wxWindow* window = ShowFloatingPane(listName, caption, kRuleSetPaneSize, [&]() -> wxWindow* {
        return new AppPanelGameSpecific(this, *this, listName, itemId, kRuleSetListPanelId,
                                        wxDefaultPosition, wxDefaultSize, 0, "panel");
    });
    if (auto* browser = dynamic_cast<AppPanelGameSpecific*>(window)) {
        // The pane follows the latest request, its item included.
        browser->SetTarget(itemId);
        browser->SetPlayerId(playerId);
    }
    ApplyPaneLayout();
}

void AppFrame::ShowRuleSetPage(const RuleSetPage& page)
{
    wxWindow* window = ShowFloatingPane(kPagePane, page.Name, kRuleSetPaneSize, [&]() -> wxWindow* {
        return new AppPanelGameSpecificBlurb(this, *this, wxID_ANY, wxDefaultPosition,
                                             wxDefaultSize, 0, "panel");
    });
    ApplyPaneLayout();
    auto* blurb = dynamic_cast<AppPanelGameSpecificBlurb*>(window);
    // The test for an empty file list also guards front(), which is undefined on an empty
    // container. Only the first file is loaded.
    if (!blurb || page.Files.empty())
        return;
    // The folder is set before the page is loaded, so that it is known while the page is read.
    blurb->SetRuleSetFolder(GetRulesDirectory());
    if (!blurb->LoadPage(page.Files.front()))
        TT_LOG(wxLOG_Warning, 0xFE031032, "Ruleset page %s cannot be shown from %s", page.Name,
               page.Files.front());
}

void AppFrame::OpenRuleSetLink(const wxString& href)
{
    if (href.StartsWith(kEntryLink)) {
        // The id is taken from at most 20 characters after the six of "entry:". Whatever follows
        // them is ignored.
        const TTID id(href.Mid(wxStrlen(kEntryLink)).Left(20));
        const RuleSetEntry* entry = id.IsEmpty() ? nullptr : m_rules.Rules().FindEntry(id);
        // The list is found through the entry's own node name, and it supplies the page items
        // DisplaySpell needs. An entry without a list therefore falls through to the log line,
        // like a link of another form.
        const RuleSetList* list = entry ? m_rules.Rules().FindList(entry->NodeName) : nullptr;
        if (entry && list) {
            DisplaySpell(list->PageItems, *entry);
            return;
        }
    }
    TT_LOG(wxLOG_Info, 0xFE031033, "Ruleset link %s leads nowhere", href);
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
    // The frame becomes the owner of the menu, and the assignment gives up the one held before.
    m_menuConditions = std::move(menu);
}
