// AppFrame: the notebook's pages and the panes made on demand. The frame
// selects pages by kind, follows the current page with the map layout pane,
// decides what a page's close button does, fills the chat recipient choices
// and opens the pets and spell panes.
#include <wx/aui/auibook.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "DurodIve/app/AppChatRecipients.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/campaign/AppPanelCampaign.h"
#include "DurodIve/charsheet/ttHtmlView.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/panels/AppPanelChat.h"
#include "DurodIve/panels/AppPanelDungeonLayout.h"
#include "DurodIve/panels/AppPanelObjectsPets.h"
#include "DurodIve/panels/AppPanelPlayers.h"
#include "DurodIve/panels/AppPanelSpell.h"
#include "DurodIve/panels/PlayerEntry.h"
#include "DurodIve/rules/RuleSetEntry.h"

namespace {

// Pages are told apart by their AppPanel type and kind, panes by the name under which the manager
// holds them. A page change picks the durodive whose layout the pane shows, or blanks it; a page
// close is vetoed first, and the handler then deletes, removes or hides the page itself. The panes
// made on demand go through ShowFloatingPane, which reuses a pane of the same name before it makes
// one, and whose callers run ApplyPaneLayout afterwards. BindPanels needs the notebook and the
// chat panel to exist already, as it uses both without a test.
const char* const kLayoutPane = "dungeon_layout";
constexpr int kSpellPanelId = 6035;

// A pane made on demand: floating, dockable on every side, destroyed when
// closed, with minimise and maximise buttons, resizable.
wxAuiPaneInfo FloatingPane(const wxString& name, const wxString& caption, const wxSize& best)
{
    // The name is the key by which ShowFloatingPane finds the pane again. With DestroyOnClose a
    // closed pane leaves nothing to find, so the next request builds a new window.
    return wxAuiPaneInfo()
        .Name(name)
        .Caption(caption)
        .Float()
        .Dockable(true)
        .Floatable(true)
        .DestroyOnClose(true)
        .MinimizeButton(true)
        .MaximizeButton(true)
        .Resizable(true)
        .BestSize(best);
}

}  // namespace

void AppFrame::BindPanels()
{
    // Notebook events travel up the window tree to the frame. Binding by id narrows them, and two
    // of the handlers compare the event object as well.
    const int notebook = m_notebook->GetId();
    Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &AppFrame::OnNotebookPageChanged, this, notebook);
    Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, &AppFrame::OnNotebookPageClose, this, notebook);
    Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSED, &AppFrame::OnNotebookPageClosed, this, notebook);
    // Both lambdas hold the frame by pointer, so the chat panel must not call them once the frame
    // is gone.
    m_panelChat->SetRecipientHandlers(
        [this](wxChoice& choice, wxTextCtrl& entry) { LoadChatRecipients(choice, entry); },
        [this](const TTID& playerId) { SelectPlayer(playerId); });
}

bool AppFrame::SelectAppPanel(int32_t kind)
{
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i) {
        // A page that is no AppPanel gives null here and is passed over. The first page of the
        // kind wins, and moving the selection raises the page-changed event, so the layout pane
        // follows by itself.
        const auto* page = dynamic_cast<const AppPanel*>(m_notebook->GetPage(i));
        if (page && page->GetKind() == kind) {
            m_notebook->SetSelection(i);
            return true;
        }
    }
    return false;
}

void AppFrame::ShowDungeonLayout(const TTID& durodiveId)
{
    // For an unknown name GetPane returns a reference to an empty pane info, not null, hence the
    // test with IsOk.
    wxAuiPaneInfo& pane = m_mgr.GetPane(kLayoutPane);
    if (!pane.IsOk() || !pane.window)
        return;
    wxString caption = "Layout";
    // The index is asked for only when the page is open: cast to size_t, a negative one would
    // become a huge page number.
    if (IsPageOpen(durodiveId))
        caption = m_notebook->GetPageText(size_t(GetPageIndex(durodiveId)));
    pane.Caption(caption);
    // Caption and visibility are set before ApplyPaneLayout because wxAUI takes up changed pane
    // info only when its manager updates.
    if (!pane.IsShown())
        pane.Show();
    ApplyPaneLayout();
    m_panelDungeonLayout->SetDurodIve(durodiveId);
}

void AppFrame::ClearDungeonLayout()
{
    wxAuiPaneInfo& pane = m_mgr.GetPane(kLayoutPane);
    if (!pane.IsOk() || !pane.window)
        return;
    // The pane is neither hidden nor shown here. It keeps its place with a new caption, and the
    // empty id takes the former durodive from the panel.
    pane.Caption("Layout Not Available");
    ApplyPaneLayout();
    m_panelDungeonLayout->SetDurodIve(TTID());
}

void AppFrame::OnNotebookPageChanged(wxAuiNotebookEvent& event)
{
    event.Skip();
    if (IsClosing() || event.GetEventObject() != m_notebook)
        return;
    const int selection = event.GetSelection();
    AppPanelDurodIve* durodive = nullptr;
    AppPanelCampaign* campaign = nullptr;
    // Without a selection, or for a player who is not the referee, both pointers stay null and the
    // code below ends in ClearDungeonLayout.
    if (selection != wxNOT_FOUND && IsReferee()) {
        durodive = dynamic_cast<AppPanelDurodIve*>(m_notebook->GetPage(size_t(selection)));
        campaign = dynamic_cast<AppPanelCampaign*>(m_notebook->GetPage(size_t(selection)));
    }
    // The campaign page's offline window counts as its durodive.
    if (WndDurodIve* offline = campaign ? campaign->GetSelectedDurodIve() : nullptr)
        ShowDungeonLayout(offline->GetDurodIveId());
    else if (durodive && durodive->GetKind() == APP_PANEL_DURODIVE && durodive->GetWindow())
        ShowDungeonLayout(durodive->GetObjectId());
    else
        ClearDungeonLayout();
    UpdateEditMenu();
}

void AppFrame::OnNotebookPageClose(wxAuiNotebookEvent& event)
{
    // A close event from another notebook is passed on without a veto, so its own handling goes
    // ahead.
    if (event.GetEventObject() != m_notebook) {
        event.Skip();
        return;
    }
    // The notebook would destroy the page itself; what goes and what stays
    // is decided here.
    event.Veto();
    const int index = event.GetSelection();
    // The index is checked before the cast and before GetPage, since the event's page number is
    // used directly to fetch the window.
    if (index == wxNOT_FOUND || size_t(index) >= m_notebook->GetPageCount())
        return;
    wxWindow* window = m_notebook->GetPage(size_t(index));
    auto* page = dynamic_cast<AppPanel*>(window);
    switch (page ? page->GetKind() : 0) {
        case APP_PANEL_DURODIVE:
            RemoveDurodIve(page->GetObjectId(), true);
            return;
        case APP_PANEL_CAMPAIGN:
            // A page made later loads the campaign file again: the pending
            // save must be on disk first, and no two pages may save in turn.
            if (auto* saving = dynamic_cast<AppSavingPage*>(page))
                saving->SavePending();
            m_notebook->DeletePage(size_t(index));
            return;
        case APP_PANEL_HANDOUT:
            // The page is compared with the one registered under its object id. If they are the
            // same, DestroyOpenPage takes it down by id; otherwise only this tab is deleted and
            // the registered page is left alone.
            if (FindDurodIvePage(page->GetObjectId()) == page) {
                DestroyOpenPage(page->GetObjectId());
                return;
            }
            m_notebook->DeletePage(size_t(index));
            return;
        case APP_PANEL_CHAR_SHEET:
            m_notebook->DeletePage(size_t(index));
            return;
        default:
            // The log page stays alive for the frame's log chain.
            m_notebook->RemovePage(size_t(index));
            window->Hide();
            return;
    }
}

void AppFrame::OnNotebookPageClosed(wxAuiNotebookEvent& event)
{
    event.Skip();
}

void AppFrame::LoadChatRecipients(wxChoice& choice, wxTextCtrl& entry)
{
    // As the "&Players" menu, the choice holds at most 101 entries: each
    // entry costs the toolkit's choice time in the entries it holds.
    constexpr unsigned kMaxRecipients = 101;
    // The list is rebuilt from nothing, with "Everyone" first. That entry counts towards the
    // limit: with 150 active players the choice ends with "Everyone" and 100 names.
    choice.Clear();
    AppendChatRecipient(choice, "Everyone", TTID_EVERYONE);
    // Before the players panel exists the choice offers "Everyone" alone.
    if (m_panelPlayers)
        for (const PlayerEntry& player : m_panelPlayers->GetPlayers()) {
            if (choice.GetCount() >= kMaxRecipients)
                break;
            if (player.active && !player.npc)
                AppendChatRecipient(choice, player.characterName, player.playerId);
        }
    // Clear has lost the old selection, so the frame's stored recipient is selected again once the
    // entries are in.
    SelectChatRecipient(choice, entry, GetChatRecipient());
}

void AppFrame::UpdateTitle()
{
    SetTitle(GetGameLabel() + " (" + m_session.Identity().playerName + ")");
}

wxWindow* AppFrame::ShowFloatingPane(const wxString& name, const wxString& caption,
                                     const wxSize& best, const std::function<wxWindow*()>& make)
{
    wxAuiPaneInfo& pane = m_mgr.GetPane(name);
    // A pane that exists is focused and given the new caption, and make is not called. Callers
    // must therefore refill the returned window themselves, as it may show an earlier request.
    if (pane.IsOk() && pane.window) {
        pane.window->SetFocus();
        pane.Caption(caption);
        return pane.window;
    }
    wxWindow* window = make();
    // The reference from GetPane is not used past this point, because adding a pane can move the
    // manager's array.
    m_mgr.AddPane(window, FloatingPane(name, caption, best));
    return window;
}

void AppFrame::OnMenuAddPetOrEffect(wxCommandEvent& event)
{
    // The category serves as pane name and caption alike, so pets and spell effects have one pane
    // each. An id other than ID_ADD_SPELL_EFFECT opens the pets.
    const wxString category = event.GetId() == ID_ADD_SPELL_EFFECT ? "Spell Effects" : "Pets";
    wxWindow* panel = ShowFloatingPane(category, category, wxSize(480, 320), [&] {
        return new AppPanelObjectsPets(this, *this, *this, wxID_ANY, category, wxDefaultPosition,
                                       wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    });
    panel->Refresh();
    ApplyPaneLayout();
}

void AppFrame::DisplaySpell(const std::vector<RuleSetPageItem>& page, const RuleSetEntry& entry)
{
    // The fixed name means one pane for spells: a second spell replaces the first in it. An entry
    // without a name is captioned "Spell".
    wxWindow* window = ShowFloatingPane(
        "game_spell", entry.Attributes.GetString("name", "Spell"), wxSize(480, 320), [this] {
            return new AppPanelSpell(this, kSpellPanelId, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL, "panel");
        });
    if (auto* spell = dynamic_cast<AppPanelSpell*>(window)) {
        // The folder and the link handler are set before ShowSpell so that they are in place when
        // the content loads. A followed entry link runs OpenRuleSetLink, which comes back to this
        // method and fills the same pane.
        spell->GetView()->SetAllowedFolder(GetRulesDirectory());
        spell->GetView()->SetLinkHandler([this](const wxString& href) { OpenRuleSetLink(href); });
        spell->ShowSpell(page, entry, m_rules.PickLists());
    }
    ApplyPaneLayout();
}
