// AppPanelCampaign: the referee's campaign page "Manage Campaign": the tree
// of the campaign's chapters, durodives (with their layout areas), handouts
// and NPCs, kept in the campaign file; a column of buttons that import, make
// and share items; and on the right the selected item outside play (an
// offline durodive window or an NPC's sheet). One per main frame. GUI thread.
#pragma once

#include <map>
#include <memory>

#include <wx/dataview.h>
#include <wx/timer.h>

#include "DurodIve/app/AppPanel.h"
#include "DurodIve/campaign/CampaignHost.h"
#include "DurodIve/campaign/CampaignTreeData.h"

class CharParser;
class DurodIveLayoutEvent;
class WndCharSheetXml;
class WndDurodIve;
class WorkQueue;
class wxButton;
class wxSplitterWindow;
class wxXmlNode;

// The panel's command ids.
enum CampaignCommand : int
{
    ID_CAMPAIGN_PANEL = 6033,
    ID_CAMPAIGN_DURODIVE_NEW = 6411,
    ID_CAMPAIGN_DURODIVE_IMPORT = 6412,
    ID_CAMPAIGN_HANDOUT_NEW = 6413,
    ID_CAMPAIGN_HANDOUT_IMPORT = 6414,
    ID_CAMPAIGN_CHARACTER_NEW = 6415,
    ID_CAMPAIGN_CHARACTER_IMPORT = 6416,
    ID_CAMPAIGN_BOSS_NEW = 6417,
    ID_CAMPAIGN_BOSS_IMPORT = 6418,
    ID_CAMPAIGN_NEW_CHAPTER = 6419,
    ID_CAMPAIGN_INVITE_CODE = 6420,
    ID_CAMPAIGN_TREE = 6421,
    ID_CAMPAIGN_SHARE = 6422,
    ID_CAMPAIGN_UNSHARE = 6423,
};

// The dialogs the panel opens, so that a test can answer them. Each returns
// false when the user cancelled.
class CampaignPrompter
{
  public:
    virtual ~CampaignPrompter() = default;
    virtual bool ChooseFile(wxWindow* parent, const wxString& title, const wxString& folder,
                            const wxString& wildcard, wxString& path) = 0;
    virtual bool EnterText(wxWindow* parent, const wxString& prompt, const wxString& caption,
                           wxString& text) = 0;
    virtual void Tell(wxWindow* parent, const wxString& text, const wxString& caption) = 0;
};

// The toolkit's dialogs.
class CampaignDialogs : public CampaignPrompter
{
  public:
    bool ChooseFile(wxWindow* parent, const wxString& title, const wxString& folder,
                    const wxString& wildcard, wxString& path) override;
    bool EnterText(wxWindow* parent, const wxString& prompt, const wxString& caption,
                   wxString& text) override;
    void Tell(wxWindow* parent, const wxString& text, const wxString& caption) override;
};

class AppPanelCampaign : public AppPanel, public AppSavingPage
{
  public:
    // host: outlives the panel.
    AppPanelCampaign(wxWindow* parent, CampaignHost& host, wxWindowID id = ID_CAMPAIGN_PANEL,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     long style = wxTAB_TRAVERSAL, const wxString& name = "panel");
    // A pending save is made first.
    ~AppPanelCampaign() override;

    // The campaign file (Load remembers the path whatever the outcome;
    // false, with an empty tree, when it does not read as XML). Save writes
    // the tree to path (empty: the remembered one); it writes nothing
    // without a root item (nothing was loaded). ScheduleSave saves once,
    // the save delay after the last request.
    bool LoadCampaign(const wxString& path);
    bool Save(const wxString& path = wxString());
    void ScheduleSave();
    bool IsSavePending() const { return m_saveTimer.IsRunning(); }
    void SavePending() override;
    void SetSaveDelay(int ms) { m_saveDelayMs = ms; }
    const wxString& GetCampaignFile() const { return m_campaignFile; }

    // The dialogs; the toolkit's by default. prompter: outlives the panel.
    void SetPrompter(CampaignPrompter* prompter);

    // Tree operations.
    wxDataViewTreeCtrl* GetTree() const { return m_tree; }
    wxDataViewItem GetRootItem() const { return m_root; }
    CampaignTreeData* GetData(const wxDataViewItem& item) const;
    // The item a new item goes under: the item when it is a root or chapter,
    // else its parent when that is one (a durodive's or an area's chapter),
    // else the root.
    wxDataViewItem GetTargetFolder(const wxDataViewItem& item) const;
    wxDataViewItem FindItemRecursively(const TTID& durodiveId, const TTID& areaId,
                                       const wxDataViewItem& item) const;
    // Whether dragged may go into target: a container that is neither the
    // dragged item nor below it, and a durodive only for its own areas.
    bool CanDrop(const wxDataViewItem& dragged, const wxDataViewItem& target) const;
    // Moves dragged to the end of target's children when CanDrop; true when
    // it moved (the save is then scheduled).
    bool DropItem(const wxDataViewItem& dragged, const wxDataViewItem& target);
    // Moves the container with its subtree to the end of newParent's
    // children; the new item.
    wxDataViewItem MoveContainer(const wxDataViewItem& newParent, const wxDataViewItem& item);
    // Selects the item and handles the selection as the tree would.
    void SelectItem(const wxDataViewItem& item);
    // A label edit of the item that was not cancelled.
    void RenameItem(const wxDataViewItem& item, const wxString& label);

    // Offline views.
    void OpenDurodIveOffline(const wxDataViewItem& item);
    // The offline window of the selected durodive or area, or null.
    WndDurodIve* GetSelectedDurodIve();
    WndDurodIve* GetOfflineWindow(const TTID& durodiveId) const;
    // The right pane's window (the placeholder when no view is shown).
    wxWindow* GetShownView() const;
    WndCharSheetXml* GetNpcSheet() const { return m_npcSheet; }

    // Commands.
    void HandoutImport();
    void ImportDurodIve();
    void OnCharacterNew(wxCommandEvent& event);
    void OnCharacterImport(wxCommandEvent& event);
    void OnNewChapter(wxCommandEvent& event);
    void OnInviteCode(wxCommandEvent& event);
    void OnCampaignPutInPlay(wxCommandEvent& event);
    void OnUnShare(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    wxButton* GetShareButton() const { return m_share; }
    wxButton* GetUnShareButton() const { return m_unshare; }
    wxButton* GetInviteButton() const { return m_invite; }

    // The durodive import's dialog step: a record measured on the picture,
    // or false when cancelled. Without one the import is not offered.
    using DurodIveMeasure =
        std::function<bool(wxWindow* parent, const wxString& picture, DurodIveParameters& record)>;
    void SetDurodIveMeasure(DurodIveMeasure measure);
    bool CanImportDurodIve() const { return bool(m_measure); }

    // Whether the page's tree has the keyboard focus.
    bool HasFocus() const override;
    bool AcceptsFocus() const override { return true; }
    void SetFocus() override;

  private:
    void BuildControls();
    wxDataViewItem AppendItem(const wxDataViewItem& parent, const wxString& label,
                              std::unique_ptr<CampaignTreeData> data);
    bool IsContainer(const wxDataViewItem& item) const;
    bool IsBelow(const wxDataViewItem& item, const wxDataViewItem& ancestor) const;
    void DeleteQuietly(const wxDataViewItem& item);
    void UpdateShareButtons(const wxDataViewItem& item);
    CampaignPresence PresenceOf(const CampaignTreeData& data);

    // The campaign file.
    class TreeReader;  // fills the tree from the file's items
    void SaveItemToXml(wxXmlNode* parent, const wxDataViewItem& item);
    wxXmlNode* MakeItemNode(wxXmlNode* parent, const wxDataViewItem& item);
    wxString RecordPath(const TTID& id) const;
    // An offline window's modified record written back.
    void SaveRecord(const wxDataViewItem& item);

    // Offline views.
    void ShowView(wxWindow* view);
    void DropNpcSheet();
    void RebuildAreas(const wxDataViewItem& durodive, const TTID& select);
    void OnAreaSelected(DurodIveLayoutEvent& event);
    void OnLayoutChanged(DurodIveLayoutEvent& event);
    void OnDurodIveChanged(wxCommandEvent& event);

    // Imports and new items.
    bool AddNewItem(std::unique_ptr<CampaignTreeData> data, const wxString& label,
                    bool selectAndOpen);
    void Fail(const wxString& text, const wxString& caption);

    // Sharing.
    void ShareHandout(const TTID& id);
    void ShareNpc(const wxDataViewItem& item, const CampaignTreeData& data);
    void ShareDurodIve(const TTID& id, const wxString& label);

    // Tree events.
    void OnSelectionChanged(wxDataViewEvent& event);
    void OnTreeItemActivated(wxDataViewEvent& event);
    void OnTreeBeginDrag(wxDataViewEvent& event);
    void OnTreeDropPossible(wxDataViewEvent& event);
    void OnTreeDrop(wxDataViewEvent& event);
    void OnTreeStartEditing(wxDataViewEvent& event);
    void OnItemRenamed(wxDataViewEvent& event);
    void OnSaveTimer(wxTimerEvent& event);
    void OnClose(wxCloseEvent& event);

    CampaignHost& m_host;
    CampaignDialogs m_dialogs;
    CampaignPrompter* m_prompter = &m_dialogs;
    DurodIveMeasure m_measure;
    std::map<TTID, WndDurodIve*> m_offline;  // windows owned by the splitter
    std::map<TTID, std::unique_ptr<WorkQueue>> m_queues;
    wxTimer m_saveTimer;
    int m_saveDelayMs = 5000;
    wxDataViewTreeCtrl* m_tree = nullptr;
    wxDataViewItem m_root;
    wxDataViewItem m_dragged;
    wxButton* m_newChapter = nullptr;
    wxButton* m_invite = nullptr;
    wxButton* m_share = nullptr;
    wxButton* m_unshare = nullptr;
    wxButton* m_durodiveImport = nullptr;
    AppPanel* m_placeholder = nullptr;
    wxSplitterWindow* m_splitter = nullptr;
    wxString m_campaignFile;
    bool m_loaded = false;
    // Selecting programmatically raises no selection handling.
    bool m_quietSelection = false;
    // The item whose selection was handled last: GTK may tell of a
    // programmatic selection later, which must not be handled again (the map
    // layout pane would answer it, and so on without end).
    wxDataViewItem m_selected;
    // The NPC shown; its sheet's evaluator lives as long as the sheet.
    std::unique_ptr<CharParser> m_npcParser;
    WndCharSheetXml* m_npcSheet = nullptr;
    // Elements of the file whose record did not load: written back as read.
    std::map<const void*, std::vector<std::unique_ptr<wxXmlNode>>> m_unread;
};
