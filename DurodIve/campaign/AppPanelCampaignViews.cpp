// AppPanelCampaign: the selected item outside play, in the right pane, and
// the layout events of the durodive records.
#include <wx/filename.h>
#include <wx/splitter.h>

#include "DurodIve/campaign/AppPanelCampaign.h"
#include "DurodIve/charsheet/WndCharSheetXml.h"
#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/DurodIveHost.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueueXml.h"
#include "DurodIve/rules/CharParser.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

// Decides which window fills the right pane of the splitter: the placeholder, an NPC's character
// sheet or the offline window of a durodive. Offline windows are kept in a map by id and reused,
// while the sheet is dropped and rebuilt each time an NPC is opened. Layout events find the
// matching tree item, rebuild its area children from the record and schedule a save. The quiet
// flag is raised around selections made by code, and m_selected is then set by hand.
wxWindow* AppPanelCampaign::GetShownView() const
{
    return m_splitter->GetWindow2();
}

// Swaps in two steps through the placeholder: the shown view gives way to it, then it gives way to
// the new view. A null view stops after the first step. ReplaceWindow does not delete the window
// it takes out, so the old view is hidden and can be shown again.
void AppPanelCampaign::ShowView(wxWindow* view)
{
    wxWindow* shown = m_splitter->GetWindow2();
    if (shown == view) {
        view->Show();
        return;
    }
    if (shown && shown != m_placeholder) {
        m_splitter->ReplaceWindow(shown, m_placeholder);
        shown->Hide();
        m_placeholder->Show();
    }
    if (view && view != m_placeholder) {
        m_splitter->ReplaceWindow(m_placeholder, view);
        m_placeholder->Hide();
        view->Show();
    }
}

void AppPanelCampaign::DropNpcSheet()
{
    if (!m_npcSheet)
        return;
    // Its pending save is made first (the sheet saves when it goes), so that
    // a later sheet of the same file reads what this one wrote.
    if (m_splitter->GetWindow2() == m_npcSheet) {
        // The splitter must let go of the sheet before it is deleted, or it would keep a pointer
        // to a dead window.
        m_splitter->ReplaceWindow(m_npcSheet, m_placeholder);
        m_placeholder->Show();
    }
    // The sheet goes before its parser, because it was built on a reference to the parser and
    // still saves while it is being destroyed.
    delete m_npcSheet;
    m_npcSheet = nullptr;
    m_npcParser.reset();
}

WndDurodIve* AppPanelCampaign::GetOfflineWindow(const TTID& durodiveId) const
{
    auto it = m_offline.find(durodiveId);
    return it == m_offline.end() ? nullptr : it->second;
}

// An area resolves to the window of its durodive, since RebuildAreas makes area items with the
// durodive's id.
WndDurodIve* AppPanelCampaign::GetSelectedDurodIve()
{
    const CampaignTreeData* data = GetData(m_tree->GetSelection());
    if (!data || (data->type != CAMPAIGN_DURODIVE && data->type != CAMPAIGN_AREA))
        return nullptr;
    return GetOfflineWindow(data->id);
}

void AppPanelCampaign::OpenDurodIveOffline(const wxDataViewItem& item)
{
    CampaignTreeData* data = GetData(item);
    // With the placeholder in first, an item without data leaves an empty pane and not the
    // previous item's view.
    ShowView(m_placeholder);
    if (!data)
        return;
    wxWindow* view = nullptr;
    if (data->type == CAMPAIGN_NPC) {
        DropNpcSheet();
        const wxString file = data->GetFile();
        m_npcParser = std::make_unique<CharParser>(data->id);
        m_npcSheet =
            new WndCharSheetXml(m_splitter, *m_npcParser, m_host.GetPickLists(), wxID_ANY,
                                wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
        m_npcSheet->Hide();
        {
            // A ruleset without a default sheet shows an empty one.
            wxLogNull quiet;
            m_npcSheet->LoadSheet(m_host.GetDefaultCharSheet(data->id), file);
        }
        if (wxFileName::FileExists(file) && !m_npcSheet->LoadCharacter(file))
            TT_LOG(wxLOG_Info, 0xFE0C1000, "Could not read the character in %s", file);
        // An NPC without a file yet starts with its tree label as the character's name.
        if (!wxFileName::FileExists(file))
            m_npcSheet->SetVariable(nullptr, "character_name", m_tree->GetItemText(item),
                                    TREAT_AS_STRING);
        view = m_npcSheet;
    } else if (data->type == CAMPAIGN_DURODIVE || data->type == CAMPAIGN_HANDOUT ||
               data->type == CAMPAIGN_AREA) {
        const TTID id = data->id;
        DurodIveParameters* record = m_host.FindDurodIveParameters(id);
        const wxString file = data->GetFile();
        // A record already held wins over the file, so changes not yet saved are not overwritten
        // by older contents.
        if (!record && !file.empty()) {
            DurodIveParameters loaded;
            if (loaded.Load(file)) {
                record = m_host.KeepDurodIveParameters(id, loaded);
                // Queued, not sent directly, so handlers run after this method has finished; the
                // queue takes ownership of the event.
                wxQueueEvent(m_host.GetCampaignEventTarget(),
                             new DurodIveLayoutEvent(EVT_DURODIVE_AREA_CHANGED, loaded.DurodIveId,
                                                     this, TTID_NONE));
            } else {
                TT_LOG(wxLOG_Info, 0xFE0C1000, "Could not read the durodive in %s", file);
            }
        }
        WndDurodIve* window = GetOfflineWindow(id);
        if (!window) {
            window = new WndDurodIve(m_splitter, m_host.GetCampaignDurodIveRoles(), id);
            window->Hide();
            auto queue = std::make_unique<WorkQueueXml>(id, *window);
            // The window gets a plain pointer while m_queues owns the queue, so the entry must
            // stay as long as the window uses it.
            window->Queue = queue.get();
            m_queues[id] = std::move(queue);
            m_offline[id] = window;
            // Fog and reveal are opposites: an area with Fog set is passed as false. This runs
            // only for a new window, so a reused one keeps its current state.
            if (record)
                for (size_t i = 0; i < record->MapLayout.size(); ++i)
                    window->RevealArea(int(i), !record->MapLayout[i].Fog);
        }
        view = window;
    }
    if (view)
        ShowView(view);
    Layout();
}

void AppPanelCampaign::RebuildAreas(const wxDataViewItem& durodive, const TTID& select)
{
    const CampaignTreeData* data = GetData(durodive);
    DurodIveParameters* record = data ? m_host.FindDurodIveParameters(data->id) : nullptr;
    if (!record)
        return;
    const TTID id = data->id;
    // Read before the children are deleted, because an item without children cannot stay expanded.
    const bool expanded = m_tree->IsExpanded(durodive);
    // GTK tells of the selection's loss while the items go: no handling then.
    if (m_selected.IsOk() && m_tree->GetStore()->GetParent(m_selected) == durodive)
        m_selected = wxDataViewItem();
    m_quietSelection = true;
    m_tree->DeleteChildren(durodive);
    m_quietSelection = false;
    for (const DurodIveArea& area : record->MapLayout) {
        const wxDataViewItem item = AppendItem(
            durodive, area.Label, std::make_unique<CampaignTreeDataArea>(id, area.AreaId));
        // When no area matches the given id, the new items are added and none is selected.
        if (area.AreaId == select) {
            m_quietSelection = true;
            m_tree->EnsureVisible(item);
            m_tree->Select(item);
            m_quietSelection = false;
            m_selected = item;
        }
    }
    // A rebuild counts as a change to the record, so it is marked before the save is scheduled.
    record->Modified = true;
    if (expanded)
        m_tree->Expand(durodive);
    ScheduleSave();
}

void AppPanelCampaign::OnLayoutChanged(DurodIveLayoutEvent& event)
{
    event.Skip();
    // TTID_NONE as the area asks for the durodive's own item; an id that is not in the tree is
    // ignored.
    const wxDataViewItem item = FindItemRecursively(event.GetDurodIveId(), TTID_NONE, m_root);
    if (item.IsOk())
        RebuildAreas(item, event.GetAreaId());
}

void AppPanelCampaign::OnAreaSelected(DurodIveLayoutEvent& event)
{
    event.Skip();
    // Events this panel sent itself are ignored, so it does not react to its own announcements.
    if (event.GetSender() == this)
        return;
    const wxDataViewItem item =
        FindItemRecursively(event.GetDurodIveId(), event.GetAreaId(), m_root);
    // Stopping at the item already selected avoids reopening its view.
    if (!item.IsOk() || item == m_selected)
        return;
    m_quietSelection = true;
    m_tree->EnsureVisible(item);
    m_tree->Select(item);
    m_quietSelection = false;
    m_selected = item;
    if (GetData(item))
        OpenDurodIveOffline(item);
}

void AppPanelCampaign::OnDurodIveChanged(wxCommandEvent& event)
{
    event.Skip();
    // The event carries the durodive's id as its string.
    const TTID id(event.GetString());
    if (DurodIveParameters* record = m_host.FindDurodIveParameters(id)) {
        record->Modified = true;
        ScheduleSave();
    }
}
