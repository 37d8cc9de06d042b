// The ruleset browser: AppPanelGameSpecific shows one list of the loaded
// ruleset (weapons, spells, equipment ...) in a pane of the main frame, with
// a filter choice and the list's entries in the columns of its chart. Opened
// from the game resources menu it browses: a double click shows the entry's
// page. Opened for a sheet's list item (its target, a window id looked up at
// each use) it picks: choosing, checking or following an entry raises an
// AppPanelGameSpecificEvent under the target's window id, which climbs to
// the frame and the application object where the item listens.
// AppPanelGameSpecificBlurb shows a ruleset page (an HTML file) passively.
// GUI thread.
#pragma once

#include <vector>

#include <wx/event.h>

#include "DurodIve/app/AppPanel.h"
#include "DurodIve/rules/RuleSetEntry.h"

class RuleSet;
class RuleSetList;
struct RuleSetPageItem;
class ttHtmlView;
class ttListCtrl;
class ttListCtrlEvent;
class wxChoice;
class wxSearchCtrl;
class wxStaticText;

// What the browser and the page panel ask of the frame that holds them.
class RuleSetBrowserHost
{
  public:
    virtual ~RuleSetBrowserHost() = default;
    // The loaded ruleset.
    virtual RuleSet& GetRuleSet() = 0;
    // Shows an entry's page (laid out by its list's page items) in the
    // frame's spell pane.
    virtual void DisplaySpell(const std::vector<RuleSetPageItem>& page,
                              const RuleSetEntry& entry) = 0;
    // A link clicked in a ruleset page that the page does not follow
    // itself ("entry:" and the id of an entry to show).
    virtual void OpenRuleSetLink(const wxString& href) = 0;
};

class AppPanelGameSpecificEvent : public wxCommandEvent
{
  public:
    AppPanelGameSpecificEvent(wxEventType type, wxWindowID targetId, const wxString& listName,
                              const RuleSetEntry& entry, int value);
    wxEvent* Clone() const override { return new AppPanelGameSpecificEvent(*this); }

    wxString ListName;
    RuleSetEntry Entry;  // a copy
    int Value;
    wxWindow* Source = nullptr;  // the browser, for the "shown" event only
};

// A row was double-clicked.
wxDECLARE_EVENT(EVT_GAME_SPECIFIC_CHOSEN, AppPanelGameSpecificEvent);
// A row's check box changed; Value is the new state.
wxDECLARE_EVENT(EVT_GAME_SPECIFIC_CHECKED, AppPanelGameSpecificEvent);
// A link cell was clicked; the command string is its text.
wxDECLARE_EVENT(EVT_GAME_SPECIFIC_LINK, AppPanelGameSpecificEvent);
// The list was filled; Source is the browser.
wxDECLARE_EVENT(EVT_GAME_SPECIFIC_SHOWN, AppPanelGameSpecificEvent);

// An entry to uncheck in every browser (the command string holds its
// 20-character id); bound on the frame by the browsers.
wxDECLARE_EVENT(EVT_CHARSHEET_LIST, wxCommandEvent);

// Window ids of the browser's controls.
constexpr wxWindowID ID_GAME_SPECIFIC_LIST = 6311;
constexpr wxWindowID ID_GAME_SPECIFIC_SEARCH = 6312;
constexpr wxWindowID ID_GAME_SPECIFIC_FILTER = 6313;

class AppPanelGameSpecific : public AppPanel
{
  public:
    // Builds the row of controls (the filter label and choice only when the
    // list has a filter; the search field and the back and forward buttons,
    // which have no function and are disabled) over the list, fills the list
    // and binds its handlers, and the frame's (parent's) entry-id event.
    // target: the requesting item's window id, wxID_NONE to browse.
    // REQUIRES: host and parent outlive the panel.
    AppPanelGameSpecific(wxWindow* parent, RuleSetBrowserHost& host, const wxString& listName,
                         wxWindowID target, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         long style, const wxString& name);
    ~AppPanelGameSpecific() override;

    // Refills the list: the entries the first filter files under the value,
    // or all entries for the empty value, in key order; then, with a
    // target, queues EVT_GAME_SPECIFIC_SHOWN.
    void ShowList(const wxString& filterValue);
    // Sets the check mark of the row of that entry id (nothing when none).
    virtual void SetItemChecked(const TTID& id, bool checked);

    void OnFilterChoice(wxCommandEvent& event);
    void OnRowActivated(ttListCtrlEvent& event);
    void OnRowChecked(ttListCtrlEvent& event);
    void OnLinkClicked(ttListCtrlEvent& event);
    void OnHeaderClicked(ttListCtrlEvent& event);
    // The event's text holds an entry id whose row is unchecked.
    void OnCharSheetList(wxCommandEvent& event);

    void SetFocus() override;
    bool HasFocus() const override;
    bool AcceptsFocus() const override { return true; }

    const wxString& GetListName() const { return m_listName; }
    const TTID& GetPlayerId() const { return m_playerId; }
    void SetPlayerId(const TTID& id) { m_playerId = id; }
    // The item the browser answers; the frame points it at the latest
    // request, so that a browser shown for another character answers that
    // character's item. wxID_NONE browses.
    wxWindowID GetTarget() const { return m_target; }
    // A new target refills the list under the current filter (so that the
    // new item learns what is shown and no mark of the old one stays).
    void SetTarget(wxWindowID target);

    ttListCtrl* GetList() const { return m_list; }
    wxChoice* GetFilterChoice() const { return m_filterChoice; }

  private:
    const RuleSetList* FindList() const;
    // The selected filter value; empty for "- None -" or without a filter.
    wxString FilterValue() const;
    // The target window when there is one and it still exists.
    wxWindow* LiveTarget() const;
    void Send(wxEventType type, const RuleSetEntry& entry, int value, const wxString& text);
    const RuleSetEntry* EntryOfRow(int row) const;

    RuleSetBrowserHost& m_host;
    wxWindow* m_frame;
    wxString m_listName;
    TTID m_playerId;
    wxWindowID m_target;
    wxString m_filterNode;  // the first filter's node; empty without filters
    wxStaticText* m_filterLabel = nullptr;
    wxChoice* m_filterChoice = nullptr;
    wxSearchCtrl* m_search;
    ttListCtrl* m_list;
};

class AppPanelGameSpecificBlurb : public AppPanel
{
  public:
    // One passive HTML window filling the panel. Its links to pages inside
    // the ruleset's folder open here; every other link goes to the host.
    AppPanelGameSpecificBlurb(wxWindow* parent, RuleSetBrowserHost& host, wxWindowID id,
                              const wxPoint& pos, const wxSize& size, long style,
                              const wxString& name);

    // Pages and images load only from files inside this folder.
    void SetRuleSetFolder(const wxString& folder);
    // Loads the HTML file; false when it is outside the folder or unreadable.
    bool LoadPage(const wxString& path);
    void OnSize(wxSizeEvent& event) override;

    ttHtmlView* GetView() const { return m_html; }

  private:
    void OnLink(const wxString& href);

    RuleSetBrowserHost& m_host;
    ttHtmlView* m_html;
    wxString m_pageFolder;  // folder of the page shown
};
