// AppPanelCampaign: the campaign file, read into the tree and written from it.
#include <wx/filename.h>
#include <wx/xml/xml.h>

#include "DurodIve/campaign/AppPanelCampaign.h"
#include "DurodIve/campaign/CampaignFile.h"
#include "DurodIve/campaign/CampaignPaths.h"
#include "DurodIve/durodive/DurodIveParameters.h"
#include "DurodIve/durodive/WndDurodIve.h"
#include "TtGameLib/ttLogger.h"
#include "TtGameLib/ttText.h"

namespace {

constexpr uint32_t kSavedCode = 0xFE091039;
constexpr uint32_t kErrorCode = 0xFE0C1000;

wxString Attribute(const wxXmlNode* element, const char* name)
{
    return element->GetAttribute(name, wxString());
}

}  // namespace

// Items go below the innermost folder open; a record whose parameters are
// not held is kept as read, so that the next save loses nothing.
class AppPanelCampaign::TreeReader : public CampaignItemSink
{
  public:
    // The root stays at the bottom of m_parents, and BeginFolder and EndFolder push and pop above
    // it. As long as those calls come in pairs, back() in Item is valid.
    TreeReader(AppPanelCampaign& panel, const wxDataViewItem& root) : m_panel(panel)
    {
        m_parents.push_back(root);
    }

    void BeginFolder(const wxXmlNode& folder) override
    {
        // The new chapter is appended under the old back() before it becomes the back itself. For
        // chapter B inside chapter A the stack grows from root to root, A, B, and two EndFolder
        // calls bring it back to root.
        m_parents.push_back(
            m_panel.AppendItem(m_parents.back(), Attribute(&folder, "label"),
                               std::make_unique<CampaignTreeDataFolder>(TTID_NONE)));
    }
    void EndFolder() override { m_parents.pop_back(); }

    void Item(const wxXmlNode& element) override
    {
        const wxDataViewItem& parent = m_parents.back();
        const wxString name = element.GetName();
        const wxString idText = Attribute(&element, "id");
        const TTID id(idText);
        if (name == "durodive" || name == "handout") {
            const wxString record = m_panel.RecordPath(TTID(idText));
            // An empty path means that no record file can be named for the id. The host is then
            // not asked, and the element is kept as unread.
            const DurodIveParameters* held =
                record.empty() ? nullptr : m_panel.m_host.FindDurodIveParameters(id);
            if (!held) {
                // Keyed by the parent's item id, so that SaveItemToXml puts the element back under
                // the same folder. It has to be a copy, because the document it belongs to is gone
                // when LoadCampaign returns.
                m_panel.m_unread[parent.GetID()].push_back(std::make_unique<wxXmlNode>(element));
                return;
            }
            if (name == "handout") {
                m_panel.AppendItem(parent, held->Name,
                                   std::make_unique<CampaignTreeDataHandout>(id, record));
                return;
            }
            const wxDataViewItem durodive = m_panel.AppendItem(
                parent, held->Name, std::make_unique<CampaignTreeDataDurodIve>(id, record));
            // Areas come from the record's layout and not from the campaign file, which is why
            // MakeItemNode writes no element for them.
            for (const DurodIveArea& area : held->MapLayout)
                m_panel.AppendItem(durodive, area.Label,
                                   std::make_unique<CampaignTreeDataArea>(id, area.AreaId));
        } else if (name == "npc") {
            m_panel.AppendItem(
                parent, Attribute(&element, "label"),
                std::make_unique<CampaignTreeDataNPC>(id, Attribute(&element, "file")));
        }
    }

  private:
    AppPanelCampaign& m_panel;
    std::vector<wxDataViewItem> m_parents;
};

wxString AppPanelCampaign::RecordPath(const TTID& id) const
{
    return CampaignRecordPath(m_host.GetCampaignFolder(), ttFromUtf8(id.str()));
}

bool AppPanelCampaign::LoadCampaign(const wxString& path)
{
    m_campaignFile = path;
    wxXmlDocument document;
    if (!LoadCampaignDocument(document, path))
        return false;
    m_quietSelection = true;
    m_tree->DeleteAllItems();
    m_quietSelection = false;
    // Item ids are pointers into the cleared tree, and a new item may get the same one. A stale
    // m_selected or m_unread key could then match an unrelated item, so both are reset before the
    // first append.
    m_selected = wxDataViewItem();
    m_unread.clear();
    // The first CAMPAIGN_ROOT pair gives the closed and expanded icons. The tree takes ownership
    // of the data object.
    m_root = m_tree->AppendContainer(wxDataViewItem(), m_host.GetCampaignGameLabel(), CAMPAIGN_ROOT,
                                     CAMPAIGN_ROOT,
                                     new CampaignTreeData(CAMPAIGN_ROOT, m_host.GetGameId()));
    m_loaded = true;
    TreeReader reader(*this, m_root);
    ReadCampaignItems(document, reader);
    m_tree->Expand(m_root);
    return true;
}

bool AppPanelCampaign::Save(const wxString& path)
{
    // Nothing loaded (a missing or broken file): the file stays as it is.
    if (!m_loaded || !m_root.IsOk())
        return false;
    // A path passed in is used for this call only. m_campaignFile keeps its value, so later timed
    // saves still go to the loaded file.
    const wxString target = path.empty() ? m_campaignFile : path;
    wxXmlDocument document;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "ttasset");
    document.SetRoot(root);
    // Walking the tree also writes modified durodive and handout records through SaveRecord, so
    // these are on disk before the campaign file is replaced.
    SaveItemToXml(root, m_root);
    wxString why;
    const wxString label = m_tree->GetItemText(m_root);
    if (target.empty() || !SaveXmlReplacing(document, target, why)) {
        TT_LOG(wxLOG_Error, kErrorCode, "Cannot save campaign %s!!", label);
        return false;
    }
    TT_LOG(wxLOG_Message, kSavedCode, "Campaign %s Saved", label);
    return true;
}

// Writes only a record that is marked Modified and has an offline window, since Save is given that
// window. Other items, such as chapters and NPCs, return early, so the caller may pass any child.
void AppPanelCampaign::SaveRecord(const wxDataViewItem& item)
{
    const CampaignTreeData* data = GetData(item);
    if (!data || (data->type != CAMPAIGN_DURODIVE && data->type != CAMPAIGN_HANDOUT))
        return;
    DurodIveParameters* record = m_host.FindDurodIveParameters(data->id);
    WndDurodIve* window = GetOfflineWindow(data->id);
    const wxString file = data->GetFile();
    if (!record || !record->Modified || !window || file.empty())
        return;
    if (!IsInsideFolder(m_host.GetCampaignFolder(), file)) {
        TT_LOG(wxLOG_Error, kErrorCode, "Refusing to write %s outside the campaign folder", file);
        return;
    }
    if (!record->Save(file, window, nullptr))
        TT_LOG(wxLOG_Error, kErrorCode, "Cannot save %s", file);
}

// Writes the item's own element first, then its children in tree order, recursing into containers.
// For a child that is an area, MakeItemNode returns null and nothing is added.
void AppPanelCampaign::SaveItemToXml(wxXmlNode* parent, const wxDataViewItem& item)
{
    wxXmlNode* element = MakeItemNode(parent, item);
    if (!element)
        return;
    const int count = m_tree->GetChildCount(item);
    for (int i = 0; i < count; ++i) {
        const wxDataViewItem child = m_tree->GetNthChild(item, unsigned(i));
        SaveRecord(child);
        if (IsContainer(child))
            SaveItemToXml(element, child);
        else
            MakeItemNode(element, child);
    }
    // Unread elements follow the item's other children, whatever their place was in the file. They
    // are copied again because the new document owns its nodes, while m_unread must keep its own
    // for the next save.
    auto unread = m_unread.find(item.GetID());
    if (unread != m_unread.end())
        for (const auto& node : unread->second)
            element->AddChild(new wxXmlNode(*node));
}

wxXmlNode* AppPanelCampaign::MakeItemNode(wxXmlNode* parent, const wxDataViewItem& item)
{
    const CampaignTreeData* data = GetData(item);
    if (!data || data->type == CAMPAIGN_AREA)
        return nullptr;
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, CampaignKindName(data->type));
    // A chapter gets no id even if its data holds one. BeginFolder reads back only the label.
    if (!data->id.IsEmpty() && data->type != CAMPAIGN_FOLDER)
        element->AddAttribute("id", ttFromUtf8(data->id.str()));
    const wxString label = m_tree->GetItemText(item);
    if (!label.empty())
        element->AddAttribute("label", label);
    if (data->HasFile())
        element->AddAttribute("file", data->GetFile());
    parent->AddChild(element);  // the last child
    return element;
}

void AppPanelCampaign::ScheduleSave()
{
    // Each request restarts the delay: with 5000 ms, requests at 0 and 3000 ms lead to one save at
    // 8000 ms.
    m_saveTimer.Stop();
    m_saveTimer.StartOnce(m_saveDelayMs);
}

void AppPanelCampaign::SavePending()
{
    if (!m_saveTimer.IsRunning())
        return;
    // Stopped before saving, so that the timer does not fire later and save the same state again.
    m_saveTimer.Stop();
    Save();
}

void AppPanelCampaign::OnSaveTimer(wxTimerEvent&)
{
    Save();
}

void AppPanelCampaign::OnSave(wxCommandEvent&)
{
    // An explicit save covers a pending one. Unlike SavePending, it writes even when no save was
    // scheduled.
    m_saveTimer.Stop();
    Save();
}

void AppPanelCampaign::OnClose(wxCloseEvent& event)
{
    SavePending();
    // Skip lets the normal close handling go on once the tree has been written.
    event.Skip();
}
