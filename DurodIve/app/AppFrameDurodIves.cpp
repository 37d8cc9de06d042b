// AppFrame: the game's durodives. The frame follows the durodive list with
// one "&DurodIves" entry and one notebook page per durodive the participant
// may see, keeps every opened durodive's record, sends the requests that add
// a durodive from a durodive file, unload it, and start or drop its object
// list on the server, and finds the durodive pages for the other parts.
#include <sstream>

#include <wx/aui/auibook.h>
#include <wx/filename.h>
#include <wx/menu.h>

#include "DurodIve/app/AppDurodIve.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/DlgUnloadDurodIve.h"
#include "DurodIve/durodive/ModalPageGuard.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/panels/AppPanelChat.h"
#include "DurodIve/session/DurodIveAddRequest.h"
#include "DurodIve/session/DurodIveRow.h"
#include "DurodIve/session/GameStatusReport.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/NetList.h"
#include "TtGameLib/NetSender.h"
#include "TtGameLib/NetTimeouts.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr uint32_t kDurodIveCode = 0xFE0C1060;
// The copy an unload saves, in the campaign folder.
const char* const kUnloadCopyName = "temp_tt.xml";

const char* TrueFalse(bool value)
{
    return value ? "true" : "false";
}

ListChange ChangeOf(int kind)
{
    return kind == NetListEventDeleted   ? ListChange::Deleted
           : kind == NetListEventChanged ? ListChange::Changed
                                         : ListChange::Added;
}

}  // namespace

void AppFrame::StartDurodIveLists()
{
    DurodIveLinks links;
    links.add = m_network.GetGameSender(GAME_DURODIVE_ADD);
    links.remove = m_network.GetGameSender(GAME_DURODIVE_DELETE);
    links.startDynamic = m_network.GetGameSender(GAME_NETLIST_START_DYNAMIC);
    links.listDelete = m_network.GetGameSender(GAME_NETLIST_DELETE);
    links.durodives = m_network.GetGameList(GAME_LIST_DURODIVES);
    links.handouts = m_network.GetGameList(GAME_LIST_HANDOUTS);
    links.connection = m_network.GetGameConnection();
    m_durodiveLinks = links;
}

void AppFrame::StopDurodIveLists()
{
    // The receivers go with the game network.
    m_durodiveLinks.durodives = nullptr;
    m_durodiveLinks.handouts = nullptr;
}

void AppFrame::CloseDurodIvePages()
{
    while (!m_openPages.empty())
        DestroyOpenPage(m_openPages.begin()->first);
    m_durodiveLinks = DurodIveLinks();
}

void AppFrame::OnListDurodIveUpdate(NetListEvent& event)
{
    event.Skip();
    const int kind = event.GetKind();
    if (kind != NetListEventAdded && kind != NetListEventChanged && kind != NetListEventDeleted)
        return;
    const NetMsg* item = kind == NetListEventDeleted ? event.GetOldItem() : event.GetNewItem();
    if (!item)
        return;
    if (wxLog::IsLevelEnabled(wxLOG_Trace, wxASCII_STR(wxLOG_COMPONENT))) {
        std::ostringstream dump;
        item->dump(dump);
        wxLogGeneric(wxLOG_Trace, "OnListDurodIveUpdate:\n%s", ttFromUtf8(dump.str()));
    }
    const std::optional<DurodIveRow> row = ReadDurodIveRow(*item);
    if (!row)
        return;
    const wxString id = ttFromUtf8(row->id.str());
    const wxString label = row->ListLabel();
    bool oldActive = false;
    if (kind == NetListEventChanged && event.GetOldItem())
        (void)event.GetOldItem()->getBool("ACTIVE", oldActive);
    wxLogGeneric(wxLOG_Trace, "$$$ Table Top: %s/%s   Old Active:%s / New Active:%s ", id, label,
                 TrueFalse(oldActive), TrueFalse(row->active));

    switch (DurodIveRowStepOf(ChangeOf(kind), IsReferee(), oldActive, row->active)) {
        case DurodIveRowStep::Ignore:
            wxLogGeneric(wxLOG_Trace, "New/Update Table Top: %s/%s", id, label);
            return;
        case DurodIveRowStep::Delete:
            if (IsReferee() && m_durodiveLinks.listDelete) {
                NetMsg message;
                message.addString("LIST_NAME", "tto_" + row->id.str());
                m_durodiveLinks.listDelete->SendDelayed(message);
            }
            RemoveDurodIve(row->id, false);
            return;
        case DurodIveRowStep::Remove:
            wxLogGeneric(wxLOG_Trace, "New/Update Table Top: %s/%s", id, label);
            wxLogGeneric(wxLOG_Trace, "Remove Table Top: %s/%s", id, label);
            RemoveDurodIve(row->id, false);
            return;
        case DurodIveRowStep::Show:
            wxLogGeneric(wxLOG_Trace, "New/Update Table Top: %s/%s", id, label);
            AddPageEntry(m_durodiveMenu, m_menuDurodIves, row->id, label);
            if (!IsPageOpen(row->id))
                DisplayDurodIve(row->id);
            // The referee's pages of inactive durodives are neither retitled
            // nor masked here.
            if (!row->active)
                return;
            break;
        case DurodIveRowStep::Update:
            wxLogGeneric(wxLOG_Trace, "New/Update Table Top: %s/%s", id, label);
            break;
    }
    if (IsPageOpen(row->id)) {
        wxLogGeneric(wxLOG_Trace, "New Title: %s/%s", id, label);
        RetitlePage(m_durodiveMenu, m_menuDurodIves, row->id, label);
    }
    if (row->mask)
        ApplyMask(row->id, *row->mask);
}

bool AppFrame::OpenDurodIve(const TTID& id, const NetMsg& row, bool handout)
{
    DurodIveRow fields = ReadDurodIveFields(row);
    if (handout) {
        // A handout shows its picture only: no grid, mask or objects.
        const DurodIveRow defaults;
        fields.gridOffset = defaults.gridOffset;
        fields.gridSize = defaults.gridSize;
        fields.mapSize = defaults.mapSize;
        fields.hasMask = false;
        fields.mask.reset();
    }
    const wxString label = fields.label.value_or(wxString());

    auto [entry, inserted] = m_durodiveParameters.try_emplace(id);
    DurodIveParameters& p = entry->second;
    if (inserted) {
        p.GridSize = ttSize(50, 50);
        p.MapSize = ttSize(50, 50);
    }
    p.DurodIveId = id;
    p.Name = label;
    p.ImageId = fields.imageId;
    p.GridOffset = fields.gridOffset;
    p.GridSize = fields.gridSize;
    p.MapSize = fields.mapSize;
    p.HasMask = fields.hasMask;
    p.IsHandout = handout;

    // A page of the id that is still open (hidden) goes first, with its
    // object list.
    DestroyOpenPage(id);
    auto* page = new AppPanelDurodIve(m_notebook, DurodIveRoles(), label, id,
                                      handout ? APP_PANEL_HANDOUT : APP_PANEL_DURODIVE);
    m_notebook->AddPage(page, label, true);
    m_openPages[id] = page;

    if (fields.hasMask && fields.mask)
        ApplyMask(id, *fields.mask);
    if (!fields.imageId.IsEmpty() && (m_resourceStore.HasResource(fields.imageId) ||
                                      m_resourceStore.LoadFromCache(fields.imageId)))
        NotifyResourceLoaded(fields.imageId);
    // A durodive follows the objects of its list; a handout has none.
    if (!handout && m_durodiveLinks.connection)
        page->CreateObjectListener(m_durodiveLinks.connection, GetGameId());
    return true;
}

void AppFrame::DisplayDurodIve(const TTID& id)
{
    const int index = GetPageIndex(id);
    if (index != wxNOT_FOUND)
        m_notebook->SetSelection(size_t(index));
    else if (const std::optional<NetMsg> row = ReplicaRow(m_durodiveLinks.durodives, id))
        OpenDurodIve(id, *row, false);
    UpdateEditMenu();
}

void AppFrame::RemoveDurodIve(const TTID& id, bool hidden)
{
    const wxString text = ttFromUtf8(id.str());
    if (hidden) {
        const int index = GetPageIndex(id);
        if (index == wxNOT_FOUND)
            return;
        wxLogGeneric(wxLOG_Trace, "Table Top %s: %s", text, "Hidden");
        wxWindow* page = m_notebook->GetPage(size_t(index));
        m_notebook->RemovePage(size_t(index));
        page->Hide();
        return;
    }
    wxLogGeneric(wxLOG_Trace, "Table Top %s: %s", text, "Deleted");
    DropPage(m_durodiveMenu, m_menuDurodIves, id);
}

void AppFrame::DoUnloadDurodIve(const TTID& id)
{
    AppPanelDurodIve* page = nullptr;
    if (m_notebook && m_notebook->GetSelection() != wxNOT_FOUND)
        page = dynamic_cast<AppPanelDurodIve*>(m_notebook->GetPage(m_notebook->GetSelection()));
    if (!page || page->GetKind() != APP_PANEL_DURODIVE)
        return;
    DurodIveParameters* parameters = FindDurodIveParameters(id);
    if (!parameters || page->GetDurodIveId() != id) {
        // Unloading with another durodive's page would save its objects and
        // delete its image on the server.
        TT_LOG(wxLOG_Warning, kDurodIveCode, "Unload of %s refused: the current page shows %s",
               ttFromUtf8(id.str()), ttFromUtf8(page->GetDurodIveId().str()));
        return;
    }
    DlgUnloadDurodIve dialog(this);
    {
        // The durodive may be withdrawn while the question is open: then
        // the question ends, and neither its page nor its parameters are
        // there any more.
        const ModalPageGuard guard(dialog, *page);
        if (dialog.ShowModal() != wxID_OK || guard.PageGone())
            return;
    }
    parameters = FindDurodIveParameters(id);
    if (!parameters)
        return;

    if (dialog.SaveCopy()) {
        wxString folder = m_config.GetCampaignDirectory(GetGameId());
        if (folder.empty())
            folder = GetUserDirectory();
        const wxString path = wxFileName(folder, kUnloadCopyName).GetFullPath();
        if (!parameters->Save(path, page->GetWindow(), nullptr)) {
            TT_LOG(wxLOG_Error, kDurodIveCode, "Cannot save a copy of %s to %s", page->GetTitle(),
                   path);
            SetStatusText(wxString::Format("Cannot save a copy to %s", path), 0);
        }
    }
    NetMsg message;
    message.addString("DURODIVE_ID", id.str());
    message.addString("GAME_ID", GetGameId().str());
    const int index = m_notebook->GetPageIndex(page);
    message.addString("LABEL", ttToUtf8(m_notebook->GetPageText(size_t(index))));
    if (dialog.DeleteOnServer() && page->GetWindow())
        message.addString("RESOURCE_ID", page->GetWindow()->GetImageId().str());
    if (m_durodiveLinks.remove)
        m_durodiveLinks.remove->Send(message, kRequestTimeoutMs);
}

bool AppFrame::Send_DurodIveAdd(const TTID& assetId)
{
    const AppAssetPtr asset = m_assetStore.GetAsset(assetId);
    if (!asset) {
        TT_LOG(wxLOG_Error, kDurodIveCode, "No durodive asset %s to add",
               ttFromUtf8(assetId.str()));
        return false;
    }
    const TTID imageId = asset->attributes.GetTTID("image_id");
    NetMsg resource;
    const bool described = m_assetStore.HasAsset(imageId) && BuildResourceMsg(resource, imageId);
    const NetMsg message =
        BuildDurodIveAdd(GetGameId(), assetId, asset->attributes, described ? &resource : nullptr);
    if (!message.hasField("MASK_DATA"))
        TT_LOG(wxLOG_Warning, kDurodIveCode,
               "The map of %s is too large for a fog mask; it is added without one",
               asset->attributes.GetString("name"));
    if (!m_durodiveLinks.add)
        return false;
    m_durodiveLinks.add->SendDelayed(message);
    return true;
}

bool AppFrame::AddDurodIveFile(const wxString& path)
{
    DurodIveFile record;
    if (!record.Load(path) || record.ImageFile.empty()) {
        TT_LOG(wxLOG_Error, kDurodIveCode, "%s holds no durodive", path);
        SetStatusText(wxString::Format("%s holds no durodive", path), 0);
        return false;
    }
    AppAssetPtr image, durodive;
    m_assetStore.AddDurodIveAssets(record, image, durodive, true);
    // The map image is shared from here: held in the store and uploaded once
    // the service lists it.
    UploadResource(record.ImageId, false);
    return Send_DurodIveAdd(record.DurodIveId);
}

void AppFrame::OnNetDurodIveAdd(NetServerSenderEvent& event)
{
    const GameStatusReport report = MakeGameStatusReport(event);
    const NetMsg* reply = event.GetReply();
    if (!report.succeeded || !reply) {
        // The referee sees that the durodive did not arrive.
        const wxString text = ttFromUtf8(report.text);
        wxLogGeneric(wxLOG_Trace, "%s", text);
        SetStatusText(text, 0);
        return;
    }
    const char* table = nullptr;
    const char* game = nullptr;
    if (reply->getString("TABLE_NAME", table) != NETMSG_OK || !table ||
        reply->getString("GAME_ID", game) != NETMSG_OK || !game)
        return;
    NetMsg start;
    start.addString("TABLE_NAME", table);
    start.addString("GAME_ID", game);
    if (m_durodiveLinks.startDynamic)
        m_durodiveLinks.startDynamic->SendDelayed(start);
    wxLogGeneric(wxLOG_Trace, "Started dynamic NetList on server: %s for %s, Game: %s",
                 ttFromUtf8(reply->getValueText("LIST_SUBJECT", "Unknown")), ttFromUtf8(table),
                 ttFromUtf8(game));
}

AppPanel* AppFrame::IsPageOpen(const TTID& id) const
{
    const int index = GetPageIndex(id);
    return index == wxNOT_FOUND ? nullptr
                                : dynamic_cast<AppPanel*>(m_notebook->GetPage(size_t(index)));
}

int AppFrame::GetPageIndex(const TTID& id) const
{
    if (!m_notebook || id.IsEmpty())
        return wxNOT_FOUND;
    for (size_t i = 0; i < m_notebook->GetPageCount(); ++i) {
        const auto* page = dynamic_cast<const AppPanel*>(m_notebook->GetPage(i));
        if (page && page->GetObjectId() == id)
            return int(i);
    }
    return wxNOT_FOUND;
}

AppPanelDurodIve* AppFrame::FindDurodIvePage(const TTID& id) const
{
    auto it = m_openPages.find(id);
    return it == m_openPages.end() ? nullptr : dynamic_cast<AppPanelDurodIve*>(it->second.get());
}

void AppFrame::SelectPlayer(const TTID& playerId)
{
    m_session.Identity().chatRecipient = playerId;
    for (const auto& [id, page] : m_openPages)
        if (auto* durodive = dynamic_cast<AppPanelDurodIve*>(page.get()))
            durodive->SelectRecipient(playerId);
    if (m_panelChat)
        m_panelChat->SelectRecipient(playerId);
}

void AppFrame::OnMenuDurodIve(wxCommandEvent& event)
{
    if (const std::optional<TTID> id = m_durodiveMenu.PageOf(event.GetId()))
        DisplayDurodIve(*id);
}

void AppFrame::AddPageEntry(PageMenuIds& ids, wxMenu* menu, const TTID& id, const wxString& label)
{
    if (ids.EntryOf(id))
        return;
    const std::optional<int> menuId = ids.Add(id);
    if (!menuId) {
        TT_LOG(wxLOG_Warning, kDurodIveCode, "The menu is full: %s (%s) has no entry", label,
               ttFromUtf8(id.str()));
        return;
    }
    menu->Append(*menuId, label);
}

void AppFrame::RetitlePage(PageMenuIds& ids, wxMenu* menu, const TTID& id, const wxString& label)
{
    const int index = GetPageIndex(id);
    if (index != wxNOT_FOUND)
        m_notebook->SetPageText(size_t(index), label);
    if (const std::optional<int> menuId = ids.EntryOf(id))
        menu->SetLabel(*menuId, label);
}

bool AppFrame::DropPage(PageMenuIds& ids, wxMenu* menu, const TTID& id)
{
    const std::optional<int> menuId = ids.Remove(id);
    if (menuId)
        menu->Destroy(*menuId);
    const bool hadPage = m_openPages.count(id) != 0;
    DestroyOpenPage(id);
    return menuId || hadPage;
}

void AppFrame::DestroyOpenPage(const TTID& id)
{
    auto it = m_openPages.find(id);
    if (it == m_openPages.end())
        return;
    AppPanel* page = it->second.get();
    m_openPages.erase(it);
    if (!page)
        return;
    const int index = m_notebook->GetPageIndex(page);
    if (index != wxNOT_FOUND)
        m_notebook->DeletePage(size_t(index));
    else
        page->Destroy();
}

void AppFrame::ApplyMask(const TTID& id, const std::vector<uint8_t>& mask)
{
    AppPanelDurodIve* page = FindDurodIvePage(id);
    WndDurodIve* window = page ? page->GetWindow() : nullptr;
    if (!window)
        return;
    // A mask of another length than the grid's leaves the grid as it was.
    if (window->Fog().Grid().Unpack(mask.data(), mask.size()))
        window->Refresh(false);
}

std::optional<NetMsg> AppFrame::ReplicaRow(NetList* list, const TTID& id) const
{
    if (!list)
        return std::nullopt;
    std::lock_guard<NetList> lock(*list);
    auto it = list->find(id.str());
    if (it == list->end())
        return std::nullopt;
    return it->second;
}
