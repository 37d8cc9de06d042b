// AppPanelCampaign: construction, layout, the tree's items, selection, drag
// and drop and label edits.
#include "DurodIve/campaign/AppPanelCampaign.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/textdlg.h>

#include "DurodIve/app/AppEvents.h"
#include "DurodIve/charsheet/WndCharSheetXml.h"
#include "DurodIve/durodive/DurodIveEvents.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "DurodIve/durodive/WorkQueue.h"
#include "DurodIve/rules/CharParser.h"
#include "TtGameLib/NetMsg.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr int kBorder = 6;

}  // namespace

// The texts are literals, so the pointer stays valid and needs no freeing. A kind without a case
// here, such as CAMPAIGN_AREA, gives "Unknown".
const char* CampaignKindName(int kind)
{
    switch (kind) {
        case CAMPAIGN_DURODIVE:
            return "durodive";
        case CAMPAIGN_ROOT:
            return "campaign";
        case CAMPAIGN_FOLDER:
            return "folder";
        case CAMPAIGN_HANDOUT:
            return "handout";
        case CAMPAIGN_NPC:
            return "npc";
        default:
            return "Unknown";
    }
}

// Writes path only when the user confirms; on cancel the caller's value is untouched. The dialog
// accepts existing files only.
bool CampaignDialogs::ChooseFile(wxWindow* parent, const wxString& title, const wxString& folder,
                                 const wxString& wildcard, wxString& path)
{
    wxFileDialog dialog(parent, title, folder, wxString(), wildcard,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_PREVIEW);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = dialog.GetPath();
    return true;
}

// The field opens empty whatever text holds on entry. Confirming an empty field returns true with
// an empty text, so a caller that needs a value has to test for it.
bool CampaignDialogs::EnterText(wxWindow* parent, const wxString& prompt, const wxString& caption,
                                wxString& text)
{
    wxTextEntryDialog dialog(parent, prompt, caption, wxString(), wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    text = dialog.GetValue();
    return true;
}

void CampaignDialogs::Tell(wxWindow* parent, const wxString& text, const wxString& caption)
{
    wxMessageBox(text, caption, wxOK | wxCENTRE, parent);
}

AppPanelCampaign::AppPanelCampaign(wxWindow* parent, CampaignHost& host, wxWindowID id,
                                   const wxPoint& pos, const wxSize& size, long style,
                                   const wxString& name)
    : AppPanel(parent, APP_PANEL_CAMPAIGN, "Manage Campaign", id, pos, size, style, name),
      m_host(host),
      m_saveTimer(this)
{
    BuildControls();

    // The buttons and the tree sit deeper, in the scrolled window and the splitter. Their events
    // climb the parent chain to this panel, where the id tells the sources apart.
    Bind(wxEVT_BUTTON, &AppPanelCampaign::OnCharacterNew, this, ID_CAMPAIGN_CHARACTER_NEW);
    Bind(wxEVT_BUTTON, &AppPanelCampaign::OnCharacterImport, this, ID_CAMPAIGN_CHARACTER_IMPORT);
    Bind(wxEVT_BUTTON, &AppPanelCampaign::OnNewChapter, this, ID_CAMPAIGN_NEW_CHAPTER);
    Bind(wxEVT_BUTTON, &AppPanelCampaign::OnInviteCode, this, ID_CAMPAIGN_INVITE_CODE);
    Bind(wxEVT_BUTTON, &AppPanelCampaign::OnCampaignPutInPlay, this, ID_CAMPAIGN_SHARE);
    Bind(wxEVT_BUTTON, &AppPanelCampaign::OnUnShare, this, ID_CAMPAIGN_UNSHARE);
    Bind(wxEVT_BUTTON, &AppPanelCampaign::OnSave, this, wxID_SAVE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { HandoutImport(); }, ID_CAMPAIGN_HANDOUT_IMPORT);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { ImportDurodIve(); }, ID_CAMPAIGN_DURODIVE_IMPORT);
    Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &AppPanelCampaign::OnSelectionChanged, this,
         ID_CAMPAIGN_TREE);
    Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &AppPanelCampaign::OnTreeItemActivated, this,
         ID_CAMPAIGN_TREE);
    Bind(wxEVT_DATAVIEW_ITEM_BEGIN_DRAG, &AppPanelCampaign::OnTreeBeginDrag, this,
         ID_CAMPAIGN_TREE);
    Bind(wxEVT_DATAVIEW_ITEM_DROP_POSSIBLE, &AppPanelCampaign::OnTreeDropPossible, this,
         ID_CAMPAIGN_TREE);
    Bind(wxEVT_DATAVIEW_ITEM_DROP, &AppPanelCampaign::OnTreeDrop, this, ID_CAMPAIGN_TREE);
    Bind(wxEVT_DATAVIEW_ITEM_START_EDITING, &AppPanelCampaign::OnTreeStartEditing, this,
         ID_CAMPAIGN_TREE);
    Bind(wxEVT_DATAVIEW_ITEM_EDITING_DONE, &AppPanelCampaign::OnItemRenamed, this,
         ID_CAMPAIGN_TREE);
    Bind(wxEVT_TIMER, &AppPanelCampaign::OnSaveTimer, this, m_saveTimer.GetId());
    Bind(wxEVT_CLOSE_WINDOW, &AppPanelCampaign::OnClose, this);
    Bind(EVT_DURODIVE_CHANGED, &AppPanelCampaign::OnDurodIveChanged, this);
    // These two events are caught on another handler than this panel, so the bindings do not end
    // with the panel by themselves: each needs its matching Unbind in the destructor.
    if (wxEvtHandler* frame = m_host.GetCampaignEventTarget()) {
        frame->Bind(EVT_DURODIVE_AREA_CHANGED, &AppPanelCampaign::OnLayoutChanged, this);
        frame->Bind(EVT_DURODIVE_AREA_SELECTED, &AppPanelCampaign::OnAreaSelected, this);
    }
}

AppPanelCampaign::~AppPanelCampaign()
{
    // Comes first, while the tree and its items still exist; the child windows are destroyed only
    // later, by the base class.
    SavePending();
    if (wxEvtHandler* frame = m_host.GetCampaignEventTarget()) {
        frame->Unbind(EVT_DURODIVE_AREA_CHANGED, &AppPanelCampaign::OnLayoutChanged, this);
        frame->Unbind(EVT_DURODIVE_AREA_SELECTED, &AppPanelCampaign::OnAreaSelected, this);
    }
    Unbind(wxEVT_TIMER, &AppPanelCampaign::OnSaveTimer, this, m_saveTimer.GetId());
    // The windows go with the splitter; their queues must not outlive them.
    for (auto& [id, window] : m_offline)
        window->Queue = nullptr;
    m_queues.clear();
    if (m_npcSheet)
        m_npcSheet->Destroy();
    m_npcSheet = nullptr;
}

// Builds the button column on the left and, beside it, a splitter with the tree and an empty
// panel. The image list is made first because the tree's items refer to its pictures by number.
void AppPanelCampaign::BuildControls()
{
    auto* images = new wxImageList(16, 16, true, 7);
    auto add = [&](const wxBitmap& bitmap) {
        // A picture that cannot be had still takes its place as a blank bitmap; skipping it would
        // shift the numbers of all later pictures.
        images->Add(bitmap.IsOk() ? bitmap : wxBitmap(16, 16));
    };
    auto archive = [&](const char* file) {
        const wxImage image = m_host.GetArchiveImage(file);
        return image.IsOk() ? wxBitmap(image.Scale(16, 16)) : wxBitmap();
    };
    // AppendItem uses an item's kind as its picture number, so the order of these seven calls has
    // to match the values of the kinds. A new kind needs its picture at the same position.
    add(archive("mapicon16.png"));
    add(archive("globe16.png"));
    add(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, wxSize(16, 16)));
    add(archive("handout16.png"));
    add(archive("npc16.png"));
    add(wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, wxSize(16, 16)));
    add(archive("monster16.png"));

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The buttons scroll when the page is lower than their column.
    auto* buttons = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxVSCROLL, "buttons");
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Makes a titled box with one button per label and returns the buttons in the order of the
    // labels, which is why the callers below can pick them by index.
    auto group = [&](const wxString& title,
                     std::initializer_list<std::pair<int, const char*>> labels) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, buttons, title);
        std::vector<wxButton*> made;
        for (const auto& [id, label] : labels) {
            auto* button = new wxButton(box->GetStaticBox(), id, label);
            box->Add(button, 0, wxEXPAND);
            made.push_back(button);
        }
        column->Add(box, 0, wxEXPAND | wxALL, kBorder);
        return made;
    };
    auto durodives = group("Durodives", {{ID_CAMPAIGN_DURODIVE_NEW, "Create New"},
                                         {ID_CAMPAIGN_DURODIVE_IMPORT, "Import"}});
    durodives[0]->Disable();
    m_durodiveImport = durodives[1];
    m_durodiveImport->Disable();  // until the import's dialog is given
    auto handouts = group("Handouts", {{ID_CAMPAIGN_HANDOUT_NEW, "Create New"},
                                       {ID_CAMPAIGN_HANDOUT_IMPORT, "Import"}});
    handouts[0]->Disable();
    group("Characters",
          {{ID_CAMPAIGN_CHARACTER_NEW, "Create New"}, {ID_CAMPAIGN_CHARACTER_IMPORT, "Import"}});
    // Nothing makes or imports these yet.
    for (wxButton* button : group("Bosses && Special", {{ID_CAMPAIGN_BOSS_NEW, "Create New"},
                                                        {ID_CAMPAIGN_BOSS_IMPORT, "Import"}}))
        button->Disable();
    m_newChapter = new wxButton(buttons, ID_CAMPAIGN_NEW_CHAPTER, "New Chapter");
    column->Add(m_newChapter, 0, wxEXPAND | wxALL, kBorder);
    auto* invite = new wxStaticBoxSizer(wxVERTICAL, buttons, "Invite Code");
    m_invite =
        new wxButton(invite->GetStaticBox(), ID_CAMPAIGN_INVITE_CODE, m_host.GetInviteCode());
    invite->Add(m_invite, 0, wxEXPAND | wxALL, kBorder);
    column->Add(invite, 0, wxEXPAND | wxALL, kBorder);
    column->AddSpacer(60);
    auto deploy =
        group("Deploy", {{ID_CAMPAIGN_SHARE, "Share"}, {ID_CAMPAIGN_UNSHARE, "Un-Share"}});
    m_share = deploy[0];
    m_unshare = deploy[1];
    // Both wait for a selection: UpdateShareButtons enables them according to the selected item.
    m_share->Disable();
    m_unshare->Disable();
    buttons->SetSizer(column);
    buttons->SetScrollRate(0, 8);
    // Room for the scroll bar is added to the column's width, so that the bar does not cover the
    // buttons when it appears. The floor of 16 also covers a system that reports no metric, where
    // GetMetric returns -1.
    const int bar = std::max(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, buttons), 16);
    // The small minimum height lets the page shrink below the full column; with the column's own
    // height as minimum, the buttons would never need to scroll.
    buttons->SetMinSize(wxSize(column->GetMinSize().x + bar, 100));

    m_splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxSP_3D | wxSP_BORDER, "splitter");
    m_tree = new wxDataViewTreeCtrl(m_splitter, ID_CAMPAIGN_TREE, wxDefaultPosition, wxDefaultSize,
                                    wxDV_NO_HEADER | wxDV_ROW_LINES | wxDV_SINGLE);
    // Assign, unlike Set, hands the list over to the tree, which deletes it.
    m_tree->AssignImageList(images);
    m_tree->EnableDragSource(wxDF_UNICODETEXT);
    m_tree->EnableDropTarget(wxDF_UNICODETEXT);
    m_placeholder = new AppPanel(m_splitter, APP_PANEL_IMAGE, nullptr, wxID_ANY, wxDefaultPosition,
                                 wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    m_splitter->SetMinimumPaneSize(100);
    // A negative sash position counts from the right edge: in a splitter 600 pixels wide the tree
    // gets about 500 and the panel 100.
    m_splitter->SplitVertically(m_tree, m_placeholder, -100);

    row->Add(buttons, 0, wxEXPAND);
    row->Add(m_splitter, 1, wxEXPAND | wxALL, 10);
    SetSizer(row);
    Layout();
}

void AppPanelCampaign::SetFocus()
{
    m_tree->SetFocus();
}

// The tree control is made of inner windows, and the focus usually rests in one of them, so its
// descendants count as well. The cast is needed only because IsDescendant takes a non-const
// pointer.
bool AppPanelCampaign::HasFocus() const
{
    const wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == m_tree || m_tree->IsDescendant(const_cast<wxWindow*>(focus)));
}

// Null brings back the built-in dialogs, so m_prompter can be used without a test. A given
// prompter is not copied and has to live as long as it is set.
void AppPanelCampaign::SetPrompter(CampaignPrompter* prompter)
{
    m_prompter = prompter ? prompter : &m_dialogs;
}

void AppPanelCampaign::SetDurodIveMeasure(DurodIveMeasure measure)
{
    m_measure = std::move(measure);
    // An empty function switches the import off again, so the button can be pressed only while
    // there is something to call.
    m_durodiveImport->Enable(bool(m_measure));
}

// Gives null for an invalid item and for one whose data is missing or of another class. The tree
// owns the data, so the pointer is good only until the item is deleted.
CampaignTreeData* AppPanelCampaign::GetData(const wxDataViewItem& item) const
{
    if (!item.IsOk())
        return nullptr;
    return dynamic_cast<CampaignTreeData*>(m_tree->GetItemData(item));
}

// The kind alone decides between container and leaf: the root, folders and durodives can hold
// children, everything else cannot. The tree takes over the data, which is why the kind is read
// before release(). A container gets the same picture closed and expanded.
wxDataViewItem AppPanelCampaign::AppendItem(const wxDataViewItem& parent, const wxString& label,
                                            std::unique_ptr<CampaignTreeData> data)
{
    const int kind = data->type;
    const bool container =
        kind == CAMPAIGN_ROOT || kind == CAMPAIGN_FOLDER || kind == CAMPAIGN_DURODIVE;
    if (container)
        return m_tree->AppendContainer(parent, label, kind, kind, data.release());
    return m_tree->AppendItem(parent, label, kind, data.release());
}

// An invalid item counts as no container, so the result of GetParent can be passed in untested.
bool AppPanelCampaign::IsContainer(const wxDataViewItem& item) const
{
    return item.IsOk() && m_tree->IsContainer(item);
}

// Finds the container that a new item belongs in, given the selected one. With an area selected
// inside a durodive in folder F, the walk goes from area to durodive to F. A selected folder is
// itself the answer, a handout gives its parent, and with nothing usable the root is taken.
wxDataViewItem AppPanelCampaign::GetTargetFolder(const wxDataViewItem& item) const
{
    if (!item.IsOk())
        return m_root;
    // A durodive holds only its areas (the file keeps nothing else inside
    // it): a new item goes beside it.
    const CampaignTreeData* data = GetData(item);
    if (data && (data->type == CAMPAIGN_DURODIVE || data->type == CAMPAIGN_AREA)) {
        wxDataViewItem durodive = item;
        if (data->type == CAMPAIGN_AREA)
            durodive = m_tree->GetStore()->GetParent(item);
        const wxDataViewItem parent = m_tree->GetStore()->GetParent(durodive);
        return IsContainer(parent) ? parent : m_root;
    }
    if (IsContainer(item))
        return item;
    const wxDataViewItem parent = m_tree->GetStore()->GetParent(item);
    if (IsContainer(parent))
        return parent;
    return m_root;
}

// Searches depth first, testing the item itself before its children, and returns the first match
// or an invalid item. With TTID_NONE as areaId it looks for the durodive's own item, otherwise for
// the area that matches both ids.
wxDataViewItem AppPanelCampaign::FindItemRecursively(const TTID& durodiveId, const TTID& areaId,
                                                     const wxDataViewItem& item) const
{
    if (!item.IsOk())
        return wxDataViewItem();
    const CampaignTreeData* data = GetData(item);
    // Tested beforehand because this runs for every visited item, and the texts would otherwise be
    // built even when nobody reads them.
    if (wxLog::IsLevelEnabled(wxLOG_Trace, wxASCII_STR(wxLOG_COMPONENT)))
        TT_LOG(wxLOG_Trace, 0, "%s -> %s (%s)", ttFromUtf8(durodiveId.ToText()),
               m_tree->GetItemText(item), ttFromUtf8(data ? data->id.ToText() : TTID().ToText()));
    // An area's data carries the id of its durodive, so this test passes for the durodive and for
    // all its areas; the two checks inside tell them apart.
    if (data && data->id == durodiveId) {
        if (areaId == TTID_NONE && data->type == CAMPAIGN_DURODIVE)
            return item;
        const auto* area = dynamic_cast<const CampaignTreeDataArea*>(data);
        if (area && area->areaId == areaId)
            return item;
    }
    const int count = m_tree->GetChildCount(item);
    for (int i = 0; i < count; ++i) {
        const wxDataViewItem found =
            FindItemRecursively(durodiveId, areaId, m_tree->GetNthChild(item, unsigned(i)));
        if (found.IsOk())
            return found;
    }
    return wxDataViewItem();
}

// Climbs from item through its parents. The item counts as below itself, so IsBelow(x, x) is true
// and CanDrop refuses a drop of an item onto itself.
bool AppPanelCampaign::IsBelow(const wxDataViewItem& item, const wxDataViewItem& ancestor) const
{
    for (wxDataViewItem at = item; at.IsOk(); at = m_tree->GetStore()->GetParent(at))
        if (at == ancestor)
            return true;
    return false;
}

bool AppPanelCampaign::CanDrop(const wxDataViewItem& dragged, const wxDataViewItem& target) const
{
    const CampaignTreeData* from = GetData(dragged);
    const CampaignTreeData* to = GetData(target);
    if (!from || !to || !IsContainer(target) || from->type == CAMPAIGN_ROOT)
        return false;
    // Never into itself or what lies below it.
    if (IsBelow(target, dragged))
        return false;
    // A durodive holds only its own areas, and its areas stay with it.
    if (to->type == CAMPAIGN_DURODIVE || from->type == CAMPAIGN_AREA)
        return from->type == CAMPAIGN_AREA && to->type == CAMPAIGN_DURODIVE && to->id == from->id;
    // The present parent is accepted too: the item is then made anew at the end of that parent's
    // children.
    return true;
}

// A drop does not move an item but makes a new one from cloned data and deletes the old, so any
// wxDataViewItem kept for the dragged item is invalid afterwards.
bool AppPanelCampaign::DropItem(const wxDataViewItem& dragged, const wxDataViewItem& target)
{
    if (!CanDrop(dragged, target))
        return false;
    if (IsContainer(dragged)) {
        MoveContainer(target, dragged);
        m_tree->Expand(target);
    } else {
        AppendItem(target, m_tree->GetItemText(dragged), GetData(dragged)->Clone());
        DeleteQuietly(dragged);
    }
    ScheduleSave();
    return true;
}

// Rebuilds item with everything below it under newParent and returns the new item; the old handle
// is dead. newParent must not lie inside item, which CanDrop has checked for a drop.
wxDataViewItem AppPanelCampaign::MoveContainer(const wxDataViewItem& newParent,
                                               const wxDataViewItem& item)
{
    // Each new item takes a copy of the data: the tree deletes the old
    // item's data with it.
    const wxDataViewItem moved =
        AppendItem(newParent, m_tree->GetItemText(item), GetData(item)->Clone());
    // Always takes child 0, since each pass deletes the child it handled, a container through the
    // recursive call. Children A, B, C are thus appended in the same order, and the loop ends when
    // none is left.
    while (m_tree->GetChildCount(item) > 0) {
        const wxDataViewItem child = m_tree->GetNthChild(item, 0);
        if (IsContainer(child)) {
            MoveContainer(moved, child);
        } else {
            AppendItem(moved, m_tree->GetItemText(child), GetData(child)->Clone());
            DeleteQuietly(child);
        }
    }
    // The entries of m_unread are keyed by item id, and the new item has another id. Without this
    // step a moved container would lose its entry, and the old key would stay behind for a deleted
    // item.
    auto unread = m_unread.find(item.GetID());
    if (unread != m_unread.end()) {
        auto nodes = std::move(unread->second);
        m_unread.erase(unread);
        m_unread[moved.GetID()] = std::move(nodes);
    }
    DeleteQuietly(item);
    return moved;
}

void AppPanelCampaign::DeleteQuietly(const wxDataViewItem& item)
{
    // GTK tells of the selection's loss while the item goes: no handling then.
    const bool quiet = m_quietSelection;
    // The earlier value is put back at the end instead of false, so a call made while selection
    // events are already muted does not unmute them too soon.
    m_quietSelection = true;
    // The remembered selection must not name a deleted item, or a later comparison could match an
    // item that reuses its id.
    if (item == m_selected)
        m_selected = wxDataViewItem();
    m_tree->DeleteItem(item);
    m_quietSelection = quiet;
}

// Selects from code with exactly one run of the handler: the control's own event is muted, then
// OnSelectionChanged is called directly, so its work is done on return. An invalid item clears the
// selection.
void AppPanelCampaign::SelectItem(const wxDataViewItem& item)
{
    m_quietSelection = true;
    if (item.IsOk()) {
        m_tree->EnsureVisible(item);
        m_tree->Select(item);
    } else {
        m_tree->UnselectAll();
    }
    m_quietSelection = false;
    // Forgotten on purpose: the handler ignores an item equal to m_selected, and selecting the
    // current item again would otherwise do nothing.
    m_selected = wxDataViewItem();
    wxDataViewEvent event(wxEVT_DATAVIEW_SELECTION_CHANGED, m_tree, item);
    OnSelectionChanged(event);
}

// Each kind that can be shared has its own list at the host. The root, folders and areas are in
// none of them and count as Absent.
CampaignPresence AppPanelCampaign::PresenceOf(const CampaignTreeData& data)
{
    switch (data.type) {
        case CAMPAIGN_DURODIVE:
            return m_host.GetPresence(CampaignList::DurodIves, data.id);
        case CAMPAIGN_HANDOUT:
            return m_host.GetPresence(CampaignList::Handouts, data.id);
        case CAMPAIGN_NPC:
            return m_host.GetPresence(CampaignList::Members, data.id);
        default:
            return CampaignPresence::Absent;
    }
}

void AppPanelCampaign::UpdateShareButtons(const wxDataViewItem& item)
{
    const CampaignTreeData* data = GetData(item);
    if (!data)
        return;
    switch (data->type) {
        case CAMPAIGN_DURODIVE:
        case CAMPAIGN_HANDOUT: {
            const CampaignPresence presence = PresenceOf(*data);
            // For durodives and handouts exactly one of the two buttons is enabled. One that is
            // listed but not active can still be shared.
            m_share->Enable(presence != CampaignPresence::Active);
            m_unshare->Enable(presence == CampaignPresence::Active);
            break;
        }
        case CAMPAIGN_NPC: {
            // A member is not withdrawn from here: nothing would take it away.
            const bool member = PresenceOf(*data) != CampaignPresence::Absent;
            m_share->Enable(!member);
            m_unshare->Enable(false);
            break;
        }
        case CAMPAIGN_ROOT:
        case CAMPAIGN_FOLDER:
            m_share->Disable();
            m_unshare->Disable();
            break;
        default:
            break;
    }
}

// Muted events and repeats of the current item end here. A deselection passes, since its item is
// invalid: it clears m_selected, opens nothing and still reaches the notice to the frame at the
// end.
void AppPanelCampaign::OnSelectionChanged(wxDataViewEvent& event)
{
    event.Skip();
    const wxDataViewItem item = event.GetItem();
    if (m_quietSelection || (item.IsOk() && item == m_selected))
        return;
    m_selected = item;
    if (CampaignTreeData* data = GetData(item)) {
        switch (data->type) {
            case CAMPAIGN_DURODIVE:
            case CAMPAIGN_HANDOUT:
                if (data->type == CAMPAIGN_DURODIVE)
                    m_host.ShowDungeonLayout(data->id);
                OpenDurodIveOffline(item);
                // Queued, so it is handled after this handler has returned; wxQueueEvent takes
                // ownership of the event. TTID_NONE stands for the durodive as a whole, with no
                // area chosen.
                wxQueueEvent(this, new DurodIveLayoutEvent(EVT_DURODIVE_AREA_SELECTED, data->id,
                                                           this, TTID_NONE));
                break;
            case CAMPAIGN_NPC:
                OpenDurodIveOffline(item);
                break;
            case CAMPAIGN_AREA:
                // An area works through its durodive's record, as data->id is the durodive's id.
                // When the host has no such record, nothing is opened or shown.
                if (DurodIveParameters* record = m_host.FindDurodIveParameters(data->id)) {
                    OpenDurodIveOffline(item);
                    m_host.ShowDungeonLayout(data->id);
                    // The cast is unchecked: it relies on every item of kind CAMPAIGN_AREA
                    // carrying a CampaignTreeDataArea.
                    record->SetCurrentArea(static_cast<CampaignTreeDataArea*>(data)->areaId, this);
                }
                break;
            default:
                break;
        }
        UpdateShareButtons(item);
    }
    if (wxEvtHandler* frame = m_host.GetCampaignEventTarget())
        wxQueueEvent(frame, new wxCommandEvent(EVT_WORK_QUEUE_CHANGED, 0));
}

// Activation is a double click or Enter. Only durodives react; for other kinds the selection has
// already done all there is to do.
void AppPanelCampaign::OnTreeItemActivated(wxDataViewEvent& event)
{
    const CampaignTreeData* data = GetData(event.GetItem());
    if (!data || data->type != CAMPAIGN_DURODIVE)
        return;
    m_host.ShowDungeonLayout(data->id);
    m_host.DisplayDurodIve(data->id);
}

void AppPanelCampaign::OnTreeBeginDrag(wxDataViewEvent& event)
{
    const wxDataViewItem item = event.GetItem();
    // The root stays where it is, and an item without data could not be cloned at its new place.
    if (!GetData(item) || item == m_root) {
        event.Veto();
        return;
    }
    // The drag itself carries just the label, which several items may share, so the drop handlers
    // learn from here which item is meant.
    m_dragged = item;
    event.SetDataObject(new wxTextDataObject(m_tree->GetItemText(item)));
}

// Asked repeatedly while the pointer moves over the tree. It applies the same CanDrop as the drop
// itself, so the pointer shows no target that DropItem would then refuse.
void AppPanelCampaign::OnTreeDropPossible(wxDataViewEvent& event)
{
    if (!m_dragged.IsOk() || !CanDrop(m_dragged, event.GetItem()))
        event.Veto();
}

void AppPanelCampaign::OnTreeDrop(wxDataViewEvent& event)
{
    const wxDataViewItem target = event.GetItem();
    const wxDataViewItem dragged = m_dragged;
    // Cleared before anything is decided, so a refused drop also ends the drag and no later drop
    // can act on this item.
    m_dragged = wxDataViewItem();
    if (!target.IsOk() || !dragged.IsOk() || target == dragged || !DropItem(dragged, target))
        event.Veto();
}

void AppPanelCampaign::OnTreeStartEditing(wxDataViewEvent& event)
{
    event.Skip();
}

void AppPanelCampaign::OnItemRenamed(wxDataViewEvent& event)
{
    event.Skip();
    if (event.IsEditCancelled())
        return;
    // The tree's column holds picture and text together, so the new label has to be unpacked from
    // the variant.
    wxDataViewIconText text;
    text << event.GetValue();
    RenameItem(event.GetItem(), text.GetText());
}

// Carries a new label to all places that keep it: the tree, the host's request queue, and the
// record in memory. Folders and NPCs change in the tree alone, the root renames the game through
// the host, and in each case a save is scheduled.
void AppPanelCampaign::RenameItem(const wxDataViewItem& item, const wxString& label)
{
    CampaignTreeData* data = GetData(item);
    if (!data)
        return;
    // Needed when the rename does not come from editing in the tree; a label that is already shown
    // is not set again.
    if (m_tree->GetItemText(item) != label)
        m_tree->SetItemText(item, label);
    NetMsg message;
    const std::string text = ttToUtf8(label);
    switch (data->type) {
        case CAMPAIGN_DURODIVE:
            message.addString("LABEL", text.c_str());
            message.addString("DURODIVE_ID", data->id.str().c_str());
            m_host.SendCampaignRequest(CampaignQueue::DurodIveUpdate, message);
            // The request goes out even when no record is held here. If there is one, it takes the
            // new name at once and is marked as modified.
            if (DurodIveParameters* record = m_host.FindDurodIveParameters(data->id)) {
                record->Name = label;
                record->Modified = true;
            }
            break;
        case CAMPAIGN_ROOT:
            m_host.RenameGame(label);
            break;
        case CAMPAIGN_HANDOUT:
            message.addString("LABEL", text.c_str());
            message.addString("HANDOUT_ID", data->id.str().c_str());
            m_host.SendCampaignRequest(CampaignQueue::HandoutUpdate, message);
            // Handouts are looked up with the same call as durodives, so both kinds share one sort
            // of record; only the queue and the id field of the message differ.
            if (DurodIveParameters* record = m_host.FindDurodIveParameters(data->id)) {
                record->Name = label;
                record->Modified = true;
            }
            break;
        default:
            break;
    }
    ScheduleSave();
}

// Logs the failure as well as telling the user. The message goes through m_prompter, so a replaced
// prompter receives it instead of a message box.
void AppPanelCampaign::Fail(const wxString& text, const wxString& caption)
{
    TT_LOG(wxLOG_Info, 0xFE0C1000, "%s: %s", caption, text);
    m_prompter->Tell(this, text, caption);
}
