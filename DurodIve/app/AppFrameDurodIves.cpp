// AppFrame: the game's durodives and handouts. The game session's lists
// (DurodIveLists) follow the durodive and handout lists and decide what
// happens; the frame forwards its entry points there and does the windows'
// work they ask of it (DurodIvePages): the notebook's pages, the
// "&DurodIves" and "&Handouts" entries, the unload's question and copy.
#include <utility>

#include <wx/aui/auibook.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "DurodIve/app/AppConfig.h"
#include "DurodIve/app/AppFrame.h"
#include "DurodIve/durodive/AppPanelDurodIve.h"
#include "DurodIve/durodive/DlgUnloadDurodIve.h"
#include "DurodIve/durodive/ModalPageGuard.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/panels/AppPanelChat.h"
#include "DurodIve/session/GameStatusReport.h"
#include "TtGameLib/NetEvents.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

// Carries list events to the session's DurodIveLists and does the page and menu work that comes
// back. Two views of the pages must be kept apart: m_openPages holds the pages by id, hidden ones
// too, while m_notebook holds just those with a tab. GetPageIndex, IsPageOpen and SelectPage look
// at the tabs; FindDurodIvePage, ClosePage and DestroyOpenPage go by m_openPages. A page hidden by
// HidePage therefore still takes masks and can be unloaded, until DestroyOpenPage removes it from
// both.
constexpr uint32_t kDurodIveCode = 0xFE0C1060;

using ListItemHandler = void (DurodIveLists::*)(ListChange, const NetMsg&, const NetMsg*);

// An item event of a list as the session's lists take it: the row (the old
// one of a deleted item) and the row before a change. False for another
// kind of event or without a row.
bool ListItemOf(const NetListEvent& event, ListChange& change, const NetMsg*& row,
                const NetMsg*& old)
{
    switch (event.GetKind()) {
        case NetListEventAdded:
            change = ListChange::Added;
            row = event.GetNewItem();
            old = nullptr;
            break;
        case NetListEventChanged:
            change = ListChange::Changed;
            row = event.GetNewItem();
            old = event.GetOldItem();
            break;
        case NetListEventDeleted:
            change = ListChange::Deleted;
            row = event.GetOldItem();
            old = nullptr;
            break;
        default:
            return false;
    }
    // The row is certain to be there after true, which lets ForwardListItem dereference it. The
    // old row is not: it is null for an added or deleted item and can be null for a change.
    return row != nullptr;
}

// Passes the event on and hands its item to the lists' handler.
void ForwardListItem(NetListEvent& event, DurodIveLists& lists, ListItemHandler handler)
{
    event.Skip();
    ListChange change = ListChange::Added;
    const NetMsg* row = nullptr;
    const NetMsg* old = nullptr;
    if (ListItemOf(event, change, row, old))
        (lists.*handler)(change, *row, old);
}

}  // namespace

void AppFrame::StartDurodIveLists()
{
    // The durodive and object-list queues came with the start's hook-up of
    // the session's queues; the lists and their pages need the replicas and
    // the connection the pages' object lists open on.
    m_session.DurodIves().SetLists(m_network.GetGameList(GAME_LIST_DURODIVES),
                                   m_network.GetGameList(GAME_LIST_HANDOUTS));
    m_session.DurodIves().SetConnection(m_network.GetGameConnection());
}

// Replaces the four senders, both lists and the connection in one go. A link left unset in the
// argument overwrites the earlier one too, which is how CloseDurodIvePages lets go of the game's
// links with a default-made set.
void AppFrame::SetDurodIveLinks(const DurodIveLinks& links)
{
    const std::pair<GameQueue, NetSenderEvt*> queues[] = {
        {GameQueue::DurodIveAdd, links.add},
        {GameQueue::DurodIveDelete, links.remove},
        {GameQueue::NetListStartDynamic, links.startDynamic},
        {GameQueue::NetListDelete, links.listDelete},
    };
    for (const auto& [queue, sender] : queues)
        m_session.Senders().Set(queue, sender);
    m_session.DurodIves().SetLists(links.durodives, links.handouts);
    m_session.DurodIves().SetConnection(links.connection);
}

// Drops the two lists and nothing else: the senders, the connection and the open pages stay as
// they are.
void AppFrame::StopDurodIveLists()
{
    // The receivers go with the game network.
    m_session.DurodIves().SetLists(nullptr, nullptr);
}

void AppFrame::CloseDurodIvePages()
{
    // DestroyOpenPage erases the entry even when its page is already gone, so the map shrinks on
    // each pass and the loop ends. The pages go before the links they were opened with are
    // replaced.
    while (!m_openPages.empty())
        DestroyOpenPage(m_openPages.begin()->first);
    SetDurodIveLinks(DurodIveLinks());
}

void AppFrame::OnListDurodIveUpdate(NetListEvent& event)
{
    ForwardListItem(event, m_session.DurodIves(), &DurodIveLists::OnDurodIveChange);
}

void AppFrame::OnListHandoutUpdate(NetListEvent& event)
{
    ForwardListItem(event, m_session.DurodIves(), &DurodIveLists::OnHandoutChange);
}

bool AppFrame::OpenDurodIve(const TTID& id, const NetMsg& row, bool handout)
{
    return m_session.DurodIves().Open(id, row, handout);
}

void AppFrame::DisplayDurodIve(const TTID& id)
{
    m_session.DurodIves().DisplayDurodIve(id);
}

void AppFrame::DisplayHandout(const TTID& id)
{
    m_session.DurodIves().DisplayHandout(id);
}

void AppFrame::RemoveDurodIve(const TTID& id, bool hidden)
{
    m_session.DurodIves().RemoveDurodIve(id, hidden);
}

void AppFrame::DoUnloadDurodIve(const TTID& id)
{
    m_session.DurodIves().Unload(id);
}

bool AppFrame::Send_DurodIveAdd(const TTID& assetId)
{
    return ShareCampaignDurodIve(assetId, nullptr);
}

// Shares a durodive asset already held in the asset store, with its fog mask if one is given; a
// null mask sends the durodive without one. False comes back at once when the asset is unknown,
// otherwise the result is that of SendAdd.
bool AppFrame::ShareCampaignDurodIve(const TTID& assetId, const std::vector<uint8_t>* mask)
{
    const AppAssetPtr asset = m_assetStore.GetAsset(assetId);
    if (!asset) {
        TT_LOG(wxLOG_Error, kDurodIveCode, "No durodive asset %s to add",
               ttFromUtf8(assetId.str()));
        return false;
    }
    const TTID imageId = asset->attributes.GetTTID("image_id");
    NetMsg resource;
    // The image's description is optional: when the store lacks the image or the message cannot be
    // built, null is passed and the durodive is still sent.
    const bool described = m_assetStore.HasAsset(imageId) && BuildResourceMsg(resource, imageId);
    return m_session.DurodIves().SendAdd(assetId, asset->attributes,
                                         described ? &resource : nullptr, mask);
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
    // The assets must be in the store before Send_DurodIveAdd below, which finds the durodive
    // there by its id and would otherwise log an error and return false.
    m_assetStore.AddDurodIveAssets(record, image, durodive, true);
    // The map image is shared from here: held in the store and uploaded once
    // the service lists it.
    UploadResource(record.ImageId, false);
    return Send_DurodIveAdd(record.DurodIveId);
}

void AppFrame::OnNetDurodIveAdd(NetServerSenderEvent& event)
{
    m_session.DurodIves().OnAddReply(MakeGameStatusReport(event), event.GetReply());
}

// Both menus end in the same ShowEntry, so the menu id by itself has to tell which durodive or
// handout is meant.
void AppFrame::OnMenuDurodIve(wxCommandEvent& event)
{
    m_session.DurodIves().ShowEntry(event.GetId());
}

void AppFrame::OnMenuHandout(wxCommandEvent& event)
{
    m_session.DurodIves().ShowEntry(event.GetId());
}

// Null for a page that exists but is hidden, since the search covers the tabs alone.
AppPanel* AppFrame::IsPageOpen(const TTID& id) const
{
    const int index = GetPageIndex(id);
    return index == wxNOT_FOUND ? nullptr
                                : dynamic_cast<AppPanel*>(m_notebook->GetPage(size_t(index)));
}

// Walks the tabs and compares object ids; tabs that are no AppPanel are passed over, and an empty
// id matches nothing. The index holds just until tabs are added, removed or moved, so callers look
// it up afresh instead of keeping it.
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

// Finds hidden pages as well as those with a tab. Null means no entry, a page that is already
// gone, or a panel of another type.
AppPanelDurodIve* AppFrame::FindDurodIvePage(const TTID& id) const
{
    auto it = m_openPages.find(id);
    return it == m_openPages.end() ? nullptr : dynamic_cast<AppPanelDurodIve*>(it->second.get());
}

// Remembers the recipient in the session and then brings the durodive pages, hidden ones included,
// and the chat panel into line with it.
void AppFrame::SelectPlayer(const TTID& playerId)
{
    m_session.Identity().chatRecipient = playerId;
    for (const auto& [id, page] : m_openPages)
        if (auto* durodive = dynamic_cast<AppPanelDurodIve*>(page.get()))
            durodive->SelectRecipient(playerId);
    if (m_panelChat)
        m_panelChat->SelectRecipient(playerId);
}

void AppFrame::SelectPage(const TTID& id)
{
    const int index = GetPageIndex(id);
    if (index != wxNOT_FOUND)
        m_notebook->SetSelection(size_t(index));
}

void AppFrame::OpenPage(const DurodIveParameters& parameters, cms::Connection* objects)
{
    const TTID& id = parameters.DurodIveId;
    // A page of the id that is still open (hidden) goes first, with its
    // object list.
    DestroyOpenPage(id);
    // The notebook is the page's parent and m_openPages merely refers to it, so the page is
    // destroyed through DestroyOpenPage, not by erasing the entry.
    auto* page =
        new AppPanelDurodIve(m_notebook, DurodIveRoles(), parameters.Name, id,
                             parameters.IsHandout ? APP_PANEL_HANDOUT : APP_PANEL_DURODIVE);
    m_notebook->AddPage(page, parameters.Name, true);
    m_openPages[id] = page;

    const TTID& image = parameters.ImageId;
    // An image already in the store, or loadable from the cache, is announced now, as its arrival
    // will not be reported again. The page is registered in m_openPages by this point, so it can
    // be found by id.
    if (!image.IsEmpty() &&
        (m_resourceStore.HasResource(image) || m_resourceStore.LoadFromCache(image)))
        NotifyResourceLoaded(image);
    // The object listener comes last, when the page has its tab and its entry. Without a
    // connection the page opens with no listener.
    if (objects)
        page->CreateObjectListener(objects, GetGameId());
}

void AppFrame::RetitlePage(const TTID& id, const wxString& label)
{
    const int index = GetPageIndex(id);
    if (index != wxNOT_FOUND)
        m_notebook->SetPageText(size_t(index), label);
}

// The page is looked up in m_openPages, so a mask that arrives while the tab is hidden still
// reaches its grid.
void AppFrame::ApplyPageMask(const TTID& id, const std::vector<uint8_t>& mask)
{
    AppPanelDurodIve* page = FindDurodIvePage(id);
    WndDurodIve* window = page ? page->GetWindow() : nullptr;
    if (!window)
        return;
    // A mask of another length than the grid's leaves the grid as it was.
    if (window->Fog().Grid().Unpack(mask.data(), mask.size()))
        window->Refresh(false);
}

void AppFrame::HidePage(const TTID& id)
{
    const int index = GetPageIndex(id);
    if (index == wxNOT_FOUND)
        return;
    // The window is fetched before RemovePage, after which the index no longer names it.
    // RemovePage takes away the tab without destroying the window, and the entry in m_openPages
    // stays, so the page lives on unseen.
    wxWindow* page = m_notebook->GetPage(size_t(index));
    m_notebook->RemovePage(size_t(index));
    page->Hide();
}

// The answer is taken before the page is destroyed, and is true for a hidden page too.
bool AppFrame::ClosePage(const TTID& id)
{
    const bool open = m_openPages.count(id) != 0;
    DestroyOpenPage(id);
    return open;
}

void AppFrame::DestroyOpenPage(const TTID& id)
{
    auto it = m_openPages.find(id);
    if (it == m_openPages.end())
        return;
    AppPanel* page = it->second.get();
    // The id may be a reference to this entry's own key, as in CloseDurodIvePages, so it must not
    // be read after the erase. The page pointer is copied out beforehand for the same reason.
    m_openPages.erase(it);
    if (!page)
        return;
    // This asks the notebook for the window itself, not for an id. DeletePage removes the tab and
    // destroys the page; a hidden page has no tab and must be destroyed directly, or it would
    // linger as a child window.
    const int index = m_notebook->GetPageIndex(page);
    if (index != wxNOT_FOUND)
        m_notebook->DeletePage(size_t(index));
    else
        page->Destroy();
}

// The result may be null, and the three entry methods below then do nothing.
wxMenu* AppFrame::PageEntries(PageMenu menu) const
{
    return menu == PageMenu::DurodIves ? m_menuDurodIves : m_menuHandouts;
}

void AppFrame::AddPageEntry(PageMenu menu, int menuId, const wxString& label)
{
    if (wxMenu* entries = PageEntries(menu))
        entries->Append(menuId, label);
}

void AppFrame::RetitlePageEntry(PageMenu menu, int menuId, const wxString& label)
{
    if (wxMenu* entries = PageEntries(menu))
        entries->SetLabel(menuId, label);
}

void AppFrame::DropPageEntry(PageMenu menu, int menuId)
{
    // Destroy deletes the item as well as taking it out of the menu; Remove would leave the item
    // to the caller.
    if (wxMenu* entries = PageEntries(menu))
        entries->Destroy(menuId);
}

// Describes the selected tab if it is a durodive; a handout, another panel or no selection gives
// nullopt. The name is the tab's text, and the map image stays unset when the page has no window.
std::optional<ShownDurodIve> AppFrame::CurrentDurodIvePage() const
{
    if (!m_notebook || m_notebook->GetSelection() == wxNOT_FOUND)
        return std::nullopt;
    const int index = m_notebook->GetSelection();
    const auto* page = dynamic_cast<const AppPanelDurodIve*>(m_notebook->GetPage(size_t(index)));
    if (!page || page->GetKind() != APP_PANEL_DURODIVE)
        return std::nullopt;
    ShownDurodIve shown{page->GetDurodIveId(), m_notebook->GetPageText(size_t(index)),
                        std::nullopt};
    if (const WndDurodIve* window = page->GetWindow())
        shown.mapImage = window->GetImageId();
    return shown;
}

// Nullopt means there is no choice to act on: no such page, a cancelled dialog, or a page that
// went while the question was open.
std::optional<UnloadChoice> AppFrame::AskUnload(const TTID& id)
{
    AppPanelDurodIve* page = FindDurodIvePage(id);
    if (!page)
        return std::nullopt;
    DlgUnloadDurodIve dialog(this);
    {
        // The page may go while the question is open: then the question
        // ends.
        const ModalPageGuard guard(dialog, *page);
        if (dialog.ShowModal() != wxID_OK || guard.PageGone())
            return std::nullopt;
    }
    // The page is not touched from here on; the answers are read from the dialog, which outlives
    // the guard.
    return UnloadChoice{dialog.DeleteOnServer(), dialog.SaveCopy()};
}

// True means the copy is on disk. A failed save is logged, shown in the status bar and put in a
// message box, while a missing page returns false silently.
bool AppFrame::SaveUnloadCopy(DurodIveParameters& parameters)
{
    AppPanelDurodIve* page = FindDurodIvePage(parameters.DurodIveId);
    if (!page)
        return false;
    wxString folder = m_config.GetCampaignDirectory(GetGameId());
    if (folder.empty())
        folder = GetUserDirectory();
    // Missing parent folders are made too, and mode 0700 keeps the new ones to the user where the
    // platform honours it.
    if (!wxDirExists(folder))
        wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    // Each unload keeps its own copy: the durodive's name and the time.
    const wxDateTime now = wxDateTime::Now();
    // The time is taken once, so the attempts differ in their number alone: 0 first, then 2 to 99,
    // which makes 99 names at most.
    wxString path = wxFileName(folder, UnloadCopyFileName(page->GetTitle(), now, 0)).GetFullPath();
    for (int n = 2; wxFileExists(path) && n < 100; ++n)
        path = wxFileName(folder, UnloadCopyFileName(page->GetTitle(), now, n)).GetFullPath();
    // The loop can also end with its last name taken. Testing again here makes that a failure
    // instead of overwriting an earlier copy.
    if (!wxFileExists(path) && parameters.Save(path, page->GetWindow(), nullptr)) {
        SetStatusText(wxString::Format("A copy of %s is saved in %s", page->GetTitle(), path), 0);
        return true;
    }
    TT_LOG(wxLOG_Error, kDurodIveCode, "Cannot save a copy of %s to %s", page->GetTitle(), path);
    SetStatusText(wxString::Format("Cannot save a copy to %s", path), 0);
    wxMessageBox(wxString::Format("A copy of \"%s\" could not be saved to\n%s\n\nThe durodive "
                                  "stays in the game.",
                                  page->GetTitle(), path),
                 "Cannot Save a Copy!", wxOK | wxICON_ERROR | wxCENTRE, this);
    return false;
}
